/*
 * Works out which mounted file system a path lies on, and from that whether it is on a fixed local
 * disk and which drive a folder belongs to. The kernel's mount table is parsed into a list, and
 * the path questions are answered from the list the caller passes in, so one reading can serve
 * many paths. The longest mount path containing the given path decides. Device numbers from the
 * same table lead to the removable flag under /sys.
 */
#include "app/shell/mounts.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace zel::app {

namespace {

// mountinfo writes blanks, tabs, new lines and backslashes in paths as "\ooo".
QString unescape(const QByteArray& field) {
  // Bytes are gathered first and decoded as UTF-8 at the end, so a character of several bytes
  // stays whole. "My\040Disk" becomes "My Disk", as octal 40 is 32, a space.
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int v = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out.append(static_cast<char>(v));
        // Skips the three digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return QString::fromUtf8(out);
}

// The added slash keeps whole names apart: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2/a".
// The root is handled first, since adding a slash to it would give "//".
bool isPrefixPath(const QString& mount, const QString& path) {
  if (mount == QStringLiteral("/")) return path.startsWith(u'/');
  return path == mount || path.startsWith(mount + u'/');
}

QString firstComponents(const QString& path, int count) {
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  if (parts.size() < count) return {};
  return u'/' + parts.mid(0, count).join(u'/');
}

}  // namespace

std::vector<MountPoint> parseMountInfo(const QByteArray& text) {
  std::vector<MountPoint> out;
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    // id parent major:minor root mount-point options [optional fields...] - type source options
    qsizetype dash = f.indexOf("-");
    // The number of optional fields varies, so type and source are counted from the dash. In "36
    // 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7, the type 8 and the
    // source 9. Short lines, such as the empty one after the last line break, are skipped.
    if (f.size() < 7 || dash < 6 || dash + 2 >= f.size()) continue;
    MountPoint m;
    const QList<QByteArray> dev = f[2].split(':');
    if (dev.size() == 2) {
      m.major = dev[0].toInt();
      m.minor = dev[1].toInt();
    }
    m.path = unescape(f[4]);
    m.fsType = QString::fromUtf8(f[dash + 1]);
    m.source = unescape(f[dash + 2]);
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<MountPoint> systemMounts() {
  QFile f(QStringLiteral("/proc/self/mountinfo"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parseMountInfo(f.readAll());
}

// The result points into the caller's vector and lasts only as long as that does. It is null when
// no mount contains the path, as with a relative path or an empty list.
const MountPoint* mountOf(const QString& path, const std::vector<MountPoint>& mounts) {
  const MountPoint* best = nullptr;
  for (const MountPoint& m : mounts) {
    // A later mount over the same place hides the earlier one.
    if (isPrefixPath(m.path, path) && (!best || m.path.size() >= best->path.size())) best = &m;
  }
  return best;
}

bool isNetworkFileSystem(const QString& fsType) {
  static const QSet<QString> kNetwork = {
      QStringLiteral("nfs"),        QStringLiteral("nfs4"),       QStringLiteral("cifs"),
      QStringLiteral("smb3"),       QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
      QStringLiteral("afs"),        QStringLiteral("ceph"),       QStringLiteral("glusterfs"),
      QStringLiteral("9p"),         QStringLiteral("davfs"),      QStringLiteral("sshfs"),
      QStringLiteral("lustre"),     QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"),
      QStringLiteral("fuse.s3fs"),  QStringLiteral("fuse.gvfsd-fuse"),
      QStringLiteral("fuse.glusterfs")};
  return kNetwork.contains(fsType);
}

bool isRemovableBlockDevice(int major, int minor) {
  if (major < 0) return false;
  // The entry is a link named by device number; resolving it gives the device's real folder, or an
  // empty text when there is no such device.
  QString dev = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor))
                    .canonicalFilePath();
  if (dev.isEmpty()) return false;
  // A partition's flag sits on its disk.
  if (QFileInfo::exists(dev + QStringLiteral("/partition"))) dev = QFileInfo(dev).path();
  // For a partition such as sda1 this is now the folder of sda, one level up, where the kernel
  // keeps the flag.
  QFile f(dev + QStringLiteral("/removable"));
  return f.open(QIODevice::ReadOnly) && f.read(1) == "1";
}

bool isOnFixedLocalDisk(const QString& path, const std::vector<MountPoint>& mounts,
                        const RemovableQuery& removable) {
  // A relative path cannot be matched to a mount, and one starting with two slashes is not taken
  // as local.
  if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//"))) return false;
  const MountPoint* m = mountOf(path, mounts);
  if (!m || isNetworkFileSystem(m->fsType)) return false;
  // A query handed in replaces the lookup under /sys, so the answer can be had without real
  // devices.
  return !(removable ? removable(m->major, m->minor) : isRemovableBlockDevice(m->major, m->minor));
}

QString driveOfFolder(const QString& folder, const std::vector<MountPoint>& mounts,
                      const QString& userName) {
  const MountPoint* m = mountOf(folder, mounts);
  QString drive = m ? m->path : QStringLiteral("/");
  // Where a disk of its own would be mounted: /media/NAME, /media/USER/NAME,
  // /run/media/USER/NAME, /mnt/NAME.
  QString expected;
  const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
  if (parts.size() >= 2 && parts[0] == QStringLiteral("media"))
    expected = (parts[1] == userName && parts.size() >= 3) ? firstComponents(folder, 3)
                                                           : firstComponents(folder, 2);
  else if (parts.size() >= 4 && parts[0] == QStringLiteral("run") &&
           parts[1] == QStringLiteral("media"))
    expected = firstComponents(folder, 4);
  else if (parts.size() >= 2 && parts[0] == QStringLiteral("mnt"))
    expected = firstComponents(folder, 2);
  // The longer path wins. With its disk unmounted, "/mnt/usb/songs" lies on "/", so the expected
  // "/mnt/usb" is returned and names the absent drive. A real mount deeper down, such as
  // "/mnt/usb/songs" itself, is kept.
  if (!expected.isEmpty() && expected.size() > drive.size()) drive = expected;
  return drive;
}

}  // namespace zel::app
