#include "engine/index/keepalive.h"

#include <cstdlib>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// The user's own temporary folder: the runtime folder, else a 0700 folder of ours under the
// temporary folder. A fixed name straight in a shared temporary folder could be a link planted
// by another user.
std::string privateTempFolder() {
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/' && plat::isDirectory(r))
    return r;
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t == '/' ? t : "/tmp";
  std::string dir = plat::joinPath(base, "zel-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

}  // namespace

std::string KeepAlive::fileFor(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return {};
  if (folder.find_first_not_of('/') == std::string::npos) {
    std::string tmp = privateTempFolder();
    return tmp.empty() ? std::string() : plat::joinPath(tmp, kFileName);
  }
  if (!plat::isDirectory(folder)) return {};
  return plat::joinPath(folder, kFileName);
}

int32_t KeepAlive::write(const std::string& folder) {
  std::string file = fileFor(folder);
  if (file.empty()) return -1;
  static std::mt19937 rng{static_cast<unsigned>(std::random_device{}())};
  static std::mutex m;
  unsigned value;
  {
    std::lock_guard<std::mutex> lk(m);
    value = rng() & 0x7FFF;
  }
  std::u16string text = plat::utf8ToUtf16("ZEL Keepalive File: " + std::to_string(value) + "\r\n");
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  return plat::writeFileAtomic(file, bytes, 0644) ? 0 : -1;
}

}  // namespace zel
