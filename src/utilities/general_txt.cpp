/*
 * Implements stateless text helpers on QString and QByteArray, with private helpers shared between
 * routines. Tag extraction uses one template for both string types, the time texts share one
 * splitter into hours, minutes and seconds, and the hex routines share one digit decoder. The
 * painter routines read the painter's current font metrics. FitTextToWidthW dispatches by mode to
 * prefix or suffix trimming loops, or to Abbreviate, which repeats a vowel-dropping walk with
 * growing budgets. Returned positions are Qt's 0-based indexes plus 1, so a not-found index of -1
 * becomes 0.
 */
#include "utilities/general_txt.h"

#include "utilities/converterror.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Case changes code unit by code unit, so that positions in the copy are positions in the original.
QString LowerKeepingPositions(const QString& s) {
    QString lower(s);
    for (QChar& c : lower) c = c.toLower();
    return lower;
}

QString UpperKeepingPositions(const QString& s) {
    QString upper(s);
    for (QChar& c : upper) c = c.toUpper();
    return upper;
}

// The closing tag is the tag without its first character, with "</" put in front: "<title>" gives
// "</title>". Both tags are looked up in lowerText, which must match text in length so the indexes
// apply to the original. The first closing tag anywhere counts, so one before or exactly at the
// content start gives the empty result, as with "<b></b>".
template <typename S> S ExtractTagContentOf(const S& tag, const S& text, const S& lowerText) {
    S closing = tag.mid(1);
    closing.prepend('/');
    closing.prepend('<');
    const qsizetype open = lowerText.indexOf(tag);
    const qsizetype close = lowerText.indexOf(closing);
    if (open < 0 || close < 0) return S();
    const qsizetype contentStart = open + tag.size();
    if (close <= contentStart) return S();
    return text.mid(contentStart, close - contentStart);
}

// Truncates toward zero, saturating instead of overflowing.
std::int64_t TruncToInt64(double value) {
    // The limit sits just below the int64 maximum of about 9.22e18, so the cast at either bound
    // stays in range. NaN fails the first test and gives the negative bound.
    constexpr double limit = 9.2e18;
    if (!(value > -limit)) return -static_cast<std::int64_t>(limit);
    if (value >= limit) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(value);
}

struct TimeParts {
    std::int64_t hours;
    std::int64_t minutes;
    std::int64_t seconds;
    double rest; // the fraction of a second left
};

TimeParts SplitSeconds(double s) {
    if (!std::isfinite(s)) s = 0;
    TimeParts t{};
    t.hours = TruncToInt64(s / 3600);
    const double afterHours = s - 3600.0 * static_cast<double>(t.hours);
    t.minutes = TruncToInt64(afterHours / 60);
    const double afterMinutes = afterHours - 60.0 * static_cast<double>(t.minutes);
    t.seconds = TruncToInt64(afterMinutes);
    t.rest = afterMinutes - static_cast<double>(t.seconds);
    return t;
}

// A value of 100 or more, or a negative one such as "-5", already has two or more characters and
// is kept as it is.
QByteArray Two(std::int64_t v) {
    return PadLeftZeros(QByteArray::number(v), 2);
}

// The -1 for a non-hex character becomes 0 in HexToBytes and an exception in UrlDecode.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsWordBreak(QChar c) {
    return c == u' ' || c == u'_' || c == u'.';
}

