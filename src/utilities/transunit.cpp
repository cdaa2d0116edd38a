/*
 * Loads a language's texts and applies them to dialogs. Each named table starts as a copy of an
 * English array below. Sections() pairs each language-file section name with a setter for one
 * entry and a restorer of the defaults. LoadLanguageFile splits the ".string" file into lines and
 * passes the entries under each known header to that section's setter. TranslateForm looks for one
 * letter's block in the ".dialog" lines, walks it with DialogLines, and lets ApplyDialogLine
 * change the form's components and take the item lines through ReadItems. A section registered
 * after LoadLanguageFile has run only takes effect at the next load.
 */
#include "utilities/transunit.h"

#include "utilities/Beveles.h"
#include "utilities/general_msg.h"
#include "utilities/programpaths.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// --- English defaults of the named tables

const char* const MouseWheelDefaults[] = {"Zoom (Width and Height)",
                                          "Zoom (Width)",
                                          "Zoom (Height)",
                                          "Short Seek",
                                          "Medium Seek",
                                          "Long Seek",
                                          "Volume Control",
                                          "Frame (Advance/Rewind)",
                                          "Play Rate (Media: SM/FF, DVD: RW/FF)",
                                          "Media Tracks / DVD Chapters",
                                          "Media Chapters / DVD Bookmarks",
                                          "Window/Video Vertical Position",
                                          "Window/Video Horizontal Position",
                                          "Custom (Pick Functions Below)"};
// WideSection takes each array's length as its section size, and array order is the order of entry
// lines in a section. Adding an entry here therefore also widens what a language file may replace.
const char* const ZoomAxisDefaults[] = {"Width, Height", "Width", "Height"};
const char* const PlayCompleteDefaults[] = {
    "Do Nothing",         "Auto Rewind",        "Auto Replay",
    "Close Player",       "Shutdown Windows",   "Play Next Dir File (Media Ext)",
    "Minimize",           "Eject CD",           "Close Media",
    "Open Media Library", "Randomize & Replay", "Play Next Dir File (Same Ext)"};
const char* const ArrowKeyDefaults[] = {"Disabled",
                                        "Video Position",
                                        "Short Seek",
                                        "Medium Seek",
                                        "Long Seek",
                                        "Zoom",
                                        "Volume Control",
                                        "Tracks (DVD Chapters)",
                                        "Chapters (DVD Bookmark)",
                                        "Custom"};
const char* const PriorityDefaults[] = {"Low",    "Below Normal (Win 2000/2003/XP/Vista/Win7 only)",
                                        "Normal", "Above Normal (Win 2000/2003/XP/Vista/Win7 only)",
                                        "High",   "Realtime"};
const char* const MsgDlgCaptionDefaults[] = {"Warning", "Error", "Information", "Confirmation"};
const char* const MsgDlgButtonDefaults[] = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};
// Each "\\" is one backslash in the text. These entries end up as bytes in DefaultInfoScript
// through AnsiTable.
const char* const InfoScriptDefaults[] = {
    "\\media\\Playing (<Time> / <Duration>) :<BR><TrackName>",
    "\\media\\Path :<BR><FilePath>",
    "\\media\\Playlist Position :<BR><PlayListPos> / <PlayListTotal>",
    "\\dvd\\Playing (<Time> / <Duration>) :<BR><DVDVolume>",
    "\\dvd\\Title / Chapter :<BR><DVDTitle> / <DVDChapter>",
    "\\v\\Source Resolution :<BR><SrcWidth>x<SrcHeight>",
    "\\v\\Current Resolution :<BR><VidWidth>x<VidHeight>",
    "\\a\\Genre :<BR><Genre>",
    "\\a\\Track :<BR><Track>",
    "\\a\\Language :<BR><Language>",
    "\\a\\Artist :<BR><ArtistName>",
    "\\a\\Album :<BR><AlbumName>",
    "\\a\\Year :<BR><Year>",
    "\\a\\Author :<BR><AuthorName>",
    "\\a\\Encoder :<BR><Encoder>",
    "\\a\\Comment :<BR><Comment>",
    "\\a\\URL :<BR><URLLink>",
    "\\a\\Copyright :<BR><Copyright>",
    "\\a\\Current Time : <BR><Clock>"};
