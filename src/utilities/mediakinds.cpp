/*
 * Classifies paths by extension against the ";"-separated extension lists of the settings. From
 * the same settings ApplyMediaFormatLists builds the archive-unpacker list, the segment masks and
 * the open-dialog filter, and keeps them in three globals. The multi-part search follows one of
 * two paths: name likeness, which walks the sorted folder listing after the media's own entry, or
 * masks, which read a numeric counter out of the path and look for the next number. Further
 * routines look beside a media file for subtitles and side files, pick a .pls entry, check an AVI
 * header and look for DVD or Blu-ray start files. MatchArchiveDecoder reads ArchDecoderList, so it
 * sees entries only once ApplyMediaFormatLists has run.
 */
#include "utilities/mediakinds.h"

#include "app/settingvars.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "utilities/general_txt.h"
#include "utilities/pathfuncs.h"
#include "utilities/stringfuncs.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

QStringList ArchDecoderList;
QStringList AutoSegmentMaskList;
QString OpenDialogFilter;

namespace {

// Paths are split only at "/"; no other separator is looked for.
constexpr QChar kSlash = QLatin1Char('/');

QString NamePart(const QString& path) {
    // With no "/" lastIndexOf gives -1, so mid(0) returns the whole string as the name.
    return path.mid(path.lastIndexOf(kSlash) + 1);
}

// The folder of a path with its trailing "/"; the current folder for a bare name.
QString FolderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(kSlash);
    return slash < 0 ? GetCurrentFolder() : path.left(slash + 1);
}

