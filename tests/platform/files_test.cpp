/*
 * Checks the Windows-style file calls on the local file system: mask matching, folder listing with
 * attributes, move, copy, folder creation and removal, size and time queries, and the move to the
 * trash. Each test works in its own folder from testenv::NewFolder. Results are checked together
 * with the code GetLastFileError reports, so each error check must follow directly after the call
 * it belongs to. OtherFileSystemFolder supplies a folder on /dev/shm when that is a separate
 * device, and the tests needing one skip otherwise. ScopedEnv swaps an environment variable for
 * one block to steer where the trash can go.
 */
#include "platform/files.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QStorageInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testenv::ReadFile;
using testenv::WriteFile;

// Sorting makes the comparison independent of the order in which the listing returns entries.
QStringList Names(const QList<FileEntry>& entries) {
    QStringList names;
    for (const auto& e : entries) names << e.name;
    names.sort();
    return names;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // Restores the earlier value, or removes the variable when it was not set before the scope.
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

class FilesMask : public testing::TestWithParam<MaskCase> {};

// Each case gives a name, a mask and whether they should match; the trace shows the pair that
// failed.
TEST_P(FilesMask, MatchesLikeWindowsMasksWithoutCase) {
    const auto& c = GetParam();
    EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
        << c.name << " ~ " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesMask,
    testing::Values(MaskCase{"SONG.MP3", "*.mp3", true}, MaskCase{"song.mp3", "*.MP3", true},
                    MaskCase{"song.mp3x", "*.mp3", false},
                    MaskCase{"song.mp3.part", "*.mp3", false}, MaskCase{"x.tar.gz", "*.gz", true},
                    MaskCase{"abc", "a?c", true}, MaskCase{"ac", "a?c", false},
                    MaskCase{"abbbc", "a*b*c", true}, MaskCase{"abcb", "a*b*c", false},
                    MaskCase{"noext", "*.*", true}, MaskCase{".hidden", "*", true},
                    MaskCase{"VTS_01_0.IFO", "vts_*_0.ifo", true},
                    MaskCase{"ÜBER.MP3", "über*", true}, MaskCase{"", "*", true},
                    // A mask without wildcards names exactly one entry.
                    MaskCase{"File.txt", "file.txt", false},
                    MaskCase{"file.txt", "file.txt", true}));

TEST(FilesList, GivesNamesWithTheirCaseAndAttributes) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "SONG.MP3", "12345");
    WriteFile(dir + ".hidden.mp3", "1");
    WriteFile(dir + "readme.txt", "x");
    WriteFile(dir + "locked.mp3", "xy");
    // Without write permission the file must report FILE_ATTRIBUTE_READONLY.
    QFile::setPermissions(dir + "locked.mp3", QFile::ReadOwner | QFile::ReadGroup);
    QDir().mkdir(dir + "folder.mp3");
    QFile::link(dir + "folder.mp3", dir + "link.mp3");
    // A link to a path that does not exist, so the entry can only be a dangling link.
    QFile::link(dir + "nowhere", dir + "dangling.mp3");
    QLocalServer socket;
    // A listening local socket leaves a socket file, which must be listed as a device.
    ASSERT_TRUE(socket.listen(dir + "socket.mp3"));
    // The 890 milliseconds check that the modification time keeps sub-second precision.
    const QDateTime when = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    {
        // The file is closed at the end of the block, before the folder is read.
        QFile f(dir + "SONG.MP3");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // The mask keeps readme.txt out, while hidden files, links, folders and the socket that match
    // it are listed.
    const auto entries = ListFolder(dir, QStringLiteral("*.mp3"));
    EXPECT_EQ(Names(entries), (QStringList{".hidden.mp3", "SONG.MP3", "dangling.mp3", "folder.mp3",
                                           "link.mp3", "locked.mp3", "socket.mp3"}));
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        if (e.name == "SONG.MP3") {
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_NORMAL);
            EXPECT_EQ(e.size, 5);
            EXPECT_EQ(e.lastWrite, when);
        } else if (e.name == ".hidden.mp3") {
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_HIDDEN);
        } else if (e.name == "locked.mp3") {
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_READONLY);
            EXPECT_EQ(e.size, 2);
        } else if (e.name == "folder.mp3") {
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_DIRECTORY);
            EXPECT_EQ(e.size, 0);
        } else if (e.name == "link.mp3") {
            // A link to a folder keeps both the folder and the link attribute.
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
        } else if (e.name == "dangling.mp3") {
            // A dangling link has only the link attribute and still counts as a file.
            EXPECT_EQ(e.attributes, FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_TRUE(e.IsFile());
        } else if (e.name == "socket.mp3") {
            EXPECT_TRUE(e.IsDevice());
            EXPECT_FALSE(e.IsFile());
        }
    }
}

