// Install, configure and uninstall on the install centre's main window, with installers and
// uninstallers that are real shell scripts, a real HTTP server on 127.0.0.1 and a registry store
// in a temporary folder.

#include "hubtest_fixture.h"
#include "hubtest_server.h"
#include "hubtest_signer.h"
#include "installhub/configunit.h"
#include "installhub/downloadunit.h"
#include "installhub/enumStuff.h"
#include "installhub/mainunit.h"
#include "installhub/optionsunit.h"
#include "installhub/registryunit.h"
#include "platform/registry.h"
#include "testenv.h"
#include "utilities/md5unit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

// Uninstall entries are written under this prefix in HKEY_LOCAL_MACHINE, with the component's key
// name appended.
const QByteArray kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The shebang lets the file run directly once it is made executable.
QByteArray Script(const QByteArray& body) {
    return "#!/bin/sh\n" + body;
}

// Sets owner read, write and execute only, enough for the hub to start the script.
void WriteExecutable(const QString& path, const QByteArray& text) {
    testenv::WriteFile(path, text);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits (a while at most) for a file that a program started without waiting writes.
bool AppearsSoon(const QString& path) {
    // Waits at most 20 seconds, polling every 20 ms. The extra 50 ms after the file appears gives
    // the writer time to finish, since a file existing does not mean its content is complete.
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired()) QThread::msleep(20);
    QThread::msleep(50);
    return QFile::exists(path);
}

// A configuration file signed with the test key.
QByteArray SignConfig(const QList<QByteArray>& body) {
    const hubtest::TestKey& key = hubtest::SharedKey();
    QByteArray text = hubtest::SignLine(kSignatureMarker, key) + "\r\n" +
                      hubtest::SignLine(MD5LinesHex(body, 0, body.size() - 1), key) + "\r\n";
    for (const QByteArray& line : body) text += line + "\r\n";
    return text;
}

// Body lines: the name, a description, a K: key line, one string value Preset set to value, and E.
// Applying it is expected to write Preset under HKEY_CURRENT_USER\\Software\\Codec, where Preset()
// reads it.
QByteArray ConfigBody(const QByteArray& name, const QByteArray& value) {
    return SignConfig(
        {name, "Description of " + name, "K:2147483649|Software\\Codec", "S:Preset|" + value, "E"});
}

class Actions : public hubtest::HubTest {
protected:
    // Each test gets a fresh marks folder, where installers record that they ran.
    void SetUp() override {
        HubTest::SetUp();
        marks_ = testenv::NewFolder(QStringLiteral("marks"));
    }

    // An installer that records its arguments and its own path, then exits with code.
    QByteArray Installer(const QByteArray& name, int code = 0) const {
        // printf writes every argument followed by '|', so "--quiet x" arrives as "--quiet|x|".
        // "$0" records the path the script was started from, and the exit code lets a test
        // simulate a failing installer.
        const QByteArray marks = marks_.toUtf8();
        return Script("printf '%s|' \"$@\" > '" + marks + name + ".args'\necho \"$0\" > '" + marks +
                      name + ".path'\nexit " + QByteArray::number(code) + "\n");
    }
    // An installer counts as having run when its .args file exists, so tests remove that file
    // before each case.
    bool Ran(const QByteArray& name) const {
        return QFile::exists(marks_ + QString::fromUtf8(name) + QStringLiteral(".args"));
    }
    QByteArray Args(const QByteArray& name) const {
        return testenv::ReadFile(marks_ + QString::fromUtf8(name) + QStringLiteral(".args"));
    }

    // A main window with its forms, whose list holds the mirror of the server and the lines.
    std::unique_ptr<TMainForm> Form(const QList<QByteArray>& filterLines, bool withMirror = true) {
        QList<QByteArray> lines;
        // The mirror line gives the server's mirror/ base with priority 2. Without it no mirror is
        // listed, and the tests expect downloads to fail.
        if (withMirror) lines << "addurl(url=" + server_.Base("mirror/") + ",priority=2)";
        lines += filterLines;
        WriteListFile(lines);
        // Configuration files come from the server's config/ base; the other base is unreachable.
        // The form is then prepared in this order: forms, component list, update check.
        auto form = MakeForm(server_.Base("config/"), hubtest::UnreachableBase());
        form->CreateForms();
        form->LoadComponentList();
        form->CheckUpdatableComponents();
        return form;
    }

    // An empty or missing value counts as not applied and gives nullopt.
    std::optional<QByteArray> Preset() const {
        const QByteArray value = ReadRegistryString(HKEY_CURRENT_USER, "Software\\Codec", "Preset");
        if (value.isEmpty()) return std::nullopt;
        return value;
    }

