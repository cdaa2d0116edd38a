// Start-up and shut-down of the player: the steps of the program body one by one, and the real
// program started as a second instance, twice for real, and in portable mode.

#include "app/programbody.h"
#include "app/regfilters.h"
#include "platform/ipc.h"
#include "platform/registry.h"
#include "utilities/programpaths.h"
#include "utilities/registrydump.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// Returns the built player's path: the folder fixed at compile time when QOVRA_PROGRAM_DIR is
// defined, else "../src" beside this test binary's folder.
QString QovraProgram() {
#ifdef QOVRA_PROGRAM_DIR
    return QStringLiteral(QOVRA_PROGRAM_DIR "/qovra");
#else
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src"))
        .absoluteFilePath(QStringLiteral("qovra"));
#endif
}

// Runs the event loop until done() or timeoutMs; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    // The poll timer re-checks done() every 20 ms and quits the loop once it holds; the
    // single-shot timer ends the loop at timeoutMs whatever done() says.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A condition that already holds returns at once without entering the loop.
    if (!done()) loop.exec();
    // Evaluated again after the loop, so a timeout still reports true if the condition came true
    // at the last moment.
    return done();
}

// Starts the real program; env entries replace those of this process.
void StartQovra(QProcess& program, const QStringList& arguments,
                const QList<QPair<QString, QString>>& env = {}) {
    // Starts from this process's environment so the child inherits everything else, then overrides
    // only the given names.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) environment.insert(name, value);
    program.setProcessEnvironment(environment);
    // Forwarded channels send the child's output straight to this process's stdout and stderr
    // instead of buffering it in the QProcess.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QovraProgram(), arguments);
}

// Waits (running this thread's event loop) for the program to end; its exit code or -1.
int FinishQovra(QProcess& program, int timeoutMs = 60000) {
    // On timeout the child is killed and reaped before returning, so the QProcess is never
    // destroyed while still running.
    if (!WaitUntil([&] { return program.state() == QProcess::NotRunning; }, timeoutMs)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    // A crash ends with CrashExit, which is reported as -1 like a timeout; only a normal exit
    // yields the real exit code.
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// The registry store of another configuration folder, opened for the scope's life.
class OtherRegistry {
public:
    // configFolder is joined without a separator, so it must end in "/". The store is switched for
    // the whole process until the destructor runs.
    explicit OtherRegistry(const QString& configFolder) {
        OpenRegistryFile(configFolder + QStringLiteral("qovra/registry.db"));
    }
    // Reopening the default store in the destructor restores it even when an ASSERT leaves the
    // enclosing scope early.
    ~OtherRegistry() { OpenRegistryFile(DefaultRegistryFile()); }
};

// Any failure to open for reading counts as "missing". The handle is closed at once, so nothing
// stays open.
bool KeyExists(HKEY root, const QByteArray& key) {
    HKEY handle = 0;
    if (RegOpenKeyEx(root, key, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// The program body's globals as a fresh process has them, with the data folder's parent moved to
// a new folder.
class ProgramBodyTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME is pointed at a fresh folder, so the data-folder lookup cannot find a "Qovra
    // Player" folder left by an earlier run.
    void SetUp() override {
        commonData_ = testenv::NewFolder(QStringLiteral("common"));
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(commonData_));
    }
    // Restores the saved value and drops the instance lock, so a test that took the lock does not
    // leave it held for the next one.
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedDataHome_);
        ReleaseInstanceMutex();
    }
    // Makes "Qovra Player/" under the common data folder, which then is the data folder.
    QString MakeDataFolder() {
        // testenv::NewFolder's result is joined directly to names throughout this file, so it
        // carries its trailing slash.
        const QString folder = commonData_ + QStringLiteral("Qovra Player/");
        QDir().mkpath(folder);
        return folder;
    }
    QString commonData_;
    QByteArray savedDataHome_;
};

} // namespace

