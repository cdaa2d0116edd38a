// The install centre from start to finish against mirrors on 127.0.0.1: the signed list, the
// rows it gives, installers fetched with failover, verified, run and uninstalled, configuration
// files applied, Cancel, and the program itself with its single instance.

#include "hubtest_fixture.h"
#include "hubtest_server.h"
#include "hubtest_signer.h"
#include "installhub/configunit.h"
#include "installhub/downloadunit.h"
#include "installhub/mainunit.h"
#include "platform/registry.h"
#include "testenv.h"
#include "utilities/md5unit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qovrahub;
using hubtest::HubTest;

namespace {

// The list's path below each mirror base; the first test serves it under "/one" and "/two" to
// decide which base gives a list that verifies.
const QByteArray kListPath = "/800filters.xml";

// A signed registry configuration file: marker, signed digest of lines 2 on, then those lines.
QByteArray SignedConfig(const QList<QByteArray>& lines, const hubtest::TestKey& key) {
    // The digest covers the payload lines joined with no line breaks at all, while the file below
    // writes each one followed by CR LF, so a reader has to rebuild the joined text the same way
    // to compare.
    QByteArray joined;
    for (const QByteArray& line : lines) joined += line;
    // Only the marker and the digest line are signed; the payload lines go out as plain text, so
    // editing one leaves both signatures valid and breaks only the digest.
    QByteArray file = hubtest::SignLine("QOVRAHUB100", key) + "\r\n" +
                      hubtest::SignLine(MD5StringHex(joined), key) + "\r\n";
    for (const QByteArray& line : lines) file += line + "\r\n";
    return file;
}

// Gives nullopt both when the key does not open and when the value is absent, so a test can assert
// that a refused configuration created nothing; the key is closed before the read result is
// checked, so neither path leaves it open.
std::optional<QByteArray> RegistryValue(HKEY root, const QByteArray& path, const QByteArray& name) {
    HKEY key = 0;
    if (platform::RegOpenKeyEx(root, path, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    platform::RegistryValue value;
    const LONG result = platform::RegReadValue(key, name, &value);
    platform::RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return value.data;
}

// Double quotes keep the shell commands below working when the encoded path holds spaces.
QByteArray Quoted(const QString& path) {
    return '"' + QFile::encodeName(path) + '"';
}

class HubEndToEnd : public HubTest {
protected:
    // Builds a scene for an installed application: a registry text naming its folder, and an
    // uninstall entry whose command runs a shell script that deletes the marker file, so an
    // uninstall shows up as the marker disappearing.
    void SetUp() override {
        HubTest::SetUp();
        appFolder_ = testenv::NewFolder(QStringLiteral("installed"));
        marker_ = appFolder_ + QStringLiteral("app.marker");
        // Where the application's installer would record its folder.
        QByteArray folder = QFile::encodeName(appFolder_);
        // The folder from NewFolder ends in a separator (marker_ is appended to it directly), and
        // the registry copy drops it, e.g. ".../installed/" is stored as ".../installed".
        folder.chop(1);
        hubtest::WriteRegistryText(HKEY_CURRENT_USER, "Software\\QovraTest\\App", "Folder", folder);
        const QString uninstaller =
            testenv::NewFolder(QStringLiteral("uninst")) + QStringLiteral("uninstall.sh");
        testenv::WriteFile(uninstaller, "rm -f " + Quoted(marker_) + "\n");
        // The subkey name QovraTestApp is the one the list's uninstall= attribute names in the
        // first test below.
        hubtest::WriteRegistryText(
            HKEY_LOCAL_MACHINE,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QovraTestApp",
            "UninstallString", "/bin/sh " + Quoted(uninstaller));
    }

    // Serves an installer under the second file mirror and returns its list attributes.
    QByteArray Installer(hubtest::HttpTestServer& server, const QByteArray& file,
                         const QByteArray& script, bool rightDigest = true) {
        // The size and md5 returned below are computed from this exact body, so the list's checks
        // describe the bytes that "/b/" serves.
        const QByteArray body = "#!/bin/sh\n" + script;
        server.Serve("/b/" + file, body);
        // With rightDigest false the md5 is 32 zeros, which no real body matches, so the download
        // of that file fails verification.
        return "file=" + file + ",size=" + QByteArray::number(body.size()) +
               ",md5=" + (rightDigest ? MD5StringHex(body).toLower() : QByteArray(32, '0'));
    }

    QString appFolder_, marker_;
};

TEST_F(HubEndToEnd, ListInstallConfigureAndUninstallAgainstLocalMirrors) {
    // The form trusts the shared key; the second key, made from another seed, signs a list that
    // the form has to reject.
    const hubtest::TestKey& key = hubtest::SharedKey();
    static const hubtest::TestKey other = hubtest::MakeKey(99);
    hubtest::HttpTestServer server;

    const QByteArray app =
        Installer(server, "app.sh", "printf installed > " + Quoted(marker_) + "\n");
    const QByteArray broken = Installer(server, "broken.sh", "exit 0\n", false);
    const QByteArray plain = Installer(server, "plain.sh", "exit 0\n");
    // Mirror "a/" serves none of the installers and "b/" serves all of them. Marker App's
    // exesize=9 equals the length of the text "installed" that its script writes. Broken carries
    // the wrong digest, and Bad Config points at a configuration file that was tampered with.
    const QList<QByteArray> list = {
        "init(desc=Components for the player)",
        "addurl(url=" + server.Base("a/") + ",priority=2)", // has none of the files
        "addurl(url=" + server.Base("b/") + ",priority=1)",
        "filter(name=Marker App," + app +
            ",exename=app.marker,exereg=HKEY_CURRENT_USER\\Software\\QovraTest\\App|Folder,"
            "exesize=9,uninstall=QovraTestApp,config=good.cfg,configset=1,version=1.0.0.0)",
        "filter(name=Broken," + broken + ")",
        "filter(name=Bad Config," + plain + ",config=bad.cfg,configset=1)",
    };
    // Mirror "one" gets the same lines signed with the other key, so the form has to move from the
    // first list base to the second one to get a list that verifies.
    const QByteArray body = hubtest::SignList(list, key);
    server.Serve("/one" + kListPath, hubtest::SignList(list, other)); // does not verify
    server.Serve("/two" + kListPath, body);

    // The lines are a title, a description, a key line, a D value, an S value and the end marker
    // E; the assertions below read Level back as the four bytes 07 00 00 00 and Mode back as the
    // text "fast".
    const QList<QByteArray> good = {
        "Good settings", "Tunes the codec", "K:2147483649|Software\\QovraTest\\Config",
        "D:Level|7",     "S:Mode|fast",     "E"};
    server.Serve("/one/good.cfg", SignedConfig(good, key));
    // Signed correctly, then one payload line is changed, so the digest line no longer matches the
    // payload.
    QByteArray tampered = SignedConfig(
        {"Bad settings", "Signed text", "K:2147483649|Software\\QovraTest\\Bad", "D:Level|1", "E"},
        key);
    tampered.replace("Signed text", "Changed text");
    server.Serve("/one/bad.cfg", tampered);

    // Both list bases are on the same server: "one/" serves the list that does not verify plus the
    // two configuration files, and "two/" serves the good list.
    auto form = MakeForm(server.Base("one/"), server.Base("two/"));
    form->CreateForms();
    form->FormShow();

    // The list came from the second mirror, the first one's not verifying; no message for that.
    EXPECT_TRUE(Messages().isEmpty());
    // The cached list holds the plain lines, each followed by CR LF, and not the signed server
    // text; the .md5 file holds the digest of the server body exactly as it was downloaded.
    QByteArray plainText;
    for (const QByteArray& line : list) plainText += line + "\r\n";
    EXPECT_EQ(testenv::ReadFile(Cache() + QStringLiteral("filters.data")), plainText);
    EXPECT_EQ(testenv::ReadFile(Cache() + QStringLiteral("filters.data.md5")), MD5StringHex(body));
    // Only filter lines become rows, and init and addurl lines give none. Nothing is installed
    // yet, so all three rows start checked and bold.
    ASSERT_EQ(form->RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(form->RowChecked(row));
        EXPECT_TRUE(form->FilterList->item(row)->font().bold());
        EXPECT_FALSE(form->RecordAt(row)->installed);
    }

    // A single install run covers all three rows. Its boxes come in row order: first the
    // confirmation, then the verification failure for Broken, then the corrupt configuration for
    // Bad Config.
    InstallButtonClick(*form);

    EXPECT_EQ(
        Messages(),
        (QStringList{QStringLiteral("Install Center is about to Download and Install the "
                                    "following components:\n\nMarker App\nBroken\nBad Config\n"),
                     kVerifyFailedText, kConfigCorruptText}));
    EXPECT_EQ(testenv::ReadFile(marker_), QByteArray("installed"));
    // Failover: the first file mirror has nothing and is dropped after one try.
    EXPECT_LE(server.CountRequests("/a/app.sh"), 1);
    EXPECT_EQ(server.CountRequests("/b/app.sh"), 1);
    // The signed configuration landed; the tampered one changed nothing.
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, "Software\\QovraTest\\Config", "Level"),
              QByteArray("\x07\x00\x00\x00", 4));
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, "Software\\QovraTest\\Config", "Mode"),
              QByteArray("fast"));
    // Bad Config's key was never created, so the read finds no key and gives nullopt.
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, "Software\\QovraTest\\Bad", "Level"), std::nullopt);
    EXPECT_TRUE(form->InstallButton->isEnabled());

    // The reloaded list shows the application installed and current, in the list and the pane.
    ASSERT_EQ(form->RowCount(), 3);
    // The list is reloaded after the install, and row 0 now counts as installed with no update
    // due, so it is no longer bold.
    EXPECT_TRUE(form->RecordAt(0)->installed);
    EXPECT_FALSE(form->RecordAt(0)->update);
    EXPECT_FALSE(form->FilterList->item(0)->font().bold());
    form->SelectRow(0);
    form->FilterListClick();
    EXPECT_EQ(form->InstallText->text(), QStringLiteral(": YES"));
    EXPECT_EQ(form->UpdateText->text(),
              QStringLiteral(": The latest version is currently installed"));
    EXPECT_TRUE(form->ConfigButton->isEnabled());

    // Clearing the recorded boxes makes the indices in Messages() refer to the uninstall run only,
    // and only row 0 is left checked.
    shown_.clear();
    for (int row = 0; row < form->RowCount(); ++row) form->SetRowChecked(row, row == 0);
    UninstallButtonClick(*form);
    // The second box of the uninstall run carries the completion text.
    EXPECT_EQ(Messages().value(1), kUninstallCompleteText);
    EXPECT_FALSE(QFile::exists(marker_));
    // The uninstall also removes the configuration file that the install had cached.
    EXPECT_FALSE(QFile::exists(Cache() + QStringLiteral("good.cfg")));
    EXPECT_FALSE(form->RecordAt(0)->installed);
    // The selection stays on row 0, and the details pane is refreshed to show ": NO".
    EXPECT_EQ(form->SelectedRow(), 0);
    EXPECT_EQ(form->InstallText->text(), QStringLiteral(": NO"));
}

