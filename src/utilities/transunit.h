#pragma once
// Language files. A language is two text files in "Language/" of the program folder, named after
// its base name: "<base>.string" replaces the numbered texts (general_msg.h) and the named text
// tables below; "<base>.dialog" is kept as a list of lines from which each dialog translates itself
// when it is shown (TranslateForm).
//
// Both files are read as text: UTF-8 with or without a byte-order mark, or UTF-16 / UTF-32 when
// they start with their byte-order mark; lines end at CR LF, LF or CR. Bytes that are not valid
// UTF-8 become U+FFFD.
//
// Everything here runs on the GUI thread; the tables are not locked.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <memory>

class QWidget;

// --- Named text tables, filled with their English defaults at start; the language file section
// --- that replaces each one is given in quotes, with its number of entries.

extern QStringList MouseWheelCaptions;       // "mousewheel" 14: the mouse-wheel modes
extern QStringList ZoomAxisCaptions;         // "zoomaxis" 3: the zoom axes
extern QStringList PlayCompleteCaptions;     // "playcomplete" 12: the play-complete actions
extern QStringList ArrowKeyCaptions;         // "arrows" 10: the arrow-key modes
extern QStringList PriorityCaptions;         // "priority" 6: the process priorities
extern QStringList MsgDlgCaptions;           // "msgcaption" 4: message dialog caption by kind
extern QStringList MsgDlgButtonCaptions;     // "msgbutton" 11: message dialog buttons
extern QList<QByteArray> DefaultInfoScript;  // "id3script" 19: information display lines (ANSI)
extern QStringList AspectRatioCaptions;      // "aspectratio" 7: the aspect-ratio modes
extern QStringList SortPlaylistCaptions;     // "sortplaylist" 7: the playlist sort orders
extern QStringList FunctionTypeCaptions;     // "functiontypes" 5: the function kinds
extern QStringList NavigatorItemCaptions;    // "navigatoritems" 17: the navigation panels
extern QStringList SecNavigatorItemCaptions; // "secnavigatoritems" 3: further panel titles
extern QStringList LibraryTypeCaptions;      // "librarytypes" 5: the media-library type filters

// --- Further sections

// Stores entry `index` (0 <= index < the registered size) of a section.
using LanguageEntrySetter = std::function<void(int index, const QString& text)>;

// Makes the section `name` (compared without case) of the language file replace a table of `size`
// entries held elsewhere (the function display names register "functions", "exfunctions" and
// "nvfunctions" this way). `store` writes one entry; `restoreDefaults` puts the table's English
// texts back and is run by ResetLanguageTables. Registering a name again replaces the earlier
// registration. Until a section is known, the loader skips it by its declared count.
void RegisterLanguageTable(const QString& name, int size, LanguageEntrySetter store,
                           std::function<void()> restoreDefaults);

// Run after LoadLanguageFile read a file of at least one line; the main window sets the captions
// of its thirty translated menu items from the message table here. An empty function removes it.
void SetLanguageLoadedHook(std::function<void()> hook);

// --- Loading

// Reads "Language/<baseName>.string" of ProgramFolder and replaces the entries of its known
// sections: after a header line "***name(count)" the next count lines (cut to the table's size)
// are entries 0, 1, ... taken verbatim; lines outside sections are skipped; an unknown section is
// skipped by its declared count. A missing or unreadable file changes nothing. Malformed input (a
// header without "(", a count that is not a decimal number or is negative, entries running past
// the end of the file) ends the loading there; what was loaded before stays. Does nothing for an
// empty base name.
void LoadLanguageFile(const QString& baseName);

// The lines of the ".dialog" file in file order, or null while no language is loaded or when the
// file could not be read. Lives until the program ends.
extern std::unique_ptr<QStringList> DialogTranslationList;

// Fills DialogTranslationList from "Language/<baseName>.dialog" of ProgramFolder; leaves it null
// when the file cannot be read.
void LoadDialogTranslationFile(const QString& baseName);

// --- Translating a dialog

// The data role of column 0 of a QTreeWidgetItem that holds the node's state index (an int), by
// which the tree-view lines ("E") of a dialog block name the nodes.
inline constexpr int TreeNodeStateIndexRole = Qt::UserRole + 0x51;

// Applies the block of `letter` in dialogList (nothing when dialogList is null or holds no block
// for the letter). Block lines are letter, kind, ":", then "caption" (kind F: the window title) or
// "component|value", and one terminator character that is dropped. Components are the form's
// descendants, found by objectName without regard to case. Kinds: B C S buttons (caption, or
// caption|tool tip), G group box, L label ("\n" becomes a line feed), V TBeveles, then with a
// count n of item lines that follow: I and O QListWidget, X QComboBox, T QTabBar, P QTabWidget, R a
// QGroupBox of QRadioButtons in child order (count, or caption|count), E QTreeWidget
// (TreeNodeStateIndexRole). Items beyond the component's own are read but not applied; a missing
// component still consumes its item lines. A count that is not a number ends the translation there.
void TranslateForm(QWidget* form, const QStringList* dialogList, QChar letter);

// --- Tests

// Puts the English defaults back into every table (numbered texts, named tables and registered
// sections) and drops the dialog translation list.
void ResetLanguageTables();
