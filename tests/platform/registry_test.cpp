// The registry store against a real SQLite file in the test's own folder.

#include "platform/registry.h"

#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

using namespace platform;

namespace {

// The explicit length keeps embedded and trailing zero bytes, which the const char* constructor
// would stop at.
QByteArray Bytes(const char* data, int size) {
    return QByteArray(data, size);
}

// The four bytes of value in host byte order, the form REG_DWORD data takes in these tests.
QByteArray DwordBytes(DWORD value) {
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

// Each test opens a store file in a new folder and closes the store afterwards, so tests share no
// keys; file_ lets a test close and reopen the same file.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = testenv::NewFolder(QStringLiteral("registry")) + QStringLiteral("registry.db");
        ASSERT_TRUE(OpenRegistryFile(file_));
    }
    void TearDown() override { CloseRegistry(); }

    // Creates HKCU\path and returns its handle.
    HKEY Create(const QByteArray& path) {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; on failure the caller gets key 0.
        HKEY key = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS)
            << path.constData();
        return key;
    }

    bool Exists(const QByteArray& path) {
        HKEY key = 0;
        // Closes the handle at once, so a true result leaves no key open.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    QList<QByteArray> SubKeys(HKEY key) {
        QList<QByteArray> names;
        char name[256];
        for (DWORD index = 0;; ++index) {
            // Reset before each call because RegEnumKeyEx replaces it with the length of the name
            // it returned.
            DWORD length = sizeof name;
            const LONG result = RegEnumKeyEx(key, index, name, &length);
            // ERROR_NO_MORE_ITEMS is the normal end; any other error is reported and also ends the
            // loop, so a call that keeps failing cannot loop forever.
            if (result == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(result, ERROR_SUCCESS);
            if (result != ERROR_SUCCESS) break;
            names << QByteArray(name, static_cast<int>(length));
        }
        return names;
    }

    QList<QByteArray> ValueNames(HKEY key) {
        QList<QByteArray> names;
        char name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof name;
            // nullptr for type, data and size asks for the name alone.
            const LONG result = RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(result, ERROR_SUCCESS);
            if (result != ERROR_SUCCESS) break;
            names << QByteArray(name, static_cast<int>(length));
        }
        return names;
    }

    QString file_;
};

// ---- values keep type and bytes ----

struct ValueCase {
    // The value name, also used as the test name by the generator below; an empty label is the
    // key's unnamed value and is shown as "Default".
    const char* label;
    DWORD type;
    QByteArray data;
};

