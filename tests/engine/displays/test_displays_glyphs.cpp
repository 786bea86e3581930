// The LED atlas and the dot font: glyph places, drawing, loading, the shipped files, and the
// seven-segment digits.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/displays/displayassets.h"
#include "engine/displays/ledglyphs.h"
#include "engine/picture/sevensegment.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/engine/displays/displays_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using disptest::glyphAt;
using disptest::textAt;
using zeltest::TempDir;

// For tests that draw with the numbered test glyphs, whose pixels can be read back as glyph
// numbers and text. Tests that check parsing, loading or the shipped files use plain TEST, since
// the fixture would put its own glyphs in the place of loaded ones.
class Glyphs : public disptest::TestGlyphs {};

// Wide cells sit 14 apart on the first row, so digit 9 is at 9 * 14 = 126. Narrow cells there are
// 7 wide, and glyphs from 20 on lie on the row at y = 21, 7 apart: glyph 29 is at (29 - 20) * 7 =
// 63. An empty cell means that the number has no glyph.
TEST(LedAtlas, GlyphPlaces) {
  struct Case {
    int glyph;
    zel::LedCell cell;
  } cases[] = {
      {0, {0, 0, 14, 21}},     {9, {126, 0, 14, 21}},    {10, {140, 0, 14, 21}}, {11, {154, 0, 14, 21}},
      {12, {196, 0, 7, 21}},   {15, {203, 0, 7, 21}},    {16, {168, 0, 14, 21}}, {17, {182, 0, 14, 21}},
      {18, {210, 0, 14, 21}},  {20, {0, 21, 7, 11}},     {29, {63, 21, 7, 11}},  {30, {70, 21, 7, 11}},
      {31, {77, 21, 7, 11}},   {13, {}}, {14, {}}, {19, {}}, {32, {}}, {-1, {}},
  };
  for (const Case& c : cases) {
    const zel::LedCell got = zel::ledCell(c.glyph);
    EXPECT_EQ(got.x, c.cell.x) << c.glyph;
    EXPECT_EQ(got.y, c.cell.y) << c.glyph;
    EXPECT_EQ(got.width, c.cell.width) << c.glyph;
    EXPECT_EQ(got.height, c.cell.height) << c.glyph;
  }
}

TEST_F(Glyphs, LedDigitsScaleEachChannelAndStayInsideTheSurface) {
  plat::Surface s(20, 12);
  s.fill(0x445566);
  // The colour is a COLORREF with red in the low byte, so 0x0080FF is read back from the surface
  // as 0xFF8000.
  zel::DrawLedDigits(s, 0x0080FF, 0, 0, 25);  // red FF, green 80, blue 00
  EXPECT_EQ(glyphAt(s, 0, 0), 25);
  EXPECT_EQ(s.rgbAt(0, 0), 0xFF8000u) << "white shows the colour itself";
  // Worked out: red 0x80 * 255 / 255 = 0x80, green 0x80 * 128 / 255 = 64 = 0x40, blue 0.
  EXPECT_EQ(s.rgbAt(3, 5), (0x80u << 16) | (0x40u << 8)) << "grey 0x80: 0x80 * channel / 255";
  EXPECT_EQ(s.rgbAt(7, 0), 0x445566u) << "outside the glyph";
  // Off the edges only what fits is drawn; glyphs without a place draw nothing.
  zel::DrawLedDigits(s, 0xFFFFFF, 15, 8, 3);
  zel::DrawLedDigits(s, 0xFFFFFF, -10, -15, 3);
  zel::DrawLedDigits(s, 0xFFFFFF, 8, 0, 13);
  // The glyph drawn at (15, 8) covers this corner with its column 4, row 3, which is plain body
  // grey; white as the drawing colour leaves it unscaled.
  EXPECT_EQ(s.rgbAt(19, 11), disptest::kGlyphBody);
  EXPECT_EQ(s.rgbAt(8, 0), 0x445566u);
}

