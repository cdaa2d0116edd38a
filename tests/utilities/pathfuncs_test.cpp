/*
 * Exercises the path and file helpers of utilities/pathfuncs.h against a real file system. It
 * covers pure text functions on path strings, special folders read from environment variables,
 * folder listings, and copy, move, rename and delete of single files and whole trees. It also
 * covers sending entries to the trash under XDG_DATA_HOME, file facts such as DOS timestamps and
 * sizes, shortcut resolution, and file-type icons looked up through platform::TRegistry. Tests
 * that touch files each start from a fresh folder made by testenv::NewFolder, build their files
 * with WriteFile, and check the results with ReadFile and Exists. Where a helper has both a
 * QString and a byte-array variant, both are checked against the same table.
 */
#include "utilities/pathfuncs.h"

#include "platform/registry.h"
#include "platform/shell.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// Used for files and folders alike; true for either kind of entry.
bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

// The trash content folder the recycle-bin tests read back from; it follows XDG_DATA_HOME as set
// at the moment of the call.
QString TrashFiles() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/";
}

// The hint plus the first ten hex digits of a fresh UUID, so that repeated runs don't meet an
// earlier run's entry in the shared trash folder.
QString Unique(const char* hint) {
    return QString::fromLatin1(hint) + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// --- Path texts ---

struct TextCase {
    // Input path text, paired with the text the helper is expected to return for it.
    const char* in;
    const char* out;
};

TEST(PathText, TrailingSeparators) {
    // IncludeTrailing* add one '/' unless the text already ends in '/', and leave an empty text
    // empty; a backslash is not taken as a separator, so "a\\" gains a '/' as well.
    const TextCase include[] = {{"/films", "/films/"},
                                {"/films/", "/films/"},
                                {"", ""},
                                {"/", "/"},
                                {"a\\", "a\\/"},
                                {"x", "x/"}};
    for (const auto& c : include) {
        EXPECT_EQ(IncludeTrailingBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << c.in;
        // The byte-array variant must agree with the QString one on the same table.
        EXPECT_EQ(IncludeTrailingBackslashA(QByteArray(c.in)), QByteArray(c.out)) << c.in;
        EXPECT_EQ(IncludeTrailingSlash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
    // ExcludeTrailing* remove at most one '/': "//" keeps one and "/" becomes empty; paths ending
    // in Cyrillic letters or an emoji come back unchanged, so a multi-byte last character must not
    // be cut.
    const TextCase exclude[] = {
        {"/films/", "/films"},  {"/films", "/films"},      {"", ""},        {"/", ""}, {"//", "/"},
        {"/фильмЯ", "/фильмЯ"}, {"/films/Я/", "/films/Я"}, {"/x/😀", "/x/😀"}};
    for (const auto& c : exclude) {
        EXPECT_EQ(ExcludeTrailingSlash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(ExcludeTrailingSlashA(QByteArray(c.in)), QByteArray(c.out)) << c.in;
    }
}

TEST(PathText, ReplaceExtensionCutsAtTheLastDotEvenInAFolder) {
    // The extension starts at the last dot of the whole path, not just of the file name, so
    // "/a.b/film" loses "b/film" and becomes "/a.srt". A path without a dot gains ".srt", an empty
    // path becomes ".srt", and a trailing dot is replaced rather than doubled.
    const struct {
        const char* path;
        const char* ext;
        const char* out;
    } cases[] = {{"/a.b/film", "srt", "/a.srt"},     {"/x/film.avi", "srt", "/x/film.srt"},
                 {"/x/film", "srt", "/x/film.srt"},  {"", "srt", ".srt"},
                 {"/x/film.", "srt", "/x/film.srt"}, {"/x/Фильм.AVI", "idx", "/x/Фильм.idx"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.out))
            << c.path;
        EXPECT_EQ(ReplaceExtensionA(QByteArray(c.path), QByteArray(c.ext)), QByteArray(c.out))
            << c.path;
    }
}

TEST(PathText, NameAndExtensionParts) {
    // Only dots in the file name count: ".hidden" has no extension, "film.part1.avi" keeps its
    // inner dot, a dot in a folder name is ignored, and a trailing dot gives an empty extension. A
    // path ending in '/' has no name at all, and case is kept throughout.
    const struct {
        const char* path;
        const char* name;
        const char* ext;
    } cases[] = {{"/x/.hidden", ".hidden", ""},
                 {"/x/film.part1.avi", "film.part1", "avi"},
                 {"/x/FILM.MKV", "FILM", "MKV"},
                 {"/x.y/film", "film", ""},
                 {"/x/film.", "film", ""},
                 {"/x/dir/", "", ""},
                 {"film.mp3", "film", "mp3"},
                 {"/x/a:b.c", "a:b", "c"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileNameNoExt(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
        EXPECT_EQ(GetExtensionNoDot(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
    }
}

TEST(PathText, SplitLastPathComponent) {
    const struct {
        const char* path;
        const char* component;
        const char* parent;
    } cases[] = {{"/films/new", "new", "/films/"},
                 {"/films/new/", "new", "/films/"},
                 {"http://x.org/a/b/", "b", "http://x.org/a/"},
                 {"http://x.org", "x.org", "http://"},
                 {"/", "", "/"},
                 {"/films", "films", "/"},
                 {"name", "", "name"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        // Both outputs start as "junk", so each case proves the function writes them, empty
        // results included.
        QString component = "junk", parent = "junk";
        SplitLastPathComponent(QString::fromUtf8(c.path), component, parent);
        EXPECT_EQ(component, QString::fromUtf8(c.component)) << c.path;
        EXPECT_EQ(parent, QString::fromUtf8(c.parent)) << c.path;
    }
}

TEST(PathText, FixFileUrlMakesLocalPaths) {
    // Relative file URLs resolve against this folder; it ends in '/', so the file name joins it
    // directly.
    const QString here = GetCurrentFolder();
    // The file scheme is matched without case, percent escapes are decoded, and one or three
    // slashes both work. A bare "file:" is kept as it is, and a colon inside a plain path or after
    // another scheme is not read as a file URL.
    const struct {
        QString in;
        QString out;
    } cases[] = {{"file:///home/x/My%20Song.mp3", "/home/x/My Song.mp3"},
                 {"FILE:///home/x/a.mp3", "/home/x/a.mp3"},
                 {"file:/home/x/a.mp3", "/home/x/a.mp3"},
                 {"file:song.mp3", here + "song.mp3"},
                 {"file:", "file:"},
                 {"/home/me/profile:old.mp3", "/home/me/profile:old.mp3"},
                 {"http://x.org/file:a", "http://x.org/file:a"}};
    for (const auto& c : cases) {
        QString argument = c.in;
        FixFileUrl(argument);
        EXPECT_EQ(argument, c.out) << c.in.toStdString();
    }
}

TEST(PathText, ExpandEnvironmentText) {
    // The variables are set for this test only and unset at its end; the 300-character value
    // checks that a long value is inserted whole.
    qputenv("QOVRA_PATH_T1", "abc");
    qputenv("QOVRA_PATH_LONG", QByteArray(300, 'L'));
    // Names between two percent signs are matched without case, and an unknown name is left as
    // written. A lone '%' stays, and in "%%NAME%%" only the inner pair forms a reference, so the
    // outer signs survive.
    const struct {
        QString in;
        QString out;
    } cases[] = {{"%QOVRA_PATH_T1%/x", "abc/x"},
                 {"%qovra_path_t1%", "abc"},
                 {"%QOVRA_PATH_NONE%x", "%QOVRA_PATH_NONE%x"},
                 {"100% %QOVRA_PATH_T1%", "100% abc"},
                 {"%%QOVRA_PATH_T1%%", "%abc%"},
                 {"a%b", "a%b"},
                 {"", ""},
                 {"/x/%QOVRA_PATH_LONG%/y", "/x/" + QString(300, 'L') + "/y"}};
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentText(c.in), c.out) << c.in.toStdString();
    qunsetenv("QOVRA_PATH_T1");
    qunsetenv("QOVRA_PATH_LONG");
}

// --- Folders ---

TEST(PathFolders, SpecialFoldersCarryTheirSeparatorsAsDocumented) {
    // Temp and current folders end in '/', while the documents folder and the common data folder
    // come without one; they are compared against HOME, TMPDIR, XDG_DATA_HOME and the current
    // directory.
    EXPECT_EQ(GetTempFolder(), qEnvironmentVariable("TMPDIR") + "/");
    EXPECT_EQ(GetCurrentFolder(), QDir::currentPath() + "/");
    EXPECT_EQ(GetMyDocumentsFolder(), qEnvironmentVariable("HOME") + "/Documents");
    EXPECT_EQ(GetSpecialFolderPath(platform::CSIDL_COMMON_APPDATA),
              qEnvironmentVariable("XDG_DATA_HOME"));
    // An identifier the function has no mapping for gives an empty string.
    EXPECT_EQ(GetSpecialFolderPath(0x2B), QString());
}

// --- Listings ---

TEST(PathListings, DroppedFilesAreLocalPathsSortedWithoutCase) {
    // The http URL is dropped and the earlier entry "old" is replaced. The rest are sorted without
    // case, so "/a/y", "/B/a" and "/b/Z" come in that order.
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile("/b/Z.mp3"), QUrl("http://x.org/a.mp3"),
                  QUrl::fromLocalFile("/a/y.mp3"), QUrl::fromLocalFile("/B/a.mp3")});
    QStringList list{"old"};
    GetDroppedFiles(&drop, list);
    EXPECT_EQ(list, (QStringList{"/a/y.mp3", "/B/a.mp3", "/b/Z.mp3"}));
    // A null mime object empties the list rather than leaving its old content.
    GetDroppedFiles(nullptr, list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(PathListings, BaseNamesAndNamesOfMatchingFilesOnly) {
    // The folder d.qvchp matches the extension but must never be listed.
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "a.qvchp");
    WriteFile(dir + "B.QVCHP");
    WriteFile(dir + "c.txt");
    QDir().mkdir(dir + "d.qvchp");

    QStringList list{"kept"};
    // Appends to the list, so "kept" stays; the extension is matched without case and stripped,
    // and folders are skipped. Sorting makes the check independent of directory order.
    ListFileBaseNames(dir, ".qvchp", list);
    list.sort();
    EXPECT_EQ(list, (QStringList{"B", "a", "kept"}));

    // With the last argument true the list is cleared first, so only the two file names remain,
    // extensions kept.
    CollectFileNames(list, dir, ".qvchp", true);
    list.sort();
    EXPECT_EQ(list, (QStringList{"B.QVCHP", "a.qvchp"}));
    // With false the single .txt name is appended to the two from before.
    CollectFileNames(list, dir, ".txt", false);
    EXPECT_EQ(list.size(), 3);

    // The base-name variant clears the list when asked; a missing folder then adds nothing,
    // leaving the list empty.
    CollectFileBaseNames(list, dir, ".txt", true);
    EXPECT_EQ(list, QStringList{"c"});
    CollectFileBaseNames(list, dir + "missing/", ".txt", true);
    EXPECT_TRUE(list.isEmpty());
}

// --- File operations ---

TEST(PathFileOps, RenameFailsWhenTheTargetExists) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "a", "a");
    WriteFile(dir + "b", "b");
    // Renaming onto an existing name fails, and both files keep their contents.
    EXPECT_FALSE(RenameFile(dir + "a", dir + "b"));
    EXPECT_EQ(ReadFile(dir + "a"), "a");
    EXPECT_EQ(ReadFile(dir + "b"), "b");
    EXPECT_TRUE(RenameFile(dir + "a", dir + "c"));
    EXPECT_EQ(ReadFile(dir + "c"), "a");
    EXPECT_TRUE(RemoveFile(dir + "c"));
    // A second remove fails because the file is gone.
    EXPECT_FALSE(RemoveFile(dir + "c"));
    QDir().mkdir(dir + "sub");
    // RemoveFile refuses a folder; RemoveFolder refuses a folder that still holds a file and
    // succeeds once it is empty.
    EXPECT_FALSE(RemoveFile(dir + "sub"));
    WriteFile(dir + "sub/f");
    EXPECT_FALSE(RemoveFolder(dir + "sub"));
    EXPECT_TRUE(RemoveFile(dir + "sub/f"));
    EXPECT_TRUE(RemoveFolder(dir + "sub"));
}

TEST(PathFileOps, CopyRefusesTheSameFileButNotANameDifferingInCase) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "song.mp3", "song");
    QDir().mkdir(dir + "sub");
    // The third argument permits replacing the target. Even with it, copying a file onto itself
    // fails, whether the target is spelt through "sub/.." or given as the file's own folder, and
    // the content stays whole.
    EXPECT_FALSE(CopyOneFile(dir + "song.mp3", dir + "song.mp3", true));
    EXPECT_FALSE(CopyOneFile(dir + "song.mp3", dir + "sub/../song.mp3", true));
    EXPECT_FALSE(CopyFileToFolder(dir + "song.mp3", dir, true));
    EXPECT_EQ(ReadFile(dir + "song.mp3"), "song");
    // Names differing only in case are two files here.
    EXPECT_TRUE(CopyOneFile(dir + "song.mp3", dir + "SONG.MP3", false));
    // SONG.MP3 now exists, so without permission to replace, a second copy fails; with permission
    // it succeeds.
    EXPECT_FALSE(CopyOneFile(dir + "song.mp3", dir + "SONG.MP3", false));
    EXPECT_TRUE(CopyOneFile(dir + "song.mp3", dir + "SONG.MP3", true));
    // CopyFileToFolder accepts a folder without a trailing slash and keeps the file name.
    EXPECT_TRUE(CopyFileToFolder(dir + "song.mp3", dir + "sub", false));
    EXPECT_EQ(ReadFile(dir + "sub/song.mp3"), "song");
}

TEST(PathFileOps, MoveFileToFolderReplacesOnlyWhenAsked) {
    const QString dir = testenv::NewFolder();
    QDir().mkdir(dir + "to");
    WriteFile(dir + "f", "new");
    WriteFile(dir + "to/f", "old");
    // The target exists and replacing is not allowed, so the move fails and the old content stays;
    // the folder works with or without a trailing '/'.
    EXPECT_FALSE(MoveFileToFolder(dir + "f", dir + "to", false));
    EXPECT_EQ(ReadFile(dir + "to/f"), "old");
    EXPECT_TRUE(MoveFileToFolder(dir + "f", dir + "to/", true));
    EXPECT_EQ(ReadFile(dir + "to/f"), "new");
    EXPECT_FALSE(Exists(dir + "f"));
    // Moving a file into the folder it is already in fails even with replacing allowed, and its
    // content is kept.
    EXPECT_FALSE(MoveFileToFolder(dir + "to/f", dir + "to", true));
    EXPECT_EQ(ReadFile(dir + "to/f"), "new");
}

TEST(PathFileOps, MoveFolderFilesMovesFilesOnlyAndReplacesNothing) {
    const QString dir = testenv::NewFolder();
    QDir().mkpath(dir + "src/sub");
    WriteFile(dir + "src/a", "a");
    WriteFile(dir + "src/b", "b");
    WriteFile(dir + "src/sub/c", "c");
    // The target dst/new doesn't exist yet and is created. Only top-level files move, so src/sub
    // stays behind and no sub folder appears in the target.
    MoveFolderFiles(dir + "src", dir + "dst/new");
    EXPECT_EQ(ReadFile(dir + "dst/new/a"), "a");
    EXPECT_EQ(ReadFile(dir + "dst/new/b"), "b");
    EXPECT_TRUE(Exists(dir + "src/sub/c"));
    EXPECT_FALSE(Exists(dir + "dst/new/sub"));

    WriteFile(dir + "src/b", "second b");
    // The second run, with trailing slashes, finds b already at the target and skips it: the
    // target isn't replaced and the source file isn't removed.
    MoveFolderFiles(dir + "src/", dir + "dst/new/");
    EXPECT_EQ(ReadFile(dir + "dst/new/b"), "b");
    EXPECT_EQ(ReadFile(dir + "src/b"), "second b");
}

// src/top, src/sub/mid, src/sub/deep/low
QString MakeTree(const QString& dir) {
    // Returns the source root with a trailing '/', so callers can join names onto it.
    const QString src = dir + "src/";
    QDir().mkpath(src + "sub/deep");
    WriteFile(src + "top", "top");
    WriteFile(src + "sub/mid", "mid");
    WriteFile(src + "sub/deep/low", "low");
    return src;
}

TEST(PathFolderTrees, CopiesAndMovesWholeTrees) {
    const QString dir = testenv::NewFolder();
    const QString src = MakeTree(dir);
    // The flags after the paths are, as these cases show: move instead of copy, descend into
    // subfolders, and replace existing files. A copy leaves the source intact.
    ASSERT_TRUE(CopyOrMoveFolder(src, dir + "copy", false, true, false));
    EXPECT_EQ(ReadFile(dir + "copy/sub/deep/low"), "low");
    EXPECT_EQ(ReadFile(src + "sub/deep/low"), "low");

    // Without descending, only the top-level file is copied and no sub folder is made.
    ASSERT_TRUE(CopyOrMoveFolder(src, dir + "flat", false, false, false));
    EXPECT_EQ(ReadFile(dir + "flat/top"), "top");
    EXPECT_FALSE(Exists(dir + "flat/sub"));

    // Without overwrite an existing file fails; with it, it is written over.
    WriteFile(src + "top", "changed");
    // copy/top exists from the first run, so without replacing the run fails and the old text
    // stays; the same run with replacing writes the changed text.
    EXPECT_FALSE(CopyOrMoveFolder(src, dir + "copy", false, true, false));
    EXPECT_EQ(ReadFile(dir + "copy/top"), "top");
    EXPECT_TRUE(CopyOrMoveFolder(src, dir + "copy", false, true, true));
    EXPECT_EQ(ReadFile(dir + "copy/top"), "changed");

    // A move with a trailing '/' on the target carries the whole tree across and removes the
    // source root.
    ASSERT_TRUE(CopyOrMoveFolder(src, dir + "moved/", true, true, false));
    EXPECT_EQ(ReadFile(dir + "moved/sub/deep/low"), "low");
    EXPECT_FALSE(Exists(src));
}

TEST(PathFolderTrees, AFailingSubFolderKeepsEverySourceLevel) {
    const QString dir = testenv::NewFolder();
    const QString src = MakeTree(dir);
    // The target name of src/sub/deep/low is taken by a folder: no copy or move can go there.
    QDir().mkpath(dir + "dst/sub/deep/low");
    // Both replace settings are tried, since a folder can't be replaced by a file either way.
    // After the failed move, every level of the source still exists with its file, and a copy
    // fails too.
    for (bool overwrite : {false, true}) {
        EXPECT_FALSE(CopyOrMoveFolder(src, dir + "dst", true, true, overwrite));
        EXPECT_EQ(ReadFile(src + "sub/deep/low"), "low");
        EXPECT_TRUE(Exists(src + "sub/deep"));
        EXPECT_TRUE(Exists(src + "sub"));
        EXPECT_TRUE(Exists(src));
        EXPECT_FALSE(CopyOrMoveFolder(src, dir + "dst", false, true, overwrite));
    }
}

TEST(PathFolderTrees, RefusesATargetInsideTheSourceAndAMissingSource) {
    const QString dir = testenv::NewFolder();
    const QString src = MakeTree(dir);
    // A target inside the source fails without being created. A folder onto itself fails too, and
    // so does a missing source, which leaves no target behind.
    EXPECT_FALSE(CopyOrMoveFolder(src, src + "sub/inner", false, true, false));
    EXPECT_FALSE(Exists(src + "sub/inner"));
    EXPECT_FALSE(CopyOrMoveFolder(src, src, true, true, false));
    EXPECT_FALSE(CopyOrMoveFolder(dir + "none", dir + "x", false, true, false));
    EXPECT_FALSE(Exists(dir + "x"));
    // A sibling whose name starts like the source is fine.
    EXPECT_TRUE(CopyOrMoveFolder(src, dir + "src2", false, true, false));
}

TEST(PathFolderTrees, DeleteFolderRemovesTreesButNeverFollowsLinks) {
    const QString dir = testenv::NewFolder();
    const QString src = MakeTree(dir);
    QDir().mkdir(dir + "outside");
    WriteFile(dir + "outside/precious", "keep");
    // A symbolic link inside the tree points at a folder outside it.
    QFile::link(dir + "outside", src + "sub/link");

    // Without the recursive flag only the files directly in src go; sub and its files stay.
    DeleteFolder(src, false);
    EXPECT_FALSE(Exists(src + "top"));
    EXPECT_TRUE(Exists(src + "sub/mid"));

    // The recursive delete removes the whole tree including the link, but the file the link leads
    // to must survive.
    DeleteFolder(src, true);
    EXPECT_FALSE(Exists(src));
    EXPECT_EQ(ReadFile(dir + "outside/precious"), "keep");
    // An empty path removes nothing; the sibling folder is still there.
    DeleteFolder(QString(), true);
    EXPECT_TRUE(Exists(dir + "outside"));
}

TEST(PathRecycleBin, SendsAFolderEndingInASlash) {
    const QString dir = testenv::NewFolder();
    // The unique name keeps this entry apart from those of earlier runs in the shared trash.
    const QString name = Unique("folder-");
    QDir().mkpath(dir + name);
    WriteFile(dir + name + "/inside", "in");
    // The trailing '/' must not stop the folder from being found; it lands in the trash with its
    // content.
    EXPECT_TRUE(DeleteToRecycleBin(dir + name + "/"));
    EXPECT_FALSE(Exists(dir + name));
    EXPECT_EQ(ReadFile(TrashFiles() + name + "/inside"), "in");
}

TEST(PathRecycleBin, SendsEveryMatchingFileOfEachPiece) {
    const QString dir = testenv::NewFolder();
    const QString a = Unique("a-"), b = Unique("b-"), c = Unique("c-");
    WriteFile(dir + a + ".tmp", "a");
    WriteFile(dir + b + ".TMP", "b");
    WriteFile(dir + "keep.txt", "keep");
    QDir().mkdir(dir + "folder.tmp");
    WriteFile(dir + c, "c");
    // The argument holds several paths separated by '|'. A piece may be a wildcard matching file
    // names without case, so b's ".TMP" is taken, while the folder folder.tmp and unmatched files
    // are left in place.
    EXPECT_TRUE(DeleteToRecycleBin(dir + "*.tmp|" + dir + c));
    EXPECT_EQ(ReadFile(TrashFiles() + a + ".tmp"), "a");
    EXPECT_EQ(ReadFile(TrashFiles() + b + ".TMP"), "b");
    EXPECT_EQ(ReadFile(TrashFiles() + c), "c");
    EXPECT_EQ(ReadFile(dir + "keep.txt"), "keep");
    EXPECT_TRUE(Exists(dir + "folder.tmp"));
    // With nothing left to match, the call reports failure, as it does for an empty argument.
    EXPECT_FALSE(DeleteToRecycleBin(dir + "*.tmp"));
    EXPECT_FALSE(DeleteToRecycleBin(QString()));
}

TEST(PathRecycleBin, NeverDeletesWhenTheTrashCannotTakeTheFile) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "blocker");
    WriteFile(dir + "song.mp3", "song");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is pointed at a plain file, so no trash folder can be made beneath it; the old
    // value is put back straight after the call, before any check runs.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "blocker"));
    const bool sent = DeleteToRecycleBin(dir + "song.mp3");
    qputenv("XDG_DATA_HOME", saved);
    // The send fails, and the file is not deleted when it can't be moved to the trash.
    EXPECT_FALSE(sent);
    EXPECT_EQ(ReadFile(dir + "song.mp3"), "song");
}

// --- File facts ---

TEST(PathFacts, FileAgeIsALocalDosDateTime) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "f");
    // Sets the modification time through an open handle, which QFileDevice::setFileTime requires.
    const auto setTime = [&](const QDateTime& when) {
        QFile f(dir + "f");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    setTime(QDateTime(QDate(2023, 6, 15), QTime(13, 45, 31), Qt::LocalTime));
    // In the DOS date, years since 1980 (2023 gives 43) sit from bit 9, the month from bit 5 and
    // the day in the low bits. In the DOS time, hours sit from bit 11, minutes from bit 5 and
    // halved seconds in the low bits, so 31 s becomes 15. The date forms the upper 16 bits of the
    // result.
    const quint32 date = (43u << 9) | (6u << 5) | 15u;
    const quint32 time = (13u << 11) | (45u << 5) | 15u;
    EXPECT_EQ(GetFileAge(dir + "f"), qint32(date << 16 | time));

    // A time before 1980 can't be held in the DOS format and gives -1, as do a folder and a
    // missing file.
    setTime(QDateTime(QDate(1975, 1, 1), QTime(12, 0), Qt::LocalTime));
    EXPECT_EQ(GetFileAge(dir + "f"), -1);
    EXPECT_EQ(GetFileAge(dir), -1);
    EXPECT_EQ(GetFileAge(dir + "none"), -1);
}

