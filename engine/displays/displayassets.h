#pragma once
// The pictures of the two glyph assets the program ships ("assets/digits.bmp" and
// "assets/fontmap.dat"), made here so that the shipped files can always be made again and checked.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace zel {

// The LED atlas: white lit segments and dim unlit ones on black, in the glyph layout of ledCell().
plat::Surface makeLedAtlas();
// The atlas as the file holds it: a 24-bit bitmap.
std::vector<uint8_t> ledAtlasFile();
// The dot font's text: 65 glyphs of 7 rows of 5 cells ("#" on, "." off), a blank line after each.
std::string dotFontFile();

// Writes both files into the folder (each whole or not at all). False when one cannot be written.
bool writeDisplayAssets(const std::string& folder, std::string* why);

}  // namespace zel
