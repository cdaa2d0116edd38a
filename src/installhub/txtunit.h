#pragma once
// The install centre's text routines: the keyword-line rules of the player's parser applied to
// the component list's ANSI (UTF-8) lines, plus two small helpers of the main window.
//
// All routines keep no state and may run on any thread, except MemoLineHeight (GUI thread).

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

namespace qovrahub {

// Appends the pieces of text between separators to list: every piece before a separator (empty
// inner pieces too), then the rest after the last separator only when it is not empty. An empty
// text appends nothing.
void SplitAtChar(const QByteArray& text, char separator, QList<QByteArray>& list);

// True for a command line of the list: not empty and not starting with "#", "/" or ";".
bool IsListCommandLine(const QByteArray& line);

// Case-sensitive prefix test; false when either text is empty or text is shorter than prefix.
bool StartsWith(const QByteArray& text, const QByteArray& prefix);

// The number of parameters of a list line: without a double quote in the line, its commas plus
// one (commas outside the parentheses count too). With a double quote, the line is scanned with
// an inside-quotes state: a double quote as first character opens quotes; a "(" followed by a
// double quote opens quotes whether or not they are open already; a "," followed by a double
// quote, outside quotes, counts and opens quotes; another "," outside quotes counts; inside
// quotes, a character followed by a double quote closes them. Never below 1.
int CountListParams(const QByteArray& line);

// The n-th parameter (1-based) between the first "(" and the last ")": separated by commas
// outside double quotes, a parameter starting with a double quote runs to the next one and loses
// its quotes. Empty when the line lacks either bracket or the parameter is missing. With trim and
// a blank in the parameter, blanks at both ends are cut.
QByteArray GetListParam(int n, const QByteArray& line, bool trim);

// The text before the first "=" of a parameter, blanks trimmed (empty without "=").
QByteArray ListParamKey(const QByteArray& param);

// The text after the first "="; with trim and a blank in the parameter, blanks trimmed.
QByteArray ListParamValue(const QByteArray& param, bool trim);

// The pixel height of the first character of sample in memo's font: the font's line height,
// which every character's extent shares. GUI thread.
int MemoLineHeight(const QWidget* memo, const QByteArray& sample);

// Splits a text file's bytes into lines at CR LF, CR or LF; a break at the very end opens no
// further line (an empty text gives no lines).
QList<QByteArray> SplitTextLines(const QByteArray& text);

// The folder text with the path separator "/" appended, unless it is empty or already ends in one.
QString AddTrailingBackslash(const QString& text);

} // namespace qovrahub
