// The install centre's main window: the component list download and its cache files, the list
// grammar, installed-state detection, the details pane and the selection size.

#include "hubtest_fixture.h"
#include "hubtest_server.h"
#include "hubtest_signer.h"
#include "installhub/mainunit.h"
#include "testenv.h"
#include "utilities/md5unit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace qovrahub;
using hubtest::HubTest;

namespace {

// The list's path below a mirror base.
const QByteArray kListPath = "/800filters.xml";
// A subkey of this key, named by a filter's clsid, makes the list treat that filter as installed,
// as the tests below create it.
const QByteArray kInstanceKey = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";
// The text of the error box shown for each failed list download.
const QString kDownloadFailed =
    QStringLiteral("The updated filter list did not download properly.  Try again later.");

// The digest the player compares: every server line, CR LF after each.
QByteArray DigestOf(const QByteArray& body) {
    // Splits on LF, drops a trailing CR and skips empty lines, then joins each line followed by CR
    // LF, so "a\nb\n" and "a\r\nb\r\n" both give the digest of "a\r\nb\r\n"; a body broken only by
    // CR stays a single line here.
    QByteArray joined;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) joined += line + "\r\n";
    }
    return MD5StringHex(joined);
}

// ---- Grammar ----

struct FieldCase {
    const char* name;
    QByteArray line;
    // Turns one field of the parsed record into text, so a single test body can check any of the
    // fields.
    std::function<QString(const TFilterRecord&)> field;
    QString expected;
};

// Dotted text of the four parts; a version that was refused shows as -1 in every part.
QString Version(const TComponentVersion& v) {
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

class FilterLineFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FilterLineFields, ReadsEachKeyWithItsDefault) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(c.field(ParseFilterLine(c.line)), c.expected) << c.line.constData();
}

const auto kName = [](const TFilterRecord& r) { return r.name; };
const auto kDesc = [](const TFilterRecord& r) { return r.desc; };
const auto kMd5 = [](const TFilterRecord& r) { return QString::fromUtf8(r.md5); };
const auto kVersion = [](const TFilterRecord& r) { return Version(r.version); };
const auto kVersion95 = [](const TFilterRecord& r) { return Version(r.version_95); };
const auto kVersion64 = [](const TFilterRecord& r) { return Version(r.version_64); };
const auto kSize = [](const TFilterRecord& r) { return QString::number(r.size); };
const auto kExesize = [](const TFilterRecord& r) { return QString::number(r.exesize); };
const auto kConfigset = [](const TFilterRecord& r) { return QString::number(r.configset); };
const auto kNoNt = [](const TFilterRecord& r) { return QString::number(r.no_nt); };
const auto kUpdate = [](const TFilterRecord& r) { return QString::number(r.update); };

