#pragma once
// The numbered texts: the message table and the on-screen-display (OSD) table. Both start with
// their English defaults (defaulttexts.cpp) and are changed only by the language loader
// (transunit.h). Everything here runs on the GUI thread; the tables are not locked.
//
// Texts are stored as written: the two characters "\n" stand for a line break, "%s" and "%d" are
// placeholders the caller fills, "&&" in a menu caption shows one "&".

#include <QString>

inline constexpr int MessageTextCount = 519; // messages 0..518
inline constexpr int OsdTextCount = 133;     // OSD texts 0..132

// The English defaults, ASCII, indexed by number; numbers without a text hold "".
extern const char* const DefaultMessageTexts[MessageTextCount];
extern const char* const DefaultOsdTexts[OsdTextCount];

// Message number n with every "\n" (either case of the "n") replaced by CR LF; the empty text for
// a number outside 0..518.
QString GetMessageText(int number);

// OSD text number n as stored (no "\n" replacement); the empty text outside 0..132.
QString GetOsdText(int number);

// Replace one stored entry; numbers outside the table are ignored. For the language loader.
void SetMessageText(int number, const QString& text);
void SetOsdText(int number, const QString& text);

// Puts the English defaults back into both tables.
void ResetNumberedTexts();
