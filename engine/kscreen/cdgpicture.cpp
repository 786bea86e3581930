#include "engine/kscreen/cdgpicture.h"

#include <algorithm>

#include "engine/core/atomics.h"

namespace zel {

const uint32_t kAlternateColourTable1[kCdgColours] = {
    0x808080, 0x404040, 0x407090, 0x003060, 0x106000, 0x10FF10, 0xEEAA00, 0x303030,
    0xDD0000, 0xAA0050, 0x8000F0, 0xC0C0C0, 0x0808FF, 0x0060FF, 0x00FFFF, 0xFFFFFF};
const uint32_t kAlternateColourTable2[kCdgColours] = {
    0x808080, 0xEEAA00, 0x10FF10, 0x106000, 0x003060, 0x407090, 0x404040, 0x1030FF,
    0xFFFFFF, 0x00FFFF, 0x0060FF, 0x0808FF, 0xC0C0C0, 0x8000F0, 0xAA0050, 0xDD0000};

namespace {

// The part of the screen that is shown: 288 x 192 inside a border of 6 columns and 12 rows.
constexpr int kVisibleLeft = 6, kVisibleTop = 12, kVisibleRight = 294, kVisibleBottom = 204;
// Where the CD+G area sits on the screen grid, and where the preview monitor puts the picture.
constexpr int kAreaLeft = 90, kAreaShiftedLeft = 96, kAreaTop = 27, kAreaWidth = 300,
              kAreaHeight = 216;
constexpr int kPreviewLeft = 53, kPreviewTop = 3, kPreviewRight = 337, kPreviewBottom = 214;

constexpr uint32_t kOutlineOnDark = 0x404040;
constexpr uint32_t kOutlineOnLight = 0x010101;

inline uint32_t enhanced(uint32_t v) {
  auto up = [](uint32_t c) { return std::min<uint32_t>(255, c * 4 / 3); };
  return up((v >> 16) & 255) << 16 | up((v >> 8) & 255) << 8 | up(v & 255);
}

}  // namespace

CdgPictureOptions CdgPictureOptions::fromLayout(const KScreenLayout& layout,
                                                bool firstSingerNamed) {
  CdgPictureOptions o;
  o.colourOverride = ald(layout.colourOverride);
  o.lyricsBackground = ald(layout.lyricsBackground);
  o.enhanceColours = ald(layout.enhanceColours) != 0;
  o.smooth = ald(layout.smoothCdg) != 0;
  o.shiftForPictures = ald(layout.showPictures[1]) != 0 && firstSingerNamed;
  return o;
}

CdgPicture::CdgPicture() : picture_(kWidth, kHeight), shown_(kWidth, kHeight) {}

CdgPicture::Shades CdgPicture::shadesFor(const CdgDecoder& decoder, const CdgPictureOptions& options) {
  const uint32_t* palette = decoder.palette();
  int border = decoder.borderColour();
  int preset = decoder.presetColour();
  switch (options.colourOverride) {
    case 1: {
      // The first good table, with the song's first background colour standing in for both the
      // border and the background. Before any Memory Preset there is none: colour 0 stands in.
      palette = decoder.savedPalette();
      int first = decoder.firstPresetColour();
      border = preset = first < 0 ? 0 : first;
      break;
    }
    case 2:
      palette = kAlternateColourTable1;
      break;
    case 3:
      palette = kAlternateColourTable2;
      break;
    default:
      break;
  }
  const bool transparent = options.lyricsBackground != 0;
  const bool enhance = options.enhanceColours;
  Shades sh{};
  sh.outline = options.lyricsBackground == 1;
  sh.hOffset = decoder.hOffset();
  sh.vOffset = decoder.vOffset();

  // What each colour index becomes: its drawn value (0 when a transparent background leaves it
  // out; drawn values are never 0) and the outline it gives its neighbours.
  const uint32_t presetValue = palette[preset];
  const int transparentIndex = decoder.transparentColour();
  for (int i = 0; i < kCdgColours; ++i) {
    const uint32_t value = palette[i];
    const bool leftOut =
        transparent && (i == transparentIndex || i == preset || value == presetValue);
    sh.shown[i] = leftOut ? 0 : enhance ? enhanced(value) : value;
    const uint32_t sum = ((value >> 16) & 255) + ((value >> 8) & 255) + (value & 255);
    sh.ring[i] = sh.outline && !leftOut ? (sum <= 40 ? kOutlineOnDark : kOutlineOnLight) : 0;
  }
  sh.fill = transparent ? 0 : sh.shown[border];
  return sh;
}

void CdgPicture::paintArea(const CdgDecoder& decoder, const Shades& sh, int x0, int y0, int x1,
                           int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, kWidth), y1 = std::min(y1, kCdgHeight);
  if (x0 >= x1 || y0 >= y1) return;
  uint32_t* pic = picture_.data();
  const uint8_t* memory = decoder.memory();
  const int h = sh.hOffset, v = sh.vOffset;
  // The visible part of the area, and the part the outline may reach (one pixel more).
  const int vx0 = std::max(x0, kVisibleLeft), vx1 = std::min(x1, kVisibleRight);
  const int vy0 = std::max(y0, kVisibleTop), vy1 = std::min(y1, kVisibleBottom);
  for (int y = y0; y < y1; ++y) {
    uint32_t* out = pic + y * kWidth;
    if (y < vy0 || y >= vy1 || vx0 >= vx1) {
      std::fill(out + x0, out + x1, sh.fill);
      continue;
    }
    std::fill(out + x0, out + vx0, sh.fill);
    const uint8_t* src = memory + (y + v) * kWidth + h;
    for (int x = vx0; x < vx1; ++x) out[x] = sh.shown[src[x]];
    std::fill(out + vx1, out + x1, sh.fill);
  }
  if (!sh.outline) return;

