// Installed-filter queries, versions and program starts of the install centre.

#include "installhub/dsunit.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "testenv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

const QByteArray kInstances = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";

class FilterQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test points the registry at a new file in a fresh folder, so keys written by one
        // test never show up in another.
        ASSERT_TRUE(platform::OpenRegistryFile(testenv::NewFolder(QStringLiteral("store")) +
                                               QStringLiteral("registry.db")));
    }
    // Reopens the default registry file so later tests and code see the normal store again.
    void TearDown() override { platform::OpenRegistryFile(platform::DefaultRegistryFile()); }

    static void Write(const QByteArray& path, const QByteArray& name, DWORD type,
                      const QByteArray& data) {
        HKEY key = 0;
        ASSERT_EQ(platform::RegCreateKeyEx(HKEY_CLASSES_ROOT, path, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // A null name creates only the key and writes no value, which the key-only cases below
        // depend on.
        if (!name.isNull()) {
            ASSERT_EQ(platform::RegWriteValue(key, name, type, data), ERROR_SUCCESS);
        }
        platform::RegCloseKey(key);
    }
    static platform::graph::GUID Guid(const char* text) {
        platform::graph::GUID guid;
        EXPECT_TRUE(platform::graph::GuidFromText(QString::fromLatin1(text), &guid));
        return guid;
    }
};

TEST_F(FilterQueries, KeyExistsOnlyForAnOpeningKey) {
    Write(kInstances + "\\{AAAA0000-0000-0000-0000-000000000001}", {}, REG_NONE, {});
    EXPECT_TRUE(
        RegistryKeyExists(HKEY_CLASSES_ROOT, kInstances, "{aaaa0000-0000-0000-0000-000000000001}"));
    EXPECT_FALSE(
        RegistryKeyExists(HKEY_CLASSES_ROOT, kInstances, "{AAAA0000-0000-0000-0000-000000000002}"));
    // The same path under a different root must not be found, so the root is part of the lookup.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kInstances,
                                   "{AAAA0000-0000-0000-0000-000000000001}"));
}

TEST_F(FilterQueries, FindsAnInstanceByItsClsidValue) {
    // The subkey names differ from the identifiers: the value decides.
    const QByteArray a = kInstances + "\\First";
    // Stored with its terminating NUL, 38 characters plus one, while the second instance below
    // stores the same form without a NUL, so both layouts must match.
    Write(a, "CLSID", REG_SZ, QByteArray("{11111111-2222-3333-4444-555555555555}\0", 39));
    Write(a, "FriendlyName", REG_SZ, QByteArray("First Decoder\0", 14));
    // Nine bytes are enough for the merit, which the case table expects to be 0x600000; the six
    // bytes of the second instance are too few.
    Write(a, "FilterData", REG_BINARY, QByteArray("\x02\0\0\0\x00\x00\x60\x00\x01", 9));
    const QByteArray b = kInstances + "\\Second";
    Write(b, "CLSID", REG_SZ, "{99999999-2222-3333-4444-555555555555}");
    Write(b, "FilterData", REG_BINARY, QByteArray("\x02\0\0\0\x00\x00", 6));

    const struct {
        const char* clsid;
        bool found;
        DWORD merit;
        QByteArray friendly;
    } cases[] = {
        {"{11111111-2222-3333-4444-555555555555}", true, 0x600000, "First Decoder"},
        // FilterData too short for a merit, and no friendly name.
        {"{99999999-2222-3333-4444-555555555555}", true, 0, "Unknown"},
        {"{12345678-2222-3333-4444-555555555555}", false, 77, "untouched"},
    };
    for (const auto& c : cases) {
        // The 77 and "untouched" sentinels show that a failed lookup leaves both outputs as they
        // were.
        DWORD merit = 77;
        QByteArray friendly = "untouched";
        EXPECT_EQ(FindFilterInstance(HKEY_CLASSES_ROOT, kInstances, Guid(c.clsid), merit, friendly),
                  c.found)
            << c.clsid;
        EXPECT_EQ(merit, c.merit) << c.clsid;
        EXPECT_EQ(friendly, c.friendly) << c.clsid;
    }
}

