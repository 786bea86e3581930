// The deck panel, badge and meter: the rules as tables, and one drawn panel against its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/displays/displayassets.h"
#include "engine/displays/linepanel.h"
#include "engine/picture/imageload.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/engine/displays/displays_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using disptest::glyphAt;
using disptest::openLine;
using disptest::setLeft;
using disptest::textAt;
using disptest::textColourAt;
using zel::LineView;

// Tests that draw panels and badges run on this fixture so that glyphAt and textAt can recognise
// what was drawn. The rule tables and the meter need no glyphs and use plain TEST; the golden test
// installs its own.
class Panel : public disptest::TestGlyphs {};

TEST(PanelTime, DigitsForRemainingTimes) {
  struct Case {
    int32_t left;  // 1/100 s
    // Two digits, the colon, two digits. A digit is its own glyph number, 10 is a blank and 12 the
    // colon.
    int glyphs[5];
    // 31 goes with minutes and seconds, 30 with hours and minutes, so the separator changes
    // together with the meaning of the small digits.
    int separator;
    // Small digits are numbered from 20: the 50 hundredths of 0:14.50 give 25 and 20.
    int small[2];
  } cases[] = {
      {359'999, {5, 9, 12, 5, 9}, 31, {29, 29}},       // 59:59.99: minutes big, hundredths small
      {360'000, {10, 1, 12, 0, 0}, 30, {20, 20}},      // one hour: hours:minutes, seconds small
      {738'400, {10, 2, 12, 0, 3}, 30, {20, 24}},      // 2 h 3 min 4 s
      {1'450, {10, 0, 12, 1, 4}, 31, {25, 20}},        // 0:14.50: the tens of minutes are blank
      {60'000, {1, 0, 12, 0, 0}, 31, {20, 20}},        // 10:00.00 shows its tens
      {0, {10, 0, 12, 0, 0}, 31, {20, 20}},
  };
  for (const Case& c : cases) {
    LineView v = openLine();
    setLeft(v, c.left);
    const zel::TimeDigits d = zel::timeDigits(v);
    EXPECT_EQ(d.shown, c.left);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.glyphs[i], c.glyphs[i]) << c.left << " glyph " << i;
    EXPECT_EQ(d.separator, c.separator) << c.left;
    EXPECT_EQ(d.small[0], c.small[0]) << c.left;
    EXPECT_EQ(d.small[1], c.small[1]) << c.left;
  }
  // Past the end (no length known) shows 0:00, not negative digits.
  LineView v = openLine();
  // 44100 frames played out of none would leave minus one second, so this reaches the lower bound
  // of the remaining time.
  v.totalFrames = 0;
  v.played = 44100;
  EXPECT_EQ(zel::timeDigits(v).shown, 0);
}

TEST(PanelTime, TriggerCountdownAndBlink) {
  struct Case {
    const char* what;
    // left and endTail are both in hundredths, and the countdown is their difference: 890 - 500 =
    // 390. In this table state 2 is playing and 1 stopped.
    int32_t left, endTail, fadeTail, state, paused, flush, blocked, reflect;
    // These differ when the line blinks towards its trigger while the digits keep the whole
    // remaining time: with fadeTail 5 or -1 the countdown is 390 but 890 is shown. The 10 s window
    // is open at its top: 1500 - 500 is exactly 1000, and the row still expects the full 1500.
    int32_t countdown, shown;
    uint32_t colour;
  } cases[] = {
      // The trigger 5 s before the end counts down the last 10 s before it, blinking in its last 4.
      {"c = 0", 500, 500, 1, 2, 0, 0, 0, 1, 0, 0, zel::kBlinkDark},
      {"c = 390", 890, 500, 1, 2, 0, 0, 0, 1, 390, 390, zel::kBlinkBright},
      {"c = 380", 880, 500, 1, 2, 0, 0, 0, 1, 380, 380, zel::kBlinkDark},
      {"c = 401", 901, 500, 1, 2, 0, 0, 0, 1, 401, 401, zel::kBlinkBright},
      {"c = 410", 910, 500, 1, 2, 0, 0, 0, 1, 410, 410, zel::kBlinkBright},
      {"10 s before the trigger", 1500, 500, 1, 2, 0, 0, 0, 1, 1500, 1500, 0xFFA804},
      {"paused", 890, 500, 1, 2, 1, 0, 0, 1, 390, 390, 0xFFA804},
      {"stopped", 890, 500, 1, 1, 0, 0, 0, 1, 390, 390, 0xFFA804},
      {"a blocked trigger", 890, 500, 1, 2, 0, 0, 1, 1, 890, 890, 0xFFA804},
      {"option off", 890, 500, 1, 2, 0, 0, 0, 0, 890, 890, 0xFFA804},
      {"no trigger", 890, 500, 0, 2, 0, 0, 0, 1, 890, 890, 0xFFA804},
      {"a fade to stop", 890, 500, 5, 2, 0, 0, 0, 1, 390, 890, zel::kBlinkBright},
      {"a trigger that shows the whole", 890, 500, -1, 2, 0, 0, 0, 1, 390, 890, zel::kBlinkBright},
      {"a flush blinks by the remaining time", 200, 0, 0, 2, 0, 4096, 0, 1, 200, 200, zel::kBlinkDark},
  };
  for (const Case& c : cases) {
    LineView v = openLine();
    setLeft(v, c.left);
    v.endTail = c.endTail;
    v.fadeTail = c.fadeTail;
    v.state = c.state;
    v.paused = c.paused;
    v.flush = c.flush;
    v.triggerBlocked = c.blocked;
    v.countdownReflectsTrigger = c.reflect != 0;
    const zel::TimeDigits d = zel::timeDigits(v);
    EXPECT_EQ(d.countdown, c.countdown) << c.what;
    EXPECT_EQ(d.shown, c.shown) << c.what;
    EXPECT_EQ(d.colour, c.colour) << c.what;
  }
  LineView v = openLine();
  v.finished = 1;
  EXPECT_EQ(zel::timeDigits(v).colour, zel::dimmed(0xFFA804)) << "a finished line is dimmed";
  // Each channel is halved and rounded down: FF to 7F, A8 to 54, 04 to 02.
  EXPECT_EQ(zel::dimmed(0xFFA804), 0x7F5402u);
}

// The rows pin the order of the choices: an archive extension beats the file type, in upper or
// lower case, and CDG packets turn an mp3 into a karaoke label. Finished lines are dimmed, audio
// from its own base colour 0xFFB980 instead of 0xFFA804, while the unknown label keeps its colour.
TEST(PanelLabel, FileTypeLabels) {
  struct Case {
    const char16_t* path;
    int32_t fileType, cdgPackets, finished;
    const char* label;
    uint32_t colour;
  } cases[] = {
      {u"/m/song.mp3", 1, 0, 0, "MP3 AUDIO", 0xFFA804},
      {u"/m/song.flac", 1, 0, 0, "FLAC AUDIO", 0xFFA804},
      {u"/m/song.wavpk", 1, 0, 0, "UNKOWN FILE", zel::kUnknownColour},  // five or more letters
      {u"/m/song.zip", 1, 3000, 0, "ZIP MP3+G", 0x60EEEE},
      {u"/m/song.Kz", 1, 0, 0, "ZIP MP3+G", 0x60EEEE},
      {u"/m/song.7Z", 5, 0, 0, "ZIP MP3+G", 0x60EEEE},  // whatever the line holds
      {u"/m/song.mp4", 5, 0, 0, "MP4 VIDEO", 0x6090FF},
      {u"/m/song.mp3", 1, 3000, 0, "MP3 + CDG", 0x60EEEE},
      {u"/m/song.ogg", 0, 0, 0, "OGG FILE", zel::kWhite},
      {u"/m/song", 1, 0, 0, "    AUDIO", 0xFFA804},  // no extension: three blanks
      {u".hidden", 1, 0, 0, "    AUDIO", 0xFFA804},  // a dot at the very start is no extension
      {u"/m/song.mp3", 1, 0, 1, "MP3 AUDIO", zel::dimmed(0xFFB980)},
      {u"/m/song.zip", 1, 0, 1, "ZIP MP3+G", zel::dimmed(0x60EEEE)},
      {u"/m/song.mp4", 5, 0, 1, "MP4 VIDEO", zel::dimmed(0x6090FF)},
      {u"/m/song.ogg", 0, 0, 1, "OGG FILE", 0x808080},
      {u"/m/song.wavpk", 1, 0, 1, "UNKOWN FILE", zel::kUnknownColour},
  };
  for (const Case& c : cases) {
    LineView v = openLine();
    // Both results matter: the flag tells whether there is an extension at all, and the text
    // chooses the label.
    v.hasExtension = zel::pathExtension(c.path, &v.extension);
    v.fileType = c.fileType;
    v.cdgPackets = c.cdgPackets;
    v.finished = c.finished;
    const zel::FileLabel l = zel::fileLabel(v);
    const std::string path = plat::utf16ToUtf8(c.path);
    EXPECT_EQ(l.text, c.label) << path;
    EXPECT_EQ(l.colour, c.colour) << path;
  }
}

TEST(PanelLabel, FormatLines) {
  struct Case {
    int32_t channels, rate;
    const char* text;
  } cases[] = {
      {2, 44100, "  2CH 44KHZ"}, {2, 176400, " 2CH 176KHZ"}, {1, 8000, "  1CH  8KHZ"},
      {0, 44100, "  NO  AUDIO"}, {2, 0, "  NO  AUDIO"},
      {8, 2000000000, " 8CH 2000000K"},  // cut at 13 characters
  };
  for (const Case& c : cases) {
    LineView v = openLine();
    v.channels = c.channels;
    v.rate = c.rate;
    EXPECT_EQ(zel::formatLine(v), std::string(c.text).substr(0, 13)) << c.rate;
  }
}

// Played frames become whole seconds at 44100 a second: 158'760'000 / 44100 = 3600, the first
// second to need an hours field. The elapsed text is padded on the left to 8 characters, so its
// right edge stays put as it grows.
TEST(PanelState, StateAndElapsedTime) {
  struct Case {
    int32_t state, paused, played;
    const char* text;
    const char* elapsed;
    uint32_t colour;
  } cases[] = {
      {2, 0, 65 * 44100, "| PLAYING", "    1:05", zel::kPlayingColour},
      {2, 1, 0, "} PAUSED ", "    0:00", zel::kPausedColour},
      {1, 0, 59 * 60 * 44100 + 59 * 44100, "{ STOPPED", "   59:59", 0xFFA804},
      {0, 0, 0, "         ", "    0:00", 0x123456},  // in the label's colour
      {2, 0, 158'760'000, "| PLAYING", " 1:00:00", zel::kPlayingColour},
      {2, 0, (3 * 3600 + 2 * 60 + 5) * 44100, "| PLAYING", " 3:02:05", zel::kPlayingColour},
  };
  for (const Case& c : cases) {
    LineView v = openLine();
    v.state = c.state;
    v.paused = c.paused;
    v.played = c.played;
    // The second argument is a colour that no state has of its own, so finding it in the state 0
    // row proves that it was passed through.
    const zel::StateLine s = zel::stateLine(v, 0x123456);
    EXPECT_EQ(s.state, c.text);
    EXPECT_EQ(s.elapsed, c.elapsed);
    EXPECT_EQ(s.colour, c.colour) << c.text;
  }
}

TEST_F(Panel, DrawsEveryPartWhereItBelongs) {
  plat::Surface panel(zel::kPanelWidth, zel::kPanelHeight);
  LineView v = openLine();
  v.hasExtension = zel::pathExtension(u"/k/song.zip", &v.extension);
  v.cdgPackets = 3000;
  v.state = 2;
  setLeft(v, 1450);
  v.played = 0;
  // A hundredth of a second is 441 frames, so 1450 of them with nothing played leave 14.50 s.
  // Setting both fields after setLeft fixes the elapsed time at 0:00 as well.
  v.totalFrames = 1450 * 441;
  zel::drawPanel(panel, v);
  // Digits are 14 pixels apart but the colon takes 7, which is why the fourth glyph starts at 35
  // and not at 42.
  const int big[5] = {glyphAt(panel, 0, 0), glyphAt(panel, 14, 0), glyphAt(panel, 28, 0),
                      glyphAt(panel, 35, 0), glyphAt(panel, 49, 0)};
  EXPECT_EQ(big[0], 10);
  EXPECT_EQ(big[1], 0);
  EXPECT_EQ(big[2], 12);
  EXPECT_EQ(big[3], 1);
  EXPECT_EQ(big[4], 4);
  EXPECT_EQ(glyphAt(panel, 62, 10), 31);
  EXPECT_EQ(glyphAt(panel, 69, 9), 25);
  EXPECT_EQ(glyphAt(panel, 76, 9), 20);
  // The glyphs are scaled channel by channel: white shows the colour, grey half of it.
  EXPECT_EQ(panel.rgbAt(0, 0), plat::rgbFromColorRef(0xFFA804));
  // Half tone turns FF into 80 here, whereas dimmed() turns it into 7F: the two halvings round
  // differently and cannot stand in for each other.
  EXPECT_EQ(panel.rgbAt(3, 5), plat::rgbFromColorRef(0x805402));

  // The label is right-aligned in 11 characters: nine letters get two blanks in front, and the
  // eight of OGG FILE below get three.
  EXPECT_EQ(textAt(panel, 92, 2, 11), "  ZIP MP3+G");
  EXPECT_EQ(textColourAt(panel, 92, 2, 11), 0x60EEEEu);
  EXPECT_EQ(textAt(panel, 92, 13, 11), "  2CH 44KHZ");
  // The format line keeps the LED colour even when the label above it has the karaoke colour.
  EXPECT_EQ(textColourAt(panel, 92, 13, 11), 0xFFA804u);
  EXPECT_EQ(textAt(panel, 4, 24, 9), "| PLAYING");
  EXPECT_EQ(textColourAt(panel, 4, 24, 9), zel::kPlayingColour);
  EXPECT_EQ(textAt(panel, 110, 24, 8), "    0:00");

  // A white label has no format line below it.
  v.hasExtension = zel::pathExtension(u"/k/song.ogg", &v.extension);
  v.cdgPackets = 0;
  v.fileType = 0;
  // Drawing on the same surface matters: the old format line is still there and has to be erased
  // for the blank text below to be found.
  zel::drawPanel(panel, v);
  EXPECT_EQ(textAt(panel, 92, 2, 11), "   OGG FILE");
  EXPECT_EQ(textAt(panel, 92, 13, 11), "           ");
}

TEST_F(Panel, WithoutAFileShowsBlankDigitsAndTheNotice) {
  plat::Surface panel(zel::kPanelWidth, zel::kPanelHeight);
  LineView v = openLine();
  // Fills the panel with digits and texts first, so that the next draw must remove them and not
  // merely leave a new surface empty.
  zel::drawPanel(panel, v);
  v.opened = false;
  zel::drawPanel(panel, v);
  for (int x : {0, 14, 35, 49}) EXPECT_EQ(glyphAt(panel, x, 0), 10) << x;
  EXPECT_EQ(glyphAt(panel, 28, 0), -1) << "no colon";
  EXPECT_EQ(glyphAt(panel, 69, 9), -1) << "no small digits";
  EXPECT_EQ(textAt(panel, 92, 2, 11), "           ") << "the whole panel was cleared";
  EXPECT_EQ(textAt(panel, 22, 24, 18), "- NO FILE LOADED -");
  EXPECT_EQ(textColourAt(panel, 22, 24, 18), zel::kNoFileColour);
}

TEST_F(Panel, BadgesByLineNumber) {
  struct Case {
    int32_t line;
    int left, right;
  } cases[] = {{0, 18, 1}, {8, 18, 9}, {9, 1, 0}, {19, 2, 0}, {20, 2, 1}, {21, 16, 17}, {22, 16, 17}};
  for (const Case& c : cases) {
    plat::Surface badge(zel::kBadgeWidth, zel::kBadgeHeight);
    LineView v = openLine();
    v.lineNumber = c.line;
    zel::drawBadge(badge, v);
    EXPECT_EQ(glyphAt(badge, 0, 0), c.left) << c.line;
    EXPECT_EQ(glyphAt(badge, 14, 0), c.right) << c.line;
    EXPECT_EQ(badge.rgbAt(0, 0), plat::rgbFromColorRef(0xFFA804)) << c.line;
  }
  plat::Surface badge(zel::kBadgeWidth, zel::kBadgeHeight);
  LineView v = openLine();
  v.hasPath = false;
  zel::drawBadge(badge, v);
  EXPECT_EQ(badge.rgbAt(14, 0), plat::rgbFromColorRef(zel::kNoFileColour)) << "an empty line's badge is grey";
  // hasPath is still false here, so the line number alone is what brings the colour back.
  v.lineNumber = 21;
  zel::drawBadge(badge, v);
  EXPECT_EQ(badge.rgbAt(14, 0), plat::rgbFromColorRef(0xFFA804)) << "the playlist's badge stays lit";
}

// The value is -80 log10(level), truncated towards zero: level 2.0 gives -24.08 and so -24, where
// rounding down would give -25. Zero and negative levels take the ceiling of 384 and infinity a
// fixed floor, since neither has a usable logarithm.
TEST(PanelMeter, AttenuationInQuarterDecibels) {
  EXPECT_EQ(zel::attenuation(0.0f), 384);
  EXPECT_EQ(zel::attenuation(-0.5f), 384);
  // NaN fails every ordered comparison, so a plain test for level <= 0 would let it through to the
  // conversion to an integer.
  EXPECT_EQ(zel::attenuation(std::numeric_limits<float>::quiet_NaN()), 384);
  EXPECT_EQ(zel::attenuation(1.0f), 0);
  EXPECT_EQ(zel::attenuation(0.5f), 24);  // -80 log10(0.5) = 24.08
  EXPECT_EQ(zel::attenuation(0.1f), 79);  // 0.1f is a shade above 0.1: 79.99999 truncated
  EXPECT_EQ(zel::attenuation(2.0f), -24);
  EXPECT_EQ(zel::attenuation(std::numeric_limits<float>::infinity()), -1'000'000);
}

// Colours are packed as red, green, blue from the high byte down. The greens expected of lit meter
// rows follow 263 - 4t: 3 at row 65, 131 at row 33, and 259 at row 1, which is 3 once kept to 8
// bits.
TEST(PanelMeter, RowColours) {
  // t = 65, the finest style's bottom row: no red where (64 - t)^1.34 has no value.
  EXPECT_EQ(zel::meterLit(65), 0x000341u);
  EXPECT_EQ(zel::meterUnlit(65), 0x002000u);
  EXPECT_EQ(zel::meterLit(1), 0x010301u);  // 63^1.34 = 257.7, kept to 8 bits
  // 31^1.34 is about 99.6 and the cast truncates it to 99, matching how the row's red is expected
  // to be formed.
  EXPECT_EQ(zel::meterLit(33), (static_cast<uint32_t>(std::pow(31.0, 1.34)) << 16) | (131u << 8) | 33u);
  // Red is half the distance to 64, (64 - 10) / 2 = 27, and green half the row, 10 / 2 = 5.
  EXPECT_EQ(zel::meterUnlit(10), (27u << 16) | (5u << 8));
  EXPECT_EQ(zel::spectrumLit(10), (static_cast<uint32_t>(std::pow(54.0, 1.34)) << 16) | (20u << 8) | 39u);
  EXPECT_EQ(zel::spectrumUnlit(10), (27u << 16) | (2u << 8) | 5u);
}

TEST(PanelMeter, StylesRowsAndColumns) {
  plat::Surface meter(zel::kMeterWidth, zel::kMeterHeight);
  // One meter serves the whole test because it remembers the style it last drew; the steps below
  // depend on that and on their order.
  zel::LineMeter m;
  LineView v = openLine();
  v.levelLeft = 1.0f;  // full scale: every row lit
  v.levelRight = 0.0f;
  m.draw(meter, v);
  // Pixel row y has the threshold 65 * y / 84 + 1 in integer arithmetic: row 83 gives 64 + 1 = 65,
  // and row 0 gives 1.
  EXPECT_EQ(meter.rgbAt(0, 83), 0x000341u) << "the bottom row lit";
  EXPECT_EQ(meter.rgbAt(9, 0), zel::meterLit(1));
  EXPECT_EQ(meter.rgbAt(13, 83), 0x002000u) << "the right channel unlit";
  EXPECT_EQ(meter.rgbAt(11, 40), 0u) << "the gap between the channels";
  EXPECT_EQ(meter.rgbAt(23, 40), 0u);

  // A level of 0.1 (attenuation 79) is beyond every row: nothing lit.
  v.levelLeft = 0.1f;
  m.draw(meter, v);
  EXPECT_EQ(meter.rgbAt(0, 83), 0x002000u);
  // -6 dB (attenuation 24) lights the rows whose threshold is 24 or more.
  v.levelLeft = 0.5f;
  m.draw(meter, v);
  // 65 * 30 / 84 is 23, plus 1 makes 24, which equals the attenuation and still counts as lit. One
  // pixel row higher the threshold is 23 and the row is dark.
  EXPECT_EQ(meter.rgbAt(0, 30), zel::meterLit(65 * 30 / 84 + 1)) << "t = 24";
  EXPECT_EQ(meter.rgbAt(0, 29), zel::meterUnlit(65 * 29 / 84 + 1)) << "t = 23";

  v.analyzerStyle = 2;  // a new style starts on a clear meter: every second row
  v.levelLeft = 1.0f;
  m.draw(meter, v);
  EXPECT_EQ(meter.rgbAt(0, 0), zel::meterLit(1));
  EXPECT_EQ(meter.rgbAt(0, 1), 0u);
  // Here the drawn rows are counted, so y = 82 is row 41, and 130 * 41 / 84 + 1 = 64.
  EXPECT_EQ(meter.rgbAt(0, 82), zel::meterLit(130 * 41 / 84 + 1));
  EXPECT_EQ(meter.rgbAt(0, 83), 0u);
  EXPECT_EQ(meter.rgbAt(1, 0), zel::meterLit(1));

  v.analyzerStyle = 3;  // and every second column
  m.draw(meter, v);
  EXPECT_EQ(meter.rgbAt(0, 0), zel::meterLit(1));
  EXPECT_EQ(meter.rgbAt(1, 0), 0u);
  // Columns are counted from each channel's own left edge: 13 is drawn although it is odd, and 14
  // is skipped.
  EXPECT_EQ(meter.rgbAt(13, 0), zel::meterUnlit(1));
  EXPECT_EQ(meter.rgbAt(14, 0), 0u);

  v.analyzerStyle = 0;  // no style: cleared once, then left alone
  m.draw(meter, v);
  EXPECT_EQ(meter.rgbAt(0, 0), 0u);
  // A marker pixel that a second clearing would wipe out.
  meter.setRgb(5, 5, 0x123456);
  m.draw(meter, v);
  EXPECT_EQ(meter.rgbAt(5, 5), 0x123456u);
}

// The bounding box of the pixels that differ between two pictures of one size.
QRect differing(const QImage& a, const QImage& b) {
  // Starts as a null rectangle and grows by one pixel at a time, so it stays null when the
  // pictures are equal.
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

// Frame after frame of a line whose view wanders at random: the panel, badge and meter drawn only
// where their pieces changed look exactly as drawn whole each frame, and the area each call
// reports holds every pixel that changed.
TEST_F(Panel, PiecesDrawnOnlyWhenChangedLookAsDrawnWhole) {
  // A fixed seed repeats the same walk on each run with the same C library, so a failing step
  // number can be reproduced.
  std::srand(56);
  auto pick = [](int n) { return std::rand() % n; };
  plat::Surface panel(zel::kPanelWidth, zel::kPanelHeight), panelWhole(zel::kPanelWidth, zel::kPanelHeight);
  plat::Surface badge(zel::kBadgeWidth, zel::kBadgeHeight), badgeWhole(zel::kBadgeWidth, zel::kBadgeHeight);
  plat::Surface meter(zel::kMeterWidth, zel::kMeterHeight);
  zel::PanelDrawer panelDrawer;
  zel::BadgeDrawer badgeDrawer;
  zel::LineMeter lineMeter;
  LineView v = openLine();
  const float levels[] = {0.0f, 0.01f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f, 2.0f};
  for (int step = 0; step < 1500; ++step) {
    // Cases 0 to 13 come up about once in sixteen steps each, and the default takes the remaining
    // two values, so playing on is the most frequent change.
    switch (pick(16)) {
      case 0: v.opened = !v.opened; break;
      case 1: v.hasPath = !v.hasPath; break;
      case 2: v.state = pick(3); break;
      case 3: v.paused = pick(2); break;
      case 4: v.finished = pick(2); break;
      case 5: v.flush = pick(2); break;
      // fadeTail runs from -1 to 5 and endTail is 0, 300 or 600, which takes in the special tails
      // -1, 0, 1 and 5 of the countdown table.
      case 6: v.fadeTail = pick(7) - 1; v.endTail = pick(3) * 300; break;
      case 7: v.colorLed = pick(2) ? 0xFFA804 : 0x00FF00; break;
      // Each extension has a chance of one in three; the five characters of wave1 lead to the
      // unknown label.
      case 8: v.extension = pick(3) == 0 ? u"zip" : pick(2) ? u"mp3" : u"wave1"; break;
      case 9: v.cdgPackets = pick(2); v.fileType = 1 + 4 * pick(2); break;
      case 10: v.rate = pick(2) ? 44100 : 176400; v.channels = pick(3); break;
      // 0 to 23 covers one-digit and two-digit badges and the fixed pair from 21 on.
      case 11: v.lineNumber = pick(24); break;
      case 12: v.analyzerStyle = pick(5); break;
      // One time in four at least an hour is left, otherwise less than 70 s, so the digits keep
      // switching between their two layouts.
      case 13: setLeft(v, pick(4) == 0 ? 360'000 + pick(9000) : pick(7000)); break;
      default:  // the song playing on: a hundredth or a few at a time
        // The extra 0 to 399 frames keep the position off exact hundredths. Nothing stops it at
        // the end of the song, so the walk can also run into the 0:00 case.
        v.played += 441 * (1 + pick(4)) + pick(400);
        v.levelLeft = levels[pick(8)];
        v.levelRight = levels[pick(8)];
        break;
    }
    SCOPED_TRACE("step " + std::to_string(step));
    // copy() makes deep copies, so the drawing that follows cannot alter the earlier pictures.
    const QImage panelBefore = panel.image().copy(), badgeBefore = badge.image().copy(),
                 meterBefore = meter.image().copy();
    // The drawer and its surface live through the whole walk, so a piece wrongly taken as
    // unchanged leaves stale pixels that the comparison with the whole drawing finds.
    const QRect panelArea = panelDrawer.draw(panel, v);
    zel::drawPanel(panelWhole, v);
    ASSERT_EQ(panel.image(), panelWhole.image());
    // When nothing changed, differing() returns a null rectangle, which contains() does not count
    // as inside; equal pictures are therefore accepted separately.
    ASSERT_TRUE(panelArea.contains(differing(panelBefore, panel.image())) || panel.image() == panelBefore);
    const QRect badgeArea = badgeDrawer.draw(badge, v);
    zel::drawBadge(badgeWhole, v);
    ASSERT_EQ(badge.image(), badgeWhole.image());
    ASSERT_TRUE(badgeArea.contains(differing(badgeBefore, badge.image())) || badge.image() == badgeBefore);
    // The meter as a meter of its own would draw it from clear.
    const QRect meterArea = lineMeter.draw(meter, v);
    plat::Surface meterWhole(zel::kMeterWidth, zel::kMeterHeight);
    // A temporary meter has no remembered style or rows, so it has to draw everything. Reusing one
    // would compare two incremental drawings with each other.
    zel::LineMeter().draw(meterWhole, v);
    ASSERT_EQ(meter.image(), meterWhole.image());
    ASSERT_TRUE(meterArea.contains(differing(meterBefore, meter.image())) || meter.image() == meterBefore);
  }
}

// While a song plays on, a new hundredth redraws only the two small digits, and a frame that
// changes nothing draws nothing.
TEST_F(Panel, AHundredthLaterOnlyTheSmallDigitsAreDrawn) {
  plat::Surface panel(zel::kPanelWidth, zel::kPanelHeight);
  zel::PanelDrawer drawer;
  LineView v = openLine();
  v.state = 2;
  // 12'345 hundredths are 2:03.45, far enough from a change of second that the ten hundredths
  // played below leave the big digits alone.
  setLeft(v, 12'345);
  // The lowest text starts at row 24 and the pieces end at row 31, so the area is less high than
  // the panel.
  EXPECT_EQ(drawer.draw(panel, v), QRect(0, 0, zel::kPanelWidth, 31)) << "every piece";
  EXPECT_TRUE(drawer.draw(panel, v).isEmpty());
  v.played += 441;
  // From .45 to .44 the last digit alone changes, and the area is that one glyph, 7 by 11 pixels.
  EXPECT_EQ(drawer.draw(panel, v), QRect(76, 9, 7, 11));
  v.played += 441 * 9;
  // Nine more hundredths go from .44 to .35; both digits change, and their two areas join into one
  // 14 pixels wide.
  EXPECT_EQ(drawer.draw(panel, v), QRect(69, 9, 14, 11));
}

// The shipped glyphs on a karaoke song 14.5 s before its end, playing: the picture is kept in
// tests/data/displays (ZEL_UPDATE_GOLDEN=1 writes it again).
TEST(PanelGolden, AKaraokeSongPlaying) {
  auto atlas = std::make_shared<plat::Surface>(zel::makeLedAtlas());
  auto font = std::make_shared<zel::DotFont>(zel::DotFont::parse(zel::dotFontFile()));
  zel::DisplayGlyphs::global().useForTesting(atlas, font);
  plat::Surface panel(zel::kPanelWidth, zel::kPanelHeight);
  LineView v = openLine();
  v.hasExtension = zel::pathExtension(u"/k/song.zip", &v.extension);
  v.cdgPackets = 3000;
  v.state = 2;
  v.totalFrames = 20 * 44100;
  // 5.5 s of 20 s are played, which leaves the 14.5 s in the picture.
  v.played = 5 * 44100 + 22050;
  zel::drawPanel(panel, v);
  // The glyphs are global, so they are taken out before the first ASSERT, which could leave the
  // test early and pass them on to later tests.
  zel::DisplayGlyphs::global().useForTesting(nullptr, nullptr);

  const std::string golden = std::string(ZEL_TEST_DATA_DIR) + "/displays/panel-karaoke-playing.png";
  // Being set is what counts: even an empty value or 0 rewrites the picture. The test then goes on
  // to load and compare what it has just written.
  if (std::getenv("ZEL_UPDATE_GOLDEN")) {
    ZelImage copy(panel.image().copy());
    ASSERT_EQ(zelSaveImagePng(&copy, plat::utf8ToUtf16(golden).c_str()), 0);
  }
  std::string why;
  ZelImage* expected = zel::loadImageFile(golden, &why);
  ASSERT_NE(expected, nullptr) << golden << ": " << why;
  // The sizes must agree first, because the loop below uses the panel's coordinates to read both
  // pictures.
  ASSERT_EQ(expected->width(), panel.width());
  ASSERT_EQ(expected->height(), panel.height());
  // Counting gives one failure message with the extent of the difference instead of one for each
  // pixel.
  int differ = 0;
  for (int y = 0; y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x) differ += expected->rgbAt(x, y) != panel.rgbAt(x, y);
  zel::FreeImage(expected);
  EXPECT_EQ(differ, 0) << "pixels unlike " << golden;
}

}  // namespace
