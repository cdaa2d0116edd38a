#pragma once
// The settings store: fills the settings variables (settingvars.h) from the settings key
// (SettingsRoot\SettingsKey of utilities/programpaths.h) and writes them back, row by row of the
// catalogue (settingscatalogue.h). The TMainForm methods LoadSettings, SaveSettings,
// LoadExtraSettings, RestoreStayOnTop, MarkCleanShutdown and CheckCleanShutdown call the functions
// below; everything a window must do with a value runs through the rows' hooks.
//
// Stored forms: numbers and flags REG_DWORD (flags 0 or 1; a flag is read from the low byte),
// texts REG_SZ of their UTF-8 bytes and a NUL, ANSI texts REG_SZ of their bytes and a NUL, reals
// and blocks REG_BINARY of their bytes. A value that is missing, or whose size does not fit its
// kind, leaves its variable as it was; the stored type is not checked. Texts of any length are
// read whole. Nothing here raises: a value that fails (a hook that throws, a number text that is
// not a number) is skipped, and the rest is read or written.
//
// GUI thread only.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The key of XorScrambleText for "OPUTPassEx".
inline constexpr std::uint8_t UTPasswordKey = 0x5A;

// Longest device moniker that the key keeps for one audio renderer.
inline constexpr int AudioDeviceCodeLimit = 2048;
// Most renderer pairs read, whatever "AudioDeviceCount" says.
inline constexpr int AudioDeviceLimit = 1000;

// The folder written for an empty NavDataPathEx: the built-in navigation skin, relative to the
// skin folder.
inline constexpr char DefaultNavSkinFolder[] = "Panes/";

// One step of a save: a value written (Name, Type, Data) or, with Delete, a value removed.
struct TSettingWrite {
    QByteArray Name;
    DWORD Type = 0;
    QByteArray Data;
    bool Delete = false;
};

// Reads every catalogue row in reading order ("Version" first; the renderer pairs right after
// "AudioDeviceCount"; the position presets after "OPCMDefAudioIndex"; the modes and the window
// state last). A key that does not exist leaves every default and only runs the apply hook of
// "OPMWReversed" (the wheel menus are built in any case). One registry batch.
void LoadSettingsFromKey();

// What SaveSettingsToKey writes, in order: "Version" 220, "QVVersion" 800, every catalogue row
// that is written (collect hooks run here), "OPStayOnTop", then the values of LoadExtraSettings
// but "APPFullScreen". A renderer whose moniker cannot be kept (empty, or longer than
// AudioDeviceCodeLimit) has its "AudioDeviceCode" + i removed rather than left stale.
QList<TSettingWrite> SettingWrites();

// Creates the key when missing and writes SettingWrites() in one registry batch. A key that
// cannot be created skips the save silently.
void SaveSettingsToKey();

// Reads the seven values of the extra table with OSDSuppressed set.
void LoadExtraSettingsFromKey();

// Reads "OPStayOnTop" with OSDSuppressed set; the row's apply hook re-applies stay-on-top when
// it was found and OPStayOnTop is on.
void RestoreStayOnTopFromKey();

// At the end of a close: "QVClosedOK" = 1; with OPDisableAutoPlay on, "QVClosedAutoRun" moves
// into AutoRunHeld (-1 when missing) and is removed.
void MarkCleanShutdownInKey();

// After the settings were read at start: removes "QVClosedOK". True when it was there (the last
// run closed normally).
bool CheckCleanShutdownInKey();

// The stored form of a list setting: the entries joined by separator. Entries are kept unchanged
// unless they hold the separator or U+001B; those two characters are written as U+001B "s" and
// U+001B U+001B, so that no entry splits or merges on the way back.
QString JoinSettingList(const QStringList& list, QChar separator);
// The inverse: clears list and fills it with the entries of text.
void SplitSettingList(const QString& text, QChar separator, QStringList& list);
