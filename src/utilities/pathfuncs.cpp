/*
 * Path texts, folders, listings, file operations, file facts and file-type icons, built over Qt
 * and the platform layer. The text routines only cut and join strings at "/" and "."; the listing
 * and copy routines build full paths by joining a folder that ends in "/" with the bare names the
 * platform listings give. CopyOrMoveFolder and DeleteFolder call themselves per sub-folder and
 * handle links as plain entries, never entering them. The icon routines share ProgramIdOf, which
 * leaves its registry object closed so the caller can open the next key with it.
 */
#include "utilities/pathfuncs.h"

#include "app/qvfilelist.h"

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QUrl>

namespace {

constexpr QChar kSlash = QLatin1Char('/');

QString FileNamePart(const QString& path) {
    // A path without "/" gives -1 + 1 = 0, so the whole path is the name.
    return path.mid(path.lastIndexOf(kSlash) + 1);
}

// The canonical form of a path that may not exist yet: its longest existing head resolved, the
// rest appended as written.
QString CanonicalOf(const QString& path) {
    QString head = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QString tail;
    // Each pass moves one trailing component from head to tail; for "/tmp/new/sub" with only
    // "/tmp" existing, head ends as "/tmp" and tail as "/new/sub".
    while (!QFileInfo::exists(head) && head != QLatin1String("/")) {
        const qsizetype slash = head.lastIndexOf(kSlash);
        tail = head.mid(slash) + tail;
        head = slash > 0 ? head.left(slash) : QStringLiteral("/");
    }
    QString canonical = QFileInfo(head).canonicalFilePath();
    // A root head is emptied so the tail, which starts with "/", does not give "//x".
    if (canonical == QLatin1String("/")) canonical.clear();
    return canonical + tail;
}

} // namespace

// --- Path texts ---

QString IncludeTrailingBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(kSlash)) return path;
    return path + kSlash;
}

QByteArray IncludeTrailingBackslashA(const QByteArray& path) {
    if (path.isEmpty() || path.endsWith('/')) return path;
    return path + '/';
}

QString IncludeTrailingSlash(const QString& path) {
    return IncludeTrailingBackslash(path);
}

QString ExcludeTrailingSlash(const QString& path) {
    return path.endsWith(kSlash) ? path.chopped(1) : path;
}

// In UTF-8 no byte of a multi-byte character is "/", so the last byte decides.
QByteArray ExcludeTrailingSlashA(const QByteArray& path) {
    return path.endsWith('/') ? path.chopped(1) : path;
}

QString ReplaceExtension(const QString& path, const QString& extension) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return path + QLatin1Char('.') + extension;
    return path.left(dot + 1) + extension;
}

QByteArray ReplaceExtensionA(const QByteArray& path, const QByteArray& extension) {
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0) return path + '.' + extension;
    return path.left(dot + 1) + extension;
}

QString ExtractFileNameNoExt(const QString& path) {
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 rather than >= 0 keeps a leading "." as part of the name.
    return dot > 0 ? name.left(dot) : name;
}

