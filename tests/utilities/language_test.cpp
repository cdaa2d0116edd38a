// Numbered texts, the ".string" language file and the ".dialog" form translation.

#include "testenv.h"

#include "utilities/Beveles.h"
#include "utilities/general_msg.h"
#include "utilities/programpaths.h"
#include "utilities/transunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// --- Built-in defaults

struct NumberedCase {
    // For messages the number indexes the message table, and for OSD texts the OSD table.
    int number;
    const char* text; // as returned
};

TEST(DefaultTexts, MessagesMatchTheirEnglishDefaults) {
    // The expected texts keep their CR LF breaks, doubled ampersands and %s, %d, %p and %n
    // placeholders unchanged. Message 337 includes backslashes escaped for C++.
    const NumberedCase cases[] = {
        {1, "This filter is registered properly."},
        {12, "Unable to save file \"%s\" !"},
        {34, "Filter Connection Error:\r\n\r\n[%s].%s   --->   [%s].%s\r\n\r\nNot all filters can "
             "connect properly. If the filter listed above\r\nis an \"Additional Filter\", try "
             "unchecking it in the Options Dialog.\r\nFor more Information, press on the \"Verify "
             "Selected Setup\" button\r\nwithin the \"Options -> DVD Setup\" dialog."},
        {99, "File Name"},
        {105, "The file no longer exists at this path"},
        {230, "DVD-Video disc cannot be played because the disc is not authored to play in the "
              "system region"},
        {280, "Default (English)"},
        {287, "Restore && Reset"},
        {337, "\"%p\" represents the path to extract to, \"%n\" represents the archive file to "
              "extract.\r\n\r\nExample:\r\n\"c:\\Program Files\\7-Zip\\7z.exe\" x \"%n\" \"-o%p\""},
        {449, "%s v%s is now available for download.\r\n\r\nWould you like to install the new "
              "version through the Install Center ?"},
        {479, "%d item(s) selected"},
        {493, "\\0\\Renamed\r\n\"%s\" to\r\n\"%s\""},
        {518, "Don't show this again"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMessageText(c.number), QString::fromLatin1(c.text)) << "message " << c.number;
}

TEST(DefaultTexts, OsdTextsMatchTheirEnglishDefaults) {
    const NumberedCase cases[] = {
        {0, "No Media Loaded"},
        {2, "Stop & Clear"},
        {5, "Short Seek Forward (%ssec)"},
        {49, "Stay on Top Enabled"},
        {88, "Audio Resync %sms"},
        {109, "CC Enabled"},
        {131, "Zoom mode enabled, press maximize or fullscreen buttons to cancel"},
        {132, "Zoom-in Level"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOsdText(c.number), QString::fromLatin1(c.text)) << "OSD " << c.number;
}

TEST(DefaultTexts, NumbersWithoutTextOrOutOfRangeAreEmpty) {
    // Gaps in the table, negative numbers and numbers far past the end all answer with an empty
    // string, not an error.
    for (int number : {-1, 0, 104, 136, 167, 174, 304, 484, 519, 100000})
        EXPECT_TRUE(GetMessageText(number).isEmpty()) << "message " << number;
    for (int number : {-1, 133, 200}) EXPECT_TRUE(GetOsdText(number).isEmpty()) << "OSD " << number;
    int filled = 0;
    // Counts the non-empty messages below MessageTextCount, which makes sure no message text is
    // missing or added.
    for (int n = 0; n < MessageTextCount; ++n) filled += GetMessageText(n).isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 491); // the listed texts, and 330 whose text the DirectX check quotes
    // Unlike messages, the OSD table has no gaps: every index below OsdTextCount has a text, while
    // 133 and 200 come back empty.
    for (int n = 0; n < OsdTextCount; ++n) EXPECT_FALSE(GetOsdText(n).isEmpty()) << n;
}

TEST(DefaultTexts, NamedTablesHoldTheirSizesAndEnglishTexts) {
    // Each named table has a fixed size, and its last or another chosen entry holds the English
    // default. DefaultInfoScript holds byte arrays, not QStrings.
    EXPECT_EQ(MouseWheelCaptions.size(), 14);
    EXPECT_EQ(MouseWheelCaptions.last(), QStringLiteral("Custom (Pick Functions Below)"));
    EXPECT_EQ(PlayCompleteCaptions.size(), 12);
    EXPECT_EQ(PlayCompleteCaptions[10], QStringLiteral("Randomize & Replay"));
    EXPECT_EQ(MsgDlgButtonCaptions.size(), 11);
    EXPECT_EQ(MsgDlgButtonCaptions[10], QStringLiteral("Help"));
    EXPECT_EQ(DefaultInfoScript.size(), 19);
    EXPECT_EQ(DefaultInfoScript[18], QByteArray("\\a\\Current Time : <BR><Clock>"));
    EXPECT_EQ(NavigatorItemCaptions.size(), 17);
    EXPECT_EQ(NavigatorItemCaptions[16], QStringLiteral("Navigation Style"));
    EXPECT_EQ(LibraryTypeCaptions.size(), 5);
}

// --- Language files

// Points ProgramFolder at a fresh folder with "Language/" and puts everything back afterwards.
class LanguageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ProgramFolder is saved before the test replaces it. Paths are joined to it without a
        // separator, so the fresh folder string has to end with one.
        savedProgramFolder = ProgramFolder;
        ProgramFolder = testenv::NewFolder(QStringLiteral("lang"));
        ASSERT_TRUE(QDir().mkpath(ProgramFolder + QStringLiteral("Language")));
    }
    void TearDown() override {
        // The hook is cleared and every table reset before the folder goes back, so a translation
        // loaded here cannot reach a later test.
        SetLanguageLoadedHook({});
        ResetLanguageTables();
        ProgramFolder = savedProgramFolder;
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        // The bytes are written as given, with no conversion of line ends. The file is closed when
        // QFile goes out of scope, before the test loads it.
        QFile file(ProgramFolder + QStringLiteral("Language/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Lines joined with LF, each followed by one.
    static QByteArray Lines(std::initializer_list<const char*> lines) {
        // Every line gets a trailing LF, the last one included.
        QByteArray text;
        for (const char* line : lines) text += QByteArray(line) + '\n';
        return text;
    }

    QString savedProgramFolder;
};

TEST_F(LanguageFileTest, StringFileReplacesDefaultsSectionBySection) {
    // CR LF breaks and a UTF-8 byte-order mark, as an editor on another system may save it.
    QByteArray text =
        QByteArray("\xEF\xBB\xBF") +
        Lines({"Free text before the first section is skipped", "***Messages(3)", "Nachricht null",
               "", "Zeile eins\\nZeile zwei\\Ndrei", "; a comment between sections", "***osd(2)",
               "Kein Medium\\ngeladen", "# a text, not a comment", "***MOUSEWHEEL(1)",
               "Zoom (Breite und H\xC3\xB6he)", "***id3script(1)",
               "\\media\\L\xC3\xA4uft :<BR><TrackName>"});
    // The LF breaks from Lines become CR LF after the byte-order mark is in place.
    text.replace("\n", "\r\n");
    WriteFile(QStringLiteral("Deutsch.string"), text);

    LoadLanguageFile(QStringLiteral("Deutsch"));

    // Free text before the first header is ignored. The empty line counts as a text, so message 1
    // becomes empty. Both \n and \N in a message turn into CR LF.
    EXPECT_EQ(GetMessageText(0), QStringLiteral("Nachricht null"));
    EXPECT_EQ(GetMessageText(1), QString());
    EXPECT_EQ(GetMessageText(2), QStringLiteral("Zeile eins\r\nZeile zwei\r\ndrei"));
    // Message 3 lies beyond the declared count of 3, so it keeps its default.
    EXPECT_EQ(GetMessageText(3), QStringLiteral("Live Stream")); // beyond the count
    // In the OSD section \n stays as a literal backslash and n. A line starting with # is taken as
    // text, while the ; line between sections was skipped.
    EXPECT_EQ(GetOsdText(0), QStringLiteral("Kein Medium\\ngeladen"));
    EXPECT_EQ(GetOsdText(1), QStringLiteral("# a text, not a comment"));
    EXPECT_EQ(GetOsdText(2), QStringLiteral("Stop & Clear"));
    // The lower-case and mixed-case headers still reach their tables. The UTF-8 text reaches
    // MouseWheelCaptions decoded, while DefaultInfoScript keeps the raw UTF-8 bytes.
    EXPECT_EQ(MouseWheelCaptions[0], QString::fromUtf8("Zoom (Breite und H\xC3\xB6he)"));
    EXPECT_EQ(MouseWheelCaptions[1], QStringLiteral("Zoom (Width)"));
    EXPECT_EQ(DefaultInfoScript[0], QByteArray("\\media\\L\xC3\xA4uft :<BR><TrackName>"));
    EXPECT_EQ(GetMessageText(519), QString());

    // Resetting brings back every default, including message 0's empty one.
    ResetLanguageTables();
    EXPECT_EQ(GetMessageText(0), QString());
    EXPECT_EQ(GetOsdText(0), QStringLiteral("No Media Loaded"));
    EXPECT_EQ(MouseWheelCaptions[0], QStringLiteral("Zoom (Width and Height)"));
    EXPECT_EQ(DefaultInfoScript[0],
              QByteArray("\\media\\Playing (<Time> / <Duration>) :<BR><TrackName>"));
}

TEST_F(LanguageFileTest, OverlongSectionIsCutToTheTableAndTheRestIsScanned) {
    QByteArray text = "***osd(200)\n";
    // 133 OSD lines go to indexes 0..132, although the header declares 200. The line after them is
    // not stored, and scanning for headers resumes there.
    for (int i = 0; i < 133; ++i) text += "osd " + QByteArray::number(i) + '\n';
    text += "surplus line\n***messages(1)\nfrom the surplus\n";
    for (int i = 0; i < 64; ++i) text += "surplus\n";
    WriteFile(QStringLiteral("long.string"), text);

    LoadLanguageFile(QStringLiteral("long"));

    EXPECT_EQ(GetOsdText(0), QStringLiteral("osd 0"));
    EXPECT_EQ(GetOsdText(132), QStringLiteral("osd 132"));
    // The messages header after the surplus line is still found. The 64 lines after its one text
    // are ignored as free text.
    EXPECT_EQ(GetMessageText(0), QStringLiteral("from the surplus"));
    EXPECT_EQ(GetMessageText(1), QStringLiteral("This filter is registered properly."));
}

TEST_F(LanguageFileTest, UnknownSectionIsSkippedByItsDeclaredCount) {
    // The unknown header's count of 2 skips the next two lines, even though one of them is a
    // header. Message 0 keeps its empty default, and only the OSD section is read.
    WriteFile(QStringLiteral("unknown.string"),
              Lines({"***nosuchtable(2)", "***messages(1)", "skipped", "***osd(1)", "taken"}));
    LoadLanguageFile(QStringLiteral("unknown"));
    EXPECT_EQ(GetMessageText(0), QString());
    EXPECT_EQ(GetOsdText(0), QStringLiteral("taken"));
}

TEST_F(LanguageFileTest, RegisteredTableIsFilledAndRestored) {
    // A function-local static lets the capture-free callbacks reach the list.
    static QStringList names = {QStringLiteral("Play"), QStringLiteral("Stop")};
    WriteFile(QStringLiteral("reg.string"),
              Lines({"***TestNames(3)", "Abspielen", "Anhalten", "surplus", "***osd(1)", "ok"}));

    // Before registration the section is unknown, so its count of 3 skips all three lines,
    // "surplus" included.
    LoadLanguageFile(QStringLiteral("reg")); // not yet registered: skipped by its count
    EXPECT_EQ(names[0], QStringLiteral("Play"));
    EXPECT_EQ(GetOsdText(0), QStringLiteral("ok"));

    // The name is registered in lower case and still matches "TestNames". With a size of 2, the
    // setter gets index 0 and 1, the third line is left over, and the reset callback restores both
    // entries.
    RegisterLanguageTable(
        QStringLiteral("testnames"), 2, [](int i, const QString& text) { names[i] = text; },
        [] {
            names = {QStringLiteral("Play"), QStringLiteral("Stop")};
        });
    LoadLanguageFile(QStringLiteral("reg"));
    EXPECT_EQ(names, QStringList({QStringLiteral("Abspielen"), QStringLiteral("Anhalten")}));
    EXPECT_EQ(GetOsdText(0), QStringLiteral("ok"));

    // ResetLanguageTables calls the registered restore callback as well.
    ResetLanguageTables();
    EXPECT_EQ(names[0], QStringLiteral("Play"));
}

struct MalformedCase {
    const char* what;
    const char* header;
    // osd0 is what OSD text 0 should read once loading has stopped.
    const char* osd0; // OSD 0 after loading
};

class MalformedStringFile : public LanguageFileTest,
                            public ::testing::WithParamInterface<MalformedCase> {};

// Each file loads message 0, then holds the bad header, then would load OSD text 0.
TEST_P(MalformedStringFile, EndsLoadingAndKeepsWhatWasLoaded) {
    // Each bad header ends loading, so the message loaded before it stays and the later OSD
    // section is never read. The hook runs anyway.
    const MalformedCase& c = GetParam();
    WriteFile(QStringLiteral("bad.string"),
              Lines({"***messages(1)", "first", c.header, "x", "y", "***osd(1)", "later"}));
    bool hookRan = false;
    SetLanguageLoadedHook([&] { hookRan = true; });

    LoadLanguageFile(QStringLiteral("bad"));

    EXPECT_EQ(GetMessageText(0), QStringLiteral("first"));
    EXPECT_EQ(GetOsdText(0), QString::fromLatin1(c.osd0));
    EXPECT_TRUE(hookRan);
}

// A known table with a count past the end takes the lines that follow, so OSD 0 becomes "x".
// Missing brackets, non-numbers, empty, negative and int-overflowing counts, and unknown counts
// past the end, all leave OSD 0 at its default.
INSTANTIATE_TEST_SUITE_P(
    LanguageFile, MalformedStringFile,
    ::testing::Values(
        MalformedCase{"no bracket", "***osd", "No Media Loaded"},
        MalformedCase{"count not a number", "***osd(two)", "No Media Loaded"},
        MalformedCase{"empty count", "***osd()", "No Media Loaded"},
        MalformedCase{"negative count", "***osd(-1)", "No Media Loaded"},
        MalformedCase{"unknown, negative", "***foo(-5)", "No Media Loaded"},
        MalformedCase{"unknown, past the end", "***foo(2147483647)", "No Media Loaded"},
        MalformedCase{"count too large for int", "***foo(99999999999)", "No Media Loaded"},
        MalformedCase{"known, past the end", "***osd(100)", "x"}),
    [](const auto& info) {
        // gtest parameter names allow only letters, digits and underscores, so spaces and commas
        // are dropped from the labels.
        QString name = QString::fromLatin1(info.param.what);
        name.remove(u' ').remove(u',');
        return name.toStdString();
    });

TEST_F(LanguageFileTest, HookRunsOnlyForAFileWithLines) {
    int runs = 0;
    SetLanguageLoadedHook([&] { ++runs; });

    // Neither a missing file nor an empty one runs the hook.
    LoadLanguageFile(QStringLiteral("missing"));
    WriteFile(QStringLiteral("empty.string"), QByteArray());
    LoadLanguageFile(QStringLiteral("empty"));
    EXPECT_EQ(runs, 0);

    // A single line with no header still runs the hook but changes no table.
    WriteFile(QStringLiteral("oneline.string"), "just a comment");
    LoadLanguageFile(QStringLiteral("oneline"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(GetOsdText(0), QStringLiteral("No Media Loaded"));
}

TEST_F(LanguageFileTest, Utf16FileWithByteOrderMarkIsRead) {
    // WriteBom puts a UTF-16LE byte-order mark in front of the encoded text. Non-Latin text
    // written this way must come back unchanged in OSD 0.
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray text = encode(QString::fromUtf8("***osd(1)\r\n\xE5\x86\x8D\xE7\x94\x9F\r\n"));
    WriteFile(QStringLiteral("wide.string"), text);
    LoadLanguageFile(QStringLiteral("wide"));
    EXPECT_EQ(GetOsdText(0), QString::fromUtf8("\xE5\x86\x8D\xE7\x94\x9F"));
}

// --- Dialog translation

// A dialog with one component of every kind, named as a form's components are.
struct TestForm {
    // form comes first in declaration order, so it exists before the member initialisers below
    // give it as the parent. Every widget is its child and is deleted with it.
    QDialog form;
    QPushButton* button = new QPushButton(QStringLiteral("OK"), &form);
    QCheckBox* check = new QCheckBox(QStringLiteral("Check"), &form);
    QToolButton* speed = new QToolButton(&form);
    QGroupBox* group = new QGroupBox(QStringLiteral("Group"), &form);
    TBeveles* bevel = new TBeveles(&form);
    QLabel* label = new QLabel(QStringLiteral("Label"), &form);
    QListWidget* list = new QListWidget(&form);
    QListWidget* checkList = new QListWidget(&form);
    QComboBox* combo = new QComboBox(&form);
    QTabBar* tabs = new QTabBar(&form);
    QTabWidget* pages = new QTabWidget(&form);
    QGroupBox* radios = new QGroupBox(QStringLiteral("Radios"), &form);
    QTreeWidget* tree = new QTreeWidget(&form);

    // Object names are the keys that translation lines use to find components. The lines look them
    // up without regard to case, as "okbutton" and "SHOWCHECK" show.
    TestForm() {
        button->setObjectName(QStringLiteral("OKButton"));
        check->setObjectName(QStringLiteral("ShowCheck"));
        speed->setObjectName(QStringLiteral("SpeedButton1"));
        group->setObjectName(QStringLiteral("GroupBox1"));
        bevel->setObjectName(QStringLiteral("Bevel1"));
        label->setObjectName(QStringLiteral("Label1"));
        list->setObjectName(QStringLiteral("ListBox1"));
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        checkList->setObjectName(QStringLiteral("CheckList1"));
        checkList->addItems({QStringLiteral("c1"), QStringLiteral("c2")});
        // Checkable items make this list behave like a check list box.
        for (int i = 0; i < checkList->count(); ++i) {
            checkList->item(i)->setFlags(checkList->item(i)->flags() | Qt::ItemIsUserCheckable);
            checkList->item(i)->setCheckState(Qt::Unchecked);
        }
        combo->setObjectName(QStringLiteral("Combo1"));
        combo->addItems({QStringLiteral("x0"), QStringLiteral("x1"), QStringLiteral("x2")});
        tabs->setObjectName(QStringLiteral("TabControl1"));
        tabs->addTab(QStringLiteral("t0"));
        tabs->addTab(QStringLiteral("t1"));
        pages->setObjectName(QStringLiteral("PageControl1"));
        pages->addTab(new QWidget, QStringLiteral("p0"));
        pages->addTab(new QWidget, QStringLiteral("p1"));
        radios->setObjectName(QStringLiteral("RadioGroup1"));
        new QRadioButton(QStringLiteral("r0"), radios);
        new QRadioButton(QStringLiteral("r1"), radios);
        tree->setObjectName(QStringLiteral("Tree1"));
        auto* root = new QTreeWidgetItem(tree, {QStringLiteral("root")});
        // Tree lines are matched by this state index: the first line after the tree header goes to
        // the node with index 0 and the second to the node with index 1.
        root->setData(0, TreeNodeStateIndexRole, 1);
        auto* child = new QTreeWidgetItem(root, {QStringLiteral("child")});
        child->setData(0, TreeNodeStateIndexRole, 0);
    }

    // Returns the text of the i-th radio button found under the group.
    QString Radio(int i) { return radios->findChildren<QRadioButton*>()[i]->text(); }
};

// Each line carries "~" as its terminator.
QStringList DialogLines(std::initializer_list<const char*> lines) {
    // Each line is decoded from UTF-8 as it stands; nothing is added to it.
    QStringList list;
    for (const char* line : lines) list.append(QString::fromUtf8(line));
    return list;
}

TEST(TranslateForm, AppliesEveryKindOfLine) {
    TestForm f;
    // The first letter picks the form block and the second the kind of component. Fields are split
    // on "|", and item kinds are followed by as many lines as their count. The B line lies outside
    // block A and is ignored.
    const QStringList dialog = DialogLines({
        "BF:Other form~",
        "AF:Association~",
        "AB:okbutton|Weiter|Geht zum n\xC3\xA4"
        "chsten Schritt|mit Strich~",
        "AC:SHOWCHECK|Zeigen~",
        "AS:SpeedButton1|Los|Startet~",
        "AG:GroupBox1|Gruppe~",
        "AV:Bevel1| Dekoder:  ~",
        "AL:Label1|Zeile 1\\nZeile 2~",
        "AI:ListBox1|2~",
        "Eins~",
        "Zwei~",
        "AO:CheckList1|2~",
        "Erster~",
        "Zweiter~",
        "AT:TabControl1|2~",
        "Reiter 0~",
        "Reiter 1~",
        "AP:PageControl1|2~",
        "Seite 0~",
        "Seite 1~",
        "AR:RadioGroup1|Auswahl|2~",
        "Radio 0~",
        "Radio 1~",
        "AE:Tree1|2~",
        "Kind~",
        "Wurzel~",
    });

    // Only lines starting with 'A' apply to this form.
    TranslateForm(&f.form, &dialog, u'A');

    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Association"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Weiter"));
    // Everything after the second "|" stays in the hint, the later "|" included.
    EXPECT_EQ(f.button->toolTip(), QString::fromUtf8("Geht zum n\xC3\xA4"
                                                     "chsten Schritt|mit Strich"));
    EXPECT_EQ(f.check->text(), QStringLiteral("Zeigen"));
    // A check line with a single field sets only the caption and leaves the hint empty.
    EXPECT_TRUE(f.check->toolTip().isEmpty());
    EXPECT_EQ(f.speed->text(), QStringLiteral("Los"));
    EXPECT_EQ(f.speed->toolTip(), QStringLiteral("Startet"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Gruppe"));
    // Leading and trailing spaces of a bevel caption are kept.
    EXPECT_EQ(f.bevel->caption(), QStringLiteral(" Dekoder:  "));
    EXPECT_EQ(f.label->text(), QStringLiteral("Zeile 1\nZeile 2"));
    EXPECT_EQ(f.list->item(1)->text(), QStringLiteral("Zwei"));
    EXPECT_EQ(f.checkList->item(0)->text(), QStringLiteral("Erster"));
    EXPECT_EQ(f.tabs->tabText(1), QStringLiteral("Reiter 1"));
    EXPECT_EQ(f.pages->tabText(0), QStringLiteral("Seite 0"));
    EXPECT_EQ(f.radios->title(), QStringLiteral("Auswahl"));
    EXPECT_EQ(f.Radio(0), QStringLiteral("Radio 0"));
    EXPECT_EQ(f.Radio(1), QStringLiteral("Radio 1"));
    // "Wurzel" is the second tree line, so it goes to the root, whose state index is 1.
    EXPECT_EQ(f.tree->topLevelItem(0)->text(0), QStringLiteral("Wurzel")); // state index 1
    EXPECT_EQ(f.tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Kind"));
}

TEST(TranslateForm, ItemCountsConsumeTheirLinesWhateverTheComponent) {
    TestForm f;
    // The combo's count of 5 takes Null, Eins, Zwei, the G line and Vier; comment and blank lines
    // do not count. Only the combo's three existing items are renamed and none are added. A
    // missing component or one of the wrong kind still consumes its lines.
    const QStringList dialog = DialogLines({
        "AX:Combo1|5~",
        "Null~",
        "// comments and blank lines between items are not counted",
        "",
        "Eins~",
        "Zwei~",
        "AG:GroupBox1|item three, not a command~",
        "Vier~",
        "AI:NoSuchList|2~",
        "AL:Label1|skipped item~",
        "AL:Label1|skipped item~",
        "AR:NoSuchGroup|Titel|1~",
        "AL:Label1|skipped item~",
        "AX:Label1|1~", // the component is not a combo box: its item is skipped too
        "AL:Label1|skipped item~",
        "AG:GroupBox1|Gruppe~",
    });

    TranslateForm(&f.form, &dialog, u'A');

    EXPECT_EQ(f.combo->count(), 3);
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("Null"));
    EXPECT_EQ(f.combo->itemText(2), QStringLiteral("Zwei"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Label"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Gruppe"));
}

TEST(TranslateForm, BlockRunsFromItsFirstLineToAnotherLetter) {
    TestForm f;
    // The A lines before "CF" are not part of block C, and neither is the two-character line. The
    // comment and the blank line do not end the block. The D line does end it, so the C line after
    // it is not applied.
    const QStringList dialog = DialogLines({
        "AG:GroupBox1|Not this form~",
        "A:~", // too short to start a block
        "CF:Chapters~",
        "# a comment inside the block",
        "",
        "CG:GroupBox1|Kapitel~",
        "DG:GroupBox1|Next form~",
        "CL:Label1|After the block~",
    });

    TranslateForm(&f.form, &dialog, u'C');

    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Chapters"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Kapitel"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Label"));
}

TEST(TranslateForm, BadCountOrEndOfListStopsQuietly) {
    TestForm f;
    // A count that is not a number stops translation, so neither the combo nor the later group
    // line changes.
    const QStringList badCount = DialogLines({"AX:Combo1|many~", "AG:GroupBox1|Never~"});
    TranslateForm(&f.form, &badCount, u'A');
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("x0"));
    EXPECT_EQ(f.group->title(), QStringLiteral("Group"));

    // A count past the end takes the lines there are and then stops at the end of the list.
    const QStringList shortList = DialogLines({"AX:Combo1|2147483647~", "Null~"});
    TranslateForm(&f.form, &shortList, u'A');
    EXPECT_EQ(f.combo->itemText(0), QStringLiteral("Null"));

    // Lines with no text, no "|", an unknown kind or no colon leave the button as it was.
    const QStringList oddLines = DialogLines({"AG:~", "AB:OKButton~", "AZ:OKButton|x~", "AX~"});
    TranslateForm(&f.form, &oddLines, u'A');
    EXPECT_EQ(f.button->text(), QStringLiteral("OK"));

    // A null list and a list without the block letter both leave the form untouched.
    TranslateForm(&f.form, nullptr, u'A');
    const QStringList none = DialogLines({"BF:Other~"});
    TranslateForm(&f.form, &none, u'A');
    EXPECT_TRUE(f.form.windowTitle().isEmpty());
}

TEST_F(LanguageFileTest, DialogFileIsLoadedAsItsLinesOrLeftAbsent) {
    // The file is split into lines at CR LF. Each line keeps its "~", and no empty entry is left
    // after the final break.
    WriteFile(QStringLiteral("Deutsch.dialog"), "AF:Zuordnung~\r\nAL:Label1|Text~\r\n");
    LoadDialogTranslationFile(QStringLiteral("Deutsch"));
    ASSERT_NE(DialogTranslationList, nullptr);
    EXPECT_EQ(*DialogTranslationList,
              QStringList({QStringLiteral("AF:Zuordnung~"), QStringLiteral("AL:Label1|Text~")}));

    TestForm f;
    TranslateForm(&f.form, DialogTranslationList.get(), u'A');
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Zuordnung"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Text"));

    // Loading a file that does not exist leaves the list null.
    LoadDialogTranslationFile(QStringLiteral("missing"));
    EXPECT_EQ(DialogTranslationList, nullptr);
}

} // namespace