TEST(DotFont, CharacterMap) {
  struct Case {
    char c;
    int glyph;
  } cases[] = {{'0', 1},  {'9', 10}, {'A', 11}, {'z', 36}, {'Z', 36}, {'.', 37}, {':', 38},
               {'\\', 47}, {'/', 48}, {'{', 61}, {'|', 62}, {'}', 63}, {' ', 64}, {'?', 64},
               {'\0', 64}, {'\xC3', 64}};
  // Letters map without regard to case, and characters without a glyph give 64. '\xC3' is negative
  // where char is signed, so the mapping must not use it as an index unchecked. The character is
  // printed as a number because '\0' can't be shown.
  for (const Case& c : cases) EXPECT_EQ(zel::dotGlyphOf(c.c), c.glyph) << static_cast<int>(c.c);
}

TEST(DotFont, ParsingDropsBlanksAndLineEndsAndStopsAtTheLastCell) {
  std::string text = "#.#.# \r\n";
  // The first line holds five cells, as its blank and line end don't count. The filler leaves
  // exactly one cell free, so the next '#' lands on glyph 64, row 6, column 4.
  text += std::string(zel::kDotFontCells - 5 - 1, '.');
  text += "#";  // the very last cell
  text += "####";  // past the end: ignored
  const zel::DotFont f = zel::DotFont::parse(text);
  EXPECT_TRUE(f.on(0, 0, 0));
  EXPECT_FALSE(f.on(0, 0, 1));
  EXPECT_TRUE(f.on(0, 0, 4));
  EXPECT_FALSE(f.on(0, 1, 0));
  EXPECT_TRUE(f.on(64, 6, 4));
  // A short file leaves the rest of the glyphs off.
  const zel::DotFont shortFont = zel::DotFont::parse("x");
  // 'x' lights a cell just as '#' does.
  EXPECT_TRUE(shortFont.on(0, 0, 0));
  EXPECT_FALSE(shortFont.on(5, 3, 3));
}

TEST_F(Glyphs, FontTextDrawsCellsAndLeavesTheGap) {
  plat::Surface s(40, 9);
  s.fill(0x222222);
  EXPECT_EQ(zel::DrawFontText(s, 0x00F000, 1, 1, "a|Z"), 0);
  EXPECT_EQ(textAt(s, 1, 1, 3), "A|Z");
  // 11 is binary 01011, so cells 0, 1 and 3 of the top row are lit. Cell 2, at x = 3, is off and
  // gets painted black over the background.
  EXPECT_EQ(s.rgbAt(1, 1), 0x00F000u) << "glyph 11 has its first cell on";
  EXPECT_EQ(s.rgbAt(3, 1), 0u) << "off-cells are black";
  EXPECT_EQ(s.rgbAt(6, 1), 0x222222u) << "the sixth column is left alone";
  EXPECT_EQ(s.rgbAt(1, 8), 0x222222u) << "below the seventh row";
  // Four characters from x = 30 would reach past column 39, and seven rows from y = 5 past row 8.
  // Cut text still counts as drawn and gives 0.
  EXPECT_EQ(zel::DrawFontText(s, 0xFFFFFF, 30, 5, "WWWW"), 0) << "cut at the edges";
}

TEST(DotFont, LoadingRules) {
  TempDir dir;
  std::string notice;
  EXPECT_FALSE(zel::loadDotFont(dir.file("missing.dat"), &notice));
  EXPECT_NE(notice.find("cannot open"), std::string::npos) << notice;

  zeltest::writeFile(dir.file("big.dat"), std::string(4097, '.'));
  EXPECT_FALSE(zel::loadDotFont(dir.file("big.dat"), &notice)) << "over 4,096 bytes: unavailable";
  EXPECT_NE(notice.find("Error Loading Display Graphics!"), std::string::npos) << notice;

  // One cell and 4,095 line ends: the limit applies to the size of the file, not to the number of
  // cells.
  zeltest::writeFile(dir.file("limit.dat"), "#" + std::string(4095, '\n'));
  auto f = zel::loadDotFont(dir.file("limit.dat"), &notice);
  ASSERT_TRUE(f) << "exactly 4,096 bytes is a font";
  EXPECT_TRUE(f->on(0, 0, 0));
}

