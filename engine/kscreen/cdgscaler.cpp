/*
 * Scales a rectangle of the picture into a rectangle of a layer, taking one source pixel per
 * destination pixel or blending four neighbours, and reports whether a destination pixel changed
 * value. scale() builds the column tables, narrows the work to what the changed source pixels
 * reach, then copies pixels itself or hands over to smoothRows(). There each pair of source rows
 * is widened once, and a row kernel joins it with the weights from weightsFor(). Column tables and
 * weight rows are kept between calls while the horizontal mapping stays the same. The vector
 * kernels and the plain loop form the same integer sum, so their pixels agree.
 */
#include "engine/kscreen/cdgscaler.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zel {

namespace {

// Fractions and weights count in 1024ths. The literal 1024 in smoothRows() and the shift by 6 in
// weightsFor() (16 - 10) depend on this value and have to change with it.
constexpr int kFractionBits = 10;
constexpr uint32_t kDarkestOpaque = 0x030303;
constexpr uint32_t kRgb = 0x00FFFFFF;
constexpr int kPad = 8;  // per-column arrays run 8 entries past the end for 8-wide loads

// Keeps 0 and 0x010101 out of an opaque smoothed picture. When not opaque, 0 must survive, because
// it marks the pixels a transparent background leaves out. finishPixels() and rowAvx2() apply the
// same rule to whole vectors.
inline uint32_t liftDark(uint32_t v, bool opaque) {
  const bool dark = opaque & ((v == 0) | (v == 0x010101));
  return dark ? kDarkestOpaque : v;
}

#if defined(__SSE2__)
// Each source column holds four 32-bit lanes (blue, green, red and the unused top byte), each lane
// a pair of 16-bit values, so that one multiply-add per pixel forms a lane's weighted sum:
//   sum = [1024 * p00 + fy * (p01 - p00)] + fx * (p10 - p00) + w11 * (p00 - p10 - p01 + p11)
// which is w00 p00 + w10 p10 + w01 p01 + w11 p11 exactly; the bracket is made once per row.
using RowKernel = uint32_t (*)(const uint32_t* base, const uint32_t* delta, const int32_t* column,
                               const uint32_t* weight, uint32_t* out, int x0, int x1, bool opaque);

// The four weights are at least 0 and add up to 1024, so a lane's sum lies between 0 and 255 *
// 1024. That is why a logical shift is enough and the later packing to bytes does not clip.
inline __m128i columnSums(const uint32_t* base, const uint32_t* delta, int c, uint32_t weight) {
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 4 * c));
  __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta + 4 * c));
  __m128i w = _mm_set1_epi32(static_cast<int32_t>(weight));
  return _mm_srli_epi32(_mm_add_epi32(b, _mm_madd_epi16(d, w)), kFractionBits);
}

// Pixels in 32-bit lanes, masked to 0x00RRGGBB and with dark ones lifted when opaque.
inline __m128i finishPixels(__m128i p, bool opaque) {
  p = _mm_and_si128(p, _mm_set1_epi32(static_cast<int32_t>(kRgb)));
  if (!opaque) return p;
  __m128i dark = _mm_or_si128(_mm_cmpeq_epi32(p, _mm_setzero_si128()),
                              _mm_cmpeq_epi32(p, _mm_set1_epi32(0x010101)));
  return _mm_or_si128(_mm_andnot_si128(dark, p),
                      _mm_and_si128(dark, _mm_set1_epi32(static_cast<int32_t>(kDarkestOpaque))));
}

// Handles the pixels left over at the end of a vector row. It returns the bits that differ from
// the old pixel, so callers can OR the results together and test once for a change.
inline uint32_t onePixel(const uint32_t* base, const uint32_t* delta, int c, uint32_t weight,
                         uint32_t* out, bool opaque) {
  __m128i s = columnSums(base, delta, c, weight);
  __m128i p = _mm_packus_epi16(_mm_packs_epi32(s, s), s);
  uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(finishPixels(p, opaque)));
  uint32_t diff = *out ^ v;
  *out = v;
  return diff;
}

