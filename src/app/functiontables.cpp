/*
 * Holds the three command tables, whose row index is the function number, and finds rows in them
 * by identifier or by index. Each row pairs a lower-case identifier with a group (fgControl,
 * fgContent or fgInterface), an English caption and a display caption. Before main runs, a static
 * initializer copies the English captions into the display captions and registers each table with
 * the language system under its own section. Each registration comes with two callbacks: one
 * replaces a row's display caption by index, the other puts every English caption back. Identifier
 * lookups scan the rows in order and ignore case. Index lookups check the bounds and return a
 * pointer into the table, which lives for the whole program.
 */
#include "app/functiontables.h"

#include "utilities/transunit.h"

#include <algorithm>

// Rows in function-number order. The comment after a row names the main-window method that
// handles it.
// clang-format off
std::array<TFnFunctionRecord, FnFunctionCount> FnFunctions = std::to_array<TFnFunctionRecord>({
    /*   0 */ {"fnplay", fgControl, "Play / Pause", nullptr}, // PlayButtonClick
    /*   1 */ {"fnpause", fgControl, "Pause", nullptr}, // PauseButtonClick
    /*   2 */ {"fnstop", fgControl, "Stop", nullptr}, // StopButtonClick
    /*   3 */ {"fnstoptofirst", fgControl, "Stop to First Track", nullptr}, // StopToFirstButtonClick
    /*   4 */ {"fnnextchapter", fgControl, "Go to Next Chapter (media mode) | Go to Next Bookmark (DVD mode)", nullptr}, // NextChapterButtonClick
    /*   5 */ {"fnprevchapter", fgControl, "Go to Previous Chapter (media mode) | Go to Previous Bookmark (DVD mode)", nullptr}, // PrevChapterButtonClick
    /*   6 */ {"fnnexttrack", fgControl, "Go to Next Track (media mode) | Go to Next Chapter (DVD mode)", nullptr}, // NextTrackButtonClick
    /*   7 */ {"fnprevtrack", fgControl, "Go to Previous Track (media mode) | Go to Previous Chapter (DVD mode)", nullptr}, // PrevTrackButtonClick
    /*   8 */ {"fnnextframe", fgControl, "Step Forward (1 frame)", nullptr}, // NextFrameButtonClick
    /*   9 */ {"fnprevframe", fgControl, "Step Backward (1 frame)", nullptr}, // PrevFrameButtonClick
    /*  10 */ {"fnnextvid", fgContent, "Play Next media file in the current directory", nullptr}, // NextVidButtonClick
    /*  11 */ {"fnprevvid", fgContent, "Play Previous media file in the current directory", nullptr}, // PrevVidButtonClick
    /*  12 */ {"fnskipforward", fgControl, "Seek (Short) Forward a specified number of seconds", nullptr}, // SkipForwardButtonClick
    /*  13 */ {"fnskipbackward", fgControl, "Seek (Short) Backward a specified number of seconds", nullptr}, // SkipBackwardButtonClick
    /*  14 */ {"fnjumpforward", fgControl, "Seek (Medium) Forward a specified number of seconds", nullptr}, // JumpForwardButtonClick
    /*  15 */ {"fnjumpbackward", fgControl, "Seek (Medium) Backward a specified number of seconds", nullptr}, // JumpBackwardButtonClick
    /*  16 */ {"fnseekforward", fgControl, "Seek (Long) Forward a specified number of seconds", nullptr}, // SeekForwardButtonClick
    /*  17 */ {"fnseekbackward", fgControl, "Seek (Long) Backward a specified number of seconds", nullptr}, // SeekBackwardButtonClick
    /*  18 */ {"fnfastforward", fgControl, "Play in Fast Forward", nullptr}, // FastForwardButtonClick
    /*  19 */ {"fnrewind", fgControl, "Play in Reverse (rewind)", nullptr}, // RewindButtonClick
    /*  20 */ {"fnslowmotion", fgControl, "Play in Slow Motion", nullptr}, // SlowMotionButtonClick
    /*  21 */ {"fnhalfff", fgControl, "Play in Fast Forward (half speed)", nullptr}, // HalfFFButtonClick
    /*  22 */ {"fnhalfsm", fgControl, "Play in Slow Motion (half speed)", nullptr}, // HalfSMButtonClick
    /*  23 */ {"fnvolup", fgControl, "Volume (increase)", nullptr}, // VolUpButtonClick
    /*  24 */ {"fnvoldown", fgControl, "Volume (decrease)", nullptr}, // VolDownButtonClick
    /*  25 */ {"fnmute", fgControl, "Volume (mute ON/OFF)", nullptr}, // MuteButtonClick
    /*  26 */ {"fnabrepeat", fgControl, "AB-Repeat (start, stop and cancel)", nullptr}, // ABRepeatButtonClick
    /*  27 */ {"fnplayendcycle", fgContent, "'On Play Complete' (cycle modes)", nullptr}, // PlayEndCycleButtonClick
    /*  28 */ {"fnzoomaxis", fgInterface, "Zoom Axis Toggle (used with Zoom-In / Zoom-Out)", nullptr}, // ZoomAxisButtonClick
    /*  29 */ {"fnzoomin", fgInterface, "Zoom into video (enlarge video area)", nullptr}, // ZoomInButtonClick
    /*  30 */ {"fnzoomout", fgInterface, "Zoom out of video (shrink video area)", nullptr}, // ZoomOutButtonClick
    /*  31 */ {"fnzoominwidth", fgInterface, "Stretch video width", nullptr}, // ZoomInWidthButtonClick
    /*  32 */ {"fnzoomoutwidth", fgInterface, "Shrink video width", nullptr}, // ZoomOutWidthButtonClick
    /*  33 */ {"fnzoominheight", fgInterface, "Stretch video height", nullptr}, // ZoomInHeightButtonClick
    /*  34 */ {"fnzoomoutheight", fgInterface, "Shrink video height", nullptr}, // ZoomOutHeightButtonClick
    /*  35 */ {"fnzoom", fgInterface, "Zoom Mode (ON/OFF)", nullptr}, // ZoomButtonClick
    /*  36 */ {"fnfullscreen", fgInterface, "Fullscreen Mode (ON/OFF)", nullptr}, // FullScreenButtonClick
    /*  37 */ {"fnfitsource", fgInterface, "Resize video to the original source size", nullptr}, // FitSourceButtonClick
    /*  38 */ {"fnmax", fgInterface, "Maximize video/window to fullscreen", nullptr}, // MaxButtonClick
    /*  39 */ {"fnminimize", fgInterface, "Minimize Player", nullptr}, // MinimizeButtonClick
    /*  40 */ {"fnarcycle", fgInterface, "Aspect Ratio (cycle through modes)", nullptr}, // ARCycleButtonClick
    /*  41 */ {"fnrevarcycle", fgInterface, "Aspect Ratio (reverse cycle through modes)", nullptr}, // ARCycleRevButtonClick
    /*  42 */ {"fnbar", fgInterface, "Control Bar (show/hide)", nullptr}, // CBarButtonClick
    /*  43 */ {"fnosd", fgInterface, "On Screen Display (ON/OFF)", nullptr}, // OSDButtonClick
    /*  44 */ {"fnopen", fgContent, "Open File", nullptr}, // OpenButtonClick
    /*  45 */ {"fnopendir", fgContent, "Open Directory", nullptr}, // OpenDirButtonClick
    /*  46 */ {"fninfo", fgInterface, "Information Page (show/hide)", nullptr}, // InfoButtonClick
    /*  47 */ {"fnoptions", fgInterface, "Options Dialog (show)", nullptr}, // OptionsButtonClick
    /*  48 */ {"fnpresets", fgInterface, "Video Position Presets editor", nullptr}, // PresetsButtonClick
    /*  49 */ {"fnplaylist", fgInterface, "Playlist Editor (show/hide)", nullptr}, // PlayListButtonClick
    /*  50 */ {"fnchapter", fgInterface, "Chapter Editor (media mode) | Bookmark Editor (DVD mode)", nullptr}, // ChapterButtonClick
    /*  51 */ {"fnskin", fgInterface, "Skin Selector (show/hide)", nullptr}, // SkinButtonClick
    /*  52 */ {"fnkeyhelp", fgInterface, "Keyboard Hotkey list", nullptr}, // KeyHelpButtonClick
    /*  53 */ {"fnexit", fgControl, "Exit Player", nullptr}, // QuitButtonClick
    /*  54 */ {"fnaddchapter", fgContent, "Chapter Editor (add current position)", nullptr}, // AddChapterButtonClick
    /*  55 */ {"fnsavechapter", fgContent, "Chapters (save list for current media)", nullptr}, // SaveChapterButtonClick
    /*  56 */ {"fndvdmode", fgInterface, "Media mode / DVD mode", nullptr}, // DVDModeButtonClick
    /*  57 */ {"fndvdrootmenu", fgControl, "DVD Root Menu", nullptr}, // DVDRootMenuButtonClick
    /*  58 */ {"fndvdtitlemenu", fgControl, "DVD Title Menu", nullptr}, // DVDTitleMenuButtonClick
    /*  59 */ {"fndvdsubmenu", fgControl, "DVD Subtitle Menu", nullptr}, // DVDSubMenuButtonClick
    /*  60 */ {"fndvdaudiomenu", fgControl, "DVD Audio Menu", nullptr}, // DVDAudioMenuButtonClick
    /*  61 */ {"fndvdanglemenu", fgControl, "DVD Angle Menu", nullptr}, // DVDAngleMenuButtonClick
    /*  62 */ {"fndvdchaptermenu", fgControl, "DVD Chapter Menu", nullptr}, // DVDChapterMenuButtonClick
    /*  63 */ {"fndvdmenuleft", fgControl, "DVD Menu (move left)", nullptr}, // DVDButtonLeftButtonClick
    /*  64 */ {"fndvdmenuright", fgControl, "DVD Menu (move right", nullptr}, // DVDButtonRightButtonClick
    /*  65 */ {"fndvdmenuup", fgControl, "DVD Menu (move up)", nullptr}, // DVDButtonUpButtonClick
    /*  66 */ {"fndvdmenudown", fgControl, "DVD Menu (move down)", nullptr}, // DVDButtonDownButtonClick
    /*  67 */ {"fndvdmenuselect", fgControl, "DVD Menu (select)", nullptr}, // DVDButtonSelectButtonClick
    /*  68 */ {"fndvdcc", fgInterface, "Closed Captions (ON/OFF)", nullptr}, // DVDCCButtonClick
    /*  69 */ {"fndvdangle", fgContent, "Cycle Video Tracks (media mode) | Cycle Angles (DVD mode)", nullptr}, // DVDAngleCycleButtonClick
    /*  70 */ {"fndvdsub", fgContent, "Subtitles (cycle through multiple streams)", nullptr}, // SubCycleButtonClick
    /*  71 */ {"fnaudiotrack", fgContent, "Audio Tracks (cycle through multiple streams)", nullptr}, // AudioTrackCycleButtonClick
    /*  72 */ {"fnstayontop", fgInterface, "Stay On Top (ON/OFF)", nullptr}, // OPStayonTopClick
    /*  73 */ {"fnmpeg4", fgInterface, "MPEG4/DivX Video Dialog (if filter is in use)", nullptr}, // MPEG4ButtonClick
    /*  74 */ {"fnsub", fgInterface, "Subtitle configuration dialog (DirectVobSub)", nullptr}, // SubButtonClick
    /*  75 */ {"fnaudiofilter", fgInterface, "Audio Filter Dialog (if a matching filter is in use)", nullptr}, // AudioFilterButtonClick
    /*  76 */ {"fnincrate", fgControl, "Play Rate (increase)", nullptr}, // IncRateButtonClick
    /*  77 */ {"fndecrate", fgControl, "Play Rate (decrease)", nullptr}, // DecRateButtonClick
    /*  78 */ {"fnprevfilterfile", fgContent, "Manual Filter File (previous)", nullptr}, // PrevFilterFileButtonClick
    /*  79 */ {"fnnextfilterfile", fgContent, "Manual Filter File (next)", nullptr}, // NextFilterFileButtonClick
    /*  80 */ {"fnsavedf", fgContent, "Definition File (save for the currently open media)", nullptr}, // SaveDefFileButtonClick
    /*  81 */ {"fnframecapture", fgContent, "Frame Capture (screenshot)", nullptr}, // FrameCaptureButtonClick
    /*  82 */ {"fnpattern", fgInterface, "Pattern Modes (cycle through the various modes)", nullptr}, // PatternButtonClick
    /*  83 */ {"fneject", fgControl, "Eject selected drive", nullptr}, // EjectButtonClick
    /*  84 */ {"fnoverlaycontrol", fgInterface, "Color Control Interface (show/hide)", nullptr}, // OverlayControlsButtonClick
    /*  85 */ {"fnoverlayapply", fgInterface, "Color Controls (apply values)", nullptr}, // OverlayApplyButtonClick
    /*  86 */ {"fnoverlayreset", fgInterface, "Color Controls (reset values)", nullptr}, // OverlayResetButtonClick
    /*  87 */ {"fnincbrightness", fgInterface, "Color Control (increase brightness)", nullptr}, // OverlayIncBrigtnessButtonClick
    /*  88 */ {"fndecbrightness", fgInterface, "Color Control (decrease brightness)", nullptr}, // OverlayDecBrigtnessButtonClick
    /*  89 */ {"fninccontrast", fgInterface, "Color Control (increase contrast)", nullptr}, // OverlayIncContrastButtonClick
    /*  90 */ {"fndeccontrast", fgInterface, "Color Control (decrease contrast)", nullptr}, // OverlayDecContrastButtonClick
    /*  91 */ {"fnincgamma", fgInterface, "Color Control (increase gamma)", nullptr}, // OverlayIncGammaButtonClick
    /*  92 */ {"fndecgamma", fgInterface, "Color Control (decrease gamma)", nullptr}, // OverlayDecGammaButtonClick
    /*  93 */ {"fninchue", fgInterface, "Color Control (increase hue)", nullptr}, // OverlayIncHueButtonClick
    /*  94 */ {"fndechue", fgInterface, "Color Control (decrease hue)", nullptr}, // OverlayDecHueButtonClick
    /*  95 */ {"fnincsaturation", fgInterface, "Color Control (increase saturation)", nullptr}, // OverlayIncSaturationButtonClick
    /*  96 */ {"fndecsaturation", fgInterface, "Color Control (decrease saturation)", nullptr}, // OverlayDecSaturationButtonClick
    /*  97 */ {"fnunpause", fgControl, "Unpause (discrete play)", nullptr}, // DiscretePlayButtonClick
    /*  98 */ {"fnaddalbookmark", fgContent, "Add DVD Auto-Load Bookmark", nullptr}, // AddDVDALBookmarkButtonClick
    /*  99 */ {"fnseektostart", fgControl, "Seek to start of Video", nullptr}, // SeekToStartButtonClick
    /* 100 */ {"fnaudiodecoder", fgInterface, "Audio Decoder Filter Property (configuration)", nullptr}, // AudioDecoderButtonClick
    /* 101 */ {"fndvdmenuprev", fgControl, "DVD Return from SubMenu (Previous Menu) or Resume Playback if at Top Menu", nullptr}, // DVDPrevMenuButtonClick
    /* 102 */ {"fnchapternav", fgInterface, "Chapter Navigator (show/hide, media mode) | Bookmark Navigator (show/hide, DVD mode)", nullptr}, // ChapterNavButtonClick
    /* 103 */ {"fnplaylistnav", fgInterface, "Playlist Navigator (show/hide)", nullptr}, // PlayListNavButtonClick
    /* 104 */ {"fnfilenav", fgInterface, "File Navigator (show/hide)", nullptr}, // FileNavButtonClick
    /* 105 */ {"fnblankingnav", fgInterface, "Blanking Navigator (show/hide)", nullptr}, // BlankingNavButtonClick
    /* 106 */ {"fnblankingpreset", fgInterface, "Blanking Presets (show)", nullptr}, // BlankingPresetButtonClick
    /* 107 */ {"fnblanking", fgInterface, "Video Blanking (show/hide)", nullptr}, // BlankingActivateButtonClick
    /* 108 */ {"fnrandomplay", fgContent, "Play Randomly (shuffle, ON/OFF)", nullptr}, // RandomPlayButtonClick
    /* 109 */ {"fnresizenav", fgInterface, "Resize Navigator (show/hide)", nullptr}, // ResizeNavButtonClick
    /* 110 */ {"fndisabledvdsub", fgControl, "Subtitle (disable if in use)", nullptr}, // DisableSubButtonClick
    /* 111 */ {"fnpresetcycle", fgInterface, "Video Position Presets (cycle through presets)", nullptr}, // PresetCycleButtonClick
    /* 112 */ {"fnrevpresetcycle", fgInterface, "Video Position Presets (reverse cycle through presets)", nullptr}, // RevPresetCycleButtonClick
    /* 113 */ {"fnblankcycle", fgInterface, "Blanking Position Presets (cycle through presets)", nullptr}, // BlankCycleButtonClick
    /* 114 */ {"fnrevblankcycle", fgInterface, "Blanking Position Presets (reverse cycle through presets)", nullptr}, // RevBlankCycleButtonClick
    /* 115 */ {"fndvdplaystart", fgControl, "DVD Play bypassing Auto-Bookmark loading features", nullptr}, // DVDPlayStartButtonClick
    /* 116 */ {"fnnextarrowfunc", fgInterface, "Arrow Control function (next)", nullptr}, // NextArrowFuncButtonClick
    /* 117 */ {"fnprevarrowfunc", fgInterface, "Arrow Control function (previous)", nullptr}, // PreviousArrowFuncButtonClick
    /* 118 */ {"fnautoartoggle", fgInterface, "DVD Automatic Aspect Ratio (ON/OFF)", nullptr}, // DVDAutoARToggleButtonClick
    /* 119 */ {"fnframezeroalbm", fgContent, "DVD Add Auto-Loading bookmark at frame zero", nullptr}, // FrameZeroALBMButtonClick
    /* 120 */ {"fnpauseateof", fgControl, "Pause Playback at end of currently playing file", nullptr}, // PauseAtEOFButtonClick
    /* 121 */ {"fnscenecut", fgInterface, "Scene Cut Editor (show/hide)", nullptr}, // SceneCutButtonClick
    /* 122 */ {"fngoto", fgInterface, "GoTo Time (show/hide)", nullptr}, // GoToButtonClick
    /* 123 */ {"fngotonav", fgInterface, "GoTo Time Navigator (show/hide)", nullptr}, // GoToNavButtonClick
    /* 124 */ {"fnmwfuncnav", fgInterface, "Mouse Wheel Function Navigator (show/hide)", nullptr}, // MWFuncNavButtonClick
    /* 125 */ {"fnloop", fgContent, "Auto Replay / Do Nothing on Play Complete (switch)", nullptr}, // LoopButtonClick
    /* 126 */ {"fnbalanceleft", fgControl, "Audio Balance (move to the left)", nullptr}, // BalanceLeftButtonClick
    /* 127 */ {"fnbalanceright", fgControl, "Audio Balance (move to the right)", nullptr}, // BalanceRightButtonClick
    /* 128 */ {"fnopendrive", fgContent, "Open Drive", nullptr}, // OpenDriveButtonClick
    /* 129 */ {"fnmedianav", fgInterface, "Media Library Navigator (show/hide)", nullptr}, // MediaNavButtonClick
    /* 130 */ {"fnmediapathedit", fgInterface, "Media Library Category Editor (show/hide)", nullptr}, // MediaPathEditButtonClick
    /* 131 */ {"fnsrcrelstretch", fgInterface, "Source Relative Stretch (pixel aspect ratio, ON/OFF)", nullptr}, // SrcRelStretchButtonClick
    /* 132 */ {"fnzoom50", fgInterface, "Video Size defaults to 50%", nullptr}, // Zoom50ButtonClick
    /* 133 */ {"fnzoom100", fgInterface, "Video Size defaults to 100%", nullptr}, // Zoom100ButtonClick
    /* 134 */ {"fnzoom200", fgInterface, "Video Size defaults to 200%", nullptr}, // Zoom200ButtonClick
    /* 135 */ {"fnzoom400", fgInterface, "Video Size defaults to 400%", nullptr}, // Zoom400ButtonClick
    /* 136 */ {"fnzoom800", fgInterface, "Video Size defaults to 800%", nullptr}, // Zoom800ButtonClick
    /* 137 */ {"fnwebnav", fgInterface, "Web URL Navigator (show/hide)", nullptr}, // WebNavButtonClick
    /* 138 */ {"fnbringtofront", fgInterface, "Player Window (move to front)", nullptr}, // BringToFrontButtonClick
    /* 139 */ {"fnloopplay", fgContent, "Loop Current Track", nullptr}, // LoopPlayButtonClick
    /* 140 */ {"fnpladdfiles", fgContent, "Playlist (add files)", nullptr}, // PlayListAddFilesButtonClick
    /* 141 */ {"fnpladddir", fgContent, "Playlist (add directory)", nullptr}, // PlayListAddDirButtonClick
    /* 142 */ {"fnplremove", fgContent, "Playlist (remove selected files)", nullptr}, // PlayListRemoveSelectedButtonClick
    /* 143 */ {"fnplclear", fgContent, "Playlist (clear)", nullptr}, // PlayListClearListButtonClick
    /* 144 */ {"fnplloadlist", fgContent, "Playlist (load)", nullptr}, // PlayListLoadListButtonClick
    /* 145 */ {"fnplsavelist", fgContent, "Playlist (save)", nullptr}, // PlayListSaveListButtonClick
    /* 146 */ {"fnplsort", fgContent, "Playlist (sort)", nullptr}, // PlayListSortListButtonClick
    /* 147 */ {"fnplitemup", fgContent, "Playlist (move item up)", nullptr}, // PlayListItemUpButtonClick
    /* 148 */ {"fnplitemdown", fgContent, "Playlist (move item down)", nullptr}, // PlayListItemDownButtonClick
    /* 149 */ {"fnplmax", fgInterface, "Playlist (maximize window)", nullptr}, // PlayListMaximizeButtonClick
    /* 150 */ {"fnloaddf", fgContent, "Definition File (load for the currently open media)", nullptr}, // LoadDefFileButtonClick
    /* 151 */ {"fnradiomanager", fgInterface, "Station Manager (show/hide)", nullptr}, // RadioManagerButtonClick
    /* 152 */ {"fncontextnav", fgInterface, "Context Navigator (show/hide)", nullptr}, // ContextNavButtonClick
    /* 153 */ {"fnplayhistory", fgInterface, "Playback History (show/hide)", nullptr}, // PlayHistoryButtonClick
    /* 154 */ {"fnplgetduration", fgContent, "Playlist (get duration for listed files)", nullptr}, // PlayListGetDurationButtonClick
    /* 155 */ {"fnequalizer", fgInterface, "Equalizer (show/hide)", nullptr}, // EqualizerButtonClick
    /* 156 */ {"fneqeditor", fgInterface, "Equalizer Profile Selector/Editor (show/hide)", nullptr}, // EQEditButtonClick
    /* 157 */ {"fneqreset", fgInterface, "Equalizer (reset to default)", nullptr}, // EQResetButtonClick
    /* 158 */ {"fneqtoggle", fgInterface, "Equalizer (ON/OFF)", nullptr}, // EQToggleButtonClick
    /* 159 */ {"fnresyncahead", fgControl, "Audio Resynchronize Ahead", nullptr}, // ResyncAheadButtonClick
    /* 160 */ {"fnresyncback", fgControl, "Audio Resynchronize Back", nullptr}, // ResyncBackButtonClick
    /* 161 */ {"fnfastplay", fgControl, "Play in Fast Mode (play fast with audio)", nullptr}, // FastPlayButtonClick
    /* 162 */ {"fnvobsubselect", fgContent, "Subtitle (select file)", nullptr}, // VobSubSelectButtonClick
    /* 163 */ {"fnopenurl", fgContent, "Open URL", nullptr}, // OpenURLButtonClick
    /* 164 */ {"fnaudiomode", fgInterface, "Audio Mode (switch)", nullptr}, // AudioModeButtonClick
    /* 165 */ {"fnssavertoggle", fgInterface, "Screen Saver (Internal, ON/OFF)", nullptr}, // ScreenSaverToggleButtonClick
    /* 166 */ {"fntvmode", fgInterface, "Not Implemented (does nothing)", nullptr}, // TVModeToggleButtonClick
    /* 167 */ {"fnspace", fgControl, "Call the user-selected Space function", nullptr}, // SpaceButtonClick
    /* 168 */ {"fnincheight", fgInterface, "Video Height (increase by 1 pixel)", nullptr}, // IncHeightButtonClick
    /* 169 */ {"fndecheight", fgInterface, "Video Height (decrease by 1 pixel)", nullptr}, // DecHeightButtonClick
    /* 170 */ {"fnincwidth", fgInterface, "Video Width (incraese by 1 pixel)", nullptr}, // IncWidthButtonClick
    /* 171 */ {"fndecwidth", fgInterface, "Video Width (decrease by 1 pixel)", nullptr}, // DecWidthButtonClick
    /* 172 */ {"fndummy", fgInterface, "Dummy Function (does nothing)", nullptr}, // DummyButtonClick
    /* 173 */ {"fnscenecuttoggle", fgContent, "Scene Cut (virtual editing, ON/OFF)", nullptr}, // SceneCutToggleButtonClick
    /* 174 */ {"fnstationnav", fgInterface, "Station Navigator (show/hide)", nullptr}, // StationNavButtonClick
    /* 175 */ {"fnvidleft", fgInterface, "Video Position (move to the left)", nullptr}, // VidLeftButtonClick
    /* 176 */ {"fnvidright", fgInterface, "Video Position (move to the right)", nullptr}, // VidRightButtonClick
    /* 177 */ {"fnvidup", fgInterface, "Video Position (move up)", nullptr}, // VidUpButtonClick
    /* 178 */ {"fnviddown", fgInterface, "Video Position (move down)", nullptr}, // VidDownButtonClick
    /* 179 */ {"fnplitemdir", fgInterface, "Playlist (open the directory of the currently highlighted item)", nullptr}, // PlayListItemDirectoryButtonClick
    /* 180 */ {"fndatetime", fgInterface, "OSD-Popup of the current Date & Time", nullptr}, // DataTimeButtonClick
    /* 181 */ {"fnsubsyncahead", fgControl, "Subtitles (resynch ahead)", nullptr}, // SubSyncAheadButtonClick
    /* 182 */ {"fnsubsyncback", fgControl, "Subtitles (resynch back)", nullptr}, // SubSyncBackButtonClick
    /* 183 */ {"fnsubup", fgControl, "Subtitles (move up 1 percent)", nullptr}, // SubUpButtonClick
    /* 184 */ {"fnsubdown", fgControl, "Subtitles (move down 1 percent)", nullptr}, // SubDownButtonClick
    /* 185 */ {"fnplcontrol", fgInterface, "Playlist Advanced Control (show/hide)", nullptr}, // PlayListControlButtonClick
    /* 186 */ {"fnplmagtoggle", fgInterface, "Playlist Editor's Magnetic Docking (ON/OFF)", nullptr}, // PlayListMagnetToggleButtonClick
    /* 187 */ {"fneqmagtoggle", fgInterface, "Equalizer Magnetic Docking (ON/OFF)", nullptr}, // EqualizerMagnetToggleButtonClick
    /* 188 */ {"fnincpreamp", fgControl, "PreAmp Volume (increase)", nullptr}, // IncPreAmpButtonClick
    /* 189 */ {"fndecpreamp", fgControl, "PreAmp Volume (decrease)", nullptr}, // DecPreAmpButtonClick
    /* 190 */ {"fnmainnav", fgInterface, "Main Navigator (show/hide)", nullptr}, // MainNavButtonClick
    /* 191 */ {"fnlibcategorynav", fgInterface, "Media Library Category Navigator (show/hide)", nullptr}, // LibCategoryNavButtonClick
    /* 192 */ {"fnprevdirfileext", fgContent, "Play Previous file in the directory with the same File Extension", nullptr}, // PrevDirFileByExtButtonClick
    /* 193 */ {"fnnextdirfileext", fgContent, "Play Next file in the directory with the same File Extension", nullptr}, // NextDirFileByExtButtonClick
    /* 194 */ {"fncbarbuttoggle", fgInterface, "Control Bar Buttons (show/hide)", nullptr}, // CBarButToggleButtonClick
    /* 195 */ {"fndeletecurrent", fgContent, "Delete the Currently Playing file", nullptr}, // DeletePlayingFileButtonClick
    /* 196 */ {"fnpltotop", fgContent, "Playlist (move selected items to top)", nullptr}, // PlayListToTopButtonClick
    /* 197 */ {"fnpltobottom", fgContent, "Playlist (move selected items to bottom)", nullptr}, // PlayListToBottomButtonClick
    /* 198 */ {"fneqnav", fgInterface, "Equalizer Navigator (show/hide)", nullptr}, // EQNavButtonClick
    /* 199 */ {"fnplayhistorynav", fgInterface, "Play History Navigator (show/hide)", nullptr}, // PlayHistoryNavButtonClick
    /* 200 */ {"fnclosenavs", fgInterface, "Navigation interfaces (close all)", nullptr}, // CloseNavsButtonClick
    /* 201 */ {"fnlastnav", fgInterface, "Navigation interfaces (open last navigator)", nullptr}, // LastNavButtonClick
    /* 202 */ {"fnprevdvdtitle", fgControl, "DVD (go to previous DVD title)", nullptr}, // PrevDVDTitleButtonClick
    /* 203 */ {"fnnextdvdtitle", fgControl, "DVD (go to next DVD title)", nullptr}, // NextDVDTitleButtonClick
    /* 204 */ {"fncontactsheet", fgInterface, "Contact Sheet Creator (show/hide)", nullptr}, // ContactSheetButtonClick
    /* 205 */ {"fnreloadcurrent", fgControl, "Reload the currently playing media file", nullptr}, // ReloadCurrentButtonClick
    /* 206 */ {"fnblankmonitors", fgInterface, "Blank (cover with a black window) non-Active monitors", nullptr}, // BlankMonitorsButtonClick
    /* 207 */ {"fnfsactmonitor", fgInterface, "Fullscreen on active monitor", nullptr}, // FullScreenOnCurrentButtonClick
    /* 208 */ {"fndownloadnav", fgInterface, "Download Manager Navigator (show/hide)", nullptr}, // DownloadNavButtonClick
    /* 209 */ {"fnpostoclipboard", fgContent, "Copy the current position to the Windows Clipboard", nullptr}, // PosToClipboardButtonClick
    /* 210 */ {"fninfonav", fgInterface, "Information Navigator (show/hide)", nullptr}, // InfoNavButtonClick
    /* 211 */ {"fnsavefileas", fgContent, "Save currently playing file", nullptr}, // SaveCurFileAsButtonClick
    /* 212 */ {"fndosearch", fgContent, "Start Search", nullptr}, // DoSearchButtonClick
    /* 213 */ {"fnsearchlist", fgContent, "Pop Search-Box search type drop-down list", nullptr}, // SearchDropDownListButtonClick
    /* 214 */ {"fndeinterlace", fgContent, "DeInterlace Video (enabled/disabled)", nullptr}, // DeInterlaceButtonClick
    /* 215 */ {"fnsharpen", fgContent, "Sharpen Video (enabled/disabled)", nullptr}, // SharpenButtonClick
    /* 216 */ {"fnopenwebpage", fgContent, "Open Web Page", nullptr}, // OpenWebPageButtonClick
    /* 217 */ {"fnringtone", fgContent, "Create a RingTone from a playing media section", nullptr}, // CreateRingToneButtonClick
    /* 218 */ {"fnzoomto43wide", fgInterface, "Zoom on badly encoded 16:9 content (encoded with black bars)", nullptr}, // ZoomTo43WideButtonClick
    /* 219 */ {"fnvolumewindow", fgInterface, "Pop-up the Volume-Slider Window", nullptr}, // VolumeWindowButtonClick
    /* 220 */ {"fnwhitewash", fgInterface, "WhiteWash Screen-Burn repair", nullptr}, // WhiteWashButtonClick
    /* 221 */ {"fnresetwindows", fgInterface, "Reset user interface windows to their default location", nullptr}, // ResetWindowsPositionButtonClick
    /* 222 */ {"fnincrateex", fgControl, "Increase Play Rate by a user specified value", nullptr}, // IncPlayRateExButtonClick
    /* 223 */ {"fndecrateex", fgControl, "Decrease Play Rate by a user specified value", nullptr}, // DecPlayRateExButtonClick
    /* 224 */ {"fnzoominlevel", fgInterface, "Cycle Zoom-in Levels (16.6%, 33.3%, 50%, 100%)", nullptr}, // ZoomInLevelButtonClick
});
// clang-format on