TEST(PathFacts, IsFileLargerThanComparesSixtyFourBitSizes) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "five", "12345");
    // The comparison is strict: a five-byte file is larger than 4 but not than 5. A missing file
    // and a folder are never larger, even than a negative size.
    EXPECT_TRUE(IsFileLargerThan(dir + "five", 4));
    EXPECT_FALSE(IsFileLargerThan(dir + "five", 5));
    EXPECT_FALSE(IsFileLargerThan(dir + "none", -5));
    EXPECT_FALSE(IsFileLargerThan(dir, -5));
    QFile big(dir + "big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A file just over 4 GiB checks that sizes needing more than 32 bits compare correctly.
    ASSERT_TRUE(big.resize(4LL * 1024 * 1024 * 1024 + 1)); // sparse
    big.close();
    EXPECT_TRUE(IsFileLargerThan(dir + "big", 4LL * 1024 * 1024 * 1024));
    EXPECT_FALSE(IsFileLargerThan(dir + "big", 4LL * 1024 * 1024 * 1024 + 1));
}

TEST(PathFacts, ResolveShortcut) {
    const QString dir = testenv::NewFolder();
    // A desktop entry whose Exec line names the program and its arguments; the %f field code is
    // expected to be dropped, leaving "--fs".
    WriteFile(dir + "player.desktop",
              "[Desktop Entry]\nType=Application\nExec=/usr/bin/player --fs %f\n");
    WriteFile(dir + "plain.txt", "no link");
    QString target, arguments;
    ResolveShortcut(dir + "player.desktop", target, arguments);
    EXPECT_EQ(target, "/usr/bin/player");
    EXPECT_EQ(arguments, "--fs");
    ResolveShortcut(dir + "plain.txt", target, arguments);
    // A file that is no shortcut resolves to itself with no arguments.
    EXPECT_EQ(target, dir + "plain.txt");
    EXPECT_EQ(arguments, "");
    // arguments is preset so that the missing-file case proves both outputs are emptied.
    arguments = "junk";
    ResolveShortcut(dir + "none.desktop", target, arguments);
    EXPECT_EQ(target, "");
    EXPECT_EQ(arguments, "");
}

