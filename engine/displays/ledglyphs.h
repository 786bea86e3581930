#pragma once
// The two glyph sources of the line displays: the LED digit atlas ("assets/digits.bmp") and the
// 5 x 7 dot font ("assets/fontmap.dat"), both beside the program, loaded once by whichever thread
// draws first and kept for the process; and the two drawing calls that use them.
//
// Colours given here are the program's COLORREF values (0x00BBGGRR).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/surface.h"

namespace zel {

// --- LED digit atlas ---

constexpr int kLedAtlasWidth = 224;
constexpr int kLedAtlasHeight = 32;

// Glyph numbers of the atlas.
enum LedGlyph : int {
  kLedBlankDigit = 10,   // an unlit digit
  kLedColon = 12,
  kLedBadgeLeft = 16,    // the two halves of the playlist player's badge
  kLedBadgeRight = 17,
  kLedBlankBadge = 18,
  kLedSmallDigit0 = 20,  // 20..29 small digits
  kLedSmallColon = 30,
  kLedSmallPoint = 31,
};

struct LedCell {
  int x = 0, y = 0, width = 0, height = 0;  // width 0: the glyph draws nothing
};
// Where a glyph sits in the atlas: 0..11 and 16..18 are 14 x 21, 12 and 15 are 7 x 21 on the top
// row; 20..31 are 7 x 11 below them. 13, 14, 19 and every other number draw nothing.
LedCell ledCell(int glyph);

// Copies one atlas glyph to (x, y) of the surface, each colour channel of each pixel scaled by the
// colour's channel / 255 (integer). Parts outside the surface are left out; without an atlas
// nothing is drawn.
void DrawLedDigits(plat::Surface& s, uint32_t colorRef, int x, int y, int glyph);

// --- dot font ---

constexpr int kDotGlyphs = 65;
constexpr int kDotColumns = 5;
constexpr int kDotRows = 7;
constexpr int kDotCells = kDotColumns * kDotRows;
constexpr int kDotFontCells = kDotGlyphs * kDotCells;  // 2,275
constexpr int kDotAdvance = 6;                          // pixels per character
constexpr size_t kDotFontMaxFileBytes = 4096;

class DotFont {
 public:
  // From the file's text: blanks, CR and LF are dropped, the first 2,275 further characters are
  // the cells, glyph by glyph and row by row; "." is off, anything else on. Cells the text does
  // not reach stay off.
  static DotFont parse(std::string_view text);
  bool on(int glyph, int row, int column) const {
    return cells_[static_cast<size_t>(glyph * kDotCells + row * kDotColumns + column)] != 0;
  }

 private:
  std::array<uint8_t, kDotFontCells> cells_{};
};

// The glyph of a character: 1..10 "0".."9", 11..36 "A".."Z" (lower case too), 37..63 the signs
// ".:;'()[]<>\/!@#$%^&*-_=+{|}" in that order, 64 any other character. The panels draw "|", "}"
// and "{" as the play, pause and stop symbols.
int dotGlyphOf(char c);

// Draws the text in the dot font from (x, y), 6 pixels per character: on-cells in the colour,
// off-cells black, the sixth column left alone. -1 when the font is not available, else 0.
int DrawFontText(plat::Surface& s, uint32_t colorRef, int x, int y, std::string_view text);

// --- loading ---

// The atlas as the displays use it: the picture's top-left 224 x 32 pixels on black. Null with
// the reason when the file cannot be read.
std::shared_ptr<const plat::Surface> loadLedAtlas(const std::string& path, std::string* why);
// The font file; nullopt with a notice when it cannot be read or is larger than 4,096 bytes.
std::optional<DotFont> loadDotFont(const std::string& path, std::string* notice);
// The asset file of the program folder's "assets" folder (letter case of either name aside).
std::string assetPath(const std::string& programFolder, const std::string& name);

class DisplayGlyphs {
 public:
  static DisplayGlyphs& global();
  // The atlas, loaded on the first call (a failed load shows one error box); null without one.
  const plat::Surface* atlas();
  // The font, read on the first call (a missing or oversized file leaves it unavailable for the
  // process); null without one.
  const DotFont* font();

  // Tests draw with glyph sources of their own; null for either loads it from the program folder
  // again on its next use. No thread may draw meanwhile.
  void useForTesting(std::shared_ptr<const plat::Surface> atlas, std::shared_ptr<const DotFont> font);

 private:
  DisplayGlyphs();
  struct Loaded;
  std::unique_ptr<Loaded> atlas_, font_;
};

}  // namespace zel
