/*
 * Decides by text alone, without touching the disk, whether a path is plain and whether it lies
 * below a folder.
 */
#include "engine/lists/songpath.h"

namespace zel {

bool isPlainAbsolutePath(std::u16string_view p) {
  if (!isSongPath(p) || p.size() < 2) return false;
  size_t i = 1;
  // Running up to and including p.size() catches a trailing slash: "/a/" ends with i at 3, an
  // empty part, and is refused.
  while (i <= p.size()) {
    size_t end = p.find(u'/', i);
    if (end == std::u16string_view::npos) end = p.size();
    std::u16string_view part = p.substr(i, end - i);
    if (part.empty() || part == u"." || part == u"..") return false;
    i = end + 1;
  }
  return true;
}

bool isPathInsideFolder(std::u16string_view path, std::u16string_view folder) {
  while (folder.size() > 1 && folder.back() == u'/') folder.remove_suffix(1);
  if (!isSongPath(folder)) return false;
  if (folder == u"/") return path.size() > 1 && path[0] == u'/';
  return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == u'/';
}

}  // namespace zel
