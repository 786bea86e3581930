#pragma once
// The font families the system's drawing names, as the families Debian ships for them (the same
// metrics, or as near as a free font comes), and font heights at the fixed 96 dpi the engine draws
// at, so a box or a layout looks the same on every machine.
//
// Arial and MS Sans Serif -> Liberation Sans (fonts-liberation2), Calibri -> Carlito
// (fonts-crosextra-carlito), Comic Sans MS -> Comic Neue (fonts-comic-neue), Courier New ->
// Liberation Mono (fonts-liberation2). Any other name is
// taken as it is and left to fontconfig.
#include <string>
#include <string_view>

#include "platform/gfx/surface.h"

namespace plat {

constexpr double kDrawingDpi = 96.0;

// The family to draw for a family name (letter case, blanks and hyphens do not matter in the
// names of the table: "MS Sans-Serif" is "MS Sans Serif").
std::u16string fontFamilyFor(std::u16string_view name);

// A font of that name `points` high at 96 dpi (what -MulDiv(points, dpi, 72) asks for).
FontStyle fontInPoints(std::u16string_view name, double points, bool bold = false);
// A font of that name whose characters are `pixels` high.
FontStyle fontInPixels(std::u16string_view name, int pixels, bool bold = false);

// The forms are laid out for "MS Sans Serif" 8.25 pt, 11 pixels at 96 dpi. formsFont() is what
// stands in for it: the application's font, and what "MS Sans Serif" at any size becomes (its
// size scaled by pixels / kFormsLayoutPixels).
constexpr int kFormsLayoutPixels = 11;
FontStyle formsFont();
// Another stand-in, for the tool that measures candidates against the forms' captions; call it
// before any form is made.
void setFormsFont(std::u16string family, int pixels);

}  // namespace plat
