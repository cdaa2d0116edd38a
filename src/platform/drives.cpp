/*
 * Builds the drive list and volume facts from Qt's list of mounted volumes and from the kernel's
 * sysfs and by-uuid folders. Each mounted volume is filtered, typed from its device and file
 * system, and listed with its mount point as root. Afterwards, sysfs block devices that are
 * optical and not mounted are added as unready drives. Drive types are decided in a fixed order,
 * so an optical device wins over a remote or RAM file system. Volume serials come from a stable
 * hash, and ejecting goes straight to the device with the CD-ROM eject ioctl.
 */
#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsPseudoFileSystem(const QByteArray& type) {
    static const QSet<QByteArray> pseudo = {
        "proc",       "sysfs",      "devtmpfs",  "devpts",   "cgroup",      "cgroup2",
        "securityfs", "debugfs",    "tracefs",   "pstore",   "bpf",         "mqueue",
        "hugetlbfs",  "configfs",   "fusectl",   "autofs",   "binfmt_misc", "efivarfs",
        "nsfs",       "rpc_pipefs", "selinuxfs", "squashfs",
    };
    return pseudo.contains(type);
}

bool IsRamFileSystem(const QByteArray& type) {
    return type == "tmpfs" || type == "ramfs";
}

bool IsRemoteFileSystem(const QByteArray& type) {
    static const QSet<QByteArray> remote = {
        "nfs",  "nfs4",      "cifs", "smb3",  "smbfs",      "ncpfs",       "afs",
        "ceph", "glusterfs", "9p",   "davfs", "fuse.sshfs", "fuse.rclone",
    };
    return remote.contains(type);
}

// root carries a trailing slash, so "/dev" itself matches as "/dev/" while "/devices/" does not.
bool UnderSystemFolder(const QString& root) {
    for (const char* folder : {"/dev/", "/proc/", "/sys/", "/run/"})
        if (root.startsWith(QLatin1String(folder))) return true;
    return false;
}

QString WithTrailingSlash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

// The kernel's name of a device file ("/dev/cdrom" -> "sr0"); empty for anything that is not a
// device file (overlay, tmpfs, "server:/share").
QString BlockDeviceName(const QString& device) {
    if (!device.startsWith(QLatin1String("/dev/"))) return {};
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // Follows links such as /dev/cdrom to the real node; a name that cannot be resolved is used as
    // given, and a target outside /dev gives an empty name.
    const QString path = canonical.isEmpty() ? device : canonical;
    return path.startsWith(QLatin1String("/dev/")) ? QFileInfo(path).fileName() : QString();
}

QByteArray ReadSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Empty when the file cannot be opened; trimming drops the trailing newline of a sysfs value,
    // so it compares equal to "1" or "5".
    return file.read(64).trimmed();
}

// The sysfs folder (with "/") of the disk behind a block device name: a partition's parent.
QString DiskFolder(const QString& name, const DeviceFolders& folders) {
    if (name.isEmpty()) return {};
    const QFileInfo entry(folders.blockDevices + name);
    if (!entry.exists()) return {};
    QString folder = entry.canonicalFilePath();
    // A partition's block entry resolves to a folder inside its disk's folder, so its parent is
    // the disk: sda1 resolves to .../sda/sda1, and the result is .../sda/.
    if (QFileInfo::exists(folder + QStringLiteral("/partition"))) folder = QFileInfo(folder).path();
    return folder + u'/';
}

bool IsOpticalName(const QString& name, const DeviceFolders& folders) {
    static const QRegularExpression scsiCd(QStringLiteral("^sr[0-9]+$"));
    if (name.isEmpty()) return false;
    // Names of the sr pattern answer without touching sysfs; any other name needs a disk folder
    // whose device/type reads "5".
    if (scsiCd.match(name).hasMatch()) return true;
    const QString disk = DiskFolder(name, folders);
    return !disk.isEmpty() && ReadSmallFile(disk + QStringLiteral("device/type")) == "5";
}

bool IsOpticalDevice(const QString& device, const DeviceFolders& folders) {
    return device == QLatin1String("/dev/cdrom") || IsOpticalName(BlockDeviceName(device), folders);
}

