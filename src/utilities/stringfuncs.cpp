/*
 * Stateless text and number helpers. SplitString, SplitStringA and GetDelimitedField share one
 * template split rule, and the three join functions share one template join. TextToFloat maps
 * either decimal mark to "." before parsing with the C locale, and raises EConvertError through
 * one helper. The other routines read only their arguments, or a static table in the case of
 * CharsetToCodePage.
 */
#include "utilities/stringfuncs.h"

#include "utilities/converterror.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The split rule shared by the wide and ANSI forms: every piece before a separator, then the rest
// when it is not empty.
template <class Text, class Char, class List>
void SplitInto(const Text& text, Char separator, List& list) {
    qsizetype start = 0;
    // Each search starts one past the last separator found. For "a,b," it appends "a" and "b",
    // then finds nothing more with start equal to the size, so no empty tail is added; ",a" gives
    // an empty first piece, then "a".
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        list.append(text.mid(start, at - start));
        start = at + 1;
    }
    if (start < text.size()) list.append(text.mid(start));
}

template <class Text, class List, class Char> Text JoinWith(const List& list, Char separator) {
    Text result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The separator goes before every item but the first, so an empty list gives an empty text
        // and a one-item list gives that item alone.
        if (i > 0) result += separator;
        result += list[i];
    }
    return result;
}

// One hexadecimal digit of either case as 0..15; -1 for any other character, which
// FourCCFromGuidText treats as the end of the code.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

[[noreturn]] void ThrowNotAFloat(const QByteArray& text) {
    // The message quotes the text as the caller passed it, before any change of decimal mark.
    throw EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
}

} // namespace

void SplitString(const QString& text, QChar separator, QStringList& list) {
    SplitInto(text, separator, list);
}

void SplitStringA(const QByteArray& text, char separator, QList<QByteArray>& list) {
    SplitInto(text, separator, list);
}

QString GetDelimitedField(const QString& text, QChar separator, int index) {
    if (index < 0) return {};
    QStringList pieces;
    SplitString(text, separator, pieces);
    // The whole text is split on every call, whatever the index.
    return index < pieces.size() ? pieces[index] : QString();
}

QString JoinStrings(const QStringList& list, QChar separator) {
    return JoinWith<QString>(list, separator);
}

QByteArray JoinStringsToAnsi(const QStringList& list, QChar separator) {
    return JoinStrings(list, separator).toUtf8();
}

QByteArray JoinStringsA(const QList<QByteArray>& list, char separator) {
    return JoinWith<QByteArray>(list, separator);
}

void SplitQuotedText(const QString& text, QChar delimiter, QChar quote, QStringList& list) {
    list.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Blanks and control characters, the NUL included, separate items and are never part of one.
    const auto isBlank = [&](qsizetype i) { return text[i].unicode() <= u' '; };
    const auto skipBlanks = [&] {
        while (p < n && isBlank(p)) ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        // Quoted item: the opening quote is skipped. A quote followed by another adds one quote
        // and goes on, a lone quote ends the item, and reaching the end without one keeps what was
        // read.
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // An unquoted item may be empty when the text goes on with the delimiter, so "a,,b"
            // gives a, an empty item and b.
            const qsizetype start = p;
            while (p < n && !isBlank(p) && text[p] != delimiter) ++p;
            item = text.mid(start, p - start);
        }
        list.append(item);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // Only a delimiter that is literally the last character adds the empty item. "a, "
            // gives just a, because skipping the trailing blank ends the loop.
            if (p + 1 == n) list.append(QString());
            ++p;
            skipBlanks();
        }
    }
}

QString FormatFileCount(int count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

bool IsTrueText(const QByteArray& text) {
    // Any text containing those four letters counts, so "TRUE" and "untrue" both give true.
    return text.toLower().contains("true");
}

QByteArray CleanInfoText(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are tested before the 0x8A mapping, so the line feed it produces is kept
        // even though it is below 32.
        if (byte < 32 || byte == 0x86 || byte == 0x87) continue;
        result += byte == 0x8A ? '\n' : c;
    }
    return result;
}

QByteArray FourCCFromGuidText(const QByteArray& text) {
    QByteArray code;
    // The pairs start at the second character, right after the opening brace.
    for (qsizetype at = 1; at <= 7 && at + 1 < text.size(); at += 2) {
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) break;
        code.prepend(static_cast<char>(high << 4 | low));
    }
    return code;
}

