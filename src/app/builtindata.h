#pragma once
// The player's built-in data: the file-extension table, the known DVD navigators, the default key
// map, the equalizer and video presets, the on-screen keyboard layout, the language tables and the
// disc and picture names. All of it is constant, built before the program body runs, and may be
// read from any thread.
//
// Texts are ANSI (UTF-8) literals unless the declaration says otherwise. The enumeration captions
// and the information panel's default lines are language tables and live with the language files
// (utilities/transunit.h).

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>

// --- File extensions: the list the options dialog offers for file association

// Bits of FileExtRec::Kind; a row with neither is a playlist, script or redirector.
inline constexpr std::int32_t FileExtAudio = 1;
inline constexpr std::int32_t FileExtVideo = 2;

struct FileExtRec {
    const char* Ext;         // lower case, no dot
    const char* Description; // shown beside the extension
    std::int32_t Kind;       // FileExtAudio, FileExtVideo or 0
};

extern const std::array<FileExtRec, 74> FileExtTable;

// --- Known DVD navigator filters, indexed by the setting CustDVDNavFilter

struct TDVDNavFilter {
    const char* Name;
    QUuid ClassId;
    // Names of the navigator's three output pins.
    const char* VideoPin;
    const char* AudioPin;
    const char* SubpicturePin;
};

extern const std::array<TDVDNavFilter, 7> DVDNavFilters;

// --- Key map and presets

// The key map used when no key definition file is set: keyword lines "AddKey(mods,key,fn)",
// "exAddKey(mods,key,ex,value)", "nvAddKey(mods,key,nv)" and "mcAddKey(command,fn)", names in
// mixed case (the loader lower-cases every line). No two lines bind the same kind, modifiers and
// key.
extern const std::array<const char*, 314> DefaultKeyMapLines;

// Equalizer presets used while "qovra.eq" cannot be read: name, ",", then the ten band values
// (60 Hz to 16 kHz, -100..100) separated by "|".
extern const std::array<const char*, 18> DefaultEqPresets;

// The on-screen keyboard used while no ".keylist" file gives one: "AddKeys(...)" keyword lines with
// the keys Row, Chars, ShiftChars, SpecialChar, Text and Width.
extern const std::array<const char*, 14> DefaultKeyboardLayout;

// Default texts of the ten presets of each kind, "n: " followed by the preset's fields:
// "XOfs[x] YOfs[y] Width[w] Height[h]" (video position), "Top[t] Bottom[b] Left[l] Right[r]"
// (blanking), "Width[w] Height[h]" (custom aspect ratio), "Brt[b] Cnt[c] Gam[g] Hue[h] Sat[s]"
// (colour controls).
extern const std::array<const char*, 10> DefaultPositionPresets;
extern const std::array<const char*, 10> DefaultBlankingPresets;
extern const std::array<const char*, 10> DefaultCustomARPresets;
extern const std::array<const char*, 10> DefaultColorPresets;

// --- Captions of small fixed choices

// The seven balance steps, full left to full right; step 3 is the centre.
extern const std::array<const char*, 7> BalanceStepCaptions;
// DVD audio channel layouts, mono to 7.1.
extern const std::array<const char*, 8> DVDAudioChannelCaptions;
// DVD audio coding formats; the last is "Other".
extern const std::array<const char*, 9> DVDAudioFormatCaptions;

// --- Languages

// A Windows locale (LCID) and its English name. Indexed by the settings OPDVDMenuLanguage,
// OPDVDAudioLanguage and OPDVDSubLanguage; entry 0 is "Language Neutral" (0), entry 1 "Process
// Default Language" (0x400).
struct TSystemLanguage {
    std::uint32_t LocaleId;
    const char* Name;
};
extern const std::array<TSystemLanguage, 106> SystemLanguages;

// A primary language identifier (the low ten bits of a locale) and its English name. Indexed by the
// settings OPPrefAudLCID and OPPrefSubLCID; entry 0 is "Default" (0, no preference).
struct TLanguageName {
    std::uint8_t PrimaryLanguageId;
    const char* Name;
};
extern const std::array<TLanguageName, 114> LanguageNames;

// --- Components

// File names of the operating system's own media filter libraries, in the order they are
// registered again.
extern const std::array<const char*, 26> SystemFilterLibraries;

// Bases of the component-list mirrors (scheme, host and "/"), tried in this order.
extern const std::array<const char*, 2> ComponentServerAddresses;

// --- Disc, picture and name constants (wide text; folder names keep their trailing "/")

extern const QString DVDModeIfoName;             // "DVDMODE.IFO"
extern const QString VideoTSIfoName;             // "VIDEO_TS.IFO"
extern const QString VideoTSFolderName;          // "VIDEO_TS/"
extern const QString BDMVFolderName;             // "BDMV/"
extern const QString PlaylistFolderName;         // "PLAYLIST/"
extern const QString MediaBackgroundName;        // "bgmedia.bmp": backdrop in media mode
extern const QString DVDBackgroundName;          // "bgdvd.bmp": backdrop in DVD mode
extern const QString FolderPictureName;          // "folder.bmp"
extern const QString DefaultFolderImageBaseName; // initial OPFolderImageBaseName: "folder"
// Initial OPAutoSegmentExpr: four name masks separated by ";".
extern const QString DefaultAutoSegmentExpr; // "[?;(?;CD?;.???.t"
