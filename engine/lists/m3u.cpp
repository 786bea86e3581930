#include "engine/lists/m3u.h"

#include "platform/core/text.h"

namespace zel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A path written relative to the playlist's folder reads back as itself only when the reader
// takes the rest for a relative path: not a comment, not a path from the root, no byte-order
// mark, and no colon where a drive letter or a web address has one.
bool readsBackRelative(std::string_view rest) {
  return !rest.empty() && rest[0] != '#' && rest[0] != '/' && rest.substr(0, 3) != kByteOrderMark &&
         rest.substr(1, 6).find(':') == std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> M3u::localFileUrl(std::string_view line) {
  constexpr std::string_view kScheme = "file://";
  if (line.size() <= kScheme.size() || !plat::iequalsAscii(line.substr(0, kScheme.size()), kScheme))
    return std::nullopt;
  std::string_view rest = line.substr(kScheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // Another host's file is not one of ours.
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !plat::iequalsAscii(host, std::string_view("localhost"))) return std::nullopt;
  std::string_view encoded = rest.substr(slash);
  std::string path;
  for (size_t i = 0; i < encoded.size(); ++i) {
    int hi = 0, lo = 0;
    if (encoded[i] == '%' && i + 2 < encoded.size() && (hi = hexValue(encoded[i + 1])) >= 0 &&
        (lo = hexValue(encoded[i + 2])) >= 0) {
      path.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      path.push_back(encoded[i]);
    }
  }
  // "file:///C:/Music/a.mp3": a path of another system, drive letter first.
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::u16string M3u::folderOf(std::u16string_view m3uPath) {
  size_t slash = m3uPath.rfind(u'/');
  return slash == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(m3uPath.substr(0, slash + 1));
}

std::vector<std::u16string> M3u::parse(std::string_view text, std::u16string_view folder) {
  std::vector<std::u16string> out;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + 1);
    }
    // A byte-order mark would otherwise make the line a bogus relative path; playlists joined
    // one after the other carry one at the start of each.
    while (line.substr(0, 3) == kByteOrderMark) line.remove_prefix(3);
    if (line.size() < kMinLineBytes || line.size() > kMaxLineBytes || line[0] == '#') continue;
    // No path holds a NUL: the line is not text (a UTF-16 playlist, a damaged file), and what it
    // would name up to the NUL is another file.
    if (line.find('\0') != std::string_view::npos) continue;
    std::string bytes;
    if (auto local = localFileUrl(line)) {
      bytes = std::move(*local);
    } else if (line.substr(2, 5).find(':') != std::string_view::npos) {
      continue;  // a scheme ends in ':' within the first bytes ("http:", "https:", "ftp:")
    } else {
      bytes = std::string(line);
    }
    // Playlists written on Windows separate folders with backslashes.
    for (char& c : bytes)
      if (c == '\\') c = '/';
    // Not UTF-8: the Windows code page most other players wrote it in.
    std::u16string name =
        plat::isValidUtf8(bytes) ? plat::utf8ToUtf16(bytes) : plat::cp1252ToUtf16(bytes);
    if (name.size() < 2) continue;
    bool absolute = name[0] == u'/' || name[1] == u':';
    std::u16string path = absolute ? name : std::u16string(folder) + name;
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
    if (line.find_first_of("\r\n") != std::string::npos) {
      // A line break in a file's name would split its line: written as a local file URL.
      std::string url = line[0] == '/' ? "file://" : "file:///";  // "file:///C:/..." for a drive
      for (char c : line) {
        if (c == '%' || c == '\r' || c == '\n') {
          static const char* hex = "0123456789ABCDEF";
          url += '%';
          url += hex[static_cast<unsigned char>(c) >> 4];
          url += hex[c & 15];
        } else {
          url += c;
        }
      }
      out += url;
      out += '\n';
      continue;
    }
    // Relative inside the playlist's folder, unless the rest is too short for a reader to take
    // it for a path or would read as something else ("#1 Hits.mp3" would be a comment).
    if (!dir.empty() && line.size() >= dir.size() + kMinLineBytes &&
        line.compare(0, dir.size(), dir) == 0 &&
        readsBackRelative(std::string_view(line).substr(dir.size())))
      line.erase(0, dir.size());
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace zel
