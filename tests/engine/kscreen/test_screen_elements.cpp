// The captions with their placeholders and outline, the album screen and the countdown.
#include <gtest/gtest.h>

#include <set>

#include "engine/kscreen/albumscreen.h"
#include "engine/kscreen/countdown.h"
#include "engine/kscreen/screencaptions.h"
#include "engine/kscreen/screensurface.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace screentest {
namespace {

// Placeholders are matched whatever their case. An empty singer leaves the whole text as it
// stands: neither %SONG% is filled in nor the text cut, so 78 characters stay 78. With a singer,
// 72 dashes and %SINGER% make 80 characters; the placeholder begins too late to be replaced, and
// the cut at 74 leaves its first two characters, "%S".
TEST(ScreenTemplates, SingerAndSongArePutIn) {
  const std::u16string seventyEight(78, u'x');
  struct {
    std::u16string text, singer, title, out;
  } cases[] = {
      {u"%singer% sings %SONG%", u"Ann", u"Blue Moon", u"Ann sings Blue Moon"},
      {u"%singer% sings %SONG%", u"", u"Blue Moon", u"%singer% sings %SONG%"},  // no singer
      {u"Now: %SiNgEr%!", u"Bo", u"", u"Now: Bo!"},
      {seventyEight, u"Ann", u"", std::u16string(74, u'x')},  // cut after the 74th
      {seventyEight, u"", u"", seventyEight},
      // %SINGER% must begin before position 72; %SONG% may begin anywhere in the first 74.
      {std::u16string(72, u'-') + u"%SINGER%", u"Ann", u"", std::u16string(72, u'-') + u"%S"},
      {std::u16string(68, u'-') + u"%SONG%", u"Ann", u"Hit", std::u16string(68, u'-') + u"Hit"},
  };
  for (auto& c : cases)
    EXPECT_EQ(zel::expandScreenTemplate(c.text, c.singer, c.title), c.out)
        << plat::utf16ToUtf8(c.text);
}

// Eight placeholders of 8 characters make a text of 64, so the last begins at 56 and all of them
// are replaced. In full that would be 8 * 31 = 248 characters, well past both limits, and the
// caller gets 79.
TEST(ScreenTemplates, ALongExpansionStopsAt199AndShows79) {
  const std::u16string singer(31, u'S');
  const std::u16string text = u"%SINGER%%SINGER%%SINGER%%SINGER%%SINGER%%SINGER%%SINGER%%SINGER%";
  const std::u16string out = zel::expandScreenTemplate(text, singer, u"");
  EXPECT_EQ(out, std::u16string(79, u'S'));
}

// Which pixels of a band an outline pass makes black around one text pixel.
std::set<std::pair<int, int>> outlined(int s) {
  // With the text pixel in the middle there are four empty pixels on each side, so an outline that
  // reaches too far shows up in the set instead of being cut off by the band's edge.
  constexpr int w = 9, h = 9;
  std::vector<uint32_t> band(w * h, 0);
  // The text is almost black but not 0, because 0 in the colour bits means an empty pixel. Its top
  // byte is set, which tells it from the outline's 0x010101.
  band[4 * w + 4] = 0xFF010101u;  // text, as a painter leaves it
  // The two passes belong together and run in this order: mode 1 first, then mode 0, which also
  // takes in the diagonals and leaves the outline in its final colour.
  zel::outlineBand(band.data(), w, h, w, s, 1);
  zel::outlineBand(band.data(), w, h, w, s, 0);
  std::set<std::pair<int, int>> black;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!(x == 4 && y == 4) && band[y * w + x] != 0) {
        EXPECT_EQ(band[y * w + x], 0x010101u);
        // Stored as offsets from the text pixel, so the expected sets can be written as
        // directions.
        black.insert({x - 4, y - 4});
      }
  return black;
}

TEST(ScreenCaptions, TheOutlineIsSPixelsThick) {
  const std::set<std::pair<int, int>> one{{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
  EXPECT_EQ(outlined(1), one);
  // A thickness of 2 lengthens the eight rays by one pixel; it does not fill a square. The set has
  // 16 pixels, and (2, 1), which lies on no ray, is not among them.
  std::set<std::pair<int, int>> two = one;
  for (auto p : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}})
    two.insert(p);
  EXPECT_EQ(outlined(2), two);
}

