/*
 * Lists the eighth part's rows: colour-control reals, the EQValue and OPOSDLock blocks, the two
 * button sets, the audio renderer list, renderer and DVD choices, and the position presets. Reals
 * are written as their 8 raw bytes, and a ByteBlock's Size is sizeof its variable, so changing a
 * variable's type changes the size that is stored and read. The renderer-count rules of
 * OPWMAudRender, CustDVDAudRender and OPCMDefAudioIndex come after the AudioRenderers row that
 * fills AudioRendererList. With three renderers listed, a stored 2 is taken and a stored 3 is not.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Colour controls, byte blocks, audio renderers and presets.
constexpr TSettingRow BlockSettingsRows[] = {
    Number(SETTING(OPMediaLibCatIndex), 0),
    Real(SETTING(OPOVRDefBrightness), 750),
    Real(SETTING(OPOVRDefContrast), 10000),
    Real(SETTING(OPOVRDefGamma), 1),
    Real(SETTING(OPOVRDefHue), 0),
    Real(SETTING(OPOVRDefSaturation), 10000),
    Real(SETTING(OPOVRBrightness), 750),
    Real(SETTING(OPOVRContrast), 10000),
    Real(SETTING(OPOVRGamma), 1),
    Real(SETTING(OPOVRHue), 0),
    Real(SETTING(OPOVRSaturation), 10000),
    Real(SETTING(OPVMRDefBrightness), 1),
    Real(SETTING(OPVMRDefContrast), 1),
    Real(SETTING(OPVMRDefGamma), 0),
    Real(SETTING(OPVMRDefHue), 0),
    Real(SETTING(OPVMRDefSaturation), 1),
    Real(SETTING(OPVMRBrightness), 1),
    Real(SETTING(OPVMRContrast), 1),
    Real(SETTING(OPVMRGamma), 0),
    Real(SETTING(OPVMRHue), 0),
    Real(SETTING(OPVMRSaturation), 1),
    Real(SETTING(OPFFDDefBrightness), 0),
    Real(SETTING(OPFFDDefContrast), 128),
    Real(SETTING(OPFFDDefGamma), 1),
    Real(SETTING(OPFFDDefHue), 0),
    Real(SETTING(OPFFDDefSaturation), 64),
    Real(SETTING(OPFFDBrightness), 0),
    Real(SETTING(OPFFDContrast), 128),
    Real(SETTING(OPFFDGamma), 1),
    Real(SETTING(OPFFDHue), 0),
    Real(SETTING(OPFFDSaturation), 64),
    Real(SETTING(OPOVExPercent), 2),
    Real(SETTING(OPPlayRateMAX), 4),
    Real(SETTING(OPPlayRateDiff), 0.1),
    // apply: TEQForm.ApplyBands
    ByteBlock(SETTING(EQValue)),
    ByteBlock(SETTING(OPOSDLock)),
    ButtonSet(SETTING(VisibleMediaButtons), sfVersionGated),
    ButtonSet(SETTING(VisibleDVDButtons), sfVersionGated),
    AudioRenderers("AudioDeviceCount"),
    Number(SETTING(OPWMAudRender), -1, 0, TSettingRule::BelowRendererCount),
    Number(SETTING(CustDVDAudRender), -1, 0, TSettingRule::BelowRendererCount),
    Number(SETTING(CustDVDNavFilter), 0, 0, TSettingRule::BelowSeven),
    Number(SETTING(CustDVDColorSpace), 0),
    Number(SETTING(CustDVDVidRender), 0),
    Number(SETTING(OPCMDefAudioIndex), -1, 0, TSettingRule::BelowRendererCount),
    // apply (also when none is stored): UpdatePositionPresetMenus
    PositionPresets(),
};

} // namespace

// Eighth part in reading order. The button sets are read only when "Version" is 220, and the
// position-preset group comes last, after OPCMDefAudioIndex, as the catalogue declares.
std::span<const TSettingRow> BlockSettings() {
    return BlockSettingsRows;
}
