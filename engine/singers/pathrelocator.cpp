/*
 * Finds where a lost file is now by dropping leading folders from its old path and trying the rest
 * below each root. The roots can be read from the kernel's mount table, without pseudo file
 * systems and system folders. normaliseRoots brings them to the form relocate needs for joining:
 * absolute and without a trailing slash, except for "/" itself.
 */
#include "engine/singers/pathrelocator.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// does not.
bool isRegular(std::u16string_view p) {
  struct stat st {};
  return ::stat(plat::utf16ToUtf8(p).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "\040" and the like in mountinfo fields.
std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto oct = [&](size_t k) { return s[k] >= '0' && s[k] <= '7'; };
    // Three octal digits make one byte: "\040" is 0 * 64 + 4 * 8 + 0 = 32, a blank. An incomplete
    // escape is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && oct(i + 1) && oct(i + 2) && oct(i + 3)) {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool systemFileSystem(std::string_view type) {
  static const std::set<std::string_view> kPseudo = {
      "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs",
      "pstore", "bpf", "debugfs", "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl",
      "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "ramfs", "squashfs",
      "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal"};
  return kPseudo.count(type) > 0;
}

bool systemFolder(std::string_view m) {
  // The slash test keeps "/devices" from counting as "/dev".
  for (std::string_view p : {"/proc", "/sys", "/dev", "/boot", "/snap"})
    if (m == p || (m.size() > p.size() && m.substr(0, p.size()) == p && m[p.size()] == '/'))
      return true;
  // Everything below /run is left out except /run/media, where removable disks are commonly
  // mounted.
  if (m.substr(0, 4) == "/run" && (m.size() == 4 || m[4] == '/'))
    return !(m.substr(0, 10) == "/run/media" && (m.size() == 10 || m[10] == '/'));
  return false;
}

}  // namespace

std::vector<std::u16string> PathRelocator::normaliseRoots(std::vector<std::u16string> roots) {
  for (auto& r : roots)
    while (r.size() > 1 && r.back() == u'/') r.pop_back();
  roots.erase(std::remove_if(roots.begin(), roots.end(),
                             [](const std::u16string& r) { return r.empty() || r[0] != u'/'; }),
              roots.end());
  // std::unique removes just neighbouring duplicates, so the sort must come first.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

std::optional<std::u16string> PathRelocator::relocate(
    std::u16string_view path, const std::vector<std::u16string>& roots,
    const std::function<bool()>& cancelled,
    const std::function<bool(const std::u16string&)>& accept) {
  if (path.empty()) return std::nullopt;
  // A path that still exists is returned without asking `accept`.
  if (path[0] == u'/' && isRegular(path)) return std::u16string(path);
  // The folders of the path, then its file name.
  std::vector<std::u16string_view> parts;
  for (size_t i = 0; i <= path.size();) {
    size_t end = path.find(u'/', i);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  // Tries the longest remainder below all roots before dropping another folder, so the closest
  // match to the old path wins. With the root /mnt, "/media/a/x.mp3" is tried as
  // "/mnt/media/a/x.mp3" and then, if enough parts remain, as "/mnt/a/x.mp3".
  for (size_t drop = 0; drop + kKeptComponents <= parts.size(); ++drop) {
    std::u16string rest;
    for (size_t k = drop; k < parts.size(); ++k) {
      if (!rest.empty()) rest.push_back(u'/');
      rest.append(parts[k]);
    }
    for (const std::u16string& root : roots) {
      // Asked before each candidate, as a single file check can take long on a slow disk.
      if (cancelled && cancelled()) return std::nullopt;
      std::u16string candidate = root == u"/" ? u"/" + rest : root + u"/" + rest;
      if (candidate == path) continue;
      if (isRegular(candidate) && (!accept || accept(candidate))) return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> PathRelocator::mountRoots(std::string_view text) {
  std::vector<std::u16string> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // id parent major:minor root mountpoint options [optional...] - type source super
    std::vector<std::string_view> f;
    for (size_t i = 0; i < line.size();) {
      size_t sp = line.find(' ', i);
      if (sp == std::string_view::npos) sp = line.size();
      if (sp > i) f.push_back(line.substr(i, sp - i));
      i = sp + 1;
    }
    // The number of optional fields varies, so the file system type is found behind the dash and
    // not by a fixed position.
    auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    if (f.size() < 5 || dash == f.end() || dash + 1 == f.end()) continue;
    // Unescaped after the split, since a blank in the folder's name would otherwise break the
    // field in two.
    std::string mount = unescape(f[4]);
    if (systemFileSystem(*(dash + 1)) || systemFolder(mount)) continue;
    out.push_back(plat::utf8ToUtf16(mount));
  }
  return normaliseRoots(std::move(out));
}

std::vector<std::u16string> PathRelocator::currentMountRoots() {
  auto bytes = plat::readFilePrefix("/proc/self/mountinfo", 4u << 20);
  // An unreadable mount table gives no roots rather than an error.
  if (!bytes) return {};
  return mountRoots(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace zel