// Draws [x0, x1) two pixels at a time. Loads and stores of out are 8 bytes wide, exactly two
// pixels, so nothing beyond x1 is touched; an odd last pixel goes through onePixel().
uint32_t rowSse2(const uint32_t* base, const uint32_t* delta, const int32_t* column,
                 const uint32_t* weight, uint32_t* out, int x0, int x1, bool opaque) {
  __m128i diff = _mm_setzero_si128();
  int x = x0;
  for (; x + 2 <= x1; x += 2) {
    __m128i s0 = columnSums(base, delta, column[x], weight[x]);
    __m128i s1 = columnSums(base, delta, column[x + 1], weight[x + 1]);
    __m128i p = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_setzero_si128());
    p = finishPixels(p, opaque);
    __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + x));
    diff = _mm_or_si128(diff, _mm_xor_si128(old, p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), p);
  }
  // Folds the second pixel's differences onto the first, so the low 32 bits are nonzero if either
  // pixel changed.
  diff = _mm_or_si128(diff, _mm_srli_si128(diff, 4));
  uint32_t d = static_cast<uint32_t>(_mm_cvtsi128_si32(diff));
  if (x < x1) d |= onePixel(base, delta, column[x], weight[x], out + x, opaque);
  return d;
}

#if defined(__GNUC__)
// The lanes of two source columns side by side.
__attribute__((target("avx2"))) inline __m256i columnPair(const uint32_t* table, int a, int b) {
  // The high half comes first in the argument list: column a ends up in the low half and b in the
  // high half.
  return _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 4 * b)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 4 * a)));
}

// The four-pixel form of rowSse2(), compiled for AVX2 whatever the rest of the build targets. It
// may run only on a processor that has AVX2, which bestKernel() checks.
__attribute__((target("avx2"))) uint32_t rowAvx2(const uint32_t* base, const uint32_t* delta,
                                                  const int32_t* column, const uint32_t* weight,
                                                  uint32_t* out, int x0, int x1, bool opaque) {
  const __m256i lanes01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i lanes23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m128i rgb = _mm_set1_epi32(static_cast<int32_t>(kRgb));
  const __m128i grey1 = _mm_set1_epi32(0x010101);
  const __m128i grey3 = _mm_set1_epi32(static_cast<int32_t>(kDarkestOpaque));
  __m128i diff = _mm_setzero_si128();
  int x = x0;
  for (; x + 4 <= x1; x += 4) {
    const int32_t* c = column + x;
    // The upper half of w is undefined after the cast. The permutes below use indices 0 to 3 only,
    // copying each pixel's weight pair to its four lanes.
    __m256i w =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + x)));
    __m256i s01 = _mm256_add_epi32(columnPair(base, c[0], c[1]),
                                   _mm256_madd_epi16(columnPair(delta, c[0], c[1]),
                                                     _mm256_permutevar8x32_epi32(w, lanes01)));
    __m256i s23 = _mm256_add_epi32(columnPair(base, c[2], c[3]),
                                   _mm256_madd_epi16(columnPair(delta, c[2], c[3]),
                                                     _mm256_permutevar8x32_epi32(w, lanes23)));
    s01 = _mm256_srli_epi32(s01, kFractionBits);
    s23 = _mm256_srli_epi32(s23, kFractionBits);
    // The 256-bit packs work within each 128-bit half, which leaves the pixels as 0, 2 in the low
    // half and 1, 3 in the high half. The permute by order puts them back as 0, 1, 2, 3.
    __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(s01, s23), _mm256_setzero_si256());
    __m128i p = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(packed, order));
    p = _mm_and_si128(p, rgb);
    if (opaque) {
      __m128i dark =
          _mm_or_si128(_mm_cmpeq_epi32(p, _mm_setzero_si128()), _mm_cmpeq_epi32(p, grey1));
      p = _mm_blendv_epi8(p, grey3, dark);
    }
    __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    diff = _mm_or_si128(diff, _mm_xor_si128(old, p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), p);
  }
  diff = _mm_or_si128(diff, _mm_srli_si128(diff, 8));
  diff = _mm_or_si128(diff, _mm_srli_si128(diff, 4));
  uint32_t d = static_cast<uint32_t>(_mm_cvtsi128_si32(diff));
  for (; x < x1; ++x) d |= onePixel(base, delta, column[x], weight[x], out + x, opaque);
  return d;
}
#endif

