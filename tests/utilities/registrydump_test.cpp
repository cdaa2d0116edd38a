// The registry helpers and the registry-dump text, on a real registry store in the test's folder.

#include "utilities/registrydump.h"

#include "platform/registry.h"
#include "utilities/converterror.h"
#include "utilities/programpaths.h"

#include "testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

namespace {

// Every test works below this key of the current-user root, in a store file that SetUp opens in a
// folder made for that test.
const QByteArray kTestKey = "Software\\QovraDumpTest";

// Packs a 32-bit value as its four bytes in the machine's byte order, the form REG_DWORD data
// takes in these tests; on a little-endian machine Dword(258) gives 02 01 00 00.
QByteArray Dword(quint32 value) {
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

// SetUp gives each test its own store file and TearDown closes it. The helpers write and read
// through the low-level Reg* calls, so the checks do not depend on the dump functions being
// tested.
class RegistryDump : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testenv::NewFolder(QStringLiteral("dump"));
        // A fatal failure in SetUp stops the test before its body runs, so no test runs without an
        // open store.
        ASSERT_TRUE(OpenRegistryFile(folder_ + QStringLiteral("registry.db")));
    }
    void TearDown() override { CloseRegistry(); }

    // Creates the key path, including missing parents, and writes the data exactly as passed; a
    // string gets a terminator only if the caller adds one. An ASSERT here leaves only this
    // helper, so the calling test continues after a failure.
    void Write(const QByteArray& path, const QByteArray& name, DWORD type, const QByteArray& data) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegWriteValue(key, name, type, data), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void CreateKey(const QByteArray& path) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Reports whether the path opens for reading under the given root, closing the handle at once.
    bool Exists(const QByteArray& path, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = 0;
        if (RegOpenKeyEx(root, path, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    // Gives the value's type and raw bytes, or nullopt when either the key or the value is
    // missing, so tests can check presence and compare data with one call.
    std::optional<RegistryValue> Read(const QByteArray& path, const QByteArray& name) {
        HKEY key = 0;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        RegistryValue value;
        const LONG result = RegReadValue(key, name, &value);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return std::nullopt;
        return value;
    }

    // Each call writes a new file, restore-1.txt, restore-2.txt and so on, so one test can restore
    // several texts without reusing a name.
    QString WriteFile(const QByteArray& text) {
        const QString name = folder_ + QStringLiteral("restore-%1.txt").arg(++files_);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return name;
    }

    // A file that cannot be opened reads as "<unreadable>", which never equals an expected dump,
    // so a failed export shows up as a mismatch instead of an empty text.
    static QByteArray ReadFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QString folder_;
    int files_ = 0;
};

// ---- round trip ----

TEST_F(RegistryDump, DumpTextOfAKeyTreeRoundTripsByteExact) {
    // Restore reports the part after "|" as the configuration name; in the key path the bar is an
    // ordinary character.
    const QByteArray top = kTestKey + "|Travel";
    // A 1503-byte value name and a 5000-byte string. Every seventh byte is set to a letter counted
    // from 'A' by position mod 26, so the text is not one repeated byte.
    const QByteArray longName = QByteArray(1500, 'n') + "End";
    QByteArray longText(5000, 't');
    for (int i = 0; i < longText.size(); i += 7) longText[i] = 'A' + static_cast<char>(i % 26);
    QByteArray longBlob(3000, '\0');
    // i*13 wraps modulo 256; because 13 is odd, each run of 256 indexes hits every byte value
    // once, zero included.
    for (int i = 0; i < longBlob.size(); ++i) longBlob[i] = static_cast<char>(i * 13);

    // An empty name writes the key's default value, which dumps as "S:|..." with nothing before
    // the bar.
    Write(top, "", REG_SZ, QByteArray("default text\0", 13));
    Write(top, "Text", REG_SZ, QByteArray("plain\0", 6));
    Write(top, "EmptyText", REG_SZ, QByteArray("\0", 1));
    // A value line is split at its first bar only, so a bar inside the data survives the round
    // trip.
    Write(top, "TextWithBar", REG_SZ, QByteArray("left|right\0", 11));
    // Name and data are raw UTF-8 bytes: the text takes 15 bytes, plus the terminator that makes
    // 16.
    Write(top, "Größe", REG_SZ, QByteArray("Grüße, 世界\0", 16));
    Write(top, "Blob", REG_BINARY, QByteArray("\0\x01\xab\xff", 4));
    // A zero-length binary value dumps as "H:EmptyBlob|" with no hex digits after the bar.
    Write(top, "EmptyBlob", REG_BINARY, QByteArray());
    Write(top, "Zero", REG_DWORD, Dword(0));
    // Double words are dumped as signed decimals: 0xFFFFFFFF becomes -1 and 0x80000000 becomes
    // -2147483648.
    Write(top, "MinusOne", REG_DWORD, Dword(0xFFFFFFFFu));
    Write(top, "Lowest", REG_DWORD, Dword(0x80000000u));
    Write(top, longName, REG_SZ, longText + '\0');
    Write(top, "LongBlob", REG_BINARY, longBlob);
    // No line kind exists for these: they are left out of the dump.
    Write(top, "Expand", REG_EXPAND_SZ, QByteArray("%HOME%\0", 7));
    Write(top, "Multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5));
    // A bar inside a subkey name; its key line carries the full path from the root and is checked
    // below.
    Write(top + "\\a|b", "Inside", REG_DWORD, Dword(42));
    Write(top + "\\Ünïcode\\Deeper\\Deepest", "x", REG_SZ, QByteArray("y\0", 2));
    // A key with no values and no subkeys still gets a key line and an E line, so restore
    // recreates it.
    CreateKey(top + "\\Empty");

    const QString first = folder_ + QStringLiteral("first.txt");
    ASSERT_TRUE(ExportRegistryKeyToFile(HKEY_CURRENT_USER, top, first));
    const QByteArray text = ReadFile(first);
    // 2147483649 is the number the dump writes for HKEY_CURRENT_USER. String data appears without
    // its terminator, and each line ends in CR LF.
    EXPECT_TRUE(
        text.startsWith("K:2147483649|Software\\QovraDumpTest|Travel\r\nS:|default text\r\n"))
        << text.left(200).constData();
    EXPECT_TRUE(text.endsWith("\r\nE\r\n"));
    for (const QByteArray& line :
         {QByteArray("D:MinusOne|-1"), QByteArray("D:Lowest|-2147483648"),
          QByteArray("H:Blob|0001ABFF"), QByteArray("H:EmptyBlob|"), QByteArray("S:EmptyText|"),
          QByteArray("S:TextWithBar|left|right"), "S:" + longName + '|' + longText,
          QByteArray("K:2147483649|Software\\QovraDumpTest|Travel\\a|b")})
        EXPECT_TRUE(text.contains("\r\n" + line + "\r\n")) << line.left(80).constData();
    EXPECT_FALSE(text.contains("Expand"));
    EXPECT_FALSE(text.contains("Multi"));

    // With the whole tree deleted first, the second export can match only if restore rebuilt every
    // key and value.
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, top);
    ASSERT_FALSE(Exists(top));

    QByteArray configName;
    ASSERT_TRUE(RestoreRegistryDump(first, configName));
    EXPECT_EQ(configName, "Travel");
    const QString second = folder_ + QStringLiteral("second.txt");
    ASSERT_TRUE(ExportRegistryKeyToFile(HKEY_CURRENT_USER, top, second));
    // Comparing the two exports byte for byte checks line order as well as content.
    EXPECT_EQ(ReadFile(second), text);

    // Restored strings carry their terminator again; the other values their exact bytes.
    EXPECT_EQ(Read(top, longName)->data, longText + '\0');
    EXPECT_EQ(Read(top, "LongBlob")->data, longBlob);
    // Value names match without regard to case.
    EXPECT_EQ(Read(top, "minusone")->data, Dword(0xFFFFFFFFu));
    EXPECT_EQ(Read(top, "MinusOne")->type, REG_DWORD);
    EXPECT_TRUE(Exists(top + "\\Empty"));
}

// ---- dump ----

TEST_F(RegistryDump, AnEmptyKeyDumpsToItsKeyLineAndE) {
    CreateKey(kTestKey + "\\Empty");
    QList<QByteArray> lines;
    // An empty key yields only its key line and the closing E.
    DumpRegistryKey(HKEY_CURRENT_USER, kTestKey + "\\Empty", lines);
    EXPECT_EQ(lines, (QList<QByteArray>{"K:2147483649|Software\\QovraDumpTest\\Empty", "E"}));
}

// A key's own values come before its E line, and its subkeys follow in depth-first order, each
// with its full path. Nesting is therefore carried by the paths, not by the E lines.
TEST_F(RegistryDump, SubkeysFollowTheirParentsEDepthFirst) {
    CreateKey(kTestKey + "\\X\\A\\B");
    CreateKey(kTestKey + "\\X\\C");
    Write(kTestKey + "\\X", "v", REG_DWORD, Dword(1));
    QList<QByteArray> lines;
    // The same path does not exist under the local-machine root, so nothing is added.
    DumpRegistryKey(HKEY_LOCAL_MACHINE, kTestKey, lines);
    EXPECT_TRUE(lines.isEmpty()) << "another root";
    DumpRegistryKey(HKEY_CURRENT_USER, kTestKey + "\\X", lines);
    const QByteArray k = "K:2147483649|Software\\QovraDumpTest\\X";
    EXPECT_EQ(lines, (QList<QByteArray>{k, "D:v|1", "E", k + "\\A", "E", k + "\\A\\B", "E",
                                        k + "\\C", "E"}));
}

// The missing key is detected before the target file is touched: an existing file keeps its
// content, and an absent one is not created.
TEST_F(RegistryDump, ExportingAMissingKeyIsFalseAndLeavesTheFileAlone) {
    const QString existing = WriteFile("previous content\r\n");
    EXPECT_FALSE(ExportRegistryKeyToFile(HKEY_CURRENT_USER, kTestKey + "\\Missing", existing));
    EXPECT_EQ(ReadFile(existing), "previous content\r\n");
    const QString absent = folder_ + QStringLiteral("absent.txt");
    EXPECT_FALSE(ExportRegistryKeyToFile(HKEY_CURRENT_USER, kTestKey + "\\Missing", absent));
    EXPECT_FALSE(QFile::exists(absent));
}

// The path names a subfolder that does not exist, so the file cannot be created.
TEST_F(RegistryDump, ExportIntoAFolderThatCannotHoldTheFileIsFalse) {
    CreateKey(kTestKey);
    EXPECT_FALSE(ExportRegistryKeyToFile(HKEY_CURRENT_USER, kTestKey,
                                         folder_ + QStringLiteral("no/such/dir.txt")));
}

// ---- restore ----

TEST_F(RegistryDump, MinusOneIsTheLargestDoubleWord) {
    // An int -1 is stored as the all-ones double word and dumped back as -1.
    WriteRegistryDword(HKEY_CURRENT_USER, kTestKey, "Max", -1);
    QList<QByteArray> lines;
    DumpRegistryKey(HKEY_CURRENT_USER, kTestKey, lines);
    EXPECT_TRUE(lines.contains("D:Max|-1"));

    QByteArray config;
    // Adjacent literals join, so the second line reads "D:A|-1". Both -1 and 4294967295 give all
    // ones, and a leading plus is accepted.
    ASSERT_TRUE(RestoreRegistryDump(WriteFile("K:2147483649|Software\\QovraDumpTest\\R\r\nD:A|-"
                                              "1\r\nD:B|4294967295\r\nD:C|+7\r\nE\r\n"),
                                    config));
    EXPECT_EQ(Read(kTestKey + "\\R", "A")->data, Dword(0xFFFFFFFFu));
    EXPECT_EQ(Read(kTestKey + "\\R", "B")->data, Dword(0xFFFFFFFFu));
    EXPECT_EQ(Read(kTestKey + "\\R", "C")->data, Dword(7));
    // ReadRegistryDword turns the all-ones double word back into -1.
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey + "\\R", "A"), -1);
}

// Only the first key line that opens sets the name; the later "Travel\Sub|Other" line does not
// change it.
TEST_F(RegistryDump, TheFirstOpenedKeyLineNamesTheConfiguration) {
    const QByteArray text = "K:2147483649|Software\\QovraDumpTest|Travel\r\nE\r\n"
                            "K:2147483649|Software\\QovraDumpTest|Travel\\Sub|Other\r\nE\r\n";
    QByteArray config;
    ASSERT_TRUE(RestoreRegistryDump(WriteFile(text), config));
    EXPECT_EQ(config, "Travel");

    // A name that is already filled in is left as it is.
    QByteArray kept = "Kept";
    ASSERT_TRUE(RestoreRegistryDump(WriteFile(text), kept));
    EXPECT_EQ(kept, "Kept");

    QByteArray whole;
    // Root 5 does not open, so that line names nothing. The next line has no bar, so its whole
    // path becomes the name.
    ASSERT_TRUE(RestoreRegistryDump(
        WriteFile("K:5|Nowhere\r\nK:2147483649|Software\\Plain\r\nE\r\n"), whole));
    EXPECT_EQ(whole, "Software\\Plain")
        << "a key line without \"|\" gives its whole path; a failed one none";
}

// After E no key is open, so the three stray lines are skipped without being parsed. "not a
// number" raises no error here, unlike the bad numbers under an open key in the tests below.
TEST_F(RegistryDump, ValueLinesWhileNoKeyIsOpenWriteNothing) {
    const QByteArray text = "K:2147483649|Software\\QovraDumpTest\\One\r\n"
                            "S:kept|1\r\n"
                            "E\r\n"
                            "S:stray|2\r\n"
                            "D:strayNumber|not a number\r\n"
                            "H:strayBlob|00\r\n"
                            "K:2147483649|Software\\QovraDumpTest\\Two\r\n"
                            "E";
    QByteArray config;
    ASSERT_TRUE(RestoreRegistryDump(WriteFile(text), config));
    QList<QByteArray> lines;
    DumpRegistryKey(HKEY_CURRENT_USER, kTestKey, lines);
    // The parent key was created on the way to One and Two and holds nothing else.
    EXPECT_EQ(lines, (QList<QByteArray>{"K:2147483649|Software\\QovraDumpTest", "E",
                                        "K:2147483649|Software\\QovraDumpTest\\One", "S:kept|1",
                                        "E", "K:2147483649|Software\\QovraDumpTest\\Two", "E"}));
}

TEST_F(RegistryDump, RestoreReadsLinesAsTheyCome) {
    // LF and CR line ends, a 64-bit root of which the low 32 bits count, lines of other kinds, a
    // line without "|" (the whole line is a value of the default name), and a trailing key left
    // open.
    const QByteArray text = "K:6442450945|Software\\QovraDumpTest\\Ends\n"
                            "S:a|1\r"
                            "s:lower|ignored\r\n"
                            "# comment\n"
                            "\n"
                            "S:no bar\n"
                            "H:odd|ABC\n"
                            "D:n|12";
    QByteArray config;
    ASSERT_TRUE(RestoreRegistryDump(WriteFile(text), config));
    const QByteArray key = kTestKey + "\\Ends";
    // A line ended by CR alone still ends at the CR, and the restored string gets its terminator
    // back.
    EXPECT_EQ(Read(key, "a")->data, QByteArray("1\0", 2));
    // Line kinds are matched case-sensitively, so "s:" writes nothing.
    EXPECT_FALSE(Read(key, "lower"));
    EXPECT_EQ(Read(key, "")->data, QByteArray("S:no bar\0", 9));
    // With an odd count of hex digits only whole pairs are read: "ABC" gives the single byte AB.
    EXPECT_EQ(Read(key, "odd")->data, QByteArray("\xab"));
    // The last line has no line end and is still written, even though no E closes the key.
    EXPECT_EQ(Read(key, "n")->data, Dword(12));
}

TEST_F(RegistryDump, RestoreOfAMissingOrEmptyFileIsFalse) {
    QByteArray config;
    // Both the missing file and the empty file fail, and neither sets the configuration name.
    EXPECT_FALSE(RestoreRegistryDump(folder_ + QStringLiteral("missing.txt"), config));
    EXPECT_FALSE(RestoreRegistryDump(WriteFile(""), config));
    EXPECT_TRUE(config.isEmpty());
}

TEST_F(RegistryDump, AKeyLineNeverReachesAnOpenHandle) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kTestKey + "\\Handle", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // The root field holds the numeric value of an open handle. Restore does not open a key under
    // it, so the handle gains no subkey and the failed line names no configuration.
    const QByteArray text =
        "K:" + QByteArray::number(static_cast<quint64>(key)) + "|Injected\r\nS:x|y\r\nE\r\n";
    QByteArray config;
    ASSERT_TRUE(RestoreRegistryDump(WriteFile(text), config));
    QList<QByteArray> names;
    ASSERT_EQ(RegSubKeyNames(key, &names), ERROR_SUCCESS);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(config.isEmpty());
}