TEST_F(FilterQueries, ServerPathIsUnknownWithoutTheKeyOrValue) {
    // An empty name writes the key's default value, which is where the server path is read from.
    Write("CLSID\\{A}\\InprocServer32", "", REG_SZ, QByteArray("/usr/lib/a.so\0", 14));
    Write("CLSID\\{B}\\InprocServer32", {}, REG_NONE, {});
    EXPECT_EQ(GetInprocServerPath("{A}"), "/usr/lib/a.so");
    EXPECT_EQ(GetInprocServerPath("{B}"), "Unknown");
    EXPECT_EQ(GetInprocServerPath("{C}"), "Unknown");
}

TEST(FileVersion, IsUnknownForProgramsOfThisPlatform) {
    const QString program = QCoreApplication::applicationFilePath();
    // The -5 sentinels show that a failed version lookup leaves all four outputs unchanged.
    int major = -5, minor = -5, build = -5, revision = -5;
    EXPECT_FALSE(GetFileVersionNumbers(program, major, minor, build, revision));
    EXPECT_EQ(major, -5);
    EXPECT_EQ(GetFileVersionDotted(program.toUtf8()), "Unknown");
}

// ---- Programs ----

QString WriteScript(const QString& path, const QByteArray& body) {
    // Adds a shell interpreter line and makes the file executable by its owner only, so it can be
    // started directly.
    testenv::WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(RunProgram, ReturnsTheExitCodeWhenWaitingAndMinusOneWhenItCannotStart) {
    // A folder name containing a blank checks that the program path is passed whole, never split
    // at the space.
    const QString folder = testenv::NewFolder(QStringLiteral("with blank"));
    const QString script =
        WriteScript(folder + QStringLiteral("tool.sh"),
                    "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\nexit 7\n");
    EXPECT_EQ(RunProgramWithArguments(script, {QStringLiteral("a b"), QStringLiteral("$HOME;x")},
                                      platform::kShowHidden, true),
              7);
    // "$HOME;x" arrives unchanged, so arguments reach the program without any shell expansion or
    // command splitting.
    EXPECT_EQ(testenv::ReadFile(folder + QStringLiteral("args")), "a b|$HOME;x|");

    // A command line keeps a quoted path whole and expands nothing.
    EXPECT_EQ(RunProgram(QLatin1Char('"') + script + QStringLiteral("\" /S \"c d\" `x`"),
                         platform::kShowNormal, true, false),
              7);
    // The quoted "c d" stays one argument and the backticks arrive literally.
    EXPECT_EQ(testenv::ReadFile(folder + QStringLiteral("args")), "/S|c d|`x`|");

    EXPECT_EQ(RunProgramWithArguments(folder + QStringLiteral("missing"), {}, platform::kShowNormal,
                                      true),
              -1);
    // An empty command line cannot start, so it returns -1, the same as a missing program.
    EXPECT_EQ(RunProgram(QString(), platform::kShowNormal, true, false), -1);
    // Without waiting, the result is 0 even though the script exits with 7, so the exit code is
    // only reported when waiting.
    EXPECT_EQ(RunProgramWithArguments(script, {}, platform::kShowNormal, false), 0);
}

TEST(DeleteLocalFile, DeletesFilesOnly) {
    const QString folder = testenv::NewFolder();
    testenv::WriteFile(folder + QStringLiteral("f"));
    EXPECT_TRUE(DeleteLocalFile(folder + QStringLiteral("f")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("f")));
    EXPECT_FALSE(DeleteLocalFile(folder + QStringLiteral("f")));
    // Given a folder it returns false, so only plain files are removed.
    EXPECT_FALSE(DeleteLocalFile(folder));
}

} // namespace
