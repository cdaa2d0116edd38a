/*
 * Tests the file entry record TQVFileClass and the list TQVFileList that holds entries through
 * TQVFileRef handles. The tests cover default construction, Assign, and the QVTAGFields table,
 * which reaches each tag member through a member pointer with its playlist key and script macro.
 * They also cover how AddFile splits a path into Folder, FileName and Ext. Other tests check
 * selection counting, and show that a handle taken from a list keeps its entry alive after Delete
 * or Clear, or while the entry stands in a second list. Any index outside the list throws
 * std::out_of_range.
 */
#include "app/qvfilelist.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A new entry marks "no download" with -1 in both DownloadSource and DownloadPercent, while every
// other field starts at zero or empty.
TEST(QVFileClass, NewEntryHasNoDownloadAndEverythingElseEmpty) {
    const TQVFileClass e;
    EXPECT_EQ(e.DownloadSource, -1);
    EXPECT_EQ(e.DownloadPercent, -1.0f);
    EXPECT_TRUE(e.Folder.isEmpty() && e.FileName.isEmpty() && e.Ext.isEmpty() &&
                e.Arguments.isEmpty());
    EXPECT_EQ(e.FileDate, 0);
    EXPECT_EQ(e.DateAdded, 0);
    EXPECT_EQ(e.Size, 0);
    EXPECT_EQ(e.Duration, 0);
    EXPECT_EQ(e.FixedDuration, 0);
    EXPECT_EQ(e.Kind, 0);
    // Summing the five flags checks them in one line; each is expected to start at zero.
    EXPECT_EQ(e.HasSubtitle + e.SubtitleChecked + e.PlayedMark + e.Selected + e.FromShortcut, 0);
    EXPECT_EQ(e.ListHead, 0);
    // The tag is compared with a default-constructed TQVTAGRec, so all twelve tag strings must
    // start equal to a fresh record's.
    EXPECT_EQ(e.Tag, TQVTAGRec());
}

// Every field of source gets a value that differs from its default, so any field Assign failed to
// copy would show in the checks below.
TEST(QVFileClass, AssignCopiesEveryFieldAndTheWholeTag) {
    TQVFileClass source;
    source.Folder = "/m/";
    source.FileName = "song";
    source.Ext = ".mp3";
    source.Arguments = "-x";
    source.FileDate = 45000.5;
    source.DateAdded = 45001.25;
    // Five billion does not fit in 32 bits, so this checks that Size keeps a 64-bit value through
    // Assign.
    source.Size = 5'000'000'000LL;
    source.Duration = 201.5;
    source.FixedDuration = 30;
    source.Kind = 2;
    source.HasSubtitle = 1;
    source.SubtitleChecked = 1;
    source.PlayedMark = 1;
    source.Selected = 1;
    source.FromShortcut = 1;
    source.ListHead = 1;
    source.DownloadSource = 1;
    source.DownloadPercent = 42.5f;
    // Fills each tag member through its member pointer with its own playlist key, giving all
    // twelve fields distinct values without naming them.
    for (const TQVTAGField& f : QVTAGFields)
        source.Tag.*f.Field = QString::fromLatin1(f.PlaylistKey);

    TQVFileClass target;
    // A stale title on the target shows that Assign replaces the whole tag rather than merging
    // into it.
    target.Tag.Title = "old";
    target.Assign(source);
    // FullPath joins Folder, FileName and Ext, so this one check covers all three parts.
    EXPECT_EQ(target.FullPath(), "/m/song.mp3");
    EXPECT_EQ(target.Arguments, "-x");
    EXPECT_EQ(target.FileDate, 45000.5);
    EXPECT_EQ(target.DateAdded, 45001.25);
    EXPECT_EQ(target.Size, 5'000'000'000LL);
    EXPECT_EQ(target.Duration, 201.5);
    EXPECT_EQ(target.FixedDuration, 30);
    EXPECT_EQ(target.Kind, 2);
    EXPECT_EQ(target.HasSubtitle + target.SubtitleChecked + target.PlayedMark + target.Selected +
                  target.FromShortcut,
              5);
    EXPECT_EQ(target.ListHead, 1);
    EXPECT_EQ(target.DownloadSource, 1);
    EXPECT_EQ(target.DownloadPercent, 42.5f);
    EXPECT_EQ(target.Tag, source.Tag);
}

TEST(QVTAGRec, FieldTableListsTheTwelveFieldsInRecordOrderWithTheirKeys) {
    const char* keys[] = {"tt", "tg", "tr", "tl", "ta", "tb", "ty", "th", "te", "tc", "tu", "to"};
    TQVTAGRec tag;
    tag.Title = "1";
    tag.Copyright = "12";
    for (int i = 0; i < 12; ++i) EXPECT_STREQ(QVTAGFields[i].PlaylistKey, keys[i]) << i;
    EXPECT_EQ(tag.*QVTAGFields[0].Field, "1");
    EXPECT_EQ(tag.*QVTAGFields[11].Field, "12");
    EXPECT_STREQ(QVTAGFields[0].ScriptMacro, "<trackname>");
    EXPECT_STREQ(QVTAGFields[10].ScriptMacro, "<urllink>");
}

TEST(QVFileList, AddFileSplitsSoThatThePartsGiveThePathBack) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/Music/a.b.mp3", "/Music/", "a.b", ".mp3"},
        {"/Music/noext", "/Music/", "noext", ""},
        {"/a.b/film", "/a.b/", "film", ""},
        {"/x/.hidden", "/x/", ".hidden", ""},
        {"/x/.hidden.srt", "/x/", ".hidden", ".srt"},
        {"bare.avi", "", "bare", ".avi"},
        {"/x/film.", "/x/", "film", "."},
        {"http://host.org/dir/song.mp3", "http://host.org/dir/", "song", ".mp3"},
        {"http://host.org", "http://", "host", ".org"},
        {"/Фильмы/Кино.MKV", "/Фильмы/", "Кино", ".MKV"},
    };
    TQVFileList list;
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        // AddFile returns the index of the new entry, which GetItem and GetFullPath then take.
        const int index = list.AddFile(path);
        const TQVFileRef& e = list.GetItem(index);
        EXPECT_EQ(e->Folder, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(e->FileName, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(e->Ext, QString::fromUtf8(c.ext)) << c.path;
        // The three parts must rebuild the input exactly, with upper-case and non-ASCII letters
        // unchanged.
        EXPECT_EQ(list.GetFullPath(index), path);
        EXPECT_EQ(e->DownloadSource, -1) << "other fields keep their constructed values";
    }
    // All cases go into one list, so the count equals the number of cases.
    EXPECT_EQ(list.Count(), int(std::size(cases)));
}