TEST_F(HubEndToEnd, CancelDuringADownloadRemovesThePartialFileAndTriesNoOtherMirror) {
    hubtest::HttpTestServer server;
    // The body is about 200 KB and each mirror's reply stalls after its first 50000 bytes, so the
    // download is always stopped partway through when Cancel arrives.
    const QByteArray installer = "#!/bin/sh\n" + QByteArray(200000, '#') + "\nexit 0\n";
    for (const QByteArray& prefix : {QByteArray("/a/"), QByteArray("/b/")})
        server.Serve(prefix + "slow.sh", hubtest::Reply{200, installer, 50000});
    hubtest::WriteRegistryText(HKEY_CURRENT_USER, "Software\\QovraTest\\Unused", "x", "y");
    // Both mirrors have priority 1 and serve the same file, so any failover after the cancel would
    // show up as a second request.
    const QByteArray body = hubtest::SignList(
        {"addurl(url=" + server.Base("a/") + ",priority=1)",
         "addurl(url=" + server.Base("b/") + ",priority=1)",
         "filter(name=Slow,file=slow.sh,size=" + QByteArray::number(installer.size()) +
             ",md5=" + MD5StringHex(installer) + ")"},
        hubtest::SharedKey());
    server.Serve(kListPath, body);
    auto form = MakeForm(server.Base(), server.Base());
    form->CreateForms();
    form->FormShow();
    ASSERT_EQ(form->RowCount(), 1);

    // Press Cancel once part of the file has arrived.
    const QString partial = Cache() + QStringLiteral("slow.sh");
    // The timer checks every 10 ms, and it fires only while the install run processes events.
    // Cancel is pressed exactly once, as soon as the partial file holds at least one byte.
    bool pressed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!pressed && QFileInfo(partial).size() > 0) {
            pressed = true;
            form->DownloadForm->CancelButton->click();
        }
    });
    watcher.start(10);
    InstallButtonClick(*form);
    watcher.stop();

    EXPECT_TRUE(pressed);
    EXPECT_FALSE(QFile::exists(partial));
    // Exactly one request across both mirrors, so the cancel does not fall over to the other
    // mirror.
    EXPECT_EQ(server.CountRequests("/a/slow.sh") + server.CountRequests("/b/slow.sh"), 1);
    EXPECT_FALSE(Messages().contains(kDownloadFailedText));
    EXPECT_FALSE(Messages().contains(kInstallCompleteText));
    EXPECT_EQ(form->DownloadAborted, 1);
    EXPECT_TRUE(form->FilterList->isEnabled());
    // Sends the remaining bytes of the stalled replies and closes those connections before the
    // server is destroyed.
    server.ReleaseStalls();
}

