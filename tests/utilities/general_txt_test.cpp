// The text helpers, the painter routines (on an offscreen image with a monospaced font) and the
// two query boxes (real modal dialogs under the offscreen platform).

#include "utilities/general_txt.h"
#include "utilities/msgdlgunit.h"
#include "utilities/passwordqueryunit.h"

#include "utilities/converterror.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Each case is tag, text and expected content. The upper-case tags show that matching ignores
// case. A text with only an opening tag, or with the closing tag before the opening one, gives
// nothing. An empty pair gives an empty result, the same as no match.
TEST(GeneralTxt, ExtractTagContentFindsTagsWithoutCase) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"<b>", "x<B>Bold</B>y", "Bold"},
        {"<title>", "<html><TITLE>My Page</title></html>", "My Page"},
        {"<b>", "x<b>open only", ""},
        {"<b>", "</b>closing first<b>", ""},
        {"<b>", "<b></b>", ""},
        {"<b>", "", ""},
    };
    // Both the byte version and the wide version run on the same table, so the two must agree case
    // by case.
    for (const auto& [tag, text, expected] : cases) {
        EXPECT_EQ(ExtractTagContent(tag, text), QByteArray(expected)) << text;
        EXPECT_EQ(ExtractTagContentW(QString::fromUtf8(tag), QString::fromUtf8(text)),
                  QString::fromUtf8(expected))
            << text;
    }
}

// A "?" in the pattern matches one digit, and the result is the 1-based start of the last match,
// or 0 for none. In "Show [1] [2]" the last "[2" starts at index 9, giving 10. In "x1x2x" the
// matches start at 0 and 2, giving 3. An empty pattern, or one longer than the text, gives 0.
TEST(GeneralTxt, LastPosDigitPatternMatchesDigitsAtQuestionMarks) {
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        {"[?", "Show [1] [2]", 10},
        {"(??", "Clip (15)", 6},
        {"(??", "Clip (1a)", 0},
        {"?", "abc", 0},
        {"a", "a", 1},
        {"", "abc", 0},
        {"abc", "", 0},
        {"abcd", "abc", 0},
        {"x?", "x1x2x", 3},
    };
    for (const auto& [pattern, text, expected] : cases)
        EXPECT_EQ(LastPosDigitPattern(pattern, text), expected) << pattern << " in " << text;
}

// Positions count from 1. In "banana" (b1 a2 n3 a4 n5 a6), searching for "a" from 3 finds 4, and
// from 7 finds 0. A start of 0 behaves like 1. "ana" from 5 no longer fits in the text, so the
// result is 0. LastPosW gives the start of the last match, so "na" gives 5. An empty needle or an
// empty text always gives 0.
TEST(GeneralTxt, SubstringPositionsAreOneBased) {
    EXPECT_EQ(PosFromW("a", "banana", 3), 4);
    EXPECT_EQ(PosFromW("a", "banana", 7), 0);
    EXPECT_EQ(PosFromW("a", "banana", 1), 2);
    EXPECT_EQ(PosFromW("a", "banana", 0), 2);
    EXPECT_EQ(PosFromW("ana", "banana", 4), 4);
    EXPECT_EQ(PosFromW("ana", "banana", 5), 0);
    EXPECT_EQ(PosFromW("", "banana", 1), 0);
    EXPECT_EQ(PosFromW("a", "", 1), 0);
    EXPECT_EQ(LastPosW("na", "banana"), 5);
    EXPECT_EQ(LastPosW("x", "banana"), 0);
    EXPECT_EQ(LastPosW("", "banana"), 0);
    EXPECT_EQ(LastPosW("a", ""), 0);
}

// Each case is text, prefix and expected result. A prefix equal to the whole text counts, a longer
// one does not, and so does not one that differs only in case.
TEST(GeneralTxt, PrefixTestsAreCaseSensitiveAndFalseForEmptyTexts) {
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"abc", "ab", true}, {"abc", "abc", true}, {"ab", "abc", false},
        {"", "a", false},    {"a", "", false},     {"Abc", "ab", false},
    };
    for (const auto& [text, prefix, expected] : cases) {
        EXPECT_EQ(IsPrefix(text, prefix), expected) << text << "/" << prefix;
        EXPECT_EQ(IsPrefixW(text, prefix), expected) << text << "/" << prefix;
    }
}