TEST(QVFileList, AddFileOfKindSetsTheKind) {
    TQVFileList list;
    list.AddFile("/a.avi");
    // AddFileOfKind sets Kind only on the entry it adds; the entry added earlier by AddFile keeps
    // Kind 0.
    EXPECT_EQ(list.GetItem(list.AddFileOfKind("/b.mp3", 2))->Kind, 2);
    EXPECT_EQ(list.GetItem(0)->Kind, 0);
}

TEST(QVFileList, CountSelectedCountsOnlyTheValueOne) {
    TQVFileList list;
    for (int i = 0; i < 4; ++i) list.AddFile(QStringLiteral("/f%1.avi").arg(i));
    list.GetItem(0)->Selected = 1;
    // A Selected value of 2 is nonzero yet not counted, because CountSelected counts only entries
    // equal to 1. ClearSelection still resets that 2 to 0.
    list.GetItem(1)->Selected = 2;
    list.GetItem(3)->Selected = 1;
    EXPECT_EQ(list.CountSelected(), 2);
    list.ClearSelection();
    EXPECT_EQ(list.CountSelected(), 0);
    EXPECT_EQ(list.GetItem(1)->Selected, 0);
}

TEST(QVFileList, DeleteAndClearLeaveEntriesTakenEarlierValid) {
    TQVFileList list;
    list.AddFile("/a.avi");
    list.AddFile("/b.avi");
    list.AddFile("/c.avi");
    const TQVFileRef b = list.GetItem(1);
    const TQVFileRef c = list.GetItem(2);
    // Delete(1) moves c down to index 1, yet the handle b still reaches its entry, because the
    // list only drops its own hold on it.
    list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetFullPath(1), "/c.avi");
    EXPECT_EQ(b->FullPath(), "/b.avi");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear empties the list but not the entry behind a handle taken earlier.
    EXPECT_EQ(c->FullPath(), "/c.avi");
}

TEST(QVFileList, TheSameEntryMayStandInTwoLists) {
    TQVFileList a, b;
    a.AddFile("/x.avi");
    // Add stores the same entry, not a copy, so selecting through b shows in a's count, and
    // a.Clear leaves b's entry intact.
    b.Add(a.GetItem(0));
    b.GetItem(0)->Selected = 1;
    EXPECT_EQ(a.CountSelected(), 1);
    a.Clear();
    EXPECT_EQ(b.GetFullPath(0), "/x.avi");
}

TEST(QVFileList, InsertPlacesAtIndexUpToCount) {
    TQVFileList list;
    list.AddFile("/b.avi");
    list.Insert(0, std::make_shared<TQVFileClass>());
    list.GetItem(0)->FileName = "a";
    // Insert takes any index from 0 to Count, and Count appends; here 2 equals the count after the
    // first insert, so "c" goes last.
    list.Insert(2, std::make_shared<TQVFileClass>());
    list.GetItem(2)->FileName = "c";
    EXPECT_EQ(list.GetItem(0)->FileName, "a");
    EXPECT_EQ(list.GetItem(1)->FileName, "b");
    EXPECT_EQ(list.GetItem(2)->FileName, "c");
}

TEST(QVFileList, IndexOutsideTheListThrows) {
    TQVFileList list;
    list.AddFile("/a.avi");
    EXPECT_THROW(list.GetItem(1), std::out_of_range);
    EXPECT_THROW(list.GetItem(-1), std::out_of_range);
    EXPECT_THROW(list.GetFullPath(5), std::out_of_range);
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    // Insert allows index Count (1 here) but not 2. Every rejected call throws std::out_of_range,
    // and the final check shows none of them changed the list.
    EXPECT_THROW(list.Insert(2, std::make_shared<TQVFileClass>()), std::out_of_range);
    EXPECT_THROW(list.Insert(-1, std::make_shared<TQVFileClass>()), std::out_of_range);
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
