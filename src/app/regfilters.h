#pragma once
// The filter registration script "qovra.regfilters": registry values (and filter modules) that a
// portable installation brings along, written at start-up and taken back at exit.
//
// Each line of the script is a keyword line; parameters are trimmed of blanks:
//   registry(root name, key path, value name, dword | sz | binary, value)
//   filter(module file relative to the program folder, {class id})
// Runs on the GUI thread, before any window exists (script) and after the last one closed (undo).

#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <optional>

// One line of the undo list: "R:" + a key path that the script created, under root; "F:" + the
// full path of a filter module that the script registered.
struct TFilterUndoLine {
    QString text;
    HKEY root = 0; // the key's root, for "R:" lines
};
using TFilterUndoList = QList<TFilterUndoLine>;

// The undo list of this run; none when the data folder holds no script.
extern std::optional<TFilterUndoList> FilterUndoList;

// Runs the script at scriptPath and appends, in script order, what must be undone at exit:
// "R:" + key path for every key that did not exist before its first "registry" line (one line per
// key). "registry" lines create the key and write the value: "dword" a decimal integer as REG_DWORD
// (any other text writes nothing), "sz" the text as REG_SZ without a terminating zero, "binary"
// hexadecimal text as REG_BINARY; other types write nothing. "filter" lines are skipped: filter
// modules are registered with the graph layer, which does not exist yet. Nothing happens when the
// file cannot be read; nothing is reported.
void RunFilterRegistrationScript(const QString& scriptPath, TFilterUndoList& undo);

// Undoes the list in its order: each "R:" key is deleted with everything below it; "F:" lines
// (module registrations) and any other line are skipped.
void UndoFilterRegistrations(const TFilterUndoList& undo);
