/*
 * Keeps the two numbered text tables as function-local static string lists, each built from its
 * default array on first use. Readers return copies, the setters overwrite one entry in place, and
 * the reset rebuilds both lists from the defaults.
 */
#include "utilities/general_msg.h"

#include <QStringList>

namespace {

QStringList DefaultTable(const char* const* texts, int count) {
    QStringList table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) table.append(QString::fromLatin1(texts[i]));
    return table;
}

// Built on first use so that callers running during static initialisation see the defaults.
QStringList& Messages() {
    static QStringList table = DefaultTable(DefaultMessageTexts, MessageTextCount);
    return table;
}

QStringList& OsdTexts() {
    static QStringList table = DefaultTable(DefaultOsdTexts, OsdTextCount);
    return table;
}

} // namespace

QString GetMessageText(int number) {
    // The bounds are checked here because at() does not check them in release builds.
    if (number < 0 || number >= MessageTextCount) return QString();
    QString text = Messages().at(number);
    // The search is for the two characters backslash and n, and Qt::CaseInsensitive makes "\N"
    // count too. Only the returned copy changes, so the stored entry keeps its two characters.
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return text;
}

QString GetOsdText(int number) {
    if (number < 0 || number >= OsdTextCount) return QString();
    return OsdTexts().at(number);
}

void SetMessageText(int number, const QString& text) {
    if (number >= 0 && number < MessageTextCount) Messages()[number] = text;
}

void SetOsdText(int number, const QString& text) {
    if (number >= 0 && number < OsdTextCount) OsdTexts()[number] = text;
}

void ResetNumberedTexts() {
    // Assigning fresh lists drops every entry the language loader set.
    Messages() = DefaultTable(DefaultMessageTexts, MessageTextCount);
    OsdTexts() = DefaultTable(DefaultOsdTexts, OsdTextCount);
}
