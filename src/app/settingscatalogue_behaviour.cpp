/*
 * Lists, in reading order, the rows of the catalogue's third part: screen saver, files, tag
 * display and window behaviour. Most rows are plain Flag or Number rows, so loading and saving
 * need nothing beyond the row itself. A Flag comes from the stored number's low byte, so a stored
 * 257 reads as on. OPScreenSaver carries sfApplyAlways, so its apply hook also runs when the key
 * lacks the value; it then acts on whatever the variable holds, which is on until something sets
 * it. SETTING makes the variable's name the stored value's name, so renaming a variable also
 * renames its registry value.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Screen saver, files, tag display and window behaviour.
constexpr TSettingRow BehaviourSettingsRows[] = {
    // apply (also when missing): keep the system and display awake while on
    Flag(SETTING(OPScreenSaver), true, sfApplyAlways),
    Flag(SETTING(OPMoveMouse), false),
    Flag(SETTING(OPMoveMouseHide), false),
    Flag(SETTING(OPMouseAgroHide), true),
    Flag(SETTING(OPOverlayCover), false),
    Flag(SETTING(OPLoadDefFile), true),
    Flag(SETTING(OPSaveDefLocal), false),
    Flag(SETTING(OPDefFileReg), false),
    Flag(SETTING(OPExtAudio), false),
    Flag(SETTING(OPChapAutoSave), true),
    Flag(SETTING(OPOpenClears), true),
    Flag(SETTING(OPCmndClears), true),
    Flag(SETTING(OPAppendPlayNew), false),
    Flag(SETTING(OPStopCloses), false),
    Flag(SETTING(OPStopClosesPlayer), false),
    Flag(SETTING(OPRepeatDirPlay), true),
    Flag(SETTING(OPDirOpenImages), true),
    Flag(SETTING(OPPlayAsTopWindow), false),
    Flag(SETTING(OPLockPropertyPages), false),
    Flag(SETTING(OPSkipBadFiles), false),
    Flag(SETTING(OPAutoSaveDefFile), false),
    Flag(SETTING(OPSupportMTXChap), false),
    Flag(SETTING(OPSupportCUEChap), false),
    // apply: places bar of the file dialogs
    Flag(SETTING(OPShowPlaces), true),
    // apply: hints of the main, control-bar, playlist and equalizer windows
    Flag(SETTING(OPShowHints), true),
    Flag(SETTING(OPUpdateTitle), true),
    Flag(SETTING(OPBGImageEx), true),
    Flag(SETTING(OPNOPLVerify), false),
    Flag(SETTING(OPID3Enable), true),
    Flag(SETTING(OPID3AutoHide), false),
    Flag(SETTING(OPTAGDrawBG), true),
    Flag(SETTING(OPTAGDrawImage), true),
    Flag(SETTING(OPTAGFolderHide), false),
    Flag(SETTING(OPID3Outline), true),
    Number(SETTING(OPTAGColorRight), 14745599),
    Number(SETTING(OPTAGBGColor), 4210752),
    Number(SETTING(OPID3Pos), 5),
    Number(SETTING(OPID3HideTime), 30),
    Number(SETTING(OPID3FontEnlarge), 4),
    Number(SETTING(OPTAGMargin), 15),
    Number(SETTING(OPTAGLRSpace), 10),
    Number(SETTING(OPTAGBGOfs), 15),
    Number(SETTING(OPTAGBGOpacity), 40),
    Number(SETTING(OPOSDLockEnable), 1),
    Flag(SETTING(OPPopOverlay), false),
    Flag(SETTING(OPCBarPopOnPlay), false),
    Flag(SETTING(OPCBarPopOnPause), false),
    Flag(SETTING(OPCBarPopOnRewind), true),
    Flag(SETTING(OPDisableAutoPlay), true),
    Flag(SETTING(OPFolderImages), true),
    Flag(SETTING(OPFolderImgResize), true),
    Flag(SETTING(OPFolderImgFilter), true),
    Flag(SETTING(OPHideTaskBar), false),
    Flag(SETTING(OPRemainInScreen), false),
    Flag(SETTING(OPOSDFileName), false),
    Flag(SETTING(OPINShowVerInNameEx), true),
    Flag(SETTING(OPDetachCBar), false),
    Flag(SETTING(OPDisableCBar), false),
    Flag(SETTING(OPSourceSizeAR), false),
};

} // namespace

// Third of the catalogue's parts in reading order, between PlaybackSettings and DVDKeySettings;
// the rows keep the order they have here.
std::span<const TSettingRow> BehaviourSettings() {
    // The span takes its length from the array, so adding a row needs no count. It stays valid for
    // the whole program because the array has static storage.
    return BehaviourSettingsRows;
}
