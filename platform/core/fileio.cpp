/*
 * Writes, reads and queries files through plain POSIX calls. A write goes through a randomly named
 * neighbour of the target, which is filled, synced and closed before it takes the target's name.
 * Both read functions share one loop and differ only in whether a file above the limit is refused
 * or cut. The path helpers work on the text alone, and the folder functions build on them,
 * climbing to the nearest existing parent before creating downwards.
 */
#include "platform/core/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// write() may take fewer bytes than asked, so this loops until none remain. A signal that
// interrupts a call just repeats it.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The suffix is appended to the full path, which keeps the temporary file in the target's folder;
// rename() cannot cross file systems. The generator is per thread, so it needs no lock.
std::string tempNameFor(const std::string& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  snprintf(suffix, sizeof suffix, ".tmp%06llx", static_cast<unsigned long long>(rng() & 0xFFFFFF));
  return path + suffix;
}

// A rename changes the folder, not the file, so the folder needs its own fsync to survive a power
// cut. Failure is ignored, as the new file is already in place.
void syncFolderOf(const std::string& path) {
  std::string dir = parentPath(path);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

bool writeFileAtomic(const std::string& path, std::span<const uint8_t> data, unsigned mode) {
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    tmp = tempNameFor(path);
    // O_EXCL makes an existing name fail with EEXIST, which leads to another random name; any
    // other error ends the attempts.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  bool ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  // close() and unlink() can overwrite errno, so the first failure is kept here for the caller.
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = savedErrno;
    return false;
  }
  syncFolderOf(path);
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& data, unsigned mode) {
  return writeFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
      mode);
}

static std::optional<std::vector<uint8_t>> readUpTo(const std::string& path, size_t maxBytes,
                                                    bool refuseLarger) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return std::nullopt;
  }
  if (refuseLarger && st.st_size > 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    errno = EFBIG;
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  // The reported size is only a hint for reserving memory. Files under /proc report 0 yet have
  // content, so the loop reads until end of file.
  size_t want = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 65536;
  out.reserve(want < maxBytes ? want : maxBytes);
  uint8_t buf[65536];
  while (out.size() < maxBytes) {
    // Never asks beyond the limit: with maxBytes 70000 the first request is 65536 bytes and, once
    // that is filled, the next is 4464.
    size_t ask = maxBytes - out.size() < sizeof buf ? maxBytes - out.size() : sizeof buf;
    ssize_t r = ::read(fd, buf, ask);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      return std::nullopt;
    }
    if (r == 0) break;
    out.insert(out.end(), buf, buf + r);
  }
  if (refuseLarger && out.size() == maxBytes) {
    // A file that grew past the cap since the stat.
    uint8_t extra;
    if (::read(fd, &extra, 1) == 1) {
      ::close(fd);
      errno = EFBIG;
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes) {
  return readUpTo(path, maxBytes, true);
}

std::optional<std::vector<uint8_t>> readFilePrefix(const std::string& path, size_t maxBytes) {
  return readUpTo(path, maxBytes, false);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// EEXIST also comes back when a plain file has the name, hence the second check. It also accepts a
// folder that another process made just before.
bool makeDirectory(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  return errno == EEXIST && isDirectory(path);
}

// Recurses up to the first existing folder, then creates on the way back. The parent != path test
// ends the climb at "/", which is its own parent. For "a/b/" the parent is "a/b", so the last step
// meets EEXIST and still succeeds.
bool makeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  std::string parent = parentPath(path);
  if (!parent.empty() && parent != path && !isDirectory(parent) && !makeDirectories(parent, mode))
    return false;
  return makeDirectory(path, mode);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Leaves one slash at the joint: "x/" and "/y" give "x/y". An absolute second part is appended and
// does not replace the first.
std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.back() == '/') return a + (b.front() == '/' ? b.substr(1) : b);
  return a + (b.front() == '/' ? "" : "/") + b;
}

std::string parentPath(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) return "";
  // The root keeps its slash: "/a" gives "/", since an empty result would mean a bare name.
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string fileName(const std::string& path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace plat
