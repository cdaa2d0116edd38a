/*
 * Lists the fourth part's rows: DVD playback and language choices, key and mouse-click
 * assignments, start mode and the WM renderer options. Rows such as OPSpace and OPCustSpace, or
 * OPLeftClickEx and OPLeftClickCustom, sit side by side, each a separate Number with its own
 * default. OPShrinkSize, the last row, turns a stored 0 into 1 and keeps any other stored value,
 * so reading the key never puts 0 into its variable; its declared default is 10.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// DVD playback, keys, clicks and start mode.
constexpr TSettingRow DVDKeySettingsRows[] = {
    Number(SETTING(OPZoomLevel), 100),
    Number(SETTING(OPDVDIncRates), 2),
    Flag(SETTING(OPDVDMaintainAudio), false),
    Flag(SETTING(OPOnDVDExecWait), false),
    Flag(SETTING(OPDVDMenuEnable), false),
    Number(SETTING(OPDVDMenuLanguage), 1),
    Flag(SETTING(OPDVDSubEnable), false),
    Number(SETTING(OPDVDSubLanguage), 1),
    Flag(SETTING(OPDVDAudioEnable), false),
    Number(SETTING(OPDVDAudioLanguage), 1),
    Number(SETTING(OPDVDAudioType), 0),
    Number(SETTING(OPDVDAudioChannels), 5),
    Flag(SETTING(OPDVDCompensateAR), true),
    Flag(SETTING(OPDVDFirstBookmark), false),
    Flag(SETTING(OPDVDSavePosition), true),
    Flag(SETTING(OPDVDSPDialog), false),
    Flag(SETTING(OPDVDSPDlgHide), false),
    Flag(SETTING(OPDVDLimitLast), false),
    Flag(SETTING(OPDVDSaveDF), false),
    Flag(SETTING(OPDVDLoadDF), false),
    Flag(SETTING(OPDVDDisableSub), false),
    Flag(SETTING(OPDVDDisableCC), true),
    Flag(SETTING(OPDVDCCTrans), false),
    Flag(SETTING(OPDVDBruteColors), false),
    Flag(SETTING(OPDVDBGImage), true),
    Flag(SETTING(OPDVDAssumeMenu), false),
    Flag(SETTING(OPDVDScanCDOnly), true),
    Flag(SETTING(OPDVDDelayedSeek), true),
    Number(SETTING(OPDVDFilterMode), -1),
    Number(SETTING(OPMouseWheelEnabledEx), 1),
    Number(SETTING(OPShrinkType), 1),
    Number(SETTING(OPSpace), 0),
    Number(SETTING(OPCustSpace), 36),
    Number(SETTING(OPEnter), 6),
    Number(SETTING(OPCustEnter), 201),
    Number(SETTING(OPHorzArrows), 3),
    Number(SETTING(OPCustLeftArrow), 104),
    Number(SETTING(OPCustRightArrow), 199),
    Number(SETTING(OPVertArrows), 9),
    Number(SETTING(OPCustUpArrow), 129),
    Number(SETTING(OPCustDownArrow), 103),
    // apply: tick item (value) of the six zoom-axis submenus
    Number(SETTING(OPZoomAxis), 0),
    Number(SETTING(OPVideoAlign), 4),
    // apply: start-up flag for the first activation (1 to 4)
    Number(SETTING(OPStartDisplay), 0),
    Number(SETTING(OPStartMode), 0),
    // apply: copied into the playlist's list control
    Number(SETTING(OPTextSqueeze), 1),
    Flag(SETTING(OPWMAudioEnable), true),
    Flag(SETTING(OPWMPStream), true),
    Flag(SETTING(OPWMAC3Filter), false),
    Flag(SETTING(OPWMSPDIF), false),
    Number(SETTING(OPWMSpeakerConfig), 1),
    Number(SETTING(OPWMColorSpace), 0),
    Number(SETTING(OPWMVidRender), 2),
    Number(SETTING(OPControlBarAlign), 0),
    Number(SETTING(OPPlayComplete), 2),
    Number(SETTING(OPAutoDiscPlay), 0),
    Number(SETTING(OPAutoDiscDisplay), 0),
    Number(SETTING(OPAutoMediaDisplay), 0),
    Number(SETTING(OPLeftClickEx), 1),
    Number(SETTING(OPLeftClickCustom), 97),
    Number(SETTING(OPLeftDVDClickEx), 1),
    Number(SETTING(OPLeftDVDClickCustom), 97),
    Number(SETTING(OPMdlClickEx), 1),
    Number(SETTING(OPMdlClickCustom), 129),
    Number(SETTING(OPDblClickEx), 0),
    Number(SETTING(OPDblClickCustom), 104),
    Number(SETTING(OPLeftAltClickEx), 1),
    Number(SETTING(OPLeftCtrlClickEx), 1),
    Number(SETTING(OPRightClick), 1),
    Number(SETTING(OPRightClickCustom), 29),
    Number(SETTING(OPShrinkSize), 10, 0, TSettingRule::ZeroReadsAsOne),
};

} // namespace

// Fourth part in reading order, after BehaviourSettings and before OSDSettings. A row's apply hook
// acts only if SetSettingHooks attached it before the load. Without their hooks, OPZoomAxis,
// OPStartDisplay and OPTextSqueeze only fill their variables and leave the submenus, the start-up
// flag and the playlist control untouched.
std::span<const TSettingRow> DVDKeySettings() {
    // The returned span covers every row of the array, its length following the initializer, and
    // it stays valid because the array has static storage.
    return DVDKeySettingsRows;
}