QString GetExtensionNoDot(const QString& path) {
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

void SplitLastPathComponent(const QString& path, QString& component, QString& parent) {
    parent = path;
    component.clear();
    if (!path.contains(kSlash)) return;
    // Appending "/" makes a path ending in "/" and one without it split alike; for "/films/new",
    // full is "/films/new/", last is 10, before is 6, so component is mid(7, 3) = "new" and parent
    // is "/films/".
    const QString full = IncludeTrailingSlash(path);
    const qsizetype last = full.size() - 1;
    const qsizetype before = full.lastIndexOf(kSlash, last - 1);
    // Only a "/" at the final position (as in "/") leaves none before it.
    if (before < 0) return;
    component = full.mid(before + 1, last - before - 1);
    parent = full.left(before + 1);
}

void FixFileUrl(QString& argument) {
    // Five characters or fewer cannot hold more than the bare scheme, so "file:" alone stays as it
    // is.
    if (argument.size() <= 5 || !argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return;
    if (argument.mid(5, 2) == QLatin1String("//")) {
        // A file address: its path is absolute and percent-encoded.
        const QUrl url(argument);
        if (url.isLocalFile()) {
            argument = url.toLocalFile();
            return;
        }
    }
    QString rest = argument.mid(5);
    if (rest.startsWith(kSlash)) {
        while (rest.startsWith(QLatin1String("//"))) rest.remove(0, 1);
        argument = rest;
    } else {
        argument = GetCurrentFolder() + rest;
    }
}

QString ExpandEnvironmentText(const QString& text) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList names;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), i);
        // A "%" without a closing partner ends the scan; the rest is appended unchanged after the
        // loop.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) break;
        out += QStringView(text).mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        QString found;
        if (!name.isEmpty() && env.contains(name)) {
            found = name;
        } else if (!name.isEmpty()) {
            // The key list is fetched once, only when a case-insensitive search is first needed.
            if (names.isEmpty()) names = env.keys();
            for (const QString& candidate : names) {
                if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
                    found = candidate;
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            // Not a variable: keep the "%" and look for a reference from the second "%" on.
            out += QLatin1Char('%') + name;
            // Resuming at the closing "%" lets it open the next reference: "%a%HOME%" with no "a"
            // keeps "%a" and then expands HOME; "%%" comes out as "%%".
            i = close;
        } else {
            out += env.value(found);
            i = close + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

// --- Folders ---

QString GetSpecialFolderPath(int csidl) {
    return platform::SpecialFolderPath(csidl);
}

QString GetMyDocumentsFolder() {
    return platform::DocumentsFolder();
}

QString GetTempFolder() {
    return IncludeTrailingBackslash(platform::TempFolder());
}

QString GetCurrentFolder() {
    return IncludeTrailingBackslash(QDir::currentPath());
}

// --- Listings ---

void GetDroppedFiles(const QMimeData* drop, QStringList& list) {
    list.clear();
    if (!drop) return;
    for (const QUrl& url : drop->urls())
        if (url.isLocalFile()) list << url.toLocalFile();
    list.sort(Qt::CaseInsensitive);
}

void AddFolderFilesToList(const QString& wildcardPath, TQVFileList& list) {
    const qsizetype slash = wildcardPath.lastIndexOf(kSlash);
    // Listings give bare names, so the folder part of the wildcard, or the current folder when
    // there is none, is put in front.
    const QString folder = slash < 0 ? GetCurrentFolder() : wildcardPath.left(slash + 1);
    for (const auto& entry : platform::FindFiles(wildcardPath))
        if (entry.IsFile()) list.AddFile(folder + entry.name);
}

void AddFilesRecursive(const QString& folder, const QString& mask, TQVFileList& list) {
    AddFolderFilesToList(folder + mask, list);
    for (const auto& entry : platform::ListFolder(folder))
        if (entry.IsDirectory() && !entry.IsLink())
            AddFilesRecursive(folder + entry.name + kSlash, mask, list);
}

void ListFileBaseNames(const QString& folder, const QString& suffix, QStringList& list) {
    for (const auto& entry : platform::FindFiles(folder + QLatin1Char('*') + suffix))
        if (entry.IsFile()) list << entry.name.left(entry.name.size() - suffix.size());
}

void CollectFileNames(QStringList& list, const QString& folder, const QString& suffix, bool clear) {
    if (clear) list.clear();
    for (const auto& entry : platform::FindFiles(folder + QLatin1Char('*') + suffix))
        if (entry.IsFile()) list << entry.name;
}

void CollectFileBaseNames(QStringList& list, const QString& folder, const QString& suffix,
                          bool clear) {
    if (clear) list.clear();
    ListFileBaseNames(folder, suffix, list);
}

// --- File operations ---

bool RemoveFile(const QString& path) {
    return platform::DeleteFile(path);
}

bool RemoveFolder(const QString& path) {
    return platform::RemoveDirectory(path);
}

bool RenameFile(const QString& oldPath, const QString& newPath) {
    return platform::MoveFileEx(oldPath, newPath, 0);
}

bool CopyOneFile(const QString& source, const QString& target, bool overwrite) {
    // The same file under two names (a link, "a/../b") counts as the same path.
    return platform::CopyFile(source, target, !overwrite);
}

bool CopyFileToFolder(const QString& source, const QString& folder, bool overwrite) {
    return platform::CopyFile(source, IncludeTrailingBackslash(folder) + FileNamePart(source),
                              !overwrite);
}

bool MoveFileToFolder(const QString& source, const QString& folder, bool replace) {
    const QString target = IncludeTrailingBackslash(folder) + FileNamePart(source);
    // Without this check a move onto itself could replace or remove the only copy.
    if (platform::IsSameFile(source, target)) return false;
    DWORD flags = platform::MOVEFILE_COPY_ALLOWED;
    if (replace) flags |= platform::MOVEFILE_REPLACE_EXISTING;
    return platform::MoveFileEx(source, target, flags);
}

void MoveFolderFiles(const QString& sourceFolder, const QString& targetFolder) {
    platform::ForceDirectories(targetFolder);
    const QString source = IncludeTrailingBackslash(sourceFolder);
    for (const auto& entry : platform::ListFolder(source))
        if (entry.IsFile()) MoveFileToFolder(source + entry.name, targetFolder, false);
}

bool CopyOrMoveFolder(const QString& sourceFolder, const QString& targetFolder, bool move,
                      bool recurse, bool overwrite) {
    const QString source = IncludeTrailingBackslash(sourceFolder);
    const QString target = IncludeTrailingBackslash(targetFolder);
    const auto sourceEntry = platform::GetFileEntry(source);
    if (!sourceEntry || !sourceEntry->IsDirectory()) return false;
    // A target inside the source would be walked again and again.
    const QString canonicalSource = CanonicalOf(source) + kSlash;
    if ((CanonicalOf(target) + kSlash).startsWith(canonicalSource)) return false;
    if (!platform::ForceDirectories(target)) return false;

    bool ok = true;
    QStringList files;
    for (const auto& entry : platform::ListFolder(source)) {
        // Links to folders are gathered with the files, so they are moved or copied as entries and
        // never walked.
        if (!entry.IsDirectory() || entry.IsLink()) {
            files << entry.name;
            continue;
        }
        if (!recurse) continue;
        if (!CopyOrMoveFolder(source + entry.name, target + entry.name, move, recurse, overwrite)) {
            ok = false;
            break;
        }
        // The emptied sub-folder is removed right after its own move, before the files of this
        // level are handled.
        if (move) platform::RemoveDirectory(source + entry.name);
    }
    // Files are handled after all sub-folders; a failed sub-folder stops the walk before any file
    // of this level is touched.
    for (const QString& name : files) {
        const bool done = move ? MoveFileToFolder(source + name, target, overwrite)
                               : CopyFileToFolder(source + name, target, overwrite);
        if (!done) {
            ok = false;
            break;
        }
    }
    if (ok && move) platform::RemoveDirectory(source);
    return ok;
}

void DeleteFolder(const QString& folder, bool recurse) {
    if (folder.isEmpty()) return;
    const QString path = ExcludeTrailingSlash(folder);
    const QString prefix = path + kSlash;
    QStringList files;
    for (const auto& entry : platform::ListFolder(prefix)) {
        if (entry.IsLink()) {
            // Links are checked before folders, so a link to a folder never reaches the recursive
            // call.
            files << entry.name; // the link itself, never what it points to
        } else if (entry.IsDirectory()) {
            if (recurse) DeleteFolder(prefix + entry.name, true);
        } else if (!entry.IsDevice()) {
            files << entry.name;
        }
    }
    for (const QString& name : files) platform::DeleteFile(prefix + name);
    platform::RemoveDirectory(path.isEmpty() ? QStringLiteral("/") : path);
}

bool DeleteToRecycleBin(const QString& paths) {
    QStringList items;
    for (const QString& piece : paths.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype slash = piece.lastIndexOf(kSlash);
        // For a piece with no "/", slash is -1 and the folder below is empty, so bare names are
        // sent as found; empty pieces were dropped by the split, so -1 never equals size - 1.
        if (slash == piece.size() - 1) {
            items << ExcludeTrailingSlash(piece);
            continue;
        }
        const QString folder = piece.left(slash + 1);
        for (const auto& entry : platform::FindFiles(piece))
            if (entry.IsFile()) items << folder + entry.name;
    }
    if (items.isEmpty()) return false;
    bool ok = true;
    // The call comes before "&& ok" so every item is still tried after one fails.
    for (const QString& item : items) ok = platform::MoveToTrash(item) && ok;
    return ok;
}

// --- File facts ---

qint32 GetFileAge(const QString& path) {
    const auto entry = platform::GetFileEntry(path);
    // A missing entry and a folder both give -1, the value no valid date-time can take, because a
    // month never reaches 15.
    if (!entry || entry->IsDirectory()) return -1;
    const QDateTime local = entry->lastWrite.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() < 1980 || date.year() > 2107) return -1;
    // Year offset in bits 9 and up, month in bits 5 to 8, day in bits 0 to 4.
    const quint32 dosDate =
        quint32(date.year() - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    // Seconds are halved to fit five bits: 14:30:10 gives 14<<11 | 30<<5 | 5 = 29637.
    const quint32 dosTime =
        quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    // An offset of 64 years or more sets bit 31, so such results are negative.
    return qint32(dosDate << 16 | dosTime);
}

bool IsFileLargerThan(const QString& path, qint64 size) {
    const qint64 actual = platform::GetFileSize64(path);
    // A negative size means the size could not be read, which counts as not larger.
    return actual >= 0 && actual > size;
}

void ResolveShortcut(const QString& linkPath, QString& target, QString& arguments) {
    target.clear();
    arguments.clear();
    if (linkPath.isEmpty() || !platform::GetFileEntry(linkPath)) return;
    // The link path is the fallback target when ReadShellLink finds no shell link.
    target = linkPath;
    platform::ReadShellLink(linkPath, target, arguments);
}

// --- File-type icons ---

namespace {

// The program identifier that the extension's key names; empty when none.
QString ProgramIdOf(platform::TRegistry& classes, const QByteArray& extension) {
    // The extension key is opened under the root by a leading "\\", and its default value (empty
    // name) is read.
    if (extension.isEmpty() ||
        !classes.OpenKeyReadOnly(QLatin1Char('\\') + QString::fromUtf8(extension)))
        return QString();
    const QString id = classes.ReadString(QString()).value_or(QString());
    // Closing the key lets callers reuse the same registry object for the next key.
    classes.CloseKey();
    return id;
}

} // namespace

QByteArray GetDefaultIconLocation(const QByteArray& extension) {
    platform::TRegistry classes(HKEY_CLASSES_ROOT, KEY_READ);
    const QString id = ProgramIdOf(classes, extension);
    if (id.isEmpty() ||
        !classes.OpenKeyReadOnly(QLatin1Char('\\') + id + QLatin1String("\\DefaultIcon")))
        return QByteArray();
    return classes.ReadString(QString()).value_or(QString()).toUtf8();
}

QIcon LoadAssociatedIcon(const QByteArray& extension) {
    const QString location = QString::fromUtf8(GetDefaultIconLocation(extension));
    if (location.isEmpty()) return QIcon();
    const qsizetype comma = location.indexOf(QLatin1Char(','));
    const QString file = comma < 0 ? location : location.left(comma);
    // toInt gives 0 for a text that is no number, which is also the value used when the location
    // has no comma.
    const int index = comma < 0 ? 0 : location.mid(comma + 1).trimmed().toInt();
    if (file.isEmpty()) return QIcon();

    if (QFileInfo(file).isFile()) {
        QImageReader reader(file);
        // For index 0 only the first image is read, as a check that the file can be decoded.
        if (index > 0 && !reader.jumpToImage(index)) return QIcon();
        const QImage image = reader.read();
        if (image.isNull()) return QIcon();
        if (index > 0) return QIcon(QPixmap::fromImage(image));
        // For index 0 the icon is built from the file rather than from the decoded image.
        return QIcon(file); // every size the file holds; callers ask for the small one
    }
    // Anything that names a path but is not a file is given up; a bare name is tried as a theme
    // icon.
    if (file.contains(kSlash) || !QIcon::hasThemeIcon(file)) return QIcon();
    return QIcon::fromTheme(file);
}

void SetDefaultIcon(const QByteArray& extension, const QString& iconFile, int index) {
    platform::TRegistry classes(HKEY_CLASSES_ROOT, KEY_ALL_ACCESS);
    const QString id = ProgramIdOf(classes, extension);
    if (id.isEmpty() ||
        !classes.OpenKey(QLatin1Char('\\') + id + QLatin1String("\\DefaultIcon"), true))
        return;
    classes.WriteString(QString(), iconFile + QLatin1Char(',') + QString::number(index));
}
