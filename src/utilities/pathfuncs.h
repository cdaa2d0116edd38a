#pragma once
// Paths, folders and file operations: trailing separators, name and extension parts, special
// folders, shell links and dropped files, listings into string lists, copying, moving and deleting
// files and folder trees, the recycle bin, file ages and sizes, and the icons of file types.
//
// Paths are used with the case they are given in. The separator is "/"; a folder "with trailing
// separator" ends in "/". Every routine reports failure by its result (false, an empty text, -1 or
// a null icon) and shows nothing. GUI thread, unless a routine says otherwise; the path-text
// routines keep no state and may run on any thread.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>

class QMimeData;
class TQVFileList;

// --- Path texts ---

// Appends "/" unless the path is empty or already ends in "/".
QString IncludeTrailingBackslash(const QString& path);
QByteArray IncludeTrailingBackslashA(const QByteArray& path);
// The same for addresses.
QString IncludeTrailingSlash(const QString& path);

// Removes one trailing "/"; the last character is compared as a whole character, so a name
// ending in a multi-byte character keeps it.
QString ExcludeTrailingSlash(const QString& path);
QByteArray ExcludeTrailingSlashA(const QByteArray& path);

// The path up to and including its last "." followed by extension (given without dot); a path
// without "." gets "." and the extension. The last "." may lie in a folder name ("/a.b/film" with
// "srt" gives "/a.srt").
QString ReplaceExtension(const QString& path, const QString& extension);
QByteArray ReplaceExtensionA(const QByteArray& path, const QByteArray& extension);

// The file name (after the last "/") without the text from its last "."; a name whose only "."
// is its first character (".hidden") stays whole.
QString ExtractFileNameNoExt(const QString& path);
// The extension of the file name without its dot; empty when there is none (".hidden" has none).
QString GetExtensionNoDot(const QString& path);

// Splits a path or address into its last component and the parent up to and including the
// separator before it: "/films/new" gives "new" and "/films/", "http://x.org/a/b/" gives "b" and
// "http://x.org/a/". Without a separator before the final character ("/", "name") the component
// is empty and the parent is the path itself.
void SplitLastPathComponent(const QString& path, QString& component, QString& parent);

// Turns a "file:" command-line argument (the text starts with "file:", in any case) into a path:
// "file:///a/b" and "file:/a/b" give "/a/b" (percent escapes of the "file://" form decoded), and
// a relative "file:x" gives the current folder + "x". Other arguments stay as they are.
void FixFileUrl(QString& argument);

// Replaces every %NAME% whose NAME is an environment variable (the exact name first, else the
// first one equal without case) by its value; other "%" texts stay. The result is never cut.
QString ExpandEnvironmentText(const QString& text);

// --- Folders ---

// The folder of a shell folder number (platform/shell.h CSIDL_*) without trailing "/"; empty
// for a number this platform has no folder for.
QString GetSpecialFolderPath(int csidl);
// The user's documents folder without trailing "/".
QString GetMyDocumentsFolder();
// The temporary folder with trailing "/".
QString GetTempFolder();
// The current folder with trailing "/".
QString GetCurrentFolder();

// --- Listings ---

// Clears list, adds the local path of every file or folder of a drop in its order, and sorts the
// list (without case). Addresses that are not local files are left out.
void GetDroppedFiles(const QMimeData* drop, QStringList& list);

// Adds every file (not folder or device) matching the wildcard path (platform/files.h FindFiles) to
// list by its full path with TQVFileList::AddFile, in the order the file system gives them.
void AddFolderFilesToList(const QString& wildcardPath, TQVFileList& list);
// Adds the files of folder + mask, then walks every sub-folder of folder (given with its trailing
// "/") the same way, depth first. Linked folders are not entered, so a link to a parent folder
// cannot make the walk endless.
void AddFilesRecursive(const QString& folder, const QString& mask, TQVFileList& list);