const char* const AspectRatioDefaults[] = {"Disabled (Fit to Window)",
                                           "Source",
                                           "Derived (Recommended)",
                                           "FullScreen 4:3",
                                           "Widescreen 16:9",
                                           "Anamorphic",
                                           "Custom"};
const char* const SortPlaylistDefaults[] = {"by Name",      "by Type",     "by Date", "by Size",
                                            "by Directory", "by Duration", "Randomly"};
const char* const FunctionTypeDefaults[] = {"Standard", "Extended", "MultiMedia", "Navigation",
                                            "Global HotKey"};
const char* const NavigatorItemDefaults[] = {
    "Media Library", "File Browser",    "GoTo Time",    "Playlist",      "Information",
    "Equalizer",     "Station List",    "Bookmarks",    "Color Control", "Download Manager",
    "Play History",  "Web Information", "Adjust Image", "Image Blank",   "Mouse Wheel",
    "Context Menu",  "Navigation Style"};
const char* const SecNavigatorItemDefaults[] = {"Main", "Library Filter Mode", "Confirm"};
const char* const LibraryTypeDefaults[] = {"Show All", "Video", "Audio", "Pictures", "Executables"};

// fromLatin1 maps each byte to one character, so the defaults must stay Latin-1 text.
QStringList WideTable(std::span<const char* const> texts) {
    QStringList table;
    for (const char* text : texts) table.append(QString::fromLatin1(text));
    return table;
}

// Copies each text's bytes up to its terminating zero.
QList<QByteArray> AnsiTable(std::span<const char* const> texts) {
    QList<QByteArray> table;
    for (const char* text : texts) table.append(QByteArray(text));
    return table;
}

// --- The sections of the language file

struct LanguageSection {
    QString name;
    // The most entries a language file may store; further lines declared by the header are left to
    // the scanner.
    int size;
    // Called only with 0 <= index < size.
    LanguageEntrySetter store;
    // May be empty; ResetLanguageTables checks before calling it.
    std::function<void()> restoreDefaults;
};

// Captures the table by reference, so it must outlive the section, which holds for the globals
// below. The restorer rebuilds the whole list, so a table that grew or shrank is again exactly as
// long as its defaults.
LanguageSection WideSection(const char* name, QStringList& table,
                            std::span<const char* const> defaults) {
    return {QString::fromLatin1(name), int(defaults.size()),
            [&table](int index, const QString& text) { table[index] = text; },
            [&table, defaults] { table = WideTable(defaults); }};
}

// Built on first use, so that registrations made during static initialisation find it.
std::vector<LanguageSection>& Sections() {
    // Built on first call. The "id3script" setter encodes the entry as UTF-8 bytes. "messages" and
    // "osd" share ResetNumberedTexts, so a reset runs it once for each of them.
    static std::vector<LanguageSection> sections = {
        WideSection("mousewheel", MouseWheelCaptions, MouseWheelDefaults),
        WideSection("zoomaxis", ZoomAxisCaptions, ZoomAxisDefaults),
        WideSection("playcomplete", PlayCompleteCaptions, PlayCompleteDefaults),
        WideSection("arrows", ArrowKeyCaptions, ArrowKeyDefaults),
        WideSection("priority", PriorityCaptions, PriorityDefaults),
        WideSection("msgcaption", MsgDlgCaptions, MsgDlgCaptionDefaults),
        WideSection("msgbutton", MsgDlgButtonCaptions, MsgDlgButtonDefaults),
        {QStringLiteral("id3script"), int(std::size(InfoScriptDefaults)),
         [](int index, const QString& text) { DefaultInfoScript[index] = text.toUtf8(); },
         [] { DefaultInfoScript = AnsiTable(InfoScriptDefaults); }},
        WideSection("aspectratio", AspectRatioCaptions, AspectRatioDefaults),
        WideSection("sortplaylist", SortPlaylistCaptions, SortPlaylistDefaults),
        WideSection("functiontypes", FunctionTypeCaptions, FunctionTypeDefaults),
        WideSection("navigatoritems", NavigatorItemCaptions, NavigatorItemDefaults),
        WideSection("secnavigatoritems", SecNavigatorItemCaptions, SecNavigatorItemDefaults),
        WideSection("librarytypes", LibraryTypeCaptions, LibraryTypeDefaults),
        {QStringLiteral("messages"), MessageTextCount, SetMessageText, ResetNumberedTexts},
        {QStringLiteral("osd"), OsdTextCount, SetOsdText, ResetNumberedTexts},
    };
    return sections;
}