// clang-format off
std::array<TExFunctionRecord, ExFunctionCount> ExFunctions = std::to_array<TExFunctionRecord>({
    /*   0 */ {"exsetar", fgInterface, "Set Aspect Ratio Mode", nullptr}, // SetAspectRatio
    /*   1 */ {"exapplypr", fgInterface, "Set Video Position Preset", nullptr}, // ApplyPreset
    /*   2 */ {"exsavepr", fgInterface, "Save Video Position Preset", nullptr}, // SavePreset
    /*   3 */ {"exchaptertrack", fgContent, "Chapter/Track Selector", nullptr}, // ChapterTrackSelector
    /*   4 */ {"exblanking", fgInterface, "Set Blanking Preset", nullptr}, // ApplyBlankingPreset
    /*   5 */ {"exsetmode", fgInterface, "Set Playback Mode", nullptr}, // SetPlayMode
    /*   6 */ {"exinterface", fgInterface, "Toggle Interfaces", nullptr}, // SetInterface
    /*   7 */ {"exsetplayrate", fgControl, "Set Media Play Rate", nullptr}, // SetPlayRate
    /*   8 */ {"exsetcustomar", fgInterface, "Set Custom Aspect Ratio Preset", nullptr}, // SetCustomAR
    /*   9 */ {"exoverlaycolor", fgInterface, "Set Color Control Preset", nullptr}, // SetOverlayColor
    /*  10 */ {"explaycomplete", fgContent, "Set On Play Complete Mode", nullptr}, // SetPlayComplete
    /*  11 */ {"exdvdnumpad", fgControl, "Use a DVD Number Pad", nullptr}, // SetDVDNumPad
    /*  12 */ {"exopendrive", fgContent, "Open Drive", nullptr}, // ExOpenDriveFunc
    /*  13 */ {"exseekahead", fgControl, "Seek Ahead", nullptr}, // ExSeekAheadFunc
    /*  14 */ {"exseekback", fgControl, "Seek Back", nullptr}, // ExSeekBackFunc
    /*  15 */ {"exseekto", fgControl, "Seek To", nullptr}, // ExSeekToFunc
    /*  16 */ {"exgrouptoggle", fgInterface, "Toggle Skin Group", nullptr}, // ExGroupToggleFunc
    /*  17 */ {"exgroupenable", fgInterface, "Enable Skin Group", nullptr}, // ExGroupEnableFunc
    /*  18 */ {"exgroupdisable", fgInterface, "Disable Skin Group", nullptr}, // ExGroupDisableFunc
    /*  19 */ {"exgroupset", fgInterface, "Set Skin Group Mask", nullptr}, // ExGroupSetFunc
    /*  20 */ {"exsetvolume", fgControl, "Set Audio Volume", nullptr}, // SetVolumeFunc
    /*  21 */ {"exejectdrive", fgControl, "Eject Drive", nullptr}, // EjectDriveFunc
    /*  22 */ {"exenabletcp", fgInterface, "Enable TCP/IP Interface", nullptr}, // EnableTCPFunc
    /*  23 */ {"exzoomto", fgInterface, "Zoom Video Size (percent)", nullptr}, // ZoomToFunc
    /*  24 */ {"extranswin", fgInterface, "Set player Window Transparency", nullptr}, // TransWinFunc
    /*  25 */ {"exrandomplay", fgContent, "Set Random Play", nullptr}, // RandomPlayFunc
    /*  26 */ {"exskintint", fgInterface, "Set the User Interface color Tint", nullptr}, // SetSkinTint
});
// clang-format on

