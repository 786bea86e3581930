/*
 * Works out the karaoke screen's sizes, timing, brightness and final pixels from its arguments
 * alone, with no state kept between calls. The caller holds the fade level and passes it back in
 * with the elapsed time; the same level then sets the frame interval and darkens the background in
 * the composition. composeOutput handles four pixels at a time where SSE2 is available and leaves
 * the rest of each row, or the whole picture without SSE2, to composeOutputPlain.
 */
#include "engine/kscreen/screenrules.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel {

namespace {

// Each span divided by its step gives 100, so both ramps move in steps of one percent.
constexpr int32_t kRiseSpanMs = 3000, kRiseStepMs = 30;
constexpr int32_t kFallSpanMs = 2000, kFallStepMs = 20;
constexpr int32_t kFramesPerPacket = 147;  // 44,100 / 300
constexpr int32_t kPictureDelayPackets = 80;
constexpr int32_t kQuickFrameMs = 15, kSteadyFrameMs = 32, kIdleFrameMs = 96;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;

}  // namespace

// The tests run from small to large, so the render limit is a ceiling and never enlarges: a height
// of 1440 gives 6 without a limit and 4 with limit 1, while a height of 700 gives 3 with either.
int chooseScreenScale(bool haveSettings, int32_t renderLimit, int height) {
  if (!haveSettings || height <= 540 || renderLimit == 3) return 2;
  if (height <= 864 || renderLimit == 2) return 3;
  if (height <= 1080 || renderLimit == 1) return 4;
  if (height <= 1500) return 6;
  if (height <= 1800) return 7;
  return 8;
}

QRect fitTvOutputRect(QSize client, bool isPreviewWindow, int32_t overscan, int monitors) {
  if (client.isEmpty()) client = kUnknownClientSize;
  const int w = client.width(), h = client.height();
  if (isPreviewWindow) return QRect(0, 0, w, h);
  int uw = w, uh = h;
  const int p = std::clamp(overscan, 0, 20);
  if (p != 0 && monitors > 1) {
    uw = w * (100 - p) / 100;
    uh = h * (100 - p) / 100;
  }
  // The tighter side decides. A 1920 x 1200 client with 5 percent overscan and two monitors leaves
  // 1824 x 1140 usable; the picture becomes 1824 x 1026, placed at 48, 87.
  const int fw = std::min(uw, uh * 16 / 9);
  const int fh = std::min(uh, uw * 9 / 16);
  return QRect((w - fw) / 2, (h - fh) / 2, fw, fh);
}

// The ramps follow the elapsed time; the old level only tells whether a ramp is finished. With dim
// level 40, the rise is at 40 + 30 = 70 after 900 ms and full after 1800 ms. The fall starts from
// 100, is at 75 after 500 ms and meets the dim level after 1200 ms. Negative times count as 0.
int32_t pictureFadeLevel(int32_t karaoke, int32_t level, int32_t dimLevel, int64_t elapsedMs) {
  const int64_t e = std::max<int64_t>(elapsedMs, 0);
  if (karaoke == 0 && level < 100) {
    level = static_cast<int32_t>(std::min<int64_t>(e, kRiseSpanMs) / kRiseStepMs) + dimLevel;
    level = std::min(level, 100);
  } else if (karaoke == 1 && level != dimLevel) {
    level = e <= kFallSpanMs ? static_cast<int32_t>((kFallSpanMs - e) / kFallStepMs) : 0;
  }
  return std::max(level, dimLevel);
}

int32_t cdgTargetPacket(int64_t played, int32_t syncOffset) {
  // One second, 44,100 frames, gives 300 - 80 = 220 without correction. The sum is 64-bit and
  // limited before the cast, so a huge count cannot wrap.
  const int64_t t = played / kFramesPerPacket + syncOffset - kPictureDelayPackets;
  return t < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX));
}

int32_t screenFrameInterval(bool testPattern, int32_t mode, bool cdgChanged, int32_t fadeLevel,
                            int32_t dimLevel) {
  if (testPattern) return kSteadyFrameMs;
  // Karaoke frames come quickly while the graphics change or the background is still above its dim
  // level. Other modes hurry only until the brightness reaches 100.
  if (mode == 1) return cdgChanged || fadeLevel > dimLevel ? kQuickFrameMs : kSteadyFrameMs;
  return fadeLevel < 100 ? kQuickFrameMs : kIdleFrameMs;
}