// Mode 0 of FitTextToWidthW: drop inner vowels, then cut the middle, widening the drop budgets
// until the text fits or is shorter than five characters.
QString Abbreviate(const QFontMetrics& metrics, const QString& text, int maxWidth) {
    const QString upper = UpperKeepingPositions(text);
    const qsizetype length = text.size();
    // The average width of "0" and a blank estimates one character. fitting is how many such
    // characters maxWidth holds, and excess is how many must go. With 30 characters and room for
    // 20, excess is 10 and both budgets are 5. With an excess below 2, the left budget is 1 and
    // the right 0.
    const int average =
        (metrics.horizontalAdvance(QStringLiteral("0")) + metrics.horizontalAdvance(u' ')) / 2;
    // A width below one average character (or a font without widths) still counts one character,
    // so the step below never divides by zero and the budgets keep growing.
    const int fitting = std::max(average > 0 ? maxWidth / average : 0, 1);
    const qsizetype excess = length - fitting;
    qsizetype budgetLeft = excess / 2 >= 1 ? excess / 2 : 1;
    qsizetype budgetRight = excess / 2 >= 1 ? excess / 2 : 0;
    const qsizetype half = length / 2;

    // The extension starts at the last "." of the final path element.
    const qsizetype dot = text.lastIndexOf(u'.');
    // Without a dot after the last "/", the extension position is the length, so nothing is set
    // apart. A text whose last dot is its first character and that has no "/" gets extension 0 and
    // kept -1, which the walk checks.
    const qsizetype extension = dot > text.lastIndexOf(u'/') ? dot : length;
    const qsizetype kept = extension - 1; // the character kept before the extension

    QString result = text;
    // Each round rebuilds the candidate from the original text with the current budgets, so rounds
    // do not compound.
    while (metrics.horizontalAdvance(result) > maxWidth && result.size() >= 5) {
        qsizetype left = budgetLeft;
        qsizetype right = budgetRight;
        QString reversed; // built from the end, reversed at the end of the walk
        // Characters are collected backwards: first the extension, then the character just before
        // it, which is never dropped.
        for (qsizetype i = length - 1; i >= extension; --i) reversed.append(text.at(i));
        if (kept >= 0) reversed.append(text.at(kept));
        qsizetype i = kept - 1;
        // Going right to left, each of A, E, H, I, O in either case is dropped when neither
        // neighbour is a blank, "_" or ".". A drop uses one unit of the larger remaining budget,
        // the right one on a tie. The walk stops at position 1, so the first character always
        // stays.
        for (; i >= 1 && left + right >= 1; --i) {
            const QChar c = upper.at(i);
            const bool vowel = c == u'A' || c == u'E' || c == u'H' || c == u'I' || c == u'O';
            if (vowel && !IsWordBreak(text.at(i - 1)) && !IsWordBreak(text.at(i + 1))) {
                if (left > right)
                    --left;
                else
                    --right;
            } else {
                reversed.append(text.at(i));
            }
        }
        for (qsizetype j = i; j >= 0; --j) reversed.append(text.at(j)); // the untouched beginning
        std::reverse(reversed.begin(), reversed.end());
        QString walked = reversed;

        const int walkedWidth = metrics.horizontalAdvance(walked);
        // If dropping letters is not enough, the middle is cut. head takes half - left characters,
        // half coming from the original length and left being the unused left budget. tail is the
        // last half - right + 1 characters, or the whole candidate when that count exceeds its
        // length.
        if (walkedWidth > maxWidth) {
            const qsizetype headCount = half - left;
            const qsizetype tailPosition = std::max<qsizetype>(walked.size() - (half - right), 1);
            const QString head = headCount > 0 ? walked.left(headCount) : QString();
            const QString tail = walked.mid(tailPosition - 1);
            walked = head + QStringLiteral("...") + tail;
        }
        result = walked;

        // The budget grows by the overshoot in characters, measured before the middle cut, and by
        // at least 1. The right budget grows when it is not above the left. An overshoot of 45
        // pixels with fitting 20 adds 2.
        const qsizetype step = std::max<qsizetype>((walkedWidth - maxWidth) / fitting, 1);
        if (budgetRight <= budgetLeft)
            budgetRight += step;
        else
            budgetLeft += step;
    }
    return result;
}

} // namespace

QByteArray ExtractTagContent(const QByteArray& tag, const QByteArray& text) {
    // toLower maps byte by byte, so lowerText has the same length as text.
    return ExtractTagContentOf(tag, text, text.toLower());
}

QString ExtractTagContentW(const QString& tag, const QString& text) {
    return ExtractTagContentOf(tag, text, LowerKeepingPositions(text));
}