// The text after the last "." of the name; empty when there is none.
QString ExtensionOf(const QString& path) {
    const QString name = NamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the name part is searched, so a dot in a folder name never counts: "/a.b/film" has no
    // extension, while "x.tar.gz" gives "gz".
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether the extension is a whole item of the ";"-separated list, without case.
bool InList(const QString& extension, const QByteArray& list) {
    // Without this guard a path with no extension would match an empty item, such as the one after
    // a trailing ";".
    if (extension.isEmpty()) return false;
    for (const QByteArray& item : list.split(';'))
        if (SameText(QString::fromUtf8(item), extension)) return true;
    return false;
}

bool PathInList(const QString& path, const QByteArray& list) {
    return InList(ExtensionOf(path), list);
}

bool IsMediaKind(const QString& path) {
    const int kind = GetFileKind(path);
    // Audio, video and playlist kinds count as media for the mediaOnly filters.
    return kind == fkAudio || kind == fkVideo || kind == fkPlaylist;
}

bool LessWithoutCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Upper case character by character, so that positions in the result are positions in the text.
QString UpperInPlace(const QString& text) {
    QString upper = text;
    // Upper-casing one QChar at a time keeps the length. Upper-casing the whole string can
    // lengthen it for some characters, which would shift the positions that NextPartByMask
    // compares against the original path.
    for (QChar& c : upper) c = c.toUpper();
    return upper;
}

void RemoveTrailing(QByteArray& text, char separator) {
    // Removes at most one separator: "avi;;" becomes "avi;".
    if (text.endsWith(separator)) text.chop(1);
}

void RemoveTrailing(QString& text, char separator) {
    if (text.endsWith(QLatin1Char(separator))) text.chop(1);
}

// "*." + the list with every ";" replaced by ";*.".
QString Patterns(const QByteArray& list) {
    // Example: "avi;mkv" becomes "*.avi;*.mkv". An untrimmed "avi;" would end in a bare "*.",
    // which is why ApplyMediaFormatLists trims first.
    return QStringLiteral("*.") +
           QString::fromUtf8(list).replace(QStringLiteral(";"), QStringLiteral(";*."));
}

QString BuildOpenDialogFilter() {
    const QString video = Patterns(OPVideoFormats);
    const QString audio = Patterns(OPAudioFormats);
    const QString lists = Patterns(OPPlayListFormats);
    const QString archives = Patterns(OPArchFormats);
    const QString subtitles = Patterns(OPSubFormats);
    // The trailing ";" lets the next pattern group follow directly.
    const QString discs = QStringLiteral("VIDEO_TS.IFO;index.bdmv;");
    // Sections alternate description and patterns, joined by "|". The archive patterns are added
    // to every media section, so archives show up whichever filter is chosen.
    return QStringLiteral("Media Files|") + discs + QStringLiteral("*.TRAILERS;*.URL;") + video +
           ';' + audio + ';' + lists + ';' + archives + QStringLiteral("|Video Files|") + discs +
           video + ';' + lists + ';' + archives + QStringLiteral("|Audio Files|") + audio + ';' +
           lists + ';' + archives + QStringLiteral("|Playlists|") + lists + ';' + archives +
           QStringLiteral("|Subtitles|") + subtitles + ';' + archives +
           QStringLiteral("|CD Audio|*.CDA") +
           QStringLiteral("|Images|*.BMP;*.GIF;*.JPEG;*.JPG;*.JPS;*.PNG;") + lists + ';' +
           archives + QStringLiteral("|All Files|*.*");
}

// --- Multi-part files ---

void FindByNameLikeness(const QString& path, QStringList& result, bool mediaOnly, bool filesOnly) {
    // The folder keeps its trailing "/", so folder + name forms a full path below.
    const QString folder = FolderPart(path);
    QStringList names;
    for (const platform::FileEntry& entry : platform::ListFolder(folder)) {
        if (entry.IsDevice()) continue;
        if (entry.IsDirectory() && filesOnly) continue;
        if (mediaOnly && !IsMediaKind(entry.name)) continue;
        names << entry.name;
    }
    // A stable case-blind sort places names that differ only in a trailing counter next to each
    // other, which the break below relies on.
    std::stable_sort(names.begin(), names.end(), LessWithoutCase);

    const QString mediaBase = ExtractFileNameNoExt(path).toLower();
    qsizetype i = 0;
    while (i < names.size() && ExtractFileNameNoExt(names[i]).toLower() != mediaBase) ++i;
    for (++i; i < names.size(); ++i) {
        const QString base = ExtractFileNameNoExt(names[i]).toLower();
        const qsizetype n = std::min(base.size(), mediaBase.size());
        qsizetype equal = 0, prefix = 0;
        // equal counts every position where the two base names agree. prefix grows only while all
        // earlier positions have also agreed, so it measures the common leading run.
        for (qsizetype k = 0; k < n; ++k) {
            if (base[k] != mediaBase[k]) continue;
            ++equal;
            if (prefix == k) ++prefix;
        }
        // A name sharing no position is skipped, and the search goes on past it.
        if (equal == 0) continue;
        // Example: "movie_part1" against "movie_part2" gives n 11, equal 10 and prefix 10; 1000 >
        // 880 with at least 6 equal positions, so the name is taken.
        if ((equal * 100 > 80 * n && equal >= 6) || prefix >= 6)
            result << folder + names[i];
        else
            break;
    }
}

// The next part named by one mask, or empty.
QString NextPartByMask(const QString& path, const QString& upperPath, const QString& rawMask,
                       bool mediaOnly) {
    // The mask is upper-cased the same way as upperPath, so positions in both line up.
    QString mask = UpperInPlace(rawMask);
    if (mask.isEmpty()) return {};
    const bool openEnded = mask.endsWith(QLatin1Char('*'));
    if (openEnded) mask.chop(1);
    const qsizetype first = mask.indexOf(QLatin1Char('?'));
    const qsizetype last = mask.lastIndexOf(QLatin1Char('?'));
    if (first < 0) return {};
    const QString counter = mask.mid(first, last - first + 1);
    const QString prefix = mask.left(first);
    const QString suffix = mask.mid(last + 1);
    // A mask of "?" alone has nothing to anchor it in the path.
    if (prefix.isEmpty() && suffix.isEmpty()) return {};

    qsizetype place = -1; // 0-based start of the counter in the path
    if (!prefix.isEmpty()) {
        // The code treats LastPosDigitPattern's result as a 1-based position, with 0 meaning no
        // match. place is set to where the counter starts, just after the prefix.
        const int at = LastPosDigitPattern(prefix + counter, upperPath);
        if (at == 0) return {};
        place = at - 1 + prefix.size();
    }
    if (!suffix.isEmpty()) {
        const int at = LastPosDigitPattern(counter + suffix, upperPath);
        if (at == 0) return {};
        // When both a prefix and a suffix are present, they must locate the counter at the same
        // place.
        if (place >= 0 && place != at - 1) return {};
        place = at - 1;
    }

    const qsizetype width = counter.size();
    const QString digits = path.mid(place, width);
    // The characters at the counter's place in the original path must all be decimal digits.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok);
    if (!ok) return {};
    // The new number is padded to the counter's width: "09" becomes "10". "99" gives "100", which
    // is longer than 2, so the mask yields nothing.
    const QString next = PadLeftZerosW(QString::number(number + 1), static_cast<int>(width));
    if (next.size() > width) return {};

    if (!openEnded) {
        // A fixed mask puts the new digits in place of the old ones and keeps the rest of the
        // path.
        const QString candidate = path.left(place) + next + path.mid(place + width);
        if (!QFileInfo(candidate).isFile()) return {};
        if (mediaOnly && !IsMediaKind(candidate)) return {};
        return candidate;
    }
    const QString wildcard = path.left(place) + next + suffix + QLatin1Char('*');
    // The folder is taken from the wildcard because the found entries carry bare names.
    const QString folder = wildcard.left(wildcard.lastIndexOf(kSlash) + 1);
    QStringList found;
    for (const platform::FileEntry& entry : platform::FindFiles(wildcard)) {
        if (!entry.IsFile()) continue;
        if (mediaOnly && !IsMediaKind(entry.name)) continue;
        found << entry.name;
    }
    if (found.isEmpty()) return {};
    // Of several matches, the first by case-blind name order is the one returned.
    std::stable_sort(found.begin(), found.end(), LessWithoutCase);
    return folder + found.first();
}

void FindByMasks(const QString& path, const QStringList& maskList, QStringList& result,
                 bool mediaOnly) {
    // The path is upper-cased once per call and shared by every mask.
    const QString upperPath = UpperInPlace(path);
    for (const QString& mask : maskList) {
        const QString next = NextPartByMask(path, upperPath, mask, mediaOnly);
        if (!next.isEmpty()) {
            result << next;
            // The first mask that yields a file ends the search, so at most one path is appended
            // per call.
            return;
        }
    }
}

QString FirstExisting(std::initializer_list<QString> candidates) {
    // Candidates are tried in the order given, and the first that exists is returned.
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(candidate)) return candidate;
    return {};
}

