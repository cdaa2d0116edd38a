/*
 * Exercises the system-info helpers: version checks, drive lists and labels, disc identity,
 * starting programs and desktop links, file versions, the SWF header reader, registry class
 * lookups and speaker swapping. The SWF tests build their files in stages. BitWriter packs fields
 * most significant bit first, FrameBody lays out the frame rectangle, rate and count, and SwfFile
 * puts the 8-byte head in front and deflates the body when the signature is "CWS". WriteSwf then
 * stores the result in a fresh folder. The class tests first write keys under HKEY_CLASSES_ROOT
 * through platform::TRegistry, then read them back with GetClsidServerPath.
 */
#include "utilities/sysinfo.h"

#include "platform/drives.h"
#include "platform/registry.h"
#include "platform/zlibstream.h"
#include "utilities/msgdlgunit.h"
#include "utilities/pathfuncs.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using testenv::WriteFile;

// Used to skip the optical-drive test on machines where the result would depend on a real disc
// drive.
bool MachineHasOpticalDrive() {
    for (const platform::Drive& drive : platform::ListDrives())
        if (drive.type == platform::DRIVE_CDROM) return true;
    return false;
}

// --- Flash headers built by the test ---

class BitWriter {
public:
    // Writes the low bits of value, most significant first, and starts a new zero byte each time
    // used_ reaches a byte boundary. Example: Write(5, 3) on an empty writer yields the single
    // byte 0xA0.
    void Write(quint32 value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_ += '\0';
            if ((value >> i) & 1u)
                bytes_[bytes_.size() - 1] |= static_cast<char>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    QByteArray Bytes() const { return bytes_; } // the last byte padded with zero bits
private:
    QByteArray bytes_;
    // Total bits written; used_ % 8 is the next bit's position inside the last byte.
    int used_ = 0;
};

struct Frame {
    // Bit width of each of the four coordinates; negative values are written as the low bits of
    // their two's complement.
    int bits;
    qint32 xMin, xMax, yMin, yMax;
    quint8 rate, rateFraction;
    quint16 count;
};

// The part of a Flash file behind its 8-byte head: frame rectangle, rate, count, then a tag.
QByteArray FrameBody(const Frame& f) {
    // Layout: a 5-bit width, four coordinates, zero padding to a whole byte, then the rate
    // fraction byte before the rate byte, and the count in little-endian. For kFrame, 5 + 4 * 15 =
    // 65 bits take 9 bytes, so the body is 9 + 4 + 40 = 53 bytes.
    BitWriter writer;
    writer.Write(static_cast<quint32>(f.bits), 5);
    for (qint32 v : {f.xMin, f.xMax, f.yMin, f.yMax}) writer.Write(static_cast<quint32>(v), f.bits);
    QByteArray body = writer.Bytes();
    body += static_cast<char>(f.rateFraction);
    body += static_cast<char>(f.rate);
    body += static_cast<char>(f.count & 0xFF);
    body += static_cast<char>(f.count >> 8);
    body += QByteArray(40, '\x3F'); // tags the header reader never looks at
    return body;
}

QByteArray SwfFile(const char* signature, quint8 version, const QByteArray& body) {
    QByteArray head(signature, 3);
    head += static_cast<char>(version);
    char length[4];
    // The length counts the head plus the body before compression, even for "CWS".
    qToLittleEndian<quint32>(static_cast<quint32>(8 + body.size()), length);
    head.append(length, 4);
    // Only the exact upper-case "CWS" signature gets a deflated body.
    const bool compressed = QByteArray(signature) == "CWS";
    return head + (compressed ? platform::DeflateZlib(body) : body);
}

// Fifteen bits per field are enough for 11000 and 8000, which are below 2^14; the rate is 24 and
// 128/256, and the count is 1234.
const Frame kFrame{15, 0, 11000, 0, 8000, 24, 128, 1234};

QString WriteSwf(const QByteArray& content) {
    // A fresh folder on each call keeps every written file separate.
    const QString path = testenv::NewFolder() + QStringLiteral("movie.swf");
    WriteFile(path, content);
    return path;
}

} // namespace

// ---- Version tests ----