double TextToFloat(const QByteArray& text) {
    if (text.isEmpty()) return 0;
    // Any separator other than "," is treated as ".", so that settings and definition files read
    // alike in every locale.
    const bool commaLocale = QLocale().decimalPoint() == QLatin1Char(',');
    const char mark = commaLocale ? ',' : '.';
    const char other = commaLocale ? '.' : ',';
    QByteArray number = text;
    // Only the first mark of the other kind becomes the locale's mark, and a second one throws. In
    // a "." locale "1,5" becomes "1.5", while "1,000.5" becomes "1.000.5", which the parse below
    // rejects.
    if (const qsizetype at = number.indexOf(other); at >= 0) number[at] = mark;
    if (number.contains(other)) ThrowNotAFloat(text);
    number.replace(mark, '.');

    QLocale ascii = QLocale::c();
    ascii.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = ascii.toDouble(QString::fromUtf8(number), &ok);
    // Text that does not parse is rejected, and so are results that parse but are not finite.
    if (!ok || !std::isfinite(value)) ThrowNotAFloat(text);
    return value;
}

QByteArray ColorToHexText(TColor colour) {
    // Red, green and blue are packed into one 24-bit number first: red 0, green 0x12, blue 0x34
    // gives 0x1234, printed "1234" and padded to "001234".
    return QByteArray::number(colour.Red() << 16 | colour.Green() << 8 | colour.Blue(), 16)
        .rightJustified(6, '0')
        .toUpper();
}

int VolumeToAttenuation(int volume) {
    volume = std::clamp(volume, 0, 100);
    // Silence gets the fixed floor instead of log10(0). A volume of 10 gives round(2000 * -1) =
    // -2000, and 100 gives 0.
    if (volume == 0) return -10000;
    return static_cast<int>(std::lround(2000.0 * std::log10(volume / 100.0)));
}

int ClampInt(int value, int low, int high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

void SwapInts(int& a, int& b) {
    std::swap(a, b);
}

std::int32_t FloatToFixed16(double value) {
    // Comparisons with NaN fail, so the clamp below would pass it through; it is caught here
    // instead.
    if (std::isnan(value)) return 0;
    constexpr double lowest = -32768.0;
    constexpr double highest = 32768.0 - 1.0 / 65536.0;
    value = std::clamp(value, lowest, highest);
    const double whole = std::trunc(value);
    // Both parts truncate toward zero and keep the sign. For -1.5, whole is -1 and fraction is
    // -32768, so the sum is -65536 - 32768 = -98304 (0xFFFE8000).
    const double fraction = std::trunc((value - whole) * 65536.0);
    // The sum is formed in 64 bits. The clamp keeps it between -2147483648 (for -32768) and
    // 2147483647 (32767 * 65536 + 65535).
    return static_cast<std::int32_t>(static_cast<std::int64_t>(whole) * 65536 +
                                     static_cast<std::int64_t>(fraction));
}

double Fixed16ToFloat(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // For 0xFFFE8000 the high half 0xFFFE is -2 and the low half 0x8000 adds 0.5, giving back
    // -1.5.
    return static_cast<std::int16_t>(bits >> 16) + (bits & 0xFFFF) / 65536.0;
}

UINT CharsetToCodePage(int charset) {
    struct Row {
        int charset;
        UINT codePage;
    };
    static constexpr Row table[] = {
        {0, 1252},   // ANSI_CHARSET
        {1, 65001},  // DEFAULT_CHARSET: the system's ANSI code page, UTF-8 on this platform
        {2, 42},     // SYMBOL_CHARSET
        {77, 10000}, // MAC_CHARSET
        {128, 932},  // SHIFTJIS_CHARSET
        {129, 949},  // HANGEUL_CHARSET
        {130, 1361}, // JOHAB_CHARSET
        {134, 936},  // GB2312_CHARSET
        {136, 950},  // CHINESEBIG5_CHARSET
        {161, 1253}, // GREEK_CHARSET
        {162, 1254}, // TURKISH_CHARSET
        {163, 1258}, // VIETNAMESE_CHARSET
        {177, 1255}, // HEBREW_CHARSET
        {178, 1256}, // ARABIC_CHARSET
        {186, 1257}, // BALTIC_CHARSET
        {204, 1251}, // RUSSIAN_CHARSET
        {222, 874},  // THAI_CHARSET
        {238, 1250}, // EASTEUROPE_CHARSET
        {255, 437},  // OEM_CHARSET
    };
    // Linear search in which the first row with the character set wins.
    for (const Row& row : table)
        if (row.charset == charset) return row.codePage;
    return 0;
}
