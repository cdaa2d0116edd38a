#pragma once
// Small conversions that many units share: splitting and joining texts, real numbers read
// whatever the locale, colour and fixed-point conversions, the volume-to-attenuation mapping,
// limits and the cleaning of stream and chapter names. They keep no state and may run on any
// thread. Only TextToFloat raises (EConvertError); every other routine has a defined result for
// every input.

#include "platform/colour.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// --- Lists and texts ---

// Appends the pieces of text between separators to list (which is not cleared). Empty pieces
// between two separators and a leading empty piece are kept; a trailing empty piece is dropped, so
// "a,b," gives a, b and an empty text adds nothing.
void SplitString(const QString& text, QChar separator, QStringList& list);
void SplitStringA(const QByteArray& text, char separator, QList<QByteArray>& list);

// The piece of the 0-based index, split as SplitString does; empty for a negative index or one
// beyond the last piece.
QString GetDelimitedField(const QString& text, QChar separator, int index);

// The items in list order with the separator between two items; empty items stay.
QString JoinStrings(const QStringList& list, QChar separator);
QByteArray JoinStringsToAnsi(const QStringList& list, QChar separator);
QByteArray JoinStringsA(const QList<QByteArray>& list, char separator);

// Clears list and fills it from delimited text: blanks and control characters around items are
// skipped; an item that starts with quote runs to its matching quote (a doubled quote inside is one
// quote) and is added without its quotes, an unmatched quote runs to the end of the text; any other
// item runs to the next delimiter, blank or control character. A delimiter that is the last
// character of the text adds one empty item.
void SplitQuotedText(const QString& text, QChar delimiter, QChar quote, QStringList& list);

// "1 file", "0 files", "2 files".
QString FormatFileCount(int count);

// True when the text contains "true" in any case.
bool IsTrueText(const QByteArray& text);

// A chapter or stream name from a splitter made showable: bytes below 32 are removed, then each
// 0x8A (the DVB line break) becomes a line feed and 0x86 and 0x87 (DVB emphasis on and off) go.
QByteArray CleanInfoText(const QByteArray& text);

// The four-character code of a media-subtype identifier "{XXXXXXXX-0000-0010-...}": the first
// four hexadecimal pairs after the brace as bytes, in reverse order ("{34363248-..." gives "H264").
// A pair that is missing or not hexadecimal ends the code with the bytes read before it.
QByteArray FourCCFromGuidText(const QByteArray& text);

// --- Numbers ---

// A real number from text written with "," or "." as its decimal mark, whatever the locale's
// decimal separator (that of the default QLocale): the first mark of the other kind is taken as the
// locale's one, then the text is read as an ASCII number with the locale's separator (sign, digits,
// one decimal mark, exponent; blanks around it allowed; no digit grouping). An empty text gives 0.
// Throws EConvertError for any other text, including infinities, NaN and values out of range.
double TextToFloat(const QByteArray& text);

// Six upper-case hexadecimal digits red, green, blue ("FF8000" for orange), as skins write them.
QByteArray ColorToHexText(TColor colour);

// The audio renderer's attenuation in 1/100 dB for a volume 0..100: -10000 for 0, otherwise
// round(2000 * log10(volume / 100)) (50 gives -602). Volumes outside 0..100 are clamped first.
int VolumeToAttenuation(int volume);

// The value raised to low, then lowered to high; when low exceeds high the result is high.
int ClampInt(int value, int low, int high);

void SwapInts(int& a, int& b);

// The 16.16 fixed-point form of colour-control values: the truncated value times 65536, in two's
// complement for negative values. Values beyond the form's range (-32768 .. 32768 - 1/65536) give
// its nearest end; NaN gives 0.
std::int32_t FloatToFixed16(double value);
// The high 16 bits as a signed integer plus the low 16 bits / 65536.
double Fixed16ToFloat(std::int32_t value);

// The ANSI code page of a font character set (ANSI_CHARSET 0 gives 1252, SHIFTJIS_CHARSET 128
// gives 932, ...); DEFAULT_CHARSET gives this platform's ANSI code page, UTF-8 (65001). 0 for an
// unknown character set.
UINT CharsetToCodePage(int charset);