// Returns the first match; RegisterLanguageTable keeps names unique. The pointer becomes invalid
// when a later registration grows the vector.
const LanguageSection* FindSection(const QString& name) {
    for (const LanguageSection& section : Sections())
        if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
    return nullptr;
}

// Empty until SetLanguageLoadedHook sets it; LoadLanguageFile tests it before calling.
std::function<void()>& LanguageLoadedHook() {
    static std::function<void()> hook;
    return hook;
}

// --- Reading text files

// The file's lines, decoded as the header comment says. False when it cannot be read.
bool ReadTextLines(const QString& fileName, QStringList& lines) {
    // Cleared first, so a failed read leaves the caller with no lines.
    lines.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    // The encoding is taken from a byte-order mark at the start; without one the data is decoded
    // as UTF-8.
    const auto encoding = QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8);
    QStringDecoder decode(encoding);
    const QString text = decode(data);

    // Splits on CR LF, LF or lone CR. "a\r\nb\n" gives "a" and "b": a final terminator adds no
    // empty line, while "a\n\nb" keeps the empty middle line. Empty text gives no lines at all.
    qsizetype start = 0;
    const qsizetype length = text.size();
    while (start < length) {
        qsizetype end = start;
        while (end < length && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.append(text.mid(start, end - start));
        // Steps over the LF of a CR LF pair, so the pair ends one line instead of two.
        if (end < length && text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return true;
}

// ProgramFolder is joined without a separator. For base "German" this is ProgramFolder +
// "Language/German.string".
QString LanguageFilePath(const QString& baseName, const char* extension) {
    return ProgramFolder + QStringLiteral("Language/") + baseName + QLatin1String(extension);
}

// --- Dialog blocks

bool IsCommandLine(const QString& line) {
    // Empty lines and lines starting with "/", "#" or ";" are comments in a dialog file.
    return !line.isEmpty() && line[0] != u'/' && line[0] != u'#' && line[0] != u';';
}

// Walks the dialog list from a position, handing out command lines.
class DialogLines {
public:
    // Keeps a reference to the list, which must outlive this object. pos_ is the index of the next
    // line to look at.
    DialogLines(const QStringList& lines, qsizetype position) : lines_(lines), pos_(position) {}

    bool AtEnd() const { return pos_ >= lines_.size(); }

    // The next command line, skipping the others; false when the list is exhausted.
    bool NextCommandLine(QString& line) {
        while (pos_ < lines_.size()) {
            // Advances past every skipped comment line and past the line returned.
            const QString& candidate = lines_[pos_++];
            if (IsCommandLine(candidate)) {
                line = candidate;
                return true;
            }
        }
        return false;
    }

    // The line at the current position, not consumed; false at the end of the list.
    bool PeekLine(QString& line) const {
        if (AtEnd()) return false;
        line = lines_[pos_];
        return true;
    }

    void Skip() { ++pos_; }

private:
    const QStringList& lines_;
    qsizetype pos_;
};

// findChildren searches all descendants, not only direct children. The first case-insensitive
// match in its order wins, and an empty name finds nothing.
QObject* FindComponent(QWidget* form, const QString& name) {
    if (name.isEmpty()) return nullptr;
    const QList<QObject*> children = form->findChildren<QObject*>();
    for (QObject* child : children)
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
    return nullptr;
}

// The text of a line without its terminator.
QString WithoutTerminator(const QString& line) {
    // Drops the last character, whatever it is: "Open;" becomes "Open".
    return line.left(line.size() - 1);
}

// Applies `count` item lines to a component holding `itemCount` items through `apply`; items the
// component lacks are read and dropped. False when the list ran out first.
bool ReadItems(DialogLines& lines, int count, int itemCount,
               const std::function<void(int, const QString&)>& apply) {
    // Item lines are read even when nothing applies them, so the walk stays aligned with the
    // following block lines.
    for (int i = 0; i < count; ++i) {
        QString line;
        if (!lines.NextCommandLine(line)) return false;
        if (i < itemCount && apply) apply(i, WithoutTerminator(line));
    }
    return true;
}

// Applies one block line to the form, reading its item lines; false ends the translation.
bool ApplyDialogLine(QWidget* form, const QString& line, DialogLines& lines) {
    // Layout: [0] letter, [1] kind, [2] ":", body from 3 up to the last character.
    // "AB:btnOk|OK|Confirm." gives kind B and body "btnOk|OK|Confirm". A line of three characters
    // or fewer has an empty body.
    const QChar kind = line.size() > 1 ? line[1] : QChar();
    const QString body = line.size() > 3 ? line.mid(3, line.size() - 4) : QString();
    if (kind == u'F') {
        form->setWindowTitle(body);
        return true;
    }

    const qsizetype bar = body.indexOf(u'|');
    const bool hasValue = bar >= 0;
    // Without "|" there is no component and the value is empty. An item kind then fails to parse
    // its count and ends the translation.
    QObject* const component = hasValue ? FindComponent(form, body.left(bar)) : nullptr;
    const QString value = hasValue ? body.mid(bar + 1) : QString();
    const qsizetype secondBar = value.indexOf(u'|');

    switch (kind.unicode()) {
    case u'B':
    case u'C':
    case u'S':
        if (auto* button = qobject_cast<QAbstractButton*>(component)) {
            // Value "OK|Confirm" sets the text "OK" and the tool tip "Confirm".
            button->setText(secondBar < 0 ? value : value.left(secondBar));
            if (secondBar >= 0) button->setToolTip(value.mid(secondBar + 1));
        }
        return true;
    case u'G':
        if (auto* group = qobject_cast<QGroupBox*>(component)) group->setTitle(value);
        return true;
    case u'V':
        if (auto* bevel = qobject_cast<TBeveles*>(component)) bevel->setCaption(value);
        return true;
    case u'L':
        if (auto* label = qobject_cast<QLabel*>(component))
            label->setText(QString(value).replace(QLatin1String("\\n"), QLatin1String("\n")));
        return true;
    case u'I':
    case u'O':
    case u'X':
    case u'T':
    case u'P':
    case u'R':
    case u'E':
        break;
    default:
        // Unknown kinds change nothing and read no item lines.
        return true;
    }

    // Kinds with item lines.
    QString countText = value;
    // "grp|Mode|3" gives the value "Mode|3": the group's title becomes "Mode" and the count is 3.
    // Without a second bar the whole value is the count.
    if (kind == u'R' && secondBar >= 0) countText = value.mid(secondBar + 1);
    bool isNumber = false;
    // A negative count reads no item lines and lets the translation go on.
    const int count = countText.toInt(&isNumber, 10);
    if (!isNumber) return false;

    int itemCount = 0;
    std::function<void(int, const QString&)> apply;
    if (kind == u'I' || kind == u'O') {
        if (auto* list = qobject_cast<QListWidget*>(component)) {
            itemCount = list->count();
            // ReadItems calls this only for i < count(), so item(i) exists.
            apply = [list](int i, const QString& text) { list->item(i)->setText(text); };
        }
    } else if (kind == u'X') {
        if (auto* combo = qobject_cast<QComboBox*>(component)) {
            itemCount = combo->count();
            apply = [combo](int i, const QString& text) { combo->setItemText(i, text); };
        }
    } else if (kind == u'T') {
        if (auto* tabs = qobject_cast<QTabBar*>(component)) {
            itemCount = tabs->count();
            apply = [tabs](int i, const QString& text) { tabs->setTabText(i, text); };
        }
    } else if (kind == u'P') {
        if (auto* pages = qobject_cast<QTabWidget*>(component)) {
            itemCount = pages->count();
            apply = [pages](int i, const QString& text) { pages->setTabText(i, text); };
        }
    } else if (kind == u'R') {
        if (auto* group = qobject_cast<QGroupBox*>(component)) {
            if (secondBar >= 0) group->setTitle(value.left(secondBar));
            // Search includes nested descendants, in findChildren order, so radios inside inner
            // containers also count.
            const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>();
            itemCount = int(radios.size());
            apply = [radios](int i, const QString& text) { radios[i]->setText(text); };
        }
    } else if (kind == u'E') {
        if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
            // itemCount counts every node, but an entry is matched by the node's state-index role,
            // not its position. Line i renames the first node whose role equals i; nodes without
            // the role are never renamed.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) ++itemCount;
            apply = [tree](int i, const QString& text) {
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    const QVariant state = (*it)->data(0, TreeNodeStateIndexRole);
                    if (state.isValid() && state.toInt() == i) {
                        (*it)->setText(0, text);
                        return;
                    }
                }
            };
        }
    }
    // For a missing component apply is empty and itemCount 0, so the item lines are only consumed.
    return ReadItems(lines, count, itemCount, apply);
}

} // namespace