TEST(FilesList, FindFilesSplitsAWildcardPathAndMissingFoldersGiveNothing) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "a.tmp", "");
    WriteFile(dir + "B.TMP", "");
    WriteFile(dir + "c.txt", "");
    // FindFiles splits the path into folder and mask, so "*.tmp" matches both cases of the
    // extension.
    EXPECT_EQ(Names(FindFiles(dir + "*.tmp")), (QStringList{"B.TMP", "a.tmp"}));
    EXPECT_EQ(Names(FindFiles(dir + "c.txt")), QStringList{"c.txt"});
    // A name without wildcards must match exactly, so "C.TXT" does not find "c.txt".
    EXPECT_TRUE(FindFiles(dir + "C.TXT").isEmpty());
    // A folder path ending in '/' leaves an empty mask, which finds nothing.
    EXPECT_TRUE(FindFiles(dir).isEmpty());
    EXPECT_TRUE(FindFiles(dir + "missing/*").isEmpty());
    // The missing folder is the last call, so its code is the one checked.
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(FilesRename, FailsWhenTheTargetExistsAndKeepsBoth) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "old", "old");
    WriteFile(dir + "new", "new");
    // Flags 0 refuse an existing target, and neither file may change.
    EXPECT_FALSE(MoveFileEx(dir + "old", dir + "new", 0));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadFile(dir + "old"), "old");
    EXPECT_EQ(ReadFile(dir + "new"), "new");

    // Folders too, even an empty target folder that rename() would replace.
    QDir().mkdir(dir + "d1");
    QDir().mkdir(dir + "d2");
    WriteFile(dir + "d1/x", "x");
    EXPECT_FALSE(MoveFileEx(dir + "d1", dir + "d2", 0));
    EXPECT_TRUE(QFile::exists(dir + "d1/x"));

    // With a free target name the same call renames the file.
    EXPECT_TRUE(MoveFileEx(dir + "old", dir + "other", 0));
    EXPECT_FALSE(QFile::exists(dir + "old"));
    EXPECT_EQ(ReadFile(dir + "other"), "old");
}

