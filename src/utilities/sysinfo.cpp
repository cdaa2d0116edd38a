/*
 * System queries: Windows version tests, drive lists filtered by a mode, disc identification,
 * program start, file-version texts, a Flash header reader and a class-server lookup. Every drive
 * function goes through ChosenDrives, which accepts only DriveListAll and DriveListOptical.
 * ReadSwfHeader reads the fixed head, takes the following bytes raw or inflated, and decodes the
 * frame rectangle with ReadBits and SignExtend. Lookups that fail give false, or the unknown-value
 * message text.
 */
#include "utilities/sysinfo.h"

#include "platform/drives.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/zlibstream.h"
#include "utilities/general_msg.h"
#include "utilities/msgdlgunit.h"
#include "utilities/pathfuncs.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Message numbers passed to GetMessageText, for the unknown-value text and for the old-DirectX
// warning.
constexpr int kMessageUnknown = 80;
constexpr int kMessageOldDirectX = 330;

platform::OsVersionInfo OsVersion() {
    platform::OsVersionInfo version;
    // The version is queried afresh on each call; nothing is cached.
    platform::GetVersionEx(&version);
    return version;
}

bool IsNt(const platform::OsVersionInfo& v) {
    return v.platformId == platform::VER_PLATFORM_WIN32_NT;
}

bool IsChosen(int mode, const platform::Drive& drive) {
    return mode == DriveListAll ||
           (mode == DriveListOptical && drive.type == platform::DRIVE_CDROM);
}

QList<platform::Drive> ChosenDrives(int mode) {
    QList<platform::Drive> chosen;
    // Any other mode gives an empty list without enumerating drives.
    if (mode != DriveListAll && mode != DriveListOptical) return chosen;
    for (const platform::Drive& drive : platform::ListDrives())
        if (IsChosen(mode, drive)) chosen << drive;
    return chosen;
}

QString Hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

qint32 SignExtend(quint32 value, int bits) {
    // Widths of 0 or 32 and more, and values whose bit (bits - 1) is clear, come back unchanged;
    // otherwise every bit above the width is set. With 15 bits, 0x7FFF gives -1 and 0x4000 gives
    // -16384.
    if (bits <= 0 || bits >= 32 || !((value >> (bits - 1)) & 1u)) return static_cast<qint32>(value);
    return static_cast<qint32>(value | (~0u << bits));
}

} // namespace

// ---- Version tests ----

bool IsWindows98Or2000OrLater() {
    const platform::OsVersionInfo v = OsVersion();
    // On the NT platform a major version above 4 is needed. On the other platform, 4 with a minor
    // version above 0, or any higher major version, qualifies.
    if (IsNt(v)) return v.majorVersion > 4;
    return v.platformId == platform::VER_PLATFORM_WIN32_WINDOWS &&
           (v.majorVersion > 4 || (v.majorVersion == 4 && v.minorVersion > 0));
}

bool IsWindowsXPOrLater() {
    const platform::OsVersionInfo v = OsVersion();
    return IsNt(v) && (v.majorVersion > 5 || (v.majorVersion == 5 && v.minorVersion >= 1));
}

bool IsWindowsVistaOrLater() {
    const platform::OsVersionInfo v = OsVersion();
    return IsNt(v) && v.majorVersion > 5;
}

bool IsWindows7OrLater() {
    const platform::OsVersionInfo v = OsVersion();
    return IsNt(v) && (v.majorVersion > 6 || (v.majorVersion == 6 && v.minorVersion >= 1));
}

// ---- Drives ----

void ListDriveLetters(int mode, DriveItemList& list) {
    for (const platform::Drive& drive : ChosenDrives(mode)) list.append({drive.root, drive.type});
}

void ListDriveLettersA(int mode, DriveItemListA& list) {
    for (const platform::Drive& drive : ChosenDrives(mode))
        list.append({drive.root.toUtf8(), drive.type});
}

