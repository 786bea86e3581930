#pragma once
// Which disk a path lies on: the mount table, whether a mount is a local fixed disk, and the
// folder that stands for a search folder's "drive".
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace zel::app {

struct MountPoint {
  QString path;  // where it is mounted
  QString fsType;
  QString source;
  int major = -1, minor = -1;
};

// The lines of /proc/self/mountinfo (escaped blanks in paths decoded).
std::vector<MountPoint> parseMountInfo(const QByteArray& text);
std::vector<MountPoint> systemMounts();

// The mount holding an absolute path (the longest mount path that is a whole-component prefix).
const MountPoint* mountOf(const QString& path, const std::vector<MountPoint>& mounts);

bool isNetworkFileSystem(const QString& fsType);
// Whether the block device is removable (a memory stick, a card), from /sys.
bool isRemovableBlockDevice(int major, int minor);
using RemovableQuery = std::function<bool(int major, int minor)>;

// A path on a local disk that is not removable, as a fixed drive is: absolute (not "//"), on a
// mount that is no network file system and whose device is not removable.
bool isOnFixedLocalDisk(const QString& path, const std::vector<MountPoint>& mounts,
                        const RemovableQuery& removable);

// The folder standing for a search folder's drive: its mount, or, where the mount is missing
// (a disk that is not plugged in), the folder it would be mounted at under /media, /run/media
// or /mnt.
QString driveOfFolder(const QString& folder, const std::vector<MountPoint>& mounts,
                      const QString& userName);

}  // namespace zel::app
