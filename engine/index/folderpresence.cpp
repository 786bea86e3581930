/*
 * Decides from stat, the two mount tables and the folder's content whether a search folder can be
 * used now. A folder found to be mounted must have something in it; one not mounted passes unless
 * fstab names it as a mount point. For example, /media/usb with its disk unplugged has its
 * parent's device and no mountinfo line, but its fstab line makes the answer false. The table
 * texts come from the system or from test overrides shared under one mutex.
 */
#include "engine/index/folderpresence.h"

#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/core/fileio.h"

namespace zel {

namespace {

// Guards both overrides below. present() copies them under the lock and reads the system's files
// after releasing it.
std::mutex g_testM;
std::optional<std::string> g_testFstab, g_testMountinfo;

// Brings both sides of the comparison in listed() to one form: "/media/usb/" becomes "/media/usb",
// while "/" stays as it is.
std::string withoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// "\040" and the like, as both tables write blanks and tabs in paths.
std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto oct = [&](size_t k) { return s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && i + 3 < s.size() && oct(i + 1) && oct(i + 2) && oct(i + 3)) {
      // Three octal digits make one byte: "\040" gives 0*64 + 4*8 + 0 = 32, a blank. A backslash
      // without three such digits after it is copied unchanged.
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A run of blanks or tabs separates once, so aligned columns keep their numbers. The views point
// into the line and live no longer than its text.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> f;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > i) f.push_back(line.substr(i, end - i));
    i = end;
  }
  return f;
}

// Whether the table lists the folder as a mount point; `column` is the field that holds it.
bool listed(std::string_view table, const std::string& folder, size_t column, bool fstab) {
  while (!table.empty()) {
    size_t nl = table.find('\n');
    std::string_view line = table.substr(0, nl);
    table = nl == std::string_view::npos ? std::string_view() : table.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    auto f = fields(line);
    if (f.size() <= column) continue;
    // Swap space and the like have no folder.
    if (fstab && (f[column] == "none" || f[column] == "swap")) continue;
    // Unescaping comes after the split; done earlier, a blank inside a path would break it into
    // two fields.
    if (withoutTrailingSlash(unescape(f[column])) == folder) return true;
  }
  return false;
}

bool emptyFolder(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  // A folder that cannot be opened counts as empty, so a mounted but unreadable one is reported as
  // not present.
  if (!d) return true;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(d);
  return empty;
}

std::string table(const std::optional<std::string>& test, const char* file) {
  // An override holding an empty text still replaces the file; only nullopt leads to the system's
  // table.
  if (test) return *test;
  auto bytes = plat::readFilePrefix(file, 4u << 20);
  // An unreadable table becomes an empty text, which lists no folder.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

bool FolderPresence::present(const std::string& folderIn, std::string_view fstab,
                             std::string_view mountinfo) {
  std::string folder = withoutTrailingSlash(folderIn);
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string parent = plat::parentPath(folder);
  struct stat up {};
  // A device number unlike the parent's reveals a mount without any table. The root is left out,
  // having no folder above it to compare with.
  bool ownDevice = folder != "/" && !parent.empty() && ::stat(parent.c_str(), &up) == 0 &&
                   up.st_dev != st.st_dev;
  // The table is still needed for a mount that shares its parent's device, such as a bind mount.
  // Field 4, counted from 0, is mountinfo's mount point; in fstab it is field 1.
  bool mounted = ownDevice || listed(mountinfo, folder, 4, false);
  if (mounted) return !emptyFolder(folder);
  // A mount point the system knows of with nothing on it: its disk is away.
  return !listed(fstab, folder, 1, true);
}

bool FolderPresence::present(const std::string& folder) {
  std::optional<std::string> f, m;
  {
    std::lock_guard<std::mutex> lk(g_testM);
    f = g_testFstab;
    m = g_testMountinfo;
  }
  return present(folder, table(f, "/etc/fstab"), table(m, "/proc/self/mountinfo"));
}

void FolderPresence::setTablesForTesting(std::optional<std::string> fstab,
                                         std::optional<std::string> mountinfo) {
  std::lock_guard<std::mutex> lk(g_testM);
  g_testFstab = std::move(fstab);
  g_testMountinfo = std::move(mountinfo);
}

}  // namespace zel
