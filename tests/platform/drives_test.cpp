/*
 * Checks the drive listing, volume queries and eject against the real mounts and against a fake
 * sysfs tree. FakeDevices makes a fresh folder with block-device and volume-id subfolders and
 * passes them as DeviceFolders to ListDrives, GetVolumeInformation and EjectOpticalDrive. That way
 * each test decides which removable flag, SCSI type, partition link and volume link the code sees.
 * FindDrive picks a listed drive by its mount root. RootDeviceName gives the kernel name of the
 * device behind "/" so that fake entries can be made for it, and tests needing it skip when "/"
 * has no device file.
 */
#include "platform/drives.h"

#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

using testenv::WriteFile;

// Returns a copy of the first drive whose root equals the given root, or nullopt when none is
// listed.
std::optional<Drive> FindDrive(const QList<Drive>& drives, const QString& root) {
    for (const Drive& drive : drives)
        if (drive.root == root) return drive;
    return std::nullopt;
}

// A sysfs block-device tree and a volume-id folder of the test's own.
class FakeDevices {
public:
    // Each instance gets a new folder, so facts written for one case never leak into the next.
    FakeDevices() {
        const QString base = testenv::NewFolder(QStringLiteral("devices"));
        folders.blockDevices = base + QStringLiteral("block/");
        folders.volumeIds = base + QStringLiteral("by-uuid/");
        QDir().mkpath(folders.blockDevices);
        QDir().mkpath(folders.volumeIds);
    }
    // Writes the disk's removable flag and SCSI type, each ending in a newline.
    void AddDisk(const QString& name, const QByteArray& removable, const QByteArray& scsiType) {
        WriteFile(folders.blockDevices + name + QStringLiteral("/removable"), removable + '\n');
        WriteFile(folders.blockDevices + name + QStringLiteral("/device/type"), scsiType + '\n');
    }
    // A partition lies in its disk's folder and is listed by a link, as the kernel shows it.
    void AddPartition(const QString& disk, const QString& name) {
        // The partition's folder lies inside its disk's folder and holds a "partition" file, and
        // the top-level link lets the device be found by its name. A failed link stops the calling
        // test.
        const QString folder = folders.blockDevices + disk + u'/' + name;
        WriteFile(folder + QStringLiteral("/partition"), "1\n");
        ASSERT_TRUE(QFile::link(folder, folders.blockDevices + name));
    }
    void AddVolumeId(const QString& uuid, const QString& device) {
        // The volume id becomes a link to the device file, so resolving the id leads to that
        // device.
        ASSERT_TRUE(QFile::link(device, folders.volumeIds + uuid));
    }
    DeviceFolders folders;
};

// The kernel's name of the device mounted at "/", or empty when "/" is no device (a container's
// overlay).
QString RootDeviceName() {
    // Resolves symlinks in the root mount's device string. For example, a device resolving to
    // /dev/sda1 gives "sda1", while anything not under /dev/ gives an empty name.
    const QString device = QFile::decodeName(QStorageInfo::root().device());
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.startsWith(QLatin1String("/dev/")) ? QFileInfo(canonical).fileName()
                                                        : QString();
}

} // namespace

TEST(Drives, TheRootIsAReadyFixedDrive) {
    const FakeDevices none; // no facts: a device file without sysfs entries is a fixed disk
    // The real sysfs and an empty fake tree must agree that "/" is a ready fixed drive with a
    // device and a file system.
    for (const QList<Drive>& drives : {ListDrives(), ListDrives(none.folders)}) {
        const std::optional<Drive> root = FindDrive(drives, QStringLiteral("/"));
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->type, DRIVE_FIXED);
        EXPECT_TRUE(root->ready);
        EXPECT_FALSE(root->device.isEmpty());
        EXPECT_FALSE(root->fileSystem.isEmpty());
    }
}

