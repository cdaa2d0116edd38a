/*
 * Declares the playback, remote-control and display part of the settings catalogue as a constant
 * table of rows. Each row is built by Flag or Number from a SETTING name and its default value.
 * PlaybackSettings hands the table out as a read-only span. The loader and writer walk such spans
 * row by row in the order given, so a row's place here fixes when its value is read and when its
 * hook runs relative to its neighbours. None of these rows carries a flag, so each one is both
 * read and written.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Playback, remote control and display.
constexpr TSettingRow PlaybackSettingsRows[] = {
    Flag(SETTING(OPAutoPlay), true),
    // apply: de-interlacing item of the six menus
    Flag(SETTING(OPDeInterlacing), false),
    Flag(SETTING(OPSharpen), false),
    Number(SETTING(OPSharpenValue), 20),
    Flag(SETTING(OPAutoPlayNextFile), true),
    Flag(SETTING(OPEnableHideCBar), true),
    Flag(SETTING(OPHideCBarPause), true),
    Flag(SETTING(OPCBarInstantHide), false),
    Flag(SETTING(OPCBarButtonHidden), false),
    Flag(SETTING(OPEnableHideMouse), true),
    Flag(SETTING(OPTCPEnable), false),
    Number(SETTING(OPTCPPort), 4769),
    Flag(SETTING(OPLCDEnable), false),
    Flag(SETTING(OPWebEnable), false),
    Number(SETTING(OPWebPort), 4768),
    // the six screen-magnet components; collect: the main window's
    Flag(SETTING(OPEnableScreenSnap), false),
    // snap distance of the six screen-magnet components
    Number(SETTING(OPScreenSnap), 10),
    Flag(SETTING(OPEnableMediaPos), true),
    Flag(SETTING(OPMediaPosEx), true),
    Flag(SETTING(OPRestoreMediaVolume), false),
    Flag(SETTING(OPRestoreAudioVolume), false),
    Flag(SETTING(OPMediaHistoryDate), true),
    Flag(SETTING(OPMediaPosShort), true),
    Flag(SETTING(OPDisableMediaPosAudio), true),
    Number(SETTING(OPMediaPosDays), 30),
    Number(SETTING(OPMediaPosMin), 10),
    Flag(SETTING(OPAutoShowBar), false),
    Flag(SETTING(OPAutoShowBottom), true),
    Flag(SETTING(OPAutoShowTop), false),
    Flag(SETTING(OPAutoSize), false),
    Flag(SETTING(OPINAutoSizeHeight), false),
    Flag(SETTING(OPAutoSizeAR), false),
    Flag(SETTING(OPForceFullscreen), false),
    Number(SETTING(OPCBarPos), 2),
    Flag(SETTING(OPCBarRelative), false),
    Flag(SETTING(OPCBarFitsScreen), false),
    Flag(SETTING(OPOSDRelative), false),
    Flag(SETTING(OPOSDFitsScreen), false),
    Flag(SETTING(OPCBarSeekVis), true),
    Flag(SETTING(OPShowPlayState), false),
    Flag(SETTING(OPShowTime), true),
    Flag(SETTING(OPShowTimeTotal), true),
    Flag(SETTING(OPShowTimeRemain), false),
    Flag(SETTING(OPShowFileName), false),
    Flag(SETTING(OPShowResolution), false),
    Flag(SETTING(OPShowCurrentTime), false),
    Flag(SETTING(OPShowTimeIdle), true),
    Flag(SETTING(OPLimitAutoShow), true),
    Flag(SETTING(OPAlwaysOnAudio), false),
    Flag(SETTING(OPEscQuit), true),
    Flag(SETTING(OPDeleteKey), true),
    Flag(SETTING(OPINCenterInitial), false),
    Flag(SETTING(OPINAutoAudioMode), false),
    Flag(SETTING(OPINAutoMediaMode), false),
    Flag(SETTING(OPAudioOnTop), false),
    Flag(SETTING(OPINLockedOptions), true),
    Flag(SETTING(OPPassword), false),
    Flag(SETTING(OPCheckMonitor), true),
    Flag(SETTING(OPSeekPosHint), false),
    Flag(SETTING(OPCenterZoom), false),
    Flag(SETTING(OPCenterLoad), false),
    Flag(SETTING(OPCenterListZoom), false),
    Flag(SETTING(OPTLProgress), false),
    Number(SETTING(OPTLProgressType), 0),
    Flag(SETTING(OPMultiInstances), false),
    Flag(SETTING(OPAutoUpdate), true),
    Number(SETTING(OPAutoUpdateTS), 0),
    // apply: SetRandomPlayState; collect: its state
    Flag(SETTING(OPRandomPlay), false),
    Flag(SETTING(OPSeamless), false),
    // apply: SetLoopPlayState; collect: its state
    Flag(SETTING(OPLoopCurrent), false),
    Flag(SETTING(OPFastPlay), false),
    Flag(SETTING(OPMuteOnSeek), false),
    Flag(SETTING(OPResetRate), true),
    Flag(SETTING(OPPauseRate), true),
    Flag(SETTING(OPPauseFrameAdv), true),
    Flag(SETTING(OPRemPlayList), true),
    Flag(SETTING(OPRemPLItem), true),
};

} // namespace

// The array has static storage, so the returned span stays valid for the whole run and callers
// never copy or free it. Its length comes from the array itself, so adding or removing a row above
// needs no change here. Only the order of the rows matters to the loading and writing passes that
// consume it.
std::span<const TSettingRow> PlaybackSettings() {
    return PlaybackSettingsRows;
}
