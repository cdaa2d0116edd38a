#pragma once
// The program's small text routines: tag extraction, padding, pattern and substring search, time
// and size texts, prefix tests, hexadecimal conversion, entity escaping, URL and path splitting,
// URL decoding, a byte scrambler, and text measuring, drawing and fitting on a painter.
//
// Positions are 1-based; 0 means "not found". Wide routines take QString, ANSI routines UTF-8
// QByteArray. The routines keep no state and may be called from any thread, except the painter
// routines, which run on the GUI thread with an active painter.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;

// Search and extraction.

// The text between the tag (given lower-case with its brackets, "<title>") and its closing tag
// ("</title>"), both found in the lower-cased text; copied in the text's own case. Empty when
// either tag is missing.
QByteArray ExtractTagContent(const QByteArray& tag, const QByteArray& text);
QString ExtractTagContentW(const QString& tag, const QString& text);

// The last position at which the pattern matches, a "?" matching any one digit 0-9.
int LastPosDigitPattern(const QString& pattern, const QString& text);

// The last occurrence of sub in text.
int LastPosW(const QString& sub, const QString& text);

// The first occurrence of sub in text at or after start (a start below 1 searches from 1).
int PosFromW(const QString& sub, const QString& text, int start);

// Case-sensitive prefix tests; false when either text is empty or the text is shorter.
bool IsPrefixW(const QString& text, const QString& prefix);
bool IsPrefix(const QByteArray& text, const QByteArray& prefix);

// Padding and formatting.

// "0" put in front until the length is reached; longer texts unchanged.
QByteArray PadLeftZeros(const QByteArray& text, int length);
QString PadLeftZerosW(const QString& text, int length);

// The character appended until the length is reached.
QByteArray PadRightWithChar(const QByteArray& text, int length, char character);

// "mm:ss" with an hour part: mode 0 always "hh:", mode 1 "h:" when there are hours, any other mode
// "hh:" when there are hours. Parts are truncated, not rounded. A value that is not finite counts
// as 0 seconds.
QByteArray SecondsToTimeText(int mode, double seconds);

// "hh:mm:ss.mmm", milliseconds truncated.
QByteArray SecondsToTimeTextMs(double seconds);

// The size in B (up to 1024), KB, MB (up to 1 GiB) or GB, with the given number of decimals (0 to
// 30) and the decimal separator of the user's locale.
QString FormatByteSize(int decimals, std::uint64_t size);

// Two upper-case hexadecimal digits per byte, high nibble first; empty for a count below 1.
QByteArray BytesToHex(const void* bytes, int count);

// Writes hex.size() / 2 bytes to buffer, each from a high and a low digit. Digits are 0-9 and A-F
// (a-f are read as A-F); any other character counts as 0.
void HexToBytes(const QByteArray& hex, void* buffer);
QByteArray HexToBytes(const QByteArray& hex);

// Entities, URLs and paths.

// Replaces & ' " < > by "&amp" "&apos" "&quot" "&lt" "&gt" (each with ";" when withSemicolon).
QString XmlEscape(const QString& text, bool withSemicolon);
// The inverse; "&amp" is replaced last.
QString XmlUnescape(const QString& text, bool withSemicolon);

// A text starting with "//": the part after its last "/"; else, with "://": everything after the
// first "://"; else the file-name part of a path.
QString GetUrlOrPathFileName(const QString& text);

// A text starting with "//": up to and including its last "/"; else, with "://": up to and
// including the first "://"; else the folder part of a path with its trailing "/".
QString GetUrlOrPathFolder(const QString& text);

// Every "/" becomes "\".
QString SlashToBackslash(const QString& text);

// "%" and two hexadecimal digits become that byte, "+" a blank. Throws EConvertError("Invalid hex
// digit in URL") for a "%" not followed by two hexadecimal digits.
QByteArray UrlDecode(const QByteArray& text);

// Byte i (from 0) XOR-ed with (key + i + 1) mod 256; applying it twice restores the text.
QByteArray XorScrambleText(std::uint8_t key, const QByteArray& text);

// Drawing on a painter (GUI thread; the painter must be active).

// The width, and the width and height, of the text in the painter's font.
int GetTextWidthW(const QString& text, QPainter& dc);
QSize GetTextSizeW(const QString& text, QPainter& dc);

// Draws the text with a transparent background, x and y giving its top-left corner. True when the
// painter could draw.
bool TextOutTransparent(int x, int y, const QString& text, QPainter& dc);

// Draws the text clipped to rect, its top at rect.top() + yOffset. Alignment 0: at left + xOffset;
// 1: centred, at left + (width - text width) / 2; 2: at rect.x() + rect.width() - text width - 3.
// Other alignments draw nothing.
void DrawAlignedText(QPainter& canvas, const QRect& rect, int xOffset, int alignment,
                     const QString& text, int yOffset);

// Shortens the text to maxWidth pixels in the painter's font: mode 1 cuts the end, mode 2 cuts the
// start behind "... ", mode 0 drops inner vowels and then cuts the middle with "...". A text that
// fits is returned unchanged; any other mode gives an empty text. The ANSI twin works on the
// characters of its UTF-8 text, so it never cuts a character in two.
QString FitTextToWidthW(QPainter& canvas, const QString& text, int maxWidth, int mode);
QByteArray FitTextToWidth(QPainter& canvas, const QByteArray& text, int maxWidth, int mode);
