/*
 * Parses parameter lines such as name(a, "b, c", d) in QString and QByteArray forms through shared
 * templates; the Code, Find and FindLast overloads give those templates one view of either string
 * type. GetParam returns the nth parameter, switching to a quote-aware scan when a double quote
 * follows "(", and GetParamCount counts parameters the same way; ParamKey and ParamValue split
 * key=value. GetParamListText and EvalIntExpression first pass text through the skin macro
 * expander, a function-local static set by SetSkinMacroExpander and skipped while empty. The rest
 * converts hexadecimal text, replaces text ignoring case and reads a file's first parameter line.
 */
#include "utilities/parseunit.h"

#include "utilities/converterror.h"

#include <QFile>

#include <cstdint>
#include <limits>
#include <utility>

namespace {

SkinMacroExpander& Expander() {
    // Function-local static, so it is constructed on first use whatever the static initialisation
    // order.
    static SkinMacroExpander expander;
    return expander;
}

QByteArray ExpandSkinMacrosAnsi(const QByteArray& text) {
    const SkinMacroExpander& expand = Expander();
    // An empty expander leaves the text unchanged.
    return expand ? expand(text) : text;
}

// The twins share one implementation over the character code at a 0-based index.
char16_t Code(const QString& s, qsizetype i) {
    return s.at(i).unicode();
}
char16_t Code(const QByteArray& s, qsizetype i) {
    // Bytes are read as unsigned, so values above 127 compare as positive codes.
    return static_cast<unsigned char>(s.at(i));
}

qsizetype Find(const QString& s, char c, qsizetype from) {
    return s.indexOf(QLatin1Char(c), from);
}
qsizetype Find(const QByteArray& s, char c, qsizetype from) {
    return s.indexOf(c, from);
}
qsizetype FindLast(const QString& s, char c) {
    return s.lastIndexOf(QLatin1Char(c));
}
qsizetype FindLast(const QByteArray& s, char c) {
    return s.lastIndexOf(c);
}

// Cuts blanks (spaces only) at both ends; a text of blanks only keeps one blank.
template <typename S> S TrimBlanks(const S& s) {
    const qsizetype size = s.size();
    qsizetype begin = 0;
    while (begin < size && Code(s, begin) == u' ') ++begin;
    // A text of blanks only returns one blank; empty input returns empty, since left(1) of an
    // empty text is empty.
    if (begin == size) return s.left(1);
    qsizetype end = size - 1;
    while (Code(s, end) == u' ') --end;
    return s.mid(begin, end - begin + 1);
}

// n counts from 1; anything below 1 yields empty.
template <typename S> S GetParamOf(int n, const S& line, bool trim) {
    if (n < 1) return S();
    const qsizetype open = Find(line, '(', 0);
    // The last ")" is taken so parentheses inside parameters stay in the list.
    const qsizetype close = FindLast(line, ')');
    if (open < 0 || close < 0) return S();
    const qsizetype size = line.size();
    const qsizetype first = open + 1; // the list runs from first to last (0-based, inclusive)
    const qsizetype last = close - 1;
    // The mode is chosen once for the whole line, so a quote in any later parameter switches every
    // lookup to the quote-aware scan.
    const bool quoteMode = Find(line, '"', first) >= 0;

    qsizetype start = -1;
    qsizetype end = -1; // inclusive
    if (!quoteMode) {
        if (n == 1) {
            start = first;
        } else {
            int counter = 1;
            for (qsizetype i = first; i <= last; ++i) {
                // The counter holds the number of the parameter being entered; for "f(a,b,c)" and
                // n 3 the second comma sets it to 3 and start to the "c".
                if (Code(line, i) == u',' && ++counter == n) {
                    start = i + 1;
                    break;
                }
            }
            if (start < 0) return S();
        }
        // A comma behind the last ")" still ends the parameter.
        const qsizetype comma = Find(line, ',', start);
        end = comma >= 0 ? comma - 1 : last;
    } else {
        bool quoted = false;
        if (n == 1) {
            start = first;
            quoted = first < size && Code(line, first) == u'"';
        } else {
            bool inside = false;
            int counter = 1;
            for (qsizetype i = first; i <= last; ++i) {
                const char16_t c = Code(line, i);
                const bool nextIsQuote = i + 1 < size && Code(line, i + 1) == u'"';
                // While inside is set, commas belong to a quoted text; for "f("a,b",c)" and n 2
                // the quote before "b" clears inside and the following comma starts "c".
                if (i == first && c == u'"') {
                    // An opening quote at the start of the list; a quote right after it closes an
                    // empty quoted text, as it does for a quote opened after a comma.
                    inside = !nextIsQuote;
                } else if (c == u',' && i + 1 < size && !inside) {
                    ++counter;
                    if (nextIsQuote) inside = true;
                } else if (inside && i + 1 < size) {
                    if (nextIsQuote) inside = false;
                }
                if (counter == n) {
                    start = i + 1;
                    break;
                }
            }
            if (start < 0) return S();
            // The parameter is quoted when the comma that reached n was followed by a quote.
            quoted = inside;
        }
        if (quoted) {
            // The search starts after the opening quote, and the closing quote is kept in the
            // range so both are stripped below.
            const qsizetype quote = Find(line, '"', start + 1);
            end = quote >= 0 ? quote : last;
        } else {
            const qsizetype comma = Find(line, ',', start);
            end = comma >= 0 ? comma - 1 : last;
        }
    }
    // An empty parameter, as the second of "f(a,,b)", gives end = start - 1 and yields empty.
    if (end < start) return S();

    S param = line.mid(start, end - start + 1);
    const qsizetype length = param.size();
    // A parameter of one lone quote has length 1 and becomes empty.
    if (Code(param, 0) == u'"' && Code(param, length - 1) == u'"')
        param = length >= 2 ? param.mid(1, length - 2) : S();
    if (trim && Find(param, ' ', 0) >= 0) param = TrimBlanks(param);
    return param;
}

template <typename S> int GetParamCountOf(const S& line) {
    const qsizetype size = line.size();
    // Without quotes, every comma in the line counts, those outside the parentheses included, and
    // an empty line gives 1.
    if (Find(line, '"', 0) < 0) return static_cast<int>(line.count(',')) + 1;
    bool inside = false;
    int commas = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = Code(line, i);
        const bool hasNext = i + 1 < size;
        const bool nextIsQuote = hasNext && Code(line, i + 1) == u'"';
        if (i == 0 && c == u'"') {
            // As in GetParam: a quote right after the opening one closes an empty quoted text.
            inside = !nextIsQuote;
        } else if (c == u'(' && hasNext && !inside) {
            if (nextIsQuote) inside = true;
        } else if (c == u',' && hasNext && !inside) {
            ++commas;
            if (nextIsQuote) inside = true;
        } else if (inside) {
            if (nextIsQuote) inside = false;
        }
    }
    return commas + 1;
}

