// Filter and DMO registration questions against a real registry store.

#include "graph/filterregistryhelpers.h"
#include "platform/graph/filterregistry.h"
#include "platform/registry.h"
#include "utilities/general_msg.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::graph;

namespace {

// Category key under HKEY_CLASSES_ROOT that AddInstance writes its subkeys into and that most
// queries below search; only the "Missing" and "No\\Such\\Category" checks use another path.
const QByteArray kInstance = LegacyFilterInstanceKey;
// Fixed class id for the filter under test; the tests compare its GuidToText form in upper and in
// lower case.
const CLSID kFilter{0x1234ABCD, 0x0102, 0x0304, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x10, 0x20}};

// Appends one zero byte so the REG_SZ values written below carry their terminator; "ab" becomes 3
// bytes.
QByteArray Zeroed(const QByteArray& text) {
    return text + '\0';
}

// Builds a FilterData blob: version, then merit, as 4 little-endian bytes each, then pinBytes
// filler bytes. FilterData(2, 0x600001) gives 02 00 00 00 01 00 60 00, 8 bytes in all. The 6-byte
// "short" case below cuts the merit word off.
QByteArray FilterData(DWORD version, DWORD merit, int pinBytes = 0) {
    QByteArray blob;
    for (DWORD word : {version, merit})
        for (int i = 0; i < 4; ++i) blob.append(char(word >> (8 * i) & 0xFF));
    blob.append(pinBytes, '\x5A');
    return blob;
}

class FilterRegistryHelpers : public ::testing::Test {
protected:
    // Each test opens a registry store file in a folder from testenv::NewFolder, so the keys it
    // writes are not seen by other tests; ASSERT stops the test if the store cannot be opened.
    void SetUp() override {
        ASSERT_TRUE(OpenRegistryFile(testenv::NewFolder(QStringLiteral("helpers")) +
                                     QStringLiteral("registry.db")));
    }
    // Closes the store so the next SetUp can open its own.
    void TearDown() override { CloseRegistry(); }

    // Writes an instance subkey with the given values; a null QByteArray leaves a value out.
    static void AddInstance(const QByteArray& subKey, const QByteArray& clsidText,
                            const QByteArray& friendly, const QByteArray& filterData) {
        HKEY key = 0;
        // The path is the category plus the subkey. ASSERT_EQ inside a void helper only returns
        // from the helper, so the calling test keeps running after a failed create.
        ASSERT_EQ(
            RegCreateKeyEx(HKEY_CLASSES_ROOT, kInstance + '\\' + subKey, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
        if (!clsidText.isNull()) RegWriteValue(key, "CLSID", REG_SZ, Zeroed(clsidText));
        if (!friendly.isNull()) RegWriteValue(key, "FriendlyName", REG_SZ, Zeroed(friendly));
        if (!filterData.isNull()) RegWriteValue(key, "FilterData", REG_BINARY, filterData);
        RegCloseKey(key);
    }
    // Creates a key, with the missing keys above it as the existence test relies on ("Parent" for
    // "Parent\\Child"), and closes it at once; only its existence matters.
    static void CreateKey(const QByteArray& path) {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

// The DMO key is stored in lower case without braces, while the query is braced and in upper case,
// so the expected lookup strips the braces and ignores case.
TEST_F(FilterRegistryHelpers, DmoIsFoundByItsClassIdWithoutBraces) {
    CreateKey("DirectShow\\MediaObjects\\94297043-bd82-4dfd-b0de-8177739c6d20");
    EXPECT_TRUE(IsDmoRegistered("{94297043-BD82-4DFD-B0DE-8177739C6D20}"));
    EXPECT_FALSE(IsDmoRegistered("{00000000-BD82-4DFD-B0DE-8177739C6D20}"));
    // Texts that are no braced class id must not reach the folder itself or another key.
    for (const char* bad : {"", "{}", "x", "94297043-BD82-4DFD-B0DE-8177739C6D20",
                            "{94297043-BD82-4DFD-B0DE-8177739C6D20", "{..\\MediaObjects}"})
        EXPECT_FALSE(IsDmoRegistered(bad)) << bad;
}

// Lookups are expected to ignore case ("parent\\CHILD") and to stay within the given root. An
// empty subkey name counts as absent rather than naming the parent itself.
TEST_F(FilterRegistryHelpers, KeyAndSubKeyExistence) {
    CreateKey("Parent\\Child");
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Parent"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "parent\\CHILD"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Parent\\Missing"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Parent"));
    EXPECT_TRUE(RegistrySubKeyExists(HKEY_CLASSES_ROOT, "Parent", "Child"));
    EXPECT_FALSE(RegistrySubKeyExists(HKEY_CLASSES_ROOT, "Parent", "Other"));
    EXPECT_FALSE(RegistrySubKeyExists(HKEY_CLASSES_ROOT, "Parent", ""));
    EXPECT_FALSE(RegistrySubKeyExists(HKEY_CLASSES_ROOT, "Missing", "Child"));
}

// Three instances are written: one with another class id, one with no CLSID value, and the wanted
// one in lower case. The search has to skip the first two and match either case; an empty id or a
// missing category gives false.
TEST_F(FilterRegistryHelpers, FilterIsFoundWhateverTheCaseOfItsClsid) {
    const QByteArray upper = GuidToText(kFilter).toUtf8();
    AddInstance("Other", "{00000000-0000-0000-0000-000000000001}", "Other", {});
    AddInstance("NoClsid", {}, "No class id", {});
    AddInstance("Mine", upper.toLower(), "Mine", {});
    EXPECT_TRUE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, upper));
    EXPECT_TRUE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, upper.toLower()));
    EXPECT_FALSE(
        IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, "{FFFFFFFF-0102-0304-AABB-CCDDEEFF1020}"));
    EXPECT_FALSE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, ""));
    EXPECT_FALSE(IsFilterRegistered(HKEY_CLASSES_ROOT, "No\\Such\\Category", upper));
}

