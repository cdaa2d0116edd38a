#pragma once
// The running processes of this machine, read from /proc.
//
// Any thread. Processes of other users are listed too; their program path may be unreadable.

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct RunningProcess {
    qint64 processId = 0;
    qint64 parentId = 0;
    // The file name (no folder) of the running program: the target of /proc/<pid>/exe, or, when
    // that cannot be read, the first word of its command line; the kernel's short name as a last
    // resort. Empty only for a process that ended while it was read.
    QString exeFile;
    // The full path of the program when /proc/<pid>/exe could be read, else empty.
    QString exePath;
    QList<qint64> threadIds; // filled only when threads were asked for
};

// Every process running now, in increasing process id. With withThreads, each entry's thread ids
// (increasing) as well. A process that ends while the list is read is left out, and so is one that
// has ended but whose parent has not yet collected its exit status.
QList<RunningProcess> ListRunningProcesses(bool withThreads);

} // namespace platform