TEST(Drives, PlumbingIsNotListed) {
    const QList<Drive> drives = ListDrives();
    QStringList roots;
    for (const Drive& drive : drives) {
        // Unready drives have no mounted folder and are checked in a later test.
        if (!drive.ready) continue;
        roots << drive.root;
        EXPECT_TRUE(drive.root.endsWith(u'/')) << drive.root.toStdString();
        EXPECT_TRUE(QFileInfo(drive.root).isDir()) << drive.root.toStdString();
        for (const char* plumbing : {"/proc/", "/sys/", "/dev/"})
            EXPECT_FALSE(drive.root.startsWith(QLatin1String(plumbing)))
                << drive.root.toStdString();
        for (const char* pseudo : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2"})
            EXPECT_NE(drive.fileSystem, QByteArray(pseudo)) << drive.root.toStdString();
    }
    // Ready drives must come out sorted by root.
    QStringList sorted = roots;
    sorted.sort();
    EXPECT_EQ(roots, sorted);
}

TEST(Drives, TypeComesFromTheDiskBehindThePartition) {
    const QString name = RootDeviceName();
    if (name.isEmpty()) GTEST_SKIP() << "\"/\" is not mounted from a device file here";
    struct Case {
        const char* removable;
        const char* scsiType;
        bool asPartition;
        int type;
    };
    // The disk's facts decide the type. SCSI type "5" gives DRIVE_CDROM even when removable is
    // "0", and removable "1" with type "0" gives DRIVE_REMOVABLE.
    const Case cases[] = {
        {"0", "0", false, DRIVE_FIXED},    {"1", "0", false, DRIVE_REMOVABLE},
        {"1", "0", true, DRIVE_REMOVABLE}, {"1", "5", false, DRIVE_CDROM},
        {"0", "5", true, DRIVE_CDROM},
    };
    for (const Case& c : cases) {
        FakeDevices devices;
        // As a partition, the root device is linked under qvdisk, so the facts written for qvdisk
        // are the ones that must apply.
        if (c.asPartition) {
            devices.AddDisk(QStringLiteral("qvdisk"), c.removable, c.scsiType);
            devices.AddPartition(QStringLiteral("qvdisk"), name);
        } else {
            devices.AddDisk(name, c.removable, c.scsiType);
        }
        const std::optional<Drive> root =
            FindDrive(ListDrives(devices.folders), QStringLiteral("/"));
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->type, c.type) << c.removable << ' ' << c.scsiType << ' ' << c.asPartition;
    }
}

// Optical disks without a mounted medium must be listed unready, after every ready drive and
// sorted by device path. The card reader sdq and the partition sr0p1 must not appear among them.
TEST(Drives, AnOpticalDriveWithoutMediumIsListedByItsDevice) {
    FakeDevices devices;
    devices.AddDisk(QStringLiteral("sr1"), "1", "5");
    devices.AddDisk(QStringLiteral("hdq"), "1", "5"); // optical by its SCSI type alone
    devices.AddDisk(QStringLiteral("sdq"), "1", "0"); // a card reader: no drive without medium
    devices.AddDisk(QStringLiteral("sr0"), "1", "5");
    devices.AddPartition(QStringLiteral("sr0"), QStringLiteral("sr0p1"));
    const QList<Drive> drives = ListDrives(devices.folders);

    QStringList unready;
    for (const Drive& drive : drives) {
        if (drive.ready) {
            EXPECT_TRUE(unready.isEmpty()) << "unready drives come last";
            continue;
        }
        unready << drive.root;
        EXPECT_EQ(drive.type, DRIVE_CDROM);
        // With nothing mounted, the root is the device path itself.
        EXPECT_EQ(drive.device, drive.root);
        EXPECT_TRUE(drive.fileSystem.isEmpty());
    }
    EXPECT_EQ(unready, (QStringList{QStringLiteral("/dev/hdq"), QStringLiteral("/dev/sr0"),
                                    QStringLiteral("/dev/sr1")}));
}

