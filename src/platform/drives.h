#pragma once
// Drives: on this platform, the mounted volumes stand where drive letters stood.
//
// A drive is named by its mount point with a trailing "/" ("/", "/media/me/DVD_VIDEO/"). An optical
// drive that holds no mounted medium (empty, an audio CD, a disc not mounted) is still a drive, as
// an empty CD drive keeps its letter; it is named by its device ("/dev/sr0") and is not ready.
//
// Left out of the list, as plumbing rather than storage: the kernel's pseudo file systems (proc,
// sysfs, devtmpfs, devpts, cgroup, cgroup2, securityfs, debugfs, tracefs, pstore, bpf, mqueue,
// hugetlbfs, configfs, fusectl, autofs, binfmt_misc, efivarfs, nsfs, rpc_pipefs, selinuxfs),
// squashfs package images, RAM file systems (tmpfs, ramfs) mounted under /dev, /proc, /sys or /run,
// and mount points that are not folders (single files bound into a container). Overlay file
// systems are kept: a container's "/" is one. A RAM file system mounted anywhere else ("/tmp", a
// RAM disk under "/mnt") is a DRIVE_RAMDISK.
//
// Every function may be called from any thread; each reads the system's state afresh.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// Drive types (Windows numbers).
inline constexpr int DRIVE_UNKNOWN = 0;
inline constexpr int DRIVE_NO_ROOT_DIR = 1;
inline constexpr int DRIVE_REMOVABLE = 2;
inline constexpr int DRIVE_FIXED = 3;
inline constexpr int DRIVE_REMOTE = 4;
inline constexpr int DRIVE_CDROM = 5;
inline constexpr int DRIVE_RAMDISK = 6;

// Where the drive facts are read from. The defaults are the system's; tests point them at
// folders of their own. Both folder names end in "/".
struct DeviceFolders {
    // One entry per block device ("sda", "sda1", "sr0"), as the kernel's sysfs shows them: a
    // partition has a "partition" file and lies in its disk's folder; a disk has "removable"
    // ("1" for removable media) and "device/type" (the SCSI peripheral type, "5" for optical).
    QString blockDevices = QStringLiteral("/sys/class/block/");
    // One link per file system UUID, pointing at the device that holds it.
    QString volumeIds = QStringLiteral("/dev/disk/by-uuid/");
};

struct Drive {
    QString root;          // mount point with trailing "/", or the device of an unready drive
    QString device;        // what is mounted ("/dev/sda1", "server:/share", "tmpfs")
    QByteArray fileSystem; // "ext4", "iso9660", "nfs" ...; empty for an unready drive
    int type = DRIVE_UNKNOWN;
    bool ready = false; // a volume is mounted and can be read
};

// Every drive: the mounted volumes sorted by mount point, then the unready optical drives sorted
// by device. A device mounted at several places is a drive at each.
QList<Drive> ListDrives(const DeviceFolders& folders = {});

// The label and serial number of the mounted volume that holds path (a file or folder on it).
// The label is the file system's own ("" when it has none); the serial is a 32-bit number that
// stays the same for the same volume: taken from the file system's UUID when the system knows it,
// else from the device (and the mount point, when the device is no device file). False, leaving
// both untouched, when path does not exist or its volume cannot be read.
bool GetVolumeInformation(const QString& path, QString* label, DWORD* serial,
                          const DeviceFolders& folders = {});

// Opens the tray of an optical drive, named by a mount point on it or by its device. Only optical
// drives are asked (a removable disk is never ejected by mistake). False when the drive is no
// optical drive, the device cannot be opened (permissions) or the drive refuses: the kernel
// refuses while a medium of the drive is mounted, so a mounted disc must be unmounted first.
// Blocks until the drive has answered.
bool EjectOpticalDrive(const QString& rootOrDevice, const DeviceFolders& folders = {});

} // namespace platform