// clang-format off
std::array<TNvFunctionRecord, NvFunctionCount> NvFunctions = std::to_array<TNvFunctionRecord>({
    /*   0 */ {"nvleft", fgControl, "Left", nullptr},
    /*   1 */ {"nvright", fgControl, "Right", nullptr},
    /*   2 */ {"nvup", fgControl, "Up", nullptr},
    /*   3 */ {"nvdown", fgControl, "Down", nullptr},
    /*   4 */ {"nvhome", fgControl, "Home", nullptr},
    /*   5 */ {"nvend", fgControl, "End", nullptr},
    /*   6 */ {"nvpgup", fgControl, "PgUp", nullptr},
    /*   7 */ {"nvpgdn", fgControl, "PgDn", nullptr},
    /*   8 */ {"nvselect", fgControl, "Select", nullptr},
    /*   9 */ {"nvinsert", fgControl, "Insert", nullptr},
    /*  10 */ {"nvdelete", fgControl, "Delete", nullptr},
    /*  11 */ {"nvbackspace", fgControl, "Backspace", nullptr},
    /*  12 */ {"nvescape", fgControl, "Escape", nullptr},
    /*  13 */ {"nvshift", fgControl, "Shift", nullptr},
    /*  14 */ {"nvcapslock", fgControl, "CAPSLOCK", nullptr},
});
// clang-format on