// The outline as the rule says it, pixel by pixel: the yardstick of the fast form.
void outlineByTheRule(std::vector<uint32_t>& p, int w, int h, int s, int mode) {
  // A mark goes on an empty pixel inside the band and nowhere else, so text is not overwritten. It
  // has the value 1, which differs both from empty and from the final black.
  auto mark = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h && (p[y * w + x] & 0xFFFFFF) == 0) p[y * w + x] = 1;
  };
  // Pixels on the band's edge get no outline of their own, though a mark from a pixel further in
  // may land on them.
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      // The band is changed while it is scanned. Skipping the value 1 as well as 0 keeps fresh
      // marks from being taken for text, which would let the outline grow from itself across the
      // band.
      if ((p[y * w + x] & 0xFFFFFF) <= 1) continue;
      for (int k = 1; k <= s; ++k) {
        mark(x - k, y), mark(x + k, y), mark(x, y - k), mark(x, y + k);
        if (mode == 0) mark(x - k, y - k), mark(x + k, y - k), mark(x - k, y + k), mark(x + k, y + k);
      }
    }
  // Marks become black at the end of the mode 0 pass. Done after mode 1, they would count as text
  // in the next pass and be outlined themselves.
  if (mode == 0)
    for (uint32_t& v : p)
      if ((v & 0xFFFFFF) == 1) v = 0x010101;
}

TEST(ScreenCaptions, TheOutlineOfAnyTextIsWhatTheRuleGives) {
  // A fixed seed gives the same bands in each run, so a failure named by s and round can be
  // repeated.
  uint32_t rng = 3;
  for (int s = 1; s <= 3; ++s)
    for (int round = 0; round < 20; ++round) {
      // Widths run from 23 to 42 and heights from 9 to 13, so the fast form meets many row
      // lengths, odd and even, and text close to the edges.
      const int w = 23 + round, h = 9 + round % 5;
      std::vector<uint32_t> band(w * h);
      for (uint32_t& v : band) {
        rng = rng * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short cycle, so the upper half is used.
        const uint32_t r = rng >> 16;
        // About one pixel in nine is near-black text and a few more are yellow, whose blue byte is
        // 0; a test of a single channel would not do to recognise text.
        v = r % 9 == 0 ? 0xFF010101u : r % 23 == 0 ? 0xFFFFFF00u : 0;
      }
      std::vector<uint32_t> fast = band, rule = band;
      zel::outlineBand(fast.data(), w, h, w, s, 1);
      zel::outlineBand(fast.data(), w, h, w, s, 0);
      outlineByTheRule(rule, w, h, s, 1);
      outlineByTheRule(rule, w, h, s, 0);
      ASSERT_EQ(fast, rule) << "s " << s << " round " << round;
    }
}

// Draws one element at a time on a bare layer, without the screen's own frame around it. What an
// element's draw returns and the pixels it leaves can then be checked alone.
class ElementTest : public ScreenTest {
 protected:
  // The scale is 2, so a position in layout units is doubled to get pixels. The frame points at
  // the layout record in ports, so a test changes the record and the next draw sees it.
  zel::OverlayFrame frame(int32_t mode, LineRecord* line = nullptr, bool qrShown = true) {
    zel::OverlayFrame f{layer, 2, mode, &ports.layoutRecord, line, ports};
    f.qrShown = qrShown;
    return f;
  }
  int nonZero(const QRect& r) const {
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += layer.rgbAt(x, y) != 0 ? 1 : 0;
    return n;
  }
  // 480 x 270 units at scale 2 are 960 x 540 pixels. The other 8 rows are 4 units below the
  // picture, as on the screen's own layer, which has 12 of them at scale 3.
  plat::Surface layer{960, 548};
  void SetUp() override {
    ScreenTest::SetUp();
    zel::clearRect(layer, layer.rect());
  }
};

