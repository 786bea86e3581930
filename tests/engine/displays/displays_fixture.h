#pragma once
// Glyph sources made by the tests, which the drawn pictures can be read back from: every atlas
// glyph carries its number in white bits along its top row (after a white corner pixel that shows
// the drawing colour unchanged), every dot-font glyph its number in the cells of its first two
// rows. Readers turn a drawn surface back into glyph numbers, texts and colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/displays/ledglyphs.h"
#include "engine/displays/linepanel.h"
#include "platform/gfx/surface.h"

namespace disptest {

constexpr uint32_t kWhiteRgb = 0xFFFFFF;
constexpr uint32_t kGlyphBody = 0x808080;  // the rest of a test glyph: shows the channel scaling

inline std::shared_ptr<plat::Surface> testAtlas() {
  auto a = std::make_shared<plat::Surface>(zel::kLedAtlasWidth, zel::kLedAtlasHeight);
  for (int g = 0; g < 32; ++g) {
    const zel::LedCell c = zel::ledCell(g);
    if (c.width == 0) continue;
    a->fillRect(QRect(c.x, c.y, c.width, c.height), kGlyphBody);
    a->setRgb(c.x, c.y, kWhiteRgb);
    for (int bit = 0; bit < 5; ++bit) a->setRgb(c.x + 1 + bit, c.y, (g >> bit) & 1 ? kWhiteRgb : 0);
  }
  return a;
}

// The atlas glyph drawn at (x, y): -1 when none is there.
inline int glyphAt(const plat::Surface& s, int x, int y) {
  if (s.rgbAt(x, y) == 0) return -1;
  int g = 0;
  for (int bit = 0; bit < 5; ++bit)
    if (s.rgbAt(x + 1 + bit, y) != 0) g |= 1 << bit;
  return g;
}

inline std::shared_ptr<zel::DotFont> testFont() {
  std::string text;
  for (int g = 0; g < zel::kDotGlyphs; ++g) {
    const int code = g == 64 ? 0 : g;  // the "any other" glyph stays empty: it reads as a blank
    for (int r = 0; r < zel::kDotRows; ++r)
      for (int c = 0; c < zel::kDotColumns; ++c) {
        const int bit = r == 0 ? c : r == 1 && c < 2 ? 5 + c : -1;
        text += bit >= 0 && ((code >> bit) & 1) ? '#' : '.';
      }
  }
  return std::make_shared<zel::DotFont>(zel::DotFont::parse(text));
}

// The character a test-font glyph number stands for (the blank for none).
inline char charOfGlyph(int g) {
  static const std::string kSigns = ".:;'()[]<>\\/!@#$%^&*-_=+{|}";
  if (g >= 1 && g <= 10) return static_cast<char>('0' + g - 1);
  if (g >= 11 && g <= 36) return static_cast<char>('A' + g - 11);
  if (g >= 37 && g <= 63) return kSigns[static_cast<size_t>(g - 37)];
  return ' ';
}

// `n` characters of test-font text drawn from (x, y).
inline std::string textAt(const plat::Surface& s, int x, int y, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const int cx = x + 6 * i;
    int g = 0;
    for (int c = 0; c < 5; ++c)
      if (s.rgbAt(cx + c, y) != 0) g |= 1 << c;
    for (int c = 0; c < 2; ++c)
      if (s.rgbAt(cx + c, y + 1) != 0) g |= 1 << (5 + c);
    out += charOfGlyph(g);
  }
  return out;
}

// The colour (COLORREF) of the first lit cell of the text at (x, y), 0 when none is lit.
inline uint32_t textColourAt(const plat::Surface& s, int x, int y, int n) {
  for (int i = 0; i < 6 * n; ++i)
    for (int r = 0; r < 2; ++r)
      if (uint32_t p = s.rgbAt(x + i, y + r)) return plat::colorRefFromRgb(p);
  return 0;
}

// Draws with the test's glyph sources for the test's length.
class TestGlyphs : public ::testing::Test {
 protected:
  void SetUp() override { zel::DisplayGlyphs::global().useForTesting(testAtlas(), testFont()); }
  void TearDown() override { zel::DisplayGlyphs::global().useForTesting(nullptr, nullptr); }
};

// A line with a file open: 2-channel 44.1 kHz, 3 minutes long, nothing played, options of the
// program's defaults.
inline zel::LineView openLine() {
  zel::LineView v;
  v.state = 1;
  v.hasPath = v.opened = true;
  v.extension = u"mp3";
  v.hasExtension = true;
  v.fileType = 1;
  v.totalFrames = 180 * 44100;
  v.channels = 2;
  v.rate = 44100;
  v.colorLed = 0xFFA804;
  v.colorNormalItem = 0xFFB980;
  v.colorKaraokeFile = 0x60EEEE;
  v.colorVideoFile = 0x6090FF;
  v.countdownReflectsTrigger = true;
  v.analyzerStyle = 1;
  return v;
}

// Remaining time of `v` set to `left100` hundredths of a second.
inline void setLeft(zel::LineView& v, int32_t left100) {
  v.totalFrames = 2'000'000'000;  // some 12 hours: room for every case
  v.played = v.totalFrames - left100 * 441;
}

}  // namespace disptest
