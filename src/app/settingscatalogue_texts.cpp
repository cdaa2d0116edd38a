/*
 * Declares the text, path and list rows of the settings catalogue and hands them out through
 * TextSettings. Text rows hold UTF-8 QStrings, AnsiText rows hold raw bytes, TextList rows hold
 * string lists stored as one value joined on the given separator with escaping, and ControlBarPos
 * rows hold a position kept as "(x,y,width)". The flags steer the empty cases. sfKeptWhenEmpty
 * keeps the variable when the stored value has zero bytes, and sfNonEmptyOnly keeps it when the
 * stripped text is empty. sfEmptyAsNothing writes an empty text as zero bytes rather than a lone
 * NUL, and sfEmptyWrittenAsZero writes the row's EmptyReadsAs text instead.
 */
#include "app/settingscatalogue.h"

using namespace settingrow;

namespace {

// Texts, paths and lists.
constexpr TSettingRow TextSettingsRows[] = {
    AnsiText(SETTING(HistFormStr), "0,0,600,400,249,64,72,72,110",
             sfKeptWhenEmpty | sfEmptyAsNothing),
    AnsiText(SETTING(ShoutCastPLFormStr), "0,0,600,400", sfKeptWhenEmpty | sfEmptyAsNothing),
    // apply: RegisterFileAssociation for each "|"-separated extension
    AnsiText(SETTING(AutoAsscExt), "", sfKeptWhenEmpty | sfNeverWritten),
    TextList(SETTING(OPTAGScriptEx), '|'),
    // OSDFont name
    AnsiText(SETTING(OSDDisplayPanelFontName), "Arial", sfEmptyAsNothing, TSettingRule::None,
             "Arial"),
    // initial folder of the open dialog when it exists; collect: from the dialog
    Text(SETTING(LastDir), ""),
    Text(SETTING(OPBGImageMedia), ""),
    Text(SETTING(OPBGImageDVD), ""),
    AnsiText(SETTING(ManualFilterFile), "qovra", sfNonEmptyOnly),
    AnsiText(SETTING(ManualDVDGraph), "", sfNonEmptyOnly),
    AnsiText(SETTING(CustDVDVidDecode), ""),
    AnsiText(SETTING(CustDVDAudDecode), ""),
    AnsiTextWide(SETTING(CustDVDAddFilter), ""),
    AnsiText(SETTING(CustDVDRendFilter), ""),
    Text(SETTING(OPCMIgnoreExt), ""),
    Text(SETTING(OPGuardDogParam), ""),
    Text(SETTING(OPGDogExecCmd), ""),
    TextList(SETTING(OPNavFileNetPathList), '|'),
    AnsiText(SETTING(OPCMDefRendererFilter), ""),
    AnsiText(SETTING(OPCMDefAudioDevice), ""),
    AnsiText(SETTING(CustDVDAudDevice), ""),
    AnsiText(SETTING(OPWMAudDevice), ""),
    AnsiText(SETTING(OPFastRate), "8.0", sfEmptyAsNothing, TSettingRule::None, "0"),
    AnsiText(SETTING(OPRewindRate), "8.0", sfEmptyAsNothing, TSettingRule::None, "0"),
    AnsiText(SETTING(OPSlowRate), "0.50", sfEmptyAsNothing, TSettingRule::None, "0"),
    AnsiText(SETTING(OPFastPlayRate), "2.0", sfEmptyAsNothing, TSettingRule::None, "0"),
    Text(SETTING(OPPrefSubName), ""),
    Text(SETTING(OPPrefAudName), ""),
    AnsiText(SETTING(OPDVDSlowRate), "0.50", sfEmptyAsNothing, TSettingRule::None, "0"),
    AnsiText(SETTING(OPDVDFastRate), "8.00", sfEmptyAsNothing, TSettingRule::None, "0"),
    AnsiText(SETTING(OPDVDRwndRate), "8.00", sfEmptyAsNothing, TSettingRule::None, "0"),
    Text(SETTING(OPDVDPath), ""),
    Text(SETTING(OPOnDVDPAL), ""),
    Text(SETTING(OPOnDVDNTSC), ""),
    Text(SETTING(OPOnDVDStop), ""),
    AnsiText(SETTING(OPTaskList), "221"),
    Text(SETTING(NavDataPathEx), "", 0, TSettingRule::NavSkinFolder),
    AnsiText(SETTING(OPUTUser), ""),
    AnsiText(SETTING(OPUTPassEx), "", sfScrambled),
    AnsiText(SETTING(OPUTAddr), "localhost"),
    Text(SETTING(OPUTDownPath), ""),
    Text(SETTING(OPeMuleTempPath), ""),
    Text(SETTING(OPeMuleInPath), ""),
    AnsiText(SETTING(OPFilterBlackList), ""),
    AnsiText(SETTING(OPVideoFormats), ""),
    AnsiText(SETTING(OPAudioFormats), ""),
    AnsiText(SETTING(OPPictureFormats), ""),
    AnsiText(SETTING(OPPlayListFormats), ""),
    AnsiText(SETTING(OPSubFormats), ""),
    AnsiText(SETTING(OPExecFormats), ""),
    AnsiText(SETTING(OPArchFormats), ""),
    Text(SETTING(OPArchDecoders), ""),
    Text(SETTING(OPFrameCapPath), ""),
    Text(SETTING(OPAutoSegmentExpr), ""),
    Text(SETTING(OPExecStart), ""),
    Text(SETTING(OPExecClose), ""),
    Text(SETTING(OPAltChapPath), ""),
    Text(SETTING(OPAltAudioPath), ""),
    Text(SETTING(OPAutoGetDuration), ""),
    Text(SETTING(OPDefMediaPath), ""),
    Text(SETTING(OPDefFolderImage), ""),
    Text(SETTING(OPDefWebNavFile), ""),
    Text(SETTING(OPFolderImageBaseName), ""),
    Text(SETTING(OPDefaultDF), ""),
    AnsiText(SETTING(OPARStretchP), "-11.1111", sfEmptyWrittenAsZero, TSettingRule::None, "0"),
    AnsiText(SETTING(OPCustARLeft), "2.35", sfEmptyWrittenAsZero, TSettingRule::None, "0"),
    AnsiText(SETTING(OPCustARRight), "1.0", sfEmptyWrittenAsZero, TSettingRule::None, "0"),
    AnsiText(SETTING(OPDiscDrive), "", sfEmptyAsNothing),
    Text(SETTING(OPSSImageDir), ""),
    Text(SETTING(SkinFileName), "", sfKeptWhenEmpty),
    Text(SETTING(SkinFileNameDVD), "", sfKeptWhenEmpty),
    Text(SETTING(SkinFileNameAudio), "", sfKeptWhenEmpty),
    TextList(SETTING(OPFileNavPathEx), '>', sfKeptWhenEmpty),
    Text(SETTING(OPFFMPEGPath), "", sfKeptWhenEmpty | sfEmptyAsNothing),
    Text(SETTING(OPLibCatPath), "", sfKeptWhenEmpty | sfEmptyAsNothing),
    Text(SETTING(CustomKeyFile), ""),
    Text(SETTING(CustomDVDKeyFile), ""),
    Text(SETTING(OPLastDVDUnique), ""),
    // NavFont name
    AnsiText(SETTING(OPNavFontFace), "Arial", sfEmptyAsNothing),
    // TimeLinePosFont name
    AnsiText(SETTING(OPTLPosFontFace), "Arial", sfEmptyAsNothing),
    // TagFont name
    AnsiText(SETTING(OPID3FontFace), "Arial", sfEmptyAsNothing),
    // PlayListFont name
    AnsiText(SETTING(OPPLFontFace), "Arial", sfEmptyAsNothing),
    Text(SETTING(OPDVDTrailersFile), ""),
    Text(SETTING(OPDVD43FFExec), ""),
    Text(SETTING(OPDVD169LBExec), ""),
    Text(SETTING(OPDVD169AnaExec), ""),
    AnsiText(SETTING(OPDVDPassword), ""),
    // control-bar window position
    ControlBarPos(SETTING(CBarWinPos), sfKeptWhenEmpty),
    // control-bar position in full screen
    ControlBarPos(SETTING(CBarFSPos), sfKeptWhenEmpty),
    AnsiText(SETTING(LCDWindow), "LCDManager", sfEmptyAsNothing),
};

} // namespace

// A row flagged sfScrambled passes through XorScrambleText with UTPasswordKey both when read and
// when written. Combining sfKeptWhenEmpty with sfEmptyAsNothing makes an empty value round-trip:
// an empty variable is written as zero bytes, and reading zero bytes later leaves the variable at
// its default instead of clearing it. A ControlBarPos row writes nothing when its width is zero or
// less. On reading, it changes nothing unless all three numbers parse.
std::span<const TSettingRow> TextSettings() {
    // The span aliases the static array, so it stays valid for the program's lifetime.
    return TextSettingsRows;
}
