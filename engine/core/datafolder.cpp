/*
 * Tells the engine's own files from others by path and name, and tests the data folder by really
 * writing to it. The sweep runs under the folder's lock, walks a bounded depth and deletes regular
 * files whose names pass the temporary-name test. The write test gives its probe file such a name
 * too, so a probe left by a crash goes with a later sweep.
 */
#include "engine/core/datafolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/datafolderlock.h"
#include "engine/core/engine.h"
#include "platform/core/fileio.h"

namespace zel {

namespace {

constexpr int kSweepDepth = 4;  // the data folder's tree is three folders deep

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The names are gathered and the folder closed before anything is deleted or entered, so the sweep
// does not change a listing it is still reading and has one folder open at a time.
int sweep(const std::string& folder, int depth) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return 0;
  std::vector<std::string> doomed, below;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    std::string p = plat::joinPath(folder, std::string(n));
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A sweep begun at depth 4 reaches folders three levels down and enters none below them.
      if (depth > 1) below.push_back(std::move(p));
    } else if (S_ISREG(st.st_mode) && isOwnTemporaryName(n)) {
      doomed.push_back(std::move(p));
    }
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& p : doomed) removed += ::unlink(p.c_str()) == 0;
  for (const std::string& p : below) removed += sweep(p, depth - 1);
  return removed;
}

}  // namespace

unsigned fileModeFor(const std::string& path) {
  std::string data = engine().dataFolder();
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  // The slash test keeps "/database/x" from counting as inside "/data".
  bool inside = !data.empty() && path.size() > data.size() && path.compare(0, data.size(), data) == 0 &&
                path[data.size()] == '/';
  return inside ? 0600 : 0644;
}

bool isOwnTemporaryName(std::string_view n) {
  auto tail = [&](std::string_view mark, bool (*ok)(char)) {
    // At least one character must precede the mark: "a.tmp0a1b2c" passes, ".tmp0a1b2c" does not.
    if (n.size() < mark.size() + 6 + 1) return false;
    std::string_view t = n.substr(n.size() - 6 - mark.size());
    if (t.substr(0, mark.size()) != mark) return false;
    for (char c : t.substr(mark.size()))
      if (!ok(c)) return false;
    return true;
  };
  return tail(".tmp", hex) || tail(".zeltmp-", alnum);
}

int sweepStaleTemporaries(const std::string& folder) {
  int removed = 0;
  DataFolderLock::global().whileHeldBriefly(folder, [&] { removed = sweep(folder, kSweepDepth); });
  return removed;
}

std::optional<std::string> dataFolderUnwritable(const std::string& folder) {
  if (folder.empty()) return std::string("no data folder is known");
  if (!plat::isDirectory(folder)) return "the data folder " + folder + " does not exist";
  static thread_local std::mt19937 rng{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".zelcheck.tmp%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
  std::string probe = plat::joinPath(folder, name);
  // O_EXCL refuses a name that exists, so the probe never touches another file.
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "the data folder " + folder + " cannot be written: " + std::strerror(errno);
  const char byte = 0;
  bool ok = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
  // Saved because close and unlink may change errno before the message is built.
  int err = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!ok) return "the data folder " + folder + " cannot be written: " + std::strerror(err);
  return std::nullopt;
}

}  // namespace zel