// Padding only ever grows the text to the length and never cuts it. A negative length leaves the
// text as it is, and an empty text becomes all padding.
TEST(GeneralTxt, PaddingStopsAtTheLength) {
    EXPECT_EQ(PadLeftZeros("7", 3), QByteArray("007"));
    EXPECT_EQ(PadLeftZeros("1234", 3), QByteArray("1234"));
    EXPECT_EQ(PadLeftZeros("", 2), QByteArray("00"));
    EXPECT_EQ(PadLeftZeros("5", -1), QByteArray("5"));
    EXPECT_EQ(PadLeftZerosW("7", 3), QStringLiteral("007"));
    EXPECT_EQ(PadLeftZerosW("1234", 2), QStringLiteral("1234"));
    EXPECT_EQ(PadRightWithChar("ab", 4, '.'), QByteArray("ab.."));
    EXPECT_EQ(PadRightWithChar("abcde", 4, '.'), QByteArray("abcde"));
}

// Fractions are dropped, not rounded: 59.9 becomes 59. 3725 seconds is 1 h 2 min 5 s. Mode 1
// writes the hour unpadded and leaves it out when it is zero. Mode 2 pads the hour to two digits
// but also leaves out a zero hour. Mode 0 always shows hours. Mode 7 drops a zero hour as well.
// Hours are not capped, so 360000 s gives 100. NaN and infinity come out as zero times.
TEST(GeneralTxt, SecondsToTimeTextTruncatesEachPart) {
    const std::vector<std::tuple<int, double, const char*>> cases = {
        {1, 59.9, "00:59"},
        {0, 59.9, "00:00:59"},
        {1, 3725, "1:02:05"},
        {2, 3725, "01:02:05"},
        {2, 59, "00:59"},
        {0, 36000, "10:00:00"},
        {1, 360000, "100:00:00"},
        {7, 3599.99, "59:59"},
        {0, 0, "00:00:00"},
        {0, std::nan(""), "00:00:00"},
        {1, std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& [mode, seconds, expected] : cases)
        EXPECT_EQ(SecondsToTimeText(mode, seconds), QByteArray(expected)) << mode << " " << seconds;
    // The millisecond form always shows two-digit hours: 3725.5 s is 01:02:05 and 500 ms, and
    // 61.25 s is 00:01:01 and 250 ms.
    EXPECT_EQ(SecondsToTimeTextMs(3725.5), QByteArray("01:02:05.500"));
    EXPECT_EQ(SecondsToTimeTextMs(0), QByteArray("00:00:00.000"));
    EXPECT_EQ(SecondsToTimeTextMs(61.25), QByteArray("00:01:01.250"));
}

// Sets the default locale for one test and puts back the system locale on destruction, so a
// failing assertion cannot leave the locale set for later tests.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::system()); }
};

TEST(GeneralTxt, FormatByteSizeSwitchesUnitsAtPowersOf1024) {
    LocaleScope c(QLocale::c());
    const std::vector<std::tuple<int, std::uint64_t, const char*>> cases = {
        {1, 0, "0 B"},           {1, 1024, "1024 B"},
        {1, 1025, "1.0 KB"},     {1, 1048576, "1024.0 KB"},
        {1, 1048577, "1.0 MB"},  {2, 1073741824, "1024.00 MB"},
        {0, 1073741825, "1 GB"}, {1, 5ull * 1073741824 + 536870912, "5.5 GB"},
        {-3, 1536, "2 KB"},
    };
    for (const auto& [decimals, size, expected] : cases)
        EXPECT_EQ(FormatByteSize(decimals, size), QString::fromUtf8(expected)) << size;
}

// The German locale swaps the decimal point for a comma. "1024" stays ungrouped, where grouping
// would write "1.024".
TEST(GeneralTxt, FormatByteSizeUsesTheLocaleDecimalSeparatorWithoutGrouping) {
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatByteSize(1, 1025), QStringLiteral("1,0 KB"));
    EXPECT_EQ(FormatByteSize(2, 1073741824), QStringLiteral("1024,00 MB"));
}