  // The outline: drawing the kept pixels in reading order, each gives its outline to those of its
  // eight neighbours that are still empty. So an empty pixel ends up with the outline of its first
  // kept neighbour in reading order, which is what is worked out here, without the branches. The
  // rings of the pixels around the area are those of the memory as it was painted last, which is
  // the memory now: the area holds every change and a pixel more.
  if (rings_.width() == 0) rings_.resize(kWidth, kCdgHeight);  // 0 outside the visible area
  uint32_t* rings = rings_.data();
  for (int y = vy0; y < vy1; ++y) {
    const uint8_t* src = memory + (y + v) * kWidth + h;
    uint32_t* out = rings + y * kWidth;
    for (int x = vx0; x < vx1; ++x) out[x] = sh.ring[src[x]];
  }
  const int oy0 = std::max(y0, kVisibleTop - 1), oy1 = std::min(y1, kVisibleBottom + 1);
  const int ox0 = std::max(x0, kVisibleLeft - 1), ox1 = std::min(x1, kVisibleRight + 1);
  for (int y = oy0; y < oy1; ++y) {
    const uint32_t* up = rings + (y - 1) * kWidth;
    const uint32_t* mid = up + kWidth;
    const uint32_t* down = mid + kWidth;
    uint32_t* out = pic + y * kWidth;
    for (int x = ox0; x < ox1; ++x) {
      uint32_t r = down[x + 1];
      r = down[x] ? down[x] : r;
      r = down[x - 1] ? down[x - 1] : r;
      r = mid[x + 1] ? mid[x + 1] : r;
      r = mid[x - 1] ? mid[x - 1] : r;
      r = up[x + 1] ? up[x + 1] : r;
      r = up[x] ? up[x] : r;
      r = up[x - 1] ? up[x - 1] : r;
      out[x] = out[x] ? out[x] : r;
    }
  }
}

