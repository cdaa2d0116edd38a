// Element factories as filters, mirrored into a real registry store.

#include "platform/graph/filterregistry.h"
#include "platform/graph/interfaces.h"
#include "platform/registry.h"

#include "testenv.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace platform::graph;

namespace {

// Reads four bytes starting at offset as a little-endian DWORD on any host, because the loop
// begins at the highest byte and shifts it left each time; bytes 02 00 00 00 give 2. The caller
// must first check that offset + 4 bytes exist, as the publish test does before both calls.
DWORD DwordAt(const QByteArray& bytes, int offset) {
    DWORD value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | BYTE(bytes.at(offset + i));
    return value;
}

class GraphFilterRegistry : public ::testing::Test {
protected:
    // Each test opens registry.db inside a folder from testenv::NewFolder, and TearDown closes it
    // again. GStreamer is checked first because every test below queries element factories.
    void SetUp() override {
        ASSERT_TRUE(EnsureGStreamer());
        ASSERT_TRUE(OpenRegistryFile(testenv::NewFolder(QStringLiteral("filters")) +
                                     QStringLiteral("registry.db")));
    }
    void TearDown() override { CloseRegistry(); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions that
    // return void. The factory name is streamed into the failure message to show which factory's
    // instance key was missing.
    static RegistryValue Read(const QString& factory, const QByteArray& name) {
        RegistryValue value;
        HKEY key = 0;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, FilterInstanceKey(FactoryClsid(factory)),
                               KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS)
            << factory.toStdString();
        EXPECT_EQ(RegReadValue(key, name, &value), ERROR_SUCCESS);
        RegCloseKey(key);
        return value;
    }
    // Returns void, so it can use ASSERT_EQ; a failed open stops the helper before any write.
    static void Write(const QString& factory, const QByteArray& name, DWORD type,
                      const QByteArray& data) {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, FilterInstanceKey(FactoryClsid(factory)),
                               KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegWriteValue(key, name, type, data), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Builds the 8-byte FilterData blob that the publish test reads back: a version DWORD of 2,
    // then the merit, in host byte order.
    static QByteArray FilterData(DWORD merit) {
        const DWORD words[2] = {2, merit};
        return QByteArray(reinterpret_cast<const char*>(words), 8);
    }
    // A negative FactoryRank means the factory is absent, and the test is then marked skipped
    // rather than failed.
    static void RequireFactory(const char* name) {
        if (FactoryRank(QString::fromLatin1(name)) < 0) GTEST_SKIP() << name << " is not installed";
    }
};

// Rank 32 → 0x300000 and rank 96 → 0x500000 give 0x100000 of merit per 32 ranks. Rank 63 therefore
// expects 0x300000 + 31 × 0x8000 = 0x3F8000, a value inside the band rather than one rounded to an
// edge. Above 128 the step is per 64 ranks: 192 → 0x700000 and 384 → 0xA00000.
TEST(GraphMerit, RanksMapToMeritsAndBack) {
    const struct {
        int rank;
        DWORD merit;
    } cases[] = {{256, MERIT_PREFERRED}, {128, MERIT_NORMAL}, {64, MERIT_UNLIKELY},
                 {0, MERIT_DO_NOT_USE},  {96, 0x500000},      {192, 0x700000},
                 {32, 0x300000},         {384, 0xA00000},     {63, 0x3F8000}};
    for (const auto& c : cases) {
        EXPECT_EQ(MeritFromRank(c.rank), c.merit) << c.rank;
        EXPECT_EQ(RankFromMerit(c.merit), c.rank) << c.rank;
    }
    // Merits below the lowest band clamp to rank 0. A merit one above the merit that rank 256 maps
    // to rounds down to 256, not up.
    EXPECT_EQ(RankFromMerit(MERIT_SW_COMPRESSOR), 0);
    EXPECT_EQ(RankFromMerit(0), 0);
    EXPECT_EQ(RankFromMerit(0x800001), 256);
}

// Decoders, demuxers and sources are kept, shown by vorbisdec, wavparse and filesrc. The encoder,
// the sink and the test source are left out. The final loop checks pairwise that the list is
// sorted by merit, highest first.
TEST_F(GraphFilterRegistry, EnumerationKeepsFiltersAndSkipsTheRest) {
    const QList<FilterInfo> filters = EnumerateFilters();
    ASSERT_FALSE(filters.isEmpty());
    // The returned pointer points into filters and is nullptr when no entry has that factory name.
    auto find = [&](const char* name) -> const FilterInfo* {
        for (const FilterInfo& f : filters) {
            if (f.factoryName == QLatin1String(name)) return &f;
        }
        return nullptr;
    };
    const FilterInfo* vorbis = find("vorbisdec");
    ASSERT_NE(vorbis, nullptr);
    EXPECT_EQ(vorbis->category, FilterCategory::Decoder);
    EXPECT_EQ(vorbis->clsid, FactoryClsid(QStringLiteral("vorbisdec")));
    EXPECT_FALSE(vorbis->friendlyName.isEmpty());
    ASSERT_NE(find("wavparse"), nullptr);
    EXPECT_EQ(find("wavparse")->category, FilterCategory::Demuxer);
    ASSERT_NE(find("filesrc"), nullptr);
    EXPECT_EQ(find("filesrc")->category, FilterCategory::Source);
    EXPECT_EQ(find("vorbisenc"), nullptr);
    EXPECT_EQ(find("fakesink"), nullptr);
    EXPECT_EQ(find("audiotestsrc"), nullptr);
    for (int i = 1; i < filters.size(); ++i) EXPECT_GE(filters[i - 1].merit, filters[i].merit);
}

TEST_F(GraphFilterRegistry, PublishWritesNameClsidAndMerit) {
    ASSERT_EQ(PublishFilters(), ERROR_SUCCESS);
    for (const char* name : {"vorbisdec", "wavparse"}) {
        const QString factory = QString::fromLatin1(name);
        const RegistryValue friendly = Read(factory, "FriendlyName");
        EXPECT_EQ(friendly.type, REG_SZ);
        EXPECT_FALSE(friendly.data.isEmpty());
        const RegistryValue clsid = Read(factory, "CLSID");
        EXPECT_EQ(clsid.type, REG_SZ);
        // NUL characters are stripped before the comparison, so a stored terminator does not break
        // the match with GuidToText.
        EXPECT_EQ(QString::fromUtf8(clsid.data).remove(QChar(0)),
                  GuidToText(FactoryClsid(factory)));
        const RegistryValue data = Read(factory, "FilterData");
        EXPECT_EQ(data.type, REG_BINARY);
        ASSERT_GE(data.data.size(), 8);
        const DWORD version = DwordAt(data.data, 0);
        const DWORD merit = DwordAt(data.data, 4);
        EXPECT_EQ(version, 2u);
        EXPECT_EQ(merit, MeritFromRank(FactoryRank(factory))) << name;
        // FilterMerit reads the merit back from the store; the last check shows it yields
        // std::nullopt for a CLSID that was never published.
        EXPECT_EQ(FilterMerit(FactoryClsid(factory)), merit);
    }
    EXPECT_EQ(FilterMerit(FactoryClsid(QStringLiteral("no-such-factory"))), std::nullopt);
}

// A sync keeps a merit that was edited in the store and pushes it into the factory rank: 0x300000
// becomes rank 32, as in the merit table. FriendlyName is rewritten, so "stale" does not survive.
TEST_F(GraphFilterRegistry, EditedMeritSurvivesRepublishAndSetsTheRank) {
    const QString factory = QStringLiteral("vorbisdec");
    const int originalRank = FactoryRank(factory);
    ASSERT_EQ(PublishFilters(), ERROR_SUCCESS);
    const QByteArray originalData = Read(factory, "FilterData").data;

    Write(factory, "FilterData", REG_BINARY, FilterData(0x300000));
    Write(factory, "FriendlyName", REG_SZ, QByteArrayLiteral("stale"));
    ASSERT_EQ(SyncFilterRegistry(), ERROR_SUCCESS);

    EXPECT_EQ(FilterMerit(FactoryClsid(factory)), 0x300000u);
    EXPECT_NE(Read(factory, "FriendlyName").data, QByteArrayLiteral("stale"));
    EXPECT_EQ(FactoryRank(factory), 32);

    // Back to the shipped merit, so other tests see the factory as installed.
    Write(factory, "FilterData", REG_BINARY, originalData);
    // Copies the restored stored merit back into the factory rank without a full sync.
    ApplyStoredMerits();
    EXPECT_EQ(FactoryRank(factory), originalRank);
}

// DefaultMerit alone already orders the two decoders. A sync must then carry that order into both
// the factory ranks and the published merits. Dereferencing FilterMerit assumes the sync published
// both.
TEST_F(GraphFilterRegistry, DedicatedMp3DecoderOutranksLibavOnATie) {
    RequireFactory("mpg123audiodec");
    RequireFactory("avdec_mp3");
    const QString dedicated = QStringLiteral("mpg123audiodec");
    const QString libav = QStringLiteral("avdec_mp3");
    const int dedicatedRank = FactoryRank(dedicated);
    const int libavRank = FactoryRank(libav);
    EXPECT_GT(DefaultMerit(dedicated), DefaultMerit(libav));
    ASSERT_EQ(SyncFilterRegistry(), ERROR_SUCCESS);
    EXPECT_GT(FactoryRank(dedicated), FactoryRank(libav));
    EXPECT_GT(*FilterMerit(FactoryClsid(dedicated)), *FilterMerit(FactoryClsid(libav)));
    (void)dedicatedRank;
    (void)libavRank;
}

} // namespace

// The expected moniker is "@device:sw:", then the legacy filter category GUID (the GUID tests
// check it equals CLSID_LegacyAmFilterCategory), then a backslash and the class GUID as text.
TEST_F(GraphFilterRegistry, DisplayNameIsTheLegacyCategoryMonikerOfTheClass) {
    const platform::graph::CLSID clsid = platform::graph::FactoryClsid(QStringLiteral("vorbisdec"));
    EXPECT_EQ(platform::graph::FilterDisplayName(clsid),
              QStringLiteral("@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\") +
                  platform::graph::GuidToText(clsid));
}
