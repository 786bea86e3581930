#pragma once
// The header and footer captions of the karaoke screen, per screen mode, with the singer's name
// and the song's title put in for %SINGER% and %SONG%, and a black outline s pixels thick.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/kscreen/screenelements.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr size_t kCaptionUnits = 80;        // a caption field: 79 and the NUL
constexpr size_t kTemplateScanUnits = 74;   // only this much of a caption is expanded
constexpr size_t kTemplateOutputUnits = 199;
constexpr size_t kCaptionShownUnits = 79;

// %SINGER% (starting before position 72) and %SONG%, in any letter case, replaced in the first 74
// characters of `text`; the rest is dropped. Without a singer the text stays as it is. The
// result stops growing at 199 characters and is then cut to 79.
std::u16string expandScreenTemplate(std::u16string_view text, std::u16string_view singer,
                                    std::u16string_view title);

// The outline around text drawn in 0x010101 into a band of w x h pixels: every pixel inside the
// band's one-pixel edge whose colour is above 1 makes the 0 pixels 1 to s steps left, right, up
// and down of it (and in mode 0 also diagonally) 1; mode 0 then turns every 1 into 0x010101.
void outlineBand(uint32_t* pixels, int w, int h, ptrdiff_t stride, int s, int mode);

class ScreenCaptions {
 public:
  // 0 only tells: 1 the font changes, 2 the texts change, 0 nothing. 1 draws when changed, 2
  // draws. Drawing returns 0.
  int32_t draw(const OverlayFrame& f, int32_t arg);

  // The font the captions are drawn with now (for tests).
  const plat::FontStyle& font() const { return font_; }

 private:
  struct FontKey {
    std::u16string face;
    int32_t size = 0, bold = 0, italic = 0, scale = 0;
    bool operator==(const FontKey&) const = default;
  };
  struct TextKey {
    int32_t showHeader = 0, showFooter = 0, align = 0, colour = 0;
    std::u16string header, footer, singer;
    bool qrShown = false;
    bool operator==(const TextKey&) const = default;
  };
  void drawBand(plat::Surface& layer, int s, std::u16string_view text, uint32_t rgb,
                uint32_t align, bool footer);

  bool haveFont_ = false, drawnOnce_ = false;
  FontKey fontKey_;
  TextKey drawn_;
  plat::FontStyle font_;
};

}  // namespace zel
