#pragma once
// The names of a medium's audio streams for the DSP filter's stream menus: from the splitter's
// own stream list, from a ".mss" file beside the medium, and the ISO 639-2 language table.

#include "audio/QvDSPFilter.h"

#include <QList>
#include <QString>

#include <cstdint>

// One row of the ISO 639-2 table: code, English name, Windows primary language id (0: none).
struct TISO5392LANG {
    const char* Code;
    const char* Name; // UTF-8
    std::uint32_t Locale;
};
extern const TISO5392LANG ISO5392Languages[474];

// The English name of a three-letter code (any case); "Unknown (" + code + ")" when not listed.
QString LanguageNameFromCode(const QString& code);
// The primary language id of a three-letter code (any case); 0 when none.
std::uint32_t LocaleFromLanguageCode(const QString& code);
// The language name of a locale id ("English" for 0x0409 and 0x09); empty when none is known.
QString LocaleLanguageName(std::uint32_t locale);
// The primary language id of the user's locale.
std::uint32_t ThreadLocaleLanguage();

// A value from an INI file: section and key match in any case, the value is trimmed of blanks
// and of one pair of enclosing quotes, and cut to 259 characters. default when the file, the
// section or the key is missing.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& file);
// A value's leading decimal number (0 when it has none); default when the key is missing.
int ReadIniInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& file);

// The ".mss" file of a medium: its name with the extension replaced (or appended).
QString MssFileName(const QString& mediaFile);

// Appends the audio streams (group 1) of a stream list. A stream with a locale is named by its
// language, else by its own name without a "Ton: " prefix, else "Unknown Language".
void CollectStreamSelectNames(platform::graph::IAMStreamSelect& streams,
                              QList<TStreamNameEntry>* names);

// Appends the names of the medium's ".mss" file; false when there is none. *defaultStream gets
// the stream the file chooses (left alone when it chooses none); threadLanguage is the primary
// language id "Audio_def" 0 looks for.
bool CollectMssNames(const QString& mediaFile, std::uint32_t threadLanguage,
                     QList<TStreamNameEntry>* names, int* defaultStream);
