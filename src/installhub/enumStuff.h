#pragma once
// The install centre's list of running processes and the wait for a named process to end.
//
// GUI thread.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace qovrahub {

struct TWindowEntry {
    DWORD processId = 0;
    DWORD threadId = 0;
};
using TWindowList = QList<TWindowEntry>;

struct TThreadEntry {
    DWORD processId = 0;
    DWORD threadId = 0;
    TWindowList windows; // always empty: windows are not enumerated on this platform
};
using TThreadList = QList<TThreadEntry>;

struct TProcessEntry {
    DWORD processId = 0;
    DWORD moduleId = 0;  // 0: no module identifiers on this platform
    QByteArray exeFile;  // the program's file name, no folder (ANSI, at most 260 characters)
    BYTE exeKind = 0;    // 0: executable kinds are not classified on this platform
    TThreadList threads; // filled only when threads were asked for
};
using TProcessList = QList<TProcessEntry>;

// The operating-system kind of the table of Windows versions: always 0 (not classified).
int GetOSKind();

// Replaces list by the running processes in increasing id; with withThreads, each with its
// threads. withWindows is accepted and ignored (thread window lists stay empty).
void ListRunningProcesses(bool withThreads, bool withWindows, TProcessList& list);

// Replaces list by the threads of process processId, or of every process when it is 0.
// withWindows is accepted and ignored.
void ListThreads(DWORD processId, bool withWindows, TThreadList& list);

enum class TProcessWait {
    Ended,     // no process of that name runs (any more)
    TimedOut,  // one still ran when the time limit passed
    Cancelled, // cancelled() answered true
};

// Waits while a process whose file name equals exeFile (letter case ignored) runs: looks at the
// process list, and while one matches, lets pending window messages run, asks cancelled (may be
// empty), checks the time limit (milliseconds; below 0 none), sleeps about 50 ms and looks again.
TProcessWait WaitWhileProcessRuns(const QByteArray& exeFile, int timeLimitMs,
                                  const std::function<bool()>& cancelled);

} // namespace qovrahub