    hubtest::HttpTestServer server_;
    QString marks_;
};

// The md5 is the lower-case hex digest of content and size is its byte count, so a line built from
// the served bytes passes verification. The param "--quiet x" supplies the silent-install
// arguments. extra is placed inside the parentheses to add more fields.
QByteArray FilterLine(const QByteArray& name, const QByteArray& file, const QByteArray& content,
                      const QByteArray& extra = {}) {
    return "filter(name=" + name + ",file=" + file + ",md5=" + MD5StringHex(content).toLower() +
           ",size=" + QByteArray::number(content.size()) + ",param=--quiet x" + extra + ")";
}

// ---- Install ----

TEST_F(Actions, InstallRunsTheVerifiedInstallerOfTheSelectedRow) {
    const QByteArray installer = Installer("a");
    server_.Serve("/mirror/a.sh", installer);
    auto form = Form({FilterLine("Comp A", "a.sh", installer)});
    ASSERT_EQ(form->RowCount(), 1);
    // The row is unchecked but selected; the test expects the selected row to be installed.
    form->SetRowChecked(0, false);
    form->SelectRow(0);

    InstallButtonClick(*form);

    // The confirmation listing the components comes first, then the completion message.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Install Center is about to Download and "
                                                      "Install the following components:\n\nComp "
                                                      "A\n"),
                                       kInstallCompleteText}));
    EXPECT_EQ(Args("a"), "--quiet|x|");
    // The downloaded installer is kept in the cache unchanged.
    EXPECT_EQ(testenv::ReadFile(Cache() + QStringLiteral("a.sh")), installer);
    // What ran was a private copy, not the file in the shared cache.
    const QByteArray ranFrom = testenv::ReadFile(marks_ + QStringLiteral("a.path")).trimmed();
    EXPECT_FALSE(ranFrom.startsWith(Cache().toUtf8())) << ranFrom.constData();
    EXPECT_TRUE(form->InstallButton->isEnabled());
    EXPECT_FALSE(form->DownloadForm->isVisible());
    // After a successful run the download form is hidden and DownloadAborted stays 0.
    EXPECT_EQ(form->DownloadAborted, 0);

    // Without silent install the installer gets no arguments.
    shown_.clear();
    form->OptionsForm->SilentInstall->setChecked(false);
    InstallButtonClick(*form);
    EXPECT_EQ(Args("a"), "|"); // printf's format printed once with no argument
    EXPECT_EQ(server_.CountRequests("/mirror/a.sh"), 1); // the cached copy was reused
}

// Each case builds the form from one line and expects its own message, no completion message, the
// right answer to whether the installer started, and an enabled install button.
TEST_F(Actions, InstallFailuresAreReportedAndNeverCalledComplete) {
    const QByteArray good = Installer("b");
    const QByteArray failing = Installer("b", 3);
    server_.Serve("/mirror/b.sh", good);
    server_.Serve("/mirror/fail.sh", failing);
    server_.Serve("/mirror/evil.sh", good);
    const struct {
        const char* name;
        QByteArray line;
        bool withMirror;
        QString message;
        bool ran;
    } cases[] = {
        {"wrong digest",
         "filter(name=C,file=b.sh,md5=00112233445566778899AABBCCDDEEFF,size=" +
             QByteArray::number(good.size()) + ")",
         true, kVerifyFailedText, false},
        {"installer fails", FilterLine("C", "fail.sh", failing), true, kInstallFailedText, true},
        {"unknown installer kind", FilterLine("C", "b.sh", good, ",exetype=3"), true,
         kUnsupportedInstallText + QStringLiteral("C"), false},
        {"no mirror", FilterLine("C", "b.sh", good), false, kDownloadFailedText, false},
        {"name outside the cache", FilterLine("C", "../evil.sh", good), true, kDownloadFailedText,
         false},
        {"wrong size",
         FilterLine("C", "b.sh", good)
             .replace(",size=" + QByteArray::number(good.size()), ",size=5"),
         true, kDownloadFailedText, false},
    };
    for (const auto& c : cases) {
        // Clears the run mark and the cached file, so each case starts with a download.
        QFile::remove(marks_ + QStringLiteral("b.args"));
        QFile::remove(Cache() + QStringLiteral("b.sh"));
        shown_.clear();
        auto form = Form({c.line}, c.withMirror);
        InstallButtonClick(*form);
        const QStringList messages = Messages();
        EXPECT_TRUE(messages.contains(c.message))
            << c.name << ": " << messages.join(QStringLiteral(" / ")).toStdString();
        EXPECT_FALSE(messages.contains(kInstallCompleteText)) << c.name;
        EXPECT_EQ(Ran("b"), c.ran) << c.name;
        EXPECT_TRUE(form->InstallButton->isEnabled()) << c.name;
    }
    // A file name containing ../ is refused before any write or request: nothing lands beside the
    // cache, and the server never sees that path.
    EXPECT_FALSE(QFile::exists(Cache() + QStringLiteral("../evil.sh")));
    EXPECT_EQ(server_.CountRequests("/mirror/../evil.sh") + server_.CountRequests("/evil.sh"), 0);
}