// A label used as the test's name, and one malformed dump line.
struct BadLine {
    const char* label;
    const char* line;
};

class RegistryDumpBadNumber : public RegistryDump, public ::testing::WithParamInterface<BadLine> {};

TEST_P(RegistryDumpBadNumber, ANumberThatIsNotDecimalRaisesAConversionErrorAfterTheLinesBefore) {
    // The bad line sits between two good ones: the value before it is written, the error stops the
    // restore, and the value after it is not.
    const QByteArray text = "K:2147483649|Software\\QovraDumpTest\\Conv\r\nS:before|1\r\n" +
                            QByteArray(GetParam().line) + "\r\nS:after|2\r\n";
    QByteArray config;
    EXPECT_THROW(RestoreRegistryDump(WriteFile(text), config), EConvertError);
    EXPECT_TRUE(Read(kTestKey + "\\Conv", "before"));
    EXPECT_FALSE(Read(kTestKey + "\\Conv", "after"));
    // The store is usable afterwards: the restore's transaction ended.
    WriteRegistryDword(HKEY_CURRENT_USER, kTestKey, "after-error", 1);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey, "after-error"), 1);
}

// Accepted double words run from -2147483648 to 4294967295, so one past either end fails. A root
// must be a plain unsigned decimal directly after the colon, followed by a bar.
INSTANTIATE_TEST_SUITE_P(
    DumpLines, RegistryDumpBadNumber,
    ::testing::Values(BadLine{"RootWord", "K:HKCU|Software\\X"},
                      BadLine{"RootHex", "K:$80000001|X"}, BadLine{"RootEmpty", "K:|Software\\X"},
                      BadLine{"RootNoBar", "K:2147483649"}, BadLine{"RootSpace", "K: 2147483649|X"},
                      BadLine{"RootTooLarge", "K:99999999999999999999|X"},
                      BadLine{"DwordLetters", "D:v|12x"}, BadLine{"DwordHex", "D:v|0x10"},
                      BadLine{"DwordEmpty", "D:v|"}, BadLine{"DwordSign", "D:v|-"},
                      BadLine{"DwordTooLarge", "D:v|4294967296"},
                      BadLine{"DwordTooSmall", "D:v|-2147483649"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- helpers ----

TEST_F(RegistryDump, RootNames) {
    const struct {
        QByteArray name;
        HKEY root;
    } cases[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {"HKEY_USERS", HKEY_USERS},
                 {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
    // Names match in any case, and each root maps back to its upper-case name.
    for (const auto& c : cases) {
        EXPECT_EQ(RegistryRootFromName(c.name), c.root) << c.name.constData();
        EXPECT_EQ(RegistryRootFromName(c.name.toLower()), c.root) << c.name.constData();
        EXPECT_EQ(RegistryRootToName(c.root), c.name);
    }
    EXPECT_EQ(RegistryRootFromName("hkey_local_machine"), HKEY_LOCAL_MACHINE);
    // Short forms, empty text and a name with a trailing space all fall back to HKEY_CURRENT_USER
    // instead of failing.
    EXPECT_EQ(RegistryRootFromName("HKLM"), HKEY_CURRENT_USER);
    EXPECT_EQ(RegistryRootFromName(""), HKEY_CURRENT_USER);
    EXPECT_EQ(RegistryRootFromName("HKEY_LOCAL_MACHINE "), HKEY_CURRENT_USER);
    // A root outside these five, or zero, has no name.
    EXPECT_TRUE(RegistryRootToName(0x80000004u).isEmpty());
    EXPECT_TRUE(RegistryRootToName(0).isEmpty());
}

TEST_F(RegistryDump, DeletingADeepTreeLeavesNothingOfIt) {
    // 3 × 3 × 2 = 18 leaf keys, each with a value, plus a value on Tree itself and a sibling that
    // must survive.
    for (const char* a : {"A", "B", "C"})
        for (const char* b : {"1", "2", "3"})
            for (const char* c : {"x", "y"})
                Write(kTestKey + "\\Tree\\" + a + "\\" + b + "\\" + c, "v", REG_SZ, "1");
    Write(kTestKey + "\\Tree", "top", REG_SZ, "1");
    Write(kTestKey + "\\Sibling", "v", REG_SZ, "1");

    // The path is given in lower case; key paths match regardless of case.
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, kTestKey + "\\tree");
    EXPECT_FALSE(Exists(kTestKey + "\\Tree"));
    EXPECT_TRUE(Exists(kTestKey + "\\Sibling"));
    CreateKey(kTestKey + "\\Tree");
    QList<QByteArray> lines;
    DumpRegistryKey(HKEY_CURRENT_USER, kTestKey + "\\Tree", lines);
    // Two lines, the key line and E, show that none of the old values or subkeys came back.
    EXPECT_EQ(lines.size(), 2) << "a new key of that name starts empty";

    // A missing path, an empty path and a lone backslash each delete nothing, which the sibling
    // check below confirms.
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, kTestKey + "\\Missing");
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, "");
    DeleteRegistryKeyTree(HKEY_CURRENT_USER, "\\");
    EXPECT_TRUE(Exists(kTestKey + "\\Sibling")) << "an empty path never empties the root";
}

TEST_F(RegistryDump, OneValueReads) {
    Write(kTestKey, "WithZero", REG_SZ, QByteArray("abc\0", 4));
    Write(kTestKey, "WithoutZero", REG_SZ, "abc");
    Write(kTestKey, "Long", REG_SZ, QByteArray(5000, 'L') + '\0');
    Write(kTestKey, "Four", REG_BINARY, Dword(258));
    Write(kTestKey, "Eight", REG_BINARY, QByteArray(8, '\1'));
    Write(kTestKey, "Two", REG_DWORD, QByteArray("\1\1", 2));

    // One trailing zero is removed if present, and data without it reads the same.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kTestKey, "withzero"), "abc");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kTestKey, "WithoutZero"), "abc");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kTestKey, "Long"), QByteArray(5000, 'L'));
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, kTestKey, "Missing").isEmpty());
    EXPECT_TRUE(
        ReadRegistryString(HKEY_CURRENT_USER, kTestKey + "\\Missing", "WithZero").isEmpty());

    // Four bytes of REG_BINARY read as a double word, so 258, stored as Dword(258), comes back.
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey, "Four"), 258)
        << "the type is not checked";
    // Any size other than four, or a missing value, gives -1, the same result as a stored all-ones
    // double word.
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey, "Eight"), -1);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey, "Two"), -1);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kTestKey, "Missing"), -1);

    // The key path is created as needed under the local-machine root, and the read with "N" shows
    // that the name matches in any case.
    EXPECT_TRUE(WriteRegistryDword(HKEY_LOCAL_MACHINE, "Software\\New\\Key", "n", 123456));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, "Software\\New\\Key", "N"), 123456);
    // A root outside the known five makes the write fail.
    EXPECT_FALSE(WriteRegistryDword(HKEY(0x80000004u), "Software", "n", 1));
}