// --- Named tables

QStringList MouseWheelCaptions = WideTable(MouseWheelDefaults);
QStringList ZoomAxisCaptions = WideTable(ZoomAxisDefaults);
QStringList PlayCompleteCaptions = WideTable(PlayCompleteDefaults);
QStringList ArrowKeyCaptions = WideTable(ArrowKeyDefaults);
QStringList PriorityCaptions = WideTable(PriorityDefaults);
QStringList MsgDlgCaptions = WideTable(MsgDlgCaptionDefaults);
QStringList MsgDlgButtonCaptions = WideTable(MsgDlgButtonDefaults);
QList<QByteArray> DefaultInfoScript = AnsiTable(InfoScriptDefaults);
QStringList AspectRatioCaptions = WideTable(AspectRatioDefaults);
QStringList SortPlaylistCaptions = WideTable(SortPlaylistDefaults);
QStringList FunctionTypeCaptions = WideTable(FunctionTypeDefaults);
QStringList NavigatorItemCaptions = WideTable(NavigatorItemDefaults);
QStringList SecNavigatorItemCaptions = WideTable(SecNavigatorItemDefaults);
QStringList LibraryTypeCaptions = WideTable(LibraryTypeDefaults);

// Replaced by each LoadDialogTranslationFile call, and dropped by a failed load and by
// ResetLanguageTables.
std::unique_ptr<QStringList> DialogTranslationList;

