/*
 * Tests the media-kind helpers. They cover how paths are classified by extension against the
 * option format lists, and the lists and dialog filter that ApplyMediaFormatLists derives from
 * those strings. They also cover archive decoder lookup, the search for further parts of a
 * multi-part file, and subtitle, disc and registry-path lookups, AVI truncation and side-file
 * names. The fixture replaces the global option strings with a known set, applies them, and in
 * TearDown restores and reapplies the saved values, so no test leaks options into another. Tests
 * that change a list call ApplyMediaFormatLists again before checking derived lists, but some only
 * append to a format string and expect the lookups to see it at once. The multi-part and subtitle
 * tests create real files in fresh folders, because the helpers list directories.
 */
#include "utilities/mediakinds.h"

#include "app/settingvars.h"
#include "platform/registry.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using testenv::WriteFile;

// Sets the format lists to the built-in ones and restores the previous values afterwards.
class MediaKinds : public ::testing::Test {
protected:
    // saved_ takes the seven format strings in a fixed order, and TearDown reads them back by
    // index, so the two must stay in step.
    void SetUp() override {
        saved_ = {OPVideoFormats, OPAudioFormats, OPPictureFormats, OPPlayListFormats,
                  OPSubFormats,   OPExecFormats,  OPArchFormats};
        savedDecoders_ = OPArchDecoders;
        savedExpr_ = OPAutoSegmentExpr;
        savedScan_ = OPDVDScanCDOnly;
        OPVideoFormats = "3GP;3G2;ASF;AVI;AVS;DVR-MS;DIVX;EVO;FLC;FLI;FLV;HDMOV;M2V;M2TS;M4V;MKV;"
                         "MOD;MOV;MP4;MPEG;MPG;MPLS;MTS;OGM;OGV;PART;VP6;VP7;VOB;RM;RAM;RMM;RMVB;"
                         "SWF;TOD;TS;TP;WEBM;WMV;!UT";
        OPAudioFormats = "AAC;AC3;AIFF;AMR;APE;CDA;DTS;FLAC;M4A;M4B;MID;MKA;MP2;MP3;MPA;MPC;OFR;"
                         "OGG;RA;WAV;WEBA;WMA;WV";
        OPPictureFormats = "BMP;GIF;JPEG;JPG;JPS;PNG";
        OPPlayListFormats = "ASX;B4S;M3U;PLS;WAX;WMX;WPL;WVX;QVL";
        OPSubFormats = "ASS;MKS;RAR;RT;SMI;SUB;SRT;SSA;USF";
        OPExecFormats = "BWT;CCD;CDI;CUE;GRF;MDS;NRG";
        OPArchFormats = "7Z;ALBW;ARJ;BZ2;CAB;CBR;CBZ;IMG;ISO;RAR;ZIP";
        // Items are split at "|" into ArchDecoderList, as the trailing-separator test shows. Each
        // item starts with the archive extension before the first comma.
        OPArchDecoders = "7Z,7z x \"%n\"|RAR,unrar x \"%n\" \"%p\"|ZIP,unzip \"%n\"|";
        OPAutoSegmentExpr = "[?;(?;CD?;.???.t";
        // Without this call, the derived lists and filter left by the previous test or the real
        // settings would still apply.
        ApplyMediaFormatLists();
    }
    void TearDown() override {
        OPVideoFormats = saved_[0];
        OPAudioFormats = saved_[1];
        OPPictureFormats = saved_[2];
        OPPlayListFormats = saved_[3];
        OPSubFormats = saved_[4];
        OPExecFormats = saved_[5];
        OPArchFormats = saved_[6];
        OPArchDecoders = savedDecoders_;
        OPAutoSegmentExpr = savedExpr_;
        OPDVDScanCDOnly = savedScan_;
        // Reapplying makes the derived lists match the restored strings again.
        ApplyMediaFormatLists();
    }

    // Holds the seven format strings, indexed 0 to 6 in SetUp's order.
    QList<QByteArray> saved_;
    QString savedDecoders_;
    QString savedExpr_;
    bool savedScan_ = false;
};

