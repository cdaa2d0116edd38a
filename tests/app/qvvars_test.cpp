// The function vocabulary, the built-in data sets and the small shared records.

#include "testenv.h"

#include "app/builtindata.h"
#include "app/functiontables.h"
#include "app/qvvars.h"
#include "utilities/parseunit.h"
#include "utilities/programpaths.h"
#include "utilities/stringfuncs.h"
#include "utilities/transunit.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

// --- The function vocabulary

template <typename Rows> void ExpectIdentifiersWellFormed(const Rows& rows, const char* prefix) {
    // seen collects the identifiers already met, so a second row with the same identifier fails.
    // Each identifier must start with the table's prefix, be all lower case and contain no blank.
    QSet<QByteArray> seen;
    for (const auto& row : rows) {
        const QByteArray id(row.Identifier);
        EXPECT_TRUE(id.startsWith(prefix)) << id.constData();
        EXPECT_EQ(id, id.toLower()) << id.constData();
        EXPECT_FALSE(id.contains(' ')) << id.constData();
        EXPECT_FALSE(seen.contains(id)) << "duplicate " << id.constData();
        seen.insert(id);
        // Group must lie between fgControl and fgContent inclusive, and the English name must not
        // be empty.
        EXPECT_TRUE(row.Group >= fgControl && row.Group <= fgContent) << id.constData();
        EXPECT_FALSE(QByteArray(row.EnglishName).isEmpty()) << id.constData();
    }
}

TEST(FunctionTables, HoldEveryFunctionOnceWithItsPrefixInLowerCase) {
    // Sizes are checked at compile time; std::tuple_size applies only to tuple-like types such as
    // std::array, so the tables must be of such a type.
    static_assert(std::tuple_size_v<decltype(FnFunctions)> == 225);
    static_assert(std::tuple_size_v<decltype(ExFunctions)> == 27);
    static_assert(std::tuple_size_v<decltype(NvFunctions)> == 15);
    ExpectIdentifiersWellFormed(FnFunctions, "fn");
    ExpectIdentifiersWellFormed(ExFunctions, "ex");
    ExpectIdentifiersWellFormed(NvFunctions, "nv");
    // The navigation table holds only control functions.
    for (const auto& row : NvFunctions) EXPECT_EQ(row.Group, fgControl) << row.Identifier;
}

// One expected row: which table it is in, its number there, and the identifier, group and English
// name stored at that number.
struct FunctionCase {
    char kind; // 'f', 'e' or 'n'
    int index;
    const char* identifier;
    int group;
    const char* name;
};

// Samples spread over each table, including its first and last rows (fn 224, ex 26, nv 14). Names
// are copied exactly as stored, spelling and an unclosed parenthesis included, since the check
// compares whole strings.
const FunctionCase FunctionCases[] = {
    {'f', 0, "fnplay", fgControl, "Play / Pause"},
    {'f', 10, "fnnextvid", fgContent, "Play Next media file in the current directory"},
    {'f', 36, "fnfullscreen", fgInterface, "Fullscreen Mode (ON/OFF)"},
    {'f', 53, "fnexit", fgControl, "Exit Player"},
    {'f', 64, "fndvdmenuright", fgControl, "DVD Menu (move right"},
    {'f', 97, "fnunpause", fgControl, "Unpause (discrete play)"},
    {'f', 124, "fnmwfuncnav", fgInterface, "Mouse Wheel Function Navigator (show/hide)"},
    {'f', 167, "fnspace", fgControl, "Call the user-selected Space function"},
    {'f', 170, "fnincwidth", fgInterface, "Video Width (incraese by 1 pixel)"},
    {'f', 172, "fndummy", fgInterface, "Dummy Function (does nothing)"},
    {'f', 209, "fnpostoclipboard", fgContent, "Copy the current position to the Windows Clipboard"},
    {'f', 224, "fnzoominlevel", fgInterface, "Cycle Zoom-in Levels (16.6%, 33.3%, 50%, 100%)"},
    {'e', 0, "exsetar", fgInterface, "Set Aspect Ratio Mode"},
    {'e', 3, "exchaptertrack", fgContent, "Chapter/Track Selector"},
    {'e', 15, "exseekto", fgControl, "Seek To"},
    {'e', 26, "exskintint", fgInterface, "Set the User Interface color Tint"},
    {'n', 0, "nvleft", fgControl, "Left"},
    {'n', 6, "nvpgup", fgControl, "PgUp"},
    {'n', 14, "nvcapslock", fgControl, "CAPSLOCK"},
};

// A uniform copy of a row from any of the three tables, so the checks need not know the row type.
struct RowView {
    const char* identifier;
    int group;
    QString name;
};

// Maps the kind letter to its table's accessor; any letter other than 'f' or 'e' reads the nv
// table. The accessors return nullptr outside the table and this dereferences the result, so only
// numbers inside the table may be passed.
RowView RowOf(char kind, int index) {
    switch (kind) {
    case 'f': {
        const auto* row = FnFunctionAt(index);
        return {row->Identifier, row->Group, row->Name};
    }
    case 'e': {
        const auto* row = ExFunctionAt(index);
        return {row->Identifier, row->Group, row->Name};
    }
    default: {
        const auto* row = NvFunctionAt(index);
        return {row->Identifier, row->Group, row->Name};
    }
    }
}

