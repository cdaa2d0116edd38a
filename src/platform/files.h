#pragma once
// Files and folders as the player's code calls them: listings with Windows-style wildcard masks
// and attributes, copy, move and rename with Windows' rules on existing targets, folder creation
// and removal, file facts, and the recycle bin (the freedesktop trash).
//
// Paths are used exactly as given: their case is never changed. Every function may run on any
// thread. Functions returning bool give true on success; after a false the Win32 error code of the
// failure is available from GetLastFileError() on the same thread.

#include "platform/wintypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// Attribute bits of a FileEntry, with their Windows values. Hidden is a name starting with ".";
// read-only is a missing owner write permission; device is anything that is neither a file nor a
// folder (device nodes, pipes, sockets); reparse point is a symbolic link (its other bits describe
// what it points to; a dangling link is a reparse point only). Normal stands alone, for a plain
// file with none of the other bits.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct FileEntry {
    QString name;         // the entry's own name, case kept
    DWORD attributes = 0; // FILE_ATTRIBUTE_* bits
    qint64 size = 0;      // bytes; 0 for folders and devices
    QDateTime lastWrite;  // UTC

    bool IsDirectory() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
    bool IsDevice() const { return attributes & FILE_ATTRIBUTE_DEVICE; }
    bool IsLink() const { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
    // A plain file: neither folder nor device.
    bool IsFile() const { return !IsDirectory() && !IsDevice(); }
};

// The Win32 error code (ERROR_FILE_NOT_FOUND, ERROR_ALREADY_EXISTS, ...) of the last failed call
// of this unit on this thread. Calls that succeed leave it alone.
DWORD GetLastFileError();

// --- Listings ---

// Whether a name matches a Windows mask: "*" any run of characters, "?" exactly one, other
// characters compared without case; "*" and "*.*" match every name. A mask without "*" and "?"
// names one entry and matches only that name exactly, case included.
bool MatchesMask(const QString& name, const QString& mask);

// The entries of folder whose names match mask, in the order the file system gives them; "." and
// ".." never appear. Empty when the folder cannot be read.
QList<FileEntry> ListFolder(const QString& folder, const QString& mask = QStringLiteral("*"));

// ListFolder of a wildcard path: the text after its last "/" is the mask, the text before it the
// folder (a path without "/" lies in the current folder). A path ending in "/" has an empty mask
// and gives nothing.
QList<FileEntry> FindFiles(const QString& wildcardPath);

// --- Facts of one path (links are followed) ---

// The entry of path, named after its last component; none when nothing is there.
std::optional<FileEntry> GetFileEntry(const QString& path);
// The 64-bit size of a file; -1 when it is missing or a folder.
qint64 GetFileSize64(const QString& path);
// The last-write time (UTC); invalid when nothing is there.
QDateTime GetFileLastWriteTime(const QString& path);
// True when both paths exist and name the same file or folder (the same one reached through
// different texts, links or hard links).
bool IsSameFile(const QString& a, const QString& b);

// --- Operations ---

// Copies one file with its permissions and last-write time. The target appears whole or not at
// all (the data goes to a hidden temporary file beside it first). Fails with ERROR_FILE_EXISTS
// when failIfExists is set and the target exists, ERROR_SHARING_VIOLATION when source and target
// are the same file, ERROR_ACCESS_DENIED when either is a folder or the source is no plain file.
bool CopyFile(const QString& existing, const QString& newName, bool failIfExists);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

// Moves or renames a file or folder. Without MOVEFILE_REPLACE_EXISTING an existing target makes
// it fail with ERROR_ALREADY_EXISTS (checked atomically); with it an existing file is replaced,
// never a folder (ERROR_ACCESS_DENIED). Across file systems it fails with ERROR_NOT_SAME_DEVICE
// unless MOVEFILE_COPY_ALLOWED is given and the source is a file: then the file is copied and
// the source deleted; when the source cannot be deleted the copy is removed again and the call
// fails.
bool MoveFileEx(const QString& existing, const QString& newName, DWORD flags);
// MoveFileEx with MOVEFILE_COPY_ALLOWED: never replaces, moves files across file systems.
bool MoveFile(const QString& existing, const QString& newName);

// Makes one folder; its parent must exist. ERROR_ALREADY_EXISTS when something is there.
bool CreateDirectory(const QString& path);
// Makes a folder with every missing parent; true when it already is a folder.
bool ForceDirectories(const QString& path);

// Deletes one file or link (never a folder: ERROR_ACCESS_DENIED).
bool DeleteFile(const QString& path);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY when it holds anything).
bool RemoveDirectory(const QString& path);

// Moves a file or a folder with its contents to the user's trash (the freedesktop trash of its
// file system, or the one under $XDG_DATA_HOME), where it can be restored. When that cannot be
// done the item stays where it is and the call fails: nothing is ever deleted permanently.
bool MoveToTrash(const QString& path);

} // namespace platform