TEST(SysInfoVersion, EveryVersionTestHolds) {
    EXPECT_TRUE(IsWindows98Or2000OrLater());
    EXPECT_TRUE(IsWindowsXPOrLater());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_TRUE(IsWindows7OrLater());
}

// ---- Drives ----

TEST(SysInfoDrives, AllDrivesIncludeTheRootAsAFixedDrive) {
    // The seeded entry, with its made-up type 99, must stay first, which shows drives are appended
    // to the list; the root "/" must be listed as a fixed drive.
    DriveItemList list{{QStringLiteral("kept"), 99}};
    ListDriveLetters(DriveListAll, list);
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list.first(), qMakePair(QStringLiteral("kept"), 99));
    EXPECT_TRUE(list.contains(qMakePair(QStringLiteral("/"), platform::DRIVE_FIXED)));

    DriveItemListA ansi;
    ListDriveLettersA(DriveListAll, ansi);
    // The ANSI list started empty, so it holds the same drives, in UTF-8, without the seeded
    // entry.
    ASSERT_EQ(ansi.size(), list.size() - 1);
    for (qsizetype i = 0; i < ansi.size(); ++i) {
        EXPECT_EQ(ansi[i].first, list[i + 1].first.toUtf8());
        EXPECT_EQ(ansi[i].second, list[i + 1].second);
    }
}

TEST(SysInfoDrives, OpticalListOnAMachineWithoutOneLeavesTheListUnchanged) {
    if (MachineHasOpticalDrive()) GTEST_SKIP() << "this machine has an optical drive";
    // An optical-only listing must leave earlier entries alone and add nothing to any of the three
    // lists.
    const DriveItemList before{{QStringLiteral("/media/x/"), 3}};
    DriveItemList list = before;
    ListDriveLetters(DriveListOptical, list);
    EXPECT_EQ(list, before);
    DriveItemListA ansi;
    ListDriveLettersA(DriveListOptical, ansi);
    EXPECT_TRUE(ansi.isEmpty());
    QStringList labels{QStringLiteral("kept")};
    ListDrivesWithLabels(DriveListOptical, labels);
    EXPECT_EQ(labels, QStringList{QStringLiteral("kept")});
}

TEST(SysInfoDrives, UnknownModesListNothing) {
    // Treats -1, 2 and 7 as modes the lister does not know; each must leave both lists empty.
    for (int mode : {-1, 2, 7}) {
        DriveItemList list;
        ListDriveLetters(mode, list);
        EXPECT_TRUE(list.isEmpty()) << mode;
        QStringList labels;
        ListDrivesWithLabels(mode, labels);
        EXPECT_TRUE(labels.isEmpty()) << mode;
    }
}

TEST(SysInfoDrives, LabelsFollowTheDrivesInOrder) {
    DriveItemList drives;
    ListDriveLetters(DriveListAll, drives);
    QStringList labels;
    ListDrivesWithLabels(DriveListAll, labels);
    ASSERT_EQ(labels.size(), drives.size());
    for (qsizetype i = 0; i < drives.size(); ++i) {
        // Each label has the form "<drive> [<volume name>]", in the same order as the drive list.
        EXPECT_TRUE(labels[i].startsWith(drives[i].first + QStringLiteral(" ["))) << i;
        EXPECT_TRUE(labels[i].endsWith(u']')) << i;
    }
    const qsizetype root = drives.indexOf(qMakePair(QStringLiteral("/"), platform::DRIVE_FIXED));
    ASSERT_GE(root, 0);
    EXPECT_EQ(labels[root], QStringLiteral("/ [") + QStorageInfo::root().name() + u']');
}

