#pragma once
// The player's questions to the system about itself and its devices: version tests, drive lists,
// the optical drive's tray, the identity of a disc, starting programs and opening documents, file
// versions, the header of a Flash file, the server file of a class and the speaker configuration.
//
// Drives are the platform's (platform/drives.h): a drive is named by its mount point with a
// trailing "/" ("/", "/media/me/DISC/") where a drive letter with ":" stood, or, for an optical
// drive without a mounted medium, by its device ("/dev/sr0"). Drives come in the platform's order.
//
// Nothing here raises an error: failures come back as false, -1, "Unknown" or an unchanged list.
// The drive, disc, file and registry routines may run on any thread; RunProgram blocks its thread
// while it waits; ShellOpen and CheckDirectXVersion run on the GUI thread.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// ---- Version tests ----
// The platform reports the newest version these tests know (platform/system.h), so all four hold.

bool IsWindows98Or2000OrLater(); // NT above 4, or the 9x family above 4.0
bool IsWindowsXPOrLater();       // NT 5.1 and later
bool IsWindowsVistaOrLater();    // NT above 5
bool IsWindows7OrLater();        // NT 6.1 and later

// ---- Drives ----

// A drive list item: the drive's name and its drive type (platform/drives.h numbering, 5 =
// optical) as the number attached to it.
using DriveItemList = QList<QPair<QString, int>>;
using DriveItemListA = QList<QPair<QByteArray, int>>; // names in UTF-8

// Drive choice of the list routines.
inline constexpr int DriveListAll = 0;
inline constexpr int DriveListOptical = 1;

// Appends every drive (mode 0) or every optical drive (mode 1) to list, each with its drive type.
// Any other mode appends nothing. Items already in list stay.
void ListDriveLetters(int mode, DriveItemList& list);
void ListDriveLettersA(int mode, DriveItemListA& list);

// Appends, for the same drives in the same order, the drive's name + " [" + volume label + "]".
// When the volume cannot be read: name + " [CD-ROM]" for an optical drive, name + " []" otherwise.
void ListDrivesWithLabels(int mode, QStringList& list);

// Opens the tray of the optical drive named by a mount point on it or by its device. Nothing
// happens for any other drive, or when the drive refuses (a mounted disc must be unmounted first).
void OpenDriveDoor(const QString& drive);

// For an existing file on a readable volume: the volume label (UTF-8) and a 16-digit upper-case
// hexadecimal identity, the file's last-write time as a DOS date-time (GetFileAge, so "FFFFFFFF"
// for a folder) followed by the volume serial number, 8 digits each. Callers name per-disc data
// after both. False, leaving both untouched, for an empty or missing path or an unreadable volume.
bool GetDiscIdentity(const QString& path, QByteArray& label, QByteArray& identity);

// ---- Programs and documents ----

// Starts a command line (split by platform::SplitCommandLine: program, then arguments) with the
// show state of platform/process.h. A command line ending in ".desktop" (any case) that names an
// existing shell link starts the link's target program instead, without the link's arguments.
// newConsole is accepted for the callers and has no effect: programs run without a console window
// here. With wait, blocks until the program ends and returns its exit code; without, returns 0 as
// soon as it started. -1 when it cannot be started (or ends by a signal while waited for).
int RunProgram(const QString& commandLine, int showState, bool wait, bool newConsole);

// Asks the desktop to "open" a file, folder or address, with parameters for an executable
// (platform::ShellOpen). A failure is not reported.
void ShellOpen(const QString& target, const QString& parameters);

// ---- File versions ----

// Files carry no version resources on this platform: always false, leaving the numbers untouched.
bool GetFileVersion(const QByteArray& file, WORD& major, WORD& minor, WORD& release, WORD& build);

// "v" + the four version numbers joined by "." ("v4.9.0.904"), or numbered message 80 ("Unknown")
// when the file has no version, which here is always.
QByteArray GetFileVersionText(const QByteArray& file);

// Warns (message 330, a warning box with OK) when the DirectDraw build is below requiredBuild. The
// build cannot be read on this platform, so it stays silent.
void CheckDirectXVersion(int requiredBuild);

// ---- Flash file headers ----

// A Flash file header, in file order.
struct TSwfHeaderRecord {
    char signature[3] = {}; // "FWS" plain, "CWS" zlib-compressed
    quint8 version = 0;
    quint32 fileLength = 0; // as the header states it (the inflated length when compressed)
    qint32 frameXMin = 0;   // frame rectangle, in twips
    qint32 frameXMax = 0;
    qint32 frameYMin = 0;
    qint32 frameYMax = 0;
    quint8 frameRate = 0;         // frames per second, integer part
    quint8 frameRateFraction = 0; // in 256ths
    quint16 frameCount = 0;
};

// bitCount bits of buffer read most significant first, starting at bitPosition (bit 0 is the high
// bit of byte 0). Bits past the buffer's end read as 0; a count above 32 keeps the last 32 bits
// read; a negative position or count gives 0.
quint32 ReadBits(const QByteArray& buffer, int bitPosition, int bitCount);

// Reads the header of a Flash file. True for a plain file ("FWS") and for a compressed one ("CWS")
// of version 6 or higher, whose body is inflated as far as the header needs. False, leaving record
// untouched, for any other file: 22 bytes or shorter, another signature, a compressed file of
// version 5 or lower, a header cut short, a body that does not inflate. The frame rectangle's
// coordinates are signed (a negative minimum reads as negative).
bool ReadSwfHeader(const QString& path, TSwfHeaderRecord& record);

// ---- Classes and sound ----

// The default value of HKEY_CLASSES_ROOT\CLSID\<clsid>\InprocServer32 (clsid in braces), cut at its
// first zero; numbered message 80 ("Unknown") when the key or value is missing, is no text, or is
// longer than 1024 bytes.
QByteArray GetClsidServerPath(const QByteArray& clsid);

// The sound device's speaker configuration cannot be read or set on this platform: always false,
// leaving oldConfig untouched.
bool SwapSpeakerConfig(DWORD newConfig, DWORD& oldConfig);