TEST_F(ProgramBodyTest, WithoutFilesOrSwitchesSettingsLieUnderTheProductKey) {
    // An empty argument list gives the defaults checked below.
    PrepareStartUp({});
    EXPECT_EQ(ProgramFolder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // With no "Qovra Player" folder under the common data folder, the data folder falls back to
    // the program folder.
    EXPECT_EQ(DataFolder, ProgramFolder); // no "Qovra Player" folder
    EXPECT_EQ(SettingsRoot, HKEY_CURRENT_USER);
    EXPECT_EQ(SettingsKey, QByteArray("Software\\Larkmoor\\QovraPlayer"));
    EXPECT_EQ(InstanceName, QStringLiteral("Qovra Player"));
    EXPECT_FALSE(PortableMode);
    EXPECT_TRUE(FirstRunOfVersion);
    EXPECT_FALSE(FilterUndoList.has_value());

    // PrepareStartUp recomputes its globals on each call, so running it again after creating the
    // folder picks the folder up.
    const QString data = MakeDataFolder();
    PrepareStartUp({});
    EXPECT_EQ(DataFolder, data);
}

TEST_F(ProgramBodyTest, StartSwitchesKeepTheCaseOfTheirValues) {
    const QString folder = testenv::NewFolder(QStringLiteral("Switches"));
    // The switch names are written in mixed case and still recognised. The bare "movie.avi" is not
    // a switch and leaves these globals alone.
    PrepareStartUp({QStringLiteral("/DataPath:") + folder + QStringLiteral("MixedCase"),
                    QStringLiteral("/WINNAME:Studio"), QStringLiteral("/MultInst"),
                    QStringLiteral("movie.avi")});
    EXPECT_EQ(DataFolder, folder + QStringLiteral("MixedCase")); // no "/" added
    EXPECT_TRUE(DataPathSwitch);
    EXPECT_EQ(InstanceName, QStringLiteral("Studio"));
    EXPECT_TRUE(MultiInstanceSwitch);
    EXPECT_FALSE(PortableMode);

    // A configuration file makes the instance "QVMobile" whatever "/winname:" says, and its path
    // is opened as typed.
    const QString config = folder + QStringLiteral("Portable/Qovra.Cfg");
    // Configuration lines: "K:" gives a root number and the settings key, with the configuration
    // name after "|". "D:" gives a numeric value as name|number. "E" ends the file.
    WriteFile(config, "K:2147483649|Software\\Larkmoor\\QovraPlayer|Mine\r\nD:OPLegacy|1\r\nE\r\n");
    // "/CONFIG:" wins over "/winname:" for the instance name, whichever comes first.
    PrepareStartUp({QStringLiteral("/winname:Studio"), QStringLiteral("/CONFIG:") + config});
    EXPECT_EQ(InstanceName, QStringLiteral("QVMobile"));
    EXPECT_EQ(PortableConfigFile, config);
    EXPECT_TRUE(PortableMode);
    EXPECT_EQ(ConfigName, QByteArray("Mine"));
    // SettingsKey is the base key, then "|", then the configuration name. SettingsBaseKey is only
    // the part before that "|".
    EXPECT_EQ(SettingsKey, QByteArray("Software\\Larkmoor\\QovraPlayer|Mine"));
    EXPECT_EQ(SettingsBaseKey, QByteArray("Software\\Larkmoor\\QovraPlayer"));
    // "OPLegacy" 1 carried by the configuration puts the data folder into the program folder.
    EXPECT_EQ(OPLegacy, 1);
    EXPECT_EQ(DataFolder, ProgramFolder);
    // The configuration was imported into the registry, so its key is removed here to keep it out
    // of later tests.
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, SettingsKey);
}

