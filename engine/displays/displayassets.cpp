/*
 * Makes the two glyph files from tables in code: the LED atlas by filling small rectangles of
 * pixels, the dot font as rows of "#" and "." text. Atlas cells are placed through ledCell(),
 * which DrawLedDigits also reads from, so drawing and reading cannot disagree about the layout.
 * The font depends on order instead: DotFont::parse counts cells from the start, and dotGlyphOf
 * gives the numbers. writeDisplayAssets puts both files in a folder, the atlas first.
 */
#include "engine/displays/displayassets.h"

#include <array>

#include "engine/displays/ledglyphs.h"
#include "engine/picture/sevensegment.h"
#include "engine/singers/bmpwriter.h"
#include "platform/core/fileio.h"

namespace zel {

namespace {

// DrawLedDigits multiplies these greys by the wanted colour over 255, so white gives the full
// colour and 0x28 (40) about 16 percent of it. A coloured atlas would tint every display.
constexpr uint32_t kLit = 0xFFFFFF;
constexpr uint32_t kUnlit = 0x282828;  // unlit segments show faintly, as on a real LED panel

struct Run {
  // As both ends count, {0, -1, 0, -1} is an empty run: fillRun's loops never start. It pads
  // segments that need fewer than three runs.
  int x0, x1, y0, y1;  // inclusive
};

// The segments of a big digit (14 x 21), in the seven-segment table's order; each segment is a
// few runs of pixels, tapered at the ends.
constexpr std::array<std::array<Run, 3>, kSegments> kBigSegments{{
    {{{3, 10, 1, 1}, {4, 9, 2, 2}, {0, -1, 0, -1}}},        // top
    {{{2, 2, 2, 9}, {3, 3, 3, 8}, {0, -1, 0, -1}}},         // upper left
    {{{11, 11, 2, 9}, {10, 10, 3, 8}, {0, -1, 0, -1}}},     // upper right
    {{{4, 9, 9, 9}, {3, 10, 10, 10}, {4, 9, 11, 11}}},      // middle
    {{{2, 2, 11, 18}, {3, 3, 12, 17}, {0, -1, 0, -1}}},     // lower left
    {{{11, 11, 11, 18}, {10, 10, 12, 17}, {0, -1, 0, -1}}}, // lower right
    {{{4, 9, 18, 18}, {3, 10, 19, 19}, {0, -1, 0, -1}}},    // bottom
}};

// The segments of a small digit (7 x 11).
constexpr std::array<Run, kSegments> kSmallSegments{{
    {2, 4, 0, 0}, {1, 1, 1, 4}, {5, 5, 1, 4}, {2, 4, 5, 5}, {1, 1, 6, 9}, {5, 5, 6, 9}, {2, 4, 10, 10},
}};

using Segments = std::array<uint8_t, kSegments>;
// All seven segments unlit, which still draws the dim outline of a digit rather than an empty
// cell.
constexpr Segments kNone{0, 0, 0, 0, 0, 0, 0};
// In the order top, upper left, upper right, middle, lower left, lower right, bottom: P lights the
// first five, L the upper left, lower left and bottom.
constexpr Segments kLetterP{1, 1, 1, 1, 1, 0, 0};
constexpr Segments kLetterL{0, 1, 0, 0, 1, 0, 1};

// Run coordinates are relative to the cell, whose corner is (ox, oy). The top run {3, 10, 1, 1} of
// big digit 2, whose cell starts at x = 28, fills columns 31 to 38 of row 1.
void fillRun(plat::Surface& s, int ox, int oy, const Run& r, uint32_t rgb) {
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) s.setRgb(ox + x, oy + y, rgb);
}

// Paints every segment, lit or not. No two segments share a pixel, so an unlit one never darkens a
// lit neighbour and the order does not matter; keep that true when changing the runs. Columns 2 to
// 11 of the 14 are used, which leaves a gap between neighbouring digits.
void bigDigit(plat::Surface& s, int glyph, const Segments& lit) {
  const LedCell c = ledCell(glyph);
  for (int seg = 0; seg < kSegments; ++seg)
    for (const Run& r : kBigSegments[static_cast<size_t>(seg)]) fillRun(s, c.x, c.y, r, lit[seg] ? kLit : kUnlit);
}

// Same scheme with a single run per segment, in columns 1 to 5 of the 7 pixel cell.
void smallDigit(plat::Surface& s, int glyph, const Segments& lit) {
  const LedCell c = ledCell(glyph);
  for (int seg = 0; seg < kSegments; ++seg)
    fillRun(s, c.x, c.y, kSmallSegments[static_cast<size_t>(seg)], lit[seg] ? kLit : kUnlit);
}

// Fills only the given runs, all in one shade; the rest of the cell keeps the background, with no
// dim segments behind it.
void dots(plat::Surface& s, int glyph, std::initializer_list<Run> runs, uint32_t rgb) {
  const LedCell c = ledCell(glyph);
  for (const Run& r : runs) fillRun(s, c.x, c.y, r, rgb);
}

struct DotGlyph {
  // A label for whoever reads the table; dotFontFile writes the rows only. What ties an entry to
  // its character is its position, which must match dotGlyphOf: "0" at 1, "A" at 11, "." at 37.
  const char* name;
  // Each row must have exactly kDotColumns characters. The reader ignores line ends and counts
  // cells, so one row that is too short would shift every glyph after it.
  std::array<const char*, kDotRows> rows;
};

// Glyph 0 matches no character and glyph 64 is every character the map does not name (the
// blank among them); "{", "|" and "}" are the stop, play and pause symbols.
constexpr DotGlyph kDotGlyphTable[kDotGlyphs] = {
    {"blank", {".....", ".....", ".....", ".....", ".....", ".....", "....."}},  // 0: matches nothing
    {"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {"1", {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {"3", {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {"5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {"6", {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {"7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {"8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {"9", {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {"A", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"B", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {"C", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"D", {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {"E", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"F", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {"G", {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {"H", {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"I", {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {"J", {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {"K", {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {"L", {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {"M", {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {"N", {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {"O", {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"P", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {"Q", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {"R", {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {"S", {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {"T", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {"U", {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"V", {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {"W", {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {"X", {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {"Y", {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {"Z", {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {".", {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {":", {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {";", {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {"'", {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {"(", {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {")", {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {"[", {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {"]", {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {"<", {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {">", {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {"\\", {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}},
    {"/", {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {"!", {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {"@", {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."}},
    {"#", {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {"$", {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {"%", {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {"^", {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
    {"&", {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {"*", {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {"-", {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {"_", {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {"=", {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {"+", {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {"{", {".....", "#####", "#####", "#####", "#####", "#####", "....."}},
    {"|", {"#....", "##...", "###..", "####.", "###..", "##...", "#...."}},
    {"}", {".....", "##.##", "##.##", "##.##", "##.##", "##.##", "....."}},
    {"other", {".....", ".....", ".....", ".....", ".....", ".....", "....."}},  // 64: every other character
};

}  // namespace

plat::Surface makeLedAtlas() {
  plat::Surface s(kLedAtlasWidth, kLedAtlasHeight);
  const auto& table = sevenSegmentTable();
  // Row d of the segment table holds the digit d, so one loop serves both sizes: digit 3 becomes
  // glyph 3 and glyph 23.
  for (int d = 0; d <= 9; ++d) {
    bigDigit(s, d, table[static_cast<size_t>(d)]);
    smallDigit(s, kLedSmallDigit0 + d, table[static_cast<size_t>(d)]);
  }
  // The blank digit and the blank badge are the same picture under two glyph numbers, each in its
  // own cell.
  bigDigit(s, kLedBlankDigit, kNone);
  bigDigit(s, 11, table[10]);  // a minus
  bigDigit(s, kLedBadgeLeft, kLetterP);
  bigDigit(s, kLedBadgeRight, kLetterL);
  bigDigit(s, kLedBlankBadge, kNone);
  // The cell starts at x = 196, so the dots land in columns 198 and 199, rows 6 to 7 and 13 to 14.
  // Glyph 15 repeats them in the dim shade: swapping 12 and 15 changes the brightness and moves
  // nothing.
  dots(s, kLedColon, {{2, 3, 6, 7}, {2, 3, 13, 14}}, kLit);
  dots(s, 15, {{2, 3, 6, 7}, {2, 3, 13, 14}}, kUnlit);
  dots(s, kLedSmallColon, {{2, 3, 2, 3}, {2, 3, 6, 7}}, kLit);
  // The small cells start at row 21, so this point fills rows 30 and 31, the last two of the
  // atlas. A taller small glyph would need a higher atlas.
  dots(s, kLedSmallPoint, {{2, 3, 9, 10}}, kLit);
  return s;
}

std::vector<uint8_t> ledAtlasFile() {
  // Encoded at the full atlas size; loadLedAtlas leaves black whatever a smaller picture does not
  // cover.
  return BmpWriter::encode(makeLedAtlas(), kLedAtlasWidth, kLedAtlasHeight, 0, false);
}

std::string dotFontFile() {
  std::string out;
  // Seven rows of 5 cells and a line end, then an empty line, make 43 bytes a glyph and 65 x 43 =
  // 2,795 in all. That stays under the 4,096 bytes beyond which loadDotFont refuses the file, so
  // keep the limit in mind when adding glyphs or text.
  for (const DotGlyph& g : kDotGlyphTable) {
    for (const char* row : g.rows) {
      out += row;
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

bool writeDisplayAssets(const std::string& folder, std::string* why) {
  // The names must be those DisplayGlyphs asks for when it loads the assets.
  const std::string atlas = plat::joinPath(folder, "digits.bmp"), font = plat::joinPath(folder, "fontmap.dat");
  if (!plat::writeFileAtomic(atlas, ledAtlasFile(), 0644)) {
    if (why) *why = "cannot write " + atlas;
    return false;
  }
  // The two writes are separate: if this one fails, the new atlas is already in place beside
  // whatever font was there. The reason is set only on failure.
  if (!plat::writeFileAtomic(font, dotFontFile(), 0644)) {
    if (why) *why = "cannot write " + font;
    return false;
  }
  return true;
}

}  // namespace zel