TEST(FilesMove, ReplacesOnlyWhenAskedAndNeverAFolder) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "a", "a");
    WriteFile(dir + "b", "b");
    // MOVEFILE_REPLACE_EXISTING lets a file replace a file.
    EXPECT_TRUE(MoveFileEx(dir + "a", dir + "b", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFile(dir + "b"), "a");
    QDir().mkdir(dir + "empty");
    // Even with the replace flag, a folder target is refused with ERROR_ACCESS_DENIED, and the
    // source stays.
    EXPECT_FALSE(MoveFileEx(dir + "b", dir + "empty", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(QFile::exists(dir + "b"));
}

TEST(FilesMove, MovesAcrossFoldersAndMissingSourcesFail) {
    const QString dir = testenv::NewFolder();
    QDir().mkpath(dir + "one");
    QDir().mkpath(dir + "two");
    WriteFile(dir + "one/f", "data");
    EXPECT_TRUE(MoveFile(dir + "one/f", dir + "two/f"));
    EXPECT_EQ(ReadFile(dir + "two/f"), "data");
    EXPECT_FALSE(QFile::exists(dir + "one/f"));
    // The source is gone after the first move, so a second move fails as not found.
    EXPECT_FALSE(MoveFile(dir + "one/f", dir + "two/g"));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// A folder on another file system than the test root, or empty when there is none.
QString OtherFileSystemFolder() {
    // /dev/shm counts only when it is a folder on a device other than the test root's.
    const QString shm = QStringLiteral("/dev/shm");
    if (!QFileInfo(shm).isDir() ||
        QStorageInfo(shm).device() == QStorageInfo(testenv::Root()).device())
        return QString();
    // A unique folder name per call; an empty result also covers a failed mkpath.
    const QString dir = shm + "/qovra-test-" + QUuid::createUuid().toString(QUuid::Id128) + "/";
    return QDir().mkpath(dir) ? dir : QString();
}

TEST(FilesMove, CopiesAcrossFileSystemsOnlyWhenAllowed) {
    const QString other = OtherFileSystemFolder();
    if (other.isEmpty()) GTEST_SKIP() << "no second file system";
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "f", "payload");
    // Without MOVEFILE_COPY_ALLOWED, a move between file systems fails and the source stays.
    EXPECT_FALSE(MoveFileEx(dir + "f", other + "f", 0));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(QFile::exists(dir + "f"));

    WriteFile(other + "taken", "keep");
    // Copying across is allowed, but without the replace flag an existing target blocks it, and
    // both the target's content and the source are kept.
    EXPECT_FALSE(MoveFileEx(dir + "f", other + "taken", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(ReadFile(other + "taken"), "keep");
    EXPECT_TRUE(QFile::exists(dir + "f"));

    // MoveFile succeeds across file systems, so it allows the copy. The copy leaves the data at
    // the target and removes the source.
    EXPECT_TRUE(MoveFile(dir + "f", other + "f"));
    EXPECT_EQ(ReadFile(other + "f"), "payload");
    EXPECT_FALSE(QFile::exists(dir + "f"));
    // The folder lies outside the test root and is removed by hand.
    QDir(other).removeRecursively();
}

TEST(FilesCopy, HonoursFailIfExistsAndKeepsTimeAndPermissions) {
    const QString dir = testenv::NewFolder();
    // 3 * 1024 * 1024 = 3145728 bytes of 'q', so the copy cannot be done in one small buffer.
    WriteFile(dir + "src", QByteArray(3 * 1024 * 1024, 'q'));
    // The source is read-only, so the copy must still succeed and carry the same permissions.
    QFile::setPermissions(dir + "src", QFile::ReadOwner | QFile::ReadGroup);
    const QDateTime when = QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        QFile f(dir + "src");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    WriteFile(dir + "dst", "old");

    // The third argument set to true refuses an existing target with ERROR_FILE_EXISTS and leaves
    // "old" in place.
    EXPECT_FALSE(CopyFile(dir + "src", dir + "dst", true));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFile(dir + "dst"), "old");

    // With false, the target is overwritten with the source's bytes, modification time and
    // permissions.
    EXPECT_TRUE(CopyFile(dir + "src", dir + "dst", false));
    EXPECT_EQ(ReadFile(dir + "dst"), ReadFile(dir + "src"));
    EXPECT_EQ(GetFileLastWriteTime(dir + "dst"), when);
    EXPECT_EQ(QFile::permissions(dir + "dst"), QFile::permissions(dir + "src"));

    EXPECT_TRUE(CopyFile(dir + "src", dir + "new", true));
    EXPECT_EQ(GetFileSize64(dir + "new"), 3 * 1024 * 1024);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(FilesCopy, RefusesTheSameFileFoldersAndMissingSources) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "f", "f");
    QDir().mkdir(dir + "sub");
    // Copying a file onto itself fails with ERROR_SHARING_VIOLATION, even when the second path
    // reaches the same file through "sub/..".
    EXPECT_FALSE(CopyFile(dir + "f", dir + "f", false));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(CopyFile(dir + "f", dir + "sub/../f", false));
    // A folder target is refused with ERROR_ACCESS_DENIED, and a folder source fails too.
    EXPECT_FALSE(CopyFile(dir + "f", dir + "sub", false));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFile(dir + "sub", dir + "g", false));
    EXPECT_FALSE(CopyFile(dir + "none", dir + "g", false));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A target in a folder that does not exist fails; afterwards f is untouched and is still the
    // only file.
    EXPECT_FALSE(CopyFile(dir + "f", dir + "nofolder/g", false));
    EXPECT_EQ(ReadFile(dir + "f"), "f");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(FilesFolders, CreateRemoveAndDeleteFollowWindowsRules) {
    const QString dir = testenv::NewFolder();
    EXPECT_TRUE(CreateDirectory(dir + "a"));
    // CreateDirectory does not accept an existing folder and makes no parents, so "x/y" fails
    // while x is missing.
    EXPECT_FALSE(CreateDirectory(dir + "a"));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory(dir + "x/y"));

    // ForceDirectories makes every missing level, and it succeeds again with or without the
    // trailing '/'.
    EXPECT_TRUE(ForceDirectories(dir + "x/y/z/"));
    EXPECT_TRUE(QFileInfo(dir + "x/y/z").isDir());
    EXPECT_TRUE(ForceDirectories(dir + "x/y/z"));
    WriteFile(dir + "file", "");
    // A file in the way fails both as the target itself and as a parent.
    EXPECT_FALSE(ForceDirectories(dir + "file"));
    EXPECT_FALSE(ForceDirectories(dir + "file/sub"));

    // Only an empty folder is removed, and a file is not removed as a folder.
    EXPECT_FALSE(RemoveDirectory(dir + "x"));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(RemoveDirectory(dir + "x/y/z"));
    EXPECT_FALSE(RemoveDirectory(dir + "file"));

    // DeleteFile refuses a folder with ERROR_ACCESS_DENIED and leaves it.
    EXPECT_FALSE(DeleteFile(dir + "a"));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(QFileInfo(dir + "a").isDir());
    EXPECT_TRUE(DeleteFile(dir + "file"));
    // A second delete finds nothing and reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFile(dir + "file"));
    EXPECT_EQ(GetLastFileError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(FilesFacts, SizesAreSixtyFourBitAndFoldersHaveNone) {
    const QString dir = testenv::NewFolder();
    // 5 GiB + 3 = 5368709123 bytes, past the 4294967295 that 32 bits can hold.
    const qint64 big = 5LL * 1024 * 1024 * 1024 + 3;
    {
        QFile f(dir + "big");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(big)); // sparse: takes no space
    }
    EXPECT_EQ(GetFileSize64(dir + "big"), big);
    // Both a folder and a missing file report -1, and a missing file has an invalid time.
    EXPECT_EQ(GetFileSize64(dir), -1);
    EXPECT_EQ(GetFileSize64(dir + "none"), -1);
    EXPECT_FALSE(GetFileLastWriteTime(dir + "none").isValid());
    // GetFileEntry still describes a folder, even though its size query gives -1.
    const auto entry = GetFileEntry(dir);
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->IsDirectory());
}

TEST(FilesTrash, MovesAFileIntoTheTrashInsteadOfDeletingIt) {
    const QString dir = testenv::NewFolder();
    const QString name = "gone-" + QUuid::createUuid().toString(QUuid::Id128) + ".mp3";
    WriteFile(dir + name, "keep me");
    ASSERT_TRUE(MoveToTrash(dir + name));
    EXPECT_FALSE(QFile::exists(dir + name));
    // The trash sits under XDG_DATA_HOME, with the item in files/ and its description in info/
    // with the .trashinfo suffix.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/";
    EXPECT_EQ(ReadFile(trash + "files/" + name), "keep me");
    EXPECT_TRUE(QFile::exists(trash + "info/" + name + ".trashinfo"));
}

TEST(FilesTrash, MovesAFolderWithItsContents) {
    const QString dir = testenv::NewFolder();
    const QString name = "folder-" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(dir + name + "/inner");
    WriteFile(dir + name + "/inner/f", "f");
    // A folder path with a trailing '/' moves the whole folder, and its contents keep their layout
    // in the trash.
    ASSERT_TRUE(MoveToTrash(dir + name + "/"));
    EXPECT_FALSE(QFile::exists(dir + name));
    EXPECT_EQ(ReadFile(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + name + "/inner/f"),
              "f");
}

TEST(FilesTrash, LeavesTheFileInPlaceWhenThereIsNoTrash) {
    const QString dir = testenv::NewFolder();
    WriteFile(dir + "blocker", "");
    WriteFile(dir + "f", "still here");
    {
        // A data folder that is a file: no trash can be made there.
        ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir + "blocker"));
        EXPECT_FALSE(MoveToTrash(dir + "f"));
    }
    EXPECT_EQ(ReadFile(dir + "f"), "still here");
    EXPECT_FALSE(QFile::exists("files/f")); // nothing lands in the current folder either
    // A source that does not exist cannot be moved.
    EXPECT_FALSE(MoveToTrash(dir + "missing"));
}

