/*
 * Builds a file's new content in a temporary file beside it and swaps that in at the end. The
 * constructor resolves the target and creates the temporary file, the append calls and writeAt
 * fill it, and commit syncs, closes and renames it. A failed write sets failed_, after which later
 * writes and the commit refuse, so callers may check once at the end. The destructor removes
 * whatever was not committed.
 */
#include "engine/songfile/filereplacer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/songfile/sharedfiles.h"
#include "platform/core/fileio.h"

namespace zel {

namespace {

constexpr size_t kCopyPiece = 1u << 20;
std::atomic<ReplaceHook> g_hook{nullptr};

// A write may take fewer bytes than asked, so the loop goes on from where it stopped; an
// interrupted call is simply repeated.
bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The rename itself is a change to the folder and may be lost in a crash until the folder is
// synced. Failure is ignored, since the new file is already in place.
void syncFolderOf(const std::string& path) {
  std::string dir = plat::parentPath(path);
  int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
}

}  // namespace

FileReplacer::FileReplacer(std::string path) : path_(std::move(path)) {
  // A song reached through a symbolic link is replaced where it lies; the link stays a link.
  if (char* real = ::realpath(path_.c_str(), nullptr)) {
    path_ = real;
    std::free(real);
  }
  struct stat old {};
  bool existed = ::stat(path_.c_str(), &old) == 0;
  // Leaves fd_ at -1, so ok() is false and nothing but a regular file is ever replaced.
  if (existed && !S_ISREG(old.st_mode)) return;
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // O_EXCL refuses a name already taken; only that error is worth another random suffix.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%06llx", static_cast<unsigned long long>(rng() & 0xFFFFFF));
    temp_ = path_ + suffix;
    // A new file gets the usual permissions; a replacement starts private and takes the old
    // file's below.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // The last name tried may belong to someone else's file, so it is forgotten before the
    // destructor could unlink it.
    temp_.clear();
    return;
  }
  // The owner is set before the mode because changing the owner can clear set-ID bits.
  if (existed) {
    // The song keeps its owner where we are allowed to (else it becomes ours) and who may read it.
    int owned = ::fchown(fd_, old.st_uid, old.st_gid);
    (void)owned;
    ::fchmod(fd_, old.st_mode & 07777);
  }
}

FileReplacer::~FileReplacer() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool FileReplacer::append(const void* data, size_t n) {
  if (!ok()) return false;
  if (n && !writeAll(fd_, static_cast<const uint8_t*>(data), n)) failed_ = true;
  if (!failed_) size_ += n;
  return ok();
}

bool FileReplacer::appendFrom(ByteSource& source, uint64_t offset, uint64_t n) {
  if (!ok()) return false;
  std::vector<uint8_t> buf(size_t(n < kCopyPiece ? n : kCopyPiece));
  while (n > 0) {
    size_t piece = n < buf.size() ? size_t(n) : buf.size();
    if (!source.readExact(offset, buf.data(), piece) || !append(buf.data(), piece)) {
      failed_ = true;
      return false;
    }
    offset += piece;
    n -= piece;
  }
  return true;
}

bool FileReplacer::appendFromFile(int fd, uint64_t offset, uint64_t n) {
  if (!ok()) return false;
  loff_t in = loff_t(offset);
  while (n > 0) {
    size_t piece = n < (1u << 30) ? size_t(n) : (1u << 30);
    // The kernel advances both `in` and the position of fd_, so the reading fallback resumes
    // exactly there: with 1 of 3 GiB copied, it appends the remaining 2.
    ssize_t c = ::copy_file_range(fd, &in, fd_, nullptr, piece, 0);
    if (c < 0 && errno == EINTR) continue;
    if (c <= 0) break;  // not supported here, or the source ended: finish by reading
    n -= uint64_t(c);
    size_ += uint64_t(c);
  }
  if (n == 0) return true;
  FdSource src(fd);
  if (!src.valid()) {
    failed_ = true;
    return false;
  }
  return appendFrom(src, uint64_t(in), n);
}

bool FileReplacer::writeAt(uint64_t offset, const void* data, size_t n) {
  if (!ok()) return false;
  if (offset + n > size_) {
    failed_ = true;
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // pwrite leaves the file position alone, so later appends still go to the end.
    ssize_t w = ::pwrite(fd_, p, n, off_t(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      return false;
    }
    p += w;
    n -= size_t(w);
    offset += uint64_t(w);
  }
  return true;
}

bool FileReplacer::commit() {
  if (!ok() || committed_) return false;
  // The content must be on disk before the rename, or a crash could leave the song's name on an
  // incomplete file.
  bool good = ::fsync(fd_) == 0;
  good = ::close(fd_) == 0 && good;
  fd_ = -1;
  if (!good) {
    failed_ = true;
    return false;
  }
  if (ReplaceHook hook = g_hook.load()) hook(temp_);
  if (!replaceSharedFile(temp_, path_)) {
    failed_ = true;
    return false;
  }
  // The temporary name is gone now, and this keeps the destructor from unlinking it.
  committed_ = true;
  syncFolderOf(path_);
  return true;
}

void setReplaceHookForTesting(ReplaceHook hook) { g_hook.store(hook); }

}  // namespace zel
