#pragma once
// Starting programs and handing files or addresses to the desktop's "open".
//
// Programs are started directly with an argument list, never through a shell, so blanks, quotes
// and shell characters in arguments reach the program unchanged.

#include <QString>
#include <QStringList>

namespace platform {

// Window show states callers pass (the Windows numbers). Accepted and ignored here: a program
// started from here opens its windows as it likes.
inline constexpr int kShowHidden = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 6;

struct ProgramOptions {
    QString workingFolder; // empty: the caller's current folder
    int showState = kShowNormal;
    bool wait = false; // wait for the program to end and return its exit code
};

// Starts program (a path, or a name looked up in PATH) with arguments. With wait it blocks the
// calling thread, without a time limit, until the program ends and returns its exit code; a
// program that ends by a signal gives -1 as well. Without wait it returns 0 as soon as the
// program has started; the program then runs on its own and nobody waits for it. -1 when the
// program cannot be started (missing, not executable, bad working folder). Standard input is
// empty; standard output and error are those of this process. Any thread.
int StartProgram(const QString& program, const QStringList& arguments,
                 const ProgramOptions& options = {});

// Splits a command line as one string into program and arguments: blanks separate, double quotes
// group ("a b" is one argument, the quotes removed), and three double quotes inside a quoted part
// stand for one literal quote. No other character is special; nothing is expanded.
QStringList SplitCommandLine(const QString& commandLine);

// Opens a file, folder or address as the desktop's "open" does. An executable file is started
// with parameters (split by SplitCommandLine) and not waited for; anything else goes to the
// desktop's handler for its type or scheme (parameters are not used). An address has a scheme
// ("http://...", "mailto:..."); anything else is a local path. True when the program started or
// the handler accepted it. GUI thread.
bool ShellOpen(const QString& target, const QString& parameters = {});

} // namespace platform