// Output is upper case with two digits per byte, so all 256 byte values give 512 characters and
// decode back to the same bytes. A zero length or a null pointer gives an empty result.
TEST(GeneralTxt, HexTextRoundTripsEveryByte) {
    const unsigned char sample[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHex(sample, 4), QByteArray("000FA5FF"));
    EXPECT_EQ(BytesToHex(sample, 0), QByteArray());
    EXPECT_EQ(BytesToHex(nullptr, 3), QByteArray());

    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QByteArray hex = BytesToHex(all.constData(), static_cast<int>(all.size()));
    ASSERT_EQ(hex.size(), 512);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(HexToBytes(hex), all);

    unsigned char buffer[3] = {1, 2, 3};
    // Digits of either case are read. Only whole pairs are written, so buffer[2] keeps its 3.
    HexToBytes("A0b1F", buffer); // two bytes; the odd digit is left alone
    EXPECT_EQ(buffer[0], 0xA0);
    EXPECT_EQ(buffer[1], 0xB1);
    EXPECT_EQ(buffer[2], 3);
    // Non-hex characters count as zero: "zz" gives 0x00 and "1z" gives 0x10.
    EXPECT_EQ(HexToBytes("zz1z"), QByteArray("\x00\x10", 2));
}

// With the flag off, entities lose their semicolons ("&apos", "&amp"). The round trip must still
// give back every text in both modes, including texts that already look like entities or hold a
// bare "&&".
TEST(GeneralTxt, XmlEntitiesRoundTripWithAndWithoutSemicolons) {
    EXPECT_EQ(XmlEscape("a'b&c", true), QStringLiteral("a&apos;b&amp;c"));
    EXPECT_EQ(XmlUnescape("a&apos;b&amp;c", true), QStringLiteral("a'b&c"));
    EXPECT_EQ(XmlEscape("a'b&c", false), QStringLiteral("a&aposb&ampc"));
    EXPECT_EQ(XmlEscape("<\">", true), QStringLiteral("&lt;&quot;&gt;"));
    for (const char* text : {"a'b&c<d>\"e", "&lt;", "&amp;lt", "&apos", "x&&y", ""}) {
        for (bool semicolon : {true, false}) {
            const QString original = QString::fromUtf8(text);
            EXPECT_EQ(XmlUnescape(XmlEscape(original, semicolon), semicolon), original)
                << text << " " << semicolon;
        }
    }
}

// After a "://" the split is at the first scheme separator only: the folder is the scheme, and
// everything after it, even later slashes or "://", is the file name. Otherwise the split is at
// the last slash. A trailing slash gives an empty name, and a text without a slash is all name.
TEST(GeneralTxt, UrlOrPathSplitsAddressesAndPaths) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"mms://server/x.mp3", "server/x.mp3", "mms://"},
        {"http://host/a://b", "host/a://b", "http://"},
        {"//server/share/x.avi", "x.avi", "//server/share/"},
        {"/home/u/Movie.avi", "Movie.avi", "/home/u/"},
        {"/home/u/", "", "/home/u/"},
        {"file.avi", "file.avi", ""},
        {"", "", ""},
    };
    for (const auto& [text, fileName, folder] : cases) {
        EXPECT_EQ(GetUrlOrPathFileName(text), QString::fromUtf8(fileName)) << text;
        EXPECT_EQ(GetUrlOrPathFolder(text), QString::fromUtf8(folder)) << text;
    }
    EXPECT_EQ(SlashToBackslash("a/b//c"), QStringLiteral("a\\b\\\\c"));
}

// "+" becomes a blank. Escapes take hex digits of either case. "%00" yields one real NUL byte
// rather than ending the result.
TEST(GeneralTxt, UrlDecodeTurnsEscapesIntoBytes) {
    EXPECT_EQ(UrlDecode("a%20b+c"), QByteArray("a b c"));
    EXPECT_EQ(UrlDecode("%41%4a%4A%c3%A4"), QByteArray("AJJ\xc3\xa4"));
    EXPECT_EQ(UrlDecode("%00"), QByteArray(1, '\0'));
    EXPECT_EQ(UrlDecode(""), QByteArray());
}

