// Registry texts, root names, hexadecimal values and signed registry configuration files.

#include "hubtest_signer.h"
#include "installhub/registryunit.h"
#include "installhub/txtunit.h"
#include "platform/registry.h"
#include "testenv.h"
#include "utilities/md5unit.h"

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

class StoreTest : public ::testing::Test {
protected:
    // Each test points the registry store at a registry.db file in a new testenv folder, so values
    // written here stay out of the default store; the ASSERT fails the test if that file cannot be
    // opened.
    void SetUp() override {
        ASSERT_TRUE(platform::OpenRegistryFile(testenv::NewFolder(QStringLiteral("store")) +
                                               QStringLiteral("registry.db")));
    }
    // Reopening the default store stops later tests from reading or writing this test's file; the
    // result is not checked, so a failure here passes silently.
    void TearDown() override { platform::OpenRegistryFile(platform::DefaultRegistryFile()); }

    // Creates the key, and the path leading to it, before writing. A failed ASSERT only returns
    // from this helper, so the caller's loop carries on with the next case.
    static void WriteValue(HKEY root, const QByteArray& path, const QByteArray& name, DWORD type,
                           const QByteArray& data) {
        HKEY key = 0;
        ASSERT_EQ(platform::RegCreateKeyEx(root, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(platform::RegWriteValue(key, name, type, data), ERROR_SUCCESS);
        platform::RegCloseKey(key);
    }

    // The value's type and bytes, or none.
    static std::optional<platform::RegistryValue> Value(HKEY root, const QByteArray& path,
                                                        const QByteArray& name) {
        // A key that cannot be opened reports no value, the same as a missing name.
        HKEY key = 0;
        if (platform::RegOpenKeyEx(root, path, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        platform::RegistryValue value;
        // The status is kept so the key can be closed before it is checked, which releases the
        // handle on both the success and the failure path.
        const LONG status = platform::RegReadValue(key, name, &value);
        platform::RegCloseKey(key);
        if (status != ERROR_SUCCESS) return std::nullopt;
        return value;
    }
};

// ---- Registry texts ----

using RegistryText = StoreTest;

// ReadRegistryString returns the text minus one trailing zero. Non-text types, the 1025-byte text,
// missing names and missing keys all give an empty text.
TEST_F(RegistryText, DropsOnlyATerminatingZero) {
    // The explicit lengths keep the embedded zero: QByteArray("C:\\dir\0") without a length would
    // stop at the zero and store six bytes instead of seven.
    const struct {
        const char* name;
        DWORD type;
        QByteArray data;
        QByteArray expected;
    } cases[] = {
        {"terminated", REG_SZ, QByteArray("C:\\dir\0", 7), "C:\\dir"},
        {"bare", REG_SZ, "/opt/app", "/opt/app"},
        {"expand", REG_EXPAND_SZ, QByteArray("x\0", 2), "x"},
        {"empty", REG_SZ, QByteArray(1, '\0'), ""},
        {"too long", REG_SZ, QByteArray(1025, 'a'), ""},
        {"dword", REG_DWORD, QByteArray(4, '\1'), ""},
    };
    for (const auto& c : cases) {
        // All cases share one key and differ only by value name, so no case overwrites another.
        WriteValue(HKEY_LOCAL_MACHINE, "Software\\Test", c.name, c.type, c.data);
        EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Test", c.name), c.expected)
            << c.name;
    }
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Test", "missing"), "");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Missing", "bare"), "");
}

// Full root names match in any case. The short form HKLM and the empty name are not recognised and
// fall back to HKEY_CURRENT_USER.
TEST(RegistryRootName, KnowsTheFiveRootsInAnyCaseAndDefaultsToTheUser) {
    const struct {
        QByteArray name;
        HKEY root;
    } cases[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"hkey_local_machine", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKLM", HKEY_CURRENT_USER},
        {"", HKEY_CURRENT_USER},
    };
    for (const auto& c : cases) EXPECT_EQ(RootKeyFromName(c.name), c.root) << c.name.constData();
}

// HexToBinary turns each pair of hex digits into one byte. A bad character makes it return false
// but keeps the bytes already converted: "00 1" yields one zero byte before the space is refused.
TEST(RegistryHex, WritesOneBytePerPairAndRefusesOtherCharacters) {
    const struct {
        QByteArray text;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        {"0AFF", true, QByteArray("\x0A\xFF", 2)},
        {"0AF", true, QByteArray("\x0A", 1)}, // an odd last character is ignored
        {"ab10", true, QByteArray("\xAB\x10", 2)},
        {"", true, {}},
        {"0G", false, {}},
        {"00 1", false, QByteArray(1, '\0')},
    };
    for (const auto& c : cases) {
        // Seeding the buffer with "old" shows that every call replaces its contents instead of
        // appending, including calls that fail.
        QByteArray buffer = "old";
        EXPECT_EQ(HexToBinary(c.text, buffer), c.ok) << c.text.constData();
        EXPECT_EQ(buffer, c.bytes) << c.text.constData();
    }
}

// GetFileSizeOf returns the size in bytes of the file, or -1 when the file does not exist.
TEST(FileSize, GivesTheSizeOrMinusOne) {
    const QString folder = testenv::NewFolder();
    testenv::WriteFile(folder + QStringLiteral("f"), QByteArray(3000, 'x'));
    EXPECT_EQ(GetFileSizeOf(folder + QStringLiteral("f")), 3000);
    EXPECT_EQ(GetFileSizeOf(folder + QStringLiteral("missing")), -1);
}

// ---- Signed configuration files ----

TSignatureKey TestKey() {
    // Uses the public half of the same shared key that hubtest::SignLine signs with, so the files
    // built below pass verification.
    return TSignatureKey{hubtest::SharedKey().publicExponent, hubtest::SharedKey().modulus};
}

// A configuration file signed with the test key: marker, signature of the body, then the body
// (name, description, registry lines).
QByteArray SignConfig(const QList<QByteArray>& body) {
    const QByteArray marker = hubtest::SignLine(kSignatureMarker, hubtest::SharedKey());
    // The digest covers the body lines from index 0 to the last one, which is the same span the
    // reader must hash to accept the file.
    const QByteArray digest = MD5LinesHex(body, 0, body.size() - 1);
    QByteArray text = marker + "\r\n" + hubtest::SignLine(digest, hubtest::SharedKey()) + "\r\n";
    for (const QByteArray& line : body) text += line + "\r\n";
    return text;
}

const QList<QByteArray> kGoodBody = {
    "Fast decoding",        "Decodes with fewer checks",
    "S:before|not written", "K:2147483649|Software\\Codec\\Video",
    "D:Threads|4",          "D:Negative|-2",
    "S:Mode|fast",          "S:Empty|",
    "H:Blob|0A0B",          "H:Odd|0A0BC",
    "X:ignored|1",          "K:2147483650|Software\\Codec\\Audio",
    "S:Output|spdif",       "E",
    "S:after|not written",
};

class ConfigFile : public StoreTest {
protected:
    QString Write(const QByteArray& text) {
        const QString path = testenv::NewFolder() + QStringLiteral("codec.cfg");
        testenv::WriteFile(path, text);
        return path;
    }
    // Whether the first key of the good file was written at all.
    bool AnythingWritten() {
        HKEY key = 0;
        const bool exists = platform::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Codec", KEY_READ,
                                                   &key) == ERROR_SUCCESS;
        if (exists) platform::RegCloseKey(key);
        return exists;
    }
};

// D lines store 32-bit little-endian values, so -2 becomes FE FF FF FF. "S:Empty|" stores a single
// zero byte while "fast" is stored without one, and the odd trailing digit of "0A0BC" is dropped.
TEST_F(ConfigFile, AppliesEveryRegistryLineWithItsExactBytes) {
    ASSERT_EQ(ApplyConfigurationFile(Write(SignConfig(kGoodBody)), TestKey()),
              TConfigResult::Applied);
    const QByteArray video = "Software\\Codec\\Video";
    const struct {
        const char* name;
        DWORD type;
        QByteArray data;
    } expected[] = {
        {"Threads", REG_DWORD, QByteArray("\x04\0\0\0", 4)},
        {"Negative", REG_DWORD, QByteArray("\xFE\xFF\xFF\xFF", 4)},
        {"Mode", REG_SZ, "fast"},
        {"Empty", REG_SZ, QByteArray(1, '\0')},
        {"Blob", REG_BINARY, QByteArray("\x0A\x0B", 2)},
        {"Odd", REG_BINARY, QByteArray("\x0A\x0B", 2)},
    };
    for (const auto& e : expected) {
        const auto value = Value(HKEY_CURRENT_USER, video, e.name);
        ASSERT_TRUE(value) << e.name;
        EXPECT_EQ(value->type, e.type) << e.name;
        EXPECT_EQ(value->data, e.data) << e.name;
    }
    // The second "K" closed the first key: its value went to the second.
    EXPECT_TRUE(Value(HKEY_LOCAL_MACHINE, "Software\\Codec\\Audio", "Output"));
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, video, "Output"));
    // Lines with no key open are skipped, and unknown kinds too.
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, video, "before"));
    EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, "Software\\Codec\\Audio", "after"));
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, video, "X:ignored"));
    // A text written without terminator reads back whole.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, video, "Mode"), "fast");
}

