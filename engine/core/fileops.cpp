/*
 * Moves a file with a plain rename where it can, and by copying when the two paths lie on
 * different file systems. Both routes put the target in place with one rename, so a reader sees
 * the old file or the new one, not a half-written mix. Folder syncs follow because a rename
 * changes the folder entry, which syncing the file alone does not cover.
 */
#include "engine/core/fileops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fileio.h"

namespace zel {

namespace {

void syncFolderOf(const std::string& path) {
  const std::string dir = plat::parentPath(path);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies into a temporary file beside the target, then renames it over the target.
bool copyAcross(const std::string& from, const std::string& to, mode_t mode) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // The temporary file sits beside the target so that the final rename stays within one file
  // system; mkstemp replaces the X's in this string with the name it chose.
  std::string tmp = to + ".zeltmp-XXXXXX";
  int out = ::mkstemp(tmp.data());
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // A write may take less than it was given: if 40000 of 65536 bytes go out, the next round
    // sends the remaining 25536.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      off += w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (ok) ::fchmod(out, mode & 07777);  // mkstemp made it 0600; keep the source's mode
  if (ok) ok = ::fsync(out) == 0;
  if (::close(out) != 0) ok = false;
  if (ok) ok = ::rename(tmp.c_str(), to.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The new folder entry is synced before the source is unlinked, so an interruption between the
  // two leaves both copies rather than none.
  syncFolderOf(to);
  ::unlink(from.c_str());
  syncFolderOf(from);
  return true;
}

}  // namespace

bool moveFileReplacing(const std::string& from, const std::string& to) {
  struct stat st{};
  if (from.empty() || to.empty() || ::stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return false;
  if (::rename(from.c_str(), to.c_str()) == 0) {
    syncFile(to);
    syncFolderOf(to);
    if (plat::parentPath(from) != plat::parentPath(to)) syncFolderOf(from);
    return true;
  }
  // Only EXDEV, a rename across file systems, is answered with a copy; other errors mean the move
  // failed.
  if (errno != EXDEV) return false;
  return copyAcross(from, to, st.st_mode);
}

bool deleteFile(const std::string& path) {
  if (path.empty()) return false;
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

}  // namespace zel
