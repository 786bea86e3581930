// zelcli displays: a zipped karaoke song played on deck 1 through the mixer, and the pictures the
// display threads, the master meter and the title box handed over, read back from the PNG files.
#include <gtest/gtest.h>

#include <set>
#include <string>

// The line fixture (the engine's mixer and slots) before Qt's headers, whose "slots" keyword it
// would meet.
#include "tests/engine/line/line_fixture.h"
#include "engine/displays/displayassets.h"
#include "engine/displays/ledglyphs.h"
#include "engine/displays/linepanel.h"
#include "engine/picture/imageload.h"
#include "tests/support/testsupport.h"

namespace {

using zeltest::TempDir;

struct Picture {
  ZelImage* image = nullptr;
  explicit Picture(const std::string& path) {
    std::string why;
    image = zel::loadImageFile(path, &why);
    EXPECT_NE(image, nullptr) << path << ": " << why;
  }
  ~Picture() { zel::FreeImage(image); }
  uint32_t at(int x, int y) const { return image ? image->rgbAt(x, y) : 0xDEADBEEF; }
};

// Which big LED glyph of the shipped atlas, drawn in `colorRef`, is at (x, y); -1 for none. The
// blank badge digit looks like the blank digit: the badge asks for it first.
int ledGlyphAt(const Picture& p, int x, int y, uint32_t colorRef, int blank = 10) {
  const plat::Surface atlas = zel::makeLedAtlas();
  for (int g : {blank, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    const zel::LedCell c = zel::ledCell(g);
    bool same = true;
    for (int gy = 0; gy < c.height && same; ++gy)
      for (int gx = 0; gx < c.width && same; ++gx) {
        const uint32_t a = atlas.rgbAt(c.x + gx, c.y + gy);
        const uint32_t r = ((a >> 16) & 0xFF) * (colorRef & 0xFF) / 255,
                       gr = ((a >> 8) & 0xFF) * ((colorRef >> 8) & 0xFF) / 255,
                       b = (a & 0xFF) * ((colorRef >> 16) & 0xFF) / 255;
        same = p.at(x + gx, y + gy) == ((r << 16) | (gr << 8) | b);
      }
    if (same) return g;
  }
  return -1;
}

std::set<uint32_t> coloursIn(const Picture& p, QRect r) {
  std::set<uint32_t> c;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) c.insert(p.at(x, y));
  return c;
}

TEST(DisplaysZelcli, AKaraokeSongOnDeckOneAfterOneAndAHalfSeconds) {
  TempDir dir;
  linetest::writeKaraokeZip(dir.path(), "song", linetest::Song().tone(20.0, 0.5f));
  const zeltest::ToolRun r = zeltest::zelcli(dir, "displays song.zip --line 0 --at 1.5 --out pics");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  for (const char* line : {"panel.png 161x34\n", "badge.png 28x21\n", "meter.png 25x84\n",
                           "master.png 173x67\n", "title.png 162x69\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

  constexpr uint32_t kLed = 0xFFA804, kKaraoke = 0x60EEEE;  // the program's default colours
  const Picture panel(dir.file("pics/panel.png"));
  // 18.5 s left: 0:18 in LED digits, the tens of minutes blank.
  EXPECT_EQ(ledGlyphAt(panel, 0, 0, kLed), 10);
  EXPECT_EQ(ledGlyphAt(panel, 14, 0, kLed), 0);
  EXPECT_EQ(ledGlyphAt(panel, 35, 0, kLed), 1);
  EXPECT_EQ(ledGlyphAt(panel, 49, 0, kLed), 8);
  EXPECT_EQ(coloursIn(panel, QRect(104, 2, 54, 7)), (std::set<uint32_t>{0, plat::rgbFromColorRef(kKaraoke)}))
      << "ZIP MP3+G in the karaoke colour";
  EXPECT_EQ(coloursIn(panel, QRect(4, 24, 54, 7)), (std::set<uint32_t>{0, 0x00F000}))
      << "| PLAYING in green";
  EXPECT_EQ(coloursIn(panel, QRect(92, 13, 66, 7)), (std::set<uint32_t>{0, plat::rgbFromColorRef(kLed)}))
      << "the format line";

  const Picture badge(dir.file("pics/badge.png"));
  EXPECT_EQ(ledGlyphAt(badge, 0, 0, kLed, 18), 18);
  EXPECT_EQ(ledGlyphAt(badge, 14, 0, kLed), 1);

  const Picture meter(dir.file("pics/meter.png"));
  EXPECT_EQ(meter.at(0, 83), 0x000341u) << "a lit bottom row: RGB (0, 3, 65)";
  EXPECT_EQ(meter.at(22, 83), 0x000341u);

  const Picture master(dir.file("pics/master.png"));
  EXPECT_TRUE(coloursIn(master, QRect(147, 2, 25, 63)).count(0xF0F0F0)) << "the peak-hold row";
  EXPECT_EQ(master.at(150, 64), zel::meterLit(64)) << "the bars are lit";

  const Picture title(dir.file("pics/title.png"));
  EXPECT_EQ(title.at(150, 60), 0x000040u) << "a loaded line's box";
  EXPECT_GT(coloursIn(title, QRect(2, 50, 100, 17)).count(0xFFFFFF), 0u) << "the file name row";
}

TEST(DisplaysZelcli, RefusesWhatItCannotDo) {
  TempDir dir;
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"displays missing.zip --line 0 --at 1 --out pics", "no such song"},
      {"displays song.zip --line 30 --at 1 --out pics", "--line takes"},
      {"displays song.zip --line 0 --at soon --out pics", "--at takes"},
      {"displays song.zip --line 0 --at 1", "usage"},
      {"displays song.zip --line 0 --at 1 --out pics --device alsa", "--device takes"},
  };
  zeltest::writeFile(dir.file("song.zip"), "not a zip");
  for (const Case& c : cases) {
    const zeltest::ToolRun r = zeltest::zelcli(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  const zeltest::ToolRun r = zeltest::zelcli(dir, "displays song.zip --line 0 --at 1 --out pics");
  EXPECT_EQ(r.status, 1) << "a file that is no song";
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