// Escapes cut short at the end and escapes with a non-hex digit, including a blank, raise
// EConvertError with this message. ADD_FAILURE marks the case where nothing was raised.
TEST(GeneralTxt, UrlDecodeRaisesForCutOrBadEscapes) {
    for (const char* text : {"a%2", "%", "%4", "abc%", "%G0", "%0G", "% 1"}) {
        try {
            UrlDecode(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid hex digit in URL") << text;
        }
    }
}

// The first two expectations pin the mask. With key 0, the low bit of the first byte flips (0x41
// to 0x40). With key 0xFF, the first zero byte stays and the second gets its low bit. The 700-byte
// text must change under each key and come back when scrambled twice.
TEST(GeneralTxt, XorScrambleTextIsItsOwnInverse) {
    EXPECT_EQ(XorScrambleText(0, "A"), QByteArray("\x40"));
    EXPECT_EQ(XorScrambleText(0xFF, QByteArray("\x00\x00", 2)), QByteArray("\x00\x01", 2));
    EXPECT_EQ(XorScrambleText(7, ""), QByteArray());
    QByteArray text;
    for (int i = 0; i < 700; ++i) text.append(static_cast<char>(i * 37));
    for (int key : {0, 1, 128, 255}) {
        const QByteArray scrambled = XorScrambleText(static_cast<std::uint8_t>(key), text);
        EXPECT_NE(scrambled, text);
        EXPECT_EQ(XorScrambleText(static_cast<std::uint8_t>(key), scrambled), text);
    }
}

// An image with an active painter in a monospaced font: every character is CharWidth() wide.
class PainterTest : public testing::Test {
protected:
    // The image is filled white so that InkBox can treat any other pixel as ink.
    void SetUp() override {
        image_ = QImage(400, 60, QImage::Format_ARGB32);
        image_.fill(Qt::white);
        painter_ = std::make_unique<QPainter>(&image_);
        // The Monospace hint lets another fixed-width font stand in when this one is absent. The
        // checks below still reject any font that is not monospaced.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(12);
        font.setStyleHint(QFont::Monospace);
        font.setHintingPreference(QFont::PreferFullHinting); // whole-pixel advances
        painter_->setFont(font);
        painter_->setPen(Qt::black);
        const QFontMetrics metrics = painter_->fontMetrics();
        // All expected widths in the fixture's tests are multiples of this advance. The assertions
        // fail the test in SetUp if the strings those tests use are not exactly that many
        // characters wide.
        charWidth_ = metrics.horizontalAdvance(u'0');
        ASSERT_GE(charWidth_, 4);
        for (const char* text : {" ", "a", ".", "...", "Heroine Theme.mp3", "... abcdefghij"})
            ASSERT_EQ(metrics.horizontalAdvance(QString::fromUtf8(text)),
                      charWidth_ * static_cast<int>(strlen(text)))
                << "the font is not monospaced: " << text;
    }

    int CharWidth() const { return charWidth_; }
    QPainter& Painter() { return *painter_; }

    // image_ is declared before painter_, so painter_ is destroyed first and ends its painting
    // while the image still exists.
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    int charWidth_ = 0;
};

// Widths come from the painter's current font, and the height is the font's line height, not the
// height of the ink.
TEST_F(PainterTest, TextMeasuresComeFromThePainterFont) {
    EXPECT_EQ(GetTextWidthW("abcd", Painter()), 4 * CharWidth());
    EXPECT_EQ(GetTextWidthW("", Painter()), 0);
    const QSize size = GetTextSizeW("abc", Painter());
    EXPECT_EQ(size.width(), 3 * CharWidth());
    EXPECT_EQ(size.height(), Painter().fontMetrics().height());
}

// The box of pixels that are not white, in image coordinates.
QRect InkBox(const QImage& image) {
    // Unites a 1×1 rectangle for each non-white pixel, so the box stays empty when nothing was
    // drawn.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(PainterTest, TextOutTransparentDrawsFromTheTopLeftWithoutBackground) {
    // An opaque blue background is set first, so a helper that painted backgrounds would leave
    // blue pixels that the loop below catches.
    Painter().setBackgroundMode(Qt::OpaqueMode);
    Painter().setBackground(Qt::blue);
    EXPECT_TRUE(TextOutTransparent(10, 20, "Hg", Painter()));
    const int lineHeight = Painter().fontMetrics().height();
    // The painter is ended before the pixels are read, so all drawing has reached the image.
    Painter().end();
    const QRect ink = InkBox(image_);
    ASSERT_FALSE(ink.isEmpty());
    // The given y is the top of the text, not its baseline, so the ink lies between 20 and 20 plus
    // one line height.
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.bottom(), 20 + lineHeight);
    EXPECT_GE(ink.left(), 10);
    for (int y = 0; y < image_.height(); ++y)
        for (int x = 0; x < image_.width(); ++x)
            ASSERT_NE(image_.pixel(x, y), qRgb(0, 0, 255)) << "background painted";
    // A painter that was never begun makes the call fail and return false.
    QPainter inactive;
    EXPECT_FALSE(TextOutTransparent(0, 0, "x", inactive));
}

