#pragma once
// Isolation of tests and benchmarks from the user's own files, and child-process modes.
//
// Every test program starts in a fresh temporary root: XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR, TMPDIR and HOME point into it, and QT_QPA_PLATFORM is "offscreen". The root is
// removed when the program ends.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace testenv {

// The temporary root of this test program (no trailing slash).
QString Root();

// A new empty folder under the root, with a trailing slash.
QString NewFolder(const QString& hint = QStringLiteral("t"));

// Writes a fixture file, making its folder first; a failure fails the running test.
void WriteFile(const QString& path, const QByteArray& data = QByteArrayLiteral("x"));

// The whole content of a file, or "<missing>" when it cannot be read (so a missing file never
// passes for an empty one).
QByteArray ReadFile(const QString& path);

// Points the XDG variables, TMPDIR and HOME at a new root and sets the offscreen platform.
// Called by the test and benchmark mains before anything else.
void Isolate();

// Removes the root made by Isolate().
void Cleanup();

// A child mode: the same test program started with "--child=<name> args..." runs the registered
// function instead of the tests and exits with its result. Tests use it to run real second
// processes.
using ChildFn = std::function<int(const QStringList& args)>;
bool RegisterChild(const char* name, ChildFn fn);

// Runs a registered child mode in a new process and waits for it (at most timeoutMs). Returns its
// exit code, or -1 when it could not start, crashed or timed out. The child inherits the isolated
// environment of this program.
int RunChild(const QString& name, const QStringList& args, int timeoutMs = 60000);

// Dispatches argv to a child mode when asked to; returns true and sets exitCode when it did.
bool DispatchChild(int argc, char** argv, int& exitCode);

} // namespace testenv

// Registers a child mode at static-initialisation time: QOVRA_TEST_CHILD(name) { ... return 0; }
#define QOVRA_TEST_CHILD(name)                                                                     \
    static int qovraChild_##name(const QStringList& args);                                         \
    static const bool qovraChildReg_##name = testenv::RegisterChild(#name, qovraChild_##name);     \
    static int qovraChild_##name([[maybe_unused]] const QStringList& args)