// The same dispatch for lookup by name: 'f', 'e', otherwise nv. Each lookup returns the row
// number, or -1 when no row matches.
int Find(char kind, QAnyStringView name) {
    return kind == 'f'   ? FindFnFunction(name)
           : kind == 'e' ? FindExFunction(name)
                         : FindNvFunction(name);
}

// Checks that each sampled number still holds its expected row, which catches rows inserted,
// removed or reordered.
TEST(FunctionTables, RowsCarryTheirNumberIdentifierGroupAndEnglishName) {
    for (const auto& c : FunctionCases) {
        const RowView row = RowOf(c.kind, c.index);
        EXPECT_STREQ(row.identifier, c.identifier);
        EXPECT_EQ(row.group, c.group) << c.identifier;
        EXPECT_EQ(row.name, QString::fromUtf8(c.name)) << c.identifier;
    }
}

TEST(FunctionTables, NamesResolveWithoutRegardToCase) {
    for (const auto& c : FunctionCases) {
        const QByteArray id(c.identifier);
        // Lookup ignores case: the stored identifier and its all-upper form give the same number.
        EXPECT_EQ(Find(c.kind, id), c.index) << c.identifier;
        EXPECT_EQ(Find(c.kind, id.toUpper()), c.index) << c.identifier;
        // id.left(3).toUpper() + id.mid(3) turns "fnplay" into "FNPlay". It is passed as a
        // QString, while the lines above pass a QByteArray, so both string kinds are tried.
        EXPECT_EQ(Find(c.kind, QString::fromLatin1(id.left(3).toUpper() + id.mid(3))), c.index)
            << c.identifier;
    }
    // Camel-case spellings, as written in key map lines such as "AddKey(None,80,fnPlay)", resolve
    // too.
    EXPECT_EQ(FindFnFunction("fnPlay"), 0);
    EXPECT_EQ(FindFnFunction("FNPLAY"), 0);
    EXPECT_EQ(FindFnFunction(QStringLiteral("fnZoomInLevel")), 224);
    // Every row is found by its own name.
    for (int i = 0; i < FnFunctionCount; ++i)
        EXPECT_EQ(FindFnFunction(QByteArray(FnFunctions[i].Identifier).toUpper()), i);
    // The ex and nv lookups are fed each stored identifier as is, so every row of those tables
    // must be reachable by its own name.
    for (int i = 0; i < ExFunctionCount; ++i)
        EXPECT_EQ(FindExFunction(ExFunctions[i].Identifier), i);
    for (int i = 0; i < NvFunctionCount; ++i)
        EXPECT_EQ(FindNvFunction(NvFunctions[i].Identifier), i);
}

TEST(FunctionTables, OnlyTheWholeNameOfTheRightVocabularyMatches) {
    // A match needs the whole name. Empty text, the prefix alone, surrounding blanks, a trailing
    // parameter, a shorter or longer name, and names from another table all give -1.
    for (const char* name : {"", "play", "fn", " fnplay", "fnplay ", "fnplay,1", "fnpla", "fnplayx",
                             "exsetar", "nvleft"})
        EXPECT_EQ(FindFnFunction(name), -1) << '"' << name << '"';
    // The prefix is part of the identifier, so a name without it is not found, and neither is a
    // name from another table or an abbreviation.
    for (const char* name : {"setar", "exsetar,3", "fnplay", "exseek"})
        EXPECT_EQ(FindExFunction(name), -1) << name;
    for (const char* name : {"left", "fnplay", "nvcaps"})
        EXPECT_EQ(FindNvFunction(name), -1) << name;
}

TEST(FunctionTables, NumbersOutsideTheTableHaveNoRow) {
    // The At accessors return nullptr for any index below 0 or at or past the table size.
    EXPECT_EQ(FnFunctionAt(-1), nullptr);
    EXPECT_EQ(FnFunctionAt(225), nullptr);
    EXPECT_EQ(ExFunctionAt(27), nullptr);
    EXPECT_EQ(NvFunctionAt(15), nullptr);
    EXPECT_EQ(NvFunctionAt(-100), nullptr);
    // Inside the table they return the address of the row in the table itself, as the pointer
    // comparisons show.
    EXPECT_EQ(FnFunctionAt(224), &FnFunctions[224]);
    EXPECT_EQ(ExFunctionAt(0), &ExFunctions[0]);
}

