#pragma once
// The settings catalogue: one row per registry value of the settings key, in the order in which
// the settings are read. Each row names the value, its kind, its variable (settingvars.h), its
// declared default and the few rules that set it apart; loading and saving (settingsunit.h) follow
// from the rows alone.
//
// Values that belong to an object rather than to a variable (a window's position, a font, a menu's
// tick mark, a state kept by a setter) are held in a variable of the value's name all the same, so
// that a load followed by a save writes back what was read. The subsystem that owns the object
// attaches hooks to the row (SetSettingHooks): apply runs right after the value was read into the
// variable and passes it on to the object; collect runs just before the value is written and
// copies the object's state into the variable. The catalogue files say, beside each row, what its
// hooks are to do.
//
// Threads: the rows are constant data; hooks are set and run on the GUI thread.

#include "app/settingvars.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// How a value is stored and held.
enum class TSettingKind : std::uint8_t {
    Number,       // int; REG_DWORD
    Flag,         // bool; REG_DWORD 0 or 1, read from the stored number's low byte
    Text,         // QString; REG_SZ of its UTF-8 bytes and a NUL
    AnsiText,     // QByteArray; REG_SZ of its bytes and a NUL
    AnsiTextWide, // QString held from an ANSI text (the ANSI code page is UTF-8, so stored as Text)
    NumberText,   // QByteArray holding a decimal integer; REG_DWORD
    Real,         // double; REG_BINARY of its 8 bytes (little-endian)
    ByteBlock,    // a fixed-size block; REG_BINARY of exactly its size
};

// The shape of the variable where it is not the kind's plain type.
enum class TSettingForm : std::uint8_t {
    Plain,
    TextList,        // QStringList; one Text of the entries joined by the row's separator
    ButtonSet,       // bool[VisibleButtonCount]; one byte per flag
    ControlBarPos,   // TControlBarPos; the AnsiText "(" x "," y "," width ")"
    LayoutVersion,   // "Version": no variable; 220 is written first by every save
    AudioRenderers,  // "AudioDeviceCount" and the renderer pairs of AudioRendererList
    PositionPresets, // the forty texts "Preset" + i ... of the position presets; no name of its own
};

// Row flags.
enum TSettingFlag : std::uint32_t {
    sfKeptWhenEmpty = 1u << 0,      // a stored value of size 0 leaves the variable unchanged
    sfEmptyAsNothing = 1u << 1,     // an empty text is written with no bytes rather than one NUL
    sfNeverWritten = 1u << 2,       // read only; only something outside the player stores it
    sfOnlyOn = 1u << 3,             // a flag that only a stored low byte 1 changes (to on)
    sfNonEmptyOnly = 1u << 4,       // a text that only a non-empty stored text changes
    sfWinStateGated = 1u << 5,      // read only when OPSaveWinState is on
    sfVersionGated = 1u << 6,       // read only when "Version" is 220
    sfApplyAlways = 1u << 7,        // the apply hook and rule run also when the value is missing
    sfEmptyWrittenAsZero = 1u << 8, // an empty text is written as the row's EmptyReadsAs text
    sfScrambled = 1u << 9,          // stored through XorScrambleText with UTPasswordKey
};

// Rules of single values, applied by the store.
enum class TSettingRule : std::uint8_t {
    None,
    PreAmpHeld,              // written as EQPreAmpHeld while that is not -1
    ZeroReadsAsOne,          // a stored 0 is read as 1
    ZoomLimit,               // a magnitude above 16383 is limited to 16383, keeping the sign
    BelowWheelModeCount,     // taken only when below the number of enabled mouse-wheel modes
    BelowRendererCount,      // taken only when below the count of AudioRendererList
    BelowSeven,              // taken only when below 7 (the DVD navigator table)
    StyleBits,               // a font style: bit 0 bold, bit 1 italic, nothing else
    LowByte,                 // a font character set: the low byte only
    NoSkinClearsTransparent, // when off after reading, OPOSDTransparent goes off
    BoldClearsStyle,         // when not 1, the OSD font's whole style is cleared (italic too)
    NavSkinFolder,           // written with a trailing "/"; an empty one as the default folder
};

