/*
 * Tests StartProgram, SplitCommandLine and ShellOpen of platform/process on a POSIX system.
 * Several tests start this same test binary as the write_args child, which records its working
 * folder and arguments as hex lines in a file. ReadLines decodes that file, and AwaitFile polls
 * for files written by children that are not waited for. ChildMark sets an environment variable
 * while children start, so they know they share this program's temporary root. ShellOpen is
 * checked for an executable script with a parameter string and, through URL handlers installed
 * with QDesktopServices, for a file, a folder and a web address.
 */
#include "platform/process.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>

using namespace platform;

namespace {

// Writes its arguments and working folder to the file named by the first argument, one per line,
// each as "=" and its UTF-8 in hex, then exits with 7.
QOVRA_TEST_CHILD(write_args) {
    // Writes to a side name first; args[0] is the name the result must finally have.
    QFile out(args.value(0) + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    // Hex keeps newlines, tabs, quotes and non-ASCII text intact, so each line decodes back to
    // exactly one string, and the leading '=' marks even an empty argument.
    out.write('=' + QDir::currentPath().toUtf8().toHex() + '\n');
    for (qsizetype i = 1; i < args.size(); ++i) out.write('=' + args[i].toUtf8().toHex() + '\n');
    out.close();
    // Appears whole or not at all, so a test polling for it never reads half a file.
    QFile::rename(args.value(0) + QStringLiteral(".part"), args.value(0));
    // The tests expect 7, which tells this child's exit apart from a failed start (-1) and a plain
    // success (0).
    return 7;
}

QStringList ReadLines(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (line.startsWith('=')) lines << QString::fromUtf8(QByteArray::fromHex(line.mid(1)));
    return lines;
}

// Waits (at most a minute, only to stop a hang) until path exists.
bool AwaitFile(const QString& path) {
    // steady_clock keeps the deadline unaffected by wall-clock changes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!QFile::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QThread::msleep(10);
    }
    return true;
}

// Marks programs started while it lives as children of this test program, so that they leave the
// shared temporary root in place when they end.
class ChildMark {
public:
    ChildMark() {
        // Programs started while the variable is set inherit it; the destructor removes it so
        // later starts in other tests do not carry it.
        qputenv("QOVRA_TEST_CHILD_OF", QByteArray::number(QCoreApplication::applicationPid()));
    }
    ~ChildMark() { qunsetenv("QOVRA_TEST_CHILD_OF"); }
};

QStringList ChildArgs(const QString& file, const QStringList& rest) {
    // The file comes first, so ReadLines gives the working folder as its first line and then
    // exactly the strings in rest.
    return QStringList{QStringLiteral("--child=write_args"), file} + rest;
}

// Spaces, quotes, shell metacharacters, an empty string, a backslash, non-ASCII text, a tab and a
// child-like option: any splitting, quoting or shell expansion on the way would change at least
// one of them.
const QStringList kAwkwardArguments = {
    QStringLiteral("two words"),   QStringLiteral("\"quoted\""), QStringLiteral("it's"),
    QStringLiteral("$HOME; ls *"), QStringLiteral(""),           QStringLiteral("back\\slash"),
    QStringLiteral("ünïcödé"),     QStringLiteral("tab\there"),  QStringLiteral("--child=x"),
};

} // namespace

TEST(ProcessTest, WaitReturnsTheExitCode) {
    // Covers both ends of the exit range 0..255 and one value between them.
    for (int code : {0, 3, 255}) {
        ProgramOptions options;
        options.wait = true;
        EXPECT_EQ(StartProgram(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("exit %1").arg(code)},
                               options),
                  code);
    }
}

TEST(ProcessTest, ProgramKilledBySignalGivesMinusOne) {
    ProgramOptions options;
    options.wait = true;
    // The shell kills itself with signal 9, so there is no normal exit code and StartProgram
    // reports -1.
    EXPECT_EQ(StartProgram(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, options),
              -1);
}

TEST(ProcessTest, ProgramThatCannotStartGivesMinusOne) {
    const QString folder = testenv::NewFolder();
    QFile notExecutable(folder + QStringLiteral("plain.txt"));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const QString missing = folder + QStringLiteral("no-such-program");
    // Each failed start must give -1 both when waiting for an exit code and when only starting.
    for (bool wait : {true, false}) {
        ProgramOptions options;
        options.wait = wait;
        EXPECT_EQ(StartProgram(missing, {}, options), -1);
        EXPECT_EQ(StartProgram(QStringLiteral("qovra-no-such-program-in-path"), {}, options), -1);
        EXPECT_EQ(StartProgram(notExecutable.fileName(), {}, options), -1);
        EXPECT_EQ(StartProgram(QString(), {}, options), -1);
        // Set only after the four program cases, so this last case fails only because of the
        // working folder.
        options.workingFolder = folder + QStringLiteral("missing-folder/");
        EXPECT_EQ(StartProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), {}}, options), -1);
    }
}

