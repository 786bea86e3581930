/*
 * Finds the program's folder and the user's data folder from the running process and its
 * environment, creates folders with suitable modes, and looks up files by name without regard to
 * case. Each choice of folder falls through a fixed list, and an empty setting counts as not
 * given.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace plat {

std::string programFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink() does not terminate its result; asking for one byte less than the buffer left room
  // for this zero.
  buf[n] = 0;
  return parentPath(buf);
}

static std::string homeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string defaultDataFolder() {
  std::string base;
  // A relative XDG_DATA_HOME is ignored, as it would make the folder depend on the current
  // directory.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') base = x;
  else base = joinPath(homeFolder(), ".local/share");
  return joinPath(base, "Talvero Vevuvedeza Inc/Quintaro Studio 9");
}

std::string chooseDataFolder(const std::optional<std::string>& fromCommandLine) {
  if (fromCommandLine && !fromCommandLine->empty()) return *fromCommandLine;
  if (const char* e = std::getenv("ZEL_DATA_DIR"); e && *e) return e;
  return defaultDataFolder();
}

bool ensurePrivateFolder(const std::string& path) {
  if (isDirectory(path)) return true;
  std::string parent = parentPath(path);
  // Missing parents get 0755 because they may be shared by other programs; only the last folder is
  // private.
  if (!parent.empty() && !isDirectory(parent) && !makeDirectories(parent, 0755)) return false;
  return makeDirectory(path, 0700);
}

std::optional<std::string> findFileNoCase(const std::string& folder, const std::string& name) {
  std::string exact = joinPath(folder, name);
  if (fileExists(exact)) return exact;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  // Directory order is unspecified, so with several case variants and no exact match, which one is
  // returned can vary.
  while (dirent* e = ::readdir(d)) {
    if (iequalsAscii(std::string_view(e->d_name), name)) {
      found = joinPath(folder, e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace plat