struct TSettingRow {
    const char* Name = nullptr; // the registry value name (the variable's name)
    TSettingKind Kind = TSettingKind::Number;
    TSettingForm Form = TSettingForm::Plain;
    void* Variable = nullptr; // of the type that Kind and Form give; null for "Version"
    int Size = 0;             // bytes of a ByteBlock or ButtonSet
    std::uint32_t Flags = 0;
    TSettingRule Rule = TSettingRule::None;
    char Separator = 0;                 // TextList
    const char* EmptyReadsAs = nullptr; // the text that a stored empty text gives
    // The declared default, the variable's initial value: DefaultNumber for Number and Flag,
    // DefaultReal for Real, DefaultText (UTF-8) for texts and number texts; blocks, lists and
    // control-bar positions default to all zero and empty.
    int DefaultNumber = 0;
    double DefaultReal = 0;
    const char* DefaultText = "";

    bool Has(std::uint32_t flag) const { return (Flags & flag) != 0; }
};

// The rows that TMainForm.LoadSettings reads, in reading order: 681 named values ("Version"
// included) and the position-preset group after "OPCMDefAudioIndex".
std::span<const TSettingRow> SettingsCatalogue();

// The seven values of TMainForm.LoadExtraSettings, which the save writes after the catalogue.
std::span<const TSettingRow> ExtraSettingsCatalogue();

// "OPStayOnTop": written by the save, read only by TMainForm.RestoreStayOnTop.
const TSettingRow& StayOnTopSetting();

// The row of a value name in any of the tables above (without regard to case; "Preset" names the
// position-preset group); null when none.
const TSettingRow* FindSetting(const QByteArray& name);

// Sets the row's variable to its declared default (the form's empty value for lists, blocks,
// positions and the renderer list; "Version" has nothing to reset).
void ResetSettingToDefault(const TSettingRow& row);

// ---- Hooks ----

// stored: the value's bytes as read from the key, or nullopt when it was missing or not read.
using TSettingApply = std::function<void(const std::optional<QByteArray>& stored)>;
using TSettingCollect = std::function<void()>;

struct TSettingHooks {
    TSettingApply Apply;
    TSettingCollect Collect;
};

// Attaches hooks to the row named name (replacing earlier ones; empty functions remove them).
// False when no row has that name.
bool SetSettingHooks(const QByteArray& name, TSettingApply apply, TSettingCollect collect);

// The row's hooks, or null when none were set.
const TSettingHooks* SettingHooksOf(const TSettingRow& row);

// ---- Building rows (used by the catalogue files) ----

