#pragma once
// Media file kinds and format lists: what a file is by its extension and the user-editable
// extension lists (OPVideoFormats, OPAudioFormats, OPPictureFormats, OPPlayListFormats,
// OPSubFormats, OPExecFormats, OPArchFormats: extensions without dot separated by ";"), the
// file-kind code, the archive unpacker list, the further parts of a multi-part media file, the
// subtitle searches beside a media file, the search for DVD and Blu-ray start files on the drives,
// and a few fixed side-file names.
//
// Extensions are compared without case, always as whole list items. Paths are used with the case
// they are given in. GUI thread, except where a routine says it keeps no state (those may run on
// any thread, as long as nobody changes the format lists meanwhile).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// File-kind codes (GetFileKind). The navigation panels add codes of their own for rows that are
// no files; GetFileKind never returns them.
enum TFileKind : int {
    fkOther = 0, // anything else, and every path without an extension
    fkPicture = 1,
    fkAudio = 2,
    fkVideo = 3,
    fkDVDStart = 4,         // the name "VIDEO_TS.IFO"
    fkExecutable = 5,       // files that are run rather than played
    fkInternetShortcut = 6, // ".url"
    fkArchive = 7,
    fkPlaylist = 10,
    fkShellLink = 11, // ".lnk"
    fkSubtitle = 20,
    fkBluRayIndex = 21, // the name "index.bdmv"
};

// Rebuilt by ApplyMediaFormatLists: the entries of OPArchDecoders (each an extension, "," and the
// unpacker's command line, in which %n stands for the archive and %p for the target folder), and
// the name masks of OPAutoSegmentExpr.
extern QStringList ArchDecoderList;
extern QStringList AutoSegmentMaskList;

// The file-type filter of the open-file dialog, set by ApplyMediaFormatLists in the form
// "description|patterns|description|patterns..." (patterns "*.EXT" joined by ";"). The open dialog
// reads it each time it is shown.
extern QString OpenDialogFilter;

// The kind code of a path or bare name. The extension is the text after the last "." of the
// name; the first test that holds decides: audio list 2, video list 3, picture list 1, subtitle
// list 20 (not for "rar"), the whole argument "VIDEO_TS.IFO" 4 and "index.bdmv" 21 (without case;
// bare names only), playlist list 10, executable list 5, archive list 7, "lnk" 11, "url" 6, else 0.
int GetFileKind(const QString& path);

// One list each; false for a path without extension.
bool IsAudioFile(const QString& path);
bool IsVideoFile(const QString& path);
bool IsExecFile(const QString& path);
// The subtitle list; always false for ".rar".
bool IsSubtitleFile(const QString& path);
// A fixed set, not a list: ".m3u", ".b4s", ".wpl", ".qvl", ".wax", ".wvx" and ".wmx" (without
// case); ".asx" is not among them.
bool IsPlaylistFile(const QString& path);

// Run after the settings are loaded and after the options dialog changed them: removes one
// trailing ";" from the video, audio, playlist, subtitle, executable and archive lists (the picture
// list stays as it is) and one trailing "|" from OPArchDecoders, rebuilds ArchDecoderList and
// AutoSegmentMaskList, and sets OpenDialogFilter.
void ApplyMediaFormatLists();

// Finds the ArchDecoderList entry for path; true for the first that matches, with its extension
// in extension. Mode 1 (files that may be parts of a split archive): an entry matches when the
// lower-cased file name contains its lower-cased extension followed by ".", or when the file's
// extension equals it without case; extension is then the entry's. Other modes: extension is the
// file's extension without its dot, and an entry matches when its extension equals that without
// case. Entries with an empty extension never match.
bool MatchArchiveDecoder(const QString& path, int mode, QString& extension);

// Appends the further parts of a multi-part media file to result.
// Mode 1, automatic match: among the entries of the file's folder (folders only when filesOnly is
// off; with mediaOnly only kinds 2, 3 and 10), sorted without case, the names after the first one
// whose base name equals the media's (without case) are taken in order: a name sharing no
// character position with the media's base name is passed over; one that agrees in more than 80 %
// of the positions of the shorter base name and in at least 6, or whose base names share a leading
// run of at least 6 characters, is appended; the first other name ends the search.
// Mode 2, name masking: the masks of maskList are tried in order on the path (without case): a run
// of "?" marks the counter, the text before and after it must match the path at the same place, a
// trailing "*" makes the mask open-ended. The counter plus one, with as many digits, names the next
// part: a fixed name is appended when it exists as a file; an open-ended one appends the first (by
// name, without case) file that begins with it. The first mask that yields a file ends the search,
// so at most one path is appended. mediaOnly limits both to kinds 2, 3 and 10.
// Any other mode finds nothing.
void FindAutoSegmentFiles(const QString& path, const QStringList& maskList, int mode,
                          QStringList& result, bool mediaOnly, bool filesOnly);

// The text after the first "=" of one line, chosen at random among the lines that begin with
// "file" (without case); empty when there is none. For ".pls" playlists listing alternative
// stream addresses. Keeps no state.
QByteArray PickRandomPlsEntry(const QList<QByteArray>& lines);

// The first existing DVD or Blu-ray start file: folder + "VIDEO_TS.IFO" (when folder is given);
// drive + "VIDEO_TS/VIDEO_TS.IFO" and drive + "BDMV/index.bdmv" (when drive, a mount point, is
// given); then on each ready drive in the order of the drive list (optical drives only while
// OPDVDScanCDOnly is on) its "VIDEO_TS/VIDEO_TS.IFO" and then its "BDMV/index.bdmv". Empty when
// none exists.
QString FindDiscIndexFile(const QByteArray& drive, const QString& folder);

// True when one of the search folders holds a subtitle file (IsSubtitleFile) whose name begins with
// the media's base name (without case). A folder entry beginning with "." is relative to the
// media's folder ("." is that folder, "./subs" its sub-folder subs); any other entry is used as it
// is. The media's folder is the current folder for a bare name. Always false for ".rar" media.
bool HasSubtitleFile(const QString& mediaPath, const QList<QByteArray>& searchFolders);

// Clears result and fills it with the subtitle files (IsSubtitleFile) beside the media file whose
// names begin with its base name (without case), each with the number 0, sorted by path without
// case. A ".sub" file with an ".idx" twin (the same base name, extension without case) is listed as
// the twin; no path is listed twice.
void FindSubtitleFiles(const QString& mediaPath, QList<QPair<QString, int>>& result);

// Appends the default text-subtitle search folders kept for the outside subtitle filter under the
// current user's "Software\VSFilter\DefTextPathes" key of the registry store: every non-empty
// value whose lower-cased name begins with "path", in the store's order; "." (the media's folder)
// when there is none. No program on this platform writes that key, so it holds what the user or an
// imported registry dump put there.
void GetVSFilterSubtitlePaths(QList<QByteArray>& list);

// True when the file begins with "RIFF", a 32-bit little-endian size and "AVI ", and is shorter
// than that size + 8 bytes (a download in progress). Keeps no state.
bool IsAviTruncated(const QString& path);

// The definition file (".df") and scene-cut file (".cut") of a media file: the media path with the
// extension of its file name replaced, or with the extension appended when its name has none. Keep
// no state.
QString GetDefinitionFileName(const QString& mediaPath);
QString GetSceneCutFileName(const QString& mediaPath);