int DriveTypeOf(const QString& device, const QByteArray& fileSystem, const DeviceFolders& folders) {
    // Order matters: optical first, then remote (by file system type or a "//server" device), then
    // RAM, then the disk's removable flag; everything else, overlay and devices without a sysfs
    // entry included, is fixed.
    if (IsOpticalDevice(device, folders)) return DRIVE_CDROM;
    if (IsRemoteFileSystem(fileSystem) || device.startsWith(QLatin1String("//")))
        return DRIVE_REMOTE;
    if (IsRamFileSystem(fileSystem)) return DRIVE_RAMDISK;
    const QString disk = DiskFolder(BlockDeviceName(device), folders);
    if (!disk.isEmpty() && ReadSmallFile(disk + QStringLiteral("removable")) == "1")
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool IsListedVolume(const QString& root, const QByteArray& fileSystem) {
    if (IsPseudoFileSystem(fileSystem)) return false;
    if (IsRamFileSystem(fileSystem) && UnderSystemFolder(root)) return false;
    // isDir is false for a missing path too, so a mount point that cannot be reached is dropped.
    return QFileInfo(root).isDir();
}

// FNV-1a: small, and the same on every run and machine.
DWORD StableHash(const QByteArray& bytes) {
    DWORD hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

QString VolumeUuid(const QString& device, const DeviceFolders& folders) {
    if (!device.startsWith(QLatin1String("/dev/"))) return {};
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty()) return {};
    // Returns the name of the UUID link that resolves to the same node as the device; empty when
    // the device is no device file, cannot be resolved or has no such link.
    const QFileInfoList links =
        QDir(folders.volumeIds)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links)
        if (link.canonicalFilePath() == canonical) return link.fileName();
    return {};
}

DWORD VolumeSerial(const QString& device, const QString& root, const DeviceFolders& folders) {
    const QString uuid = VolumeUuid(device, folders);
    if (!uuid.isEmpty()) return StableHash(uuid.toUtf8());
    if (device.startsWith(QLatin1String("/dev/"))) return StableHash(device.toUtf8());
    // A source that is no device file ("tmpfs", "server:/share") is hashed together with the mount
    // point, so two tmpfs mounts get different serials; the newline keeps the two parts apart.
    return StableHash((device + u'\n' + root).toUtf8());
}

} // namespace

QList<Drive> ListDrives(const DeviceFolders& folders) {
    QList<Drive> drives;
    QSet<QString> mountedNames;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid()) continue;
        Drive drive;
        drive.root = WithTrailingSlash(volume.rootPath());
        drive.fileSystem = volume.fileSystemType();
        if (!IsListedVolume(drive.root, drive.fileSystem)) continue;
        drive.device = QFile::decodeName(volume.device());
        drive.type = DriveTypeOf(drive.device, drive.fileSystem, folders);
        drive.ready = volume.isReady();
        // Records the kernel name of each listed device, so the sysfs scan below skips optical
        // drives that are mounted.
        mountedNames.insert(BlockDeviceName(drive.device));
        drives << drive;
    }
    // Sorted as strings, so "/" comes first and "/media/a/" comes before "/mnt/".
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });

    QStringList emptyOptical;
    const QStringList names =
        QDir(folders.blockDevices)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (mountedNames.contains(name) || !IsOpticalName(name, folders)) continue;
        // Partitions of an optical disc are reached through the disc's drive.
        if (QFileInfo::exists(folders.blockDevices + name + QStringLiteral("/partition"))) continue;
        emptyOptical << QStringLiteral("/dev/") + name;
    }
    // Unready drives follow all mounted ones, in string order of device, so sr10 sorts before sr2.
    emptyOptical.sort();
    for (const QString& device : emptyOptical) {
        Drive drive;
        drive.root = device;
        drive.device = device;
        drive.type = DRIVE_CDROM;
        drives << drive;
    }
    return drives;
}

bool GetVolumeInformation(const QString& path, QString* label, DWORD* serial,
                          const DeviceFolders& folders) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    const QStorageInfo volume(path);
    // A device file lies on the kernel's device file system, not on the drive it stands for.
    if (!volume.isValid() || !volume.isReady() || IsPseudoFileSystem(volume.fileSystemType()))
        return false;
    const QString device = QFile::decodeName(volume.device());
    if (label) {
        const QString name = volume.name();
        // The label is cut at the first NUL character when the name carries one.
        const qsizetype zero = name.indexOf(QChar(0));
        *label = zero < 0 ? name : name.left(zero);
    }
    if (serial) *serial = VolumeSerial(device, WithTrailingSlash(volume.rootPath()), folders);
    return true;
}

bool EjectOpticalDrive(const QString& rootOrDevice, const DeviceFolders& folders) {
    if (rootOrDevice.isEmpty()) return false;
    QString device = rootOrDevice;
    // A mount point or a path on a volume is turned into the device mounted there; a path under
    // /dev is used as given.
    if (!rootOrDevice.startsWith(QLatin1String("/dev/"))) {
        if (!QFileInfo::exists(rootOrDevice)) return false;
        const QStorageInfo volume(rootOrDevice);
        if (!volume.isValid()) return false;
        device = QFile::decodeName(volume.device());
    }
    if (!IsOpticalDevice(device, folders)) return false;
    // O_NONBLOCK lets the drive's device open even when no disc is inserted.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // True only when the kernel accepted the eject request; the descriptor is closed either way.
    const bool opened = ::ioctl(fd, CDROMEJECT, 0) == 0;
    ::close(fd);
    return opened;
}

} // namespace platform