TEST_F(ProgramBodyTest, MissingConfigurationGivesAFreshKeyNamedAfterItsPath) {
    const QString config = testenv::NewFolder(QStringLiteral("gone")) + QStringLiteral("None.cfg");
    // The configuration file does not exist, yet portable mode is still on.
    PrepareStartUp({QStringLiteral("/config:") + config});
    EXPECT_TRUE(PortableMode);
    // The name is the typed path with every "/" turned into "_". For example "/tmp/gone/None.cfg"
    // becomes "_tmp_gone_None.cfg".
    QByteArray expected = config.toUtf8();
    expected.replace('/', '_');
    EXPECT_EQ(ConfigName, expected);
    // Nothing was imported, so the key for that name was never created.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, SettingsKey));
}

// text is the file's content. accepted is the expected return value. root, key and instance are
// the outputs expected afterwards, where "unchanged" is the value preloaded before the call.
struct RedirectionCase {
    const char* text;
    bool accepted;
    HKEY root;
    const char* key;
    const char* instance;
};

class RedirectionTest : public ::testing::TestWithParam<RedirectionCase> {};

TEST_P(RedirectionTest, ReadsRootKeyAndInstanceName) {
    const RedirectionCase& c = GetParam();
    const QString path =
        testenv::NewFolder(QStringLiteral("regpath")) + QStringLiteral("qovra.regpath");
    WriteFile(path, c.text);
    // Preset outputs that no case expects to be written, so each expected value shows whether the
    // call touched that output.
    HKEY root = HKEY_CLASSES_ROOT;
    QByteArray key = "unchanged";
    QString instance = QStringLiteral("unchanged");
    // The second line of the file, when present, sets the instance even if the first line is
    // refused. Later lines are ignored.
    EXPECT_EQ(ReadRegistryRedirection(root, key, instance, path), c.accepted);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(key, QByteArray(c.key));
    EXPECT_EQ(instance, QString::fromUtf8(c.instance));
}

// Cases: 1) a trailing backslash and CRLF are stripped; 2) the root name matches in any case; 3)
// an unknown HKEY_ name falls back to current user with the rest as key; 4) a line without a
// backslash is a whole key under current user; 5) a backslash line without a root name is refused;
// 6) an empty first line is refused; 7) an empty file is refused with nothing touched.
INSTANTIATE_TEST_SUITE_P(
    Files, RedirectionTest,
    ::testing::Values(
        RedirectionCase{"HKEY_LOCAL_MACHINE\\Software\\Example\\\r\n", true, HKEY_LOCAL_MACHINE,
                        "Software\\Example", "unchanged"},
        RedirectionCase{"hkey_users\\A\\B\nStudio\nignored\n", true, HKEY_USERS, "A\\B", "Studio"},
        RedirectionCase{"HKEY_NOSUCH\\X\n", true, HKEY_CURRENT_USER, "X", "unchanged"},
        RedirectionCase{"SomeHKEY_Key\n", true, HKEY_CURRENT_USER, "SomeHKEY_Key", "unchanged"},
        RedirectionCase{"Software\\Example\nStudio\n", false, HKEY_CLASSES_ROOT, "unchanged",
                        "Studio"},
        RedirectionCase{"\nStudio", false, HKEY_CLASSES_ROOT, "unchanged", "Studio"},
        RedirectionCase{"", false, HKEY_CLASSES_ROOT, "unchanged", "unchanged"}));

// A missing file returns false and leaves all three outputs alone, unlike the refused contents
// above, which still read the instance line.
TEST(RegistryRedirectionTest, MissingFileTouchesNothing) {
    HKEY root = HKEY_USERS;
    QByteArray key = "k";
    QString instance = QStringLiteral("i");
    EXPECT_FALSE(
        ReadRegistryRedirection(root, key, instance, testenv::Root() + QStringLiteral("/none")));
    EXPECT_EQ(root, HKEY_USERS);
    EXPECT_EQ(key, QByteArray("k"));
    EXPECT_EQ(instance, QStringLiteral("i"));
}

