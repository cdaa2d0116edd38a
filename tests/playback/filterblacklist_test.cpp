// The black list decision of the graph-builder callback, with lists made the way the player makes
// them (LoadFilterBlackList over the setting's text).

#include "playback/filterblacklist.h"
#include "utilities/syshelpers.h"

#include <gtest/gtest.h>

using namespace platform::graph;

namespace {

// Its braced string form is the first entry of kDefaultList.
const CLSID kBicubic{0xAA59CBFA, 0xF731, 0x49E9, {0xBE, 0x78, 0x08, 0x66, 0x5F, 0x33, 0x9E, 0xFC}};
// It matches no entry of kDefaultList; only the prefix "{12345678-9abc" in the LaterEntryMatches
// case matches it.
const CLSID kOther{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Entries are separated by commas, and each is a class or moniker part, a bar, then a friendly
// name.
const QByteArray kDefaultList = "{AA59CBFA-F731-49E9-BE78-08665F339EFC}|BiCubic Resizer,"
                                "{79A00187-F159-4B89-981B-F81D51504201}|DivX Antifreeze,"
                                "{7643A2D7-7763-4458-929C-0AF76CBB3423}|TimeMachine";

// The display name is "@device:sw:", then the braced filter category GUID, a backslash and the
// braced class in upper case.
TEST(FilterBlackList, MonikerDisplayNameNamesTheFilterCategoryAndClass) {
    EXPECT_EQ(FilterMonikerDisplayName(kBicubic),
              QByteArray("@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\"
                         "{AA59CBFA-F731-49E9-BE78-08665F339EFC}"));
    // A null class has no display name.
    EXPECT_TRUE(FilterMonikerDisplayName(GUID_NULL).isEmpty());
}

struct VerdictCase {
    const char* name;
    QByteArray setting; // the OPFilterBlackList text
    CLSID filter;
    HRESULT verdict;
};

class SelectedFilterVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// Each load must replace the previous list, as EmptyList after UnlistedClass shows; E_FAIL skips
// the filter and S_OK accepts it.
TEST_P(SelectedFilterVerdictTest, SkipsExactlyTheListedFilters) {
    const VerdictCase& c = GetParam();
    LoadFilterBlackList(c.setting);
    EXPECT_EQ(SelectedFilterVerdict(c.filter, FilterBlackList), c.verdict);
}

// The full moniker display name of kBicubic with its friendly name, as a single entry.
const QByteArray kFullName = FilterMonikerDisplayName(kBicubic) + "|BiCubic Resizer";

// The rules the cases prove: matching ignores case, and the part of an entry before the bar
// matches anywhere inside the moniker display name, so "@DEVICE:SW:" blocks every filter. Entries
// with no bar or nothing before it are ignored, the friendly name is never matched, and any entry
// may match. A null class gives an empty name, which no entry matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedFilterVerdictTest,
    ::testing::Values(
        VerdictCase{"ListedClass", kDefaultList, kBicubic, E_FAIL},
        VerdictCase{"ListedInLowerCase", kDefaultList.toLower(), kBicubic, E_FAIL},
        VerdictCase{"FullDisplayName", kFullName, kBicubic, E_FAIL},
        VerdictCase{"UnlistedClass", kDefaultList, kOther, S_OK},
        VerdictCase{"EmptyList", "", kBicubic, S_OK},
        VerdictCase{"PartOfEveryName", "@DEVICE:SW:|everything", kOther, E_FAIL},
        VerdictCase{"EntryWithoutBar", "{AA59CBFA-F731-49E9-BE78-08665F339EFC}", kBicubic, S_OK},
        VerdictCase{"NothingBeforeBar", "|{AA59CBFA-F731-49E9-BE78-08665F339EFC}", kBicubic, S_OK},
        VerdictCase{"FriendlyNameIsNotMatched", "BiCubic Resizer|BiCubic Resizer", kBicubic, S_OK},
        VerdictCase{"LaterEntryMatches", ",x|y,{12345678-9abc|z", kOther, E_FAIL},
        VerdictCase{"NoClassNoMoniker", "@device|any", GUID_NULL, S_OK}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