QString DiscStartOn(const QString& root) {
    // The DVD start file is checked before the Blu-ray index.
    return FirstExisting(
        {root + QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"), root + QStringLiteral("BDMV/index.bdmv")});
}

} // namespace

// --- Kinds ---

int GetFileKind(const QString& path) {
    const QString ext = ExtensionOf(path);
    if (ext.isEmpty()) return fkOther;
    // The order of the tests decides which kind wins for an extension listed in several lists; for
    // example, audio wins over video.
    if (InList(ext, OPAudioFormats)) return fkAudio;
    if (InList(ext, OPVideoFormats)) return fkVideo;
    if (InList(ext, OPPictureFormats)) return fkPicture;
    // "rar" is kept out of the subtitle kind even when the subtitle list contains it, so it falls
    // through to the later tests.
    if (InList(ext, OPSubFormats) && !SameText(ext, QStringLiteral("rar"))) return fkSubtitle;
    if (SameText(path, QStringLiteral("VIDEO_TS.IFO"))) return fkDVDStart;
    if (SameText(path, QStringLiteral("index.bdmv"))) return fkBluRayIndex;
    if (InList(ext, OPPlayListFormats)) return fkPlaylist;
    if (InList(ext, OPExecFormats)) return fkExecutable;
    if (InList(ext, OPArchFormats)) return fkArchive;
    if (SameText(ext, QStringLiteral("lnk"))) return fkShellLink;
    if (SameText(ext, QStringLiteral("url"))) return fkInternetShortcut;
    return fkOther;
}

bool IsAudioFile(const QString& path) {
    return PathInList(path, OPAudioFormats);
}

bool IsVideoFile(const QString& path) {
    return PathInList(path, OPVideoFormats);
}

bool IsExecFile(const QString& path) {
    return PathInList(path, OPExecFormats);
}

bool IsSubtitleFile(const QString& path) {
    const QString ext = ExtensionOf(path);
    return !SameText(ext, QStringLiteral("rar")) && InList(ext, OPSubFormats);
}

bool IsPlaylistFile(const QString& path) {
    // Lower-cased once, so the compare against the lower-case set ignores case.
    const QString ext = ExtensionOf(path).toLower();
    for (const char* known : {"m3u", "b4s", "wpl", "qvl", "wax", "wvx", "wmx"})
        if (ext == QLatin1String(known)) return true;
    return false;
}

void ApplyMediaFormatLists() {
    // The lists are trimmed before BuildOpenDialogFilter runs, so no pattern group ends in a bare
    // "*.".
    RemoveTrailing(OPVideoFormats, ';');
    RemoveTrailing(OPAudioFormats, ';');
    RemoveTrailing(OPPlayListFormats, ';');
    RemoveTrailing(OPSubFormats, ';');
    RemoveTrailing(OPExecFormats, ';');
    RemoveTrailing(OPArchFormats, ';');
    RemoveTrailing(OPArchDecoders, '|');
    ArchDecoderList.clear();
    SplitString(OPArchDecoders, QLatin1Char('|'), ArchDecoderList);
    AutoSegmentMaskList.clear();
    SplitString(OPAutoSegmentExpr, QLatin1Char(';'), AutoSegmentMaskList);
    // The filter is rebuilt last, after the lists are trimmed.
    OpenDialogFilter = BuildOpenDialogFilter();
}

bool MatchArchiveDecoder(const QString& path, int mode, QString& extension) {
    // Lower-cased so that the contains test below ignores case.
    const QString name = NamePart(path).toLower();
    const QString fileExt = ExtensionOf(path);
    // Outside mode 1, extension is set to the file's extension even when no entry matches.
    if (mode != 1) extension = fileExt;
    for (const QString& entry : ArchDecoderList) {
        // An entry's extension is its text before the first ",".
        const QString entryExt = entry.section(QLatin1Char(','), 0, 0).toLower();
        if (entryExt.isEmpty()) continue;
        if (mode == 1) {
            // Example: "disk.zip.001" contains "zip.", so the "zip" entry matches even though the
            // file's extension is "001".
            if (name.contains(entryExt + QLatin1Char('.')) || SameText(fileExt, entryExt)) {
                extension = entryExt;
                return true;
            }
        } else if (SameText(entryExt, fileExt)) {
            return true;
        }
    }
    return false;
}

void FindAutoSegmentFiles(const QString& path, const QStringList& maskList, int mode,
                          QStringList& result, bool mediaOnly, bool filesOnly) {
    // Only modes 1 and 2 do anything; any other mode leaves result as it is.
    if (mode == 1)
        FindByNameLikeness(path, result, mediaOnly, filesOnly);
    else if (mode == 2)
        FindByMasks(path, maskList, result, mediaOnly);
}

QByteArray PickRandomPlsEntry(const QList<QByteArray>& lines) {
    QList<QByteArray> entries;
    for (const QByteArray& line : lines)
        if (line.left(4).toLower() == "file") entries << line;
    if (entries.isEmpty()) return {};
    // bounded picks an index from 0 up to, but not including, the count, with every entry equally
    // likely.
    const QByteArray& line = entries.at(QRandomGenerator::global()->bounded(entries.size()));
    const qsizetype equals = line.indexOf('=');
    // Only the first "=" splits the line, so "File2=x=y" yields "x=y".
    return equals < 0 ? QByteArray() : line.mid(equals + 1);
}

QString FindDiscIndexFile(const QByteArray& drive, const QString& folder) {
    // An explicit folder is checked first, then an explicit drive, and only then the drive list.
    if (!folder.isEmpty()) {
        const QString found =
            FirstExisting({IncludeTrailingBackslash(folder) + QStringLiteral("VIDEO_TS.IFO")});
        if (!found.isEmpty()) return found;
    }
    if (!drive.isEmpty()) {
        const QString found = DiscStartOn(IncludeTrailingBackslash(QString::fromUtf8(drive)));
        if (!found.isEmpty()) return found;
    }
    for (const platform::Drive& d : platform::ListDrives()) {
        if (!d.ready) continue;
        // While OPDVDScanCDOnly is on, drives that are not optical are skipped.
        if (OPDVDScanCDOnly && d.type != platform::DRIVE_CDROM) continue;
        const QString found = DiscStartOn(d.root);
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool HasSubtitleFile(const QString& mediaPath, const QList<QByteArray>& searchFolders) {
    // ".rar" media never has subtitles, whatever the folders hold.
    if (SameText(ExtensionOf(mediaPath), QStringLiteral("rar"))) return false;
    const QString mediaFolder = FolderPart(mediaPath);
    const QString base = ExtractFileNameNoExt(mediaPath);
    for (const QByteArray& item : searchFolders) {
        const QString entry = QString::fromUtf8(item);
        if (entry.isEmpty()) continue;
        QString folder = entry;
        if (entry.startsWith(QLatin1Char('.')))
            folder = entry.size() == 1 ? mediaFolder : mediaFolder + entry.mid(2);
        for (const platform::FileEntry& file :
             platform::ListFolder(IncludeTrailingBackslash(folder))) {
            // Only a case-blind prefix is tested: for the base "film", both "film.en.srt" and
            // "filmography.srt" count.
            if (file.IsFile() && file.name.startsWith(base, Qt::CaseInsensitive) &&
                IsSubtitleFile(file.name))
                return true;
        }
    }
    return false;
}

void FindSubtitleFiles(const QString& mediaPath, QList<QPair<QString, int>>& result) {
    result.clear();
    const QString folder = FolderPart(mediaPath);
    const QString base = ExtractFileNameNoExt(mediaPath);
    QStringList names;
    for (const platform::FileEntry& file : platform::ListFolder(folder))
        if (file.IsFile()) names << file.name;
    QStringList paths;
    for (const QString& name : names) {
        if (!name.startsWith(base, Qt::CaseInsensitive) || !IsSubtitleFile(name)) continue;
        QString listed = name;
        // A ".sub" file is listed as its ".idx" twin when one exists in the folder.
        if (SameText(ExtensionOf(name), QStringLiteral("sub"))) {
            const QString twin = ExtractFileNameNoExt(name) + QStringLiteral(".idx");
            for (const QString& other : names) {
                if (SameText(other, twin)) {
                    listed = other;
                    break;
                }
            }
        }
        // The contains test keeps a path from being listed twice, for example when both "a.sub"
        // and "a.idx" map to "a.idx".
        if (!paths.contains(folder + listed)) paths << folder + listed;
    }
    std::stable_sort(paths.begin(), paths.end(), LessWithoutCase);
    // Every entry gets the number 0.
    for (const QString& path : paths) result.append({path, 0});
}

void GetVSFilterSubtitlePaths(QList<QByteArray>& list) {
    bool found = false;
    platform::TRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\VSFilter\\DefTextPathes"))) {
        for (const QString& name : registry.GetValueNames()) {
            // Value names are compared in lower case, so "Path0" and "PATH1" both qualify.
            if (!name.toLower().startsWith(QLatin1String("path"))) continue;
            const QString value = registry.ReadString(name).value_or(QString());
            if (value.isEmpty()) continue;
            list << value.toUtf8();
            found = true;
        }
    }
    // "." is added only when no value was found, including when the key cannot be opened.
    if (!found) list << QByteArray(".");
}

bool IsAviTruncated(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    // A file that cannot be opened, or is shorter than 12 bytes, or lacks the RIFF/AVI markers, is
    // never reported as truncated.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI ") return false;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    const quint64 size =
        quint64(b[4]) | quint64(b[5]) << 8 | quint64(b[6]) << 16 | quint64(b[7]) << 24;
    // The size field counts the bytes after the first 8. Example: a field of 1000 needs a file of
    // 1008 bytes, so a 1007-byte file is truncated.
    return quint64(file.size()) < size + 8;
}

namespace {

QString WithSideExtension(const QString& mediaPath, const char* extension) {
    const qsizetype nameStart = mediaPath.lastIndexOf(kSlash) + 1;
    const qsizetype dot = mediaPath.lastIndexOf(QLatin1Char('.'));
    // The dot counts only when it comes after the first character of the name. "/a.b/film" becomes
    // "/a.b/film.df", and ".hidden" becomes ".hidden.df", because its dot sits at the start of the
    // name.
    const QString stem = dot > nameStart ? mediaPath.left(dot) : mediaPath;
    return stem + QLatin1Char('.') + QLatin1String(extension);
}

} // namespace

QString GetDefinitionFileName(const QString& mediaPath) {
    return WithSideExtension(mediaPath, "df");
}

QString GetSceneCutFileName(const QString& mediaPath) {
    return WithSideExtension(mediaPath, "cut");
}