TEST(HandOverItemsTest, SwitchesBecomeCodesAndValuesInArgumentOrder) {
    const QString folder = testenv::NewFolder(QStringLiteral("Hand Over"));
    const QString movie = folder + QStringLiteral("Movie One.AVI");
    WriteFile(movie, "x");
    QDir().mkpath(folder + QStringLiteral("Sub"));
    // Mixed-case switch names, a folder and file names with spaces, a missing absolute and a
    // missing relative file, "/closed" (not "/close"), an empty argument, a file URL and a web
    // address.
    const QStringList arguments = {
        movie,
        QStringLiteral("/PLAY"),
        QStringLiteral("/Add:") + movie,
        QStringLiteral("/queue:") + folder + QStringLiteral("Sub"),
        QStringLiteral("/add:") + folder + QStringLiteral("missing.avi"),
        QStringLiteral("relative-missing.avi"),
        QStringLiteral("/opendrive:") + folder,
        QStringLiteral("/z"),
        QStringLiteral("/F:2"),
        QStringLiteral("/x:abc"),
        QStringLiteral("/func:fnPlay"),
        QStringLiteral("/exfunc:exVolume,50"),
        QStringLiteral("/browse:") + folder,
        QStringLiteral("/sp:90"),
        QStringLiteral("/sort:3"),
        QStringLiteral("/closed"),
        QString(),
        QUrl::fromLocalFile(movie).toString(),
        QStringLiteral("http://example.org/a"),
        QStringLiteral("/CLOSE"),
    };
    // In argument order: "/PLAY" yields no item; both missing files, "/closed" and the empty
    // argument are dropped; the "/queue:" folder gains a "/"; "/z" carries "-1"; the file URL
    // becomes the local path; the web address passes unchanged; "/CLOSE" becomes 6000 "X".
    const QList<QPair<int, QString>> expected = {
        {1000, movie},
        {1000, movie},
        {1001, folder + QStringLiteral("Sub/")},
        {1100, folder},
        {5000, QStringLiteral("-1")},
        {5001, QStringLiteral("2")},
        {1300, QStringLiteral("abc")},
        {1200, QStringLiteral("fnPlay")},
        {1201, QStringLiteral("exVolume,50")},
        {1010, folder},
        {1400, QStringLiteral("90")},
        {1500, QStringLiteral("3")},
        {1000, movie},
        {1000, QStringLiteral("http://example.org/a")},
        {6000, QStringLiteral("X")},
    };
    QList<QPair<int, QString>> items;
    // Only each item's code and value are compared.
    for (const HandOverItem& item : HandOverItems(arguments))
        items << qMakePair(item.code, item.value);
    EXPECT_EQ(items, expected);
}