// Points ProgramFolder at a fresh folder with "Language/" and puts every table back afterwards.
class FunctionLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language file is looked up under ProgramFolder, so pointing it at a test folder
        // keeps these tests off any real language files.
        savedProgramFolder = ProgramFolder;
        ProgramFolder = testenv::NewFolder(QStringLiteral("fnlang"));
        // mkpath creates Language/ so that WriteStringFile can open its file there; a failure here
        // stops the test before its body runs.
        ASSERT_TRUE(QDir().mkpath(ProgramFolder + QStringLiteral("Language")));
    }
    void TearDown() override {
        // Tables are reset before the folder is restored, so no translated name leaks into later
        // tests.
        ResetLanguageTables();
        ProgramFolder = savedProgramFolder;
    }
    // Writes the bytes unchanged, so each test controls line endings and encoding. The file is
    // closed when it goes out of scope at the end of this method, before LoadLanguageFile reads
    // it.
    void WriteStringFile(const QByteArray& text) {
        QFile file(ProgramFolder + QStringLiteral("Language/Test.string"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString savedProgramFolder;
};

TEST_F(FunctionLanguageTest, StringFileRenamesFunctionsAndResetRestoresThem) {
    // Each section starts with a "***name(count)" header and is followed by count lines, one name
    // per row in table order. CRLF endings and UTF-8 byte sequences check that both are handled.
    WriteStringFile("***functions(3)\r\n"
                    "Abspielen / Pause\r\n"
                    "Pause\xc3\xa9\r\n"
                    "Stopp\r\n"
                    "***exfunctions(1)\r\n"
                    "Seitenverh\xc3\xa4ltnis\r\n"
                    "***nvfunctions(2)\r\n"
                    "Links\r\n"
                    "Rechts\r\n");
    // The language is named without folder or extension; the file written above is
    // Language/Test.string under ProgramFolder.
    LoadLanguageFile(QStringLiteral("Test"));

    EXPECT_EQ(FnFunctions[0].Name, QStringLiteral("Abspielen / Pause"));
    EXPECT_EQ(FnFunctions[1].Name, QStringLiteral("Pause\u00e9"));
    EXPECT_EQ(FnFunctions[2].Name, QStringLiteral("Stopp"));
    EXPECT_EQ(FnFunctions[3].Name, QStringLiteral("Stop to First Track")); // beyond the section
    EXPECT_EQ(ExFunctions[0].Name, QStringLiteral("Seitenverh\u00e4ltnis"));
    // The ex section has one line, so ExFunctions[1] and the rows after it keep their English
    // names.
    EXPECT_EQ(ExFunctions[1].Name, QStringLiteral("Set Video Position Preset"));
    EXPECT_EQ(NvFunctions[1].Name, QStringLiteral("Rechts"));
    // Identifiers never change: files and peers keep naming functions the same way.
    EXPECT_EQ(FindFnFunction("fnplay"), 0);

    // ResetLanguageTables puts back the built-in English names of all three tables, as the three
    // checks below confirm.
    ResetLanguageTables();
    EXPECT_EQ(FnFunctions[0].Name, QStringLiteral("Play / Pause"));
    EXPECT_EQ(ExFunctions[0].Name, QStringLiteral("Set Aspect Ratio Mode"));
    EXPECT_EQ(NvFunctions[0].Name, QStringLiteral("Left"));
}

TEST_F(FunctionLanguageTest, SectionLongerThanTheTableStopsAtItsEnd) {
    // 17 lines declared for 15 keys: the two extra lines belong to the section, not to the file.
    QByteArray text = "***nvfunctions(17)\n";
    // The lines key0 to key16; only key0 to key14 have rows to fill.
    for (int i = 0; i < 17; ++i) text += "key" + QByteArray::number(i) + '\n';
    // This section follows the two surplus lines, so it is read only if the reader consumes all 17
    // declared lines before looking for the next header.
    text += "***exfunctions(1)\nEx0\n";
    WriteStringFile(text);
    LoadLanguageFile(QStringLiteral("Test"));
    // The last row takes the fifteenth line, and the surplus lines do not spill into the ex table.
    EXPECT_EQ(NvFunctions[14].Name, QStringLiteral("key14"));
    EXPECT_EQ(ExFunctions[0].Name, QStringLiteral("Ex0"));
}

// --- The file-extension table

TEST(FileExtTable, HoldsEveryExtensionOnceInLowerCaseWithoutDot) {
    QSet<QByteArray> seen;
    // Rows are counted by kind to check the totals below; the only kinds allowed are FileExtAudio,
    // FileExtVideo and 0.
    int audio = 0, video = 0, neither = 0;
    for (const auto& row : FileExtTable) {
        const QByteArray ext(row.Ext);
        EXPECT_EQ(ext, ext.toLower());
        EXPECT_FALSE(ext.contains('.')) << row.Ext;
        // seen catches an extension listed twice; each is stored without a dot and in lower case.
        EXPECT_FALSE(seen.contains(ext)) << "duplicate " << row.Ext;
        seen.insert(ext);
        EXPECT_FALSE(QByteArray(row.Description).isEmpty()) << row.Ext;
        switch (row.Kind) {
        case FileExtAudio:
            ++audio;
            break;
        case FileExtVideo:
            ++video;
            break;
        case 0:
            ++neither;
            break;
        default:
            ADD_FAILURE() << row.Ext << " kind " << row.Kind;
        }
    }
    // 74 = 23 audio + 41 video + 10 of neither kind, so every row was counted once.
    EXPECT_EQ(FileExtTable.size(), 74u);
    EXPECT_EQ(audio, 23);
    EXPECT_EQ(video, 41);
    EXPECT_EQ(neither, 10);
}

TEST(FileExtTable, RowsKeepTheirOrderKindAndDescription) {
    const struct {
        int index;
        const char* ext;
        int kind;
        const char* description;
    } cases[] = {
        {0, "3gp", 2, "3GPP Cellphone Video"},
        {2, "aac", 1, "Advanced Audio Coding"},
        {10, "avs", 0, "AVISynth Script File"},
        {16, "dvr-ms", 2, "Microsoft DVR"},
        {31, "mkv", 2, "Matroska Audio/Video File"},
        {40, "mpls", 2, "Blu-Ray Playlist"},
        {60, "wav", 1, "Windows Audio"},
        {69, "wvx", 0, "WM Video Redirector"},
        {73, "qvs", 0, "Qovra Player Skin Archive"},
    };
    // Kinds are given here as the plain numbers stored in the rows. Index 73 is the last row,
    // since the table has 74.
    for (const auto& c : cases) {
        const FileExtRec& row = FileExtTable[std::size_t(c.index)];
        EXPECT_STREQ(row.Ext, c.ext) << c.index;
        EXPECT_EQ(row.Kind, c.kind) << c.ext;
        EXPECT_STREQ(row.Description, c.description) << c.ext;
    }
}

// --- DVD navigators

TEST(DVDNavFilters, HoldTheSevenNavigatorsWithClassAndPinNames) {
    ASSERT_EQ(DVDNavFilters.size(), 7u);
    const struct {
        int index;
        const char* name;
        const char* classId;
        const char* audioPin;
        const char* subpicturePin;
    } cases[] = {
        {0, "Microsoft DVD Navigator", "{9b8c4620-2c1a-11d0-8493-00a02438ad48}", "AC3",
         "SubPicture"},
        {1, "InterVideo DVD Navigator", "{aabc1235-776d-11d2-8010-00104b9b8592}", "AC3",
         "SubPicture"},
        {3, "Cyberlink DVD Navigator v6+", "{9beef243-8140-429e-ae6d-13953d1e3be6}", "Audio",
         "Subpicture"},
        {5, "NVIDIA Navigator", "{dd028f5d-839a-4997-b9b4-bf187c6cd90d}", "Audio", "Subpicture"},
        {6, "Nero DVD Navigator", "{6c7cddd4-c4ee-470d-b643-0ef3b68e6396}", "Audio", "Subpicture"},
    };
    for (const auto& c : cases) {
        const TDVDNavFilter& row = DVDNavFilters[std::size_t(c.index)];
        EXPECT_STREQ(row.Name, c.name);
        // Class ids are compared as QUuid values parsed from the braced text. Every sampled
        // navigator names its video pin "Video", while the audio and subpicture pin names differ
        // in spelling between navigators.
        EXPECT_EQ(row.ClassId, QUuid::fromString(QLatin1StringView(c.classId))) << c.name;
        EXPECT_STREQ(row.VideoPin, "Video");
        EXPECT_STREQ(row.AudioPin, c.audioPin);
        EXPECT_STREQ(row.SubpicturePin, c.subpicturePin);
    }
    // The set has one element per distinct class id, so a size of 7 means no two navigators share
    // one.
    QSet<QUuid> ids;
    for (const auto& row : DVDNavFilters) ids.insert(row.ClassId);
    EXPECT_EQ(ids.size(), 7);
}

// --- The default key map

struct KeyLine {
    // One default key map line split into keyword, modifier bits, key code, function name and, for
    // exAddKey lines only, an extra integer.
    QByteArray keyword; // lower case
    int modifiers = 0;  // Shift 1, Alt 2, Ctrl 4
    int key = 0;
    QByteArray name;
    // Stays 0 unless the line is an exAddKey line.
    int value = 0;
};

// Reads a default line the way the key map builder reads it.
KeyLine ParseKeyLine(const QByteArray& line) {
    KeyLine parsed;
    // The keyword is the text before the first '(', lower-cased so that "exAddKey" compares equal
    // to "exaddkey".
    parsed.keyword = line.left(line.indexOf('(')).toLower();
    bool ok = false;
    // mcAddKey lines carry only a key code and a function name, with no modifiers, as in
    // "mcAddKey(32769,fnSkipBackward)".
    if (parsed.keyword == "mcaddkey") {
        parsed.key = GetParamA(1, line, true).toInt(&ok);
        EXPECT_TRUE(ok) << line.constData();
        parsed.name = GetParamA(2, line, true);
        return parsed;
    }
    // Modifiers are matched as substrings, so "Alt+Shift" gives 2|1 = 3 and "Ctrl+Shift" gives 5.
    // A text with no known modifier must be exactly "None".
    const QByteArray mods = GetParamA(1, line, true).toLower();
    if (mods.contains("shift")) parsed.modifiers |= 1;
    if (mods.contains("alt")) parsed.modifiers |= 2;
    if (mods.contains("ctrl")) parsed.modifiers |= 4;
    EXPECT_TRUE(mods == "none" || parsed.modifiers != 0) << line.constData();
    // For AddKey, exAddKey and nvAddKey, parameter 2 is the key code and parameter 3 the function
    // name.
    parsed.key = GetParamA(2, line, true).toInt(&ok);
    EXPECT_TRUE(ok) << line.constData();
    parsed.name = GetParamA(3, line, true);
    // Only exAddKey has a fourth parameter, an integer such as 9 or -1, as in
    // "exAddKey(None,115,exGroupSet,-1)".
    if (parsed.keyword == "exaddkey") {
        parsed.value = GetParamA(4, line, true).toInt(&ok);
        EXPECT_TRUE(ok) << line.constData();
    }
    return parsed;
}

// Each line must name a function of the table its keyword selects, and mcAddKey lines name fn
// functions. A (space, modifiers, key) triple may occur only once.
TEST(DefaultKeyMap, EveryLineParsesAndNamesAFunctionOfItsKind) {
    std::map<QByteArray, int> perKind;
    std::set<std::tuple<int, int, int>> bindings; // kind, modifiers, key
    for (const char* text : DefaultKeyMapLines) {
        const QByteArray line(text);
        ASSERT_TRUE(IsParamLine(line)) << text;
        const KeyLine parsed = ParseKeyLine(line);
        ++perKind[parsed.keyword];
        int kind = -1, found = -1;
        // Each comma expression sets kind and found together. A line that matches none of the four
        // keywords keeps kind -1 and stops the test.
        if (parsed.keyword == "addkey") kind = 0, found = FindFnFunction(parsed.name);
        if (parsed.keyword == "exaddkey") kind = 1, found = FindExFunction(parsed.name);
        // Mouse-code bindings look up names in the fn table but keep key space 2 of their own.
        if (parsed.keyword == "mcaddkey") kind = 2, found = FindFnFunction(parsed.name);
        if (parsed.keyword == "nvaddkey") kind = 3, found = FindNvFunction(parsed.name);
        ASSERT_NE(kind, -1) << text;
        EXPECT_NE(found, -1) << text;
        // Key and ex bindings run side by side, so they share one key space.
        const int space = kind == 1 ? 0 : kind;
        // insert(...).second is false when the triple is already present. "AddKey(None,80,...)"
        // together with "exAddKey(None,80,...)" would fail here, while the same key in nv space 3
        // would not.
        EXPECT_TRUE(bindings.insert({space, parsed.modifiers, parsed.key}).second)
            << "bound twice: " << text;
    }
    // 314 = 188 + 100 + 20 + 6, so every line has one of the four keywords.
    EXPECT_EQ(DefaultKeyMapLines.size(), 314u);
    EXPECT_EQ(perKind["addkey"], 188);
    EXPECT_EQ(perKind["exaddkey"], 100);
    EXPECT_EQ(perKind["nvaddkey"], 20);
    EXPECT_EQ(perKind["mcaddkey"], 6);
}

TEST(DefaultKeyMap, BindsTheListedKeys) {
    // has compares whole lines exactly, including the case of each letter.
    const auto has = [](const char* line) {
        return std::find_if(DefaultKeyMapLines.begin(), DefaultKeyMapLines.end(),
                            [&](const char* text) { return QByteArray(text) == line; }) !=
               DefaultKeyMapLines.end();
    };
    for (const char* line :
         {"exAddKey(None,115,exGroupSet,-1)", "nvAddKey(None,8,nvBackSpace)",
          "AddKey(None,32,fnSpace)", "AddKey(None,80,fnPlay)", "exAddKey(None,105,exApplyPR,9)",
          "AddKey(Shift,27,fnCloseNavs)", "AddKey(Alt,13,fnFullscreen)",
          "AddKey(Alt+Shift,87,fnWhiteWash)", "exAddKey(Ctrl+Shift,57,exOverlayColor,9)",
          "exAddKey(Alt+Ctrl,118,exTransWin,102)", "exAddKey(None,20009,exChapterTrack,9)",
          "mcAddKey(32769,fnSkipBackward)"})
        EXPECT_TRUE(has(line)) << line;
    // The first and last lines are pinned too, which fixes the order at both ends.
    EXPECT_STREQ(DefaultKeyMapLines.front(), "exAddKey(None,115,exGroupSet,-1)");
    EXPECT_STREQ(DefaultKeyMapLines.back(), "mcAddKey(32769,fnSkipBackward)");
}

// --- The on-screen keyboard layout

TEST(DefaultKeyboardLayout, LinesParseIntoRowsOfKeys) {
    // Each line is "AddKeys(...)" with key=value parameters. Keys are compared in lower case, and
    // values are taken through ParamValue.
    ASSERT_EQ(DefaultKeyboardLayout.size(), 14u);
    int lastRow = 0;
    int specialKeys = 0;
    for (const char* text : DefaultKeyboardLayout) {
        const QString line = QString::fromUtf8(text);
        ASSERT_TRUE(line.startsWith(QStringLiteral("AddKeys("))) << text;
        QString chars, shiftChars, special;
        int row = -1;
        double width = 0;
        // Parameters are numbered from 1 up to GetParamCount.
        for (int n = 1; n <= GetParamCount(line); ++n) {
            const QString param = GetParam(n, line, false);
            // The key is the text before the first '=', trimmed and lower-cased.
            const QString key = param.section(u'=', 0, 0).trimmed().toLower();
            QString value = ParamValue(param, false);
            // The replacement runs before the lengths of chars and shiftChars are compared, so
            // "&quot" counts as one character.
            value.replace(QStringLiteral("&quot"), QStringLiteral("\""));
            if (key == u"row") row = value.toInt();
            if (key == u"chars") chars = value;
            if (key == u"shiftchars") shiftChars = value;
            if (key == u"specialchar") special = value;
            if (key == u"width") width = value.toDouble();
        }
        // lastRow starts at 0, so the first line is on row 0 or 1, and after that rows never skip
        // or go back.
        EXPECT_TRUE(row == lastRow || row == lastRow + 1) << text; // rows in order
        lastRow = row;
        EXPECT_GT(width, 0) << text;
        // Special keys carry a SpecialChar instead of Chars and are only counted. Every other key
        // needs exactly one shifted character for each unshifted one.
        if (!special.isEmpty()) {
            ++specialKeys;
            continue;
        }
        EXPECT_FALSE(chars.isEmpty()) << text;
        EXPECT_EQ(chars.size(), shiftChars.size()) << text;
    }
    // The last line is on row 4, and nine lines are special keys.
    EXPECT_EQ(lastRow, 4);
    EXPECT_EQ(specialKeys, 9);
    // A quoted parameter keeps its commas; "&quot" is the shifted quote key.
    const QString row3 = QString::fromUtf8(DefaultKeyboardLayout[9]);
    EXPECT_EQ(GetParam(2, row3, false), QStringLiteral("Chars=zxcvbnm,./"));
    EXPECT_EQ(GetParam(2, QString::fromUtf8(DefaultKeyboardLayout[4]), false),
              QStringLiteral("Chars=\\"));
    EXPECT_EQ(GetParam(3, QString::fromUtf8(DefaultKeyboardLayout[11]), false),
              QStringLiteral("Text= "));
}

// --- Presets

TEST(DefaultEqPresets, AreNamedLinesOfTenBandValues) {
    // The preset names in their stored order. Each line is "name," followed by ten band values
    // separated by '|'.
    const char* names[] = {
        "Classical", "Club",       "Dance", "Full Bass & Treble", "Full Bass", "Full Treble",
        "Laptop",    "Large Hall", "Live",  "Loudness",           "Party",     "Pop",
        "Reggae",    "Rock",       "Ska",   "Soft Rock",          "Soft",      "Techno"};
    ASSERT_EQ(DefaultEqPresets.size(), std::size(names));
    for (std::size_t i = 0; i < DefaultEqPresets.size(); ++i) {
        const QByteArray line(DefaultEqPresets[i]);
        // The name ends at the first comma, so a preset name cannot contain one.
        const qsizetype comma = line.indexOf(',');
        EXPECT_EQ(line.left(comma), QByteArray(names[i]));
        const QList<QByteArray> bands = line.mid(comma + 1).split('|');
        ASSERT_EQ(bands.size(), 10) << line.constData();
        for (const QByteArray& band : bands) {
            bool ok = false;
            const int value = band.toInt(&ok);
            // Every band value must parse as an integer from -100 to 100.
            EXPECT_TRUE(ok && value >= -100 && value <= 100) << line.constData();
        }
    }
    // One preset is pinned whole, so its values and their order are checked exactly.
    EXPECT_STREQ(DefaultEqPresets[13], "Rock,40|30|-30|-40|-20|20|40|40|40|40");
}

// The text between open and close, as the preset readers cut it.
QByteArray Between(const QByteArray& text, const char* open, const char* close) {
    // Returns the text after the first occurrence of open, up to the next close. For "0: XOfs[0]
    // YOfs[0] ..." with "XOfs[" and "] Y", start falls just after the bracket and the result is
    // "0".
    const qsizetype start = text.indexOf(open) + qsizetype(qstrlen(open));
    return text.mid(start, text.indexOf(close, start) - start);
}

TEST(DefaultPresets, PositionPresetsCoverTheTenScreenSizes) {
    const int sizes[][2] = {{800, 600},   {1024, 768},  {1152, 864},  {1280, 960},  {1280, 1024},
                            {1600, 1024}, {1600, 1200}, {1920, 1080}, {1920, 1200}, {1920, 1440}};
    for (int i = 0; i < 10; ++i) {
        const QByteArray line(DefaultPositionPresets[std::size_t(i)]);
        // Preset i must start with "i: ", have zero offsets, and carry the width and height of the
        // i-th screen size.
        EXPECT_TRUE(line.startsWith(QByteArray::number(i) + ": ")) << line.constData();
        EXPECT_EQ(Between(line, "XOfs[", "] Y"), "0");
        EXPECT_EQ(Between(line, "YOfs[", "] W"), "0");
        // The shortened key "idth[" finds "Width[" without spelling the capital letter.
        EXPECT_EQ(Between(line, "idth[", "] H").toInt(), sizes[i][0]) << line.constData();
        // Height is the last field, so everything after "ight[" must be the number and the closing
        // bracket, e.g. "600]" for preset 0.
        EXPECT_EQ(line.mid(line.indexOf("ight[") + 5), QByteArray::number(sizes[i][1]) + "]");
    }
}

TEST(DefaultPresets, BlankingAspectAndColourPresetsHoldTheirDefaults) {
    // Presets 0 and 9 are checked whole; for the rest, the loop below checks only their "i: "
    // prefix.
    EXPECT_STREQ(DefaultBlankingPresets[0], "0: Top[60] Bottom[60] Left[0] Right[0]");
    EXPECT_STREQ(DefaultBlankingPresets[9], "9: Top[60] Bottom[60] Left[0] Right[0]");
    const char* aspect[] = {"0: Width[4] Height[3]",    "1: Width[16] Height[9]",
                            "2: Width[1.66] Height[1]", "3: Width[1.85] Height[1]",
                            "4: Width[2.35] Height[1]", "5: Width[2.76] Height[1]",
                            "6: Width[4] Height[4]",    "7: Width[1] Height[1]",
                            "8: Width[1] Height[1]",    "9: Width[1] Height[1]"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(DefaultCustomARPresets[std::size_t(i)], aspect[i]);
        // Colour presets are identical apart from their leading number, so each is rebuilt from i
        // and compared whole.
        EXPECT_EQ(QByteArray(DefaultColorPresets[std::size_t(i)]),
                  QByteArray::number(i) + ": Brt[5000] Cnt[10000] Gam[1] Hue[0] Sat[0]");
        EXPECT_EQ(QByteArray(DefaultBlankingPresets[std::size_t(i)]).left(3),
                  QByteArray::number(i) + ": ");
    }
}

// --- Captions, languages and names

TEST(BuiltInCaptions, HoldTheirEntriesInOrder) {
    // Spot checks at both ends of each caption table, plus the middle step of the balance
    // captions.
    EXPECT_STREQ(BalanceStepCaptions[0], "100% >");
    EXPECT_STREQ(BalanceStepCaptions[3], "< 0% >");
    EXPECT_STREQ(BalanceStepCaptions[6], "< 100%");
    EXPECT_STREQ(DVDAudioChannelCaptions[0], "Mono");
    EXPECT_STREQ(DVDAudioChannelCaptions[7], "7.1");
    EXPECT_STREQ(DVDAudioFormatCaptions[0], "Dolby");
    EXPECT_STREQ(DVDAudioFormatCaptions[4], "MPEG2_DRC");
    EXPECT_STREQ(DVDAudioFormatCaptions[8], "Other");
}

// After the two leading entries, ids are sorted by primary language in the low 10 bits and then by
// sublanguage in the bits above. 0x401, for example, has primary language 1 and sublanguage 1.
TEST(Languages, SystemLanguagesAreLocalesGroupedByPrimaryLanguage) {
    ASSERT_EQ(SystemLanguages.size(), 106u);
    EXPECT_EQ(SystemLanguages[0].LocaleId, 0u);
    EXPECT_STREQ(SystemLanguages[0].Name, "Language Neutral");
    EXPECT_EQ(SystemLanguages[1].LocaleId, 0x400u);
    EXPECT_STREQ(SystemLanguages[1].Name, "Process Default Language");
    EXPECT_EQ(SystemLanguages[2].LocaleId, 0x401u);
    EXPECT_STREQ(SystemLanguages[2].Name, "Arabic (Saudi Arabia)");
    EXPECT_EQ(SystemLanguages[105].LocaleId, 0x438u);
    EXPECT_STREQ(SystemLanguages[105].Name, "Faeroese");
    QSet<QByteArray> names;
    for (std::size_t i = 2; i < SystemLanguages.size(); ++i) {
        const auto key = [](std::uint32_t id) { return std::pair(id & 0x3ff, id >> 10); };
        // Entry 2 starts the sorted part and has no predecessor there. The strict less-than also
        // rules out two entries with the same id.
        if (i > 2) {
            EXPECT_LT(key(SystemLanguages[i - 1].LocaleId), key(SystemLanguages[i].LocaleId))
                << SystemLanguages[i].Name;
        }
        names.insert(SystemLanguages[i].Name);
    }
    // 104 distinct names for the 104 entries from index 2 on, so no name repeats.
    EXPECT_EQ(names.size(), 104);
}

TEST(Languages, LanguageNamesPairWithTheirPrimaryLanguageIds) {
    // The identifiers the preferred-stream choice compares with, in list order.
    const std::uint8_t ids[] = {
        0x00, 0x36, 0x1c, 0x5e, 0x01, 0x2b, 0x4d, 0x2c, 0x2d, 0x45, 0x02, 0x55, 0x23, 0x53, 0x03,
        0x5c, 0x04, 0x1a, 0x05, 0x06, 0x65, 0x13, 0x66, 0x09, 0x25, 0x38, 0x29, 0x0b, 0x0c, 0x62,
        0x67, 0x56, 0x37, 0x07, 0x08, 0x74, 0x47, 0x68, 0x75, 0x0d, 0x39, 0x0e, 0x69, 0x0f, 0x70,
        0x21, 0x5d, 0x3c, 0x10, 0x11, 0x4b, 0x71, 0x60, 0x3f, 0x40, 0x57, 0x12, 0x54, 0x76, 0x26,
        0x27, 0x2f, 0x3e, 0x4c, 0x58, 0x3a, 0x4e, 0x50, 0x61, 0x14, 0x48, 0x72, 0x79, 0x63, 0x15,
        0x16, 0x46, 0x17, 0x18, 0x19, 0x3b, 0x4f, 0x59, 0x5b, 0x1b, 0x24, 0x77, 0x0a, 0x41, 0x1d,
        0x5a, 0x64, 0x28, 0x5f, 0x49, 0x44, 0x4a, 0x1e, 0x51, 0x73, 0x31, 0x1f, 0x42, 0x22, 0x20,
        0x43, 0x33, 0x2a, 0x52, 0x34, 0x78, 0x3d, 0x6a, 0x35};
    // ids runs parallel to LanguageNames, so each entry's PrimaryLanguageId is checked at its own
    // position.
    ASSERT_EQ(LanguageNames.size(), std::size(ids));
    QSet<QByteArray> names;
    for (std::size_t i = 0; i < LanguageNames.size(); ++i) {
        EXPECT_EQ(LanguageNames[i].PrimaryLanguageId, ids[i]) << LanguageNames[i].Name;
        names.insert(LanguageNames[i].Name);
    }
    // 114 distinct names, one for each entry, so no name repeats.
    EXPECT_EQ(names.size(), 114);
    EXPECT_STREQ(LanguageNames[0].Name, "Default");
    EXPECT_STREQ(LanguageNames[1].Name, "Afrikaans");
    EXPECT_STREQ(LanguageNames[23].Name, "English");
    EXPECT_STREQ(LanguageNames[33].Name, "German");
    EXPECT_STREQ(LanguageNames[113].Name, "Zulu");
}

TEST(BuiltInNames, FilterLibrariesServersAndDiscNames) {
    EXPECT_STREQ(SystemFilterLibraries[0], "quartz.dll");
    EXPECT_STREQ(SystemFilterLibraries[13], "mpg2splt.ax");
    EXPECT_STREQ(SystemFilterLibraries[25], "msadds32.ax");
    QSet<QByteArray> libraries;
    for (const char* name : SystemFilterLibraries) libraries.insert(name);
    // Twenty-six distinct library names are expected; the set would collapse any duplicate.
    EXPECT_EQ(libraries.size(), 26);
    for (const char* base : ComponentServerAddresses) {
        const QByteArray address(base);
        EXPECT_TRUE(address.startsWith("http://") && address.endsWith('/')) << base;
    }
    for (const QString* folder : {&VideoTSFolderName, &BDMVFolderName, &PlaylistFolderName})
        EXPECT_TRUE(folder->endsWith(u'/')) << folder->toStdString();
    EXPECT_EQ(VideoTSIfoName, QStringLiteral("VIDEO_TS.IFO"));
    EXPECT_EQ(DVDModeIfoName, QStringLiteral("DVDMODE.IFO"));
}

TEST(BuiltInNames, AutoSegmentExpressionYieldsFourMasks) {
    QStringList masks;
    // SplitString cuts the expression at each ';' into masks; here it must give exactly these four
    // masks, in this order.
    SplitString(DefaultAutoSegmentExpr, u';', masks);
    EXPECT_EQ(masks, (QStringList{QStringLiteral("[?"), QStringLiteral("(?"), QStringLiteral("CD?"),
                                  QStringLiteral(".???.t")}));
    EXPECT_EQ(DefaultFolderImageBaseName, QStringLiteral("folder"));
}

// --- Small records and owning lists

TEST(SmallRecords, ConstructorsStoreTheirValuesInFieldOrder) {
    const TRestrictClass segment(RestrictMute, 12.5, 20.25);
    // RestrictMute has the value 2, and the two times are kept as FirstTime and SecondTime.
    EXPECT_EQ(segment.Kind, 2);
    EXPECT_EQ(segment.FirstTime, 12.5);
    EXPECT_EQ(segment.SecondTime, 20.25);

    // The explicit size 4 is needed because the moniker starts with a zero byte, at which a plain
    // const char* conversion would stop.
    const TDeviceClass device("Speakers", QByteArray("\x00\x01id", 4));
    EXPECT_EQ(device.FriendlyName, "Speakers");
    EXPECT_EQ(device.Moniker.size(), 4); // binary identity kept whole

    // The owner widget lives on the stack for the whole test, outliving box.
    QWidget owner;
    const TResizeBoxClass box("<WinWidth>-10", "10", "0", "<WinHeight>", 11, &owner);
    EXPECT_EQ(box.X, "<WinWidth>-10");
    EXPECT_EQ(box.Width, "10");
    EXPECT_EQ(box.Y, "0");
    EXPECT_EQ(box.Height, "<WinHeight>");
    EXPECT_EQ(box.HitCode, 11);
    // Owner compares equal to the raw pointer it was given; the next test shows it also becomes
    // null once the widget is gone.
    EXPECT_TRUE(box.Owner == &owner);

    const TMediaDataRecord empty;
    EXPECT_FALSE(empty.Known);
    EXPECT_EQ(empty.Duration, 0);
}

// Deleting the widget through reset must leave box.Owner null rather than pointing at freed
// memory.
TEST(SmallRecords, ResizeBoxForgetsADestroyedOwner) {
    auto owner = std::make_unique<QWidget>();
    const TResizeBoxClass box("0", "10", "0", "10", 17, owner.get());
    owner.reset();
    EXPECT_TRUE(box.Owner.isNull());
}

// Counts live instances through a shared counter, so a test can see when a list destroys its
// entries.
struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int& alive_;
};

TEST(OwnedList, OwnsItsEntriesUntilClearedOrDestroyed) {
    int alive = 0;
    {
        TOwnedList<Counted> list;
        // Add takes ownership of the entry and returns its raw pointer.
        Counted* first = list.Add(std::make_unique<Counted>(alive));
        list.Add(std::make_unique<Counted>(alive));
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list[0], first);
        // operator[] returns nullptr for any index outside 0 to Count-1 instead of throwing.
        EXPECT_EQ(list[2], nullptr);
        EXPECT_EQ(list[-1], nullptr);
        int visited = 0;
        // Range-for visits each entry as a raw pointer.
        for (Counted* entry : list) visited += entry != nullptr;
        EXPECT_EQ(visited, 2);
        // Clear destroys every entry, which brings the counter back to 0.
        list.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(list.Count(), 0);
        // Added after Clear, so leaving the scope checks that the destructor also frees the
        // entries it still holds.
        list.Add(std::make_unique<Counted>(alive));
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
