/*
 * Checks the text and number helpers against tables of inputs and expected results. The tables
 * cover splitting and joining with a single separator, splitting quoted delimited text, small
 * formatting and cleaning helpers, GUID-to-FourCC extraction, float parsing, colour byte order,
 * volume-to-attenuation mapping, clamping and 16.16 fixed point. The wide and byte-string variants
 * share one case table, with ToAnsi turning the expected wide pieces into UTF-8. The TextToFloat
 * cases run once per locale, through a fixture that sets Qt's default locale before each test and
 * restores it afterwards.
 */
#include "utilities/stringfuncs.h"

#include "utilities/converterror.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Turns expected wide pieces into UTF-8 bytes, so "ä" becomes two bytes for the byte-string
// variants.
QList<QByteArray> ToAnsi(const QStringList& list) {
    QList<QByteArray> result;
    for (const QString& item : list) result.append(item.toUtf8());
    return result;
}

// --- SplitString, SplitStringA, GetDelimitedField ---

struct SplitCase {
    const char* text;
    QStringList pieces;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

// Both lists start with "kept", so the pieces must be appended rather than replace the contents.
// One trailing empty piece is dropped: "," gives one empty piece, ",," gives two and "" gives
// none.
TEST_P(SplitStringTest, KeepsInnerAndLeadingEmptyPiecesAndDropsTrailingOne) {
    const SplitCase& c = GetParam();
    QStringList wide{QStringLiteral("kept")};
    SplitString(QString::fromUtf8(c.text), u',', wide);
    EXPECT_EQ(wide, QStringList{QStringLiteral("kept")} + c.pieces) << c.text;

    QList<QByteArray> ansi{"kept"};
    SplitStringA(c.text, ',', ansi);
    EXPECT_EQ(ansi, QList<QByteArray>{"kept"} + ToAnsi(c.pieces)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(SplitCase{"a,,b", {"a", "", "b"}}, SplitCase{"a,b,", {"a", "b"}},
                      SplitCase{",a", {"", "a"}}, SplitCase{"", {}}, SplitCase{",", {""}},
                      SplitCase{",,", {"", ""}}, SplitCase{"abc", {"abc"}},
                      SplitCase{" a , b ", {" a ", " b "}}, SplitCase{"ä,ö", {"ä", "ö"}}));

TEST(GetDelimitedField, GivesThePieceOfTheIndexOrEmpty) {
    struct {
        const char* text;
        int index;
        const char* field;
    } cases[] = {
        {"a|b", 0, "a"}, {"a|b", 1, "b"},  {"a|b", 2, ""},    {"a|b", -1, ""},
        {"a||c", 1, ""}, {"a||c", 2, "c"}, {"|b", 0, ""},     {"|b", 1, "b"},
        {"", 0, ""},     {"a|", 1, ""},    {"abc", 0, "abc"},
    };
    // An index past the last field, or below zero, gives empty text, as does an empty field
    // between two bars.
    for (const auto& c : cases)
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.text), u'|', c.index),
                  QString::fromUtf8(c.field))
            << c.text << " index " << c.index;
}

// --- JoinStrings, JoinStringsToAnsi, JoinStringsA ---

TEST(JoinStrings, PutsTheSeparatorBetweenItemsAndKeepsEmptyItems) {
    // An empty list and a list holding one empty item both join to empty text; the byte-string
    // results equal the UTF-8 of the wide ones.
    struct {
        QStringList items;
        const char* joined;
    } cases[] = {
        {{"a", "", "b"}, "a;;b"}, {{}, ""},     {{""}, ""},
        {{"", ""}, ";"},          {{"a"}, "a"}, {{"a", "b", ""}, "a;b;"},
        {{"ä", "€"}, "ä;€"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinStrings(c.items, u';'), QString::fromUtf8(c.joined)) << c.joined;
        EXPECT_EQ(JoinStringsToAnsi(c.items, u';'), QByteArray(c.joined)) << c.joined;
        EXPECT_EQ(JoinStringsA(ToAnsi(c.items), ';'), QByteArray(c.joined)) << c.joined;
    }
}

// The round trip holds because the last item is not empty; the split would drop a trailing empty
// item.
TEST(JoinStrings, SplitUndoesJoinForTextsWithoutTrailingEmptyItem) {
    const QStringList items{"", "x", "", "y z"};
    QStringList back;
    SplitString(JoinStrings(items, u'|'), u'|', back);
    EXPECT_EQ(back, items);
}

// --- SplitQuotedText ---

struct QuotedCase {
    const char* text;
    QStringList items;
};

class SplitQuotedTextTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(SplitQuotedTextTest, ParsesDelimitedText) {
    const QuotedCase& c = GetParam();
    // The list starts with "stale" and no expectation contains it, so the list is cleared before
    // parsing.
    QStringList list{QStringLiteral("stale")};
    SplitQuotedText(QString::fromUtf8(c.text), u',', u'"', list);
    EXPECT_EQ(list, c.items) << c.text;
}

// Unquoted items end at the delimiter or at whitespace, with outer whitespace trimmed. A doubled
// quote inside quotes is one quote, an unclosed quote runs to the end, and text right after a
// closing quote starts a new item. A trailing delimiter gives a final empty item only when nothing
// follows it: "a," gives two items, "a, " gives one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitQuotedTextTest,
    ::testing::Values(QuotedCase{"a,b,c", {"a", "b", "c"}}, QuotedCase{"", {}},
                      QuotedCase{"   ", {}}, QuotedCase{"\"a b\",c", {"a b", "c"}},
                      QuotedCase{"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
                      QuotedCase{"\"a,b\"", {"a,b"}}, QuotedCase{"  a , b ", {"a", "b"}},
                      QuotedCase{"a,", {"a", ""}}, QuotedCase{"a, ", {"a"}},
                      QuotedCase{"a,,b", {"a", "", "b"}}, QuotedCase{",a", {"", "a"}},
                      QuotedCase{"a b", {"a", "b"}}, QuotedCase{"x\ty\r\nz", {"x", "y", "z"}},
                      QuotedCase{"\"\"", {""}}, QuotedCase{"\"\",\"\"", {"", ""}},
                      QuotedCase{"\"open", {"open"}}, QuotedCase{"\"open\"\"", {"open\""}},
                      QuotedCase{"\"ab\"cd,e", {"ab", "cd", "e"}}));

TEST(SplitQuotedText, EmbeddedNulSeparatesItemsLikeOtherControlCharacters) {
    QStringList list;
    // NUL splits items just as tab, CR and LF do.
    SplitQuotedText(QStringLiteral("a") + QChar(0) + QStringLiteral("b,c"), u',', u'"', list);
    EXPECT_EQ(list, (QStringList{"a", "b", "c"}));
}

TEST(SplitQuotedText, UsesTheGivenDelimiterAndQuote) {
    QStringList list;
    // With ';' as delimiter and a single quote, the doubled quote in 'it''s' gives "it's".
    SplitQuotedText(QStringLiteral("'x;y';z;'it''s'"), u';', u'\'', list);
    EXPECT_EQ(list, (QStringList{"x;y", "z", "it's"}));
}

// --- Small texts ---

TEST(FormatFileCount, OnlyOneTakesTheSingular) {
    EXPECT_EQ(FormatFileCount(0), QStringLiteral("0 files"));
    EXPECT_EQ(FormatFileCount(1), QStringLiteral("1 file"));
    EXPECT_EQ(FormatFileCount(2), QStringLiteral("2 files"));
    EXPECT_EQ(FormatFileCount(1000), QStringLiteral("1000 files"));
}

TEST(IsTrueText, FindsTrueAnywhereInAnyCase) {
    // The search for "true" ignores case and may match anywhere, so "untrue" counts while "tru e"
    // does not.
    for (const char* yes : {"true", "TRUE", "True", "isTrue=1", "untrue"})
        EXPECT_TRUE(IsTrueText(yes)) << yes;
    for (const char* no : {"", "false", "yes", "1", "tru e", "tru"})
        EXPECT_FALSE(IsTrueText(no)) << no;
}

TEST(CleanInfoText, DropsControlAndEmphasisBytesAndTurnsTheDvbBreakIntoLineFeed) {
    // Bytes 0x86 and 0x87 are removed, 0x8A becomes a line feed, and tab is removed as a control
    // byte.
    EXPECT_EQ(CleanInfoText("Part\tOne\x86Two\x8A"
                            "Three\x87"),
              QByteArray("PartOneTwo\nThree"));
    // Control bytes below 0x20, including NUL, CR and LF, are removed; 0x7F and the bytes of UTF-8
    // sequences are kept.
    EXPECT_EQ(CleanInfoText(QByteArray("a\0b\r\nc\x1F", 7)), QByteArray("abc"));
    EXPECT_EQ(CleanInfoText("Caf\xC3\xA9 \x7F"), QByteArray("Caf\xC3\xA9 \x7F")); // UTF-8 stays
    EXPECT_EQ(CleanInfoText(""), QByteArray());
}

