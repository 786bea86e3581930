#include "engine/playback/cdgscaler.h"

#include <algorithm>

namespace zel {

namespace {

constexpr int kFractionBits = 10;
constexpr uint32_t kDarkestOpaque = 0x030303;

// Red, green and blue in three 21-bit lanes of one 64-bit word: one multiply weighs all three,
// and a weighted sum of four pixels (at most 255 x 1024 a lane) never spills into the next lane.
constexpr int kLane1 = 21, kLane2 = 42;
inline uint64_t spread(uint32_t v) {
  return static_cast<uint64_t>((v >> 16) & 255) << kLane2 |
         static_cast<uint64_t>((v >> 8) & 255) << kLane1 | (v & 255);
}

}  // namespace

bool CdgScaler::scale(const PixelBuffer& picture, PixelRect src, const PixelView& dst,
                      PixelRect to, bool smooth, bool opaque) {
  columnSource_.resize(to.width);
  columnFraction_.resize(to.width);
  for (int x = 0; x < to.width; ++x) {
    int64_t n = static_cast<int64_t>(x) * src.width;
    columnSource_[x] = static_cast<int32_t>(n / to.width) + src.left;
    columnFraction_[x] = static_cast<int32_t>((n % to.width << kFractionBits) / to.width);
  }
  const uint32_t* pic = picture.data();
  const int width = picture.width();
  const int lastRow = picture.height() - 1;
  const int32_t* cs = columnSource_.data();
  const int32_t* cf = columnFraction_.data();
  bool changed = false;

  if (!smooth) {
    for (int y = 0; y < to.height; ++y) {
      int sy = static_cast<int>(static_cast<int64_t>(y) * src.height / to.height) + src.top;
      const uint32_t* row = pic + sy * width;
      uint32_t* out = dst.row(to.top + y) + to.left;
      uint32_t diff = 0;
      for (int x = 0; x < to.width; ++x) {
        uint32_t v = row[cs[x]];
        diff |= out[x] ^ v;
        out[x] = v;
      }
      changed |= diff != 0;
    }
    return changed;
  }

  // Per source column of the two source rows in use: the top-left pixel (spread into lanes),
  // the horizontal and vertical differences and the cross term. Then per destination pixel
  // sum = 1024*p00 + fx*(p10-p00) + fy*(p01-p00) + w11*(p00-p10-p01+p11), which is the weighted
  // sum of the four pixels, exactly. Lanes may go negative in between; the words wrap and the final lanes are
  // in range again.
  const int first = src.left, last = src.left + src.width - 1;
  for (auto* v : {&base_, &deltaX_, &deltaY_, &cross_, &top_}) v->resize(width);
  int lastSy = -1;
  for (int y = 0; y < to.height; ++y) {
    int64_t n = static_cast<int64_t>(y) * src.height;
    int sy = static_cast<int>(n / to.height) + src.top;
    uint64_t fy = static_cast<uint64_t>((n % to.height << kFractionBits) / to.height);
    if (sy != lastSy) {
      lastSy = sy;
      const uint32_t* r0 = pic + sy * width;
      const uint32_t* r1 = pic + std::min(sy + 1, lastRow) * width;
      for (int c = first; c <= last; ++c) {
        int c1 = std::min(c + 1, width - 1);  // never past the right edge into the next row
        uint64_t p00 = spread(r0[c]), p10 = spread(r0[c1]);
        uint64_t p01 = spread(r1[c]), p11 = spread(r1[c1]);
        top_[c] = p00;
        deltaX_[c] = p10 - p00;
        deltaY_[c] = p01 - p00;
        cross_[c] = p00 - p10 - p01 + p11;
      }
    }
    for (int c = first; c <= last; ++c) base_[c] = (top_[c] << kFractionBits) + fy * deltaY_[c];
    const uint64_t* base = base_.data();
    const uint64_t* dx = deltaX_.data();
    const uint64_t* cross = cross_.data();
    uint32_t* out = dst.row(to.top + y) + to.left;
    uint32_t diff = 0;
    for (int x = 0; x < to.width; ++x) {
      int c = cs[x];
      uint64_t fx = static_cast<uint64_t>(cf[x]);
      uint64_t w11 = (fx * fy) >> kFractionBits;
      uint64_t sum = base[c] + fx * dx[c] + w11 * cross[c];
      uint32_t v = static_cast<uint32_t>((sum >> (kLane2 + kFractionBits)) & 255) << 16 |
                   static_cast<uint32_t>((sum >> (kLane1 + kFractionBits)) & 255) << 8 |
                   static_cast<uint32_t>((sum >> kFractionBits) & 255);
      // Drawn black must stay visible in a layer where 0 is transparent.
      if (opaque && (v == 0 || v == 0x010101)) v = kDarkestOpaque;
      diff |= out[x] ^ v;
      out[x] = v;
    }
    changed |= diff != 0;
  }
  return changed;
}

}  // namespace zel