// The processor is asked once, on the first call, and the answer is kept for the life of the
// program.
RowKernel bestKernel() {
  static const RowKernel best = [] {
#if defined(__GNUC__)
    if (__builtin_cpu_supports("avx2")) return rowAvx2;
#endif
    return rowSse2;
  }();
  return best;
}
#endif  // __SSE2__

}  // namespace

// The result is true only if a written value differs from what dst held, so a redraw of identical
// pixels returns false. An early return leaves drawn untouched. opaque has an effect only when
// smoothing.
bool CdgScaler::scale(const PixelBuffer& picture, PixelRect src, const PixelView& dst,
                      PixelRect to, bool smooth, bool opaque, const PixelRect* changed,
                      PixelRect* drawn) {
  if (to.empty() || src.empty()) return false;
  // columnsFor_ serves as the key of the column tables: its height field holds the destination
  // width. to.left is not part of it, since the tables count from the left edge of the
  // destination.
  if (src.left != columnsFor_.left || src.width != columnsFor_.width ||
      to.width != columnsFor_.height) {
    columnsFor_ = {src.left, 0, src.width, to.width};
    columnSource_.resize(to.width + kPad);
    columnFraction_.resize(to.width + kPad);
    for (int x = 0; x < to.width; ++x) {
      // With 288 source columns from 6 on spread over 1200, x = 5 gives n = 1440: source column 1
      // + 6 = 7, remainder 240, fraction 240 * 1024 / 1200 = 204. The fraction stays below 1024,
      // so it fits 16 bits.
      int64_t n = static_cast<int64_t>(x) * src.width;
      columnSource_[x] = static_cast<int32_t>(n / to.width) + src.left;
      columnFraction_[x] = static_cast<int16_t>((n % to.width << kFractionBits) / to.width);
    }
    // weightsFor() reads the fractions eight at a time and may run past the last column, so the
    // padding needs defined values.
    for (int x = to.width; x < to.width + kPad; ++x) {
      columnSource_[x] = columnSource_[to.width - 1];
      columnFraction_[x] = 0;
    }
    // Weight rows are built from the column fractions and laid out by the destination width, so
    // they go when the columns change. There is one entry per possible fy, 0 to 1023, and -1 means
    // not worked out yet.
    weightRowOf_.assign(1 << kFractionBits, -1);
    weightRows_.clear();
  }
  auto sourceRow = [&](int y) {
    return static_cast<int>(static_cast<int64_t>(y) * src.height / to.height) + src.top;
  };

  // The destination pixels to draw: all, or those whose taps reach the changed source pixels.
  int x0 = 0, x1 = to.width, y0 = 0, y1 = to.height;
  if (changed) {
    if (changed->empty()) return false;
    const int reach = smooth ? 1 : 0;  // smoothing also reads the next column and row
    const int32_t* cs = columnSource_.data();
    // The source columns never decrease, so a binary search finds both ends. In the 288 to 1200
    // mapping, a change in columns 100 to 109 with smoothing needs source columns 99 to 109, which
    // gives x0 = 388 and x1 = 434.
    x0 = static_cast<int>(std::lower_bound(cs, cs + to.width, changed->left - reach) - cs);
    x1 = static_cast<int>(std::lower_bound(cs, cs + to.width, changed->left + changed->width) - cs);
    while (y0 < to.height && sourceRow(y0) < changed->top - reach) ++y0;
    y1 = y0;
    while (y1 < to.height && sourceRow(y1) < changed->top + changed->height) ++y1;
    if (x0 >= x1 || y0 >= y1) return false;
  }
  // This is the area written, in layer coordinates, and it is set even if the pixels turn out
  // unchanged; the return value tells that.
  if (drawn) *drawn = {to.left + x0, to.top + y0, x1 - x0, y1 - y0};

  if (smooth) return smoothRows(picture, src, dst, to, x0, x1, y0, y1, opaque);

  const uint32_t* pic = picture.data();
  const int32_t* cs = columnSource_.data();
  uint32_t diff = 0;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* row = pic + sourceRow(y) * picture.width();
    uint32_t* out = dst.row(to.top + y) + to.left;
    for (int x = x0; x < x1; ++x) {
      uint32_t v = row[cs[x]];
      diff |= out[x] ^ v;
      out[x] = v;
    }
  }
  return diff != 0;
}