// Keys match without case, blanks are trimmed and a quoted part keeps its commas. A line without
// parentheses has an empty name but is still offered for update. md5 is cut to 32 characters, and
// a version needs four numeric parts or becomes -1 in all four. version_95 takes version, and
// version_64 falls back to it when its own is bad. size and exesize hold values above 32 bits. A
// flag takes the low byte of its number, and only 1 sets it: 257 gives 1, while 256 and 2 give 0.
INSTANTIATE_TEST_SUITE_P(
    Grammar, FilterLineFields,
    ::testing::Values(
        FieldCase{"plain", "filter(name=Codec Pack,file=cp.sh)", kName, "Codec Pack"},
        FieldCase{"keysWithoutCase", "filter(NAME=Upper)", kName, "Upper"},
        FieldCase{"blanksTrimmed", "filter( name =  Spaced Out  ,file=a)", kName, "Spaced Out"},
        FieldCase{"quotedCommas", "filter(name=x,\"desc=one, two, three\")", kDesc,
                  "one, two, three"},
        FieldCase{"noParentheses", "filter name=x", kName, ""},
        FieldCase{"noParenthesesOffered", "filter name=x", kUpdate, "1"},
        FieldCase{"md5CutTo32", "filter(md5=0123456789ABCDEF0123456789ABCDEFXYZ)", kMd5,
                  "0123456789ABCDEF0123456789ABCDEF"},
        FieldCase{"version", "filter(version=1.2.3.4)", kVersion, "1.2.3.4"},
        FieldCase{"versionBadPart", "filter(version=1.x.3.4)", kVersion, "-1.-1.-1.-1"},
        FieldCase{"versionThreeParts", "filter(version=1.2.3)", kVersion, "-1.-1.-1.-1"},
        FieldCase{"version95TakesVersion", "filter(version=1.2.3.4)", kVersion95, "1.2.3.4"},
        FieldCase{"version64Own", "filter(version=1.2.3.4,version_64=5.6.7.8)", kVersion64,
                  "5.6.7.8"},
        FieldCase{"version64BadTakesVersion", "filter(version=1.2.3.4,version_64=5.6)", kVersion64,
                  "1.2.3.4"},
        FieldCase{"sizeAbove2GiB", "filter(size=3000000000)", kSize, "3000000000"},
        FieldCase{"sizeNotANumber", "filter(size=big)", kSize, "0"},
        FieldCase{"exesizeDefault", "filter(name=x)", kExesize, "-1"},
        FieldCase{"exesizeLarge", "filter(exesize=5000000000)", kExesize, "5000000000"},
        FieldCase{"configsetNotANumber", "filter(configset=two)", kConfigset, "0"},
        FieldCase{"flagOne", "filter(no_nt=1)", kNoNt, "1"},
        FieldCase{"flagLowByteOne", "filter(no_nt=257)", kNoNt, "1"},
        FieldCase{"flagLowByteZero", "filter(no_nt=256)", kNoNt, "0"},
        FieldCase{"flagTwo", "filter(no_nt=2)", kNoNt, "0"},
        FieldCase{"unknownKeyIgnored", "filter(colour=blue,name=y)", kName, "y"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    TComponentVersion listed, installed;
    bool newer;
};

class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrder, ComparesPairsWithoutOverflow) {
    EXPECT_EQ(IsVersionNewer(GetParam().listed, GetParam().installed), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Grammar, VersionOrder,
                         ::testing::Values(VersionCase{{1, 4, 5, 0}, {1, 5, 0, 0}, false},
                                           VersionCase{{1, 5, 0, 1}, {1, 5, 0, 0}, true},
                                           VersionCase{{1, 5, 0, 0}, {1, 5, 0, 0}, false},
                                           VersionCase{
                                               {2, 0, 0, 0}, {1, 65535, 65535, 65535}, true},
                                           VersionCase{{40000, 0, 0, 0}, {30000, 0, 0, 0}, true},
                                           VersionCase{{30000, 0, 0, 0}, {40000, 0, 0, 0}, false},
                                           VersionCase{{1, 2, 40000, 0}, {1, 2, 1, 0}, true},
                                           VersionCase{{1, 40000, 0, 0}, {1, 1, 0, 0}, true}));

// ---- The list and installed state ----

class HubList : public HubTest {};

TEST_F(HubList, RowsFollowTheListWithUpdatesBoldAndChecked) {
    auto form = MakeForm();
    hubtest::CreateRegistryKey(HKEY_CLASSES_ROOT,
                               kInstanceKey + "\\{11111111-2222-3333-4444-555555555555}");
    // Comment lines, empty lines and lines starting with "/" or ";" are skipped, while "filters("
    // still counts as a filter line.
    WriteListFile(
        {"# a comment", "",
         "filter(name=Missing Filter,clsid={AAAAAAAA-2222-3333-4444-555555555555},size=2048)",
         "filter(name=Current Filter,clsid={11111111-2222-3333-4444-555555555555},version=0.0.0.0)",
         "filters(name=Prefix Counts)", "/filter(name=Commented)", "; filter(name=Commented too)"});
    form->LoadComponentList();
    form->CheckUpdatableComponents();

    ASSERT_EQ(form->RowCount(), 3);
    const QStringList names = {"Missing Filter", "Current Filter", "Prefix Counts"};
    const bool offered[] = {true, false, true};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(form->FilterList->item(row)->text(), names[row]);
        EXPECT_EQ(form->RowChecked(row), offered[row]);
        EXPECT_EQ(form->FilterList->item(row)->font().bold(), offered[row]);
        EXPECT_EQ(form->RecordAt(row)->installed, row == 1);
    }
    // Two rows are checked; Missing Filter brings 2048 bytes, shown as 2 kb, and Prefix Counts
    // lists no size.
    EXPECT_EQ(form->dlSizeLabel->text(), QStringLiteral("Selected 2 Component(s) : 2 kb"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HubList, AMissingListFileLeavesTheListEmptyWithoutAMessage) {
    auto form = MakeForm();
    form->LoadComponentList();
    EXPECT_EQ(form->RowCount(), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HubList, MirrorsRepeatByPriorityAndEveryLoadAppendsAgain) {
    auto form = MakeForm();
    WriteListFile({"addurl(url=http://a/,priority=3)", "addurl(url=http://b/,priority=1)",
                   "addurl(url=http://c/,priority=0)", "addurl(priority=5)",
                   "addurl(url=http://d/,priority=many)", "init(desc=First)",
                   "init(\"desc=Welcome, reader\")"});
    form->LoadComponentList();
    EXPECT_EQ(form->MirrorList,
              (QList<QByteArray>{"http://a/", "http://a/", "http://a/", "http://b/"}));
    EXPECT_EQ(form->LabelPleaseRead->toPlainText(), QStringLiteral("Welcome, reader"));
    form->LoadComponentList();
    EXPECT_EQ(form->MirrorList.size(), 8);
    EXPECT_EQ(form->MirrorList.count("http://a/"), 6);
}

struct PlatformCase {
    const char* name;
    QByteArray params;
    bool nt, x64, shown;
};

class HubPlatform : public HubTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(HubPlatform, EntriesShowOnlyOnTheirSystems) {
    auto form = MakeForm();
    // The platform fields are set before loading because entries are filtered out while the list
    // loads.
    form->OnNTPlatform = GetParam().nt;
    form->Is64BitWindows = GetParam().x64;
    WriteListFile({"filter(name=Entry," + GetParam().params + ")"});
    form->LoadComponentList();
    EXPECT_EQ(form->RowCount(), GetParam().shown ? 1 : 0);
}

// reqver 800 shows and 801 hides. no_nt hides on 32-bit NT but not on 64-bit, no_64 hides on
// 64-bit, and 64_only hides on 32-bit. nt_only hides on 9x, 95_only shows only off NT, and no_95
// hides on 9x. onlyupdate with nothing installed still shows.
INSTANTIATE_TEST_SUITE_P(
    Grammar, HubPlatform,
    ::testing::Values(PlatformCase{"plain", "file=a", true, false, true},
                      PlatformCase{"reqver800", "reqver=800", true, false, true},
                      PlatformCase{"reqver801", "reqver=801", true, false, false},
                      PlatformCase{"noNtOn64", "no_nt=1", true, true, true},
                      PlatformCase{"noNtOn32", "no_nt=1", true, false, false},
                      PlatformCase{"no64On64", "no_64=1", true, true, false},
                      PlatformCase{"no64On32", "no_64=1", true, false, true},
                      PlatformCase{"only64On32", "64_only=1", true, false, false},
                      PlatformCase{"only64On64", "64_only=1", true, true, true},
                      PlatformCase{"ntOnlyOn9x", "nt_only=1", false, false, false},
                      PlatformCase{"only95OnNt", "95_only=1", true, false, false},
                      PlatformCase{"only95On9x", "95_only=1", false, false, true},
                      PlatformCase{"no95On9x", "no_95=1", false, false, false},
                      PlatformCase{"onlyUpdateNotInstalled", "onlyupdate=1", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubList, ProgramsAreFoundThroughTheirRegistryFolderOrTheProgramFolder) {
    const QString appFolder = testenv::NewFolder(QStringLiteral("app"));
    testenv::WriteFile(appFolder + QStringLiteral("player.bin"), QByteArray(100, 'p'));
    testenv::WriteFile(programFolder_ + QStringLiteral("helper.bin"), QByteArray(7, 'h'));
    QByteArray folder = QFile::encodeName(appFolder);
    folder.chop(1); // the registry holds the folder without its trailing separator
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Test\\Player", "Path", folder);
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Test\\Versioned", "Path", folder);
    hubtest::WriteRegistryText(HKEY_LOCAL_MACHINE, "Software\\Test\\Versioned", "Version",
                               "1.5.0.0");

    struct Case {
        QByteArray params;
        QString path;
        bool installed, update;
        QString versionText;
    };
    // The form is root\path|value name; the second one spells the root in lower case, and it still
    // resolves.
    const QByteArray reg = "exereg=HKEY_LOCAL_MACHINE\\Software\\Test\\Player|Path";
    const QByteArray versioned = "exereg=hkey_local_machine\\Software\\Test\\Versioned|Path";
    const Case cases[] = {
        {"exename=player.bin,exesize=100," + reg, appFolder + "player.bin", true, false, "Unknown"},
        {"exename=player.bin,exesize=99," + reg, appFolder + "player.bin", true, true, "Unknown"},
        {"exename=player.bin,version=1.0.0.0," + reg, appFolder + "player.bin", true, true,
         "Unknown"},
        {"exename=helper.bin,exesize=7," + reg, programFolder_ + "helper.bin", true, false,
         "Unknown"},
        {"exename=gone.bin," + reg, programFolder_ + "gone.bin", false, true, "----"},
        {"exename=player.bin,version=1.4.5.0," + versioned, appFolder + "player.bin", true, false,
         "1.5.0.0"},
        {"exename=player.bin,version=1.5.0.1," + versioned, appFolder + "player.bin", true, true,
         "1.5.0.0"},
        {"exename=player.bin", "player.bin", false, true, "----"}, // exereg without "|"
    };
    auto form = MakeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.constData());
        TFilterRecord record = ParseFilterLine("filter(name=P," + c.params + ")");
        form->DetectInstalledState(record);
        EXPECT_EQ(record.exename, c.path);
        EXPECT_EQ(record.installed, c.installed);
        EXPECT_EQ(record.update, c.update);
        EXPECT_EQ(record.installedVersionText, c.versionText);
    }
}

TEST_F(HubList, InstalledFiltersWithoutAReadableVersionAreOfferedUnlessNoVersionIsListed) {
    const QByteArray clsid = "{12345678-0000-0000-0000-000000000001}";
    hubtest::CreateRegistryKey(HKEY_CLASSES_ROOT, kInstanceKey + "\\" + clsid);
    auto form = MakeForm();
    const struct {
        QByteArray version;
        bool update;
    } cases[] = {{"", false}, {"0.0.0.0", false}, {"1.0.0.0", true}};
    for (const auto& c : cases) {
        TFilterRecord record =
            ParseFilterLine("filter(name=F,clsid=" + clsid + ",version=" + c.version + ")");
        form->DetectInstalledState(record);
        EXPECT_TRUE(record.installed);
        EXPECT_EQ(record.update, c.update) << c.version.constData();
        EXPECT_EQ(record.installedVersionText, QStringLiteral("Unknown"));
    }
}

TEST_F(HubList, DataFolderIsTheSharedFolderOnlyWhenItExists) {
    // The first form is made while dataFolder_ still exists and uses it; once the folder is
    // removed, the program folder is used, with the cache below it.
    EXPECT_EQ(MakeForm()->DataFolder, dataFolder_);
    ASSERT_TRUE(QDir(dataFolder_).removeRecursively());
    auto form = MakeForm();
    EXPECT_EQ(form->DataFolder, programFolder_);
    EXPECT_EQ(form->CacheFolder(), programFolder_ + QStringLiteral("Cache/"));
}

// ---- Details pane and selection size ----

TEST_F(HubList, DetailsPaneShowsTheListsInstalledStateAndStatus) {
    // An instance key without a "CLSID" value: the list and the pane must still agree.
    hubtest::CreateRegistryKey(HKEY_CLASSES_ROOT,
                               kInstanceKey + "\\{22222222-0000-0000-0000-000000000002}");
    WriteListFile({"filter(name=Installed,clsid={22222222-0000-0000-0000-000000000002},"
                   "version=0.0.0.0,config=a.cfg,license=2,desc=About it)",
                   "filter(name=Offered,clsid={33333333-0000-0000-0000-000000000003},"
                   "version=2.1.0.7,config=b.cfg)",
                   "filter(name=Plain)"});
    auto form = MakeForm();
    form->FormShow(); // the download fails (nothing listens) and the cached list loads
    ASSERT_EQ(form->RowCount(), 3);

    struct Expect {
        QString install, version, status;
        bool config, license;
    };
    const Expect expected[] = {
        {": YES", ": Unknown", ": The latest version is currently installed", true, true},
        {": NO", ": ----", ": Version \"2.1.0.7\" is available for download", false, false},
    };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        form->SelectRow(row);
        form->FilterListClick();
        EXPECT_EQ(form->InstallText->text(), expected[row].install);
        EXPECT_EQ(form->VersionText->text(), expected[row].version);
        EXPECT_EQ(form->UpdateText->text(), expected[row].status);
        EXPECT_EQ(form->ConfigButton->isEnabled(), expected[row].config);
        EXPECT_EQ(form->LicenseButton->isEnabled(), expected[row].license);
        // Only row 1 is checked, because the installed row starts unchecked.
        EXPECT_EQ(form->RowChecked(row), row == 1);
        EXPECT_FALSE(form->InstallText->isHidden());
    }
    form->SelectRow(0);
    form->FilterListClick();
    // Selecting an installed row relabels the text box "Installed :" and fills it with that row's
    // desc.
    EXPECT_EQ(form->PleaseReadLabel->text(), QStringLiteral("Installed :"));
    EXPECT_EQ(form->LabelPleaseRead->toPlainText(), QStringLiteral("About it"));

    // Selecting -1 clears the pane's texts and disables License.
    form->SelectRow(-1);
    form->FilterListClick();
    EXPECT_TRUE(form->InstallText->text().isEmpty());
    EXPECT_TRUE(form->VersionText->text().isEmpty());
    EXPECT_TRUE(form->UpdateText->text().isEmpty());
    EXPECT_FALSE(form->LicenseButton->isEnabled());
}

TEST_F(HubList, AClickBeforeTheListIsLoadedChangesNoDetail) {
    WriteListFile({"filter(name=Licensed,license=1)"});
    auto form = MakeForm();
    // Only LoadComponentList runs, without FormShow, so the list does not count as loaded yet, and
    // the pane keeps its initial ":" (hidden) and "Please Read :".
    form->LoadComponentList();
    form->SelectRow(0);
    form->FilterListClick();
    EXPECT_EQ(form->InstallText->text(), QStringLiteral(":"));
    EXPECT_TRUE(form->InstallText->isHidden());
    EXPECT_EQ(form->PleaseReadLabel->text(), QStringLiteral("Please Read :"));
}

TEST_F(HubList, SelectionSizeCountsTheVariantThatWouldBeDownloaded) {
    // On 64-bit, Own64 counts its size_64, while No64File has no file_64 and counts its plain
    // size.
    WriteListFile({"filter(name=A,file=a,size=2048)", "filter(name=B,file=b,size=1536)",
                   "filter(name=Big,file=big,size=3221225472)",
                   "filter(name=Own64,file=c,size=10240,file_64=c64,size_64=20480)",
                   "filter(name=No64File,file=d,size=4096,size_64=8192)"});
    auto form = MakeForm();
    form->Is64BitWindows = true;
    form->LoadComponentList();
    // 2048 + 1536 = 3584 bytes shows as 3 kb, rounded down. 3221225472 bytes is 3145728 kb, which
    // needs more than 32 bits. 20480 + 4096 bytes shows as 24 kb.
    const struct {
        QList<int> rows;
        QString label;
    } cases[] = {
        {{0, 1}, "Selected 2 Component(s) : 3 kb"},
        {{2}, "Selected 1 Component(s) : 3145728 kb"},
        {{3, 4}, "Selected 2 Component(s) : 24 kb"},
        {{}, "Selected 0 Component(s) : 0 kb"},
    };
    for (const auto& c : cases) {
        for (int row = 0; row < form->RowCount(); ++row)
            form->SetRowChecked(row, c.rows.contains(row));
        EXPECT_EQ(form->dlSizeLabel->text(), c.label); // the check marks update the label
    }
}

// ---- Download and verification ----

class HubDownload : public HubTest {
protected:
    // A mirror on port 1 and a single codec; its md5=ABC is never checked, because nothing here
    // downloads the codec.
    QList<QByteArray> plain_ = {"init(desc=Components for the player)",
                                "addurl(url=http://127.0.0.1:1/files/,priority=2)",
                                "filter(name=Codec,file=codec.sh,size=12,md5=ABC)"};
    QString ListFile() const { return Cache() + QStringLiteral("filters.data"); }
    QString DigestFile() const { return Cache() + QStringLiteral("filters.data.md5"); }
    QByteArray PlainText() const {
        QByteArray text;
        for (const QByteArray& line : plain_) text += line + "\r\n";
        return text;
    }
};

// SignList ends every line with CR LF, so DigestOf(body) and the MD5 of the body are the same
// value.
TEST_F(HubDownload, AVerifiedListIsCachedByteExactWithTheDigestOfTheServerFile) {
    hubtest::HttpTestServer server;
    const QByteArray body = hubtest::SignList(plain_, hubtest::SharedKey());
    server.Serve(kListPath, body);
    auto form = MakeForm(server.Base(), server.Base("second/"));
    EXPECT_TRUE(form->DownloadComponentList());

    EXPECT_EQ(testenv::ReadFile(ListFile()), PlainText());
    EXPECT_EQ(testenv::ReadFile(DigestFile()), DigestOf(body));
    EXPECT_EQ(testenv::ReadFile(DigestFile()), MD5StringHex(body)); // CR LF already after each
    // Only the first base is asked once its list verifies.
    EXPECT_EQ(server.Requests(), QList<QByteArray>{kListPath});
    EXPECT_EQ(server.LastUserAgent(),
              QByteArray("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(HubDownload, AnUnreachableFirstMirrorGivesOneMessageAndTheSecondIsUsed) {
    hubtest::HttpTestServer server;
    const QByteArray body = hubtest::SignList(plain_, hubtest::SharedKey());
    server.Serve("/second" + kListPath, body);
    // The failure at the first base gives exactly one error box with only OK, and the second
    // base's list is cached.
    auto form = MakeForm(hubtest::UnreachableBase(), server.Base("second/"));
    EXPECT_TRUE(form->DownloadComponentList());
    EXPECT_EQ(Messages(), QStringList{kDownloadFailed});
    EXPECT_EQ(shown_.value(0).kind, mtError);
    EXPECT_EQ(shown_.value(0).buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(testenv::ReadFile(ListFile()), PlainText());
    EXPECT_EQ(testenv::ReadFile(DigestFile()), DigestOf(body));
}

// Bodies broken by LF or by CR alone cache the same plain text and the digest of the CR LF form,
// since the digest is taken over lines rebuilt with CR LF.
TEST_F(HubDownload, LineBreaksOfAnyKindGiveTheSameFiles) {
    const QByteArray crlf = hubtest::SignList(plain_, hubtest::SharedKey(), "\r\n");
    for (const QByteArray& lineBreak : {QByteArray("\n"), QByteArray("\r")}) {
        hubtest::HttpTestServer server;
        QByteArray body = crlf;
        body.replace("\r\n", lineBreak);
        server.Serve(kListPath, body);
        auto form = MakeForm(server.Base(), server.Base());
        EXPECT_TRUE(form->DownloadComponentList());
        EXPECT_EQ(testenv::ReadFile(ListFile()), PlainText());
        EXPECT_EQ(testenv::ReadFile(DigestFile()), MD5StringHex(crlf));
    }
}

TEST_F(HubDownload, AListOfOnlyTheMarkerGivesAnEmptyListFile) {
    hubtest::HttpTestServer server;
    const QByteArray marker = hubtest::SignLine("QOVRAHUB100", hubtest::SharedKey());
    // A marker with no break at all gives an empty list file, and the digest covers the marker
    // plus CR LF.
    server.Serve(kListPath, marker); // no line break at all
    auto form = MakeForm(server.Base(), server.Base());
    EXPECT_TRUE(form->DownloadComponentList());
    EXPECT_EQ(testenv::ReadFile(ListFile()), QByteArray());
    EXPECT_EQ(testenv::ReadFile(DigestFile()), MD5StringHex(marker + "\r\n"));
}

// Each of these server files is refused whole: nothing is cached from it, the second mirror is
// asked, and the closing message appears once.
TEST_F(HubDownload, ListsThatDoNotVerifyAreRefusedWhole) {
    const hubtest::TestKey& key = hubtest::SharedKey();
    static const hubtest::TestKey other = hubtest::MakeKey(77);
    const QByteArray good = hubtest::SignLine("filter(name=Good)", key);
    // The cases are a marker with a trailing blank, a lower case marker, a list signed with
    // another key, one line signed with another key, a line holding a control character, an
    // unsigned trailing line, an empty line, and an empty body.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"markerWithBlank", hubtest::SignLine("QOVRAHUB100 ", key) + "\r\n" + good},
        {"markerLowerCase", hubtest::SignLine("qovrahub100", key) + "\r\n" + good},
        {"otherKey", hubtest::SignList({"filter(name=Good)"}, other)},
        {"lineOfOtherKey", hubtest::SignList({}, key) + hubtest::SignLine("filter(name=X)", other)},
        {"controlCharacters",
         hubtest::SignList({"filter(name=A)", QByteArray("bad\x01line")}, key)},
        {"garbageLine", hubtest::SignList({"filter(name=A)"}, key) + "notsigned\r\n"},
        {"emptyLine", hubtest::SignList({}, key) + "\r\n" + good},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        // The cache is seeded with known content so the test can prove that nothing overwrote it.
        testenv::WriteFile(ListFile(), "old list");
        testenv::WriteFile(DigestFile(), "old digest");
        hubtest::HttpTestServer server;
        server.Serve(kListPath, c.body);
        server.Serve("/second" + kListPath, c.body);
        auto form = MakeForm(server.Base(), server.Base("second/"));
        EXPECT_FALSE(form->DownloadComponentList());
        // Both bases are asked once each.
        EXPECT_EQ(server.Requests().size(), 2);
        EXPECT_EQ(Messages(), QStringList{kDownloadFailed});
        EXPECT_EQ(testenv::ReadFile(ListFile()), QByteArray("old list"));
        EXPECT_EQ(testenv::ReadFile(DigestFile()), QByteArray("old digest"));
    }
}

TEST_F(HubDownload, BothMirrorsUnreachableGiveThreeMessagesAndKeepTheCache) {
    testenv::WriteFile(ListFile(), "filter(name=From Before)\r\n");
    auto form = MakeForm(hubtest::UnreachableBase(), hubtest::UnreachableBase());
    form->FormShow();
    // Each base that does not open gives one box and the closing message adds a third; the cached
    // list still loads and counts as loaded.
    EXPECT_EQ(Messages(), QStringList(3, kDownloadFailed));
    ASSERT_EQ(form->RowCount(), 1);
    EXPECT_EQ(form->FilterList->item(0)->text(), QStringLiteral("From Before"));
    EXPECT_TRUE(form->ComponentListLoaded);
}

TEST_F(HubDownload, AListThatCannotBeCachedIsNotVerified) {
    // A plain file sits where the Cache folder belongs, so the list cannot be written; that counts
    // as a failure at each base, and then one box appears.
    testenv::WriteFile(dataFolder_ + QStringLiteral("Cache"), "a file where the folder belongs");
    hubtest::HttpTestServer server;
    const QByteArray body = hubtest::SignList(plain_, hubtest::SharedKey());
    server.Serve(kListPath, body);
    server.Serve("/second" + kListPath, body);
    auto form = MakeForm(server.Base(), server.Base("second/"));
    EXPECT_FALSE(form->DownloadComponentList());
    EXPECT_EQ(server.Requests(), (QList<QByteArray>{kListPath, "/second" + kListPath}));
    EXPECT_EQ(Messages(), QStringList{kDownloadFailed});
}

TEST_F(HubDownload, AnErrorStatusCountsAsAnAddressThatDidNotOpen) {
    hubtest::HttpTestServer server;
    const QByteArray body = hubtest::SignList(plain_, hubtest::SharedKey());
    // A 404 from the first base gives the same single box as an unreachable base, and the second
    // base's list is still cached.
    server.Serve("/second" + kListPath, body); // the first base answers 404
    auto form = MakeForm(server.Base(), server.Base("second/"));
    EXPECT_TRUE(form->DownloadComponentList());
    EXPECT_EQ(Messages(), QStringList{kDownloadFailed});
    EXPECT_EQ(testenv::ReadFile(ListFile()), PlainText());
}

} // namespace
