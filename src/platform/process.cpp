#include "platform/process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

int StartProgram(const QString& program, const QStringList& arguments,
                 const ProgramOptions& options) {
    if (program.isEmpty()) return -1;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty()) {
        // QProcess would report a missing folder only as a failed start of the program itself.
        if (!QFileInfo(options.workingFolder).isDir()) return -1;
        process.setWorkingDirectory(options.workingFolder);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.wait) return process.startDetached() ? 0 : -1;

    // Output goes where ours goes, so a talkative program never fills a pipe nobody reads.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) return -1;
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList SplitCommandLine(const QString& commandLine) {
    return QProcess::splitCommand(commandLine);
}

bool ShellOpen(const QString& target, const QString& parameters) {
    if (target.isEmpty()) return false;
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable() &&
        StartProgram(info.absoluteFilePath(), SplitCommandLine(parameters)) == 0)
        return true;
    // A scheme of one letter would be a drive letter, which is no address here either.
    const QUrl address(target);
    const bool isAddress = !info.exists() && address.scheme().size() > 1;
    return QDesktopServices::openUrl(isAddress ? address
                                               : QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace platform