int LastPosDigitPattern(const QString& pattern, const QString& text) {
    const qsizetype size = pattern.size();
    if (size == 0 || text.size() < size) return 0;
    for (qsizetype pos = text.size() - size; pos >= 0; --pos) {
        bool match = true;
        for (qsizetype j = 0; match && j < size; ++j) {
            const QChar p = pattern.at(j);
            const QChar c = text.at(pos + j);
            match = p == u'?' ? (c >= u'0' && c <= u'9') : c == p;
        }
        if (match) return static_cast<int>(pos + 1);
    }
    return 0;
}

int LastPosW(const QString& sub, const QString& text) {
    if (sub.isEmpty() || text.isEmpty()) return 0;
    return static_cast<int>(text.lastIndexOf(sub) + 1);
}

int PosFromW(const QString& sub, const QString& text, int start) {
    if (sub.isEmpty() || text.isEmpty()) return 0;
    const qsizetype from = std::max(start, 1) - 1;
    // A start past the last place sub could begin returns 0 before searching. Start 3 means index
    // 2, so "ab" in "abcab" is found at index 3, giving 4.
    if (from > text.size() - sub.size()) return 0;
    return static_cast<int>(text.indexOf(sub, from) + 1);
}

bool IsPrefixW(const QString& text, const QString& prefix) {
    // Testing emptiness first makes an empty prefix false, although startsWith would accept it.
    return !text.isEmpty() && !prefix.isEmpty() && text.startsWith(prefix);
}

bool IsPrefix(const QByteArray& text, const QByteArray& prefix) {
    return !text.isEmpty() && !prefix.isEmpty() && text.startsWith(prefix);
}

QByteArray PadLeftZeros(const QByteArray& text, int length) {
    if (text.size() >= length) return text;
    return QByteArray(length - text.size(), '0') + text;
}

QString PadLeftZerosW(const QString& text, int length) {
    if (text.size() >= length) return text;
    return QString(length - text.size(), u'0') + text;
}

QByteArray PadRightWithChar(const QByteArray& text, int length, char character) {
    if (text.size() >= length) return text;
    return text + QByteArray(length - text.size(), character);
}

// Modes other than 0 drop the hour part for zero or negative hours. 3725 seconds gives "1:02:05"
// in mode 1 and "01:02:05" in the other modes. 65 seconds gives "00:01:05" only in mode 0.
QByteArray SecondsToTimeText(int mode, double seconds) {
    const TimeParts t = SplitSeconds(seconds);
    const QByteArray base = Two(t.minutes) + ':' + Two(t.seconds);
    if (mode == 0) return Two(t.hours) + ':' + base;
    if (t.hours <= 0) return base;
    if (mode == 1) return QByteArray::number(t.hours) + ':' + base;
    return Two(t.hours) + ':' + base;
}

QByteArray SecondsToTimeTextMs(double seconds) {
    const TimeParts t = SplitSeconds(seconds);
    // For non-negative input the rest is below one second, so ms lies in 0..999: 5.25 seconds
    // gives "00:00:05.250".
    const std::int64_t ms = TruncToInt64(t.rest * 1000);
    return Two(t.hours) + ':' + Two(t.minutes) + ':' + Two(t.seconds) + '.' +
           PadLeftZeros(QByteArray::number(ms), 3);
}

QString FormatByteSize(int decimals, std::uint64_t size) {
    // The bounds are inclusive, so 1024 stays in bytes and exactly 1 MiB shows as 1024 KB. With 1
    // decimal, 1536 gives "1.5 KB".
    if (size <= 1024) return QString::number(size) + QStringLiteral(" B");
    double value = 0;
    QString unit;
    if (size <= 1048576) {
        value = static_cast<double>(size) / 1024;
        unit = QStringLiteral(" KB");
    } else if (size <= 1073741824) {
        value = static_cast<double>(size) / 1048576;
        unit = QStringLiteral(" MB");
    } else {
        value = static_cast<double>(size) / 1073741824;
        unit = QStringLiteral(" GB");
    }
    // QString::number always writes ".", which is then swapped for the locale's separator.
    QString number = QString::number(value, 'f', std::clamp(decimals, 0, 30));
    number.replace(u'.', QLocale().decimalPoint());
    return number + unit;
}