// ---- The program ----

// Runs the program body with the test key and the mirror bases given, answers its message boxes,
// and once its window shows a loaded list writes the row names to the result file and closes it.
QOVRA_TEST_CHILD(hubprogram) {
    // It needs exactly four arguments: the two mirror bases, the program folder and the result
    // file; any other count ends the child with 2.
    if (args.size() != 4) return 2;
    // Every box is answered OK, so the program never waits for a person.
    SetMessageDialogAnswerer([](MessageDialogRequest&) { return mrOk; });
    THubSetup setup;
    setup.modulusText = hubtest::SharedKey().modulusText;
    setup.exponentText = hubtest::SharedKey().exponentText;
    setup.mirrorBase1 = args[0].toUtf8();
    setup.mirrorBase2 = args[1].toUtf8();
    setup.programFolder = args[2];
    const QString resultFile = args[3];
    // Every 20 ms it looks for a visible main form whose list is loaded, writes the title and then
    // each row name one per line, stops polling and closes the form so the run can end.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TMainForm*>(widget);
            if (!form || !form->isVisible() || !form->ComponentListLoaded) continue;
            QByteArray rows = form->windowTitle().toUtf8() + "\n";
            for (int row = 0; row < form->RowCount(); ++row)
                rows += form->FilterList->item(row)->text().toUtf8() + "\n";
            testenv::WriteFile(resultFile, rows);
            poll.stop();
            form->close();
        }
    });
    poll.start(20);
    // The return value of the program body becomes the child's exit code, which the test expects
    // to be 0.
    return StartInstallCenter(setup);
}