class RegistryValueBytes : public RegistryStore, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValueBytes, ValueReadsBackWithItsTypeAndExactBytes) {
    const ValueCase& c = GetParam();
    const HKEY key = Create("Software\\QovraTest\\Bytes");
    ASSERT_EQ(RegSetValueEx(key, c.label, c.type, reinterpret_cast<const BYTE*>(c.data.constData()),
                            static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueEx(key, c.label, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, static_cast<DWORD>(c.data.size()));
    // Eight 0x55 guard bytes after the value reveal a read that writes more than size bytes.
    QByteArray buffer(size + 8, '\x55');
    ASSERT_EQ(RegQueryValueEx(key, c.label, &type, reinterpret_cast<BYTE*>(buffer.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buffer.left(size), c.data);
    EXPECT_EQ(buffer.mid(size), QByteArray(8, '\x55')) << "wrote past the value";

    // And the same after the file is closed and opened again.
    CloseRegistry();
    ASSERT_TRUE(OpenRegistryFile(file_));
    HKEY again = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\Bytes", KEY_READ, &again),
              ERROR_SUCCESS);
    RegistryValue value;
    // Read after reopening, so the check covers what reached the file.
    ASSERT_EQ(RegReadValue(again, c.label, &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.data);
}

QByteArray Large() {
    // 7 shares no factor with 256, so i * 7 taken as a char runs through every byte value in each
    // block of 256 (i = 37 gives 259, which stores 3); a lost or shifted byte changes the data.
    QByteArray data(100000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    return data;
}

// Strings with and without their terminator, empty data, embedded zeros, a 2-byte REG_DWORD stored
// as given, a large value and the unnamed value; each must read back unpadded and untrimmed.
INSTANTIATE_TEST_SUITE_P(
    ValueTypes, RegistryValueBytes,
    ::testing::Values(ValueCase{"SzWithZero", REG_SZ, Bytes("text\0", 5)},
                      ValueCase{"SzWithoutZero", REG_SZ, "text"},
                      ValueCase{"SzNothing", REG_SZ, QByteArray()},
                      ValueCase{"SzOnlyZero", REG_SZ, Bytes("\0", 1)},
                      ValueCase{"ExpandSz", REG_EXPAND_SZ, Bytes("%HOME%/x\0", 9)},
                      ValueCase{"MultiSz", REG_MULTI_SZ, Bytes("one\0two\0\0", 9)},
                      ValueCase{"BinaryWithZeros", REG_BINARY, Bytes("\0\x01\xff\0\x80", 5)},
                      ValueCase{"Dword", REG_DWORD, DwordBytes(0xFFFFFFFFu)},
                      ValueCase{"DwordShort", REG_DWORD, Bytes("\x01\x02", 2)},
                      ValueCase{"BinaryLarge", REG_BINARY, Large()},
                      ValueCase{"", REG_SZ, Bytes("default\0", 8)}),
    [](const auto& info) { return std::string(*info.param.label ? info.param.label : "Default"); });

TEST_F(RegistryStore, RewritingAValueReplacesTypeAndBytes) {
    const HKEY key = Create("Software\\QovraTest\\Rewrite");
    ASSERT_EQ(RegWriteValue(key, "V", REG_SZ, Bytes("long text\0", 10)), ERROR_SUCCESS);
    // "v" matches "V" without case, so this replaces the REG_SZ value, type and bytes both, while
    // the name keeps its first spelling.
    ASSERT_EQ(RegWriteValue(key, "v", REG_DWORD, DwordBytes(7)), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(RegReadValue(key, "V", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_DWORD);
    EXPECT_EQ(value.data, DwordBytes(7));
    EXPECT_EQ(ValueNames(key), QList<QByteArray>{"V"}) << "the first spelling stays";
}

// ---- names ----

TEST_F(RegistryStore, KeyAndValueNamesMatchWithoutCaseAndKeepTheirCase) {
    // '|' is an ordinary character in a name; only backslash separates keys, so "Größe|Config" is
    // a single key.
    const HKEY key = Create("Software\\QovraTest\\Größe|Config\\ÉtÉ");
    ASSERT_EQ(RegWriteValue(key, "MixedName", REG_DWORD, DwordBytes(1)), ERROR_SUCCESS);
    ASSERT_EQ(RegWriteValue(key, "Ünïcode|Wert", REG_DWORD, DwordBytes(2)), ERROR_SUCCESS);

    HKEY other = 0;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\qovratest\\GRÖßE|config\\été", KEY_READ, &other),
        ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(RegReadValue(other, "MIXEDNAME", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, DwordBytes(1));
    ASSERT_EQ(RegReadValue(other, "üNÏCODE|wert", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, DwordBytes(2));

    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\QOVRATEST", KEY_READ, &parent),
              ERROR_SUCCESS);
    // Enumeration gives the spelling used at creation, not the one used to open.
    EXPECT_EQ(SubKeys(parent), QList<QByteArray>{"Größe|Config"});
    EXPECT_EQ(ValueNames(other), (QList<QByteArray>{"MixedName", "Ünïcode|Wert"}));
}

TEST_F(RegistryStore, NamesThatAreNotUtf8AreKeptByteForByte) {
    // A lone 0xE9 byte is not valid UTF-8, so this name cannot be folded as UTF-8.
    const QByteArray latin1 = "Caf\xe9";
    const HKEY key = Create("Software\\QovraTest\\" + latin1);
    ASSERT_EQ(RegWriteValue(key, "N\xe9", REG_DWORD, DwordBytes(3)), ERROR_SUCCESS);
    // The ASCII letters may differ in case, but the non-ASCII byte must match exactly.
    EXPECT_TRUE(Exists("software\\qovratest\\cAF\xe9"));
    EXPECT_FALSE(Exists("software\\qovratest\\CAF\xc9"))
        << "only ASCII letters fold in non-UTF-8 names";
    EXPECT_EQ(ValueNames(key), QList<QByteArray>{"N\xe9"});
}

TEST_F(RegistryStore, PathSeparatorsAtTheEndsAndDoubledAreTolerated) {
    DWORD disposition = 0;
    HKEY key = 0;
    // Leading, trailing and doubled backslashes are dropped, so this creates a three-part path,
    // with no empty-named key in between.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "\\Software\\QovraTest\\\\Sep\\", KEY_ALL_ACCESS,
                             &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_TRUE(Exists("Software\\QovraTest\\Sep"));
    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest", KEY_READ, &parent),
              ERROR_SUCCESS);
    // Sep is the only subkey, so the doubled backslash created no empty-named key.
    EXPECT_EQ(SubKeys(parent), QList<QByteArray>{"Sep"});
}

TEST_F(RegistryStore, CreateTellsWhetherTheKeyExisted) {
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\A\\B", KEY_ALL_ACCESS, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Another spelling of the same path opens the existing key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\qovratest\\a\\b", KEY_ALL_ACCESS, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // A new leaf under parents that already exist still counts as new.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\A\\C", KEY_ALL_ACCESS, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY) << "a new leaf under existing keys is new";
}

TEST_F(RegistryStore, RootsAreSeparateTrees) {
    HKEY machine = 0;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\QovraTest\\Roots", KEY_ALL_ACCESS, &machine),
        ERROR_SUCCESS);
    // A key made under HKEY_LOCAL_MACHINE is not visible under HKEY_CURRENT_USER.
    EXPECT_FALSE(Exists("Software\\QovraTest\\Roots"));
    HKEY found = 0;
    // HKEY_CLASSES_ROOT gets nothing from the other roots.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Software", KEY_READ, &found), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\QovraTest\\Roots", KEY_READ, &found),
              ERROR_SUCCESS);
}

// ---- enumeration ----

TEST_F(RegistryStore, EnumerationIsSortedWithoutCaseAndStable) {
    const HKEY key = Create("Software\\QovraTest\\Order");
    // Each name becomes both a subkey and a value name, so one list checks both orders.
    for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "b2", "_under", "Zulu"}) {
        HKEY sub = 0;
        ASSERT_EQ(RegCreateKeyEx(key, name, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
        ASSERT_EQ(RegWriteValue(key, name, REG_DWORD, DwordBytes(1)), ERROR_SUCCESS);
    }
    // Case plays no part in the order: "b2" precedes "Bravo" because '2' sorts before 'r', and
    // '_under' sorts before the letters, as it does when names compare in lower case.
    const QList<QByteArray> expected{"_under", "alpha", "b2", "Bravo", "Charlie", "delta", "Zulu"};
    EXPECT_EQ(SubKeys(key), expected);
    EXPECT_EQ(ValueNames(key), expected);
    // A second walk returns the same order, so indexes stay valid between enumerations.
    EXPECT_EQ(SubKeys(key), expected);

    QList<QByteArray> names;
    ASSERT_EQ(RegSubKeyNames(key, &names), ERROR_SUCCESS);
    EXPECT_EQ(names, expected);
    QList<RegistryValue> values;
    ASSERT_EQ(RegReadAllValues(key, &values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), expected.size());
    for (int i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].name, expected[i]);
}

TEST_F(RegistryStore, EnumerationEndsWithNoMoreItems) {
    // The checks below compare with the number itself, which must equal the named code.
    static_assert(ERROR_NO_MORE_ITEMS == 259);
    const HKEY key = Create("Software\\QovraTest\\End");
    char name[16];
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length), 259);
    length = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr), 259);
    ASSERT_EQ(RegWriteValue(key, "only", REG_SZ, "x"), ERROR_SUCCESS);
    length = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    length = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 1, name, &length, nullptr, nullptr, nullptr), 259);
}