TEST_F(PainterTest, DrawAlignedTextPlacesAndClipsTheText) {
    const QRect rect(20, 5, 200, 30);
    const QString text = QStringLiteral("HHHH");
    const int w = 4 * CharWidth();
    struct Case {
        int alignment;
        int expectedX;
    };
    // Each case is an alignment and the x where the text must start. Alignment 0 starts at the
    // left edge plus the 7. Alignment 1 centres without the 7: with 7-pixel characters, w = 28 and
    // x = 20 + 86 = 106. Alignment 2 ends 3 pixels in from the right edge, also ignoring the 7.
    for (const Case c : {Case{0, 20 + 7}, Case{1, 20 + (200 - w) / 2}, Case{2, 220 - w - 3}}) {
        QImage drawn(400, 60, QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        QImage expected = drawn;
        {
            QPainter p(&drawn);
            p.setFont(Painter().font());
            DrawAlignedText(p, rect, 7, c.alignment, text, 4);
        }
        {
            QPainter p(&expected);
            p.setFont(Painter().font());
            // The reference draws at rect top 5 plus the offset 4 plus the ascent as baseline, and
            // the two images must match pixel for pixel.
            p.drawText(c.expectedX, 5 + 4 + p.fontMetrics().ascent(), text);
        }
        EXPECT_EQ(drawn, expected) << "alignment " << c.alignment;
        EXPECT_FALSE(InkBox(drawn).isEmpty());
    }

    QImage other(400, 60, QImage::Format_ARGB32);
    other.fill(Qt::white);
    {
        QPainter p(&other);
        p.setFont(Painter().font());
        // Alignment 3 must draw nothing, because the ink check below admits only the small
        // rectangle.
        DrawAlignedText(p, rect, 0, 3, text, 0);
        // Eight characters in a rectangle three characters wide and 8 pixels high must be clipped
        // to it.
        DrawAlignedText(p, QRect(50, 10, 3 * CharWidth(), 8), 0, 0, QStringLiteral("WWWWWWWW"), 0);
    }
    const QRect ink = InkBox(other);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRect(50, 10, 3 * CharWidth(), 8).contains(ink)) << "drawn outside the rectangle";
}

// Mode 1 keeps as many leading characters as fit, so 4.5 characters of width give four. At width 0
// a longer text still keeps its first character, while a one-character text gives nothing.
TEST_F(PainterTest, FitTextCutsTheEndInModeOne) {
    const int cw = CharWidth();
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 10 * cw, 1), QStringLiteral("abcdefghij"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 4 * cw, 1), QStringLiteral("abcd"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 4 * cw + cw / 2, 1), QStringLiteral("abcd"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 0, 1), QStringLiteral("a"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "a", 0, 1), QString());
    EXPECT_EQ(FitTextToWidthW(Painter(), "", -1, 1), QString());
}

// Mode 2 keeps the tail behind "... ": at 8 characters that is four dots-and-blank plus "ghij".
// Even at width 0 one tail character stays, but a one-character text gives nothing. Text that fits
// is returned unchanged.
TEST_F(PainterTest, FitTextCutsTheStartBehindDotsInModeTwo) {
    const int cw = CharWidth();
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 8 * cw, 2), QStringLiteral("... ghij"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", 0, 2), QStringLiteral("... j"));
    EXPECT_EQ(FitTextToWidthW(Painter(), "a", 0, 2), QString());
    EXPECT_EQ(FitTextToWidthW(Painter(), "abc", 3 * cw, 2), QStringLiteral("abc"));
}

// In other modes, text that fits is returned, and text that does not fit gives an empty result.
TEST_F(PainterTest, FitTextGivesNothingInOtherModes) {
    EXPECT_EQ(FitTextToWidthW(Painter(), "abcdefghij", CharWidth(), 3), QString());
    EXPECT_EQ(FitTextToWidthW(Painter(), "abc", 100 * CharWidth(), 3), QStringLiteral("abc"));
}

