#pragma once
// M3U and M3U8 playlists: UTF-8 text, one path per line. Paths in or below the playlist's own
// folder are written relative to it; lines that are comments, web addresses or too short to be
// a path are skipped when reading. Playlists of other programs are read too: local "file://"
// URLs, backslashes between folders, and lines in the Windows code page rather than UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class M3u {
 public:
  static constexpr size_t kMaxLineBytes = 1023;
  static constexpr size_t kMinLineBytes = 7;
  static constexpr size_t kMaxPathChars = 259;  // what the song-file code accepts

  // The playlist's folder: its path up to and including the last '/' (empty when none).
  static std::u16string folderOf(std::u16string_view m3uPath);
  // The song paths of a playlist's text, relative lines joined to `folder`.
  static std::vector<std::u16string> parse(std::string_view text, std::u16string_view folder);
  // The path of a "file://" URL of this machine (no host or "localhost"), percent-decoded, as
  // bytes; nullopt for any other line.
  static std::optional<std::string> localFileUrl(std::string_view line);
  // The playlist's text for these paths: no header, no byte-order mark, each line ended by LF.
  static std::string format(const std::vector<std::u16string>& paths, std::u16string_view folder);
};

}  // namespace zel
