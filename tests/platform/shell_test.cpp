/*
 * Tests of the platform shell helpers on a desktop system. The special folders come from
 * XDG_DATA_HOME, XDG_CONFIG_HOME, TMPDIR and HOME, the documents folder comes from a
 * user-dirs.dirs file in the config folder, and shortcut targets are read from .desktop files.
 * ScopedEnv sets or clears one environment variable for the length of a block and then puts back
 * its old state, so each test leaves the process environment as it found it. The link cases are
 * table-driven: each writes its text to a fresh file and checks the return value and both
 * out-strings.
 */
#include "platform/shell.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Sets or clears one environment variable for its lifetime and puts back the previous state on
// destruction.
class ScopedEnv {
public:
    // A null value unsets the variable; any other value, even an empty one, is put.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    // A variable that was not set before is unset again rather than being set to the saved empty
    // value.
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(ShellFolders, FollowTheEnvironmentWithoutTrailingSlash) {
    const QString data = testenv::NewFolder("data");
    const QString config = testenv::NewFolder("config");
    ScopedEnv d("XDG_DATA_HOME", QFile::encodeName(data));
    ScopedEnv c("XDG_CONFIG_HOME", QFile::encodeName(config));
    // NewFolder gives a path ending in a slash, and the folder functions return it without that
    // slash, so chopped(1) removes it from the expected value.
    EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA), data.chopped(1));
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), config.chopped(1));
    EXPECT_EQ(CommonAppDataFolder(), data.chopped(1));
    EXPECT_EQ(AppDataFolder(), config.chopped(1));
    EXPECT_EQ(SpecialFolderPath(0x2B), QString()); // a folder this platform does not have
}

TEST(ShellFolders, DocumentsComeFromTheUserDirsFile) {
    const QString home = qEnvironmentVariable("HOME");
    const QString config = testenv::NewFolder("config");
    ScopedEnv c("XDG_CONFIG_HOME", QFile::encodeName(config));
    // The fresh config folder has no user-dirs.dirs, so documents fall back to $HOME/Documents.
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), home + "/Documents");
    QFile dirs(config + "user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The $HOME in the file's value must be expanded from the HOME variable.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    dirs.close();
    EXPECT_EQ(DocumentsFolder(), home + "/Papiere");
}

TEST(ShellFolders, TempFolderIsTmpdirOrTmp) {
    const QString tmp = testenv::NewFolder("tmp");
    {
        ScopedEnv t("TMPDIR", QFile::encodeName(tmp));
        EXPECT_EQ(TempFolder(), tmp.chopped(1));
    }
    {
        // A null array unsets TMPDIR, which leaves /tmp as the fallback.
        ScopedEnv t("TMPDIR", QByteArray());
        EXPECT_EQ(TempFolder(), "/tmp");
    }
}

TEST(ShellFolders, ExecutableFolderIsTheProgramsFolder) {
    EXPECT_EQ(ExecutableFolder(), QCoreApplication::applicationDirPath());
}

// One table row: what labels a failure, ok is the expected return value, and target and arguments
// are the expected out-values, where "unchanged" means the call must leave them untouched.
struct LinkCase {
    const char* what;
    const char* text;
    bool ok;
    const char* target;
    const char* arguments;
};

class ShellLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(ShellLinks, ReadTargetAndArguments) {
    const auto& c = GetParam();
    const QString path = testenv::NewFolder() + "link.desktop";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    file.close();
    // Both out-strings are preset so that a failing read which still writes them is caught.
    QString target = "unchanged", arguments = "unchanged";
    EXPECT_EQ(ReadShellLink(path, target, arguments), c.ok) << c.what;
    EXPECT_EQ(target, QString::fromUtf8(c.target)) << c.what;
    EXPECT_EQ(arguments, QString::fromUtf8(c.arguments)) << c.what;
}

// The cases cover these rules: %20 in a file URL decodes to a space, and CRLF line ends are read.
// A quoted program path is split off from its arguments, the %U field code is dropped, %% becomes
// %, and quotes around later arguments are kept. Only the [Desktop Entry] group counts, so a later
// action's Exec is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellLinks,
    testing::Values(LinkCase{"file link",
                             "[Desktop Entry]\nType=Link\nURL=file:///media/Films/My%20Film.mkv\n",
                             true, "/media/Films/My Film.mkv", ""},
                    LinkCase{"web link",
                             "[Desktop Entry]\r\nName=Radio\r\nType=Link\r\nURL=http://x.org/a\r\n",
                             true, "http://x.org/a", ""},
                    LinkCase{"program",
                             "# comment\n[Desktop Entry]\nType=Application\n"
                             "Exec=\"/opt/my player/run\" --full %U \"two words\" 100%%\n"
                             "[Desktop Action other]\nExec=/bin/false\n",
                             true, "/opt/my player/run", "--full \"two words\" 100%"},
                    LinkCase{"other group only", "[Other]\nType=Link\nURL=http://x.org/\n", false,
                             "unchanged", "unchanged"},
                    LinkCase{"not a link", "just some text\n", false, "unchanged", "unchanged"},
                    LinkCase{"no exec", "[Desktop Entry]\nType=Application\n", false, "unchanged",
                             "unchanged"}));

// A file that does not exist reads as false and leaves the out-strings as they were.
TEST(ShellLinksFile, MissingFileReadsNothing) {
    QString target = "t", arguments = "a";
    EXPECT_FALSE(ReadShellLink(testenv::NewFolder() + "none.desktop", target, arguments));
    EXPECT_EQ(target, "t");
}

} // namespace