namespace settingrow {

// SETTING(OPTCPPort) gives the name and the variable of a row from the variable's name.
#define SETTING(name) #name, name

constexpr TSettingRow Number(const char* name, int& variable, int def, std::uint32_t flags = 0,
                             TSettingRule rule = TSettingRule::None) {
    return {.Name = name,
            .Kind = TSettingKind::Number,
            .Variable = &variable,
            .Flags = flags,
            .Rule = rule,
            .DefaultNumber = def};
}
constexpr TSettingRow Flag(const char* name, bool& variable, bool def, std::uint32_t flags = 0,
                           TSettingRule rule = TSettingRule::None) {
    return {.Name = name,
            .Kind = TSettingKind::Flag,
            .Variable = &variable,
            .Flags = flags,
            .Rule = rule,
            .DefaultNumber = def ? 1 : 0};
}
constexpr TSettingRow NumberText(const char* name, QByteArray& variable, const char* def) {
    return {
        .Name = name, .Kind = TSettingKind::NumberText, .Variable = &variable, .DefaultText = def};
}
constexpr TSettingRow Real(const char* name, double& variable, double def) {
    return {.Name = name, .Kind = TSettingKind::Real, .Variable = &variable, .DefaultReal = def};
}
template <class T> constexpr TSettingRow ByteBlock(const char* name, T& variable) {
    return {.Name = name,
            .Kind = TSettingKind::ByteBlock,
            .Variable = &variable,
            .Size = static_cast<int>(sizeof(T))};
}
constexpr TSettingRow ButtonSet(const char* name, bool (&variable)[VisibleButtonCount],
                                std::uint32_t flags) {
    return {.Name = name,
            .Kind = TSettingKind::ByteBlock,
            .Form = TSettingForm::ButtonSet,
            .Variable = &variable,
            .Size = VisibleButtonCount,
            .Flags = flags};
}
constexpr TSettingRow Text(const char* name, QString& variable, const char* def,
                           std::uint32_t flags = 0, TSettingRule rule = TSettingRule::None) {
    return {.Name = name,
            .Kind = TSettingKind::Text,
            .Variable = &variable,
            .Flags = flags,
            .Rule = rule,
            .DefaultText = def};
}
constexpr TSettingRow AnsiTextWide(const char* name, QString& variable, const char* def) {
    return {.Name = name,
            .Kind = TSettingKind::AnsiTextWide,
            .Variable = &variable,
            .DefaultText = def};
}
constexpr TSettingRow AnsiText(const char* name, QByteArray& variable, const char* def,
                               std::uint32_t flags = 0, TSettingRule rule = TSettingRule::None,
                               const char* emptyReadsAs = nullptr) {
    return {.Name = name,
            .Kind = TSettingKind::AnsiText,
            .Variable = &variable,
            .Flags = flags,
            .Rule = rule,
            .EmptyReadsAs = emptyReadsAs,
            .DefaultText = def};
}
constexpr TSettingRow TextList(const char* name, QStringList& variable, char separator,
                               std::uint32_t flags = 0) {
    return {.Name = name,
            .Kind = TSettingKind::Text,
            .Form = TSettingForm::TextList,
            .Variable = &variable,
            .Flags = flags,
            .Separator = separator};
}
constexpr TSettingRow ControlBarPos(const char* name, TControlBarPos& variable,
                                    std::uint32_t flags) {
    return {.Name = name,
            .Kind = TSettingKind::AnsiText,
            .Form = TSettingForm::ControlBarPos,
            .Variable = &variable,
            .Flags = flags};
}
constexpr TSettingRow LayoutVersion(const char* name) {
    return {.Name = name, .Kind = TSettingKind::Number, .Form = TSettingForm::LayoutVersion};
}
constexpr TSettingRow AudioRenderers(const char* name) {
    return {.Name = name, .Kind = TSettingKind::Number, .Form = TSettingForm::AudioRenderers};
}
constexpr TSettingRow PositionPresets() {
    return {.Name = "Preset",
            .Kind = TSettingKind::AnsiText,
            .Form = TSettingForm::PositionPresets,
            .Flags = sfApplyAlways};
}

} // namespace settingrow

// The catalogue's parts, in reading order (one file each).
std::span<const TSettingRow> WindowSettings();     // geometry, volume and modes: read first
std::span<const TSettingRow> PlaybackSettings();   // playback, remote control and display
std::span<const TSettingRow> BehaviourSettings();  // screen saver, files, tag display, windows
std::span<const TSettingRow> DVDKeySettings();     // DVD playback, keys, clicks, start mode
std::span<const TSettingRow> OSDSettings();        // control bar, seeking, streams, OSD
std::span<const TSettingRow> GraphSettings();      // graph options, renderers, wheel, zoom
std::span<const TSettingRow> PanelSettings();      // navigation panels, playlist, fonts, DVD AR
std::span<const TSettingRow> BlockSettings();      // colour reals, byte blocks, renderers
std::span<const TSettingRow> TextSettings();       // texts, paths and lists
std::span<const TSettingRow> LastWindowSettings(); // modes and window state: read last