TEST(Drives, VolumeInformationIsStableForTheVolume) {
    // Seeded outputs that no failure touches; two calls on "/" must agree, and the label must
    // match QStorageInfo's name.
    QString label = QStringLiteral("untouched");
    DWORD serial = 1234;
    ASSERT_TRUE(GetVolumeInformation(QStringLiteral("/"), &label, &serial));
    EXPECT_EQ(label, QStorageInfo::root().name());
    QString again;
    DWORD serialAgain = 0;
    ASSERT_TRUE(GetVolumeInformation(QStringLiteral("/"), &again, &serialAgain));
    EXPECT_EQ(again, label);
    EXPECT_EQ(serialAgain, serial);

    // Any path on the volume names it.
    const QString file = testenv::NewFolder() + QStringLiteral("file.vob");
    WriteFile(file, "x");
    // A file inside the volume and the volume's root path must give the same label and serial.
    const QStorageInfo volume(file);
    QString fileLabel;
    DWORD fileSerial = 0;
    ASSERT_TRUE(GetVolumeInformation(file, &fileLabel, &fileSerial));
    ASSERT_TRUE(GetVolumeInformation(volume.rootPath(), &again, &serialAgain));
    EXPECT_EQ(fileLabel, again);
    EXPECT_EQ(fileSerial, serialAgain);
}

TEST(Drives, VolumeInformationFailsWithoutAReadableVolume) {
    // An empty path, a missing path, a device node and a pseudo-file all fail, and the outputs
    // keep their seeded values.
    for (const char* path : {"", "/no/such/path/x.vob", "/dev/null", "/proc/self/status"}) {
        QString label = QStringLiteral("untouched");
        DWORD serial = 1234;
        EXPECT_FALSE(GetVolumeInformation(QString::fromLatin1(path), &label, &serial)) << path;
        EXPECT_EQ(label, QStringLiteral("untouched"));
        EXPECT_EQ(serial, 1234u);
    }
}

TEST(Drives, TheSerialFollowsTheFileSystemUuid) {
    const QString device = QFile::decodeName(QStorageInfo::root().device());
    if (RootDeviceName().isEmpty()) GTEST_SKIP() << "\"/\" is not mounted from a device file here";
    // Each call builds a fresh fake tree, optionally links one volume id to the root device and
    // reads only the serial; the label pointer may be null.
    const auto serialWith = [&](const QString& uuid) {
        FakeDevices devices;
        if (!uuid.isEmpty()) devices.AddVolumeId(uuid, device);
        DWORD serial = 0;
        EXPECT_TRUE(GetVolumeInformation(QStringLiteral("/"), nullptr, &serial, devices.folders));
        return serial;
    };
    const QString first = QStringLiteral("3f1c2a9e-5b7d-4e21-9c0a-1d2e3f405162");
    const QString second = QStringLiteral("2011-03-04-05-06-07-00");
    // The same id gives the same serial and different ids give different ones. No id gives a
    // serial of its own, which is still the same from call to call.
    EXPECT_EQ(serialWith(first), serialWith(first));
    EXPECT_NE(serialWith(first), serialWith(second));
    EXPECT_NE(serialWith(first), serialWith(QString()));
    EXPECT_EQ(serialWith(QString()), serialWith(QString()));
}

TEST(Drives, OnlyOpticalDrivesAreAskedToOpen) {
    FakeDevices devices;
    devices.AddDisk(QStringLiteral("sr7"), "1", "5");
    // "/" is a fixed disk and never ejected; a listed optical drive whose device file is missing
    // cannot be opened; nothing at all is no drive.
    EXPECT_FALSE(EjectOpticalDrive(QStringLiteral("/")));
    // The fake tree lists sr7 as optical, but no /dev/sr7 file exists.
    EXPECT_FALSE(EjectOpticalDrive(QStringLiteral("/dev/sr7"), devices.folders));
    EXPECT_FALSE(EjectOpticalDrive(QStringLiteral("/no/such/mount/")));
    EXPECT_FALSE(EjectOpticalDrive(QString()));
}
