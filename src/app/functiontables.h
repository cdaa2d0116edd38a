#pragma once
// The function vocabulary: the fn functions (commands without an argument), the ex functions
// (commands with one integer argument) and the nv navigation keys. Each vocabulary is one table of
// rows in function-number order; the number of a function is its row's index, and that number is
// stored in key maps, settings and window messages, so the order never changes.
//
// Key maps, menus, skin buttons, the TCP port, the web interface, window messages and the command
// line all resolve a name through FindFnFunction, FindExFunction or FindNvFunction and run the
// row's handler.
//
// The display names are the language sections "functions" (225), "exfunctions" (27) and
// "nvfunctions" (15): a loaded language file replaces them and ResetLanguageTables puts the English
// names back. The tables hold their English names before the program body runs.
//
// GUI thread only; nothing here is locked.

#include <QAnyStringView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class QObject;
class TMainForm;

inline constexpr int FnFunctionCount = 225;
inline constexpr int ExFunctionCount = 27;
inline constexpr int NvFunctionCount = 15;

// The tab of the function picker that lists a function (the group names are messages 403 "Control",
// 404 "Interface" and 405 "Content"). Groups play no part in dispatch.
enum TFunctionGroup : std::int32_t { fgControl = 0, fgInterface = 1, fgContent = 2 };

// A fn handler takes the sender; every dispatch by name or number passes null.
using TFnHandler = void (TMainForm::*)(QObject* Sender);
// An ex handler takes the function's 32-bit signed argument.
using TExHandler = void (TMainForm::*)(std::int32_t Value);
// nv keys have no handler: the navigation panel that has the focus interprets them.
using TNvHandler = std::nullptr_t;

// One function. Handler is null until the subsystem that owns the handler binds it; a caller skips
// a row whose handler is null.
template <typename THandler> struct TQVFunctionRecord {
    const char* Identifier;  // lower-case ASCII name, "fnplay": the word files and peers use
    std::int32_t Group;      // TFunctionGroup
    const char* EnglishName; // built-in display name
    THandler Handler;
    QString Name; // display name in force: EnglishName or the language file's text
};

using TFnFunctionRecord = TQVFunctionRecord<TFnHandler>;
using TExFunctionRecord = TQVFunctionRecord<TExHandler>;
using TNvFunctionRecord = TQVFunctionRecord<TNvHandler>;

extern std::array<TFnFunctionRecord, FnFunctionCount> FnFunctions;
extern std::array<TExFunctionRecord, ExFunctionCount> ExFunctions;
extern std::array<TNvFunctionRecord, NvFunctionCount> NvFunctions;

// The number of the function whose identifier equals name, compared without case ("fnPlay" and
// "FNPLAY" find "fnplay"); -1 for anything else. No blanks are trimmed and the prefix is part of
// the name ("play" and " fnplay" find nothing).
int FindFnFunction(QAnyStringView name);
int FindExFunction(QAnyStringView name);
int FindNvFunction(QAnyStringView name);

// The row of a function number, or null outside 0..count-1.
const TFnFunctionRecord* FnFunctionAt(int index);
const TExFunctionRecord* ExFunctionAt(int index);
const TNvFunctionRecord* NvFunctionAt(int index);