// Extensions match regardless of case, and only the last name part counts: "/a.avi/film" has no
// extension and "film." an empty one, so both give 0. VIDEO_TS.IFO and index.bdmv are recognised
// only as bare names; with a folder in front they give 0. RAR is in both the subtitle and the
// archive lists, yet movie.rar is expected to get the same kind as a.7z. .lnk and .URL appear in
// no list but still get kinds of their own.
TEST_F(MediaKinds, FileKindFollowsTheListsInTheirOrder) {
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        {"/films/film.avi", 3}, {"song.MP3", 2},        {"/p/photo.Jpg", 1},
        {"movie.SRT", 20},      {"movie.rar", 7},       {"VIDEO_TS.IFO", 4},
        {"video_ts.ifo", 4},    {"index.bdmv", 21},     {"INDEX.BDMV", 21},
        {"VIDEO_TS", 0},        {"/d/VIDEO_TS.IFO", 0}, {"/d/BDMV/index.bdmv", 0},
        {"list.m3u", 10},       {"image.cue", 5},       {"a.7z", 7},
        {"x.lnk", 11},          {"x.URL", 6},           {"x.txt", 0},
        {"/a.avi/film", 0},     {"film.", 0},           {"", 0},
        {"/x/clip.!ut", 3},     {"/x/Фильм.mkv", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileKind(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST_F(MediaKinds, ExtensionMustBeAWholeListItem) {
    // Neither the beginning of an item ("mp" of "MP4") nor its end ("4" of "MP4") counts.
    const char* notVideo[] = {"x.mp", "x.m", "x.4", "x.p4", "x.3g", "x.a", "x.av", "x.MP4;AVI"};
    for (const char* path : notVideo) {
        EXPECT_FALSE(IsVideoFile(QString::fromLatin1(path))) << path;
        EXPECT_EQ(GetFileKind(QString::fromLatin1(path)), 0) << path;
    }
    EXPECT_TRUE(IsVideoFile("x.mp4"));
    EXPECT_TRUE(IsVideoFile("x.3GP"));
    EXPECT_TRUE(IsVideoFile("x.wmv")) << "the last item";
    EXPECT_TRUE(IsAudioFile("x.aac")) << "the first item";
    EXPECT_FALSE(IsAudioFile("noext"));
    EXPECT_TRUE(IsExecFile("disc.NRG"));
    EXPECT_FALSE(IsExecFile("disc.nr"));
}

TEST_F(MediaKinds, IfoInTheVideoListCatchesTheDvdNameFirst) {
    // The string is extended without reapplying. VIDEO_TS.IFO is then expected to get the kind of
    // "/films/film.avi" rather than its DVD kind, so the video list is checked before the DVD
    // name.
    OPVideoFormats += ";IFO";
    EXPECT_EQ(GetFileKind("VIDEO_TS.IFO"), 3);
}

TEST_F(MediaKinds, SubtitleTestRefusesRar) {
    EXPECT_TRUE(IsSubtitleFile("/x/film.srt"));
    EXPECT_TRUE(IsSubtitleFile("/x/film.SUB"));
    // RAR is in the subtitle list, yet the subtitle test refuses it.
    EXPECT_FALSE(IsSubtitleFile("/x/film.rar"));
    EXPECT_FALSE(IsSubtitleFile("/x/film.sr"));
}

TEST_F(MediaKinds, PlaylistTestUsesItsFixedSet) {
    // QVL, B4S and the others are accepted while ASX and PLS are refused, although both are in
    // OPPlayListFormats, so this test does not follow the option string.
    for (const char* path : {"a.m3u", "a.B4S", "a.wpl", "a.qvl", "a.wax", "a.WVX", "a.wmx"})
        EXPECT_TRUE(IsPlaylistFile(QString::fromLatin1(path))) << path;
    for (const char* path : {"a.asx", "a.pls", "a.m3u8", "m3u", "a.m3"})
        EXPECT_FALSE(IsPlaylistFile(QString::fromLatin1(path))) << path;
}

TEST_F(MediaKinds, ApplyRemovesOneTrailingSeparatorAndRebuildsTheLists) {
    OPVideoFormats = "AVI;MKV;";
    // Only one trailing separator is removed: "MP3;;" becomes "MP3;" and "||" becomes "|".
    OPAudioFormats = "MP3;;";
    OPPictureFormats = "PNG;";
    OPArchDecoders = "7Z,a|ZIP,b||";
    OPAutoSegmentExpr = "[?;CD?";
    ApplyMediaFormatLists();
    EXPECT_EQ(OPVideoFormats, "AVI;MKV");
    EXPECT_EQ(OPAudioFormats, "MP3;");
    EXPECT_EQ(OPPictureFormats, "PNG;") << "the picture list is left as it is";
    EXPECT_EQ(OPArchDecoders, "7Z,a|ZIP,b|");
    // The empty text after the final "|" does not become an item.
    EXPECT_EQ(ArchDecoderList, QStringList({"7Z,a", "ZIP,b"}));
    EXPECT_EQ(AutoSegmentMaskList, QStringList({"[?", "CD?"}));
    // A list with a trailing ";" behaves like the same list without it.
    EXPECT_TRUE(IsVideoFile("a.mkv"));
    EXPECT_EQ(GetFileKind("a.mkv"), 3);
}

TEST_F(MediaKinds, OpenDialogFilterListsEveryKindsPatterns) {
    OPVideoFormats = "AVI;MKV";
    OPAudioFormats = "MP3";
    OPPlayListFormats = "M3U";
    OPSubFormats = "SRT";
    OPArchFormats = "ZIP";
    ApplyMediaFormatLists();
    // Each group is a name followed by its patterns, joined by "|". Media Files adds the disc
    // index names, TRAILERS and URL to every option list except subtitles. The archive pattern
    // ends every group but CD Audio, and M3U every group but Subtitles and CD Audio. CD Audio
    // stays "*.CDA" although the audio list here lacks CDA. Images uses the fixture's picture
    // list.
    EXPECT_EQ(OpenDialogFilter,
              "Media Files|VIDEO_TS.IFO;index.bdmv;*.TRAILERS;*.URL;*.AVI;*.MKV;*.MP3;*.M3U;*.ZIP"
              "|Video Files|VIDEO_TS.IFO;index.bdmv;*.AVI;*.MKV;*.M3U;*.ZIP"
              "|Audio Files|*.MP3;*.M3U;*.ZIP"
              "|Playlists|*.M3U;*.ZIP"
              "|Subtitles|*.SRT;*.ZIP"
              "|CD Audio|*.CDA"
              "|Images|*.BMP;*.GIF;*.JPEG;*.JPG;*.JPS;*.PNG;*.M3U;*.ZIP"
              "|All Files|*.*");
}

TEST_F(MediaKinds, ArchiveDecoderMatching) {
    const struct {
        const char* path;
        int mode;
        bool match;
        const char* ext;
    } cases[] = {
        {"/x/film.ZIP", 0, true, "ZIP"},         {"/x/film.txt", 0, false, "txt"},
        {"/x/film.rar.001", 0, false, "001"},    {"/x/film.rar.001", 1, true, "rar"},
        {"/x/Film.Part1.RAR", 1, true, "rar"},   {"/x/film.7z", 1, true, "7z"},
        {"/x.zip.d/film.avi", 1, false, "keep"}, {"/x/film.zipper", 1, false, "keep"},
    };
    for (const auto& c : cases) {
        QString ext = "keep";
        // In mode 0, ext is set to the last extension as written, whether or not a decoder matches
        // (film.txt gives "txt"). In mode 1, ext changes only on a match and is lower case:
        // "film.rar.001" and "Film.Part1.RAR" both give "rar". The folder's ".zip" in "/x.zip.d"
        // and the longer "zipper" are not taken.
        EXPECT_EQ(MatchArchiveDecoder(QString::fromLatin1(c.path), c.mode, ext), c.match)
            << c.path << " mode " << c.mode;
        EXPECT_EQ(ext, QString::fromLatin1(c.ext)) << c.path << " mode " << c.mode;
    }
}

TEST_F(MediaKinds, ArchiveEntryWithoutExtensionMatchesNothing) {
    // An item with no extension before its comma must not match every file. The ZIP item after it
    // still matches.
    OPArchDecoders = ",cmd|ZIP,unzip";
    ApplyMediaFormatLists();
    QString ext;
    EXPECT_FALSE(MatchArchiveDecoder("/x/film.avi", 1, ext));
    EXPECT_TRUE(MatchArchiveDecoder("/x/film.zip", 1, ext));
    EXPECT_EQ(ext, "zip");
}

// --- Multi-part files ---

QStringList Segments(const QString& path, int mode, bool mediaOnly = true, bool filesOnly = true,
                     const QStringList& masks = AutoSegmentMaskList) {
    // Unlike Segments, FindAutoSegmentFiles takes the masks before the mode and the output list
    // before the two flags. The defaults ask for media files only, files only, and the masks from
    // the current options.
    QStringList result;
    FindAutoSegmentFiles(path, masks, mode, result, mediaOnly, filesOnly);
    return result;
}

TEST_F(MediaKinds, NameLikenessAppendsSimilarNamesAndStopsAtTheFirstUnlikeOne) {
    // Holiday_part3 is taken although its first letter differs in case, and is returned with its
    // own spelling.
    const QString dir = testenv::NewFolder("seg");
    for (const char* name : {"holiday_part1.avi", "holiday_part2.avi", "Holiday_part3.avi",
                             "holly.avi", "holiday_partz.avi", "aaa.avi", "holmday_part1.avi"})
        WriteFile(dir + name);
    // Sorted: aaa, holiday_part1 (the media), holiday_part2, Holiday_part3, holiday_partz, holly,
    // holmday_part1;
    // holiday_partz shares a long leading run, holly only 3 of 5 characters: the search ends
    // there, before holmday_part1, which would agree in 12 of 13.
    EXPECT_EQ(Segments(dir + "holiday_part1.avi", 1),
              QStringList({dir + "holiday_part2.avi", dir + "Holiday_part3.avi",
                           dir + "holiday_partz.avi"}));
}

TEST_F(MediaKinds, NameLikenessPassesOverNamesSharingNoPosition) {
    // Names that share no position are skipped and the search goes on, whereas in the previous
    // test holly, which shares a few characters, ends it.
    const QString dir = testenv::NewFolder("seg");
    for (const char* name :
         {"abcdefg1.avi", "abcdefg2.avi", "b.avi", "bbcdefg1.avi", "yyyyyyyy.avi", "zbcdefg1.avi"})
        WriteFile(dir + name);
    // b and yyyyyyyy share no position with abcdefg1 and are passed over; bbcdefg1 and zbcdefg1
    // agree in 7 of 8 positions without a common start.
    EXPECT_EQ(Segments(dir + "abcdefg1.avi", 1),
              QStringList({dir + "abcdefg2.avi", dir + "bbcdefg1.avi", dir + "zbcdefg1.avi"}));
}

TEST_F(MediaKinds, NameLikenessNeedsSixEqualCharacters) {
    const QString dir = testenv::NewFolder("seg");
    for (const char* name : {"a1.avi", "a2.avi", "a3.avi"}) WriteFile(dir + name);
    // Names this short never reach the required count of equal characters, so nothing is found
    // although the counter pattern is plain.
    EXPECT_TRUE(Segments(dir + "a1.avi", 1).isEmpty());
}

TEST_F(MediaKinds, NameLikenessFindsNothingWithoutTheMediaName) {
    const QString dir = testenv::NewFolder("seg");
    for (const char* name : {"show_part2.avi", "show_part3.avi"}) WriteFile(dir + name);
    // Only later parts exist and the named media file is absent, so the search is expected to find
    // no start and return nothing.
    EXPECT_TRUE(Segments(dir + "show_part1.avi", 1).isEmpty());
}

TEST_F(MediaKinds, NameLikenessFlagsFilterKindsAndFolders) {
    const QString dir = testenv::NewFolder("seg");
    for (const char* name : {"holiday_part1.avi", "holiday_part2.srt", "holiday_part3.avi"})
        WriteFile(dir + name);
    ASSERT_TRUE(QDir().mkdir(dir + "holiday_part4"));
    // mediaOnly drops the .srt and filesOnly drops the folder. With both false the folder is
    // returned, though it has no extension.
    EXPECT_EQ(Segments(dir + "holiday_part1.avi", 1, true, true),
              QStringList({dir + "holiday_part3.avi"}));
    EXPECT_EQ(Segments(dir + "holiday_part1.avi", 1, false, true),
              QStringList({dir + "holiday_part2.srt", dir + "holiday_part3.avi"}));
    EXPECT_EQ(
        Segments(dir + "holiday_part1.avi", 1, false, false),
        QStringList({dir + "holiday_part2.srt", dir + "holiday_part3.avi", dir + "holiday_part4"}));
}

TEST_F(MediaKinds, MaskFindsTheNextCounterAndKeepsThePathsCase) {
    const QString dir = testenv::NewFolder("seg");
    // Mode 2 uses the masks. "[?" matches "[1" here and the counter is raised to find "[2 of 2]".
    // The returned path keeps the file's own letter case.
    WriteFile(dir + "My Video [1 of 2].avi");
    WriteFile(dir + "My Video [2 of 2].avi");
    EXPECT_EQ(Segments(dir + "My Video [1 of 2].avi", 2),
              QStringList({dir + "My Video [2 of 2].avi"}));
    WriteFile(dir + "film.001.ts");
    WriteFile(dir + "film.002.ts");
    EXPECT_EQ(Segments(dir + "film.001.ts", 2), QStringList({dir + "film.002.ts"}))
        << "mask with a prefix and a suffix";
    WriteFile(dir + "clip cd9.mkv");
    WriteFile(dir + "clip cd10.mkv");
    // The mask "CD?" matches "cd9" regardless of case, but the counter must keep one digit, so
    // cd10 is never looked for.
    EXPECT_TRUE(Segments(dir + "clip cd9.mkv", 2).isEmpty()) << "10 needs two digits";
}

TEST_F(MediaKinds, MaskSkipsACounterThatOutgrowsItsWidth) {
    const QString dir = testenv::NewFolder("seg");
    WriteFile(dir + "x (99).avi");
    WriteFile(dir + "x (100).avi");
    EXPECT_TRUE(Segments(dir + "x (99).avi", 2, true, true, {"(??"}).isEmpty());
}

TEST_F(MediaKinds, OpenEndedMaskTakesTheFirstFileBeginningWithTheNextCounter) {
    const QString dir = testenv::NewFolder("seg");
    WriteFile(dir + "Film CD1 first.avi");
    WriteFile(dir + "Film CD2 second.avi");
    WriteFile(dir + "Film CD2 alt.srt");
    // With the star, a following file only needs to begin with the name up to the raised counter.
    // mediaOnly decides between the .avi and the .srt: without it the .srt, listed first, is
    // taken.
    EXPECT_EQ(Segments(dir + "Film CD1 first.avi", 2, true, true, {"CD?*"}),
              QStringList({dir + "Film CD2 second.avi"}));
    EXPECT_EQ(Segments(dir + "Film CD1 first.avi", 2, false, true, {"CD?*"}),
              QStringList({dir + "Film CD2 alt.srt"}));
    EXPECT_TRUE(Segments(dir + "Film CD1 first.avi", 2, true, true, {"CD?"}).isEmpty())
        << "without the star the whole name must exist";
}

TEST_F(MediaKinds, FirstMaskThatYieldsEndsTheSearch) {
    const QString dir = testenv::NewFolder("seg");
    WriteFile(dir + "a[1] b(1).avi");
    WriteFile(dir + "a[2] b(1).avi");
    WriteFile(dir + "a[1] b(2).avi");
    // Masks are tried in order. "" and "x?" yield nothing, "(?" yields b(2), and "[?" is never
    // tried although a[2] exists.
    EXPECT_EQ(Segments(dir + "a[1] b(1).avi", 2, true, true, {"", "x?", "(?", "[?"}),
              QStringList({dir + "a[1] b(2).avi"}));
}

TEST_F(MediaKinds, MaskWhosePrefixAndSuffixMatchAtDifferentPlacesIsSkipped) {
    const QString dir = testenv::NewFolder("seg");
    WriteFile(dir + "p1x q2y.avi");
    WriteFile(dir + "p2x q2y.avi");
    WriteFile(dir + "p1x q3y.avi");
    // "P?" last matches at p1, "?Y" at 2y: not the same counter.
    EXPECT_TRUE(Segments(dir + "p1x q2y.avi", 2, true, true, {"P?Y"}).isEmpty());
    // "P?X" matches prefix and suffix around the same digit in "p1x", so p2x is found.
    EXPECT_EQ(Segments(dir + "p1x q2y.avi", 2, true, true, {"P?X"}),
              QStringList({dir + "p2x q2y.avi"}));
    EXPECT_TRUE(Segments(dir + "p1x q2y.avi", 2, true, true, {"?"}).isEmpty())
        << "neither prefix nor suffix";
}

TEST_F(MediaKinds, OtherModesFindNothing) {
    const QString dir = testenv::NewFolder("seg");
    WriteFile(dir + "My Video [1 of 2].avi");
    WriteFile(dir + "My Video [2 of 2].avi");
    // Only modes 1 and 2 search; 0 and 3 return nothing.
    EXPECT_TRUE(Segments(dir + "My Video [1 of 2].avi", 0).isEmpty());
    EXPECT_TRUE(Segments(dir + "My Video [1 of 2].avi", 3).isEmpty());
}

// --- Playlists, discs, subtitles, files ---

TEST(PickRandomPlsEntry, PicksOnlyFileLinesAndGivesTheTextAfterTheEquals) {
    const QList<QByteArray> lines = {"[playlist]", "File1=http://a/x=1", "numberofentries=2",
                                     "FILE2=http://b", "Title1=t"};
    QSet<QByteArray> seen;
    for (int i = 0; i < 200; ++i) seen.insert(PickRandomPlsEntry(lines));
    EXPECT_EQ(seen, QSet<QByteArray>({"http://a/x=1", "http://b"}));
    EXPECT_EQ(PickRandomPlsEntry({"[playlist]", "Title1=t"}), QByteArray());
    // A list without File lines, or an empty list, gives an empty array.
    EXPECT_EQ(PickRandomPlsEntry({}), QByteArray());
}

TEST_F(MediaKinds, DiscIndexFileIsLookedForInFolderThenDrive) {
    const QString folder = testenv::NewFolder("dvdfolder");
    const QString drive = testenv::NewFolder("drive");
    // Both disc folders are made on the drive, but at first only the Blu-ray index file exists.
    QDir().mkpath(drive + "VIDEO_TS");
    QDir().mkpath(drive + "BDMV");
    WriteFile(drive + "BDMV/index.bdmv");
    OPDVDScanCDOnly = true;
    // The folder holds no VIDEO_TS.IFO yet, so the Blu-ray index on the drive is expected.
    EXPECT_EQ(FindDiscIndexFile(drive.toUtf8(), folder), drive + "BDMV/index.bdmv");
    WriteFile(drive + "VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(FindDiscIndexFile(drive.chopped(1).toUtf8(), folder), drive + "VIDEO_TS/VIDEO_TS.IFO")
        << "the DVD before the Blu-ray index, and a mount point without its trailing /";
    WriteFile(folder + "VIDEO_TS.IFO");
    // Once the folder has its own VIDEO_TS.IFO it wins over the drive, even when the folder is
    // given without a trailing separator.
    EXPECT_EQ(FindDiscIndexFile(drive.toUtf8(), folder.chopped(1)), folder + "VIDEO_TS.IFO");
    EXPECT_EQ(FindDiscIndexFile(QByteArray(), QString()), QString())
        << "this machine has no optical drive holding a disc";
}

TEST_F(MediaKinds, HasSubtitleFileLooksInTheSearchFolders) {
    const QString dir = testenv::NewFolder("subs");
    QDir().mkpath(dir + "subs");
    WriteFile(dir + "Film.avi");
    WriteFile(dir + "Film.txt");
    WriteFile(dir + "other.srt");
    WriteFile(dir + "subs/FILM.en.SRT");
    const QString media = dir + "Film.avi";
    // Search folders are relative to the media folder unless absolute. Names match regardless of
    // case: FILM.en.SRT belongs to Film.avi, while other.srt and Film.txt do not.
    EXPECT_FALSE(HasSubtitleFile(media, {"."}));
    EXPECT_TRUE(HasSubtitleFile(media, {".", "./subs"}));
    EXPECT_TRUE(HasSubtitleFile(media, {(dir + "subs").toUtf8()})) << "an absolute folder";
    EXPECT_FALSE(HasSubtitleFile(media, {}));
    WriteFile(dir + "Film.rar");
    EXPECT_FALSE(HasSubtitleFile(dir + "Film.rar", {"./subs"})) << "never for .rar media";
    EXPECT_FALSE(HasSubtitleFile(media, {"."})) << "a .rar beside it is no subtitle";
}

TEST_F(MediaKinds, FindSubtitleFilesListsTheTwinOfSubAndSorts) {
    const QString dir = testenv::NewFolder("subs");
    for (const char* name :
         {"film.avi", "film.srt", "film.sub", "film.IDX", "Film.en.ass", "other.srt", "film.rar"})
        WriteFile(dir + name);
    OPSubFormats += ";IDX";
    QList<QPair<QString, int>> result = {{"stale", 1}};
    // The result is cleared first, so "stale" goes. IDX, added without reapplying, counts at once.
    // film.sub is left out because film.IDX exists beside it, and film.rar is excluded. The rest
    // are sorted regardless of case, each with 0.
    FindSubtitleFiles(dir + "film.avi", result);
    const QList<QPair<QString, int>> expected = {
        {dir + "Film.en.ass", 0}, {dir + "film.IDX", 0}, {dir + "film.srt", 0}};
    EXPECT_EQ(result, expected);
}

TEST_F(MediaKinds, SubtitleFilterPathsComeFromTheRegistryStoreOrAreTheMediaFolder) {
    platform::TRegistry reg;
    // Deleting the key first means the fallback "." is expected, appended after what the list
    // already held.
    reg.DeleteKey("Software\\VSFilter");
    QList<QByteArray> list = {"keep"};
    GetVSFilterSubtitlePaths(list);
    EXPECT_EQ(list, QList<QByteArray>({"keep", "."}));

    ASSERT_TRUE(reg.OpenKey("Software\\VSFilter\\DefTextPathes", true));
    reg.WriteString("Path0", ".");
    // Value names match "Path" followed by a number regardless of case. The empty Path2 and the
    // unrelated Other are not added.
    reg.WriteString("PATH1", "/srv/subtitles");
    reg.WriteString("Path2", "");
    reg.WriteString("Other", "/nope");
    reg.CloseKey();
    list.clear();
    GetVSFilterSubtitlePaths(list);
    EXPECT_EQ(list, QList<QByteArray>({".", "/srv/subtitles"}));
    // The key is removed again so later runs and tests start without it.
    reg.DeleteKey("Software\\VSFilter");
}

TEST(IsAviTruncated, ComparesTheFileWithItsRiffSize) {
    const QString dir = testenv::NewFolder("avi");
    // Builds "RIFF", the size as 4 little-endian bytes, then "AVI ".
    auto header = [](quint32 size) {
        QByteArray h = "RIFF";
        for (int i = 0; i < 4; ++i) h += char((size >> (8 * i)) & 0xFF);
        return h + "AVI ";
    };
    // The header is 12 bytes. short.avi has 52 bytes, less than the declared 100 plus the 8 bytes
    // of "RIFF" and size, so it counts as truncated. whole.avi has 108 bytes, exactly 100 plus 8.
    WriteFile(dir + "short.avi", header(100) + QByteArray(40, 0));
    WriteFile(dir + "whole.avi", header(100) + QByteArray(96, 0));
    // 0xFFFFFFF0 plus 8 is far beyond the 16 bytes written. Read as a signed value the size would
    // be negative and the file would not look truncated.
    WriteFile(dir + "big.avi", header(0xFFFFFFF0u) + QByteArray(4, 0));
    // A WAVE form is not an AVI. Its size 4 plus 8 also equals its 12 bytes.
    WriteFile(dir + "wave.wav", "RIFF\x04\x00\x00\x00WAVE");
    WriteFile(dir + "tiny.avi", "RIFF");
    EXPECT_TRUE(IsAviTruncated(dir + "short.avi"));
    EXPECT_FALSE(IsAviTruncated(dir + "whole.avi"));
    EXPECT_TRUE(IsAviTruncated(dir + "big.avi")) << "sizes above 2 GiB are unsigned";
    EXPECT_FALSE(IsAviTruncated(dir + "wave.wav"));
    EXPECT_FALSE(IsAviTruncated(dir + "tiny.avi"));
    EXPECT_FALSE(IsAviTruncated(dir + "missing.avi"));
}

// Only the file name's last extension is replaced. A dot in a folder name or a leading dot, as in
// ".hidden", is not an extension, so the suffix is appended instead.
TEST(SideFileNames, ReplaceTheExtensionOfTheFileName) {
    const struct {
        const char* media;
        const char* df;
        const char* cut;
    } cases[] = {
        {"/m/film.avi", "/m/film.df", "/m/film.cut"},
        {"/m/film.part1.mkv", "/m/film.part1.df", "/m/film.part1.cut"},
        {"/a.b/film", "/a.b/film.df", "/a.b/film.cut"},
        {"/m/.hidden", "/m/.hidden.df", "/m/.hidden.cut"},
        {"film", "film.df", "film.cut"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDefinitionFileName(QString::fromUtf8(c.media)), QString::fromUtf8(c.df));
        EXPECT_EQ(GetSceneCutFileName(QString::fromUtf8(c.media)), QString::fromUtf8(c.cut));
    }
}

} // namespace
