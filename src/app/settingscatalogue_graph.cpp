/*
 * Lists the sixth part's rows: graph and renderer options, the equalizer, TV and magnet states,
 * the mouse-wheel modes, zoom, blanking, overlay and capture options, and process priority. Rows
 * whose value belongs to a state kept by a setter (the four states and the zoom values) still keep
 * a variable of the same name. The apply hook passes that variable on, and the collect hook
 * refills it before a save, so a load followed by a save writes back what was read. ZoomWidth and
 * ZoomHeight keep the sign and cap the magnitude: a stored 20000 reads as 16383, and -20000 as
 * -16383.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Graph options, renderers, mouse wheel, zoom and capture.
constexpr TSettingRow GraphSettingsRows[] = {
    Number(SETTING(OPApplyFilters), 0),
    Flag(SETTING(OPVMR9ScaleFix), false),
    Flag(SETTING(OPVMR9FlipH), false),
    Flag(SETTING(OPVMR9FlipV), false),
    Flag(SETTING(OPQVFilter), true),
    // apply: SetEqState; collect: its state
    Flag(SETTING(OPEQEnabled), false),
    // apply: SetTVState; collect: its state
    Flag(SETTING(OPTVMode), false),
    // apply: SetPlMagnetState; collect: its state
    Flag(SETTING(OPPLMagnet), false),
    // apply: SetEqMagnetState; collect: its state
    Flag(SETTING(OPEQMagnet), true),
    Flag(SETTING(OPEQRange20), false),
    Flag(SETTING(OPVolCombinePreAmp), false),
    Flag(SETTING(OPQuickTimeActiveX), false),
    Flag(SETTING(OPFTFlashActiveX), true),
    Number(SETTING(OPFirstFlashFrame), 2),
    Flag(SETTING(OPFTFlashInteractivity), false),
    Flag(SETTING(OPFTHTMLInteractivity), false),
    Flag(SETTING(OPFTQTInteractivity), false),
    Flag(SETTING(OPInternalJPEG), true),
    Flag(SETTING(OPVMR7Overlay), true),
    Flag(SETTING(OPVMR7NonMixing), false),
    Flag(SETTING(OPVMRYUVMixing), false),
    Flag(SETTING(OPPreventVMRAR), true),
    Flag(SETTING(OPDVDNoQVFilter), true),
    Flag(SETTING(OPDVDHideUnregFilters), true),
    Flag(SETTING(OPAVIIncomplete), true),
    // apply (also when missing): InstallFileShareHook while on
    Flag(SETTING(OPOpenLocked), true, sfApplyAlways),
    Flag(SETTING(OPReloadStream), false),
    Flag(SETTING(OPVMR9Exclusive), false),
    Flag(SETTING(OPEVRMonitorSpan), false),
    Flag(SETTING(OPEVRNonLinear), false),
    Flag(SETTING(OPFixVidWinMove), true),
    Flag(SETTING(OPFFDSharpness), true),
    Flag(SETTING(OPFFDDeInterlace), true),
    Flag(SETTING(OPMediaHideCC), true),
    Flag(SETTING(OPMediaCCEnabled), false),
    Number(SETTING(OPSubSynchMS), 100),
    Flag(SETTING(OPCMEnableEx), true),
    Flag(SETTING(OPCMIndirect), false),
    Flag(SETTING(OPCMIgnoreRenderers), false),
    Flag(SETTING(OPCMShowError), false),
    Flag(SETTING(OPCMFallback), true),
    Number(SETTING(OPCMDefRenderer), 1),
    Flag(SETTING(OPMWZoom), true),
    Flag(SETTING(OPMWZoomWidth), true),
    Flag(SETTING(OPMWZoomHeight), true),
    Flag(SETTING(OPMWSkip), true),
    Flag(SETTING(OPMWJump), true),
    Flag(SETTING(OPMWSeek), true),
    Flag(SETTING(OPMWVolume), true),
    Flag(SETTING(OPMWFrameMove), true),
    Flag(SETTING(OPMWPlayRate), true),
    Flag(SETTING(OPMWTrack), true),
    Flag(SETTING(OPMWChapter), true),
    Flag(SETTING(OPMWVidVert), true),
    Flag(SETTING(OPMWVidHorz), true),
    Flag(SETTING(OPMWCustom), false),
    // apply (also when missing): BuildWheelModeMenus
    Flag(SETTING(OPMWReversed), false, sfApplyAlways),
    // apply: tick the stored item of the six wheel menus when not negative
    Number(SETTING(OPMouseWheel), 0, 0, TSettingRule::BelowWheelModeCount),
    Number(SETTING(OPMWCustomUpEx), 29),
    Number(SETTING(OPMWCustomDownEx), 30),
    Number(SETTING(OPMWCustomLeft), 15),
    Number(SETTING(OPMWCustomRight), 14),
    Number(SETTING(OPMouseTilt), 1),
    // TMainForm.SetZoomXOfs / GetZoomXOfs
    Number(SETTING(ZoomXOfs), 0),
    // TMainForm.SetZoomYOfs / GetZoomYOfs
    Number(SETTING(ZoomYOfs), 0),
    // TMainForm.SetZoomWidth / GetZoomWidth
    Number(SETTING(ZoomWidth), 0, 0, TSettingRule::ZoomLimit),
    // TMainForm.SetZoomHeight / GetZoomHeight
    Number(SETTING(ZoomHeight), 0, 0, TSettingRule::ZoomLimit),
    Number(SETTING(BlankTop), 60),
    Number(SETTING(BlankBottom), 60),
    Number(SETTING(BlankLeft), 0),
    Number(SETTING(BlankRight), 0),
    Number(SETTING(BGColor), 0),
    Flag(SETTING(OPOVEnable), false),
    Flag(SETTING(OPOVUseFFDShow), true),
    Flag(SETTING(OPOVPrefFFDShow), false),
    Flag(SETTING(OPOVRestore), false),
    Number(SETTING(OPAutoSegmentModeEx), 0),
    Number(SETTING(OPFrameCapMode), 0),
    Flag(SETTING(OPArchAllowAnywhere), false),
    Flag(SETTING(OPArchOnlyShowFirst), false),
    Flag(SETTING(OPArchHideWin), true),
    Flag(SETTING(OPExecEventsWait), true),
    Flag(SETTING(OPAnyFolderImage), true),
    Flag(SETTING(OPDefFolderImageAR), false),
    Flag(SETTING(OPVerifyFileExists), false),
    // apply: TMainForm.SetProcessPriority for any value but 2
    Number(SETTING(OPPriorityEx), 2),
};

} // namespace

// Row order matters within this part. OPMWReversed's apply hook, which runs even when the value is
// missing, builds the wheel-mode menus. The OPMouseWheel row after it ticks an item of those
// menus, and it takes its value only below the count of enabled wheel modes; the OPMW flags above
// are read before it. OPOpenLocked and OPPriorityEx also act through apply: the file-share hook is
// installed while OPOpenLocked is on, which is its default, and the priority is set for any value
// but the default 2.
std::span<const TSettingRow> GraphSettings() {
    // Sixth part in reading order; the span covers the whole static array and so stays valid for
    // the program.
    return GraphSettingsRows;
}