TEST_F(RegistryStore, SmallBuffersGiveMoreDataWithTheNeededSizes) {
    const HKEY key = Create("Software\\QovraTest\\Sizes");
    const QByteArray data = "0123456789";
    ASSERT_EQ(RegWriteValue(key, "TenBytes", REG_BINARY, data), ERROR_SUCCESS);

    // Query: size only, too small, exact.
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueEx(key, "TenBytes", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 10u);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Too small: the call fails with ERROR_MORE_DATA, reports the needed 10 in size and leaves the
    // buffer untouched, as the "####" check shows.
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "TenBytes", &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(QByteArray(buffer, 4), "####");
    size = 10;
    EXPECT_EQ(RegQueryValueEx(key, "TenBytes", &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(buffer, 10), data);
    // Data without a size pointer is refused, since the call cannot know the buffer's length.
    EXPECT_EQ(RegQueryValueEx(key, "TenBytes", &type, reinterpret_cast<BYTE*>(buffer), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Enumeration: the name counts its terminator; data as in the query.
    DWORD nameLength = 8; // "TenBytes" needs 9 with its zero
    size = sizeof buffer;
    char name[16];
    // A name buffer of 8 cannot hold "TenBytes" and its zero, so the call fails and nameLength
    // reads 8 afterwards.
    EXPECT_EQ(
        RegEnumValue(key, 0, name, &nameLength, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(nameLength, 8u);
    nameLength = 9;
    // The name now fits, but 3 data bytes are too few, and the call reports the 10 bytes needed.
    size = 3;
    EXPECT_EQ(
        RegEnumValue(key, 0, name, &nameLength, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    nameLength = 9;
    size = 10;
    EXPECT_EQ(
        RegEnumValue(key, 0, name, &nameLength, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(name), "TenBytes");
    // On success the returned length leaves out the terminator.
    EXPECT_EQ(nameLength, 8u);
    EXPECT_EQ(type, REG_BINARY);

    HKEY sub = 0;
    ASSERT_EQ(RegCreateKeyEx(key, "Subkey", KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
    // "Subkey" has 6 characters, so 6 is one too few for its zero and 7 fits.
    nameLength = 6;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameLength), ERROR_MORE_DATA);
    nameLength = 7;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &nameLength), ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(name), "Subkey");

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxValue = 0;
    // The maxima count characters without the terminator: 6 for "Subkey", 8 for "TenBytes", and 10
    // bytes for the largest value.
    ASSERT_EQ(RegQueryInfoKey(key, &subKeys, &maxSubKey, &values, &maxName, &maxValue),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(maxSubKey, 6u);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(maxName, 8u);
    EXPECT_EQ(maxValue, 10u);
}

// ---- handles and rights ----

TEST_F(RegistryStore, ClosedAndUnknownHandlesAreInvalid) {
    HKEY key = Create("Software\\QovraTest\\Handles");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    RegistryValue value;
    // Once closed, the handle is refused by every call, a second close included.
    EXPECT_EQ(RegReadValue(key, "x", &value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    HKEY opened = 0;
    // A root-like value the store does not know and an arbitrary number are both refused as
    // parents.
    EXPECT_EQ(RegOpenKeyEx(HKEY(0x80000004u), "x", KEY_READ, &opened), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(HKEY(12345), "x", KEY_READ, &opened), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds, and the root stays usable, as the Create below shows.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    key = Create("Software\\QovraTest\\Handles");
    CloseRegistry();
    ASSERT_TRUE(OpenRegistryFile(file_));
    // The store gives handles no lasting meaning: reopening the same file does not revive the old
    // one.
    EXPECT_EQ(RegWriteValue(key, "x", REG_SZ, "y"), ERROR_INVALID_HANDLE)
        << "handles end with the file";
}

TEST_F(RegistryStore, AHandleOfADeletedKeyReportsIt) {
    const HKEY key = Create("Software\\QovraTest\\Gone");
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\QovraTest\\Gone"), ERROR_SUCCESS);
    // Deleting the key by path leaves the handle recognised but useless: each write, read or
    // subkey creation through it reports ERROR_KEY_DELETED.
    EXPECT_EQ(RegWriteValue(key, "x", REG_SZ, "y"), ERROR_KEY_DELETED);
    RegistryValue value;
    EXPECT_EQ(RegReadValue(key, "x", &value), ERROR_KEY_DELETED);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyEx(key, "Sub", KEY_ALL_ACCESS, &sub), ERROR_KEY_DELETED);
    EXPECT_FALSE(Exists("Software\\QovraTest\\Gone\\Sub"));
}

TEST_F(RegistryStore, AKeyOpenedForReadingCannotBeChanged) {
    Create("Software\\QovraTest\\ReadOnly");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\ReadOnly", KEY_READ, &key),
              ERROR_SUCCESS);
    // With KEY_READ access, writing a value, creating a subkey and deleting a value are each
    // refused.
    EXPECT_EQ(RegWriteValue(key, "x", REG_SZ, "y"), ERROR_ACCESS_DENIED);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyEx(key, "Sub", KEY_ALL_ACCESS, &sub), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(key, "x"), ERROR_ACCESS_DENIED);
}

// ---- deleting ----

TEST_F(RegistryStore, DeletingAKeyWithSubkeysIsRefused) {
    Create("Software\\QovraTest\\Parent\\Child");
    // RegDeleteKey only removes a key without subkeys, so the parent is refused until its child is
    // gone.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\QovraTest\\Parent"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Exists("Software\\QovraTest\\Parent\\Child"));
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\QovraTest\\Parent\\Child"), ERROR_SUCCESS);
    // A second delete of the same key finds nothing.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\QovraTest\\Parent\\Child"),
              ERROR_FILE_NOT_FOUND);
    // The path matches without case, as in every lookup.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "software\\qovratest\\parent"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Software\\QovraTest\\Parent"));
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED)
        << "a root cannot be deleted";
}

TEST_F(RegistryStore, DeletingAValue) {
    const HKEY key = Create("Software\\QovraTest\\Values");
    ASSERT_EQ(RegWriteValue(key, "Name", REG_SZ, "x"), ERROR_SUCCESS);
    // Deletion matches the name without case, so the second delete finds nothing.
    EXPECT_EQ(RegDeleteValue(key, "NAME"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(ValueNames(key).isEmpty());
}

TEST_F(RegistryStore, TreeDeleteRemovesEverythingBelow) {
    for (const char* path :
         {"Software\\QovraTest\\Tree\\A\\A1\\A11", "Software\\QovraTest\\Tree\\A\\A2",
          "Software\\QovraTest\\Tree\\B\\B1", "Software\\QovraTest\\Keep"}) {
        const HKEY key = Create(path);
        ASSERT_EQ(RegWriteValue(key, "v", REG_SZ, "x"), ERROR_SUCCESS);
    }
    const HKEY tree = Create("Software\\QovraTest\\Tree");
    ASSERT_EQ(RegWriteValue(tree, "top", REG_SZ, "x"), ERROR_SUCCESS);

    // With no subkey the key stays, emptied.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\QovraTest\\Tree\\A"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Software\\QovraTest\\Tree\\A"));
    // With an empty path, tree is emptied of subkeys and values but kept.
    ASSERT_EQ(RegDeleteTree(tree, ""), ERROR_SUCCESS);
    EXPECT_TRUE(Exists("Software\\QovraTest\\Tree"));
    EXPECT_TRUE(SubKeys(tree).isEmpty());
    EXPECT_TRUE(ValueNames(tree).isEmpty());

    // Removes Tree alone; the sibling Keep stays, and a second delete of Tree finds nothing.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\QovraTest\\Tree"), ERROR_SUCCESS);
    EXPECT_FALSE(Exists("Software\\QovraTest\\Tree"));
    EXPECT_TRUE(Exists("Software\\QovraTest\\Keep"));
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\QovraTest\\Tree"), ERROR_FILE_NOT_FOUND);

    // Nothing of the tree is left in the file: a new key of the same name starts empty.
    const HKEY fresh = Create("Software\\QovraTest\\Tree");
    EXPECT_TRUE(SubKeys(fresh).isEmpty());
}

// ---- batches ----

TEST_F(RegistryStore, ARolledBackBatchLeavesNothing) {
    {
        // The batch covers keys created inside it, so after Rollback not even the parent Batch key
        // is left.
        RegistryBatch batch;
        const HKEY key = Create("Software\\QovraTest\\Batch\\Explicit");
        ASSERT_EQ(RegWriteValue(key, "v", REG_SZ, "x"), ERROR_SUCCESS);
        batch.Rollback();
    }
    EXPECT_FALSE(Exists("Software\\QovraTest\\Batch"));

    try {
        // Leaving the scope by an exception discards the writes, while a normal end of scope
        // commits them, as the next test shows.
        RegistryBatch batch;
        const HKEY key = Create("Software\\QovraTest\\Batch\\Thrown");
        ASSERT_EQ(RegWriteValue(key, "v", REG_SZ, "x"), ERROR_SUCCESS);
        throw std::runtime_error("abandoned");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(Exists("Software\\QovraTest\\Batch"));
}

TEST_F(RegistryStore, ABatchCommitsAtTheEndOfItsScopeAndPersists) {
    {
        RegistryBatch batch;
        const HKEY key = Create("Software\\QovraTest\\Batch");
        // Fifty values here plus inner-kept make the 51 counted after reopening.
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(RegWriteValue(key, "v" + QByteArray::number(i), REG_DWORD, DwordBytes(i)),
                      ERROR_SUCCESS);
        {
            // Rolling back a nested batch drops only its own write; the outer batch's values stay.
            RegistryBatch inner;
            ASSERT_EQ(RegWriteValue(key, "inner-dropped", REG_SZ, "x"), ERROR_SUCCESS);
            inner.Rollback();
        }
        {
            // A nested batch that ends normally keeps its write as part of the outer batch.
            RegistryBatch inner;
            ASSERT_EQ(RegWriteValue(key, "inner-kept", REG_SZ, "x"), ERROR_SUCCESS);
        }
    }
    // Reopening checks that the committed writes reached the file.
    CloseRegistry();
    ASSERT_TRUE(OpenRegistryFile(file_));
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\Batch", KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 51u);
    RegistryValue value;
    EXPECT_EQ(RegReadValue(key, "inner-kept", &value), ERROR_SUCCESS);
    EXPECT_EQ(RegReadValue(key, "inner-dropped", &value), ERROR_FILE_NOT_FOUND);
}

// Rollback drops only what this thread wrote while the batch was open, not the other thread's
// write from that time.
TEST_F(RegistryStore, AnotherThreadsWriteIsNotPartOfABatch) {
    Create("Software\\QovraTest\\Threads");
    std::atomic<bool> batchOpen = false;
    std::atomic<LONG> otherResult = -1;
    std::thread other;
    {
        RegistryBatch batch;
        other = std::thread([&] {
            while (!batchOpen) QThread::msleep(1);
            HKEY key = 0;
            LONG result = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\Threads",
                                       KEY_ALL_ACCESS, &key);
            if (result == ERROR_SUCCESS) result = RegWriteValue(key, "other", REG_SZ, "kept");
            otherResult = result;
        });
        batchOpen = true;
        QThread::msleep(50); // give the other thread time to reach the store while the batch lives
        HKEY key = Create("Software\\QovraTest\\Threads");
        ASSERT_EQ(RegWriteValue(key, "batched", REG_SZ, "dropped"), ERROR_SUCCESS);
        batch.Rollback();
    }
    // Joined after the rollback; the other write must have succeeded and be the only value left.
    other.join();
    EXPECT_EQ(otherResult, ERROR_SUCCESS);
    HKEY key = Create("Software\\QovraTest\\Threads");
    EXPECT_EQ(ValueNames(key), QList<QByteArray>{"other"});
}

// ---- the store file ----

TEST_F(RegistryStore, TheDefaultFileLiesInTheConfigurationFolder) {
    // Built from XDG_CONFIG_HOME as the test environment has it.
    EXPECT_EQ(DefaultRegistryFile(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/qovra/registry.db"));
    const QString nested =
        testenv::NewFolder(QStringLiteral("nested")) + QStringLiteral("a/b/registry.db");
    // The missing folders a and b are created; the file exists at the latest once a key has been
    // created.
    ASSERT_TRUE(OpenRegistryFile(nested));
    EXPECT_EQ(RegistryFile(), nested);
    Create("Software\\QovraTest");
    EXPECT_TRUE(QFile::exists(nested));
}

TEST_F(RegistryStore, AFileThatIsNotAStoreIsNotOpenedAndNotChanged) {
    const QString junk = testenv::NewFolder(QStringLiteral("junk")) + QStringLiteral("registry.db");
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 4096 bytes of 'j' are no store; opening must fail without rewriting them.
    out.write(QByteArray(4096, 'j'));
    out.close();
    EXPECT_FALSE(OpenRegistryFile(junk));
    HKEY key = 0;
    // After the failed open no store is usable, not even the one SetUp opened: writes give
    // ERROR_CANTWRITE and reads ERROR_CANTREAD.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, &key), ERROR_CANTWRITE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", KEY_READ, &key), ERROR_CANTREAD);
    QFile in(junk);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray(4096, 'j'));
}

// ---- two processes ----

// args: store file, value name prefix, folder where the writers meet.
QOVRA_TEST_CHILD(registry_writer) {
    // Exit codes 2 to 6 show which step failed, so the parent's check on 0 points to where a child
    // stopped.
    if (args.size() != 3 || !OpenRegistryFile(args[0])) return 2;
    const QString meet = args[2];
    // Each writer leaves a file named by its prefix in meet, then waits until both files exist so
    // the two start writing together; after 30 seconds it gives up with 4.
    QFile ready(meet + args[1]);
    if (!ready.open(QIODevice::WriteOnly)) return 3;
    ready.close();
    QElapsedTimer waited;
    waited.start();
    while (QDir(meet).entryList(QDir::Files).size() < 2) {
        if (waited.elapsed() > 30000) return 4;
        QThread::msleep(1);
    }
    const QByteArray prefix = args[1].toUtf8();
    for (DWORD i = 0; i < 300; ++i) {
        HKEY key = 0;
        // Each pass creates, writes and closes the key, interleaving key creation as well as
        // writes with the other process.
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\Concurrent", KEY_ALL_ACCESS,
                           &key) != ERROR_SUCCESS)
            return 5;
        const QByteArray name = prefix + QByteArray::number(i);
        // The data is the 4 bytes of i, which the parent compares with DwordBytes(i).
        if (RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4) !=
            ERROR_SUCCESS)
            return 6;
        RegCloseKey(key);
    }
    CloseRegistry();
    return 0;
}

TEST_F(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
    CloseRegistry(); // the children create the file between them
    const QString shared =
        testenv::NewFolder(QStringLiteral("shared")) + QStringLiteral("registry.db");
    const QString meet = testenv::NewFolder(QStringLiteral("meet"));
    int first = -1;
    int second = -1;
    // RunChild returns only once its child exits, so each child runs from its own thread to let
    // both run at once.
    std::thread a([&] {
        first = testenv::RunChild(QStringLiteral("registry_writer"), {shared, "a", meet});
    });
    std::thread b([&] {
        second = testenv::RunChild(QStringLiteral("registry_writer"), {shared, "b", meet});
    });
    a.join();
    b.join();
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 0);

    ASSERT_TRUE(OpenRegistryFile(shared));
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest\\Concurrent", KEY_READ, &key),
              ERROR_SUCCESS);
    QList<RegistryValue> values;
    ASSERT_EQ(RegReadAllValues(key, &values), ERROR_SUCCESS);
    // 300 values from each writer: the prefixes keep names apart, so any missing value was lost
    // rather than overwritten.
    EXPECT_EQ(values.size(), 600);
    for (const char* prefix : {"a", "b"})
        for (DWORD i = 0; i < 300; ++i) {
            RegistryValue value;
            ASSERT_EQ(RegReadValue(key, prefix + QByteArray::number(i), &value), ERROR_SUCCESS)
                << prefix << i;
            EXPECT_EQ(value.data, DwordBytes(i));
        }
    HKEY parent = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\QovraTest", KEY_READ, &parent),
              ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(parent), QList<QByteArray>{"Concurrent"})
        << "both created the key; it exists once";
}

// ---- the registry class ----

TEST_F(RegistryStore, RegistryClassReadsWhatItWrites) {
    // TRegistry works on one open key: OpenKey with true creates missing keys, and the typed reads
    // and writes act on values of that key, with names matched without case.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\QovraTest\\Class"), true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\QovraTest\\Class"));
    ASSERT_TRUE(reg.WriteInteger(QStringLiteral("Int"), -5));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("Text"), QStringLiteral("Grüße")));
    ASSERT_TRUE(reg.WriteFloat(QStringLiteral("Real"), 2.5));
    ASSERT_TRUE(reg.WriteBinaryData(QStringLiteral("Blob"), Bytes("\0\1\2", 3)));

    EXPECT_EQ(reg.ReadInteger(QStringLiteral("int")), -5);
    EXPECT_EQ(reg.ReadString(QStringLiteral("TEXT")), QStringLiteral("Grüße"));
    // "Grüße" takes 7 bytes in UTF-8, since ü and ß take two each, plus one for the terminator.
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Text")), 8) << "UTF-8 with its terminator";
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Text")), REG_SZ);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("Real")), 2.5);
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Blob")), Bytes("\0\1\2", 3));
    // Value names come back sorted without case.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"Blob", "Int", "Real", "Text"}));

    // Missing, wrong type or wrong size: no value.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Missing")), std::nullopt);
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Missing")), -1);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("Missing")), REG_NONE);
    // Typed reads check both type and size, so reading a string as an integer, binary data as a
    // float, an integer as a string or a string as binary data gives std::nullopt.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Text")), std::nullopt);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("Blob")), std::nullopt);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Int")), std::nullopt);
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Text")), std::nullopt);

    // A string stored without its terminator keeps its last character.
    ASSERT_EQ(RegWriteValue(reg.CurrentKey(), "Bare", REG_SZ, "abc"), ERROR_SUCCESS);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Bare")), QStringLiteral("abc"));
}