TEST(ProcessTest, ArgumentsArriveUnchangedInTheWorkingFolder) {
    // The folder name contains a space, so it must reach the child without word splitting.
    const QString folder = testenv::NewFolder(QStringLiteral("work dir"));
    const QString file = testenv::NewFolder() + QStringLiteral("args");
    ProgramOptions options;
    options.wait = true;
    options.workingFolder = folder;
    options.showState = kShowMinimized;
    const ChildMark mark;
    EXPECT_EQ(StartProgram(QCoreApplication::applicationFilePath(),
                           ChildArgs(file, kAwkwardArguments), options),
              7);
    const QStringList lines = ReadLines(file);
    ASSERT_EQ(lines.size(), kAwkwardArguments.size() + 1);
    // Both sides are canonicalized because the temporary path may pass through symbolic links.
    EXPECT_EQ(QDir(lines[0]).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(lines.mid(1), kAwkwardArguments);
}

TEST(ProcessTest, WithoutWaitReturnsZeroAtOnce) {
    // The child is held until the test lets it go; a start that waited would never return.
    const QString folder = testenv::NewFolder();
    const QString gate = folder + QStringLiteral("gate");
    const QString done = folder + QStringLiteral("done");
    ProgramOptions options;
    options.showState = kShowHidden;
    // "sh" fills $0, so $1 is gate and $2 is done: the script waits for gate, creates done, then
    // exits 5, which a start that does not wait never reports.
    const QString script =
        QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done; : > \"$2\"; exit 5");
    EXPECT_EQ(StartProgram(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), script, QStringLiteral("sh"), gate, done},
                           options),
              0);
    // The child is still held at gate, so done cannot exist yet.
    EXPECT_FALSE(QFile::exists(done));
    QFile(gate).open(QIODevice::WriteOnly);
    EXPECT_TRUE(AwaitFile(done));
}

TEST(ProcessTest, SplitCommandLineGroupsQuotedParts) {
    struct Case {
        QString line;
        QStringList parts;
    };
    // Quotes group words and are removed, also in the middle of a part; runs of spaces separate
    // parts and are trimmed; the fourth case shows quotes inside a quoted part yielding literal
    // quotes while $HOME stays unexpanded; an empty line gives no parts.
    const Case cases[] = {
        {QStringLiteral("regsvr32 /u -s \"/opt/my filters/a.so\""),
         {QStringLiteral("regsvr32"), QStringLiteral("/u"), QStringLiteral("-s"),
          QStringLiteral("/opt/my filters/a.so")}},
        {QStringLiteral("  unpack   x  "), {QStringLiteral("unpack"), QStringLiteral("x")}},
        {QStringLiteral("7z x -o\"/tmp/out dir/\" a.rar"),
         {QStringLiteral("7z"), QStringLiteral("x"), QStringLiteral("-o/tmp/out dir/"),
          QStringLiteral("a.rar")}},
        {QStringLiteral("echo \"say \"\"\"hi\"\"\"\" $HOME;"),
         {QStringLiteral("echo"), QStringLiteral("say \"hi\""), QStringLiteral("$HOME;")}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.parts) << c.line.toStdString();
}

TEST(ProcessTest, ShellOpenStartsAnExecutableWithItsParameters) {
    const QString file = testenv::NewFolder() + QStringLiteral("args");
    // A script of our own that passes its arguments on to the argument-writing child.
    const QString script = testenv::NewFolder() + QStringLiteral("installer.sh");
    QFile out(script);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // "$@" hands the script's arguments on unchanged, so the child records exactly what ShellOpen
    // passed.
    out.write("#!/bin/sh\nexec \"" + QCoreApplication::applicationFilePath().toUtf8() +
              "\" --child=write_args \"$@\"\n");
    out.close();
    // Only with the execute bit is the script a program that ShellOpen should start.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    {
        const ChildMark mark;
        // The parameter string is split like a command line: the quoted file name and "two words"
        // each become one argument.
        EXPECT_TRUE(ShellOpen(script, QStringLiteral("\"%1\" /silent \"two words\"").arg(file)));
    }
    // ShellOpen does not wait for the program, so the test polls for the file the child writes.
    ASSERT_TRUE(AwaitFile(file));
    // mid(1) drops the working-folder line, which this test does not set.
    EXPECT_EQ(ReadLines(file).mid(1),
              (QStringList{QStringLiteral("/silent"), QStringLiteral("two words")}));
}

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Invoked by name through setUrlHandler; it records each URL that QDesktopServices would
    // otherwise hand to a desktop application.
    void open(const QUrl& url) { urls << url; }
};
} // namespace

TEST(ProcessTest, ShellOpenHandsFilesAndAddressesToTheDesktop) {
    UrlCatcher catcher;
    // Catching the file and https schemes keeps real desktop applications from starting and shows
    // which URLs ShellOpen built.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const QString folder = testenv::NewFolder(QStringLiteral("My Videos"));
    QFile media(folder + QStringLiteral("Film #1.mkv"));
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    media.close();

    // A document is handed to the desktop, and its parameter string plays no part in the URL.
    EXPECT_TRUE(ShellOpen(media.fileName(), QStringLiteral("ignored")));
    EXPECT_TRUE(ShellOpen(folder));
    EXPECT_TRUE(ShellOpen(QStringLiteral("https://example.org/a b?q=1")));
    // An empty target is refused and hands nothing on, so exactly three URLs arrive.
    EXPECT_FALSE(ShellOpen(QString()));
    // Removed before the asserts, so a failing assert cannot leave the handlers installed for
    // later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), media.fileName());
    EXPECT_EQ(QDir::cleanPath(catcher.urls[1].toLocalFile()), QDir::cleanPath(folder));
    EXPECT_EQ(catcher.urls[2].scheme(), QStringLiteral("https"));
    EXPECT_EQ(catcher.urls[2].host(), QStringLiteral("example.org"));
    // The space is kept in the parsed path, so the address was not split or cut at it.
    EXPECT_EQ(catcher.urls[2].path(), QStringLiteral("/a b"));
}

#include "process_test.moc"
