// The title box, the LED sample and the colour text, drawn on the caller's thread into the
// program's drawing targets. Text pixels differ between font versions, so the checks look at
// backgrounds, bands and which colours the text has.
#include <gtest/gtest.h>

#include <set>

#include "engine/displays/titlebox.h"
#include "engine/zel.h"
#include "platform/gfx/handover.h"
#include "tests/engine/displays/displays_fixture.h"
#include "tests/platform/gfxtestapp.h"

namespace {

// Owns one registered window for as long as a test needs it. The destructor detaches the surface
// before the handle is unregistered, while the handle still names a window. A copy would release
// the same handle twice.
struct Target {
  plat::WindowHandle handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  Target() { plat::attachSurfaceTarget(handle, [] {}); }
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
  // Takes the newest picture drawn for the window. EXPECT is used because ASSERT cannot return
  // from a function with a value, so after a failure the caller goes on with a surface made from
  // an empty image.
  plat::Surface frame() {
    QImage shown;
    EXPECT_TRUE(plat::takeLatestFrame(handle, shown));
    return plat::Surface(shown);
  }
};

// The colours inside a rectangle.
std::set<uint32_t> coloursIn(const plat::Surface& s, QRect r) {
  std::set<uint32_t> c;
  // QRect's bottom() and right() are the last pixels inside, hence <=: QRect(2, 2, 160, 17) covers
  // rows 2 to 18.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) c.insert(s.rgbAt(x, y));
  return c;
}

// Swaps red and blue: 0x400000 in a COLORREF is dark blue, which rgbAt gives as 0x000040.
constexpr uint32_t rgb(uint32_t colorRef) { return plat::rgbFromColorRef(colorRef); }

class TitleBox : public ::testing::Test {
 protected:
  // The fixture's members are built first, so `target` is already registered when this runs;
  // drawing starts only afterwards.
  void SetUp() override { gfxtest::ensureGuiApp(); }
  plat::Surface draw(const char16_t* r1, const char16_t* r2, int loaded, int singer, int greyed, int bar) {
    EXPECT_EQ(zelUpdateLineText(target.handle, r1, r2, u"", nullptr, loaded, singer, greyed, bar), 0);
    return target.frame();
  }
  Target target;
};

TEST_F(TitleBox, BackgroundsBandsAndTextColours) {
  // `body` covers rows 36 to 68, below both text strips, so just the background may show there.
  const QRect row1(2, 2, 160, 17), row2(2, 18, 160, 17), body(0, 36, 162, 33);
  struct Case {
    const char* what;
    const char16_t *r1, *r2;
    int loaded, singer, greyed, bar;
    // A text colour of 0 means that no text is expected, not black text.
    uint32_t back, band, row1Text, row2Text;
  } cases[] = {
      {"loaded", u"Title", u"Artist", 1, 0, 0, 0, rgb(0x400000), rgb(0x400000), 0xFFFFFF, 0xFFFFFF},
      {"not loaded", u"Title", u"Artist", 0, 0, 0, 0, 0, 0, 0xC0C0C0, 0xC0C0C0},
      {"loaded but empty", u"", nullptr, 1, 0, 0, 0, 0, 0, 0, 0},
      {"greyed", u"Title", u"Artist", 1, 0, 1, 0, 0, 0, 0x404040, 0x404040},
      {"singer", u"Singer", u"Title", 1, 1, 0, 0, rgb(0x400000), rgb(0x802800), rgb(0x00F0F0), 0xFFFFFF},
      {"greyed singer", u"Singer", u"Title", 1, 1, 1, 0, 0, rgb(0x401400), rgb(0x006060), 0x404040},
      {"title bar", u"Playlist", u"Title", 0, 0, 0, 1, 0, rgb(0x006000), 0xFFFFFF, 0xC0C0C0},
  };
  for (const Case& c : cases) {
    const plat::Surface s = draw(c.r1, c.r2, c.loaded, c.singer, c.greyed, c.bar);
    EXPECT_EQ(s.width(), 162) << c.what;
    EXPECT_EQ(s.height(), 69) << c.what;
    EXPECT_EQ(coloursIn(s, body), std::set<uint32_t>{c.back}) << c.what;
    EXPECT_EQ(s.rgbAt(161, 1), c.band) << c.what;
    // Row 19 is the band's last row, and the short texts leave column 161 clear.
    EXPECT_EQ(s.rgbAt(161, 19), c.band) << c.what << ": the band is 20 rows high";
    if (c.row1Text) {
      // Asks only that the pure text colour occurs, since smoothed glyph edges may add blends of
      // it.
      EXPECT_TRUE(coloursIn(s, row1).count(c.row1Text)) << c.what;
    } else {
      EXPECT_EQ(coloursIn(s, row1).size(), 1u) << c.what << ": no text";
    }
    if (c.row2Text) {
      EXPECT_TRUE(coloursIn(s, row2).count(c.row2Text)) << c.what;
    }
  }
  EXPECT_EQ(zelUpdateLineText(0, u"a", u"b", u"c", u"d", 1, 0, 0, 0), -1);
}

TEST_F(TitleBox, TheRowsStayInTheirStrips) {
  // Descenders and a long text press against the strip's edges. Row 1 is empty, yet the loaded
  // background stays because row 2 has text.
  const plat::Surface s = draw(u"", u"Wgjpqy Wgjpqy Wgjpqy Wgjpqy Wgjpqy Wgjpqy", 1, 0, 0, 0);
  EXPECT_EQ(coloursIn(s, QRect(0, 35, 162, 34)), std::set<uint32_t>{rgb(0x400000)})
      << "row 2 is cut at its strip's bottom";
  EXPECT_EQ(coloursIn(s, QRect(0, 0, 2, 69)), std::set<uint32_t>{rgb(0x400000)}) << "2 pixels in";
}

class LcdSample : public disptest::TestGlyphs {};

TEST_F(LcdSample, OneFiftyNineInTheColour) {
  Target t;
  ASSERT_EQ(zelDrawLCDPreview(t.handle, 0x0000FF), 0);
  const plat::Surface s = t.frame();
  EXPECT_EQ(s.width(), 49);
  EXPECT_EQ(s.height(), 21);
  EXPECT_EQ(disptest::glyphAt(s, 0, 0), 1);
  // Glyph 12 is 7 pixels wide and the digits 14, so the sample is 14 + 7 + 14 + 14 = 49 across.
  EXPECT_EQ(disptest::glyphAt(s, 14, 0), 12);
  EXPECT_EQ(disptest::glyphAt(s, 21, 0), 5);
  EXPECT_EQ(disptest::glyphAt(s, 35, 0), 9);
  EXPECT_EQ(s.rgbAt(0, 0), 0xFF0000u) << "COLORREF 0x0000FF is red";
  EXPECT_EQ(zelDrawLCDPreview(0, 0xFF), -1);
}

TEST(ColourText, RedGreenBlue) {
  // Six hex digits and the terminating zero.
  char out[7];
  EXPECT_EQ(zelFormatColor(0x123456, out), 0);
  // Red is the low byte, so 0x123456 is written as 56, 34, 12.
  EXPECT_STREQ(out, "563412");
  EXPECT_EQ(zelFormatColor(0x0000FF, out), 0);
  EXPECT_STREQ(out, "FF0000");
  // The argument is negative as an int32_t, so its sign must not spill into the digits.
  EXPECT_EQ(zelFormatColor(static_cast<int32_t>(0xFF00A0B0), out), 0) << "the top byte is no colour";
  EXPECT_STREQ(out, "B0A000");
  EXPECT_EQ(zelFormatColor(0, nullptr), -1);
}

}  // namespace

// Text makes fontconfig keep its configuration to the end of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