// The whole file is checked before any write, so each of these faults yields Corrupt and leaves
// the store untouched. A file that does not exist is reported as Corrupt too.
TEST_F(ConfigFile, RejectsAnyFaultBeforeWritingAnything) {
    const QByteArray good = SignConfig(kGoodBody);
    // The line indexes used by changed count the marker and the signature, so its index 6 is
    // "D:Threads|4", while withBody indexes only the body.
    QList<QByteArray> lines = SplitTextLines(good);
    auto join = [](const QList<QByteArray>& parts) {
        QByteArray text;
        for (const QByteArray& part : parts) text += part + "\n";
        return text;
    };
    auto withBody = [&](int index, const QByteArray& line) {
        QList<QByteArray> body = kGoodBody;
        body[index] = line;
        return SignConfig(body);
    };
    auto changed = [&](int index, const QByteArray& line) {
        QList<QByteArray> copy = lines;
        copy[index] = line;
        return join(copy);
    };
    // The first four cases break the signature or the marker, "four lines" cuts the file short,
    // and the withBody cases are correctly signed but hold a line that cannot be parsed.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"value changed after signing", changed(6, "D:Threads|5")},
        {"description changed after signing", changed(3, "Decodes with more checks")},
        {"marker not signed", changed(0, hubtest::SignLine("QOVRAHUB100 ", hubtest::SharedKey()))},
        {"signature of another text", changed(1, hubtest::SignLine("00", hubtest::SharedKey()))},
        {"four lines", join(lines.mid(0, 4))},
        {"empty file", QByteArray()},
        {"malformed dword", withBody(6, "D:Threads|four")},
        {"root that is no predefined root", withBody(3, "K:2147483652|Software\\Codec")},
        {"handle number as root", withBody(3, "K:1|Software\\Codec")},
        {"value line without bar", withBody(6, "S:Threads")},
        {"hex value with other characters", withBody(8, "H:Blob|0X0B")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyConfigurationFile(Write(c.text), TestKey()), TConfigResult::Corrupt)
            << c.name;
        EXPECT_FALSE(AnythingWritten()) << c.name;
    }
    EXPECT_EQ(
        ApplyConfigurationFile(testenv::NewFolder() + QStringLiteral("missing.cfg"), TestKey()),
        TConfigResult::Corrupt);
}

// Opening a folder as the store makes every write fail. The file itself verifies, so this fault is
// reported as WriteFailed rather than Corrupt.
TEST_F(ConfigFile, ReportsAStoreThatRefusesWrites) {
    const QString path = Write(SignConfig(kGoodBody));
    // A folder in place of the store file: every write fails.
    platform::OpenRegistryFile(testenv::NewFolder(QStringLiteral("notafile")));
    EXPECT_EQ(ApplyConfigurationFile(path, TestKey()), TConfigResult::WriteFailed);
}

} // namespace