TEST(FourCCFromGuidText, ReadsTheFirstFourBytesInReverseOrder) {
    // Hex pairs after the brace are read as bytes until a pair is not hex, then reversed.
    // "34363248" gives 34 36 32 48, reversed 48 32 36 34, which is "H264". In "3436ZZ48" reading
    // stops at ZZ, so 34 36 reversed give "64".
    struct {
        const char* guid;
        const char* fourcc;
    } cases[] = {
        {"{34363248-0000-0010-8000-00AA00389B71}", "H264"},
        {"{31637661-0000-0010-8000-00AA00389B71}", "avc1"},
        {"{5634504d-0000-0010-8000-00aa00389b71}", "MP4V"},
        {"{3436ZZ48-0000-0010-8000-00AA00389B71}", "64"},
        {"{G4363248-0000}", ""},
        {"{343632", "264"},
        {"{3", ""},
        {"", ""},
        {"{34363248", "H264"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FourCCFromGuidText(c.guid), QByteArray(c.fourcc)) << c.guid;
}

// --- TextToFloat ---

// Runs each test with the given default locale and restores the previous one.
class TextToFloatTest : public ::testing::TestWithParam<QLocale> {
protected:
    // Every locale instance sets the default before its cases, so each table must parse the same
    // way in every locale.
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(GetParam());
    }
    // Restoring the previous default keeps later tests from running under the last locale.
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_P(TextToFloatTest, AcceptsCommaAndPointAsDecimalMark) {
    // Comma and point both work as the decimal mark in every locale. Outer spaces are trimmed,
    // exponents and a plus sign are accepted, and empty text gives 0.
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"1,5", 1.5},    {"1.5", 1.5},     {"-2,25", -2.25}, {"-2.25", -2.25},
        {"", 0.0},       {"3", 3.0},       {" 7.5 ", 7.5},   {"0,125", 0.125},
        {"1e3", 1000.0}, {"2,5E-1", 0.25}, {"+4,0", 4.0},    {"29.97", 29.97},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.value) << c.text;
}

TEST_P(TextToFloatTest, RaisesConvertErrorForMalformedNumbers) {
    // Errors come from text with both marks or a repeated mark, inner spaces, whitespace only
    // (unlike empty text), non-finite results such as 1e999, hex, or a doubled sign.
    for (const char* text : {"1,234.5", "1.234,5", "1.2.3", "1,2,3", "abc", "1.5x", " ", "1 000",
                             "nan", "inf", "-inf", "1e999", "0x10", "--1", ","})
        EXPECT_THROW(TextToFloat(text), EConvertError) << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, TextToFloatTest,
                         ::testing::Values(QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                           QLocale(QLocale::English, QLocale::UnitedStates),
                                           QLocale(QLocale::French, QLocale::France),
                                           QLocale(QLocale::Arabic, QLocale::Egypt)),
                         [](const auto& info) {
                             // GoogleTest parameter names may hold only letters and digits, so
                             // "de_DE" becomes "deDE".
                             return info.param.name().replace(u'_', QString()).toStdString();
                         });

// --- Colours ---

TEST(ColorToHexText, WritesRedGreenBlueInUpperCase) {
    // TColor keeps red in its low byte, so 0x000000FF is red. Output order is red, green, blue, so
    // 0x00FF8000 gives 00, 80, FF.
    EXPECT_EQ(ColorToHexText(TColor(0x000000FF)), QByteArray("FF0000"));
    EXPECT_EQ(ColorToHexText(TColor(0x00FF8000)), QByteArray("0080FF"));
    EXPECT_EQ(ColorToHexText(TColor(0)), QByteArray("000000"));
    EXPECT_EQ(ColorToHexText(TColor(0x00ABCDEF)), QByteArray("EFCDAB"));
    EXPECT_EQ(ColorToHexText(TColor(0xFF010203)), QByteArray("030201")); // high byte ignored
    EXPECT_EQ(ColorToHexText(TColor::FromRgb(255, 128, 0)), QByteArray("FF8000"));
}

TEST(TColor, ConvertsToAndFromQColorKeepingTheWindowsByteOrder) {
    const TColor orange = TColor::FromRgb(0xFF, 0x80, 0x10);
    // FromRgb puts red in the low byte and blue in the third: 0xFF, 0x80, 0x10 gives 0x001080FF.
    EXPECT_EQ(orange.bgr, 0x001080FFu);
    const QColor q = orange.ToQColor();
    EXPECT_EQ(q.red(), 0xFF);
    EXPECT_EQ(q.green(), 0x80);
    EXPECT_EQ(q.blue(), 0x10);
    EXPECT_EQ(q.alpha(), 255);
    EXPECT_EQ(TColor::FromQColor(q), orange);
    EXPECT_EQ(TColor::FromQColor(QColor(1, 2, 3, 40)), TColor(0x00030201)); // alpha dropped
    // Pure red built from HSV converts to 0xFF in the low byte.
    EXPECT_EQ(TColor::FromQColor(QColor::fromHsv(0, 255, 255)), TColor(0x000000FF));
}