PicturePlacement placeBackgroundPicture(int w, int h, int frameWidth, int frameHeight, bool crop) {
  PicturePlacement p{QRect(0, 0, w, h), QRect(0, 0, frameWidth, frameHeight)};
  // An empty picture gets the default rectangles; the fitted branch below divides by w or h.
  if (w <= 0 || h <= 0) return p;
  if (crop) {
    if (w > h * 16 / 9) {
      // The same amount goes from both sides: 1920 x 800 keeps a width of 1422 and loses 249 on
      // the left and on the right.
      const int cut = (w - h * 16 / 9) / 2;
      p.source = QRect(cut, 0, w - 2 * cut, h);
    } else if (h > w * 9 / 16) {
      const int cut = (h - w * 9 / 16) / 2;
      p.source = QRect(0, cut, w, h - 2 * cut);
    }
    return p;
  }
  // Cross-multiplying compares the shape with 16:9 without rounding, so an exact 16:9 picture gets
  // no bars. A 1920 x 800 picture in a 1920 x 1080 frame gets bars of 140 rows.
  const int64_t wide = static_cast<int64_t>(w) * 9, tall = static_cast<int64_t>(h) * 16;
  if (wide > tall) {
    const int bar = static_cast<int>((frameHeight - static_cast<int64_t>(h) * frameWidth / w) / 2);
    p.target = QRect(0, bar, frameWidth, frameHeight - 2 * bar);
  } else if (wide < tall) {
    const int bar = static_cast<int>((frameWidth - static_cast<int64_t>(w) * frameHeight / h) / 2);
    p.target = QRect(bar, 0, frameWidth - 2 * bar, frameHeight);
  }
  return p;
}

uint32_t scaleRgb(uint32_t rgb, int32_t level) {
  return scaleChannel((rgb >> 16) & 255, level) << 16 | scaleChannel((rgb >> 8) & 255, level) << 8 |
         scaleChannel(rgb & 255, level);
}

void composeOutputPlain(const ComposeInput& in, uint32_t* out, ptrdiff_t outStride, int w, int h) {
  const uint32_t empty = kOpaque | scaleRgb(in.emptyRgb, in.level);
  for (int y = 0; y < h; ++y) {
    const uint32_t* l = in.layer + y * in.layerStride;
    const uint32_t* b = in.background ? in.background + y * in.backgroundStride : nullptr;
    uint32_t* o = out + y * outStride;
    for (int x = 0; x < w; ++x) {
      const uint32_t lv = l[x] & kColourBits;
      if (lv) {
        // The layer is not dimmed: the level applies only to what lies behind it.
        o[x] = kOpaque | lv;
      } else if (b && (in.crop || (b[x] & kColourBits))) {
        o[x] = kOpaque | scaleRgb(b[x] & kColourBits, in.level);
      } else {
        o[x] = empty;
      }
    }
  }
}

void composeOutput(const ComposeInput& in, uint32_t* out, ptrdiff_t outStride, int w, int h) {
#if defined(__SSE2__)
  const int32_t level = std::clamp(in.level, 0, 100);
  const uint32_t emptyValue = kOpaque | scaleRgb(in.emptyRgb, level);
  const __m128i colourBits = _mm_set1_epi32(static_cast<int>(kColourBits));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
  const __m128i zero = _mm_setzero_si128();
  const __m128i empty = _mm_set1_epi32(static_cast<int>(emptyValue));
  const __m128i lvl = _mm_set1_epi16(static_cast<int16_t>(level));
  // floor(n / 100) for n = c x level <= 25,500 is (n x 5243) >> 19 exactly.
  const __m128i magic = _mm_set1_epi16(5243);
  const __m128i all = _mm_set1_epi32(-1);
  auto scale = [&](__m128i v) {
    __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    // The high-half multiply already shifts by 16, so 3 more make the 19. For 200 at level 50:
    // 10,000 x 5243 >> 16 is 800, and 800 >> 3 is 100, the same as scaleChannel.
    lo = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, lvl), magic), 3);
    hi = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(hi, lvl), magic), 3);
    return _mm_packus_epi16(lo, hi);
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* l = in.layer + y * in.layerStride;
    const uint32_t* b = in.background ? in.background + y * in.backgroundStride : nullptr;
    uint32_t* o = out + y * outStride;
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i lv =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l + x)), colourBits);
      const __m128i layerEmpty = _mm_cmpeq_epi32(lv, zero);
      __m128i under = empty;
      if (b) {
        __m128i bv =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)), colourBits);
        // Decided before scaling: a dark pixel that scales down to 0 still belongs to the picture
        // and must not turn into the empty colour.
        const __m128i useBg = in.crop ? all : _mm_xor_si128(_mm_cmpeq_epi32(bv, zero), all);
        if (level != 100) bv = scale(bv);
        bv = _mm_or_si128(bv, opaque);
        under = _mm_or_si128(_mm_and_si128(useBg, bv), _mm_andnot_si128(useBg, empty));
      }
      // SSE2 has no blend instruction, so the all-ones or all-zeros masks choose between the two
      // values in each pixel.
      const __m128i v = _mm_or_si128(_mm_and_si128(layerEmpty, under),
                                     _mm_andnot_si128(layerEmpty, _mm_or_si128(lv, opaque)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), v);
    }
    // The last one to three pixels of a row go through the plain form as a picture one row high,
    // with the pointers moved on by x; a width of 1026 leaves 2.
    if (x < w) {
      ComposeInput rest = in;
      rest.layer = l + x;
      rest.background = b ? b + x : nullptr;
      composeOutputPlain(rest, o + x, outStride, w - x, 1);
    }
  }
#else
  composeOutputPlain(in, out, outStride, w, h);
#endif
}

}  // namespace zel