TEST_F(HubEndToEnd, TheProgramShowsItsListWindow) {
    hubtest::HttpTestServer server;
    server.Serve(kListPath, hubtest::SignList({"filter(name=First)", "filter(name=Second)"},
                                              hubtest::SharedKey()));
    const QString result = testenv::NewFolder(QStringLiteral("result")) + QStringLiteral("rows");
    EXPECT_EQ(testenv::RunChild(QStringLiteral("hubprogram"),
                                {QString::fromUtf8(server.Base()), QString::fromUtf8(server.Base()),
                                 programFolder_, result}),
              0);
    // The title starts with a space, exactly as the window sets it.
    EXPECT_EQ(testenv::ReadFile(result),
              QByteArray(" Qovra Player Install Center\nFirst\nSecond\n"));
}

TEST_F(HubEndToEnd, ASecondStartEndsSilentlyWhileTheFirstRuns) {
    // The built program is looked for in ../src, relative to the test binary's folder.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../src/qovrahub");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the qovrahub target first";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its mirrors are not reachable from here: every request goes to a closed local port.
    const QString closed = QString::fromUtf8(hubtest::UnreachableBase());
    // Both proxies point at a port where nothing listens, so the program's downloads fail instead
    // of reaching any real mirror.
    env.insert(QStringLiteral("http_proxy"), closed);
    env.insert(QStringLiteral("https_proxy"), closed);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first instance holds the lock once its file appears in the runtime folder.
    const QString lock = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QDeadlineTimer ready(60000);
    bool held = false;
    // It polls every 20 ms for up to 60 s, and stops early if the first instance exits, which the
    // ASSERT below then reports.
    while (!held && !ready.hasExpired() && first.state() == QProcess::Running) {
        for (const QString& name : QDir(lock).entryList(QDir::Files | QDir::Hidden))
            held = held || name.contains(QStringLiteral("QOVRAHUB"));
        if (!held) QThread::msleep(20);
    }
    ASSERT_TRUE(held);

    // The second start has to end on its own, normally and with code 0, while the first instance
    // keeps running.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // terminate asks the first instance to end, and it is expected to exit with code 0.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