template <typename S> S ParamValueOf(const S& param, bool trim) {
    const qsizetype equals = Find(param, '=', 0);
    S value = equals >= 0 ? param.mid(equals + 1) : param;
    // Blanks anywhere in the parameter, the key included, trigger trimming of the value.
    if (trim && Find(param, ' ', 0) >= 0) value = TrimBlanks(value);
    return value;
}

// A decimal integer with an optional sign, nothing else; false when it is none or exceeds int.
bool DecimalToInt(const QByteArray& text, std::int64_t& value) {
    qsizetype i = 0;
    bool negative = false;
    // One sign character is consumed; a lone sign fails on the next check.
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+')) negative = text.at(i++) == '-';
    if (i == text.size()) return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stops once past int max + 1, which lets -2147483648 through and keeps long digit runs
        // from overflowing 64 bits.
        if (v > std::int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    value = negative ? -v : v;
    // Catches +2147483648, which passed the loop bound.
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// A sum or difference of two ints can leave int, as 2147483647 - (-1) does; such results become 0.
int IntOrZero(std::int64_t value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

// Lower-cases code unit by code unit, so that positions in the copy are positions in the original.
QString LowerKeepingPositions(const QString& s) {
    QString lower(s);
    for (QChar& c : lower) c = c.toLower();
    return lower;
}

} // namespace

bool IsParamLine(const QByteArray& line) {
    if (line.isEmpty()) return false;
    const char c = line.at(0);
    // Lines starting with "/", "#" or ";" are comments; an empty line is not a parameter line.
    return c != '/' && c != '#' && c != ';';
}

QString GetParam(int n, const QString& line, bool trim) {
    return GetParamOf(n, line, trim);
}
QByteArray GetParamA(int n, const QByteArray& line, bool trim) {
    return GetParamOf(n, line, trim);
}

int GetParamCount(const QString& line) {
    return GetParamCountOf(line);
}
int GetParamCountA(const QByteArray& line) {
    return GetParamCountOf(line);
}

QByteArray ParamKey(const QByteArray& param) {
    const qsizetype equals = param.indexOf('=');
    if (equals < 0) return QByteArray();
    // The key is always trimmed; with no "=" the result is empty.
    return TrimBlanks(param.left(equals));
}

QString ParamValue(const QString& param, bool trim) {
    return ParamValueOf(param, trim);
}
QByteArray ParamValueA(const QByteArray& param, bool trim) {
    return ParamValueOf(param, trim);
}

QByteArray GetParamListText(const QByteArray& line) {
    const QByteArray expanded = ExpandSkinMacrosAnsi(line);
    const qsizetype open = expanded.indexOf('(');
    const qsizetype close = expanded.lastIndexOf(')');
    // Empty when a ")" is missing or precedes the first "("; "f(a(b))" yields "a(b)".
    if (open < 0 || close <= open) return QByteArray();
    return expanded.mid(open + 1, close - open - 1);
}

int EvalIntExpression(const QByteArray& text) {
    const QByteArray expanded = ExpandSkinMacrosAnsi(text);
    std::int64_t a = 0;
    std::int64_t b = 0;
    // A minus at the first position is the sign of a plain number.
    const qsizetype minus = expanded.indexOf('-', 1);
    if (minus >= 0) {
        // Only one operator is supported, and minus is tried first: "1+2-3" splits into "1+2" and
        // "3", the left part fails, and the result is 0.
        if (!DecimalToInt(expanded.left(minus), a) || !DecimalToInt(expanded.mid(minus + 1), b))
            return 0;
        return IntOrZero(a - b);
    }
    const qsizetype plus = expanded.indexOf('+');
    if (plus >= 0) {
        if (!DecimalToInt(expanded.left(plus), a) || !DecimalToInt(expanded.mid(plus + 1), b))
            return 0;
        return IntOrZero(a + b);
    }
    // DecimalToInt has already checked the range, so the cast keeps the value.
    return DecimalToInt(expanded, a) ? static_cast<int>(a) : 0;
}

int HexTextToInt(const QByteArray& text) {
    std::uint64_t value = 0;
    // Empty text is invalid and throws below.
    bool valid = !text.isEmpty();
    for (qsizetype i = 0; valid && i < text.size(); ++i) {
        const char c = text.at(i);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        valid = digit >= 0;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Leading zeros are accepted; only the value must fit 32 bits.
        if (value > 0xFFFFFFFFu) valid = false;
    }
    if (!valid)
        throw EConvertError("'" + text.toStdString() +
                            "' is not a valid hexadecimal integer value");
    // Values above 0x7FFFFFFF wrap, so "FFFFFFFF" gives -1.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

void ReplaceFirstNoCase(QString& text, const QString& pattern, const QString& replacement) {
    if (pattern.isEmpty()) return;
    // Both lowered copies keep their lengths, so the match position and the pattern's length apply
    // to the original text.
    const qsizetype at = LowerKeepingPositions(text).indexOf(LowerKeepingPositions(pattern));
    if (at >= 0) text.replace(at, pattern.size(), replacement);
}

bool ReadFirstParamLine(const QString& fileName, QByteArray& line) {
    // Cleared first, so a false result leaves line empty.
    line.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray current;
    // Carried across 64 KiB chunks, so a CR LF split between two reads still counts as one line
    // end.
    bool afterCR = false;
    char buffer[65536];
    qint64 got = 0;
    while ((got = file.read(buffer, sizeof buffer)) > 0) {
        for (qint64 i = 0; i < got; ++i) {
            const char c = buffer[i];
            // Swallowing the LF of a CR LF keeps it from ending a second, empty line.
            if (c == '\n' && afterCR) { // the LF of a CR LF pair
                afterCR = false;
                continue;
            }
            afterCR = c == '\r';
            if (c == '\r' || c == '\n') {
                if (IsParamLine(current)) {
                    line = current;
                    return true;
                }
                current.clear();
            } else {
                current.append(c);
            }
        }
    }
    // The last line may end without a line end and is checked after the file is exhausted.
    if (!IsParamLine(current)) return false;
    line = current;
    return true;
}

void SetSkinMacroExpander(SkinMacroExpander expander) {
    // An empty expander makes expansion return text unchanged.
    Expander() = std::move(expander);
}