// --- Numbers ---

TEST(VolumeToAttenuation, MapsVolumeToHundredthsOfDecibel) {
    struct {
        int volume;
        int attenuation;
    } cases[] = {
        {0, -10000}, {100, 0},     {50, -602},        {10, -2000}, {1, -4000},   {75, -250},
        {99, -9},    {-5, -10000}, {INT_MIN, -10000}, {150, 0},    {INT_MAX, 0},
    };
    // Results match 2000 × log10(volume / 100) rounded to nearest: 50 gives -602.06 → -602, 75
    // gives -249.9 → -250 and 99 gives -8.7 → -9. Volumes of 0 and below give -10000; volumes of
    // 100 and above give 0.
    for (const auto& c : cases) EXPECT_EQ(VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
}

TEST(ClampInt, RaisesToLowThenLowersToHigh) {
    struct {
        int value, low, high, result;
    } cases[] = {
        {7, 10, 5, 5}, {3, 1, 5, 3}, {0, 1, 5, 1},         {9, 1, 5, 5},        {1, 1, 5, 1},
        {5, 1, 5, 5},  {2, 2, 2, 2}, {INT_MIN, -3, 3, -3}, {INT_MAX, -3, 3, 3},
    };
    // Low is applied before high, so with low 10 above high 5 the value 7 is raised to 10, then
    // lowered to 5.
    for (const auto& c : cases)
        EXPECT_EQ(ClampInt(c.value, c.low, c.high), c.result)
            << c.value << " in " << c.low << ".." << c.high;
}

TEST(SwapInts, ExchangesTheValues) {
    int a = 3, b = -8;
    SwapInts(a, b);
    EXPECT_EQ(a, -8);
    EXPECT_EQ(b, 3);
}

TEST(Fixed16, ConvertsBothWays) {
    struct {
        double value;
        std::int32_t fixed;
    } cases[] = {
        {0.0, 0},
        {1.5, 0x00018000},
        {0.25, 0x00004000},
        {100.75, 0x0064C000},
        {-1.5, static_cast<std::int32_t>(0xFFFE8000u)},
        {-0.25, static_cast<std::int32_t>(0xFFFFC000u)},
        {-32768.0, INT32_MIN},
        {32768.0 - 1.0 / 65536.0, INT32_MAX},
    };
    // 16.16 fixed point is value × 65536, so 1.5 gives 98304 = 0x18000 and -1.5 its two's
    // complement. The range runs from -32768 up to one step below 32768.
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToFixed16(c.value), c.fixed) << c.value;
        EXPECT_DOUBLE_EQ(Fixed16ToFloat(c.fixed), c.value) << c.fixed;
    }
}

TEST(Fixed16, TruncatesTheFractionAndSaturatesOutOfRange) {
    EXPECT_EQ(FloatToFixed16(1.0 + 1.0 / 131072.0), 0x00010000); // half a step is dropped
    // Truncation is toward zero, so the negative case also becomes exactly -1, not one step lower.
    EXPECT_EQ(FloatToFixed16(-1.0 - 1.0 / 131072.0), -0x00010000);
    // Out-of-range values, infinity included, saturate to the int32 limits, while NaN gives 0.
    EXPECT_EQ(FloatToFixed16(70000.0), INT32_MAX);
    EXPECT_EQ(FloatToFixed16(-1e300), INT32_MIN);
    EXPECT_EQ(FloatToFixed16(std::numeric_limits<double>::infinity()), INT32_MAX);
    EXPECT_EQ(FloatToFixed16(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CharsetToCodePage, TranslatesEveryKnownCharsetAndGivesZeroOtherwise) {
    struct {
        int charset;
        UINT codePage;
    } cases[] = {
        {0, 1252},   {1, 65001},  {2, 42},     {77, 10000}, {128, 932},  {129, 949},
        {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
        {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
        {255, 437},  {3, 0},      {127, 0},    {256, 0},    {-1, 0},
    };
    // Each listed charset maps to its code page; any other number, negative or above 255 included,
    // gives 0.
    for (const auto& c : cases) EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage) << c.charset;
}

} // namespace