TEST(LedAtlas, LoadingKeepsTheTopLeftOnBlack) {
  TempDir dir;
  std::string why;
  EXPECT_EQ(zel::loadLedAtlas(dir.file("digits.bmp"), &why), nullptr);
  EXPECT_FALSE(why.empty());
  zeltest::writeFile(dir.file("digits.bmp"), "not a picture");
  EXPECT_EQ(zel::loadLedAtlas(dir.file("digits.bmp"), &why), nullptr);

  // A PNG under a .bmp name still loads, so the content decides and not the extension. The picture
  // is smaller than the atlas: (9, 3) is its last pixel, and (10, 3) lies outside it and must be
  // black.
  ZelImage* small = zelCreateImage(10, 4);
  small->fill(0xABCDEF);
  ASSERT_EQ(zelSaveImagePng(small, plat::utf8ToUtf16(dir.file("digits.bmp")).c_str()), 0);
  zelFreeImage(small);
  auto atlas = zel::loadLedAtlas(dir.file("digits.bmp"), &why);
  ASSERT_NE(atlas, nullptr) << why;
  EXPECT_EQ(atlas->width(), 224);
  EXPECT_EQ(atlas->height(), 32);
  EXPECT_EQ(atlas->rgbAt(9, 3), 0xABCDEFu);
  EXPECT_EQ(atlas->rgbAt(10, 3), 0u);
}

// The shipped files are what the code makes, and the displays read them from beside the program.
TEST(DisplayAssets, ShippedFilesAreTheGeneratedOnes) {
  const std::string shipped = std::string(ZEL_TEST_DATA_DIR) + "/../../assets/";
  auto atlas = plat::readFile(shipped + "digits.bmp", 1 << 20);
  auto font = plat::readFile(shipped + "fontmap.dat", 1 << 20);
  ASSERT_TRUE(atlas && font) << "run: zelcli display-assets assets";
  EXPECT_TRUE(*atlas == zel::ledAtlasFile()) << "digits.bmp differs: zelcli display-assets assets";
  EXPECT_EQ(std::string(font->begin(), font->end()), zel::dotFontFile())
      << "fontmap.dat differs: zelcli display-assets assets";
  // A larger file would be refused by loadDotFont, and the displays would be without text.
  EXPECT_LE(font->size(), zel::kDotFontMaxFileBytes);

  // The generated glyphs: digit 8 lights every segment, the blank digit none, both show them.
  const plat::Surface a = zel::makeLedAtlas();
  // x = 14 * 8 + 5 is inside the top segment of digit 8. The same spot in the blank digit, glyph
  // 10 at x = 140, shows the dim shade of an unlit segment.
  EXPECT_EQ(a.rgbAt(14 * 8 + 5, 1), 0xFFFFFFu);
  EXPECT_EQ(a.rgbAt(140 + 5, 1), 0x282828u);
  EXPECT_EQ(a.rgbAt(13, 20), 0u) << "cells keep a black border";
  const zel::DotFont f = zel::DotFont::parse(zel::dotFontFile());
  EXPECT_TRUE(f.on(zel::dotGlyphOf('|'), 3, 3)) << "the play triangle's point";
  EXPECT_FALSE(f.on(zel::dotGlyphOf(' '), 3, 2));
}