TEST(FilterScriptTest, RegistryLinesWriteValuesAndUndoOnlyCreatedKeys) {
    // Pre-creates a key so the script writes into a key it did not make, which must stay out of
    // the undo list.
    HKEY existing = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Existing", KEY_ALL_ACCESS, &existing),
              ERROR_SUCCESS);
    RegCloseKey(existing);
    const QString script =
        testenv::NewFolder(QStringLiteral("script")) + QStringLiteral("qovra.regfilters");
    // Lines: fields with spaces around them and a capitalised "Registry" are still read; "4x" is
    // no dword; "00FF10" is hex for a binary value; the filter line names a library that does not
    // exist; the "#" line is a comment and must write nothing.
    WriteFile(script, "registry(HKEY_CURRENT_USER, Software\\New\\Key, Count, dword, 42)\r\n"
                      "Registry( HKEY_CURRENT_USER , Software\\New\\Key , Name , sz , Text )\r\n"
                      "registry(HKEY_CURRENT_USER, Software\\New\\Key, Bad, dword, 4x)\r\n"
                      "registry(HKEY_CURRENT_USER, Software\\New\\Key, Bytes, binary, 00FF10)\r\n"
                      "registry(HKEY_CURRENT_USER, Software\\Existing, Kept, sz, yes)\r\n"
                      "filter(missing.so, {00000000-0000-0000-0000-000000000001})\r\n"
                      "# registry(HKEY_CURRENT_USER, Software\\Comment, X, sz, no)\r\n");
    TFilterUndoList undo;
    RunFilterRegistrationScript(script, undo);
    // One entry only: the existing key and the failed filter line add nothing to the undo list.
    ASSERT_EQ(undo.size(), 1);
    // A created key is recorded as "R:" plus its path, with its root kept separately.
    EXPECT_EQ(undo[0].text, QStringLiteral("R:Software\\New\\Key"));
    EXPECT_EQ(undo[0].root, HKEY_CURRENT_USER);

    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\New\\Key", KEY_READ, &key), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(RegReadValue(key, "Count", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_DWORD);
    // The dword 42 (0x2A) is stored as four little-endian bytes.
    EXPECT_EQ(value.data, QByteArray("\x2A\0\0\0", 4));
    ASSERT_EQ(RegReadValue(key, "Name", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_SZ);
    EXPECT_EQ(value.data, QByteArray("Text")); // no terminating zero
    // The bad dword line writes no value at all, not even a zero.
    EXPECT_EQ(RegReadValue(key, "Bad", &value), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegReadValue(key, "Bytes", &value), ERROR_SUCCESS);
    // Each hex pair gives one byte: 00, FF, 10.
    EXPECT_EQ(value.data, QByteArray("\x00\xFF\x10", 3));
    RegCloseKey(key);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Comment"));

    // Undo deletes only the keys the list names.
    UndoFilterRegistrations(undo);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\New\\Key"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Existing")); // not made by the script
}

TEST_F(ProgramBodyTest, PortableWriteBackKeepsTheKeyWhenNoFileCanBeWritten) {
    const QString config = testenv::NewFolder(QStringLiteral("wb")) + QStringLiteral("Qovra.Cfg");
    // A numeric value is carried so the write-back below can be checked in the file.
    WriteFile(config, "K:2147483649|Software\\Larkmoor\\QovraPlayer|WB\r\nD:OPTCPPort|99\r\nE\r\n");
    PrepareStartUp({QStringLiteral("/config:") + config});
    // This process must be the only instance, since write-back below is the first instance's duty.
    ASSERT_FALSE(CreateInstanceMutex());
    // The configuration was imported into SettingsKey at start-up.
    ASSERT_TRUE(KeyExists(SettingsRoot, SettingsKey));

    // A configuration path whose folder does not exist cannot be written: the key must stay.
    const QString goodPath = PortableConfigFile;
    PortableConfigFile = testenv::Root() + QStringLiteral("/no such folder/Qovra.Cfg");
    DataFolder = ProgramFolder; // no second place to write to
    // The write fails and returns false, and the key is kept so the settings survive in the
    // registry.
    EXPECT_FALSE(WritePortableConfiguration(true));
    EXPECT_TRUE(KeyExists(SettingsRoot, SettingsKey));

    PortableConfigFile = goodPath;
    // With a writable path the write succeeds, the key is removed and the value reaches the file.
    EXPECT_TRUE(WritePortableConfiguration(true));
    EXPECT_FALSE(KeyExists(SettingsRoot, SettingsKey));
    EXPECT_TRUE(ReadFile(config).contains("D:OPTCPPort|99\r\n"));
}

TEST_F(ProgramBodyTest, SecondInstanceDoesNotWriteBack) {
    const QString config = testenv::NewFolder(QStringLiteral("second")) + QStringLiteral("c.cfg");
    WriteFile(config, "K:2147483649|Software\\Larkmoor\\QovraPlayer|Second\r\nD:A|1\r\nE\r\n");
    PrepareStartUp({QStringLiteral("/config:") + config});
    // Passing false, as a second instance would, reports success while leaving both key and file
    // as they were. The key is then deleted by hand.
    EXPECT_TRUE(WritePortableConfiguration(false));
    EXPECT_TRUE(KeyExists(SettingsRoot, SettingsKey));
    DeleteRegistryKeyTree(SettingsRoot, SettingsKey);
}