void RegisterLanguageTable(const QString& name, int size, LanguageEntrySetter store,
                           std::function<void()> restoreDefaults) {
    // A negative size becomes 0, so such a section takes no entries.
    LanguageSection section{name, std::max(size, 0), std::move(store), std::move(restoreDefaults)};
    auto& sections = Sections();
    // A section registered again keeps its place in the vector.
    const auto same = std::find_if(sections.begin(), sections.end(), [&](const auto& known) {
        return known.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (same != sections.end())
        *same = std::move(section);
    else
        sections.push_back(std::move(section));
}

void SetLanguageLoadedHook(std::function<void()> hook) {
    // Moving an empty function in disables the hook.
    LanguageLoadedHook() = std::move(hook);
}

void LoadLanguageFile(const QString& baseName) {
    // An empty base name returns before any file is touched, leaving tables and hook alone.
    if (baseName.isEmpty()) return;
    QStringList lines;
    if (!ReadTextLines(LanguageFilePath(baseName, ".string"), lines)) return;

    const qint64 lineCount = lines.size();
    qint64 i = 0;
    while (i < lineCount) {
        const QString& line = lines[i];
        // Only lines starting with "***" are headers; all other lines between sections are passed
        // over.
        if (!line.startsWith(QLatin1String("***"))) {
            ++i;
            continue;
        }
        // "***zoomaxis(3)" has "(" at 11: the name is "zoomaxis" and countLength is 14-1-12 = 1,
        // so "3" is read. The last character is dropped unchecked. "***x(" and "***x()" leave
        // isNumber false and stop the load.
        const qsizetype open = line.indexOf(u'(');
        if (open < 0) break;
        const QString name = line.mid(3, open - 3);
        const qsizetype countLength = line.size() - 1 - (open + 1);
        bool isNumber = false;
        const int declared =
            countLength > 0 ? line.mid(open + 1, countLength).toInt(&isNumber, 10) : 0;
        if (!isNumber || declared < 0) break;

        const LanguageSection* section = FindSection(name);
        if (!section) {
            // An unknown section's header and its declared lines are skipped whole.
            i += 1 + qint64(declared);
            continue;
        }
        // With size 3 and a declared count of 5, three lines are stored and i moves on by 4. The
        // other two lines are then scanned as ordinary lines and skipped unless they start with
        // "***".
        const int count = std::min(declared, section->size);
        const qint64 available = std::min<qint64>(count, lineCount - (i + 1));
        // Entries are stored as they stand, including empty lines and lines that look like
        // headers.
        for (int entry = 0; entry < available; ++entry) section->store(entry, lines[i + 1 + entry]);
        // The file ended inside the section; entries already stored stay.
        if (available < count) break;
        i += 1 + count;
    }

    // Runs for any file of at least one line, whether or not a section matched.
    if (!lines.isEmpty() && LanguageLoadedHook()) LanguageLoadedHook()();
}

void LoadDialogTranslationFile(const QString& baseName) {
    // The list is filled before it replaces the old one, so a failed read leaves no list rather
    // than the previous language's lines.
    auto list = std::make_unique<QStringList>();
    if (ReadTextLines(LanguageFilePath(baseName, ".dialog"), *list))
        DialogTranslationList = std::move(list);
    else
        DialogTranslationList.reset();
}

void TranslateForm(QWidget* form, const QStringList* dialogList, QChar letter) {
    if (!form || !dialogList) return;
    const QStringList& list = *dialogList;
    qsizetype start = 0;
    // The block starts at the first line longer than three characters whose letter matches exactly
    // (with case) and whose third character is ":".
    while (start < list.size() &&
           !(list[start].size() > 3 && list[start][0] == letter && list[start][2] == u':'))
        ++start;
    if (start >= list.size()) return;

    DialogLines lines(list, start);
    QString line;
    // Comment lines inside the block are skipped. Item lines are taken by ApplyDialogLine itself,
    // so they need not start with the letter.
    while (lines.PeekLine(line)) {
        if (!IsCommandLine(line)) {
            lines.Skip();
            continue;
        }
        // The first command line of another letter ends the block.
        if (line[0] != letter) return;
        lines.Skip();
        if (!ApplyDialogLine(form, line, lines)) return;
    }
}

void ResetLanguageTables() {
    // Restores named, numbered and registered tables alike.
    for (const LanguageSection& section : Sections())
        if (section.restoreDefaults) section.restoreDefaults();
    DialogTranslationList.reset();
}
