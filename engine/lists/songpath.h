#pragma once
// What the show lists take for a song file's path: an absolute path. Anything else in a path
// field (a guest's "[Message]", a name) is text, never looked up on disk.
#include <string>
#include <string_view>

namespace zel {

inline bool isSongPath(std::u16string_view p) { return !p.empty() && p[0] == u'/'; }

// The part after the last '/', or the whole text.
inline std::u16string_view songFileName(std::u16string_view p) {
  size_t slash = p.rfind(u'/');
  return slash == std::u16string_view::npos ? p : p.substr(slash + 1);
}

// True when the path has no empty, "." or ".." component: what it names does not depend on how
// it is read.
bool isPlainAbsolutePath(std::u16string_view p);

// True when `path` lies inside `folder` (given without a trailing '/'), compared exactly.
bool isPathInsideFolder(std::u16string_view path, std::u16string_view folder);

}  // namespace zel
