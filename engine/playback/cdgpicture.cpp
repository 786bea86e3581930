/*
 * Turns the decoder's colour indices into a 32-bit picture and passes it to the scaler for a
 * screen layer. The karaoke and preview paths share picture_, so each repaints it before scaling
 * and nothing of the other's picture carries over. Both return whether a destination pixel
 * changed, and false when the target is too small. The raw path uses neither the buffer nor the
 * scaler: it writes one pixel per index, with colours taken straight from the decoder.
 */
#include "engine/playback/cdgpicture.h"

#include <algorithm>

#include "engine/playback/atomics.h"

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
// These are edges, not sizes: the preview picture is 337 - 53 = 284 wide and 214 - 3 = 211 high.
constexpr int kPreviewLeft = 53, kPreviewTop = 3, kPreviewRight = 337, kPreviewBottom = 214;

// Neither outline colour may be 0, because 0 marks a pixel that is still empty and see-through.
constexpr uint32_t kOutlineOnDark = 0x404040;
constexpr uint32_t kOutlineOnLight = 0x010101;

// Raises each channel by a third and caps it: 96 becomes 128, and from 192 upwards the result is
// 255. Zero stays zero.
inline uint32_t enhanced(uint32_t v) {
  auto up = [](uint32_t c) { return std::min<uint32_t>(255, c * 4 / 3); };
  return up((v >> 16) & 255) << 16 | up((v >> 8) & 255) << 8 | up(v & 255);
}

}  // namespace

// Does not touch wholeFrame and testPattern, which keep their defaults whatever the layout says.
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

CdgPicture::CdgPicture() : picture_(kWidth, kHeight) {}

void CdgPicture::paintPicture(const CdgDecoder& decoder, const CdgPictureOptions& options) {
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
    // The alternate tables replace only the RGB values; border and preset stay the decoder's own
    // indices.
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
  const bool outline = options.lyricsBackground == 1;
  const bool enhance = options.enhanceColours;

  uint32_t* pic = picture_.data();
  // In opaque mode the border colour also covers the margin around the visible part, which the
  // loop below does not write.
  uint32_t fill = transparent ? 0 : (enhance ? enhanced(palette[border]) : palette[border]);
  std::fill(pic, pic + kWidth * kCdgHeight, fill);

  const uint8_t* memory = decoder.memory();
  const int h = decoder.hOffset(), v = decoder.vOffset();
  const uint32_t presetValue = palette[preset];
  const int transparentIndex = decoder.transparentColour();
  for (int y = kVisibleTop; y < kVisibleBottom; ++y) {
    // The offsets move the place read, not the place written: with h = 3 and v = 5, output pixel
    // (6, 12) comes from memory column 9, row 17.
    const uint8_t* src = memory + (y + v) * kWidth + h;
    uint32_t* out = pic + y * kWidth;
    if (!transparent) {
      for (int x = kVisibleLeft; x < kVisibleRight; ++x) {
        uint32_t value = palette[src[x]];
        out[x] = enhance ? enhanced(value) : value;
      }
      continue;
    }
    for (int x = kVisibleLeft; x < kVisibleRight; ++x) {
      int index = src[x];
      uint32_t value = palette[index];
      // Background is matched by value as well as by index, so a second palette entry with the
      // same RGB also vanishes. A skipped pixel keeps the ring a neighbour may have given it.
      if (index == transparentIndex || index == preset || value == presetValue) continue;
      if (outline) {
        uint32_t sum = ((value >> 16) & 255) + ((value >> 8) & 255) + (value & 255);
        // A nearly black pixel gets a grey ring so that it stands out: 0x0D0D0D sums to 39 and
        // takes 0x404040, 0x0E0E0E sums to 42 and takes 0x010101.
        uint32_t ring = sum <= 40 ? kOutlineOnDark : kOutlineOnLight;
        // The ring reaches one pixel outward, which stays inside the buffer because of the margin
        // around the visible part. Only empty pixels take it, so it never covers lyrics already
        // drawn, while a later lyric pixel overwrites it.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            uint32_t& n = out[dy * kWidth + x + dx];
            if (n == 0) n = ring;
          }
      }
      out[x] = enhance ? enhanced(value) : value;
    }
  }
}

bool CdgPicture::drawKaraoke(const CdgDecoder& decoder, const CdgPictureOptions& options,
                             const PixelView& layer) {
  paintPicture(decoder, options);
  if (options.testPattern) return false;
  // Only whole factors are used: a layer 2.5 grids wide gives s = 2, and its height must hold two
  // grids as well or nothing is scaled.
  int s = layer.width / kGridWidth;
  if (s < 1 || layer.height < kGridHeight * s) return false;
  const bool opaque = options.lyricsBackground == 0;
  if (options.wholeFrame)
    return scaler_.scale(picture_, {0, 0, kWidth, kCdgHeight}, layer,
                         {0, 0, kGridWidth * s, kGridHeight * s}, options.smooth, opaque);
  // With s = 2 the visible 288 x 192 pixels fill 600 x 432 at (180, 54), or at (192, 54) when
  // shifted.
  const int left = options.shiftForPictures ? kAreaShiftedLeft : kAreaLeft;
  const PixelRect visible{kVisibleLeft, kVisibleTop, kVisibleRight - kVisibleLeft,
                          kVisibleBottom - kVisibleTop};
  return scaler_.scale(picture_, visible, layer,
                       {left * s, kAreaTop * s, kAreaWidth * s, kAreaHeight * s}, options.smooth,
                       opaque);
}

bool CdgPicture::drawPreview(const CdgDecoder& decoder, const PixelView& preview) {
  if (preview.width < kPreviewRight || preview.height < kPreviewBottom) return false;
  // Default options keep the layout's colour and background choices out of the preview.
  paintPicture(decoder, CdgPictureOptions{});
  return scaler_.scale(picture_, {0, 0, kWidth, kCdgHeight}, preview,
                       {kPreviewLeft, kPreviewTop, kPreviewRight - kPreviewLeft,
                        kPreviewBottom - kPreviewTop},
                       false, true);
}

void CdgPicture::drawRaw(const CdgDecoder& decoder, const PixelView& out) {
  uint32_t colours[kCdgColours];
  for (int i = 0; i < kCdgColours; ++i) {
    uint16_t c = decoder.rawColour(i);
    // Each 4-bit channel times 17 spans the full byte: 15 gives 255 and 8 gives 136.
    colours[i] = static_cast<uint32_t>(((c >> 8) & 15) * 17) << 16 |
                 static_cast<uint32_t>(((c >> 4) & 15) * 17) << 8 | (c & 15) * 17;
  }
  // A smaller target gets the top left part; a larger one keeps its remaining pixels.
  int w = std::min(out.width, kCdgWidth), h = std::min(out.height, kCdgHeight);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = colours[decoder.index(x, y)];
}

}  // namespace zel
