#include "platform/processlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {

QString BaseName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(64 * 1024);
}

// The numeric entries of a /proc folder, increasing.
QList<qint64> NumericEntries(const QString& folder) {
    QList<qint64> ids;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 id = name.toLongLong(&ok);
        if (ok) ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

QList<RunningProcess> ListRunningProcesses(bool withThreads) {
    QList<RunningProcess> list;
    for (const qint64 pid : NumericEntries(QStringLiteral("/proc"))) {
        const QString folder = QStringLiteral("/proc/%1/").arg(pid);
        RunningProcess entry;
        entry.processId = pid;

        QString exe = QFileInfo(folder + QStringLiteral("exe")).symLinkTarget();
        if (!exe.isEmpty()) {
            // The kernel marks a program file that was replaced or removed while it runs.
            const QString deleted = QStringLiteral(" (deleted)");
            if (exe.endsWith(deleted)) exe.chop(deleted.size());
            entry.exePath = exe;
            entry.exeFile = BaseName(exe);
        }
        if (entry.exeFile.isEmpty()) {
            const QByteArray cmdline = ReadSmallFile(folder + QStringLiteral("cmdline"));
            const QByteArray first = cmdline.left(cmdline.indexOf('\0'));
            entry.exeFile = BaseName(QString::fromLocal8Bit(first.split(' ').first()));
        }
        // The status file tells the kernel's short name and the parent.
        const QByteArray status = ReadSmallFile(folder + QStringLiteral("status"));
        if (status.isEmpty()) continue; // it ended meanwhile
        bool zombie = false;
        for (const QByteArray& line : status.split('\n')) {
            if (line.startsWith("PPid:")) entry.parentId = line.mid(5).trimmed().toLongLong();
            if (line.startsWith("State:")) zombie = line.mid(6).trimmed().startsWith('Z');
            if (entry.exeFile.isEmpty() && line.startsWith("Name:"))
                entry.exeFile = QString::fromLocal8Bit(line.mid(5).trimmed());
        }
        // A process that ended but was not yet reaped by its parent runs no more.
        if (zombie) continue;
        if (withThreads) entry.threadIds = NumericEntries(folder + QStringLiteral("task"));
        list << entry;
    }
    return list;
}

} // namespace platform