// A cached file with a matching digest is run without any request to the server.
TEST_F(Actions, ACachedInstallerWithTheRightDigestIsNotDownloaded) {
    const QByteArray installer = Installer("d");
    testenv::WriteFile(Cache() + QStringLiteral("d.sh"), installer);
    auto form = Form({FilterLine("D", "d.sh", installer)});
    InstallButtonClick(*form);
    EXPECT_TRUE(Ran("d")) << Messages().join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(server_.Requests().isEmpty());

    // A cached file with another digest is fetched again.
    testenv::WriteFile(Cache() + QStringLiteral("d.sh"), "stale");
    server_.Serve("/mirror/d.sh", installer);
    form->SetRowChecked(0, true);
    InstallButtonClick(*form);
    EXPECT_EQ(server_.CountRequests("/mirror/d.sh"), 1);
}

// With no mirror both downloads fail. Answering Cancel to the first failure ends the run, so the
// failure is shown once and the second component is never tried.
TEST_F(Actions, CancellingTheDownloadFailureSkipsTheRemainingComponents) {
    auto form = Form({FilterLine("E1", "e1.sh", "x"), FilterLine("E2", "e2.sh", "y")}, false);
    form->SetRowChecked(0, true);
    form->SetRowChecked(1, true);
    answer_ = [](MessageDialogRequest& request) {
        return request.text == kDownloadFailedText ? mrCancel : mrOk;
    };
    InstallButtonClick(*form);
    EXPECT_EQ(Messages().count(kDownloadFailedText), 1);
    EXPECT_FALSE(Messages().contains(kInstallCompleteText));
}

// exetype=1 writes the package file name to qv.update in the cache and starts qvupdate.exe from
// the program folder without waiting for it, so its mark is awaited with AppearsSoon. The updater
// is expected to get the single argument 2.
TEST_F(Actions, ASelfUpdateIsHandedToTheUpdater) {
    const QByteArray package = "new player";
    server_.Serve("/mirror/player.pkg", package);
    WriteExecutable(programFolder_ + QStringLiteral("qvupdate.exe"),
                    Script("printf '%s|' \"$@\" > '" + marks_.toUtf8() + "updater.args'\n"));
    auto form = Form({FilterLine("Player", "player.pkg", package, ",exetype=1")});
    form->SetRowChecked(0, true);
    InstallButtonClick(*form);
    EXPECT_EQ(testenv::ReadFile(Cache() + QStringLiteral("qv.update")), "player.pkg");
    EXPECT_TRUE(Messages().contains(kRestartText));
    ASSERT_TRUE(AppearsSoon(marks_ + QStringLiteral("updater.args")));
    EXPECT_EQ(testenv::ReadFile(marks_ + QStringLiteral("updater.args")), "2|");

    // Without the updater the update is not silently lost.
    QFile::remove(programFolder_ + QStringLiteral("qvupdate.exe"));
    shown_.clear();
    // exetype=2 writes qovrahub.update instead; with the updater removed, the message names the
    // path it could not start.
    auto second = Form({FilterLine("Hub", "player.pkg", package, ",exetype=2")});
    second->SetRowChecked(0, true);
    InstallButtonClick(*second);
    EXPECT_EQ(testenv::ReadFile(Cache() + QStringLiteral("qovrahub.update")), "player.pkg");
    EXPECT_TRUE(
        Messages().contains(kUpdaterFailedText + programFolder_ + QStringLiteral("qvupdate.exe")));
}

