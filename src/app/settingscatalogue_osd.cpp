/*
 * Lists the fifth part's rows: control-bar placement, screen saver and guard, skip and seek
 * amounts, preferred streams, orbiting, the OSD and its font, and aspect-ratio choices. The skip,
 * jump and seek amounts are NumberText rows, held as decimal text and stored as a number. The OSD
 * font's colour, size, character set, bold and italic live in variables that hooks move to the
 * font. The character set keeps only its low byte, so a stored 511 reads as 255.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Control bar, screen saver, seeking, streams and OSD.
constexpr TSettingRow OSDSettingsRows[] = {
    Number(SETTING(CBarMargins), 15),
    Number(SETTING(CBarYOfs), 15),
    Number(SETTING(CBarFixedWidth), 600),
    Flag(SETTING(OPCBarFixed), false),
    Flag(SETTING(OPEnableScreenSaver), true),
    Number(SETTING(OPSSModeEx), 0),
    Flag(SETTING(OPSSInfo), true),
    Flag(SETTING(OPSSTime), true),
    Flag(SETTING(OPSSStreamers), false),
    Number(SETTING(OPSSSlideShow), 15),
    Number(SETTING(OPSSTransSpeed), 32),
    Number(SETTING(OPSSTransType), 0),
    Flag(SETTING(OPScreenSaverLight), true),
    Flag(SETTING(OPScreenSaveOnAudio), false),
    Number(SETTING(OPScreenSaverSec), 1800),
    Number(SETTING(OPScreenSaverArea), 0),
    Flag(SETTING(OPBlankMonitors), false),
    Flag(SETTING(OPGuardDog), false),
    Flag(SETTING(OPGDogExec), false),
    Flag(SETTING(OPGDogRestart), true),
    Number(SETTING(OPGuardDogTimeout), 30),
    Number(SETTING(OPFSMonitor), -1),
    NumberText(SETTING(OPSecondSkip), "5"),
    NumberText(SETTING(OPSecondJump), "20"),
    NumberText(SETTING(OPSecondSeek), "120"),
    Number(SETTING(OPMediaRates), 3),
    Flag(SETTING(OPSecondSkipMod), false),
    Number(SETTING(OPSideshowDelay), 0),
    Number(SETTING(OPSubRender), 0),
    Flag(SETTING(OPVSStopFFDShow), true),
    Flag(SETTING(OPNSStopFFDShow), true),
    Flag(SETTING(OPMediaSubOff), false),
    Flag(SETTING(OPPrefSubEnabled), false),
    Number(SETTING(OPPrefSubStream), -1),
    Number(SETTING(OPPrefSubLCID), 0),
    Flag(SETTING(OPPrefAudEnabled), false),
    Number(SETTING(OPPrefAudLCID), 0),
    Number(SETTING(OPPrefAudStream), -1),
    Flag(SETTING(OPVideoOrbiting), false),
    Number(SETTING(OPOrbitLeft), 0),
    Number(SETTING(OPOrbitRight), 0),
    Number(SETTING(OPOrbitUp), 0),
    Number(SETTING(OPOrbitDown), 0),
    Number(SETTING(OPOrbitSpeed), 1),
    Number(SETTING(OPHideCBar), 3),
    Number(SETTING(OPHideMouse), 3),
    Number(SETTING(OPMouseJudder), 2),
    Number(SETTING(OPMediaCloseDelay), 0),
    Number(SETTING(OPKeyboardMove), 5),
    Number(SETTING(OPVidMoveType), 0),
    Number(SETTING(OPVolChange), 5),
    Flag(SETTING(OPOSDEnable), true),
    Flag(SETTING(OPOSDOutline), true),
    Flag(SETTING(OPOSDTransparent), false),
    Flag(SETTING(OPOSDNoSkin), false, sfApplyAlways, TSettingRule::NoSkinClearsTransparent),
    Number(SETTING(OPOSDPosition), 1),
    // OSDFont bold
    Flag(SETTING(OPOSDBold), true, 0, TSettingRule::BoldClearsStyle),
    // OSDFont italic
    Flag(SETTING(OPOSDItalics), false, sfOnlyOn),
    Number(SETTING(OPOSDOffset), 15),
    Number(SETTING(OPOSDVisible), 2),
    Number(SETTING(OPOSDFontEnlarge), 4),
    // apply: colour of the OSD and OSD chapter windows
    Number(SETTING(OSDDisplayPanelColor), 18432),
    // OSDFont colour
    Number(SETTING(OSDDisplayPanelFontColorEx), 0xFFFFFF),
    // OSDFont size
    Number(SETTING(OSDDisplayPanelFontSize), 12),
    // OSDFont character set
    Number(SETTING(OSDDisplayPanelFontChar), 1, 0, TSettingRule::LowByte),
    // apply: tick item (value) of the six aspect-ratio submenus
    Number(SETTING(OPAspectRatio), 2),
    Number(SETTING(OPARStretchLimit), 0),
    Number(SETTING(OPARAnaRelative), 0),
    Flag(SETTING(OPARRestrictToHeight), false),
    Flag(SETTING(OPARSrcRelative), false),
    Flag(SETTING(OPAutoFixAR), true),
    Flag(SETTING(OPARMatroska), false),
};

} // namespace

// Row order carries two rules. OPOSDTransparent is read before OPOSDNoSkin, whose rule turns it
// off when OPOSDNoSkin is off after reading; a later Transparent row would undo that. OPOSDBold,
// when not 1, clears the font's whole style. OPOSDItalics comes after it and can then only set
// italic on, since sfOnlyOn lets only a stored low byte 1 change it.
std::span<const TSettingRow> OSDSettings() {
    // Fifth part in reading order; the span covers the whole static array.
    return OSDSettingsRows;
}