#if defined(__SSE2__)
// The pointer returned is good until the next call, which may grow weightRows_ or overwrite
// scratchWeights_. fy must lie in 0 to 1023, and width must be the one the column tables were
// built for.
const uint32_t* CdgScaler::weightsFor(int fy, int width) {
  // A row's weights depend only on its fraction fy, and a scale has few different ones (5 rows
  // of 1080 at scale 4): each is worked out once and kept while the columns stay the same.
  int& row = weightRowOf_[fy];
  const size_t stride = static_cast<size_t>(width) + kPad;
  uint32_t* out;
  if (row >= 0) return weightRows_.data() + row * stride;
  if (weightRows_.size() < kMaxWeightRows * stride) {
    row = static_cast<int>(weightRows_.size() / stride);
    weightRows_.resize(weightRows_.size() + stride);
    out = weightRows_.data() + row * stride;
  } else {
    // Once the store is full, further fractions are worked out anew on each use: row stays -1, so
    // the scratch copy is never taken for a kept one.
    scratchWeights_.resize(stride);
    out = scratchWeights_.data();
  }
  // fx | w11 << 16 per destination column, with w11 = fx * fy / 1024 = (64 fx * fy) >> 16.
  const __m128i fyv = _mm_set1_epi16(static_cast<int16_t>(fy));
  for (int x = 0; x < width; x += 8) {
    __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columnFraction_[x]));
    // fx is below 1024, so 64 * fx still fits an unsigned 16-bit lane. For fx = fy = 512 the high
    // half of 32768 * 512 is 256, a quarter of 1024.
    __m128i w11 = _mm_mulhi_epu16(_mm_slli_epi16(fx, 6), fyv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(fx, w11));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(fx, w11));
  }
  return out;
}
#endif