// The second argument of draw is 0 to ask what has changed, 1 to draw what has changed and 2 to
// draw regardless. Asked, the captions answer 1 for the font, 2 for the text and 0 for no change.
TEST_F(ElementTest, CaptionsTellAFontChangeFromATextChange) {
  zel::ScreenCaptions captions;
  EXPECT_EQ(captions.draw(frame(0), 0), 1);  // no font yet
  EXPECT_EQ(captions.draw(frame(0), 2), 0);
  EXPECT_EQ(captions.draw(frame(0), 0), 0);
  EXPECT_GT(nonZero(QRect(0, 0, 960, 54)), 100);  // the header, 27 units of 2 pixels
  EXPECT_GT(nonZero(QRect(0, 486, 960, 54)), 100);
  EXPECT_EQ(nonZero(QRect(0, 60, 960, 400)), 0);
  plat::copyToField(ports.layoutRecord.headerText[0], 80, u"Other words");
  EXPECT_EQ(captions.draw(frame(0), 0), 2);
  ports.layoutRecord.captionFontSize = 30;
  // The new words have not been drawn yet, but the answer is 1: a font change outranks a text
  // change.
  EXPECT_EQ(captions.draw(frame(0), 0), 1);
  EXPECT_EQ(captions.draw(frame(0), 1), 0);
  // The layout's size is in units: 30 at scale 2 is 60 points, turned into pixels at 96 dots per
  // inch.
  EXPECT_EQ(captions.font().pixelSize, plat::pixelsFromPoints(60, 96));
  EXPECT_EQ(captions.font().weight, 700);
  EXPECT_EQ(captions.draw(frame(0), 0), 0);
  // The singer on screen changes the expanded header of the karaoke screen.
  TestLine line;
  line.singer(u"Ann");
  EXPECT_EQ(captions.draw(frame(1, &line.rec), 0), 2);
  // Drawing makes "Ann" the text to compare with; the next check then finds "Bo" different.
  captions.draw(frame(1, &line.rec), 1);
  line.singer(u"Bo");
  EXPECT_EQ(captions.draw(frame(1, &line.rec), 0), 2);
}

TEST_F(ElementTest, TheStandbyFooterPromisesACodeOnlyWhileOneIsShown) {
  zel::ScreenCaptions captions;
  const QRect footer(0, 486, 960, 54), header(0, 0, 960, 54);
  captions.draw(frame(0, nullptr, false), 2);
  EXPECT_EQ(nonZero(footer), 0) << "no code, no \"Scan the code\"";
  EXPECT_GT(nonZero(header), 100);
  // The code comes: the captions count as changed and the footer is drawn.
  EXPECT_EQ(captions.draw(frame(0, nullptr, true), 0), 2);
  captions.draw(frame(0, nullptr, true), 1);
  EXPECT_GT(nonZero(footer), 100);
  // Losing the code is a text change just as its coming is, and the draw that follows has to wipe
  // the old footer from the layer.
  EXPECT_EQ(captions.draw(frame(0, nullptr, false), 0), 2);
  captions.draw(frame(0, nullptr, false), 1);
  EXPECT_EQ(nonZero(footer), 0);
  // A footer of the host's own is drawn with a code or without.
  plat::copyToField(ports.layoutRecord.footerText[0], 80, u"Requests at the bar");
  captions.draw(frame(0, nullptr, false), 2);
  EXPECT_GT(nonZero(footer), 100);
}

TEST_F(ElementTest, CaptionTextIsOutlinedInBlack) {
  // White stands apart from the black outline and has the same value whichever way red and blue
  // are ordered.
  ports.layoutRecord.captionColour[0] = 0x00FFFFFF;
  zel::ScreenCaptions captions;
  captions.draw(frame(0), 2);
  std::set<uint32_t> colours;
  for (int y = 0; y < 54; ++y)
    for (int x = 0; x < 960; ++x) colours.insert(layer.rgbAt(x, y));
  EXPECT_TRUE(colours.count(0xFFFFFF));
  EXPECT_TRUE(colours.count(0x010101));
}

// The year stands behind the album name, or behind the artist if there is no name; 0 leaves it out
// and 87 is padded to 0087. A name of blanks counts as none. With artist, name and title all
// empty, the second argument is shown and the year is dropped.
TEST(ScreenAlbum, TheTextOfAnAlbumWithoutCover) {
  auto album = [](std::u16string artist, std::u16string name, int year, std::u16string title) {
    zel::ScreenAlbum a;
    a.set = true;
    a.artist = std::move(artist);
    a.album = std::move(name);
    a.year = year;
    a.title = std::move(title);
    return a;
  };
  EXPECT_EQ(zel::albumScreenText(album(u"Artist", u"", 1999, u"Title"), u""),
            u"Artist (1999)\n\nTitle");
  EXPECT_EQ(zel::albumScreenText(album(u"Artist", u"Disc", 0, u"Title"), u""),
            u"Artist\n[Disc]\n\nTitle");
  EXPECT_EQ(zel::albumScreenText(album(u"", u"Disc", 87, u""), u""), u"[Disc] (0087)");
  EXPECT_EQ(zel::albumScreenText(album(u"", u"  ", 1999, u""), u"Name - Song"), u"Name - Song");
}