TEST_F(Actions, InstallAppliesTheDefaultConfiguration) {
    const QByteArray installer = Installer("f");
    server_.Serve("/mirror/f.sh", installer);
    server_.Serve("/config/one.cfg", ConfigBody("One", "first"));
    server_.Serve("/config/two.cfg", ConfigBody("Two", "second"));
    // The config field lists three files separated by |, and configset=2 picks the second, so
    // Preset ends as "second". The valid files are all fetched into the cache, and ../up.cfg is
    // never requested.
    const QByteArray line =
        FilterLine("F", "f.sh", installer, ",config=one.cfg|two.cfg|../up.cfg,configset=2");

    auto form = Form({line});
    form->SetRowChecked(0, true);
    InstallButtonClick(*form);
    EXPECT_EQ(Preset(), "second");
    EXPECT_TRUE(QFile::exists(Cache() + QStringLiteral("one.cfg")));
    EXPECT_EQ(server_.CountRequests("/config/../up.cfg") + server_.CountRequests("/up.cfg"), 0);

    // Without automatic configuration the user is asked, and No applies nothing.
    platform::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Codec");
    shown_.clear();
    // Answers No to any question that offers Yes, and OK to plain messages.
    answer_ = [](MessageDialogRequest& request) { return request.buttons & mbYes ? mrNo : mrOk; };
    form->OptionsForm->AutoConfig->setChecked(false);
    form->SetRowChecked(0, true);
    InstallButtonClick(*form);
    EXPECT_TRUE(
        Messages().contains(QStringLiteral("Apply default configuration to F (recommended) ?")));
    EXPECT_EQ(Preset(), std::nullopt);
}

// ---- Configure ----

// Answers the chooser once it shows: notes what it offers, picks an entry and presses OK.
void AnswerChooser(TMainForm& form, int pick, QStringList* offered, QString* description) {
    // Parented to the form, so the timer is deleted with it. Polling every 10 ms catches the
    // chooser once ConfigButtonClick shows it modally, and the timer stops at the first tick that
    // finds it visible. The captured pointers are test locals, which outlive that modal run.
    auto* timer = new QTimer(&form);
    QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, pick, offered, description] {
        TConfigForm* chooser = form.ConfigForm;
        if (!chooser->isVisible()) return;
        timer->stop();
        for (int i = 0; i < chooser->ConfigCB->count(); ++i)
            *offered << chooser->ConfigCB->itemText(i);
        *description = chooser->LabelPleaseRead->text();
        chooser->ConfigCB->setCurrentIndex(pick);
        chooser->OKButton->click();
    });
    timer->start(10);
}

// The chooser names each config by its first line and preselects the configset entry, whose
// description it shows. Picking index 0 applies One.
TEST_F(Actions, ConfigureAppliesTheChosenFile) {
    testenv::WriteFile(Cache() + QStringLiteral("one.cfg"), ConfigBody("One", "first"));
    testenv::WriteFile(Cache() + QStringLiteral("two.cfg"), ConfigBody("Two", "second"));
    auto form = Form({"filter(name=G,config=one.cfg|two.cfg,configset=2)"});
    form->SelectRow(0);
    QStringList offered;
    QString description;
    AnswerChooser(*form, 0, &offered, &description);
    ConfigButtonClick(*form);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(description, QStringLiteral("Description of Two")); // configset preselects
    EXPECT_EQ(Messages(), QStringList{kConfigSetText});
    EXPECT_EQ(Preset(), "first");
}

// The body is changed after signing, so the MD5 signature no longer matches. The corrupt message
// is the only one shown, and the registry value stays unset.
TEST_F(Actions, ConfigureRejectsABadSignatureAndChangesNothing) {
    QByteArray tampered = ConfigBody("One", "first").replace("S:Preset|first", "S:Preset|evil");
    testenv::WriteFile(Cache() + QStringLiteral("one.cfg"), tampered);
    auto form = Form({"filter(name=G,config=one.cfg,configset=1)"});
    form->SelectRow(0);
    QStringList offered;
    QString description;
    AnswerChooser(*form, 0, &offered, &description);
    ConfigButtonClick(*form);
    EXPECT_EQ(Messages(), QStringList{kConfigCorruptText});
    EXPECT_EQ(Preset(), std::nullopt);
}

// one.cfg is not cached, so the user is told it is missing. It is fetched from the config base and
// only then offered in the chooser.
TEST_F(Actions, ConfigureDownloadsMissingFilesFirst) {
    server_.Serve("/config/one.cfg", ConfigBody("One", "first"));
    auto form = Form({"filter(name=G,config=one.cfg,configset=1)"});
    form->SelectRow(0);
    QStringList offered;
    QString description;
    AnswerChooser(*form, 0, &offered, &description);
    ConfigButtonClick(*form);
    EXPECT_EQ(Messages(), (QStringList{kConfigMissingText, kConfigSetText}));
    EXPECT_EQ(offered, QStringList{QStringLiteral("One")});
    EXPECT_EQ(Preset(), "first");
    EXPECT_TRUE(form->InstallButton->isEnabled());
}

// ---- Uninstall ----