void ListDrivesWithLabels(int mode, QStringList& list) {
    for (const platform::Drive& drive : ChosenDrives(mode)) {
        QString label;
        if (!drive.ready || !platform::GetVolumeInformation(drive.root, &label, nullptr))
            label = drive.type == platform::DRIVE_CDROM ? QStringLiteral("CD-ROM") : QString();
        list << drive.root + QStringLiteral(" [") + label + u']';
    }
}

void OpenDriveDoor(const QString& drive) {
    platform::EjectOpticalDrive(drive);
}

bool GetDiscIdentity(const QString& path, QByteArray& label, QByteArray& identity) {
    if (path.isEmpty()) return false;
    // Critical-error prompts are turned off while probing so that an empty drive fails quietly.
    // The previous mode is restored before either return.
    const UINT previousMode = platform::SetErrorMode(platform::SEM_FAILCRITICALERRORS);
    QString volumeLabel;
    DWORD serial = 0;
    const bool readable =
        QFileInfo::exists(path) && platform::GetVolumeInformation(path, &volumeLabel, &serial);
    platform::SetErrorMode(previousMode);
    if (!readable) return false;
    label = volumeLabel.toUtf8();
    // The identity is 16 upper-case hex digits: the file age cut to 32 bits, then the volume
    // serial. Age 255 and serial 16 give "000000FF00000010".
    identity = (Hex8(static_cast<quint32>(GetFileAge(path))) + Hex8(serial)).toLatin1();
    return true;
}

// ---- Programs and documents ----

int RunProgram(const QString& commandLine, int showState, bool wait, bool /*newConsole*/) {
    QString program;
    QStringList arguments;
    // An existing .desktop file is resolved to its program, which then starts with no arguments.
    // Any other command line is split, and its first word becomes the program; an empty line
    // leaves the program name empty.
    if (commandLine.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) &&
        QFileInfo(commandLine).isFile()) {
        QString linkArguments; // the link's own arguments are not used
        ResolveShortcut(commandLine, program, linkArguments);
    } else {
        arguments = platform::SplitCommandLine(commandLine);
        if (!arguments.isEmpty()) program = arguments.takeFirst();
    }
    platform::ProgramOptions options;
    options.showState = showState;
    options.wait = wait;
    return platform::StartProgram(program, arguments, options);
}

void ShellOpen(const QString& target, const QString& parameters) {
    platform::ShellOpen(target, parameters);
}

// ---- File versions ----

bool GetFileVersion(const QByteArray&, WORD&, WORD&, WORD&, WORD&) {
    return false;
}

QByteArray GetFileVersionText(const QByteArray& file) {
    WORD major = 0, minor = 0, release = 0, build = 0;
    // When no version can be read, the unknown-value message is returned instead of a "v" number
    // text.
    if (!GetFileVersion(file, major, minor, release, build))
        return GetMessageText(kMessageUnknown).toUtf8();
    return QStringLiteral("v%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build).toUtf8();
}

void CheckDirectXVersion(int requiredBuild) {
    WORD major = 0, minor = 0, release = 0, build = 0;
    // No warning is shown when the version cannot be read or the build is at least the required
    // one.
    if (!GetFileVersion("ddraw.dll", major, minor, release, build) || build >= requiredBuild)
        return;
    QString text = GetMessageText(kMessageOldDirectX);
    // Builds are shown as whole hundreds and a two-digit remainder, so 902 becomes "9" and "02".
    const QString values[] = {QString::number(requiredBuild / 100), TwoDigits(requiredBuild % 100),
                              QString::number(build / 100), TwoDigits(build % 100)};
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, value);
        // The search resumes after the inserted value, so an inserted value is never itself
        // replaced. Placeholders beyond the fourth stay as they are.
        from = at + value.size();
    }
    ShowMessageForm(text, mtWarning, mbOK, 0);
}

// ---- Flash file headers ----