TEST_F(RegistryStore, RegistryClassPathsAndKeys) {
    TRegistry reg;
    // A leading backslash starts from the root; without it the path is taken from the open key.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\QovraTest"), true));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub\\Deeper"), true)) << "relative to the open key";
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\QovraTest\\Sub\\Deeper"));
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Missing"), false));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\QovraTest\\Sub\\Deeper"))
        << "a failed open keeps the key";

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\QovraTest"), false));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("sub\\DEEPER")));
    // KeyExists takes paths from the root too, and relative ones match without case.
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software")));
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Sub"});
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("Sub"))) << "with its subkeys";
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Sub")));
    EXPECT_FALSE(reg.DeleteKey(QString())) << "never the open key itself";

    ASSERT_TRUE(reg.WriteString(QStringLiteral("V"), QStringLiteral("x")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("v")));
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("V")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("V")));

    TRegistry reader;
    // A read-only key refuses writes, and a read-only open of a missing key returns false.
    ASSERT_TRUE(reader.OpenKeyReadOnly(QStringLiteral("Software\\QovraTest")));
    EXPECT_FALSE(reader.WriteString(QStringLiteral("V"), QStringLiteral("x")));
    EXPECT_FALSE(reader.OpenKeyReadOnly(QStringLiteral("\\Software\\Missing")));
    // CloseKey leaves no current key, so CurrentPath is empty.
    reader.CloseKey();
    EXPECT_TRUE(reader.CurrentPath().isEmpty());
}

} // namespace
