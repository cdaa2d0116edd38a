/*
 * Checks the scanners that append matching files to a TQVFileList: AddFolderFilesToList for one
 * folder and wildcard, AddFilesRecursive for a folder tree. Each test creates files in a new
 * folder, runs a scanner and reads the full paths back. The checks cover what is matched, the
 * order and appending, and that folders, missing folders and linked folders add nothing.
 */
#include "utilities/pathfuncs.h"

#include "app/qvfilelist.h"

#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testenv::WriteFile;

// Paths keeps the list order, so tests can check ordering.
QStringList Paths(const TQVFileList& list) {
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i) paths << list.GetFullPath(i);
    return paths;
}

TEST(AddFolderFilesToList, AddsMatchingFilesButNoFolders) {
    const QString dir = testenv::NewFolder("media");
    WriteFile(dir + "a.avi");
    WriteFile(dir + "B.AVI");
    WriteFile(dir + "c.mp3");
    // A folder whose name matches "*.avi" must not be added.
    QDir().mkdir(dir + "folder.avi");
    TQVFileList list;
    list.AddFile("/earlier.avi");
    AddFolderFilesToList(dir + "*.avi", list);
    // The first entry is skipped because it was in the list before the scan, and the rest is
    // sorted so its order doesn't matter. "B.AVI" is found, so the match ignores case.
    QStringList found = Paths(list).mid(1);
    found.sort();
    EXPECT_EQ(found, QStringList({dir + "B.AVI", dir + "a.avi"}));
    EXPECT_EQ(list.GetFullPath(0), "/earlier.avi") << "the list is appended to";
    const TQVFileRef& entry = list.GetItem(1);
    EXPECT_EQ(entry->Folder, dir);
    EXPECT_EQ(entry->Ext.toLower(), ".avi");
}

TEST(AddFolderFilesToList, MissingFolderAddsNothing) {
    TQVFileList list;
    AddFolderFilesToList(testenv::NewFolder("media") + "none/*.*", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(AddFilesRecursive, AddsAFoldersFilesBeforeItsSubFoldersDepthFirst) {
    const QString dir = testenv::NewFolder("tree");
    QDir().mkpath(dir + "one/deep");
    QDir().mkpath(dir + "two");
    WriteFile(dir + "top.mkv");
    WriteFile(dir + "one/mid.mkv");
    WriteFile(dir + "one/skip.txt");
    WriteFile(dir + "one/deep/low.mkv");
    WriteFile(dir + "two/other.mkv");
    TQVFileList list;
    AddFilesRecursive(dir, "*.mkv", list);
    const QStringList paths = Paths(list);
    ASSERT_EQ(paths.size(), 4) << paths.join(", ").toStdString();
    EXPECT_EQ(paths.first(), dir + "top.mkv");
    EXPECT_LT(paths.indexOf(dir + "one/mid.mkv"), paths.indexOf(dir + "one/deep/low.mkv"));
    // Depth first: "one" is finished before "two" is begun, or the other way round.
    const qsizetype mid = paths.indexOf(dir + "one/mid.mkv");
    const qsizetype low = paths.indexOf(dir + "one/deep/low.mkv");
    const qsizetype other = paths.indexOf(dir + "two/other.mkv");
    // The "two" entry lies before both "one" entries or after both, never between them.
    EXPECT_TRUE(other < mid || other > low);
}

TEST(AddFilesRecursive, DoesNotFollowALinkedFolder) {
    const QString dir = testenv::NewFolder("loop");
    QDir().mkpath(dir + "sub");
    WriteFile(dir + "sub/a.avi");
    // The link points from inside "sub" back to the root. Following it would recurse without end
    // and add a.avi again.
    ASSERT_TRUE(QFile::link(dir, dir + "sub/back"));
    TQVFileList list;
    AddFilesRecursive(dir, "*.avi", list);
    EXPECT_EQ(Paths(list), QStringList({dir + "sub/a.avi"}));
}

} // namespace