// --- File-type icons ---

TEST(PathIcons, DefaultIconOfAnExtensionGoesThroughItsProgramId) {
    const QString dir = testenv::NewFolder();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + "icon.png"));
    {
        // Registers .qvtest with the program id Qovra.TestFile as its default value, and creates
        // .qvnoid with no value; the registry object lives only for this block.
        platform::TRegistry classes(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(classes.OpenKey("\\.qvtest", true));
        ASSERT_TRUE(classes.WriteString(QString(), "Qovra.TestFile"));
        ASSERT_TRUE(classes.OpenKey("\\.qvnoid", true));
    }
    // Before any icon is set, the program id has no DefaultIcon, so the location is empty and no
    // icon loads.
    EXPECT_EQ(GetDefaultIconLocation(".qvtest"), QByteArray());
    EXPECT_TRUE(LoadAssociatedIcon(".qvtest").isNull());

    SetDefaultIcon(".qvtest", dir + "icon.png", 0);
    // The location is stored as "file,index", and the extension is looked up without case.
    EXPECT_EQ(GetDefaultIconLocation(".QVTEST"), (dir + "icon.png,0").toUtf8());
    const QIcon icon = LoadAssociatedIcon(".qvtest");
    ASSERT_FALSE(icon.isNull());
    // A red middle pixel shows that the saved picture itself was loaded.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    SetDefaultIcon(".qvtest", dir + "icon.png", 3); // no fourth image in that file
    EXPECT_TRUE(LoadAssociatedIcon(".qvtest").isNull());
    SetDefaultIcon(".qvtest", dir + "missing.png", 0);
    EXPECT_TRUE(LoadAssociatedIcon(".qvtest").isNull());

    // Without a program identifier nothing is written.
    SetDefaultIcon(".qvnoid", dir + "icon.png", 0);
    // An extension key that doesn't exist is not created.
    SetDefaultIcon(".qvnokey", dir + "icon.png", 0);
    EXPECT_EQ(GetDefaultIconLocation(".qvnoid"), QByteArray());
    platform::TRegistry classes(HKEY_CLASSES_ROOT, KEY_READ);
    EXPECT_FALSE(classes.KeyExists("\\.qvnokey"));
    // No DefaultIcon key may appear under an empty program id either.
    EXPECT_FALSE(classes.KeyExists("\\\\DefaultIcon"));
}

} // namespace