// Needs x0 < x1 and column tables that match src and to, both of which scale() sees to. rowOf
// picks the same source row as sourceRow in scale(), so the narrowed rows fit what is read here.
bool CdgScaler::smoothRows(const PixelBuffer& picture, PixelRect src, const PixelView& dst,
                           PixelRect to, int x0, int x1, int y0, int y1, bool opaque) {
  const uint32_t* pic = picture.data();
  const int width = picture.width();
  const int lastRow = picture.height() - 1;
  const int32_t* cs = columnSource_.data();
  uint32_t diff = 0;
  auto rowOf = [&](int y, int* fy) {
    int64_t n = static_cast<int64_t>(y) * src.height;
    *fy = static_cast<int>((n % to.height << kFractionBits) / to.height);
    return static_cast<int>(n / to.height) + src.top;
  };

#if defined(__SSE2__)
  if (kernel_ != Kernel::Plain) {
    const RowKernel kernel = kernel_ == Kernel::Sse2 ? rowSse2 : bestKernel();
    // Columns rise with x, so the first and last pixel bound the source columns. Entries of top_,
    // delta_ and base_ outside c0 to c1 are stale and not read.
    const int c0 = cs[x0], c1 = cs[x1 - 1];  // the source columns in use
    top_.resize(4 * width);
    delta_.resize(4 * width);
    base_.resize(4 * width);
    const __m128i zero = _mm_setzero_si128();
    auto widen = [zero](uint32_t v) {
      return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(v)), zero);
    };
    auto store = [](uint32_t* at, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    };
    int lastSy = -1;
    for (int y = y0; y < y1; ++y) {
      int fy = 0;
      const int sy = rowOf(y, &fy);
      // Enlarging maps several destination rows to one source row, 4 or 5 of them when 192 rows
      // become 864. The differences depend on the source rows alone and are reused; only base_
      // changes with fy.
      if (sy != lastSy) {
        lastSy = sy;
        const uint32_t* r0 = pic + sy * width;
        // The row below is clamped to the buffer's last row, not to src, so the bottom edge of src
        // blends with the picture row beneath it.
        const uint32_t* r1 = pic + std::min(sy + 1, lastRow) * width;
        for (int c = c0; c <= c1; ++c) {
          const int cn = std::min(c + 1, width - 1);  // never past the right edge
          __m128i p00 = widen(r0[c]), p10 = widen(r0[cn]), p01 = widen(r1[c]), p11 = widen(r1[cn]);
          __m128i dy = _mm_sub_epi16(p01, p00), dx = _mm_sub_epi16(p10, p00);
          // The cross term ranges from -510 to 510, and dx and dy from -255 to 255, so signed
          // 16-bit lanes hold them.
          __m128i cross = _mm_sub_epi16(_mm_add_epi16(p00, p11), _mm_add_epi16(p10, p01));
          store(&top_[4 * c], _mm_unpacklo_epi16(p00, dy));
          store(&delta_[4 * c], _mm_unpacklo_epi16(dx, cross));
        }
      }
      // The low half, 1024, meets p00 and the high half, fy, meets dy, in the order they were
      // interleaved into top_.
      const __m128i rowWeights = _mm_set1_epi32(1024 | fy << 16);
      for (int c = c0; c <= c1; ++c) {
        __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&top_[4 * c]));
        store(&base_[4 * c], _mm_madd_epi16(t, rowWeights));
      }
      diff |= kernel(base_.data(), delta_.data(), cs, weightsFor(fy, to.width),
                     dst.row(to.top + y) + to.left, x0, x1, opaque);
    }
    return diff != 0;
  }
#endif

  // The weighted sum as written, one channel at a time.
  const int16_t* cf = columnFraction_.data();
  for (int y = y0; y < y1; ++y) {
    int fy = 0;
    const int sy = rowOf(y, &fy);
    const uint32_t* r0 = pic + sy * width;
    const uint32_t* r1 = pic + std::min(sy + 1, lastRow) * width;
    uint32_t* out = dst.row(to.top + y) + to.left;
    for (int x = x0; x < x1; ++x) {
      const int c = cs[x], cn = std::min(c + 1, width - 1), fx = cf[x];
      // w11 is rounded down and w00 takes what is left, so the weights add up to exactly 1024 and
      // an even colour comes out unchanged. For fx = 204 and fy = 113: w11 = 22, w10 = 182, w01 =
      // 91, w00 = 729.
      const int w11 = fx * fy >> kFractionBits, w10 = fx - w11, w01 = fy - w11;
      const int w00 = 1024 - w01 - w11 - w10;
      uint32_t v = 0;
      for (int shift : {16, 8, 0}) {
        int sum = w00 * static_cast<int>(r0[c] >> shift & 255) +
                  w10 * static_cast<int>(r0[cn] >> shift & 255) +
                  w11 * static_cast<int>(r1[cn] >> shift & 255) +
                  w01 * static_cast<int>(r1[c] >> shift & 255);
        v |= static_cast<uint32_t>(sum >> kFractionBits) << shift;
      }
      v = liftDark(v, opaque);
      diff |= out[x] ^ v;
      out[x] = v;
    }
  }
  return diff != 0;
}

}  // namespace zel
