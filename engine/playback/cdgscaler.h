#pragma once
// Scaling of the CD+G picture into a screen layer: nearest pixel, or smoothed with 10-bit
// bilinear weights.
#include <cstdint>
#include <vector>

#include "engine/playback/pixelbuffer.h"

namespace zel {

struct PixelRect {
  int left, top, width, height;
};

class CdgScaler {
 public:
  // Scales `from` of `src` onto `to` of `dst` and returns true when a destination pixel changed.
  // Destination pixel x maps to source column sx = x * from.width / to.width + from.left, the
  // remainder giving the fraction fx in 1/1024; rows alike. Smoothing blends (sx, sy), (sx+1, sy),
  // (sx, sy+1) and (sx+1, sy+1) with w11 = fx*fy/1024, w10 = fx - w11, w01 = fy - w11 and
  // w00 = 1024 - the others, per channel, truncated; a zero (transparent) pixel adds nothing.
  // sx+1 never passes the source's last column; row sy+1 is read from below the rectangle (the
  // picture keeps margin rows for it). With `opaque`, a smoothed black (0 or 0x010101) becomes
  // 0x030303 so that it stays visible in a layer where 0 is transparent.
  bool scale(const PixelBuffer& src, PixelRect from, const PixelView& dst, PixelRect to,
             bool smooth, bool opaque);

 private:
  std::vector<int32_t> columnSource_, columnFraction_;
  std::vector<uint64_t> base_, deltaX_, deltaY_, cross_, top_;
};

}  // namespace zel