TEST(SysInfoDrives, OpeningTheDoorOfANonOpticalDriveDoesNothing) {
    // The root, an empty path and a missing path must all return without effect.
    OpenDriveDoor(QStringLiteral("/"));
    OpenDriveDoor(QString());
    OpenDriveDoor(QStringLiteral("/no/such/drive/"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/")).isDir());
}

// ---- Disc identity ----

TEST(SysInfoDisc, IdentityIsTheFileAgeThenTheVolumeSerial) {
    const QString file = testenv::NewFolder() + QStringLiteral("VIDEO_TS.IFO");
    WriteFile(file, "DVDVIDEO-VMG");
    QByteArray label = "old", identity = "old";
    ASSERT_TRUE(GetDiscIdentity(file, label, identity));

    // The identity is 16 upper-case hex digits: the first 8 hold GetFileAge of the file and the
    // last 8 hold the volume serial.
    static const QRegularExpression hex16(QStringLiteral("^[0-9A-F]{16}$"));
    EXPECT_TRUE(hex16.match(QString::fromLatin1(identity)).hasMatch()) << identity.constData();
    EXPECT_EQ(identity.left(8).toUInt(nullptr, 16), static_cast<quint32>(GetFileAge(file)));
    EXPECT_EQ(label, QStorageInfo(file).name().toUtf8());

    // Another file on the same volume: same label and serial, its own age.
    const QString other = testenv::NewFolder() + QStringLiteral("other.vob");
    WriteFile(other, "x");
    {
        QFile touch(other);
        ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
        // Sets a fixed local modification time so the first half of the identity can be checked
        // exactly.
        ASSERT_TRUE(touch.setFileTime(QDateTime(QDate(1999, 12, 31), QTime(23, 58, 0)),
                                      QFileDevice::FileModificationTime));
    }
    QByteArray otherLabel, otherIdentity;
    ASSERT_TRUE(GetDiscIdentity(other, otherLabel, otherIdentity));
    EXPECT_EQ(otherLabel, label);
    EXPECT_EQ(otherIdentity.mid(8), identity.mid(8));
    // Date (1999 - 1980) << 9 | 12 << 5 | 31 = 0x279F and time 23 << 11 | 58 << 5 | 0 = 0xBF40.
    EXPECT_EQ(otherIdentity.left(8), "279FBF40"); // 1999-12-31 23:58:00 as a DOS date-time
}

TEST(SysInfoDisc, MissingOrEmptyPathsGiveFalseAndLeaveTheOutputs) {
    // An empty path and a file that does not exist.
    for (const QString& path : {QString(), testenv::NewFolder() + QStringLiteral("missing.ifo")}) {
        QByteArray label = "old", identity = "old";
        EXPECT_FALSE(GetDiscIdentity(path, label, identity)) << path.toStdString();
        EXPECT_EQ(label, "old");
        EXPECT_EQ(identity, "old");
    }
}

// ---- Programs ----

TEST(SysInfoRun, WaitsAndReturnsTheExitCode) {
    // When waiting, the shell's exit status comes back as the result.
    EXPECT_EQ(RunProgram(QStringLiteral("/bin/sh -c \"exit 3\""), 1, true, false), 3);
    EXPECT_EQ(RunProgram(QStringLiteral("/bin/sh -c \"exit 0\""), 0, true, true), 0);
}

TEST(SysInfoRun, AProgramThatCannotStartGivesMinusOne) {
    const QString missing = testenv::NewFolder() + QStringLiteral("no-such-program");
    for (bool wait : {true, false}) {
        // A missing program, an empty command and a blank command all give -1, whether or not the
        // call waits.
        EXPECT_EQ(RunProgram(missing + QStringLiteral(" /x"), 1, wait, false), -1);
        EXPECT_EQ(RunProgram(QString(), 1, wait, false), -1);
        EXPECT_EQ(RunProgram(QStringLiteral("   "), 1, wait, false), -1);
    }
}

TEST(SysInfoRun, WithoutWaitReturnsZeroEvenWhenTheProgramFailsLater) {
    // Without waiting, a program that starts yields 0 whatever status it later exits with.
    EXPECT_EQ(RunProgram(QStringLiteral("/bin/sh -c \"exit 9\""), 1, false, false), 0);
}

TEST(SysInfoRun, ADesktopLinkStartsItsTargetWithoutTheLinkArguments) {
    const QString folder = testenv::NewFolder();
    const QString script = folder + QStringLiteral("target.sh");
    const QString seen = folder + QStringLiteral("seen");
    // The target writes its argument count to the seen file and exits with 4. A result of 4 shows
    // the link's target ran and was waited for, and "0" shows the Exec arguments "--link-argument
    // %f" were dropped.
    WriteFile(script, "#!/bin/sh\necho \"$#\" > \"" + seen.toUtf8() + "\"\nexit 4\n");
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Covers a name with a space and an upper-case extension.
    for (const char* name : {"Player Tool.desktop", "tool.DESKTOP"}) {
        const QString link = folder + QString::fromLatin1(name);
        WriteFile(link, "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + script.toUtf8() +
                            " --link-argument %f\n");
        QFile::remove(seen);
        EXPECT_EQ(RunProgram(link, 1, true, false), 4) << name;
        QFile result(seen);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(result.readAll().trimmed(), "0") << name;
    }
}

// ---- File versions ----

TEST(SysInfoVersionResource, NoFileHasAVersionHere) {
    const QString file = testenv::NewFolder() + QStringLiteral("filter.so");
    // The literal is split because "\x7FELF" would read the E as another hex digit of the escape.
    WriteFile(file, "\x7F"
                    "ELF");
    // A failed lookup must leave all four outputs as they were, so their sum stays 10.
    WORD a = 1, b = 2, c = 3, d = 4;
    EXPECT_FALSE(GetFileVersion(file.toUtf8(), a, b, c, d));
    EXPECT_EQ(a + b + c + d, 10);
    EXPECT_EQ(GetFileVersionText(file.toUtf8()), "Unknown");
    EXPECT_EQ(GetFileVersionText("ddraw.dll"), "Unknown");
}

TEST(SysInfoVersionResource, DirectXCheckIsSilent) {
    int shown = 0;
    // The answerer counts every dialog that would be shown; the previous answerer is put back
    // before the check.
    const MessageDialogAnswerer previous = SetMessageDialogAnswerer([&](MessageDialogRequest&) {
        ++shown;
        return mrOk;
    });
    CheckDirectXVersion(900);
    CheckDirectXVersion(65535);
    SetMessageDialogAnswerer(previous);
    EXPECT_EQ(shown, 0);
}

// ---- Flash headers ----

TEST(SysInfoSwf, ReadBitsTable) {
    const QByteArray buffer("\xA5\x3C\xFF\x01", 4); // 10100101 00111100 11111111 00000001
    struct Case {
        int position, count;
        quint32 value;
    };
    // Example: position 5, count 5 takes bits 101 from the first byte and 00 from the second,
    // giving 10100 = 0x14. Position 28, count 8 reads 0001 and then four zero bits past the end,
    // giving 0x10. A negative position or count, a zero count, or a position past the end gives 0.
    const Case cases[] = {
        {0, 1, 1},           {1, 1, 0},           {0, 4, 0xA},  {4, 4, 0x5},
        {0, 5, 0x14},        {5, 5, 0x14},        {6, 6, 0x13}, {0, 16, 0xA53C},
        {12, 12, 0xCFF},     {0, 32, 0xA53CFF01}, {31, 1, 1},   {28, 8, 0x10},
        {32, 8, 0},          {0, 0, 0},           {-1, 4, 0},   {3, -2, 0},
        {0, 40, 0x3CFF0100}, // the last 32 of 40 bits, the bits past the end reading 0
        {1000000, 31, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBits(buffer, c.position, c.count), c.value) << c.position << '+' << c.count;
    // Reading from an empty buffer gives 0.
    EXPECT_EQ(ReadBits(QByteArray(), 0, 8), 0u);
}

TEST(SysInfoSwf, PlainVersion4HeaderIsRead) {
    TSwfHeaderRecord record;
    const QByteArray body = FrameBody(kFrame);
    ASSERT_TRUE(ReadSwfHeader(WriteSwf(SwfFile("FWS", 4, body)), record));
    EXPECT_EQ(QByteArray(record.signature, 3), "FWS");
    EXPECT_EQ(record.version, 4);
    EXPECT_EQ(record.fileLength, static_cast<quint32>(8 + body.size()));
    EXPECT_EQ(record.frameXMin, 0);
    EXPECT_EQ(record.frameXMax, 11000);
    EXPECT_EQ(record.frameYMin, 0);
    EXPECT_EQ(record.frameYMax, 8000);
    EXPECT_EQ(record.frameRate, 24);
    EXPECT_EQ(record.frameRateFraction, 128);
    EXPECT_EQ(record.frameCount, 1234);
}

TEST(SysInfoSwf, CompressedVersion6IsInflated) {
    // With 31-bit fields, -40 must come back sign-extended and 1 << 29 must come back whole; a
    // count of 65535 shows the count is read as an unsigned 16-bit value.
    const Frame frame{31, -40, 1 << 29, 7, 65535, 12, 0, 65535};
    TSwfHeaderRecord record;
    ASSERT_TRUE(ReadSwfHeader(WriteSwf(SwfFile("CWS", 6, FrameBody(frame))), record));
    EXPECT_EQ(QByteArray(record.signature, 3), "CWS");
    EXPECT_EQ(record.version, 6);
    EXPECT_EQ(record.frameXMin, -40);
    EXPECT_EQ(record.frameXMax, 1 << 29);
    EXPECT_EQ(record.frameYMin, 7);
    EXPECT_EQ(record.frameYMax, 65535);
    EXPECT_EQ(record.frameRate, 12);
    EXPECT_EQ(record.frameCount, 65535);
}

TEST(SysInfoSwf, FrameCoordinatesAreSigned) {
    // -2048 to 2047 is exactly the signed 12-bit range, and -1 is all ones.
    const Frame frame{12, -2048, 2047, -1, 0, 30, 0, 1};
    TSwfHeaderRecord record;
    ASSERT_TRUE(ReadSwfHeader(WriteSwf(SwfFile("FWS", 8, FrameBody(frame))), record));
    EXPECT_EQ(record.frameXMin, -2048);
    EXPECT_EQ(record.frameXMax, 2047);
    EXPECT_EQ(record.frameYMin, -1);
    EXPECT_EQ(record.frameYMax, 0);
}

TEST(SysInfoSwf, UnreadableFilesGiveFalseAndLeaveTheRecord) {
    const QByteArray body = FrameBody(kFrame);
    const QByteArray compressedHead = SwfFile("CWS", 6, body).left(8);
    QByteArray corrupt = SwfFile("CWS", 6, body);
    // Replacing the first byte after the head breaks the zlib header.
    corrupt[8] = '\x12'; // no zlib header
    // A stream that ends after 10 bytes, followed by bytes that are no part of it.
    const QByteArray inflatesShort =
        compressedHead + platform::DeflateZlib(body.left(10)) + QByteArray(20, '\0');
    // A stream cut off before it has given 25 bytes.
    QByteArray varied;
    // Varied bytes keep the deflated stream long enough to cut; the ASSERT confirms the cut stream
    // inflates to fewer than 25 bytes.
    for (int i = 0; i < 64; ++i) varied += static_cast<char>((i * 37 + 11) % 256);
    const QByteArray cutStream = platform::DeflateZlib(varied).left(16);
    ASSERT_LT(platform::InflateZlibPrefix(cutStream, 25).size(), 25);
    struct Case {
        const char* name;
        QByteArray content;
    };
    // A compressed file with version 5 is rejected, and so are other or lower-case signatures. A
    // 24-byte body fails while the 25-byte body in SmallestRectangleNeedsOnly23Bytes passes, so
    // these cases need 25 bytes after the head.
    const Case cases[] = {
        {"compressed version 5", SwfFile("CWS", 5, body)},
        {"22 bytes", SwfFile("FWS", 4, body).left(22)},
        {"head and 24 frame bytes", SwfFile("FWS", 4, body).left(8 + 24)},
        {"other signature", SwfFile("GIF", 4, body)},
        {"lower-case signature", SwfFile("fws", 4, body)},
        {"compressed body cut short", compressedHead + cutStream},
        {"corrupt zlib stream", corrupt},
        {"stream ends before 25 bytes", inflatesShort},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        TSwfHeaderRecord record;
        // These sentinel values show that a failed read leaves the record untouched.
        record.version = 77;
        record.frameCount = 99;
        EXPECT_FALSE(ReadSwfHeader(WriteSwf(c.content), record)) << c.name;
        EXPECT_EQ(record.version, 77) << c.name;
        EXPECT_EQ(record.frameCount, 99) << c.name;
    }
    TSwfHeaderRecord record;
    EXPECT_FALSE(ReadSwfHeader(testenv::NewFolder() + QStringLiteral("missing.swf"), record));
    // A directory path must fail just as a missing file does.
    EXPECT_FALSE(ReadSwfHeader(testenv::NewFolder(), record));
}

TEST(SysInfoSwf, SmallestRectangleNeedsOnly23Bytes) {
    // Zero-bit coordinates: the whole header fits in 13 bytes; the file just passes the size rule.
    QByteArray body = FrameBody({0, 0, 0, 0, 0, 25, 0, 3}).left(5);
    body += QByteArray(20, '\0');
    TSwfHeaderRecord record;
    ASSERT_TRUE(ReadSwfHeader(WriteSwf(SwfFile("FWS", 4, body)), record));
    EXPECT_EQ(record.frameRate, 25);
    EXPECT_EQ(record.frameCount, 3);
    EXPECT_EQ(record.frameXMax, 0);
}

// ---- Classes and sound ----

TEST(SysInfoClass, ServerPathIsTheDefaultValueOfInprocServer32) {
    // Writes a non-ASCII path as the key's default value next to a named value. The path must come
    // back as UTF-8 whatever the case of the CLSID, while unknown and empty CLSIDs give "Unknown".
    const QByteArray clsid = "{1171A62F-05D2-11D1-83FC-00A0C9089C5A}";
    {
        platform::TRegistry classes(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(classes.OpenKey(QStringLiteral("\\CLSID\\") + QString::fromLatin1(clsid) +
                                        QStringLiteral("\\InprocServer32"),
                                    true));
        // An empty value name writes the key's default value.
        ASSERT_TRUE(classes.WriteString(QString(), QStringLiteral("/opt/plugins/Flash Ünï.so")));
        ASSERT_TRUE(
            classes.WriteString(QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")));
    }
    EXPECT_EQ(GetClsidServerPath(clsid), QStringLiteral("/opt/plugins/Flash Ünï.so").toUtf8());
    EXPECT_EQ(GetClsidServerPath(clsid.toLower()),
              QStringLiteral("/opt/plugins/Flash Ünï.so").toUtf8());
    EXPECT_EQ(GetClsidServerPath("{00000000-0000-0000-0000-000000000001}"), "Unknown");
    EXPECT_EQ(GetClsidServerPath(QByteArray()), "Unknown");
}

TEST(SysInfoClass, MissingValueOrOversizedValueIsUnknown) {
    const QByteArray noValue = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";
    const QByteArray longValue = "{02BF25D5-8C17-4B23-BC80-D3488ABDDC6B}";
    const QByteArray numeric = "{083863F1-70DE-11D0-BD40-00A0C911CE86}";
    {
        platform::TRegistry classes(HKEY_CLASSES_ROOT);
        const QString key = QStringLiteral("\\CLSID\\%1\\InprocServer32");
        // Three keys: one with no default value, one whose default is 1100 characters long, and
        // one whose default is an integer.
        ASSERT_TRUE(classes.OpenKey(key.arg(QString::fromLatin1(noValue)), true));
        ASSERT_TRUE(classes.OpenKey(key.arg(QString::fromLatin1(longValue)), true));
        ASSERT_TRUE(classes.WriteString(QString(), QString(1100, u'a')));
        ASSERT_TRUE(classes.OpenKey(key.arg(QString::fromLatin1(numeric)), true));
        ASSERT_TRUE(classes.WriteInteger(QString(), 7));
    }
    EXPECT_EQ(GetClsidServerPath(noValue), "Unknown");
    EXPECT_EQ(GetClsidServerPath(longValue), "Unknown");
    EXPECT_EQ(GetClsidServerPath(numeric), "Unknown");
}

TEST(SysInfoSound, SpeakerConfigurationCannotBeSwapped) {
    DWORD old = 42;
    // The swap fails and leaves the old configuration value at 42.
    EXPECT_FALSE(SwapSpeakerConfig(3, old));
    EXPECT_EQ(old, 42u);
}
