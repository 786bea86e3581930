#include "engine/lists/m3u.h"

#include "platform/core/text.h"

namespace zel {

std::u16string M3u::folderOf(std::u16string_view m3uPath) {
  size_t slash = m3uPath.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(m3uPath.substr(0, slash + 1));
}

std::vector<std::u16string> M3u::parse(std::string_view text, std::u16string_view folder) {
  std::vector<std::u16string> out;
  // A byte-order mark would otherwise make the first line a bogus relative path.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
    }
    if (line.size() < kMinLineBytes || line.size() > kMaxLineBytes || line[0] == '#') continue;
    // A scheme ends in ':' within the first bytes ("http:", "https:", "file:").
    if (line.substr(2, 5).find(':') != std::string_view::npos) continue;
    bool absolute = line[0] == '/' || line[1] == ':';
    std::u16string path = absolute ? plat::utf8ToUtf16(line)
                                   : std::u16string(folder) + plat::utf8ToUtf16(line);
    // A path cut to fit would name another file: such a line is left out.
    if (path.size() > kMaxPathChars) continue;
    out.push_back(std::move(path));
  }
  return out;
}

std::string M3u::format(const std::vector<std::u16string>& paths, std::u16string_view folder) {
  std::string out;
  std::string dir = plat::utf16ToUtf8(folder);
  for (const std::u16string& p : paths) {
    std::string line = plat::utf16ToUtf8(p);
    // Relative inside the playlist's folder, unless the rest is too short for a reader to take
    // it for a path.
    if (!dir.empty() && line.size() >= dir.size() + kMinLineBytes &&
        line.compare(0, dir.size(), dir) == 0)
      line.erase(0, dir.size());
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace zel