TEST(DisplayAssets, LoadedOnceFromTheProgramFolder) {
  TempDir prog, data;
  ASSERT_TRUE(plat::makeDirectories(prog.file("Assets")));  // letter case does not matter
  char why[128];
  ASSERT_EQ(zelMakeDisplayAssets(plat::utf8ToUtf16(prog.file("Assets")).c_str(), why, sizeof why), 0) << why;
  EXPECT_EQ(zelMakeDisplayAssets(u"/proc/no/such/folder", why, sizeof why), -1);
  EXPECT_NE(std::string(why).find("cannot write"), std::string::npos) << why;
  zel::engine().resetForTesting();
  zelInitLine(nullptr, 0, plat::utf8ToUtf16(prog.path()).c_str(), plat::utf8ToUtf16(data.path()).c_str());
  auto& g = zel::DisplayGlyphs::global();
  // Null sources make the next atlas() or font() load from the program folder, so zelInitLine has
  // to set that folder beforehand.
  g.useForTesting(nullptr, nullptr);
  ASSERT_NE(g.atlas(), nullptr);
  ASSERT_NE(g.font(), nullptr);
  EXPECT_EQ(g.atlas()->rgbAt(14 * 8 + 5, 1), 0xFFFFFFu);
  // Read once: a file removed afterwards changes nothing.
  plat::removeFile(prog.file("Assets/fontmap.dat"));
  EXPECT_NE(g.font(), nullptr);

  // Without the files: no glyphs and no text, for the rest of the run.
  plat::removeFile(prog.file("Assets/digits.bmp"));
  // Forgets the loaded glyphs, so that the missing files are noticed now. The font file was
  // removed further up.
  g.useForTesting(nullptr, nullptr);
  EXPECT_EQ(g.atlas(), nullptr);
  EXPECT_EQ(g.font(), nullptr);
  plat::Surface s(20, 20);
  zel::DrawLedDigits(s, 0xFFFFFF, 0, 0, 8);
  // (5, 1) lies in the top segment of an 8, so it would be lit if anything had been drawn.
  EXPECT_EQ(s.rgbAt(5, 1), 0u);
  EXPECT_EQ(zel::DrawFontText(s, 0xFFFFFF, 0, 0, "A"), -1);
  ASSERT_TRUE(zel::writeDisplayAssets(prog.file("Assets"), nullptr));
  EXPECT_EQ(g.atlas(), nullptr) << "a failed load is not tried again";
  // Clears the remembered failure, which would otherwise leave later tests in this process without
  // glyphs.
  g.useForTesting(nullptr, nullptr);
  zel::engine().resetForTesting();
}

TEST(SevenSegment, TableAndLines) {
  const auto& t = zel::sevenSegmentTable();
  // Each string is one row of the table, one character per segment. Digits 0 and 8 differ only in
  // the fourth character, the middle bar, and row 10 has that segment alone. Digit 1 has the third
  // and sixth, upper and lower right.
  const char* expected[12] = {"1110111", "0010010", "1011101", "1011011", "0111010", "1101011",
                              "1101111", "1010010", "1111111", "1111011", "0001000", "0001110"};
  for (int d = 0; d < 12; ++d) {
    std::string row;
    for (uint8_t e : t[static_cast<size_t>(d)]) row += static_cast<char>('0' + e);
    EXPECT_EQ(row, expected[d]) << d;
  }
  // A "1": the right-hand segments only, each two lines without their end points.
  plat::Surface s(20, 20);
  zel::DrawSevenSegment(s, 1, 5, 3, 1, 0x28C0FF);
  // Positions are written as origin plus offset: the digit is drawn at (5, 3), so its point (8, 2)
  // is pixel (13, 5). The colour comes back as it was passed in, without the swap of red and blue
  // that DrawLedDigits makes.
  EXPECT_EQ(s.rgbAt(5 + 8, 3 + 2), 0x28C0FFu) << "upper right (8, 2)";
  EXPECT_EQ(s.rgbAt(5 + 8, 3 + 7), 0x28C0FFu) << "(8, 7) is the lower right's start";
  EXPECT_EQ(s.rgbAt(5 + 7, 3 + 5), 0x28C0FFu) << "the inner line (7, 3)-(7, 6)";
  EXPECT_EQ(s.rgbAt(5 + 7, 3 + 6), 0u) << "... stops before its end point";
  EXPECT_EQ(s.rgbAt(5 + 8, 3 + 12), 0u) << "the lower right's end point is left out";
  EXPECT_EQ(s.rgbAt(5 + 2, 3 + 1), 0u) << "no top";
  // State 0 draws the segments the digit does not have; digits outside the table draw nothing.
  plat::Surface u(20, 20);
  zel::DrawSevenSegment(u, 1, 0, 0, 0, 0xFF5000);
  // (2, 1) belongs to the top bar, which a 1 lacks, so state 0 lights it; (8, 2) belongs to the 1
  // itself and stays dark.
  EXPECT_EQ(u.rgbAt(2, 1), 0xFF5000u);
  EXPECT_EQ(u.rgbAt(8, 2), 0u);
  plat::Surface n(20, 20);
  // 12 is the first number past the table's twelve rows and -1 the last one before it.
  zel::DrawSevenSegment(n, 12, 0, 0, 1, 0xFFFFFF);
  zel::DrawSevenSegment(n, -1, 0, 0, 1, 0xFFFFFF);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(n.rgbAt(x, y), 0u);
}

}  // namespace
