/*
 * Implements Windows-style file calls on POSIX. On failure, each function returns false, -1, empty
 * or nullopt and leaves a Windows error code, translated from errno, in a per-thread slot that
 * GetLastFileError reads. Folder entries are built from lstat and, for links that resolve, the
 * target's stat. Copies are written to a hidden temporary beside the destination and renamed into
 * place only once complete; moves that must not replace anything go through RenameNoReplace.
 * MoveToTrash follows the freedesktop trash layout and reserves a name with an exclusive info file
 * before moving the item.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// Being thread_local, an error recorded on one thread is never seen on another; success never
// resets it, so it only has meaning right after a call failed.
thread_local DWORD lastFileError = ERROR_SUCCESS;

// Returns false so a failure path can record the code and return in one statement.
bool Fail(DWORD code) {
    lastFileError = code;
    return false;
}

DWORD ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

bool FailErrno() {
    return Fail(ErrorFromErrno(errno));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QDateTime TimeOf(const struct stat& st) {
    // Nanoseconds are truncated to whole milliseconds: 1 s plus 999900000 ns gives 1999 ms.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Fills an entry from the link's own status (linkSt) and, for a link that resolves, its target's.
FileEntry EntryOf(const QString& name, const struct stat& linkSt, const struct stat* targetSt) {
    FileEntry entry;
    entry.name = name;
    const bool isLink = S_ISLNK(linkSt.st_mode);
    // A link that resolves reports its target's type, size, read-only flag and time; a dangling
    // link keeps its own time and gets only the reparse and hidden flags.
    const struct stat& st = isLink && targetSt ? *targetSt : linkSt;
    DWORD attr = 0;
    if (isLink) attr |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!isLink || targetSt) {
        if (S_ISDIR(st.st_mode))
            attr |= FILE_ATTRIBUTE_DIRECTORY;
        else if (!S_ISREG(st.st_mode))
            attr |= FILE_ATTRIBUTE_DEVICE;
        // Read-only reflects the owner's write bit, not the calling user's access.
        if (!(st.st_mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
        if (S_ISREG(st.st_mode)) entry.size = st.st_size;
    }
    if (name.startsWith(QLatin1Char('.'))) attr |= FILE_ATTRIBUTE_HIDDEN;
    // An entry with no flag at all, such as a plain writable file, is FILE_ATTRIBUTE_NORMAL.
    entry.attributes = attr ? attr : FILE_ATTRIBUTE_NORMAL;
    entry.lastWrite = TimeOf(st);
    return entry;
}

QString LastComponent(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// No slash means the current folder and a slash only at the front means the root: "a" gives ".",
// "/a" gives "/", "/a/b" gives "/a".
QString ParentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

bool HasWildcard(const QString& mask) {
    return mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
}

bool SameChar(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// rename() that never replaces: renameat2 with RENAME_NOREPLACE, or, on file systems without that
// flag, link + unlink for files and an existence test for folders. Sets errno on failure.
int RenameNoReplace(const char* from, const char* to) {
    // The kernel's own no-replace rename is tried first; any error other than an unsupported flag
    // is final.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    struct stat st;
    if (::lstat(from, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        // link fails when the target exists, which provides the no-replace check; the old name is
        // removed only once the new one exists.
        if (::link(from, to) == 0) {
            ::unlink(from);
            return 0;
        }
        // These errors are final; any other error falls through to the existence test and plain
        // rename below, as folders do.
        if (errno == EEXIST || errno == ENOENT || errno == EXDEV) return -1;
    }
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

// Copies the bytes of one open file to another.
bool CopyData(int in, int out) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            // Asks the kernel for up to 1 GiB per call at the current offsets; 0 means end of
            // file.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false; // not offered here: copy through a buffer from where we are
        }
        // A 1 MiB buffer; each read is written out in full, looping over short writes.
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0) return true;
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    return false;
                }
                done += w;
            }
        }
    }
}

// Makes a trash folder (with its "files" and "info" folders, private to the user) when missing;
// true when it is a usable folder on the given device.
bool PrepareTrash(const QString& trash, dev_t device) {
    // The empty suffix checks the trash folder itself, then its two subfolders, so each parent
    // exists before its child is made.
    for (const QString& sub : {QString(), QStringLiteral("/files"), QStringLiteral("/info")}) {
        const QByteArray native = Native(trash + sub);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            if (errno != ENOENT || ::mkdir(native.constData(), 0700) != 0 ||
                ::lstat(native.constData(), &st) != 0)
                return false;
        }
        // A link, a file, or a folder on another device disqualifies the trash, since lstat does
        // not follow links.
        if (!S_ISDIR(st.st_mode) || st.st_dev != device) return false;
    }
    return true;
}

// The top folder of the mount that holds path (on the given device).
QString MountTopOf(const QString& path, dev_t device) {
    QString top = path;
    for (;;) {
        const QString parent = ParentOf(top);
        struct stat st;
        // Climbs while the parent is on the same device; stops at the root, whose parent is
        // itself, or at a mount boundary.
        if (parent == top || ::stat(Native(parent).constData(), &st) != 0 || st.st_dev != device)
            return top;
        top = parent;
    }
}

// The trash for an item on the given device: the home trash when it lies on that device,
// otherwise the trash at the top of the item's mount (".Trash/<uid>" when the administrator made
// a shared ".Trash" with the sticky bit, else ".Trash-<uid>"). Empty when none can be used; the
// item is never sent to another device's trash (that would copy and delete).
QString TrashFolderFor(const QString& item, dev_t device) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty()) {
        // The data folder is made first so that its device can be compared with the item's.
        ForceDirectories(dataHome);
        struct stat st;
        if (::stat(Native(dataHome).constData(), &st) == 0 && st.st_dev == device) {
            const QString home = dataHome + QLatin1String("/Trash");
            return PrepareTrash(home, device) ? home : QString();
        }
    }
    QString top = MountTopOf(ParentOf(item), device);
    // Clearing "/" keeps the paths below from starting with "//".
    if (top == QLatin1String("/")) top.clear();
    const QString uid = QString::number(::getuid());
    struct stat st;
    const QString shared = top + QLatin1String("/.Trash");
    // The shared folder must be a real folder (not a link) with the sticky bit; otherwise, or when
    // the user's folder in it cannot be made, the per-user ".Trash-<uid>" is used.
    if (::lstat(Native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) && PrepareTrash(shared + QLatin1Char('/') + uid, device))
        return shared + QLatin1Char('/') + uid;
    const QString own = top + QLatin1String("/.Trash-") + uid;
    return PrepareTrash(own, device) ? own : QString();
}

} // namespace

DWORD GetLastFileError() {
    return lastFileError;
}

bool MatchesMask(const QString& name, const QString& mask) {
    // The two all-matching masks are taken first; a mask with no wildcard must equal the name
    // exactly, case included, while wildcard masks compare letters without case.
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*")) return true;
    if (!HasWildcard(mask)) return name == mask;
    // Greedy matching that returns to the last "*" on a mismatch.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == QLatin1Char('?') || SameChar(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            // Backtracking: the last "*" swallows one more character of the name, and matching
            // resumes right after the star; "*.mp4" against "a.b.mp4" fails at "b" and retries
            // from the next character.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
    return m == mask.size();
}

QList<FileEntry> ListFolder(const QString& folder, const QString& mask) {
    QList<FileEntry> entries;
    // An empty folder name lists the current folder; on failure, the list is empty and the error
    // is recorded.
    DIR* dir = ::opendir(Native(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir) {
        FailErrno();
        return entries;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
        const QString name = QFile::decodeName(item->d_name);
        if (!MatchesMask(name, mask)) continue;
        struct stat linkSt, targetSt;
        // Both stats are made relative to the open folder, so the name needs no joining to a path.
        if (::fstatat(fd, item->d_name, &linkSt, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone
        const bool resolves =
            S_ISLNK(linkSt.st_mode) && ::fstatat(fd, item->d_name, &targetSt, 0) == 0;
        entries << EntryOf(name, linkSt, resolves ? &targetSt : nullptr);
    }
    ::closedir(dir);
    return entries;
}

QList<FileEntry> FindFiles(const QString& wildcardPath) {
    const qsizetype slash = wildcardPath.lastIndexOf(QLatin1Char('/'));
    const QString mask = wildcardPath.mid(slash + 1);
    if (mask.isEmpty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return {};
    }
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : wildcardPath.left(slash);
    return ListFolder(folder, mask);
}

std::optional<FileEntry> GetFileEntry(const QString& path) {
    const QByteArray native = Native(path);
    struct stat linkSt, targetSt;
    if (path.isEmpty() || ::lstat(native.constData(), &linkSt) != 0) {
        FailErrno();
        return std::nullopt;
    }
    const bool resolves = S_ISLNK(linkSt.st_mode) && ::stat(native.constData(), &targetSt) == 0;
    // A path ending in "/" names what a link points to.
    if (path.endsWith(QLatin1Char('/')) && resolves) linkSt = targetSt;
    return EntryOf(LastComponent(path), linkSt, resolves ? &targetSt : nullptr);
}

qint64 GetFileSize64(const QString& path) {
    const auto entry = GetFileEntry(path);
    // -1 for a missing path and for any entry that IsFile rejects.
    if (!entry || !entry->IsFile()) return -1;
    return entry->size;
}

QDateTime GetFileLastWriteTime(const QString& path) {
    const auto entry = GetFileEntry(path);
    // An invalid QDateTime when the path does not exist.
    return entry ? entry->lastWrite : QDateTime();
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat sa, sb;
    if (a.isEmpty() || b.isEmpty() || ::stat(Native(a).constData(), &sa) != 0 ||
        ::stat(Native(b).constData(), &sb) != 0)
        return false;
    // Same device and inode means one file, whether named by two hard links or by a link and its
    // target.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyFile(const QString& existing, const QString& newName, bool failIfExists) {
    const QByteArray from = Native(existing);
    const QByteArray to = Native(newName);
    if (existing.isEmpty() || newName.isEmpty()) return Fail(ERROR_INVALID_PARAMETER);

    // O_NONBLOCK keeps a pipe from blocking the open; such sources are refused below.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return FailErrno();
    struct stat src;
    if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

    struct stat dst;
    if (::stat(to.constData(), &dst) == 0) {
        DWORD code = ERROR_SUCCESS;
        // A destination that is the source itself (same device and inode) or a folder is refused,
        // even when replacing is allowed.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            code = ERROR_SHARING_VIOLATION;
        else if (S_ISDIR(dst.st_mode))
            code = ERROR_ACCESS_DENIED;
        else if (failIfExists)
            code = ERROR_FILE_EXISTS;
        if (code != ERROR_SUCCESS) {
            ::close(in);
            return Fail(code);
        }
    }

    const QString base = LastComponent(newName);
    // The copy goes to a hidden ".name.part-XXXXXX" file in the destination folder, so the
    // destination never holds a partial copy and the final rename stays on one device.
    QByteArray temp =
        Native(ParentOf(newName) + QLatin1String("/.") + base + QLatin1String(".part-XXXXXX"));
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const bool result = FailErrno();
        ::close(in);
        return result;
    }
    bool ok = CopyData(in, out);
    // errno is saved at once, since the calls below may change it.
    int err = errno;
    if (ok) {
        // Mode bits and times follow the source only after a complete copy.
        const struct timespec times[2] = {src.st_atim, src.st_mtim};
        ::fchmod(out, src.st_mode & 07777);
        ::futimens(out, times);
    }
    // A failing close can report a late write error, so it counts as a failed copy.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (ok) {
        // With failIfExists, an existing destination is kept; otherwise rename replaces it in one
        // step.
        const int r = failIfExists ? RenameNoReplace(temp.constData(), to.constData())
                                   : ::rename(temp.constData(), to.constData());
        ok = r == 0;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        // The temporary is removed on any failure; EEXIST from the no-replace rename is reported
        // as file exists.
        return Fail(err == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(err));
    }
    return true;
}

bool MoveFileEx(const QString& existing, const QString& newName, DWORD flags) {
    if (existing.isEmpty() || newName.isEmpty()) return Fail(ERROR_INVALID_PARAMETER);
    const QByteArray from = Native(existing);
    const QByteArray to = Native(newName);
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    struct stat st;
    // With replacing on, an existing folder as destination is refused before rename is tried.
    if (replace && ::stat(to.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    const int r = replace ? ::rename(from.constData(), to.constData())
                          : RenameNoReplace(from.constData(), to.constData());
    if (r == 0) return true;
    // Only a cross-device move with MOVEFILE_COPY_ALLOWED goes on to copy and delete.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED)) return FailErrno();

    if (::lstat(from.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyFile(existing, newName, !replace)) {
        // Maps CopyFile's file-exists code to the already-exists code a move reports.
        if (lastFileError == ERROR_FILE_EXISTS) lastFileError = ERROR_ALREADY_EXISTS;
        return false;
    }
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        ::unlink(to.constData());
        return Fail(ErrorFromErrno(err));
    }
    return true;
}

bool MoveFile(const QString& existing, const QString& newName) {
    // Without MOVEFILE_REPLACE_EXISTING, an existing destination makes the move fail.
    return MoveFileEx(existing, newName, MOVEFILE_COPY_ALLOWED);
}

bool CreateDirectory(const QString& path) {
    if (path.isEmpty()) return Fail(ERROR_PATH_NOT_FOUND);
    // The mode 0777 is narrowed by the process umask.
    if (::mkdir(Native(path).constData(), 0777) != 0) return FailErrno();
    return true;
}

bool ForceDirectories(const QString& path) {
    if (path.isEmpty()) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    const QByteArray native = Native(path);
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? true : Fail(ERROR_ALREADY_EXISTS);
    // Make each missing level from the top down.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        // A level ends at each "/" after the first character and at the end of the path: "/a/b"
        // makes "/a", then "/a/b".
        if (i < native.size() && native[i] != '/') continue;
        const QByteArray level = native.left(i);
        if (::mkdir(level.constData(), 0777) == 0) continue;
        // A level that exists already is accepted only when it is a folder.
        if (errno == EEXIST && ::stat(level.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return FailErrno();
    }
    return true;
}

bool DeleteFile(const QString& path) {
    const QByteArray native = Native(path);
    struct stat st;
    if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) return FailErrno();
    // Folders are refused; a link is removed itself, never its target.
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(native.constData()) != 0) return FailErrno();
    return true;
}

bool RemoveDirectory(const QString& path) {
    if (path.isEmpty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (::rmdir(Native(path).constData()) != 0) {
        // Linux says EEXIST or ENOTEMPTY for a folder that is not empty.
        return errno == EEXIST ? Fail(ERROR_DIR_NOT_EMPTY) : FailErrno();
    }
    return true;
}

bool MoveToTrash(const QString& path) {
    QString item = path;
    while (item.size() > 1 && item.endsWith(QLatin1Char('/'))) item.chop(1);
    struct stat st;
    if (item.isEmpty() || ::lstat(Native(item).constData(), &st) != 0) return FailErrno();
    // The path is made absolute and clean, as the info file stores it; the root itself is never
    // trashed.
    item = QDir::cleanPath(QDir::current().absoluteFilePath(item));
    if (item == QLatin1String("/")) return Fail(ERROR_ACCESS_DENIED);

    const QString trash = TrashFolderFor(item, st.st_dev);
    if (trash.isEmpty()) return Fail(ERROR_ACCESS_DENIED);
    const QString name = LastComponent(item);
    const QByteArray info =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(item, "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() +
        "\n";
    for (int n = 1; n < 10000; ++n) {
        // Names are tried as "name", "name.2", "name.3" and so on, for at most 9999 attempts.
        const QString trashName = n == 1 ? name : name + QLatin1Char('.') + QString::number(n);
        const QByteArray infoPath =
            Native(trash + QLatin1String("/info/") + trashName + QLatin1String(".trashinfo"));
        // The info file reserves the name: made exclusively, removed again on failure.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FailErrno();
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            return Fail(ERROR_CANTWRITE);
        }
        const QByteArray target = Native(trash + QLatin1String("/files/") + trashName);
        // The item is moved with no-replace, so a file left in files/ without info is never
        // overwritten; such a clash makes the loop try the next name.
        if (RenameNoReplace(Native(item).constData(), target.constData()) == 0) return true;
        const int err = errno;
        ::unlink(infoPath.constData());
        if (err != EEXIST) return Fail(ErrorFromErrno(err));
    }
    // Every name up to the last number was taken.
    return Fail(ERROR_ALREADY_EXISTS);
}

} // namespace platform
