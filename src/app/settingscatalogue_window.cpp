#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Window geometry, volume and modes (read first).
constexpr TSettingRow WindowSettingsRows[] = {
    LayoutVersion("Version"),
    Number(SETTING(HibernateDelay), 2000, sfNeverWritten),
    Number(SETTING(OPOptionsMode), 1),
    Number(SETTING(OPRSBackBuffers), 1, sfNeverWritten),
    Number(SETTING(OPRSSwapMode), 1, sfNeverWritten),
    Number(SETTING(OPRSVSync), 1, sfNeverWritten),
    // main window: left edge; collect: restored rectangle when maximised
    Number(SETTING(WinLeft), 0),
    // main window: top edge; collect as WinLeft
    Number(SETTING(WinTop), 0),
    Number(SETTING(ChapWinLeft), 0),
    Number(SETTING(ChapWinTop), 0),
    Number(SETTING(ChapWinWidth), 340),
    Number(SETTING(ChapWinHeight), 300),
    Number(SETTING(OptionsWinLeft), 2147483647),
    Number(SETTING(OptionsWinTop), 2147483647),
    Number(SETTING(OptionsIndex), 0),
    Number(SETTING(OptionsSIndex), 0),
    // collect: playlist window position when visible
    Number(SETTING(PlayListLeft), 2147483647),
    // collect: playlist window position when visible
    Number(SETTING(PlayListTop), 2147483647),
    Number(SETTING(PlayListCLeft), 0),
    Number(SETTING(PlayListCTop), 0),
    Number(SETTING(PlayListCW), 388),
    Number(SETTING(PlayListCH), 400),
    Number(SETTING(PlayListCMode), 0),
    // collect: equalizer window position when visible
    Number(SETTING(EQLeft), 2147483647),
    // collect: equalizer window position when visible
    Number(SETTING(EQTop), 2147483647),
    // collect: equalizer window visibility
    Flag(SETTING(EQVis), false, sfOnlyOn),
    // apply: TEQForm.ApplyPreAmp
    Number(SETTING(EQPreAmp), 100, 0, TSettingRule::PreAmpHeld),
    Number(SETTING(SceneCutLeft), 0),
    Number(SETTING(SceneCutTop), 0),
    Flag(SETTING(DisableSceneCut), false),
    Flag(SETTING(InverseSceneCut), false),
    Number(SETTING(RadioWinLeft), 0),
    Number(SETTING(RadioWinTop), 0),
    Number(SETTING(RadioWidth), 350),
    Number(SETTING(RadioHeight), 280),
    Flag(SETTING(AdvancedFilterConfigMode), false),
    Number(SETTING(SkinWinLeft), 0),
    Number(SETTING(SkinWinTop), 0),
    Number(SETTING(SkinWidth), 381),
    Number(SETTING(SkinHeight), 400),
    Number(SETTING(SkinTintRed), 0),
    Number(SETTING(SkinTintGreen), 0),
    Number(SETTING(SkinTintBlue), 0),
    Number(SETTING(NavTintRed), 0),
    Number(SETTING(NavTintGreen), 0),
    Number(SETTING(NavTintBlue), 0),
    Number(SETTING(NavListSize), 0),
    Flag(SETTING(AnimatedButtonsEx), true),
    Flag(SETTING(SaveSkinPos), false),
    // playlist window width; collect: pre-maximise rectangle when maximised
    Number(SETTING(PLWidth), 0),
    // playlist window height; collect as PLWidth
    Number(SETTING(PLHeight), 0),
    // collect: playlist window visibility
    Flag(SETTING(PlayListVis), false, sfOnlyOn),
    // collect: the control bar's current visibility
    Flag(SETTING(ControlBar), false, sfOnlyOn),
    Number(SETTING(nVolume), 75),
    // BalanceStep of CurrentMovie
    Number(SETTING(AudioBalance), 3),
    // apply: SetMuteState; collect: the mute state it keeps
    Number(SETTING(mVolume), 0),
    Number(SETTING(NavLastVisible), 1000),
    Flag(SETTING(NTFRestrictedUAC), true),
};

// Modes and window state (read last).
constexpr TSettingRow LastWindowSettingsRows[] = {
    // apply: start-up mark and TMainForm.DVDModeButtonClick; collect: current mode
    Flag(SETTING(OPDVDMode), false, sfOnlyOn),
    // apply: TMainForm.AudioModeButtonClick; collect: current mode
    Flag(SETTING(OPAudioMode), false, sfOnlyOn),
    Flag(SETTING(OPSaveWinState), false),
    // apply: start-up flag of the full-screen zoom; collect: maximised
    Flag(SETTING(WinState), false, sfWinStateGated),
    // collect: restored rectangle when maximised
    Number(SETTING(WinWidth), 2147483647, sfWinStateGated),
    // collect: restored rectangle when maximised
    Number(SETTING(WinHeight), 2147483647, sfWinStateGated),
};

} // namespace

std::span<const TSettingRow> WindowSettings() {
    return WindowSettingsRows;
}
std::span<const TSettingRow> LastWindowSettings() {
    return LastWindowSettingsRows;
}