quint32 ReadBits(const QByteArray& buffer, int bitPosition, int bitCount) {
    // Bits are read most significant first within each byte, and bits past the end of the buffer
    // read as 0. For example, byte 0xB0 read from bit 0 for 5 bits gives 10110, which is 22.
    if (bitPosition < 0 || bitCount <= 0) return 0;
    // Only the last 32 bits read can stay in the result.
    qint64 position = bitPosition;
    if (bitCount > 32) {
        position += bitCount - 32;
        bitCount = 32;
    }
    quint32 value = 0;
    for (int i = 0; i < bitCount; ++i, ++position) {
        const qint64 byte = position / 8;
        quint32 bit = 0;
        if (byte < buffer.size())
            bit = (static_cast<unsigned char>(buffer[byte]) >> (7 - position % 8)) & 1u;
        value = (value << 1) | bit;
    }
    return value;
}

bool ReadSwfHeader(const QString& path, TSwfHeaderRecord& record) {
    constexpr qsizetype kMinimumFileSize = 23;
    constexpr qsizetype kHeadSize = 8;
    constexpr qsizetype kFrameSize = 25; // the frame rectangle (at most 17 bytes) and what follows
    // The first bytes of a body always inflate to the frame part; any encoder's block headers fit.
    constexpr qsizetype kCompressedWindow = 64 * 1024;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kMinimumFileSize) return false;
    const QByteArray head = file.read(kHeadSize);
    if (head.size() < kHeadSize) return false;
    const quint8 version = static_cast<quint8>(head[3]);
    QByteArray frame;
    // Compressed files are accepted only from version 6. Up to 64 KiB of the body is read and
    // inflated only as far as the 25 frame bytes.
    if (head.startsWith("CWS") && version >= 6)
        frame = platform::InflateZlibPrefix(file.read(kCompressedWindow), kFrameSize);
    else if (head.startsWith("FWS"))
        frame = file.read(kFrameSize);
    else
        return false;
    // A short read or a short inflation fails the whole header, and record is left untouched.
    if (frame.size() < kFrameSize) return false;

    const int bits = static_cast<int>(ReadBits(frame, 0, 5));
    const auto coordinate = [&](int index) {
        return SignExtend(ReadBits(frame, 5 + index * bits, bits), bits);
    };
    // The rectangle takes 5 + 4 * bits bits, rounded up to whole bytes: 15 bits per coordinate
    // makes 65 bits, so the rate starts at byte 9. With 31 bits the rectangle ends by byte 17, so
    // the four bytes read after it stay within the 25.
    const qsizetype after = (5 + 4 * bits + 7) / 8;
    const auto byteAt = [&](qsizetype i) { return static_cast<quint8>(frame[after + i]); };

    for (int i = 0; i < 3; ++i) record.signature[i] = head.at(i);
    record.version = version;
    // The file length is the little-endian 32-bit number that follows the signature and version.
    record.fileLength = qFromLittleEndian<quint32>(head.constData() + 4);
    record.frameXMin = coordinate(0);
    record.frameXMax = coordinate(1);
    record.frameYMin = coordinate(2);
    record.frameYMax = coordinate(3);
    record.frameRateFraction = byteAt(0);
    record.frameRate = byteAt(1);
    record.frameCount = static_cast<quint16>(byteAt(2) | (byteAt(3) << 8));
    return true;
}

// ---- Classes and sound ----

QByteArray GetClsidServerPath(const QByteArray& clsid) {
    const QByteArray unknown = GetMessageText(kMessageUnknown).toUtf8();
    if (clsid.isEmpty()) return unknown;
    HKEY key = 0;
    if (platform::RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", KEY_READ,
                               &key) != ERROR_SUCCESS)
        return unknown;
    // The default value of InprocServer32 is read into a 1024-byte buffer. The key is closed
    // before the result is checked, so no return leaves it open.
    BYTE buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    const LONG result = platform::RegQueryValueEx(key, QByteArray(), &type, buffer, &size);
    platform::RegCloseKey(key);
    // Only string-typed values count; any other type, or a failed read, gives the unknown-value
    // text.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return unknown;
    QByteArray path(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    const qsizetype zero = path.indexOf('\0');
    // The text stops at its first zero, which drops the terminator and anything after it.
    if (zero >= 0) path.truncate(zero);
    return path;
}

bool SwapSpeakerConfig(DWORD, DWORD&) {
    return false;
}
