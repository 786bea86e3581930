#pragma once
// A line's four-row title box (162 x 69) and the LED colour sample of the options (49 x 21),
// drawn on the caller's thread into the program's drawing targets.
#include <cstdint>
#include <string>

#include "engine/zel_types.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr int kTitleBoxWidth = 162, kTitleBoxHeight = 69;
constexpr int kLcdPreviewWidth = 49, kLcdPreviewHeight = 21;

struct TitleBox {
  std::u16string rows[4];
  bool loaded = false;     // the line's record says so: the box is lit
  bool singerRow = false;  // row 1 on the singer band
  bool greyed = false;
  bool titleBar = false;   // row 1 on a title bar (the playlist player)
};

// Draws the box on the top-left 162 x 69 pixels of the surface.
void drawTitleBox(plat::Surface& s, const TitleBox& box);
// "1:59" in LED glyphs in the colour (COLORREF), on a 49 x 21 surface.
void drawLcdPreview(plat::Surface& s, uint32_t colorRef);

int32_t updateLineText(ZelDC target, const TitleBox& box);
int32_t drawLcdPreviewOn(ZelDC target, uint32_t colorRef);
// "RRGGBB" of a COLORREF.
std::string colourText(uint32_t colorRef);

}  // namespace zel
