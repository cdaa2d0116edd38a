/*
 * Implements the list's text routines, most as thin wrappers over the shared parser functions, so
 * list lines are read by the player's rules. CountListParams, StartsWith, SplitTextLines and
 * AddTrailingBackslash carry their own logic.
 */
#include "installhub/txtunit.h"

#include "utilities/parseunit.h"
#include "utilities/stringfuncs.h"

#include <QFontMetrics>
#include <QWidget>

namespace qovrahub {

void SplitAtChar(const QByteArray& text, char separator, QList<QByteArray>& list) {
    SplitStringA(text, separator, list);
}

bool IsListCommandLine(const QByteArray& line) {
    return IsParamLine(line);
}

bool StartsWith(const QByteArray& text, const QByteArray& prefix) {
    // An empty prefix gives false here, where QByteArray::startsWith would give true.
    if (text.isEmpty() || prefix.isEmpty() || text.size() < prefix.size()) return false;
    return text.startsWith(prefix);
}

int CountListParams(const QByteArray& line) {
    // Without quotes every comma counts, so "a(b,c),d" gives 3.
    if (!line.contains('"')) return static_cast<int>(line.count(',')) + 1;
    const qsizetype size = line.size();
    bool inside = false;
    int commas = 0;
    // For x("a,b",c), the "(" opens quotes and the comma inside them is skipped. The b before the
    // closing quote closes them, and the comma before c counts, giving 2.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = line.at(i);
        const bool hasNext = i + 1 < size;
        const bool nextIsQuote = hasNext && line.at(i + 1) == '"';
        if (i == 0 && c == '"') {
            // A quote right after the opening one closes an empty quoted text.
            inside = !nextIsQuote;
        } else if (c == '(' && hasNext) {
            // Unlike the player's count, this opens quotes even when they are open already.
            if (nextIsQuote) inside = true;
        } else if (c == ',' && hasNext && !inside) {
            ++commas;
            if (nextIsQuote) inside = true;
        } else if (inside) {
            if (nextIsQuote) inside = false;
        }
    }
    return commas + 1;
}

QByteArray GetListParam(int n, const QByteArray& line, bool trim) {
    return GetParamA(n, line, trim);
}

QByteArray ListParamKey(const QByteArray& param) {
    return ParamKey(param);
}

QByteArray ListParamValue(const QByteArray& param, bool trim) {
    return ParamValueA(param, trim);
}

int MemoLineHeight(const QWidget* memo, const QByteArray& sample) {
    // A text extent is as high as the font's line, whichever character is measured.
    Q_UNUSED(sample);
    // memo is dereferenced, so it must not be null.
    return QFontMetrics(memo->font()).height();
}

QList<QByteArray> SplitTextLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n') continue;
        lines << text.mid(start, i - start);
        // CR LF is taken as one break: "a\r\n\nb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    // Only a non-empty remainder becomes a last line, so "a\n" gives just "a".
    if (start < size) lines << text.mid(start);
    return lines;
}

QString AddTrailingBackslash(const QString& text) {
    if (text.isEmpty() || text.endsWith(QLatin1Char('/'))) return text;
    return text + QLatin1Char('/');
}

} // namespace qovrahub