TEST_F(Actions, UninstallRunsTheRegisteredUninstallerAndWaitsForItsProcess) {
    // The uninstaller leaves a helper running under a name of its own, as many do.
    const QString helper = testenv::NewFolder() + QStringLiteral("QvUnHelper");
    // A copy of sleep under a chosen name, so the process list shows it as QvUnHelper; the
    // component line names it in lower case as qvunhelper.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), helper));
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::ExeOwner);
    const QString uninstaller =
        testenv::NewFolder(QStringLiteral("app dir")) + QStringLiteral("uninst.sh");
    // The script records its arguments, starts the helper for 0.5 seconds in the background and
    // exits at once. Only waiting for the helper keeps the action from ending early.
    WriteExecutable(uninstaller, Script("printf '%s|' \"$@\" > '" + marks_.toUtf8() +
                                        "un.args'\n'" + helper.toUtf8() + "' 0.5 &\nexit 0\n"));
    // The registered command quotes a path that contains a space and adds /remove; param=/S is
    // expected after it, giving "/remove|/S|".
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey + "CompH", "UninstallString",
                               "\"" + uninstaller.toUtf8() + "\" /remove");
    // The component's config file, which the uninstall is expected to delete.
    testenv::WriteFile(Cache() + QStringLiteral("h.cfg"));
    auto form =
        Form({"filter(name=H,param=/S,uninstall=CompH,uninstallexe=qvunhelper,config=h.cfg)"});
    form->SelectRow(0);

    UninstallButtonClick(*form);

    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Install Center is about to Uninstall the "
                                                      "following components:\n\nH\n"),
                                       kUninstallCompleteText}));
    EXPECT_EQ(testenv::ReadFile(marks_ + QStringLiteral("un.args")), "/remove|/S|");
    EXPECT_FALSE(QFile::exists(Cache() + QStringLiteral("h.cfg")));
    EXPECT_TRUE(form->UninstallButton->isEnabled());
    // The action ended only after the helper had.
    TProcessList processes;
    ListRunningProcesses(false, false, processes);
    for (const TProcessEntry& process : processes) EXPECT_NE(process.exeFile, "QvUnHelper");
}

// Four ways to fail: a nonzero exit, a helper still running past the wait limit, a registered key
// without UninstallString, and no registration at all. All four are expected in the failure
// message, the second message after the confirmation.
TEST_F(Actions, UninstallFailuresAreReportedNotCalledComplete) {
    const QString folder = testenv::NewFolder();
    WriteExecutable(folder + QStringLiteral("fails.sh"), Script("exit 2\n"));
    WriteExecutable(folder + QStringLiteral("ok.sh"), Script("exit 0\n"));
    const QString helper = folder + QStringLiteral("QvStuckHelper");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), helper));
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::ExeOwner);
    QProcess stuck;
    stuck.start(helper, {QStringLiteral("60")});
    ASSERT_TRUE(stuck.waitForStarted());
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey + "Fails", "UninstallString",
                               (folder + QStringLiteral("fails.sh")).toUtf8());
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey + "Stuck", "UninstallString",
                               (folder + QStringLiteral("ok.sh")).toUtf8());
    hubtest::CreateRegistryKey(HKEY_LOCAL_MACHINE, kUninstallKey + "Empty");
    // The limit is lowered to 300 ms so the helper, sleeping 60 seconds, runs past it. It is
    // restored right after the click so later tests keep the usual wait.
    const int savedLimit = UninstallWaitLimitMs();
    SetUninstallWaitLimitMs(300);

    auto form = Form({"filter(name=Fails,uninstall=Fails)",
                      "filter(name=Stuck,uninstall=Stuck,uninstallexe=QvStuckHelper)",
                      "filter(name=Empty,uninstall=Empty)", "filter(name=Unregistered)"});
    for (int row = 0; row < form->RowCount(); ++row) form->SetRowChecked(row, true);
    UninstallButtonClick(*form);
    SetUninstallWaitLimitMs(savedLimit);
    // The helper is killed only after the action, so it was running throughout the wait.
    stuck.kill();
    stuck.waitForFinished();

    EXPECT_EQ(Messages().value(1),
              kUninstallFailedText + QStringLiteral("\n\nFails\nStuck\nEmpty\nUnregistered"));
    EXPECT_FALSE(Messages().contains(kUninstallCompleteText));
}

// With no row checked and no row selected, each button only says there is nothing to do.
TEST_F(Actions, NothingChosenIsSaid) {
    auto form = Form({"filter(name=N)"});
    form->SetRowChecked(0, false);
    form->SelectRow(-1);
    InstallButtonClick(*form);
    UninstallButtonClick(*form);
    EXPECT_EQ(Messages(), (QStringList{kNothingToInstallText, kNothingToUninstallText}));
}

} // namespace
