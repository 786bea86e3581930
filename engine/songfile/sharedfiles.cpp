#include "engine/songfile/sharedfiles.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"

namespace zel {

namespace {

struct Entry {
  std::string fullPath;  // empty = free
  int fd = -1;
  int writable = 0;
  int refCount = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

struct Table {
  std::mutex lock;
  std::array<Entry, kSharedFileEntries> entries;
  bool used = false;
};

// Made before any thread can race to create it.
Table& table() {
  static Table t;
  return t;
}

int openFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A path with no empty, "." or ".." part and no separator at its end is in its normal form
// already (as nearly every song's path is): its normalisation would only copy it.
bool isNormalPath(std::string_view p) {
  if (p.size() < 2 || p[0] != '/' || p.back() == '/') return false;
  for (size_t start = 1; start <= p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    std::string_view part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string fullSongPath(std::u16string_view path) {
  if (path.empty() || path.size() > kMaxPathUnits || path[0] != u'/') return {};
  for (char16_t c : path)
    if (c == 0) return {};
  std::string narrow = plat::utf16ToUtf8(path);
  if (isNormalPath(narrow)) return narrow;
  std::string normal = std::filesystem::path(narrow).lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

int openSharedFile(std::u16string_view path, int* fd, int* mode) {
  if (!fd) return 0;
  *fd = -1;
  bool demandWrite = mode && (*mode & kSharedReadWrite);
  std::string full = fullSongPath(path);
  if (full.empty()) return 0;

  Table& t = table();
  std::lock_guard<std::mutex> lk(t.lock);
  t.used = true;

  struct stat st {};
  bool exists = ::stat(full.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return 0;
  if (exists) {
    for (Entry& e : t.entries) {
      if (e.fullPath.empty() || e.dev != st.st_dev || e.ino != st.st_ino) continue;
      if (demandWrite && !e.writable) return 0;
      ++e.refCount;
      *fd = e.fd;
      if (mode) *mode = e.writable ? kSharedReadWrite : 0;
      return 1;
    }
  } else if (!demandWrite) {
    return 0;  // a reader never creates the file it asks about
  }

  Entry* slot = nullptr;
  for (Entry& e : t.entries)
    if (e.fullPath.empty()) {
      slot = &e;
      break;
    }
  if (!slot) return 0;

  int writable = 1;
  int d = openFile(full, O_RDWR | (demandWrite ? O_CREAT : 0));
  if (d < 0) {
    if (demandWrite) return 0;
    d = openFile(full, O_RDONLY);
    writable = 0;
  }
  if (d < 0) return 0;
  struct stat opened {};
  if (::fstat(d, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(d);
    return 0;
  }
  slot->fullPath = full;
  slot->fd = d;
  slot->writable = writable;
  slot->refCount = 1;
  slot->dev = opened.st_dev;
  slot->ino = opened.st_ino;
  *fd = d;
  if (mode) *mode = writable ? kSharedReadWrite : 0;
  return 1;
}

void closeSharedFile(std::u16string_view path, int* fd) {
  if (!fd || *fd < 0 || path.empty()) return;
  std::string full = fullSongPath(path);
  if (full.empty()) return;
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.lock);
  if (!t.used) return;
  // The file behind the name is looked up only for an entry opened under another name.
  struct stat st {};
  int exists = -1;
  for (Entry& e : t.entries) {
    if (e.fullPath.empty() || e.fd != *fd) continue;
    // The name it was opened under, or another name of the same file.
    if (e.fullPath != full) {
      if (exists < 0) exists = ::stat(full.c_str(), &st) == 0 ? 1 : 0;
      if (!(exists && e.dev == st.st_dev && e.ino == st.st_ino)) continue;
    }
    *fd = -1;
    if (--e.refCount <= 0) {
      ::close(e.fd);
      e = Entry{};
    }
    return;
  }
}

bool replaceSharedFile(const std::string& tempPath, const std::string& fullPath) {
  Table& t = table();
  // Under the lock, so that no open in between finds the new file without its entry.
  std::lock_guard<std::mutex> lk(t.lock);
  struct stat old {};
  bool existed = ::stat(fullPath.c_str(), &old) == 0;
  if (::rename(tempPath.c_str(), fullPath.c_str()) != 0) return false;
  if (!existed) return true;
  for (Entry& e : t.entries) {
    if (e.fullPath.empty() || e.dev != old.st_dev || e.ino != old.st_ino) continue;
    int d = openFile(fullPath, e.writable ? O_RDWR : O_RDONLY);
    struct stat now {};
    if (d < 0) continue;  // the holder keeps reading the old file, which stays intact
    if (::fstat(d, &now) == 0 && ::dup3(d, e.fd, O_CLOEXEC) >= 0) {
      e.dev = now.st_dev;
      e.ino = now.st_ino;
    }
    ::close(d);
  }
  return true;
}

int sharedFilesInUse() {
  Table& t = table();
  std::lock_guard<std::mutex> lk(t.lock);
  int n = 0;
  for (const Entry& e : t.entries)
    if (!e.fullPath.empty()) ++n;
  return n;
}

}  // namespace zel
