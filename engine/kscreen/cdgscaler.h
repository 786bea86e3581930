#pragma once
// Scaling of the CD+G picture into a screen layer: nearest pixel, or smoothed with 10-bit
// bilinear weights.
#include <cstdint>
#include <vector>

#include "engine/kscreen/pixelbuffer.h"

namespace zel {

struct PixelRect {
  int left, top, width, height;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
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
  //
  // With `changed` (source coordinates), only the destination pixels that read a source pixel
  // inside it are drawn again: the caller knows that the rest of `to` already shows `src`.
  // `drawn` (when given) receives the destination rectangle drawn (destination coordinates).
  bool scale(const PixelBuffer& src, PixelRect from, const PixelView& dst, PixelRect to,
             bool smooth, bool opaque, const PixelRect* changed = nullptr,
             PixelRect* drawn = nullptr);

  // The smoothing has a plain form and SIMD forms (SSE2, and AVX2 where the processor has it);
  // all give the same pixels. Tests pick each in turn.
  enum class Kernel { Best, Sse2, Plain };
  void useKernel(Kernel k) { kernel_ = k; }

 private:
  bool smoothRows(const PixelBuffer& src, PixelRect from, const PixelView& dst, PixelRect to,
                  int x0, int x1, int y0, int y1, bool opaque);
  // fx | w11 << 16 per destination column for a row with the fraction fy.
  const uint32_t* weightsFor(int fy, int width);
  static constexpr size_t kMaxWeightRows = 64;

  Kernel kernel_ = Kernel::Best;
  // Per destination column: its source column and fraction, kept while the columns stay the
  // same (source left and width, destination width in `height`).
  PixelRect columnsFor_{0, 0, 0, 0};
  std::vector<int32_t> columnSource_;
  std::vector<int16_t> columnFraction_;
  std::vector<int> weightRowOf_;           // per fy: its row in weightRows_, or -1
  std::vector<uint32_t> weightRows_, scratchWeights_;
  // Per source column of the two rows in use, four 32-bit lanes each (blue, green, red, unused).
  std::vector<uint32_t> top_;    // p00 and p01 - p00 as 16-bit pairs
  std::vector<uint32_t> delta_;  // p10 - p00 and p00 - p10 - p01 + p11 as 16-bit pairs
  std::vector<uint32_t> base_;   // 1024 * p00 + fy * (p01 - p00), for the current row
};

}  // namespace zel