// Numbers 0 to 5 are the six orders of the three channels, and 6 puts the blue value in all three,
// which gives a grey. The top byte stays as it was.
TEST(ScreenAlbum, TheDiscsColours) {
  const uint32_t px = 0xFF102030;  // red 10, green 20, blue 30
  EXPECT_EQ(zel::permuteChannels(px, 0), px);
  EXPECT_EQ(zel::permuteChannels(px, 1), 0xFF103020u);
  EXPECT_EQ(zel::permuteChannels(px, 2), 0xFF301020u);
  EXPECT_EQ(zel::permuteChannels(px, 3), 0xFF302010u);
  EXPECT_EQ(zel::permuteChannels(px, 4), 0xFF201030u);
  EXPECT_EQ(zel::permuteChannels(px, 5), 0xFF203010u);
  EXPECT_EQ(zel::permuteChannels(px, 6), 0xFF303030u);
  EXPECT_EQ(zel::permuteChannels(0, 6), 0u);  // the transparent corners stay transparent
}

TEST_F(ElementTest, TheAlbumScreenKeepsItsOwnCopyOfTheCover) {
  ports.layoutRecord.pictureCount[0] = 0;  // the layout's standby pictures would cover it
  zel::AlbumScreen album;
  TestLine line(4);
  line.rec.fileType = 1;
  auto* cover = new ZelImage(50, 50);
  cover->fill(0xFF0000);
  line.rec.album.lineNumber = 4;
  line.rec.album.cover = cover;
  plat::copyToField(line.rec.album.artist, 80, u"Artist");
  plat::copyToField(line.rec.path, 260, u"/music/a.mp3");
  line.rec.album.path = line.rec.path;
  EXPECT_EQ(album.handOver(line.rec, true), zel::AlbumScreen::kAlbumShown);
  EXPECT_EQ(album.handOver(line.rec, true), 0);  // the same again
  EXPECT_EQ(album.pendingLine(), 4);
  // The cover is freed between the hand-over and the first draw, so the red found below can come
  // only from the album screen's own copy.
  delete cover;  // the line opens its next song
  line.rec.album.cover = nullptr;

  EXPECT_EQ(album.draw(frame(0), 0, 0), 1);
  EXPECT_EQ(album.draw(frame(0), 2, 0), 1);
  EXPECT_TRUE(album.onScreen());
  EXPECT_EQ(layer.rgbAt(240 * 2, 135 * 2), 0xFF0000u);  // the cover, in the middle of the disc
  // The black is 0x010101 and not 0, since a layer pixel with 0 in its colour bits lets the
  // background through.
  EXPECT_EQ(layer.rgbAt(119 * 2, 30 * 2), 0x010101u);   // the black behind it
  EXPECT_EQ(album.draw(frame(0), 0, 0), 0);
  EXPECT_EQ(album.draw(frame(1), 0, 0), 0);  // not in karaoke mode
  EXPECT_FALSE(album.onScreen());

  // The line stopped: the album goes. A closed line (no song left) takes it off too.
  line.rec.album.cover = reinterpret_cast<ZelImage*>(cover);
  EXPECT_EQ(album.handOver(line.rec, false), zel::AlbumScreen::kAlbumCleared);
  EXPECT_EQ(album.pendingLine(), -1);
  // The album is handed over again without a cover, so there is something to take off when the
  // line comes back with neither artist nor path.
  line.rec.album.cover = nullptr;
  album.handOver(line.rec, true);
  std::memset(&line.rec.album.artist, 0, sizeof line.rec.album.artist);
  line.rec.path[0] = 0;
  EXPECT_EQ(album.handOver(line.rec, false), zel::AlbumScreen::kAlbumCleared);
}

TEST_F(ElementTest, TheAlbumScreenWithoutCoverShowsTheTextOnTheDisc) {
  ports.layoutRecord.pictureCount[0] = 0;
  zel::AlbumScreen album;
  TestLine line(4);
  line.rec.album.lineNumber = 4;
  plat::copyToField(line.rec.album.artist, 80, u"Artist");
  plat::copyToField(line.rec.album.songTitle, 80, u"Song");
  album.handOver(line.rec, true);
  EXPECT_EQ(album.draw(frame(0), 1, 0), 1);
  EXPECT_GT(nonZero(QRect(116 * 2, 27 * 2, 248 * 2, 216 * 2)), 100);
  EXPECT_GE(album.lastPermutation(), 0);
  // Nothing to show: the area is cleared.
  TestLine empty(4);
  empty.rec.album.lineNumber = 4;
  album.handOver(empty.rec, true);
  // Clearing counts as drawing: the result is 1 although nothing is left on the layer.
  EXPECT_EQ(album.draw(frame(0), 1, 0), 1);
  EXPECT_EQ(nonZero(QRect(93 * 2, 27 * 2, 300 * 2, 216 * 2)), 0);
  EXPECT_FALSE(album.onScreen());
}