TEST(FilesTrash, KeepsSameNamedItemsApart) {
    const QString dir = testenv::NewFolder();
    const QString name = "twin-" + QUuid::createUuid().toString(QUuid::Id128);
    WriteFile(dir + name, "first");
    ASSERT_TRUE(MoveToTrash(dir + name));
    WriteFile(dir + name, "second");
    // The second item with the same name must not replace the first.
    ASSERT_TRUE(MoveToTrash(dir + name));
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/";
    EXPECT_EQ(ReadFile(trash + "files/" + name), "first");
    // The second item gets ".2" after its name, both for the file and for its .trashinfo.
    EXPECT_EQ(ReadFile(trash + "files/" + name + ".2"), "second");
    QFile info(trash + "info/" + name + ".2.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    // The info file records the original full path right after its header.
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + QFile::encodeName(dir + name) + "\n"))
        << text.toStdString();
    // Only the start of the DeletionDate value is checked, because the time of the run varies.
    EXPECT_TRUE(text.contains("\nDeletionDate=2")) << text.toStdString();
}

TEST(FilesTrash, UsesTheTrashOfAnotherFileSystemsTop) {
    const QString other = OtherFileSystemFolder();
    if (other.isEmpty()) GTEST_SKIP() << "no second file system";
    const QString top = QStorageInfo(other).rootPath();
    // The trash at the top of that file system is ".Trash-" followed by the owner's id; for
    // example, owner 1000 on /dev/shm gives /dev/shm/.Trash-1000.
    const QString trash = top + "/.Trash-" + QString::number(QFileInfo(other).ownerId());
    // Whether the trash existed before decides whether cleanup may remove it.
    const bool hadTrash = QFileInfo::exists(trash);
    WriteFile(other + "f", "f");
    // other ends in '/', so the '/' is cut off first to get the folder's own name.
    const QString name = QFileInfo(other.chopped(1)).fileName();
    ASSERT_TRUE(MoveToTrash(other));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(ReadFile(trash + "/files/" + name + "/f"), "f");
    // Nothing may go to the home trash under XDG_DATA_HOME.
    EXPECT_FALSE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + name));
    QDir(trash + "/files/" + name).removeRecursively();
    QFile::remove(trash + "/info/" + name + ".trashinfo");
    if (!hadTrash) QDir(trash).removeRecursively();
}

} // namespace