namespace {

// Scans the rows front to back and returns the index of the first row whose identifier equals
// name, ignoring case, or -1 when none does. For example, "FnPlay" and "FNPLAY" both give 0 in
// FnFunctions and "fnzoominlevel" gives 224. "play" and an empty name both give -1, since no
// identifier is empty. Each call costs up to Size comparisons (225 for the Fn table). Because
// find_if stops at the first match, the earlier of two rows sharing an identifier would always
// win.
template <typename Row, std::size_t Size>
int FindFunction(const std::array<Row, Size>& rows, QAnyStringView name) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
        // Every identifier shown is a plain ASCII literal, so viewing it as Latin-1 reads it byte
        // for byte. name may arrive in any encoding QAnyStringView carries (QString, UTF-8 or
        // Latin-1), and Qt::CaseInsensitive folds case on both sides before comparing.
        return QAnyStringView::compare(name, QLatin1StringView(row.Identifier),
                                       Qt::CaseInsensitive) == 0;
    });
    // The distance from begin is the row's index, which is its function number. -1 lies outside
    // every table, so passing an unknown name's result on to the matching *At lookup yields
    // nullptr rather than a row.
    return found == rows.end() ? -1 : int(found - rows.begin());
}

// Returns the row at index, or nullptr for a negative index or one at or past Size. For example,
// 224 gives the last Fn row, while 225 for the Fn table, 27 for the Ex table, 15 for the Nv table
// and -1 for any table all give nullptr.
template <typename Row, std::size_t Size>
const Row* FunctionAt(const std::array<Row, Size>& rows, int index) {
    // Size is converted to int so that both tests are made on signed values and a negative index
    // fails the first test. The pointer refers into a static table and never dangles, but the Name
    // it reaches changes whenever a language is applied or reset.
    return index >= 0 && index < int(Size) ? &rows[std::size_t(index)] : nullptr;
}