namespace {

// A DefaultIcon value that names no file is taken as an icon name in the current theme. The test
// builds a one-size theme in its own folder and saves the theme settings so they can be put back
// at the end.
TEST(PathIcons, ALocationThatIsNoFileNamesAThemeIcon) {
    const QString dir = testenv::NewFolder();
    QDir().mkpath(dir + "qovratest/16x16/apps");
    WriteFile(dir + "qovratest/index.theme",
              "[Icon Theme]\nName=qovratest\nDirectories=16x16/apps\n"
              "[16x16/apps]\nSize=16\nType=Fixed\n");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir + "qovratest/16x16/apps/qovra-test-icon.png"));
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir});
    QIcon::setThemeName("qovratest");
    {
        platform::TRegistry classes(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(classes.OpenKey("\\.qvtheme", true));
        ASSERT_TRUE(classes.WriteString(QString(), "Qovra.ThemeFile"));
        ASSERT_TRUE(classes.OpenKey("\\Qovra.ThemeFile\\DefaultIcon", true));
        // The value is a bare icon name, with no file or index.
        ASSERT_TRUE(classes.WriteString(QString(), "qovra-test-icon"));
    }
    const QIcon icon = LoadAssociatedIcon(".qvtheme");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    {
        platform::TRegistry classes(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(classes.OpenKey("\\Qovra.ThemeFile\\DefaultIcon", false));
        // A name the theme lacks, here followed by an index, gives a null icon.
        ASSERT_TRUE(classes.WriteString(QString(), "qovra-no-such-icon,0"));
    }
    EXPECT_TRUE(LoadAssociatedIcon(".qvtheme").isNull());
    QIcon::setThemeName(savedTheme);
    QIcon::setThemeSearchPaths(savedPaths);
}

} // namespace