// ---- The real program ----

TEST(QovraStartTest, SecondStartHandsItsSwitchesToTheRunningInstanceInOrder) {
    // This process plays the running instance: it holds the instance lock and serves the main
    // window's endpoint as the program does, recording what arrives.
    InstanceName = QStringLiteral("Qovra Player");
    // Taking the lock first makes the started program see a running instance and hand its items
    // over instead of starting a player.
    ASSERT_FALSE(CreateInstanceMutex());
    QList<QPair<int, QString>> received;
    // Each WM_EXTERNALCOMMAND is recorded as its lParam code and its text; other messages are
    // ignored. The server lives until this scope ends.
    const auto server = ServeMainWindowMessages(InstanceName, [&](const IpcMessage& message) {
        if (message.msg == WM_EXTERNALCOMMAND)
            received << qMakePair(int(message.lParam), message.text);
        return LRESULT(0);
    });
    ASSERT_TRUE(server);

    const QString folder = testenv::NewFolder(QStringLiteral("Media"));
    const QString first = folder + QStringLiteral("First Movie.MKV");
    const QString second = folder + QStringLiteral("second.avi");
    QString deep = folder;
    while (deep.size() < 300) deep += QStringLiteral("A Rather Long Folder Name/");
    const QString longFile = deep + QStringLiteral("Long.mp3");
    for (const QString& file : {first, second, longFile}) WriteFile(file, "x");
    ASSERT_GT(longFile.size(), 255);
    // A 319-character web address checks the same for addresses.
    const QString longAddress =
        QStringLiteral("http://example.org/") + QString(300, QLatin1Char('s'));

    QProcess qovra;
    // "/PLAY" and the missing "none.avi" yield no item, and the lower-case "/close" still maps to
    // 6000.
    StartQovra(qovra, {QStringLiteral("/add:") + first, QStringLiteral("/queue:") + second,
                       QStringLiteral("/PLAY"), longFile,
                       QStringLiteral("/add:") + folder + QStringLiteral("none.avi"), longAddress,
                       QStringLiteral("/x:40"), QStringLiteral("/close")});
    // The second start exits with 0 once it has handed its items over.
    EXPECT_EQ(FinishQovra(qovra), 0);

    const QList<QPair<int, QString>> expected = {{1000, first},
                                                 {1001, second},
                                                 {1000, longFile},
                                                 {1000, longAddress},
                                                 {1300, QStringLiteral("40")},
                                                 {6000, QStringLiteral("X")}};
    EXPECT_EQ(received, expected);
    // Releases the lock for later tests; an assertion failing above returns before this line.
    ReleaseInstanceMutex();
}

TEST(QovraStartTest, SecondRealStartEndsAndTheFirstKeepsRunning) {
    const QString media = testenv::NewFolder(QStringLiteral("Real")) + QStringLiteral("film.avi");
    WriteFile(media, "x");
    QProcess first;
    StartQovra(first, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Stops waiting as soon as the process dies, so a start-up crash fails the next assertion
    // rather than waiting out the full 30 s.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return first.state() != QProcess::Running ||
                   IpcWindowExists(QString::fromLatin1(kMainWindowClass),
                                   QStringLiteral("Qovra Player"), 200);
        },
        30000));
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    StartQovra(second, {QStringLiteral("/add:") + media});
    // The second start exits with 0 while the first is still running.
    EXPECT_EQ(FinishQovra(second), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A terminate request must close the player normally with exit code 0.
    first.terminate();
    EXPECT_EQ(FinishQovra(first), 0);
}

struct PortableCase {
    const char* name;
    // name also becomes the test's name, through the generator at the end of the file.
    bool byConfigSwitch; // "/config:" with a mixed-case path, else "qovra.local" in the data folder
};

class QovraPortableTest : public ::testing::TestWithParam<PortableCase> {};

