/*
 * Lists running processes and threads in the install centre's record types and polls until a named
 * program stops. ListRunningProcesses and ListThreads both rebuild their output from
 * platform::ListRunningProcesses. WaitWhileProcessRuns takes a full process listing through
 * IsRunning about every 50 ms, running pending events between listings.
 */
#include "installhub/enumStuff.h"

#include "platform/processlist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace qovrahub {

int GetOSKind() {
    return 0;
}

void ListRunningProcesses(bool withThreads, bool withWindows, TProcessList& list) {
    Q_UNUSED(withWindows);
    list.clear();
    for (const platform::RunningProcess& process : platform::ListRunningProcesses(withThreads)) {
        TProcessEntry entry;
        entry.processId = DWORD(process.processId);
        // At most 260 bytes of the UTF-8 name are kept.
        entry.exeFile = process.exeFile.toUtf8().left(260);
        for (const qint64 thread : process.threadIds)
            entry.threads << TThreadEntry{DWORD(process.processId), DWORD(thread), {}};
        list << entry;
    }
}

void ListThreads(DWORD processId, bool withWindows, TThreadList& list) {
    Q_UNUSED(withWindows);
    list.clear();
    for (const platform::RunningProcess& process : platform::ListRunningProcesses(true)) {
        // A processId of 0 keeps every process.
        if (processId != 0 && DWORD(process.processId) != processId) continue;
        for (const qint64 thread : process.threadIds)
            list << TThreadEntry{DWORD(process.processId), DWORD(thread), {}};
    }
}

namespace {

bool IsRunning(const QByteArray& exeFile) {
    TProcessList list;
    ListRunningProcesses(false, false, list);
    for (const TProcessEntry& entry : list)
        if (entry.exeFile.compare(exeFile, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

TProcessWait WaitWhileProcessRuns(const QByteArray& exeFile, int timeLimitMs,
                                  const std::function<bool()>& cancelled) {
    const QDeadlineTimer deadline =
        timeLimitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeLimitMs);
    // Checked first, so a program that is not running returns Ended without any wait.
    while (IsRunning(exeFile)) {
        QCoreApplication::processEvents();
        // Cancel is asked before the deadline, so it wins when both apply; with a limit of 0 and
        // the program running, TimedOut is returned on the first pass.
        if (cancelled && cancelled()) return TProcessWait::Cancelled;
        if (deadline.hasExpired()) return TProcessWait::TimedOut;
        QThread::msleep(50);
    }
    return TProcessWait::Ended;
}

} // namespace qovrahub