TEST_F(PainterTest, FitTextAbbreviatesInModeZero) {
    const int cw = CharWidth();
    struct Case {
        const char* text;
        int chars;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // inner vowels go (e of "Theme", h of "Theme", then i of "Heroine"); the "e" before the
        // blank and the letters next to the extension stay
        {"Heroine Theme.mp3", 14, "Herone Tme.mp3"},
        // nothing to drop: the middle is cut, the step widening the budgets until the tail is gone
        {"1234567890123456789012345", 10, "12345..."},
        {"Heroine Theme.mp3", 17, "Heroine Theme.mp3"},
        {"abcd", 2, "abcd"}, // shorter than five characters: left as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitTextToWidthW(Painter(), c.text, c.chars * cw, 0),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// Outside its preconditions (a width below one character, no character before the extension)
// mode 0 still ends, with a text that fits or is shorter than five characters.
TEST_F(PainterTest, FitTextModeZeroEndsForEveryWidth) {
    // The fixed seed makes a failure repeat. The alphabet holds dots, slashes and blanks to build
    // extensions and path parts. Widths run from −5 to 45 characters and lengths from 0 to 40.
    std::mt19937 random(7);
    const QString alphabet = QStringLiteral("aehioxyz _./");
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> width(-5, 45);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i) text.append(alphabet.at(pick(random)));
        const int maxWidth = width(random) * CharWidth();
        for (int mode : {0, 1, 2}) {
            const QString result = FitTextToWidthW(Painter(), text, maxWidth, mode);
            const bool fits = GetTextWidthW(result, Painter()) <= maxWidth;
            // Mode 0 must fit or be shorter than five characters. Modes 1 and 2 may reach five, as
            // "... j" does at width 0.
            if (mode == 0)
                ASSERT_TRUE(fits || result.size() < 5) << text.toStdString() << " " << maxWidth;
            else
                ASSERT_TRUE(fits || result.size() <= 5) << text.toStdString() << " " << mode;
        }
    }
    // These names put their dot first, right after a slash, or after a single character, so
    // nothing stands before the extension to drop. At width 0 each must still end below five
    // characters.
    for (const char* text : {".hidden-name-here", "a.b", "ab.c", "/.x", "x/.config"})
        EXPECT_LT(FitTextToWidthW(Painter(), text, 0, 0).size(), 5) << text;
}

// The byte variant takes UTF-8. Four two-byte characters give the 8 bytes of "äöüä", so a cut
// never splits a character.
TEST_F(PainterTest, AnsiFitKeepsWholeCharacters) {
    const QByteArray text = QStringLiteral("äöüäöüäöü").toUtf8();
    const QByteArray fitted = FitTextToWidth(Painter(), text, 4 * CharWidth(), 1);
    EXPECT_EQ(fitted, QStringLiteral("äöüä").toUtf8());
    EXPECT_EQ(FitTextToWidth(Painter(), "abc", 3 * CharWidth(), 0), QByteArray("abc"));
    EXPECT_EQ(FitTextToWidth(Painter(), "abcdefghij", 8 * CharWidth(), 2), QByteArray("... ghij"));
}

// Runs act on the modal query box as soon as it is up; closes any query box left when it never
// becomes the modal widget, so that a failing test cannot hang.
void ActOnQueryBox(const std::function<void(TPassForm&)>& act, int triesLeft) {
    // Checks every 10 ms, for at most triesLeft rounds, whether a TPassForm is the active modal
    // widget, and acts on it once.
    if (auto* form = qobject_cast<TPassForm*>(QApplication::activeModalWidget())) {
        act(*form);
        return;
    }
    if (triesLeft > 0) {
        QTimer::singleShot(10, [act, triesLeft] { ActOnQueryBox(act, triesLeft - 1); });
        return;
    }
    // After the last try, every query box still open is ended with done(0), so the blocking dialog
    // call returns and the test can go on.
    ADD_FAILURE() << "no query box showed";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TPassForm*>(w)) form->done(0);
}

// The timer only fires once an event loop runs, which here is the dialog's own modal loop. So this
// must be called before the dialog call, which blocks until the box ends. The 500 tries give about
// five seconds.
void WhenQueryBoxShows(const std::function<void(TPassForm&)>& act) {
    QTimer::singleShot(0, [act] { ActOnQueryBox(act, 500); });
}

QLineEdit* EditOf(TPassForm& form) {
    return form.findChild<QLineEdit*>(QStringLiteral("PassEdit"));
}