// A CLSID stored as REG_BINARY is not read as text. A value padded with 1100 spaces matches
// nothing, not even a query padded the same way.
TEST_F(FilterRegistryHelpers, ClsidThatIsNoTextOrTooLongDoesNotMatch) {
    const QByteArray text = GuidToText(kFilter).toUtf8();
    CreateKey(kInstance + "\\Binary");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kInstance + "\\Binary", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Same bytes as a valid text value; only the value type differs.
    RegWriteValue(key, "CLSID", REG_BINARY, Zeroed(text));
    RegCloseKey(key);
    AddInstance("Long", text + QByteArray(1100, ' '), "Long", {});
    EXPECT_FALSE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, text));
    EXPECT_FALSE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, text + QByteArray(1100, ' ')));
}

// The name falls back to GetMessageText(80) when FriendlyName is missing. The merit falls back to
// 0 when FilterData is missing or too short to hold it. Pin data past 4096 bytes still lets the
// merit be read.
TEST_F(FilterRegistryHelpers, RegistrationGivesNameAndMeritWithFallbacks) {
    const struct {
        const char* what;
        QByteArray friendly;
        QByteArray filterData;
        QString wantName;
        DWORD wantMerit;
    } cases[] = {
        {"complete", "Fine Decoder", FilterData(2, 0x600001), "Fine Decoder", 0x600001},
        {"with pin data past 4096 bytes", "Big", FilterData(2, 0x800000, 5000), "Big", 0x800000},
        {"no FilterData", "Bare", {}, "Bare", 0},
        {"short FilterData", "Short", QByteArray("\x02\0\0\0\x01\x02", 6), "Short", 0},
        {"no FriendlyName", {}, FilterData(2, 0x200000), GetMessageText(80), 0x200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID"); // the previous case's entry
        AddInstance("Entry", GuidToText(kFilter).toUtf8().toLower(), c.friendly, c.filterData);
        // Marker value: a merit left unwritten fails the comparison, including in the cases that
        // expect 0.
        DWORD merit = 0xDEADBEEF;
        QString name;
        ASSERT_TRUE(ReadFilterRegistration(HKEY_CLASSES_ROOT, kInstance, kFilter, &merit, &name));
        EXPECT_EQ(name, c.wantName);
        EXPECT_EQ(merit, c.wantMerit);
    }
    // Pins the fallback text itself, so the "no FriendlyName" case is known to yield "Unknown".
    EXPECT_EQ(GetMessageText(80), QStringLiteral("Unknown"));
}

// A failed lookup returns false and leaves both outputs as they were, whether the category holds
// only other filters or does not exist at all.
TEST_F(FilterRegistryHelpers, MissingRegistrationLeavesOutputsAlone) {
    AddInstance("Entry", "{00000000-0000-0000-0000-000000000001}", "Other", FilterData(2, 5));
    DWORD merit = 7;
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(ReadFilterRegistration(HKEY_CLASSES_ROOT, kInstance, kFilter, &merit, &name));
    EXPECT_EQ(merit, 7u);
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_FALSE(ReadFilterRegistration(HKEY_CLASSES_ROOT, "Missing", kFilter, &merit, &name));
}

// Uses the registry that SyncFilterRegistry publishes from the installed GStreamer elements, and
// skips when no vorbisdec factory is listed. The three helpers and FilterMerit have to agree with
// what EnumerateFilters reports for that element.
TEST_F(FilterRegistryHelpers, PublishedGStreamerFiltersAreFound) {
    ASSERT_TRUE(EnsureGStreamer());
    ASSERT_EQ(SyncFilterRegistry(), ERROR_SUCCESS);
    const QList<FilterInfo> filters = EnumerateFilters();
    const FilterInfo* vorbis = nullptr;
    for (const FilterInfo& info : filters)
        if (info.factoryName == QStringLiteral("vorbisdec")) vorbis = &info;
    if (!vorbis) GTEST_SKIP() << "vorbisdec is not installed";

    const QByteArray text = GuidToText(vorbis->clsid).toUtf8();
    EXPECT_TRUE(IsFilterRegistered(HKEY_CLASSES_ROOT, kInstance, text));
    // The published instance subkey is expected to be named by the braced class id text itself.
    EXPECT_TRUE(RegistrySubKeyExists(HKEY_CLASSES_ROOT, kInstance, text));
    DWORD merit = 0;
    QString name;
    ASSERT_TRUE(ReadFilterRegistration(HKEY_CLASSES_ROOT, kInstance, vorbis->clsid, &merit, &name));
    EXPECT_EQ(name, vorbis->friendlyName);
    EXPECT_EQ(merit, vorbis->merit);
    EXPECT_EQ(std::optional<DWORD>(merit), FilterMerit(vorbis->clsid));
}

} // namespace
