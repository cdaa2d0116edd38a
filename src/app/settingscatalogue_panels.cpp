/*
 * Lists the seventh part's rows: navigation-panel behaviour, playlist colours and look, the
 * navigation, tag, time-line and playlist fonts, display-resolution choices, tracking options and
 * port, the DVD aspect-ratio presets and the Blu-ray options. Font values are split over separate
 * rows (character set, size or height, style, tag colour), held in variables that hooks move to
 * each font, as the comments beside the rows name. A character set keeps only the low byte. A
 * style keeps only bit 0 (bold) and bit 1 (italic): a stored 3 gives bold italic, and a stored 5
 * gives bold alone.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Navigation panels, playlist look, fonts, downloads and DVD aspect presets.
constexpr TSettingRow PanelSettingsRows[] = {
    Number(SETTING(OPNavSort), 0),
    Number(SETTING(StationNavItemIndex), 0),
    // TagFont colour
    Number(SETTING(OPTAGColorLeft), 0xC0E0E0),
    Number(SETTING(OPPLBackgroundColor), 10461087),
    Number(SETTING(OPPLForegroundColor), 0),
    Number(SETTING(OPPLHighlightColor), 16777215),
    Number(SETTING(OPPLSelBGColor), 16748288),
    Number(SETTING(OPPLSelBorderColor), 14642944),
    Number(SETTING(OPPLSelFGColor), 0),
    Number(SETTING(OPPLBorderColor), 7303023),
    Number(SETTING(OPPLScrollBGColor), 9408399),
    Number(SETTING(OPPLScrollFaceColor), 12632256),
    Number(SETTING(OPPLScrollDarkColor), 9408399),
    Number(SETTING(OPPLScrollLightColor), 15724527),
    Flag(SETTING(OPResEnable), false),
    Number(SETTING(OPResWidth), 640),
    Number(SETTING(OPResHeight), 480),
    Number(SETTING(OPResBits), 32),
    Number(SETTING(OPResRefresh), 85),
    Flag(SETTING(OPResInterlaced), false),
    // NavFont character set
    Number(SETTING(OPNavFontCharset), 1, 0, TSettingRule::LowByte),
    // TagFont character set
    Number(SETTING(OPID3FontCharset), 1, 0, TSettingRule::LowByte),
    // PlayListFont character set
    Number(SETTING(OPPLFontCharset), 1, 0, TSettingRule::LowByte),
    // NavFont size
    Number(SETTING(OPNavFontSize), 12),
    // TimeLinePosFont size
    Number(SETTING(OPTLPosFontSize), 12),
    // TagFont size
    Number(SETTING(OPTAGFontSize), 9),
    // PlayListFont height
    Number(SETTING(OPPLFontHeight), -12),
    Flag(SETTING(OPPLOverrideSkin), false),
    Flag(SETTING(OPPLOverrideFont), false),
    // apply: copied into the playlist's list control
    Flag(SETTING(OPPLUseTitle), true),
    Flag(SETTING(OPPLFollowPlaying), false),
    // property of the playlist's list control
    Flag(SETTING(OPPLShowSearch), false),
    // property of the playlist's list control
    Flag(SETTING(OPPLHideExt), false),
    // PlayListFont style
    Number(SETTING(OPPLFontStyle), 0, 0, TSettingRule::StyleBits),
    // NavFont style
    Number(SETTING(OPNavFontStyle), 1, 0, TSettingRule::StyleBits),
    // TimeLinePosFont style
    Number(SETTING(OPTLPosFontStyle), 0, 0, TSettingRule::StyleBits),
    // TagFont style
    Number(SETTING(OPID3FontStyle), 1, 0, TSettingRule::StyleBits),
    Flag(SETTING(OPNavSafeMode), false),
    Flag(SETTING(OPNavNoMainNav), false),
    Flag(SETTING(OPNavNoFuncMenu), false),
    Flag(SETTING(OPNavKeySearch), true),
    Flag(SETTING(OPNavLimitSearch), false),
    Flag(SETTING(OPNavShowExt), true),
    Flag(SETTING(OPNavShowSize), false),
    Flag(SETTING(OPNavShowSub), false),
    Flag(SETTING(OPNavShowArch), true),
    Flag(SETTING(OPNavShowAllFiles), false),
    Flag(SETTING(OPNavShowHidden), false),
    Flag(SETTING(OPNavCloseOnNew), true),
    Flag(SETTING(OPNavRecycle), true),
    Flag(SETTING(OPNavOverwrite), false),
    Flag(SETTING(OPNavMediaFolders), true),
    Flag(SETTING(OPNavPlayAllDir), true),
    Flag(SETTING(OPNavHighlightSeen), false),
    Flag(SETTING(OPNavNoFilterPage), true),
    Flag(SETTING(OPNavVideoPause), true),
    Flag(SETTING(OPNavCloseRight), false),
    Flag(SETTING(OPNavInfoKeyReroute), false),
    Flag(SETTING(OPNavNoUnselect), false),
    Flag(SETTING(OPNavAlphaBlend), false),
    Number(SETTING(OPNavAlphaBlendLevel), 85),
    Flag(SETTING(OPNavDisableAccel), false),
    Flag(SETTING(OPNavNoChapPlayList), false),
    Flag(SETTING(OPNavDirSortFirst), true),
    Flag(SETTING(OPNavPlayAllIncSub), true),
    Flag(SETTING(OPNavLeftUpDir), false),
    Number(SETTING(OPNavScreenCoverage1), 100),
    Number(SETTING(OPNavMargin), 0),
    Number(SETTING(OPNavAutoClose), 10),
    Flag(SETTING(OPNavAutoCloseEnable), false),
    Number(SETTING(OPQSearchMinChar), 3),
    Number(SETTING(OPNavSearchType), 1),
    Number(SETTING(OPKeySearchTO), 2500),
    Number(SETTING(OPNavScrollAccel), 3),
    Number(SETTING(OPNavScrollTimeOut), 300),
    Number(SETTING(OPNavScreenPosition), 4),
    Number(SETTING(OPNavMainInterfaces), 240638),
    Flag(SETTING(OPeMuleTracking), false),
    Flag(SETTING(OPUTTracking), false),
    Number(SETTING(OPUTPort), 8080),
    Number(SETTING(OPPresetControl), 0),
    Number(SETTING(OPCMControl), 0),
    Number(SETTING(OPSCMControl), 0),
    Flag(SETTING(OPDVDAutoAREnable), false),
    Flag(SETTING(OPDVDAutoARStopPresetEx), false),
    Number(SETTING(OPDVDAutoARStopValue), 0),
    Flag(SETTING(OPDVD43FFPos), false),
    Flag(SETTING(OPDVD169LBPos), false),
    Flag(SETTING(OPDVD169AnaPos), false),
    Flag(SETTING(OPDVD43FFBlank), false),
    Flag(SETTING(OPDVD169LBBlank), false),
    Flag(SETTING(OPDVD169AnaBlank), false),
    Flag(SETTING(OPDVD43FFAR), false),
    Flag(SETTING(OPDVD169LBAR), false),
    Flag(SETTING(OPDVD169AnaAR), false),
    Number(SETTING(OPDVD43FFPosIndex), 0),
    Number(SETTING(OPDVD169LBPosIndex), 0),
    Number(SETTING(OPDVD169AnaPosIndex), 0),
    Number(SETTING(OPDVD43FFBlankIndex), 0),
    Number(SETTING(OPDVD169LBBlankIndex), 0),
    Number(SETTING(OPDVD169AnaBlankIndex), 0),
    Number(SETTING(OPDVD43FFARIndex), 2),
    Number(SETTING(OPDVD169LBARIndex), 2),
    Number(SETTING(OPDVD169AnaARIndex), 2),
    Flag(SETTING(OPDVDStartAREnable), false),
    Flag(SETTING(OPDVDStartPos), false),
    Flag(SETTING(OPDVDStartBlank), false),
    Flag(SETTING(OPDVDStartAR), false),
    Number(SETTING(OPDVDStartPosIndex), 0),
    Number(SETTING(OPDVDStartBlankIndex), 0),
    Number(SETTING(OPDVDStartARIndex), 2),
    Number(SETTING(OPDVDParentalLevel), 0),
    Flag(SETTING(OPBluRayAddToPL), true),
    Number(SETTING(OPBluRayAddMin), 21),
    Flag(SETTING(OPBluRayHDContent), true),
    Number(SETTING(OPBluRayHDMin), 21),
    Number(SETTING(OPFileNavDrive), 0),
};

} // namespace

// Seventh part in reading order, after GraphSettings and before BlockSettings. Each row is built
// in a constant expression from the address of a variable in settingvars.h, which the language
// allows only because those variables have static storage. No row here carries a flag, so none is
// gated, kept when empty or left unwritten. The only rules are LowByte and StyleBits, and apart
// from the hooked rows (the playlist control and the fonts) each value just fills its variable,
// such as OPUTPort, with 8080 as its declared default.
std::span<const TSettingRow> PanelSettings() {
    // The span's length comes from the array, so rows added or removed above change it with no
    // count to update, and it stays valid for the whole program.
    return PanelSettingsRows;
}
