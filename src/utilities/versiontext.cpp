/*
 * Splits BuildNumber into hundreds and a zero-padded two-digit remainder, so 805 reads "8.05"; an
 * empty ReleaseTag adds nothing.
 */
#include "utilities/versiontext.h"

QString GetVersionText() {
    QString text = QStringLiteral("%1.%2")
                       .arg(BuildNumber / 100)
                       .arg(BuildNumber % 100, 2, 10, QLatin1Char('0'));
    const QString tag = QString::fromLatin1(ReleaseTag);
    if (!tag.isEmpty()) text += QLatin1Char(' ') + tag;
    return text;
}