// Delivers only a key press, straight to the given widget without going through focus. No release
// is sent.
void SendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// The width argument sets the box width. The edit box spans 540 − 2 × 6 = 528, OK sits 4 pixels
// from the right edge (540 − 75 − 4 = 461), and Cancel sits at the left. Ending with mrCancel must
// make the call return false.
TEST(QueryDialogs, InputBoxIsBuiltToItsMeasures) {
    WhenQueryBoxShows([](TPassForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("URL (http://radio/x.pls)"));
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(form.size(), QSize(540, 100));
        QLineEdit* edit = EditOf(form);
        auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelButton"));
        ASSERT_TRUE(edit && ok && cancel);
        EXPECT_EQ(edit->geometry(), QRect(6, 8, 528, 57));
        EXPECT_EQ(ok->geometry(), QRect(540 - 75 - 4, 71, 75, 25));
        EXPECT_EQ(cancel->geometry(), QRect(6, 69, 75, 25));
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(form.focusWidget(), edit);
        form.done(mrCancel);
    });
    QString text;
    EXPECT_FALSE(InputQueryDialog(QStringLiteral("URL (http://radio/x.pls)"), text, 540));
}

// Without a width argument the box is 220 wide, with 73-pixel buttons (OK at 220 − 73 − 4 = 143).
// Return in the edit box accepts and copies its text out.
TEST(QueryDialogs, PasswordBoxMasksItsEntry) {
    WhenQueryBoxShows([](TPassForm& form) {
        EXPECT_EQ(form.size(), QSize(220, 100));
        QLineEdit* edit = EditOf(form);
        auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelButton"));
        ASSERT_TRUE(edit && ok && cancel);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
                  '*');
        EXPECT_EQ(ok->geometry(), QRect(220 - 73 - 4, 71, 73, 25));
        EXPECT_EQ(cancel->geometry(), QRect(6, 69, 73, 25));
        edit->setText(QStringLiteral("s3cret"));
        SendKey(edit, Qt::Key_Return);
    });
    QString text;
    EXPECT_TRUE(PasswordQueryDialog(QStringLiteral("Enter Password"), text));
    EXPECT_EQ(text, QStringLiteral("s3cret"));
}

// How the box is ended, and what the call must give back.
struct Ending {
    // Shown in failure messages to tell the runs apart.
    const char* name;
    std::function<void(TPassForm&)> end;
    // The result the dialog call must give.
    bool accepted;
};

TEST(QueryDialogs, OkEnterCancelAndEscapeGiveTheirResults) {
    auto button = [](const char* name) {
        return [name](TPassForm& form) {
            form.findChild<QPushButton*>(QString::fromUtf8(name))->click();
        };
    };
    auto key = [](int k, const char* target) {
        return [k, target](TPassForm& form) {
            const QString name = QString::fromUtf8(target);
            // The form is matched by its own object name because findChild searches only its
            // children.
            SendKey(form.objectName() == name ? &form : form.findChild<QWidget*>(name), k);
        };
    };
    const std::vector<Ending> endings = {
        {"OK button", button("OKButton"), true},
        {"Cancel button", button("CancelButton"), false},
        {"Enter in the edit box", key(Qt::Key_Return, "PassEdit"), true},
        {"keypad Enter", key(Qt::Key_Enter, "PassEdit"), true},
        {"Escape in the edit box", key(Qt::Key_Escape, "PassEdit"), false},
        {"Enter on the Cancel button", key(Qt::Key_Return, "CancelButton"), true},
        {"Escape on the OK button", key(Qt::Key_Escape, "OKButton"), false},
        {"Escape on the form", key(Qt::Key_Escape, "PassForm"), false},
        {"closing the window", [](TPassForm& form) { form.close(); }, false},
    };
    // Nine endings times two dialogs give 18 runs, each with its own scheduled action.
    for (const Ending& ending : endings) {
        for (bool password : {false, true}) {
            WhenQueryBoxShows([&ending](TPassForm& form) {
                EditOf(form)->setText(QStringLiteral("typed text"));
                ending.end(form);
            });
            QString text = QStringLiteral("before");
            const bool accepted = password ? PasswordQueryDialog(QStringLiteral("P"), text)
                                           : InputQueryDialog(QStringLiteral("I"), text, 300);
            EXPECT_EQ(accepted, ending.accepted) << ending.name << " password=" << password;
            // A rejected box empties the text rather than leaving "before".
            EXPECT_EQ(text, ending.accepted ? QStringLiteral("typed text") : QString())
                << ending.name;
        }
    }
}

} // namespace