struct Pens {
  int lightBlue = 0, orange = 0;
};
// Counts over the full height from x0 up to but not including x1, so neighbouring digit cells can
// share a border.
Pens pensIn(const plat::Surface& pic, int x0, int x1) {
  Pens p;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t v = pic.rgbAt(x, y);
      p.lightBlue += v == 0x28C0FF;
      p.orange += v == 0xFF5000;
    }
  return p;
}

TEST(ScreenCountdown, DigitsAndColours) {
  plat::Surface pic(60, 16);
  // The cells, from the left: hours 1 to 11, colon at 12, minutes from 15 and 25, colon at 36,
  // seconds from 39 and 49. Without hours the picture is used from x = 14, which leaves 60 - 14 =
  // 46 units.
  zel::ScreenCountdown::paintPicture(pic, 0, 1, 5);  // 1:05: three digits, light blue
  EXPECT_EQ(pensIn(pic, 15, 25).lightBlue, 0);    // no minutes tens
  EXPECT_GT(pensIn(pic, 25, 35).lightBlue, 0);
  EXPECT_GT(pensIn(pic, 39, 49).lightBlue, 0);
  EXPECT_GT(pensIn(pic, 49, 59).lightBlue, 0);
  EXPECT_EQ(pensIn(pic, 0, 60).orange, 0);
  EXPECT_EQ(pic.rgbAt(36, 5), 0x28C0FFu);        // the colon
  EXPECT_EQ(pic.rgbAt(12, 5), 0x000001u);        // no hours: no first colon
  EXPECT_EQ(pic.rgbAt(14, 8), 0x001450u);        // the edge of the cut picture
  zel::ScreenCountdown::paintPicture(pic, 0, 0, 29);  // the last half minute: orange
  EXPECT_EQ(pensIn(pic, 0, 60).lightBlue, 0);
  EXPECT_GT(pensIn(pic, 39, 59).orange, 0);
  EXPECT_EQ(pic.rgbAt(36, 9), 0xFF5000u);
  zel::ScreenCountdown::paintPicture(pic, 1, 0, 0);  // 1:00:00
  EXPECT_GT(pensIn(pic, 1, 11).lightBlue, 0);
  EXPECT_EQ(pic.rgbAt(12, 5), 0x28C0FFu);
}

TEST_F(ElementTest, TheCountdownSitsInItsCornerAndFollowsTheSong) {
  ports.layoutRecord.timerPosition[1] = 2;  // bottom right
  TestLine line;
  // 100 seconds at 44100 frames a second; at 35 the countdown stands at 1:05.
  line.slot->totalFrames = 44100 * 100;
  line.at(35);  // 65 s left
  zel::ScreenCountdown countdown;
  EXPECT_EQ(countdown.draw(frame(1, &line.rec), 0), 1);
  EXPECT_EQ(countdown.draw(frame(1, &line.rec), 2), 2);
  const int s = 2;
  // Without hours the picture is 46 units wide, from (426, 248).
  EXPECT_EQ(layer.rgbAt(425 * s, 250 * s), 0u);
  EXPECT_NE(layer.rgbAt(426 * s, 250 * s), 0u);
  EXPECT_NE(layer.rgbAt(471 * s + 1, 250 * s), 0u);
  EXPECT_EQ(layer.rgbAt(472 * s, 250 * s), 0u);
  // A second later only the digits change; the check tells nothing.
  line.at(36);
  EXPECT_EQ(countdown.draw(frame(1, &line.rec), 0), 0);
  // The check above answered 0, yet the draw repaints the digits and returns 2. A caller that
  // relied on the check alone would leave the old time standing.
  EXPECT_EQ(countdown.draw(frame(1, &line.rec), 1), 2);
  EXPECT_EQ(countdown.draw(frame(1, &line.rec), 1), 0);
  // In standby there is none.
  EXPECT_EQ(countdown.draw(frame(0, &line.rec), 2), 1);
  EXPECT_FALSE(countdown.onScreen());
  // Both widths end at the same right edge: 426 + 46 = 472 and 412 + 60 = 472, 8 units from the
  // picture's edge. Position 0 has no place and gives (-1, -1).
  EXPECT_EQ(zel::ScreenCountdown::placeOf(2, false), QPoint(426, 248));
  EXPECT_EQ(zel::ScreenCountdown::placeOf(2, true), QPoint(412, 248));
  EXPECT_EQ(zel::ScreenCountdown::placeOf(3, false), QPoint(8, 6));
  EXPECT_EQ(zel::ScreenCountdown::placeOf(0, false), QPoint(-1, -1));
}

}  // namespace
}  // namespace screentest