// Appends, for every file (not folder or device) matching folder + "*" + suffix, its name without
// as many trailing characters as suffix has. The folder is given with its trailing "/"; suffixes
// match without case.
void ListFileBaseNames(const QString& folder, const QString& suffix, QStringList& list);
// As ListFileBaseNames with the whole names, after clearing list when clear is set.
void CollectFileNames(QStringList& list, const QString& folder, const QString& suffix, bool clear);
// ListFileBaseNames after clearing list when clear is set.
void CollectFileBaseNames(QStringList& list, const QString& folder, const QString& suffix,
                          bool clear);

// --- File operations (true on success) ---

bool RemoveFile(const QString& path);   // one file
bool RemoveFolder(const QString& path); // an empty folder
// Renames or moves a file on the same file system; fails when the target exists.
bool RenameFile(const QString& oldPath, const QString& newPath);
// Copies a file; false when source and target are the same file, and, without overwrite, when
// the target exists.
bool CopyOneFile(const QString& source, const QString& target, bool overwrite);
// Copies a file under its name into folder; false when that is the source itself.
bool CopyFileToFolder(const QString& source, const QString& folder, bool overwrite);
// Moves a file under its name into folder, copying across file systems and replacing an existing
// target only with replace; false when that is the source itself.
bool MoveFileToFolder(const QString& source, const QString& folder, bool replace);
// Creates target (with parents) and moves every file (not sub-folders) of source into it without
// replacing; single failures are skipped.
void MoveFolderFiles(const QString& sourceFolder, const QString& targetFolder);
// Copies or moves the files of source into target (created when missing), and with recurse its
// sub-folders too; files are written over only with overwrite. The first sub-folder that fails
// ends the walk and the first file that fails ends the files; the result is then false and, when
// moving, the source folder is kept. After a complete move the source folder is removed. False
// without doing anything when target is source or lies inside it. Linked folders are not entered:
// moving moves the link, copying one fails.
bool CopyOrMoveFolder(const QString& sourceFolder, const QString& targetFolder, bool move,
                      bool recurse, bool overwrite);
// Deletes the files of folder, with recurse its sub-folders too, then the folder itself; nothing
// for an empty text. Failures are not reported: what cannot be deleted stays. Links are deleted as
// links; what they point to is never touched. Devices (pipes, sockets) are kept.
void DeleteFolder(const QString& folder, bool recurse);
// Sends to the trash: a path ending in "/" sends that folder; any other path is a wildcard path
// whose matching files (not folders or devices) are sent. Several paths may be joined by "|".
// True when at least one item was found and every item went to the trash. Never deletes: an item
// that cannot go to the trash stays where it is.
bool DeleteToRecycleBin(const QString& paths);

// --- File facts ---

// The last-write time of a file in local time as a DOS date-time (date in the high 16 bits, time
// in the low 16 bits, two-second steps); -1 for a missing path, a folder, or a time outside the
// DOS range 1980 to 2107.
qint32 GetFileAge(const QString& path);
// True when the file is strictly larger than size.
bool IsFileLargerThan(const QString& path, qint64 size);
// For an existing link file: target and arguments from the shell link (a ".desktop" file, see
// platform/shell.h), or the link path itself and no arguments when it is no shell link. A missing
// link file gives an empty target and no arguments.
void ResolveShortcut(const QString& linkPath, QString& target, QString& arguments);

// --- File-type icons (registry store, HKEY_CLASSES_ROOT) ---

// The "file,index" text of the default value of the "DefaultIcon" key of the program identifier
// named by the extension's key (extension with dot); empty when anything is missing.
QByteArray GetDefaultIconLocation(const QByteArray& extension);
// The icon named by that location: the icon file (the index, 0 when missing or not a number,
// picks the image of a file holding several), or a theme icon of that name; null when none.
QIcon LoadAssociatedIcon(const QByteArray& extension);
// When the extension's key names a program identifier, sets the default value of its
// "DefaultIcon" key (created when needed) to iconFile + "," + index.
void SetDefaultIcon(const QByteArray& extension, const QString& iconFile, int index);
