/*
 * Gives each test its own install centre surroundings. SetUp creates fresh folders, points
 * XDG_DATA_HOME at the common data folder, opens a registry store file of its own and installs a
 * message box answerer that records each request and then answers through answer_. TearDown puts
 * back the previous answerer, the default registry file and the saved XDG_DATA_HOME. Setup and
 * MakeForm build forms on the shared test key, and the free helpers write registry keys, failing
 * the test through ASSERT_EQ when a registry call fails.
 */
#include "hubtest_fixture.h"

#include "hubtest_signer.h"
#include "platform/registry.h"
#include "testenv.h"

#include <QDir>
#include <QFile>

namespace hubtest {

void HubTest::SetUp() {
    commonData_ = testenv::NewFolder(QStringLiteral("commondata"));
    dataFolder_ = commonData_ + QStringLiteral("Qovra Player/");
    ASSERT_TRUE(QDir().mkpath(dataFolder_));
    programFolder_ = testenv::NewFolder(QStringLiteral("program"));
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    // The form finds its shared data folder through this variable, and the old value is saved
    // first so TearDown can restore it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(commonData_));
    ASSERT_TRUE(platform::OpenRegistryFile(testenv::NewFolder(QStringLiteral("store")) +
                                           QStringLiteral("registry.db")));
    // By default it presses OK when offered, otherwise Yes, otherwise Cancel; a test can replace
    // answer_ at any time.
    answer_ = [](MessageDialogRequest& request) {
        if (request.buttons & mbOK) return mrOk;
        if (request.buttons & mbYes) return mrYes;
        return mrCancel;
    };
    // The recorder reaches answer_ through this, so reassigning answer_ during a test takes effect
    // at the next box.
    previous_ = SetMessageDialogAnswerer([this](MessageDialogRequest& request) {
        shown_.append(request);
        return answer_(request);
    });
}

void HubTest::TearDown() {
    SetMessageDialogAnswerer(previous_);
    // Reopening the default store keeps later tests from writing into this test's registry file.
    platform::OpenRegistryFile(platform::DefaultRegistryFile());
    qputenv("XDG_DATA_HOME", savedDataHome_);
}

qovrahub::THubSetup HubTest::Setup(const QByteArray& base1, const QByteArray& base2) const {
    qovrahub::THubSetup setup;
    setup.modulusText = SharedKey().modulusText;
    setup.exponentText = SharedKey().exponentText;
    setup.mirrorBase1 = base1;
    setup.mirrorBase2 = base2;
    setup.programFolder = programFolder_;
    // A fixed seed makes any random choice the form makes repeat from run to run.
    setup.randomSeed = 20261212u;
    return setup;
}

std::unique_ptr<qovrahub::TMainForm> HubTest::MakeForm(const QByteArray& base1,
                                                       const QByteArray& base2) {
    return std::make_unique<qovrahub::TMainForm>(Setup(base1, base2));
}

void HubTest::WriteListFile(const QList<QByteArray>& lines) const {
    QByteArray text;
    for (const QByteArray& line : lines) text += line + "\r\n";
    testenv::WriteFile(Cache() + QStringLiteral("filters.data"), text);
}

QStringList HubTest::Messages() const {
    QStringList texts;
    for (const MessageDialogRequest& request : shown_) texts << request.text;
    return texts;
}

void WriteRegistryText(HKEY root, const QByteArray& keyPath, const QByteArray& name,
                       const QByteArray& value) {
    HKEY key = 0;
    ASSERT_EQ(platform::RegCreateKeyEx(root, keyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The REG_SZ data is stored with a terminating zero byte appended.
    ASSERT_EQ(platform::RegWriteValue(key, name, REG_SZ, value + '\0'), ERROR_SUCCESS);
    platform::RegCloseKey(key);
}

void CreateRegistryKey(HKEY root, const QByteArray& keyPath) {
    HKEY key = 0;
    ASSERT_EQ(platform::RegCreateKeyEx(root, keyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    platform::RegCloseKey(key);
}

} // namespace hubtest