// Rebuilds every row's display name from its UTF-8 English caption, discarding any translation.
// The same routine serves as the initial fill and as the reset callback, so English is what
// remains after a language is removed.
template <typename Row, std::size_t Size> void RestoreEnglishNames(std::array<Row, Size>& rows) {
    // fromUtf8 decodes the literal again on each call, so one full reset of all three tables
    // builds 225 + 27 + 15 = 267 new strings.
    for (Row& row : rows) row.Name = QString::fromUtf8(row.EnglishName);
}

// Registers one table with the language system under section, passing its row count and two
// callbacks. Both lambdas capture rows by reference. Here rows always names one of the static
// tables, so the captured references stay valid after this function returns.
template <typename Row, std::size_t Size>
void RegisterDisplayNames(const char* section, std::array<Row, Size>& rows) {
    // Done before registering so that every Name holds its English caption even if no language is
    // ever loaded, instead of staying as the row was initialized.
    RestoreEnglishNames(rows);
    // The setter writes rows[index] without a bounds check of its own, so it relies on being
    // called only with indices below the count passed beside it. Translations are addressed purely
    // by index: a text given for index n always lands on row n. Inserting, removing or moving a
    // row therefore changes which function receives each later text.
    RegisterLanguageTable(
        QString::fromLatin1(section), int(Size),
        [&rows](int index, const QString& text) { rows[std::size_t(index)].Name = text; },
        [&rows] { RestoreEnglishNames(rows); });
}

