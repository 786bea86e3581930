#pragma once
// The karaoke picture: a decoder's screen turned into pixels with the layout's picture options
// (colour override, transparent background with outline, enhanced colours) and scaled into the
// screen's layer, with optional smoothing; and the preview monitor's plainer picture.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgscaler.h"
#include "engine/kscreen/pixelbuffer.h"
#include "engine/zel_kscreen.h"

namespace zel {

// Fixed colour tables offered for discs whose own tables are broken (override 2 and 3).
extern const uint32_t kAlternateColourTable1[kCdgColours];
extern const uint32_t kAlternateColourTable2[kCdgColours];

struct CdgPictureOptions {
  int32_t colourOverride = 0;    // 0 as decoded, 1 first good table, 2 and 3 the fixed tables
  int32_t lyricsBackground = 0;  // 0 opaque, 1 transparent with outline, other transparent
  bool enhanceColours = false;
  bool smooth = false;
  // The CD+G area moves right to make room for singer pictures in karaoke mode.
  bool shiftForPictures = false;
  // The whole CD+G screen fills the whole frame (no overlays over karaoke).
  bool wholeFrame = false;
  // The overscan test pattern owns the layer: the picture is prepared but not scaled into it.
  bool testPattern = false;

  // The layout's CD+G options, read field by field from a record another thread may write.
  // The area shifts when the layout shows pictures in karaoke mode and there is a first singer.
  static CdgPictureOptions fromLayout(const KScreenLayout& layout, bool firstSingerNamed);
};

class CdgPicture {
 public:
  static constexpr int kWidth = kCdgWidth;
  static constexpr int kHeight = kCdgHeight + 4;  // margin rows below, read by the smoothing
  static constexpr int kGridWidth = 480;          // the screen's grid; a frame is 480s x 270s
  static constexpr int kGridHeight = 270;

  CdgPicture();

  // Draws the karaoke picture of `decoder` into `layer` (480s x 270s or taller for a scale s):
  // only the destination rectangle of the CD+G area is written. True when a pixel there changed.
  // Between two draws into the same layer with the same options only the part of the layer that
  // shows changed picture pixels is drawn again, so the caller must call invalidate() whenever
  // anything else clears or draws over the CD+G area of the layer.
  // `dirty` (when given) grows by the layer rectangles drawn.
  bool drawKaraoke(const CdgDecoder& decoder, const CdgPictureOptions& options,
                   const PixelView& layer, PixelRect* dirty = nullptr);
  // The layer no longer shows the last picture: the next draw draws the whole CD+G area.
  void invalidate() { drawn_.valid = false; }
  // The preview monitor's picture: border colour, visible area, copied into (53, 3)-(337, 214) of
  // the preview bitmap (390 x 224) by the nearest pixel. True when a pixel there changed.
  bool drawPreview(const CdgDecoder& decoder, const PixelView& preview);

  // The 300 x 216 screen exactly as decoded, each 4-bit colour component c as c x 17.
  static void drawRaw(const CdgDecoder& decoder, const PixelView& out);

  // The CD+G picture as last prepared (300 x 220).
  const PixelBuffer& picture() const { return picture_; }

 private:
  // What each colour index becomes, and all else besides the screen memory that the picture is
  // painted from: when any of it changes, any pixel may.
  struct Shades {
    uint32_t shown[kCdgColours];  // drawn values (never 0; 0 where a transparent background leaves it out)
    uint32_t ring[kCdgColours];   // the outline each colour gives its neighbours
    uint32_t fill;                // outside the visible area
    bool outline;
    int32_t hOffset, vOffset;
    bool operator==(const Shades&) const = default;
  };
  static Shades shadesFor(const CdgDecoder& decoder, const CdgPictureOptions& options);
  // Paints the picture's pixels in [x0, x1) x [y0, y1) from the decoder.
  void paintArea(const CdgDecoder& decoder, const Shades& shades, int x0, int y0, int x1, int y1);
  // Brings the picture up to the decoder's screen. When only screen memory changed since the last
  // time, only the parts of the picture it reaches are painted again, in place, and `bands` gets
  // them (true); otherwise a fresh picture is painted whole and the one before stays in shown_.
  bool nextPicture(const CdgDecoder& decoder, const CdgPictureOptions& options,
                   std::vector<PixelRect>* bands);
  // Where the new picture differs from the one shown, band by band.
  std::vector<PixelRect> changedBands() const;

  PixelBuffer picture_, shown_;
  PixelBuffer rings_;  // the outline each visible pixel gives its neighbours
  // The screen memory and the shades the picture was painted from last.
  std::array<uint8_t, kCdgWidth * kCdgHeight> paintedMemory_{};
  Shades paintedShades_{};
  bool painted_ = false;
  // The decoder's band counts paintedMemory_ was last brought up to: a band whose count did not
  // move is not compared again.
  uint64_t bandsOf_ = 0;
  std::array<uint32_t, CdgDecoder::kMemoryBands> bandsSeen_{};
  CdgScaler scaler_;
  struct Drawn {
    bool valid = false;
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    PixelRect from{}, to{};
    bool smooth = false, opaque = false;
    bool operator==(const Drawn&) const = default;
  } drawn_;
};

}  // namespace zel
