/*
 * Resolves the special folders from Qt's standard locations with trailing slashes removed, and
 * maps the player's shell folder numbers onto them. ReadShellLink reads a .desktop file line by
 * line and keeps the unescaped Type, URL and Exec values of its [Desktop Entry] group. It then
 * either turns the URL into the target, or splits the Exec line into words: the first word becomes
 * the target and the rest are requoted into one argument string. The helpers are string functions
 * that share no state.
 */
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {

// Chops every trailing slash but never the last character, so "/tmp//" becomes "/tmp", "/" stays
// "/" and an empty path stays empty.
QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// The escapes of a .desktop string value: \s \n \t \r \\ .
QString UnescapeDesktopValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        // Any other escaped character stands for itself, so a doubled backslash gives one
        // backslash and an unknown escape such as \x gives x.
        default:
            out += next;
            break;
        }
    }
    return out;
}

// Splits an Exec line into words: blanks separate, double quotes group (a backslash inside quotes
// escapes the next character), field codes are dropped and "%%" is one "%".
QStringList SplitExecLine(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote starts a word even when nothing precedes it, so "" on its own yields an
            // empty word.
            quoted = inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('%') && i + 1 < line.size()) {
            const QChar code = line[++i];
            if (code == QLatin1Char('%')) {
                word += code;
                inWord = true;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

QString QuoteArgument(const QString& word) {
    // A word stays bare only when it is non-empty and has no blanks or quotes; an empty word
    // becomes "" so it still counts as an argument.
    if (!word.isEmpty() && !word.contains(QLatin1Char(' ')) && !word.contains(QLatin1Char('\t')) &&
        !word.contains(QLatin1Char('"')))
        return word;
    QString escaped = word;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: he"y becomes "he\"y".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString CommonAppDataFolder() {
    return WithoutTrailingSlash(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString AppDataFolder() {
    return WithoutTrailingSlash(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString DocumentsFolder() {
    return WithoutTrailingSlash(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString TempFolder() {
    return WithoutTrailingSlash(QDir::tempPath());
}

QString ExecutableFolder() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (exe.isEmpty()) return QString();
    return WithoutTrailingSlash(QFileInfo(exe).absolutePath());
}

QString SpecialFolderPath(int csidl) {
    switch (csidl) {
    case CSIDL_PERSONAL:
        return DocumentsFolder();
    case CSIDL_APPDATA:
        return AppDataFolder();
    case CSIDL_COMMON_APPDATA:
        return CommonAppDataFolder();
    default:
        return QString();
    }
}

bool ReadShellLink(const QString& linkPath, QString& target, QString& arguments) {
    QFile file(linkPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Shell links are a few hundred bytes; anything far larger is not one.
    if (file.size() > 1024 * 1024) return false;
    const QString text = QString::fromUtf8(file.readAll());

    QString type, url, exec;
    bool inEntry = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets inEntry anew, so keys before the first header or in other
            // groups are ignored; a repeated key keeps its last value.
            inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = UnescapeDesktopValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("URL"))
            url = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
    }

    if (type == QLatin1String("Link") && !url.isEmpty()) {
        const QUrl address(url);
        target = address.isLocalFile() ? address.toLocalFile() : url;
        arguments.clear();
        return true;
    }
    // Example: Exec=player "my file.mp4" %f gives the target player and the arguments "my
    // file.mp4", quotes included.
    if (type == QLatin1String("Application")) {
        const QStringList words = SplitExecLine(exec);
        if (words.isEmpty()) return false;
        target = words.first();
        QStringList rest;
        for (qsizetype i = 1; i < words.size(); ++i) rest << QuoteArgument(words[i]);
        arguments = rest.join(QLatin1Char(' '));
        return true;
    }
    return false;
}

} // namespace platform
