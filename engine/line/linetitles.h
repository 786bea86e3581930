#pragma once
// The names a line shows for its song: the display title made from the file name, where the song
// title begins in a file name, and the album block the karaoke screen shows.
#include <cstdint>
#include <string_view>

#include "engine/zel_types.h"

namespace zel {

constexpr size_t kDisplayTitleUnits = 40;  // 39 and the NUL
constexpr size_t kAlbumTextUnits = 80;     // 79 and the NUL

class LineTitles {
 public:
  // zelCleanUpSongTitle: the index in a file name (without folder and extension) at which the
  // song title begins: after a track number prefix, after the first " - " (or "_-_", ".-."), after
  // the first '-', or 0.
  static int32_t titleStart(std::u16string_view name);

  // The display title of a path: its file name without the extension (a name without a dot at
  // index 1 or later gives nothing) from titleStart on, at most 39 units, into `out` (40 units).
  static void displayTitle(std::u16string_view path, char16_t* out);

  // Fills the record's album block from its tags, else the song index, else the file name.
  // Unforced, a block whose artist and title are both set is kept (0). 1 when filled.
  static int32_t fillAlbum(LineRecord* record, bool force);
};

}  // namespace zel