QByteArray BytesToHex(const void* bytes, int count) {
    if (bytes == nullptr || count < 1) return QByteArray();
    // fromRawData wraps the caller's bytes without copying, and toHex builds a new array from
    // them.
    return QByteArray::fromRawData(static_cast<const char*>(bytes), count).toHex().toUpper();
}

void HexToBytes(const QByteArray& hex, void* buffer) {
    if (buffer == nullptr) return;
    auto* out = static_cast<unsigned char*>(buffer);
    // An odd trailing digit is ignored, and the buffer must hold hex.size() / 2 bytes. "4g" gives
    // 0x40 because g counts as 0.
    const qsizetype count = hex.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const int high = std::max(HexDigitValue(hex.at(2 * i)), 0);
        const int low = std::max(HexDigitValue(hex.at(2 * i + 1)), 0);
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
}

QByteArray HexToBytes(const QByteArray& hex) {
    // Sized to hex.size() / 2, exactly what the pointer overload writes.
    QByteArray bytes(hex.size() / 2, '\0');
    HexToBytes(hex, bytes.data());
    return bytes;
}

QString XmlEscape(const QString& text, bool withSemicolon) {
    const QString end = withSemicolon ? QStringLiteral(";") : QString();
    QString result(text);
    // "&" goes first so the "&" of the entities added next is not escaped again.
    result.replace(u'&', QStringLiteral("&amp") + end);
    result.replace(u'\'', QStringLiteral("&apos") + end);
    result.replace(u'"', QStringLiteral("&quot") + end);
    result.replace(u'<', QStringLiteral("&lt") + end);
    result.replace(u'>', QStringLiteral("&gt") + end);
    return result;
}

QString XmlUnescape(const QString& text, bool withSemicolon) {
    const QString end = withSemicolon ? QStringLiteral(";") : QString();
    QString result(text);
    result.replace(QStringLiteral("&apos") + end, QStringLiteral("'"));
    result.replace(QStringLiteral("&quot") + end, QStringLiteral("\""));
    result.replace(QStringLiteral("&lt") + end, QStringLiteral("<"));
    result.replace(QStringLiteral("&gt") + end, QStringLiteral(">"));
    // Doing this last keeps "&amp;lt;" as "&lt;". Done first, it would give "&lt;" and then "<".
    result.replace(QStringLiteral("&amp") + end, QStringLiteral("&"));
    return result;
}

QString GetUrlOrPathFileName(const QString& text) {
    if (!text.startsWith(QStringLiteral("//"))) {
        const qsizetype scheme = text.indexOf(QStringLiteral("://"));
        if (scheme >= 0) return text.mid(scheme + 3);
    }
    // Without a "/", lastIndexOf gives -1 and the whole text is returned.
    return text.mid(text.lastIndexOf(u'/') + 1);
}

QString GetUrlOrPathFolder(const QString& text) {
    if (!text.startsWith(QStringLiteral("//"))) {
        const qsizetype scheme = text.indexOf(QStringLiteral("://"));
        if (scheme >= 0) return text.left(scheme + 3);
    }
    // Without a "/", left(0) gives the empty text.
    return text.left(text.lastIndexOf(u'/') + 1);
}

QString SlashToBackslash(const QString& text) {
    QString result(text);
    result.replace(u'/', u'\\');
    return result;
}

QByteArray UrlDecode(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '%') {
            // The i + 2 < size test makes a "%" in the last two bytes fail like a bad digit. After
            // a valid escape, i skips both digits: "a%41+b" gives "aA b".
            const int high = i + 2 < text.size() ? HexDigitValue(text.at(i + 1)) : -1;
            const int low = i + 2 < text.size() ? HexDigitValue(text.at(i + 2)) : -1;
            if (high < 0 || low < 0) throw EConvertError("Invalid hex digit in URL");
            result.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+') {
            result.append(' ');
        } else {
            result.append(c);
        }
    }
    return result;
}

