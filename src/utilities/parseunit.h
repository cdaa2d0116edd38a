#pragma once
// The keyword-line parser that every definition file reader uses.
//
// A keyword line looks like  keyword(param1,key=value,"quoted, with commas")  : the parameter list
// lies between the first "(" and the last ")" of the line, parameters are separated by ",", and a
// parameter whose opening double quote directly follows the "(" or a separating "," keeps its
// commas and loses its quotes. Positions and parameter numbers are 1-based; a missing parameter
// is an empty text. Nothing here fails on a malformed line.
//
// Wide twins take QString, ANSI twins (names ending in "A") take UTF-8 QByteArray; both follow the
// same rules character by character. All routines are re-entrant, except EvalIntExpression and
// GetParamListText, which call the skin-macro expander and so run on the GUI thread only.

#include <QByteArray>
#include <QString>

#include <functional>

// True for a command line: not empty and not starting with "/", "#" or ";".
bool IsParamLine(const QByteArray& line);

// The n-th parameter (1-based) of the line; empty when there is none or n < 1. With trim, blanks
// (spaces only) are cut at both ends, a text of blanks only keeps one blank.
QString GetParam(int n, const QString& line, bool trim);
QByteArray GetParamA(int n, const QByteArray& line, bool trim);

// The number of parameters, counted over the whole line (never below 1).
int GetParamCount(const QString& line);
int GetParamCountA(const QByteArray& line);

// The text before the first "=" of a parameter, blanks trimmed; empty for a parameter without "=".
QByteArray ParamKey(const QByteArray& param);

// The text after the first "=" (the whole parameter when it has no "="); with trim, blanks are
// cut at both ends when the parameter holds a blank.
QString ParamValue(const QString& param, bool trim);
QByteArray ParamValueA(const QByteArray& param, bool trim);

// The text between the first "(" and the last ")" after skin-macro expansion; empty when either
// bracket is missing. GUI thread only.
QByteArray GetParamListText(const QByteArray& line);

// A numeric parameter after skin-macro expansion: "a-b" (a minus from the second character on),
// else "a+b", else one decimal integer. Any text that is not such a number gives 0. GUI thread
// only.
int EvalIntExpression(const QByteArray& text);

// The text read as a hexadecimal integer (0-9, A-F, either case; up to 32 bits, which are returned
// as a signed value). Throws EConvertError for an empty or invalid text.
int HexTextToInt(const QByteArray& text);

// Replaces the first occurrence of pattern in text, compared without case, by replacement. Leaves
// the text unchanged when the pattern is empty or absent.
void ReplaceFirstNoCase(QString& text, const QString& pattern, const QString& replacement);

// Reads the file as text lines (CR, LF or CR LF breaks) and returns the first command line
// (IsParamLine) in line, with true. False, and line cleared, when the file cannot be opened or
// holds no command line.
bool ReadFirstParamLine(const QString& fileName, QByteArray& line);

// The skin engine's macro expansion (names in angle brackets replaced by their current values).
// Until one is set, or after an empty function is set, texts pass unchanged. Set on the GUI thread.
using SkinMacroExpander = std::function<QByteArray(const QByteArray&)>;
void SetSkinMacroExpander(SkinMacroExpander expander);