bool CdgPicture::nextPicture(const CdgDecoder& decoder, const CdgPictureOptions& options,
                             std::vector<PixelRect>* bands) {
  const Shades sh = shadesFor(decoder, options);
  const uint8_t* memory = decoder.memory();
  if (!painted_ || !(sh == paintedShades_)) {
    std::swap(picture_, shown_);
    paintArea(decoder, sh, 0, 0, kWidth, kCdgHeight);  // the margin rows stay 0 in both
    std::copy(memory, memory + paintedMemory_.size(), paintedMemory_.begin());
    paintedShades_ = sh;
    painted_ = true;
    bandsOf_ = decoder.id();
    for (int b = 0; b < CdgDecoder::kMemoryBands; ++b) bandsSeen_[b] = decoder.bandVersion(b);
    return false;
  }
  const bool sameDecoder = bandsOf_ == decoder.id();
  bandsOf_ = decoder.id();
  // Per band of 12 screen rows (a row of tiles) the columns whose memory changed: lyrics change a
  // line or two at a time, so a few small parts are painted and scaled again.
  constexpr int kBandRows = 12;
  bands->clear();
  static_assert(kBandRows * CdgDecoder::kMemoryBands == kCdgHeight);
  for (int top = 0; top < kCdgHeight; top += kBandRows) {
    const int band = top / kBandRows;
    const uint32_t version = decoder.bandVersion(band);
    if (sameDecoder && version == bandsSeen_[band]) continue;  // memory there as painted
    bandsSeen_[band] = version;
    int left = kWidth, right = -1;
    for (int y = top; y < top + kBandRows; ++y) {
      const uint8_t* now = memory + y * kWidth;
      uint8_t* was = paintedMemory_.data() + y * kWidth;
      if (std::equal(now, now + kWidth, was)) continue;
      int x = 0;
      while (now[x] == was[x]) ++x;
      int last = kWidth - 1;
      while (now[last] == was[last]) --last;
      left = std::min(left, x);
      right = std::max(right, last);
      std::copy(now, now + kWidth, was);
    }
    if (right < 0) continue;
    // Where those screen pixels are in the picture, and the pixel around them the outline reaches.
    const int x0 = std::max(left - sh.hOffset - 1, 0), x1 = std::min(right - sh.hOffset + 2, kWidth);
    const int y0 = std::max(top - sh.vOffset - 1, 0), y1 = std::min(top + kBandRows - sh.vOffset + 1, kCdgHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    paintArea(decoder, sh, x0, y0, x1, y1);
    bands->push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return true;
}

std::vector<PixelRect> CdgPicture::changedBands() const {
  // Per band of 12 picture rows (a row of tiles) the columns that changed: lyrics change a line
  // or two at a time, so a few small bands are redrawn instead of one box around all of them.
  constexpr int kBandRows = 12;
  std::vector<PixelRect> bands;
  for (int top = 0; top < kCdgHeight; top += kBandRows) {
    int left = kWidth, right = -1;
    for (int y = top; y < top + kBandRows; ++y) {
      const uint32_t* a = picture_.data() + y * kWidth;
      const uint32_t* b = shown_.data() + y * kWidth;
      int x = 0;
      while (x < kWidth && a[x] == b[x]) ++x;
      if (x == kWidth) continue;
      int last = kWidth - 1;
      while (a[last] == b[last]) --last;
      left = std::min(left, x);
      right = std::max(right, last);
    }
    if (right >= 0) bands.push_back({left, top, right - left + 1, kBandRows});
  }
  return bands;
}

namespace {

void grow(PixelRect* box, const PixelRect& r) {
  if (!box || r.empty()) return;
  if (box->empty()) {
    *box = r;
    return;
  }
  const int right = std::max(box->left + box->width, r.left + r.width);
  const int bottom = std::max(box->top + box->height, r.top + r.height);
  box->left = std::min(box->left, r.left);
  box->top = std::min(box->top, r.top);
  box->width = right - box->left;
  box->height = bottom - box->top;
}

}  // namespace

bool CdgPicture::drawKaraoke(const CdgDecoder& decoder, const CdgPictureOptions& options,
                             const PixelView& layer, PixelRect* dirty) {
  std::vector<PixelRect> painted;
  const bool inPlace = nextPicture(decoder, options, &painted);
  const int s = layer.width / kGridWidth;
  if (options.testPattern || s < 1 || layer.height < kGridHeight * s) {
    invalidate();  // the layer does not show this picture
    return false;
  }
  Drawn now;
  now.valid = true;
  now.pixels = layer.pixels;
  now.width = layer.width;
  now.height = layer.height;
  now.stride = layer.stride;
  now.smooth = options.smooth;
  now.opaque = options.lyricsBackground == 0;
  if (options.wholeFrame) {
    now.from = {0, 0, kWidth, kCdgHeight};
    now.to = {0, 0, kGridWidth * s, kGridHeight * s};
  } else {
    const int left = options.shiftForPictures ? kAreaShiftedLeft : kAreaLeft;
    now.from = {kVisibleLeft, kVisibleTop, kVisibleRight - kVisibleLeft,
                kVisibleBottom - kVisibleTop};
    now.to = {left * s, kAreaTop * s, kAreaWidth * s, kAreaHeight * s};
  }
  const bool partial = now == drawn_;
  drawn_ = now;
  if (!partial) {
    const bool changed = scaler_.scale(picture_, now.from, layer, now.to, now.smooth, now.opaque);
    if (changed) grow(dirty, now.to);
    return changed;
  }
  bool changed = false;
  for (const PixelRect& band : inPlace ? painted : changedBands()) {
    PixelRect drawn{0, 0, 0, 0};
    if (scaler_.scale(picture_, now.from, layer, now.to, now.smooth, now.opaque, &band, &drawn)) {
      changed = true;
      grow(dirty, drawn);
    }
  }
  return changed;
}

bool CdgPicture::drawPreview(const CdgDecoder& decoder, const PixelView& preview) {
  invalidate();
  if (preview.width < kPreviewRight || preview.height < kPreviewBottom) return false;
  std::vector<PixelRect> painted;
  nextPicture(decoder, CdgPictureOptions{}, &painted);
  return scaler_.scale(picture_, {0, 0, kWidth, kCdgHeight}, preview,
                       {kPreviewLeft, kPreviewTop, kPreviewRight - kPreviewLeft,
                        kPreviewBottom - kPreviewTop},
                       false, true);
}

void CdgPicture::drawRaw(const CdgDecoder& decoder, const PixelView& out) {
  uint32_t colours[kCdgColours];
  for (int i = 0; i < kCdgColours; ++i) {
    uint16_t c = decoder.rawColour(i);
    colours[i] = static_cast<uint32_t>(((c >> 8) & 15) * 17) << 16 |
                 static_cast<uint32_t>(((c >> 4) & 15) * 17) << 8 | (c & 15) * 17;
  }
  int w = std::min(out.width, kCdgWidth), h = std::min(out.height, kCdgHeight);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = colours[decoder.index(x, y)];
}

}  // namespace zel