// Runs after the tables above are built (same unit, later definition).
const bool DisplayNamesRegistered = [] {
    // Dynamic initialization inside one translation unit follows definition order, so the three
    // tables above are fully built before these calls read and write them. Defining this object
    // above the tables would register tables not yet initialized.
    RegisterDisplayNames("functions", FnFunctions);
    // Each table is registered under a section name of its own, so a text indexed for one table is
    // only ever written into that table. Index 5 here reaches the Ex row for "exsetmode", not the
    // Fn row for "fnprevchapter".
    RegisterDisplayNames("exfunctions", ExFunctions);
    RegisterDisplayNames("nvfunctions", NvFunctions);
    // The lambda runs once, during static initialization and before main. The bool only gives that
    // call an initializer to live in.
    return true;
}();

} // namespace

// Finds the function number for an identifier such as "fnmute" (25) or "FnExit" (53). The result
// indexes FnFunctions and FnFunctionAt, and -1 means the name is unknown.
int FindFnFunction(QAnyStringView name) {
    return FindFunction(FnFunctions, name);
}
// Searches only the 27 Ex rows, which number from 0 independently of the Fn table. For example,
// "exSetVolume" gives 20 and "exskintint" gives 26. Identifiers from the other tables are not
// found, so "fnplay" gives -1 here.
int FindExFunction(QAnyStringView name) {
    return FindFunction(ExFunctions, name);
}
// Searches only the 15 Nv rows. For example, "nvSelect" gives 8, "NVCAPSLOCK" gives 14, and
// "nvtab" gives -1.
int FindNvFunction(QAnyStringView name) {
    return FindFunction(NvFunctions, name);
}

// Valid indices run from 0 to FnFunctionCount - 1. std::to_array builds an array of exactly the
// listed rows, and that array must match the declared std::array type. The count constant and the
// rows therefore cannot drift apart without a compile error, so adding a row means raising
// FnFunctionCount too.
const TFnFunctionRecord* FnFunctionAt(int index) {
    return FunctionAt(FnFunctions, index);
}
// Accepts indices 0 to 26 of the Ex table. A number taken from FindFnFunction means something else
// here, since each table keeps its own numbering.
const TExFunctionRecord* ExFunctionAt(int index) {
    return FunctionAt(ExFunctions, index);
}
// Accepts indices 0 to 14. As with the other tables, the returned row's Name shows whichever
// language was applied last.
const TNvFunctionRecord* NvFunctionAt(int index) {
    return FunctionAt(NvFunctions, index);
}
