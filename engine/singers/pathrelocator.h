#pragma once
// Where a song went after its music disk came back under another mount point, or its folder was
// moved: the rule the path repair follows.
//
// The path itself is tried first. Then the path loses its leading folders one at a time (the
// longest rest first, down to the song's own folder and file name, never further: a bare
// "Track01.mp3" found anywhere is another song), and each rest is tried below every root in
// turn: the mounted file systems and the search folders, in sorted order. A disk mounted at
// /media/u/OLD that now mounts at /media/u/NEW finds /media/u/OLD/Karaoke/a.zip again as
// /media/u/NEW/Karaoke/a.zip; a folder moved from /home/u/Music to a search folder
// /srv/Karaoke finds Music/Artist/a.zip there as /srv/Karaoke/Artist/a.zip. A path written on
// another system ("E:/Karaoke/a.zip") is looked for the same way.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class PathRelocator {
 public:
  // The first existing regular file by the rule above that `accept` takes (when given; the path
  // itself needs no acceptance); nullopt when none (or when `cancelled` said so between two
  // tries).
  static std::optional<std::u16string> relocate(
      std::u16string_view path, const std::vector<std::u16string>& roots,
      const std::function<bool()>& cancelled = {},
      const std::function<bool(const std::u16string&)>& accept = {});

  // Components a rest keeps at least: the song's folder and its file name.
  static constexpr size_t kKeptComponents = 2;

  // The mount points of /proc/self/mountinfo text that can hold music: pseudo and system file
  // systems are left out.
  static std::vector<std::u16string> mountRoots(std::string_view mountinfo);
  static std::vector<std::u16string> currentMountRoots();

  // Roots sorted, without duplicates, trailing '/' removed.
  static std::vector<std::u16string> normaliseRoots(std::vector<std::u16string> roots);
};

}  // namespace zel