QByteArray XorScrambleText(std::uint8_t key, const QByteArray& text) {
    QByteArray result(text);
    for (qsizetype i = 0; i < result.size(); ++i) {
        // The mask is computed in int and cut to 8 bits, so it wraps: with key 255, byte 0 uses 0
        // and byte 1 uses 1.
        const auto mask = static_cast<unsigned char>(key + i + 1);
        result[i] = static_cast<char>(static_cast<unsigned char>(result.at(i)) ^ mask);
    }
    return result;
}

int GetTextWidthW(const QString& text, QPainter& dc) {
    return dc.fontMetrics().horizontalAdvance(text);
}

QSize GetTextSizeW(const QString& text, QPainter& dc) {
    // height() is the font's line height, the same for any text.
    const QFontMetrics metrics = dc.fontMetrics();
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

bool TextOutTransparent(int x, int y, const QString& text, QPainter& dc) {
    if (!dc.isActive()) return false;
    dc.setBackgroundMode(Qt::TransparentMode);
    // drawText takes a baseline, so adding the ascent puts the top at y. The background mode stays
    // transparent afterwards.
    dc.drawText(x, y + dc.fontMetrics().ascent(), text);
    return true;
}

void DrawAlignedText(QPainter& canvas, const QRect& rect, int xOffset, int alignment,
                     const QString& text, int yOffset) {
    int x = 0;
    switch (alignment) {
    case 0:
        x = rect.x() + xOffset;
        break;
    case 1:
        // xOffset applies only to alignment 0. Text wider than the rect starts left of it, and the
        // clip below hides the overflow.
        x = rect.x() + (rect.width() - GetTextWidthW(text, canvas)) / 2;
        break;
    case 2:
        x = rect.x() + rect.width() - GetTextWidthW(text, canvas) - 3;
        break;
    default:
        return;
    }
    // save and restore keep the narrowed clip from outliving the call. IntersectClip also keeps
    // any clip the caller set.
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    canvas.drawText(x, rect.y() + yOffset + canvas.fontMetrics().ascent(), text);
    canvas.restore();
}

QString FitTextToWidthW(QPainter& canvas, const QString& text, int maxWidth, int mode) {
    const QFontMetrics metrics = canvas.fontMetrics();
    if (metrics.horizontalAdvance(text) <= maxWidth) return text;
    const qsizetype length = text.size();
    switch (mode) {
    case 0:
        return Abbreviate(metrics, text, maxWidth);
    case 1:
        if (length <= 1) return QString();
        // Prefixes get one character shorter per step. The result falls back to the first
        // character even when that is still too wide.
        for (qsizetype k = length - 1; k >= 1; --k) {
            const QString candidate = text.left(k);
            if (metrics.horizontalAdvance(candidate) <= maxWidth) return candidate;
        }
        return text.left(1);
    case 2: {
        if (length <= 1) return QString();
        const QString lead = QStringLiteral("... ");
        // k = 2 drops the first character. The lead's own width is part of every test, and the
        // loop ends with the last character alone.
        for (qsizetype k = 2; k <= length; ++k) {
            const QString candidate = lead + text.mid(k - 1);
            if (metrics.horizontalAdvance(candidate) <= maxWidth) return candidate;
        }
        return lead + text.right(1);
    }
    default:
        return QString();
    }
}

QByteArray FitTextToWidth(QPainter& canvas, const QByteArray& text, int maxWidth, int mode) {
    const QString wide = QString::fromUtf8(text);
    // A fitting text is returned as given, without the UTF-16 round trip.
    if (canvas.fontMetrics().horizontalAdvance(wide) <= maxWidth) return text;
    return FitTextToWidthW(canvas, wide, maxWidth, mode).toUtf8();
}
