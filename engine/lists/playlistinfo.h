#pragma once
// The playlist's information panel: two lines about the playing or selected entry, what it is
// and what happens after it.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/lists/queueentry.h"
#include "engine/zel_types.h"

namespace zel {

class PlaylistInfo {
 public:
  struct Lines {
    std::u16string first, second;
    uint32_t firstColour = 0, secondColour = 0;  // 0x00RRGGBB
  };
  // `text` replaces the file name line when it is not empty.
  static Lines describe(const QueueEntry& e, bool playing, bool last, std::u16string_view text);
  // Paints the panel for entry `index` (-1: the playing entry) into the target.
  static int32_t show(int32_t index, ZelDC target, int32_t width, int32_t height,
                      std::u16string_view text);

  static constexpr uint32_t kText = 0xCCCCCC, kGrey = 0x808080, kStop = 0xFF8080,
                            kOutsideApp = 0x80FF80, kLine = 0xFFFF80;
};

}  // namespace zel