TEST_P(QovraPortableTest, ConfigurationIsImportedAtStartAndWrittenBackAtExit) {
    // The program's registry store lives under XDG_CONFIG_HOME, which is set to this folder, so
    // OtherRegistry below opens the same store.
    const QString config = testenv::NewFolder(QStringLiteral("config"));
    const QString common = testenv::NewFolder(QStringLiteral("common"));
    const QString dataFolder = common + QStringLiteral("Qovra Player/");
    // A path with mixed case on the "/config:" switch, or "qovra.local" in the data folder that
    // XDG_DATA_HOME leads to.
    const QString file = GetParam().byConfigSwitch
                             ? testenv::NewFolder(QStringLiteral("Stick")) +
                                   QStringLiteral("My Settings/Qovra.Portable")
                             : dataFolder + QStringLiteral("qovra.local");
    QDir().mkpath(dataFolder);
    // Carries one numeric ("D:") and one string ("S:") value so both kinds can be checked after
    // the round trip.
    WriteFile(file, "K:2147483649|Software\\Larkmoor\\QovraPlayer|Stick\r\n"
                    "D:OPTCPPort|4321\r\n"
                    "S:OPLangBase|Deutsch\r\n"
                    "E\r\n");
    const QByteArray key = "Software\\Larkmoor\\QovraPlayer|Stick";

    QProcess qovra;
    StartQovra(
        qovra,
        GetParam().byConfigSwitch ? QStringList{QStringLiteral("/config:") + file} : QStringList{},
        {{QStringLiteral("XDG_CONFIG_HOME"), config}, {QStringLiteral("XDG_DATA_HOME"), common}});
    ASSERT_TRUE(qovra.waitForStarted(10000));
    // The main window appears under the portable instance name "QVMobile" once the import is done.
    // A process that dies stops the wait early.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return qovra.state() != QProcess::Running ||
                   IpcWindowExists(QString::fromLatin1(kMainWindowClass),
                                   QStringLiteral("QVMobile"), 200);
        },
        30000));
    {
        // Imported into the registry; a value added while the player runs goes out with the key.
        OtherRegistry registry(config);
        HKEY handle = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS, &handle), ERROR_SUCCESS);
        RegistryValue value;
        EXPECT_EQ(RegReadValue(handle, "OPTCPPort", &value), ERROR_SUCCESS);
        // The four bytes include a terminating zero, which must not reach the file (see the "S:"
        // line checked below).
        EXPECT_EQ(RegWriteValue(handle, "AddedWhileRunning", REG_SZ, QByteArray("new\0", 4)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    qovra.terminate();
    EXPECT_EQ(FinishQovra(qovra), 0);

    const QByteArray written = ReadFile(file);
    // On failure the first 200 bytes of the file are printed.
    EXPECT_TRUE(written.startsWith("K:2147483649|Software\\Larkmoor\\QovraPlayer|Stick\r\n"))
        << written.left(200).toStdString();
    EXPECT_TRUE(written.contains("\r\nD:OPTCPPort|4321\r\n"));
    EXPECT_TRUE(written.contains("\r\nS:OPLangBase|Deutsch\r\n"));
    EXPECT_TRUE(written.contains("\r\nS:AddedWhileRunning|new\r\n"));
    EXPECT_TRUE(written.contains("\r\nD:QVVersion|800\r\n")); // the settings were saved at close
    // After write-back the imported key is gone from the program's store.
    OtherRegistry registry(config);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key));
}

// Names each instance after its case, e.g.
// "Files/QovraPortableTest.ConfigurationIsImportedAtStartAndWrittenBackAtExit/ConfigSwitch".
INSTANTIATE_TEST_SUITE_P(Files, QovraPortableTest,
                         ::testing::Values(PortableCase{"DataFolderFile", false},
                                           PortableCase{"ConfigSwitch", true}),
                         [](const auto& info) { return std::string(info.param.name); });