TEST_F(RegistryDump, PerSkinValuesLiveUnderTheSettingsKey) {
    const QByteArray savedKey = SettingsKey;
    // SettingsKey is shared state read by the skin helpers. It is pointed at a test key here and
    // put back at the end.
    SettingsKey = kTestKey + "\\Settings|Travel";

    RECT rect{1, 2, 3, 4};
    int group = 99;
    // Before any write both reads fail and leave their outputs unchanged.
    EXPECT_FALSE(ReadSkinWindowPos("Blue Skin", rect));
    EXPECT_FALSE(ReadSkinGroup("Blue Skin", group));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(group, 99);

    // Negative coordinates must round-trip, so they are stored as signed values.
    WriteSkinWindowPos("Blue Skin", RECT{-100, 20, 1820, -5});
    WriteSkinGroup("Blue Skin", 3);
    RECT read;
    // The skin name matches in any case.
    ASSERT_TRUE(ReadSkinWindowPos("blue skin", read));
    EXPECT_EQ(read.left, -100);
    EXPECT_EQ(read.top, 20);
    EXPECT_EQ(read.right, 1820);
    EXPECT_EQ(read.bottom, -5);
    ASSERT_TRUE(ReadSkinGroup("Blue Skin", group));
    EXPECT_EQ(group, 3);

    // The position is stored under "sknpos_" plus the skin name as 16 bytes of REG_BINARY, the
    // first four holding left in the same byte layout as Dword.
    const auto stored = Read(SettingsKey, "sknpos_Blue Skin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, REG_BINARY);
    EXPECT_EQ(stored->data.size(), 16);
    EXPECT_EQ(stored->data.left(4), Dword(static_cast<quint32>(-100)));
    EXPECT_EQ(Read(SettingsKey, "skngrp_Blue Skin")->type, REG_DWORD);

    // A position value shorter than 16 bytes is rejected.
    Write(SettingsKey, "sknpos_Short", REG_BINARY, QByteArray(12, '\0'));
    EXPECT_FALSE(ReadSkinWindowPos("Short", rect));
    SettingsKey = savedKey;
}

} // namespace
