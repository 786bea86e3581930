// The karaoke screen's frames with a fake clock and fake players: the screen mode, the CD+G due
// now, the scale and the fit of the picture, the fades, the composition and the overlays.
#include <gtest/gtest.h>

#include <random>

#include "engine/kscreen/kscreenassets.h"
#include "engine/kscreen/screenrules.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/gfx/stretch.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace screentest {
namespace {

using zel::KaraokeScreen;

// A disc that fills its screen with colour 1 (pure red) and draws a few tiles in colour 2.
zeltest::CdgStream redScreen(int blankPackets = 0) {
  zeltest::CdgStream s;
  s.loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF});
  s.memoryPreset(1);
  for (int col = 10; col < 20; ++col) s.solidTile(2, 5, col);
  s.empty(blankPackets);
  return s;
}

int32_t modeChanges(FakePorts& p, intptr_t from, intptr_t to) {
  int32_t n = 0;
  for (auto& [msg, w, l] : p.take(ZM_KSCREEN_MODE)) n += (w == from && l == to) ? 1 : 0;
  return n;
}

TEST_F(ScreenTest, ACdgLineIsKaraokeAndTenMissesLaterTheScreenStandsBy) {
  TestLine line;
  line.withCdg(redScreen(3000)).at(5);
  screen->setPendingLine(&line.rec);
  frames(1);
  EXPECT_EQ(screen->mode(), 1);
  EXPECT_EQ(modeChanges(ports, 0, 1), 1);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 0);  // cleared after the frame

  line.rec.state = 1;  // stopped
  for (int i = 1; i <= KaraokeScreen::kMissesBeforeStandby; ++i) {
    frames(1);
    EXPECT_EQ(screen->mode(), 1) << "miss " << i;
  }
  EXPECT_EQ(screen->screenLine(), &line.rec);
  frames(1);
  EXPECT_EQ(screen->mode(), 0);
  EXPECT_EQ(screen->screenLine(), nullptr);
  EXPECT_EQ(modeChanges(ports, 1, 0), 1);
}

TEST_F(ScreenTest, AVideoLineOnTheTvIsModeTwoAndACdgLineTakesTheVideoOff) {
  TestLine video(3);
  video.rec.fileType = 5;
  ports.states[3] = 3;  // playing
  zel::videoRouting().tvRequestSlot = 3;
  screen->setPendingLine(&video.rec);
  frames(1);
  EXPECT_EQ(screen->mode(), 2);
  EXPECT_EQ(zel::videoRouting().tvSlot.load(), 3);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 71", "copy 3"}));
  // The media player draws the picture; the screen hands it the overlay.
  ASSERT_TRUE(ports.lastFade.layerFrame);
  EXPECT_EQ(ports.lastFade.layerWidth, 960);
  EXPECT_EQ(ports.lastFade.tvDest, (plat::media::Rect{0, 0, 960, 540}));

  TestLine karaoke;
  karaoke.withCdg(redScreen(3000)).at(5);
  screen->setPendingLine(&karaoke.rec);
  ports.calls.clear();
  frames(1);
  EXPECT_EQ(screen->mode(), 1);
  EXPECT_EQ(zel::videoRouting().tvSlot.load(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 0"}));
}

TEST(ScreenRules, CdgTargetIsEightyPacketsBehindTheSound) {
  struct {
    int64_t played;
    int32_t sync, target;
  } cases[] = {{0, 0, 0},           {147 * 80, 0, 0},        {147 * 81, 0, 1},
               {441000, 0, 2920},   {441000, 600, 3520},     {441000, -3000, 0},
               {147 * 80 + 146, 0, 0}};
  for (auto& c : cases) EXPECT_EQ(zel::cdgTargetPacket(c.played, c.sync), c.target) << c.played;
}

TEST_F(ScreenTest, TheLineIsDecodedUpToThePacketDueNow) {
  screen->setPendingBackground(u"COLOR");
  frames(6);  // the layout's background made (a new background restarts the decoder)
  TestLine line;
  line.withCdg(redScreen(5000)).at(10);
  screen->setPendingLine(&line.rec);
  frames(1);  // a new line restarts the decoder at packet 0
  EXPECT_EQ(line.rec.karaokePosition, 0);
  frames(1);
  EXPECT_EQ(line.rec.karaokePosition, 2920);
  EXPECT_EQ(line.rec.timeLeft, 170 * 100);  // the position was refreshed from the slot
  screen->setSyncOffset(600);
  frames(1);
  EXPECT_EQ(line.rec.karaokePosition, 3520);
  EXPECT_EQ(screen->cdgPacket(), 3520);
}

TEST(ScreenRules, ScaleByWindowHeightAndRenderLimit) {
  struct {
    int height, limit, scale;
  } cases[] = {{540, 0, 2},  {541, 0, 3},  {864, 0, 3},  {865, 0, 4},  {1080, 0, 4},
               {1081, 0, 6}, {1500, 0, 6}, {1501, 0, 7}, {1800, 0, 7}, {1801, 0, 8},
               {2160, 0, 8}, {2160, 1, 4}, {2160, 2, 3}, {2160, 3, 2}, {720, 1, 3}};
  for (auto& c : cases)
    EXPECT_EQ(zel::chooseScreenScale(true, c.limit, c.height), c.scale) << c.height << " " << c.limit;
  EXPECT_EQ(zel::chooseScreenScale(false, 0, 2160), 2);
}

TEST(ScreenRules, TheLargestSixteenByNineRectangleCentred) {
  struct {
    QSize client;
    bool preview;
    int overscan, monitors;
    QRect rect;
  } cases[] = {
      {{1366, 768}, false, 0, 1, {0, 0, 1365, 768}},
      {{1920, 1080}, false, 10, 1, {0, 0, 1920, 1080}},  // one monitor: no overscan
      {{1920, 1080}, false, 10, 2, {96, 54, 1728, 972}},
      {{1920, 1200}, false, 0, 2, {0, 60, 1920, 1080}},
      {{390, 220}, true, 10, 2, {0, 0, 390, 220}},  // the preview window is filled whole
      {{}, false, 0, 1, {0, 0, 1920, 1080}},
  };
  for (auto& c : cases)
    EXPECT_EQ(zel::fitTvOutputRect(c.client, c.preview, c.overscan, c.monitors), c.rect)
        << c.client.width() << "x" << c.client.height();
}

TEST_F(ScreenTest, A1366By768WindowGetsA1440By810FrameFittedAndCentred) {
  ports.sizes[kTv] = {1366, 768};
  frames(1);
  EXPECT_EQ(screen->scale(), 3);
  EXPECT_EQ(screen->outputFrame().width(), 1440);
  EXPECT_EQ(screen->outputFrame().height(), 810);
  EXPECT_EQ(screen->layerFrame().height(), 810 + 12);
  EXPECT_EQ(screen->outputRect(), QRect(0, 0, 1365, 768));
  const QImage& tv = ports.frames[kTv];
  ASSERT_EQ(tv.size(), QSize(1366, 768));
  EXPECT_EQ(tv.pixel(1365, 300) & 0xFFFFFF, 0u);  // the bar beside the picture is black
}

TEST(ScreenRules, CompositionLayerBackgroundAndEmptyColour) {
  const uint32_t layer[4] = {0x00ABCDEF, 0, 0, 0xFF000000};  // the last is 0 in its colour bits
  const uint32_t bg[4] = {0x112233, 0xC86432, 0, 0};
  auto run = [&](bool withBg, bool crop, int level) {
    zel::ComposeInput in;
    in.layer = layer;
    in.background = withBg ? bg : nullptr;
    in.crop = crop;
    in.emptyRgb = 0x646464;
    in.level = level;
    std::vector<uint32_t> out(4);
    zel::composeOutput(in, out.data(), 4, 4, 1);
    for (uint32_t& v : out) v &= 0xFFFFFF;
    return out;
  };
  EXPECT_EQ(run(true, false, 100), (std::vector<uint32_t>{0xABCDEF, 0xC86432, 0x646464, 0x646464}));
  EXPECT_EQ(run(true, false, 50), (std::vector<uint32_t>{0xABCDEF, 0x643219, 0x323232, 0x323232}));
  // Cropped, the background is there everywhere, also where it is black.
  EXPECT_EQ(run(true, true, 50), (std::vector<uint32_t>{0xABCDEF, 0x643219, 0, 0}));
  EXPECT_EQ(run(false, true, 40), (std::vector<uint32_t>{0xABCDEF, 0x282828, 0x282828, 0x282828}));
}

TEST(ScreenRules, TheFastCompositionMatchesThePlainOne) {
  std::mt19937 rng(5);
  constexpr int w = 37, h = 3;  // not a multiple of the vector width
  std::vector<uint32_t> layer(w * h), bg(w * h), fast(w * h), plain(w * h);
  for (int level = 0; level <= 100; ++level) {
    for (size_t i = 0; i < layer.size(); ++i) {
      layer[i] = rng() % 3 == 0 ? rng() : 0;
      bg[i] = rng() % 4 == 0 ? 0 : rng();
    }
    for (bool crop : {false, true}) {
      zel::ComposeInput in{layer.data(), w, bg.data(), w, crop, static_cast<uint32_t>(rng() & 0xFFFFFF), level};
      zel::composeOutput(in, fast.data(), w, w, h);
      zel::composeOutputPlain(in, plain.data(), w, w, h);
      ASSERT_EQ(fast, plain) << "level " << level;
    }
  }
  // Every channel value at every level, through the division the fast form replaces.
  std::vector<uint32_t> grey(256), none(256, 0), a(256), b(256);
  for (uint32_t c = 0; c < 256; ++c) grey[c] = c << 16 | c << 8 | c;
  for (int level = 0; level <= 100; ++level) {
    zel::ComposeInput in{none.data(), 256, grey.data(), 256, true, 0, level};
    zel::composeOutput(in, a.data(), 256, 256, 1);
    zel::composeOutputPlain(in, b.data(), 256, 256, 1);
    ASSERT_EQ(a, b) << "level " << level;
  }
}

TEST(ScreenRules, BrightnessRampsBehindTheLyrics) {
  struct {
    int32_t karaoke, level, dim;
    int64_t elapsed;
    int32_t next;
  } cases[] = {
      {0, 40, 40, 0, 40},    {0, 40, 40, 300, 50},  {0, 40, 40, 1800, 100}, {0, 55, 40, 5000, 100},
      {0, 100, 40, 10, 100}, {1, 100, 40, 0, 100},  {1, 100, 40, 1000, 50}, {1, 100, 40, 1300, 40},
      {1, 100, 40, 2500, 40}, {1, 40, 40, 0, 40},   {1, 100, 0, 2001, 0},  {1, 30, 40, 1900, 40},
  };
  for (auto& c : cases)
    EXPECT_EQ(zel::pictureFadeLevel(c.karaoke, c.level, c.dim, c.elapsed), c.next)
        << c.karaoke << " " << c.level << " " << c.elapsed;
}

TEST_F(ScreenTest, TheBackgroundDimsWhileTheLyricsShowAndBrightensAfter) {
  const uint32_t fill = plat::rgbFromColorRef(static_cast<uint32_t>(ports.layoutRecord.fillColour));
  auto pixel = [&] { return outputAt(20, 200); };  // left of the lyrics, below the header
  screen->setPendingBackground(u"COLOR");  // what a layout load asks for
  frames(6, 100);
  EXPECT_EQ(pixel(), fill);
  TestLine line;
  line.withCdg(redScreen(40000)).at(5);
  screen->setPendingLine(&line.rec);
  frames(1, 100);
  const int64_t start = ports.now;
  ports.now = start + 1000;
  screen->frame();
  EXPECT_EQ(zel::videoRouting().videoFadeLevel.load(), 50);
  EXPECT_EQ(pixel(), zel::scaleRgb(fill, 50));
  ports.now = start + 2100;
  screen->frame();
  EXPECT_EQ(zel::videoRouting().videoFadeLevel.load(), 40);
  // The song ends: back up by 1 % every 30 ms once the screen stands by.
  screen->setPendingLine(nullptr);
  frames(1, 10);
  ports.now += 300;
  screen->frame();
  EXPECT_EQ(zel::videoRouting().videoFadeLevel.load(), 50);
  EXPECT_EQ(pixel(), zel::scaleRgb(fill, 50));
}

TEST_F(ScreenTest, TheLyricsStayThroughARedrawOfEveryOverlay) {
  ports.layoutRecord.lyricsBackground = 0;  // opaque: the disc's red fills the area
  TestLine line;
  line.withCdg(redScreen(3000)).at(5);
  screen->setPendingLine(&line.rec);
  frames(3);
  const int s = screen->scale();
  // Inside the CD+G area, where the disc filled its screen with red.
  auto lyrics = [&] { return layerAt(200 * s, 150 * s); };
  ASSERT_NE(lyrics(), 0u);
  zel::screenSignals().videoPlayState = 19;  // a pause: every overlay is drawn again
  frames(1);
  EXPECT_NE(lyrics(), 0u);
}

TEST_F(ScreenTest, OverlaysReportWhatTheyDrew) {
  frames(2);
  zel::screenSignals().videoPlayState = 0;
  EXPECT_EQ(screen->composeOverlays(true), 2);
  EXPECT_EQ(screen->composeOverlays(false), 0);  // nothing changed
  ports.layoutRecord.captionColour[0] = 0x0000FF;
  EXPECT_EQ(screen->composeOverlays(false), 1);  // the captions changed: all drawn again
  ports.settings.showTestPattern = 1;
  EXPECT_EQ(screen->composeOverlays(false), 1);
  ports.settings.showTestPattern = 0;
  ports.settings.noOverlayOnKaraoke = 1;
  TestLine line;
  line.withCdg(redScreen(3000)).at(5);
  screen->setPendingLine(&line.rec);
  frames(1);
  EXPECT_EQ(screen->composeOverlays(true), 0);
}

TEST_F(ScreenTest, TheSyncIconShowsWhileTheVideoDrifts) {
  TestLine video(3);
  video.rec.fileType = 5;
  ports.states[3] = 3;
  zel::videoRouting().tvRequestSlot = 3;
  screen->setPendingLine(&video.rec);
  plat::makeDirectories(ports.program + "/assets");
  zel::writeKScreenAssets(ports.program + "/assets", nullptr);
  frames(2);
  const int s = screen->scale();
  EXPECT_EQ(layerAt(6 * s, 6 * s), 0u);
  ports.drift = 150;
  frames(1);
  EXPECT_NE(layerAt(6 * s, 6 * s), 0u);
  ports.drift = -20;
  frames(1);
  EXPECT_EQ(layerAt(6 * s, 6 * s), 0u);
}

TEST_F(ScreenTest, TheOverscanTestScreenReplacesThePicture) {
  ports.settings.showTestPattern = 1;
  frames(1);
  const int s = screen->scale();
  // The top-left bar: white edges, blue inside, slanting inwards.
  const int w = 480 * s, h = 270 * s;
  EXPECT_EQ(layerAt(10 * s, 0), 0xFFFFFFu);
  EXPECT_EQ(layerAt(10 * s, 2 * s), 0x0000C0u);
  EXPECT_EQ(layerAt(2 * s, 10 * s), 0x0000C0u);
  EXPECT_EQ(layerAt(w - 1 - 2 * s, 10 * s), 0x00C000u);
  EXPECT_EQ(layerAt(2 * s, h - 1 - 10 * s), 0xC00000u);
  EXPECT_EQ(layerAt(w - 1 - 2 * s, h - 1 - 10 * s), 0xC0C000u);
  EXPECT_EQ(layerAt(2 * s + 31 * s, 2 * s), 0xFFFFFFu);  // the far end of a bar is white
  EXPECT_EQ(layerAt(2 * s + 30 * s, 2 * s), 0x0000C0u);
  EXPECT_EQ(layerAt(240 * s, 10 * s + 1), 0xFFFFFFu);  // the circle's top
  EXPECT_EQ(ports.videoSettingsStored, 1);
  frames(1);
  EXPECT_EQ(layerAt(10 * s, 2 * s), 0x0000C0u);  // not drawn over by the overlays
}

// What a window should show of the frame, made from scratch: the layer over the background (or
// the empty area's colour) at the fade level, stretched whole into the window's size.
class WholePictureTest : public ScreenTest {
 protected:
  plat::Surface composedFromScratch() {
    const plat::Surface& layer = screen->layerFrame();
    const int s = screen->scale();
    plat::Surface out(480 * s, 270 * s);
    zel::ComposeInput in;
    in.layer = layer.row(0);
    in.layerStride = layer.image().bytesPerLine() / 4;
    if (const plat::Surface* b = screen->backgroundFrame()) {
      in.background = b->row(0);
      in.backgroundStride = b->image().bytesPerLine() / 4;
    }
    const KScreenLayout& l = ports.layoutRecord;
    in.crop = l.cropBackground != 0;
    in.emptyRgb = static_cast<uint32_t>(l.emptyColour[0]) << 16 |
                  static_cast<uint32_t>(l.emptyColour[1]) << 8 | static_cast<uint32_t>(l.emptyColour[2]);
    in.level = zel::videoRouting().videoFadeLevel.load();
    zel::composeOutputPlain(in, out.row(0), out.image().bytesPerLine() / 4, out.width(), out.height());
    return out;
  }
  // The window's last picture is the whole picture of this frame.
  void expectWhole(ZelWindow w, const QRect& at, const char* when) {
    const plat::Surface output = composedFromScratch();
    ASSERT_TRUE(output.image() == screen->outputFrame().image()) << when << ": the output";
    const QSize size = ports.sizes[w];
    plat::Surface want(size.width(), size.height());
    want.fill(0);
    plat::stretchBicubic(want, at, output, output.rect());
    EXPECT_TRUE(ports.frames[w] == want.image()) << when << ": window " << w;
  }
  void expectBoth(const char* when) {
    expectWhole(kTv, screen->outputRect(), when);
    expectWhole(kPreview, QRect(QPoint(0, 0), ports.sizes[kPreview]), when);
  }
  int presents() { return ports.presents[kTv] + ports.presents[kPreview]; }
};

TEST_F(WholePictureTest, TheWindowsShowTheWholePictureAndNothingNewWhenNothingChanged) {
  ports.sizes[kTv] = {1366, 768};  // stretched into the TV too, between bars
  screen->setPendingBackground(u"COLOR");
  frames(6, 100);
  expectBoth("the background");
  // A disc that draws a tile here and there all through the song.
  zeltest::CdgStream disc;
  disc.loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF});
  disc.memoryPreset(1);
  std::mt19937 rng(3);
  for (int i = 0; i < 400; ++i) {
    disc.solidTile(2 + static_cast<int>(rng() % 6), static_cast<int>(rng() % 18),
                   static_cast<int>(rng() % 50));
    disc.empty(static_cast<int>(rng() % 40));
  }
  disc.empty(20000);
  TestLine line;
  line.withCdg(disc).at(1);
  screen->setPendingLine(&line.rec);
  for (int i = 0; i < 30; ++i) {
    line.at(1 + i * 0.1);  // the lyrics go on and the picture dims behind them
    frames(1, 100);
    expectBoth(("playing, frame " + std::to_string(i)).c_str());
  }
  // Once dimmed, the lyrics' tiles reach the windows as changed areas a fraction of the picture.
  for (auto& [w, areas] : ports.changedAreas) areas.clear();
  for (int i = 0; i < 60; ++i) {
    line.at(4 + i * 0.015);
    frames(1, 15);
    expectBoth(("lyrics, frame " + std::to_string(i)).c_str());
  }
  for (ZelWindow w : {kTv, kPreview}) {
    const std::vector<QRect>& areas = ports.changedAreas[w];
    EXPECT_GE(areas.size(), 5u) << "window " << w;
    double handed = 0;
    for (const QRect& a : areas) handed += static_cast<double>(a.width()) * a.height();
    const QSize size = ports.sizes[w];
    EXPECT_LT(handed, 0.2 * static_cast<double>(areas.size()) * size.width() * size.height())
        << "window " << w;
  }
  // The song holds still: nothing is drawn, nothing handed over.
  int before = presents();
  frames(10, 100);
  EXPECT_EQ(presents(), before);

  // Shown again, resized, or drawn into by the preview monitor: a window gets the whole picture.
  ports.shown[kTv] = false;
  frames(1);
  ports.shown[kTv] = true;
  ports.frames[kTv] = QImage();
  frames(1);
  expectBoth("the TV shown again");
  ports.sizes[kPreview] = {300, 170};
  frames(1);
  expectBoth("the preview resized");
  screen->setPreviewLineShown(true);
  ports.frames[kPreview] = QImage();
  frames(1);
  EXPECT_TRUE(ports.frames[kPreview].isNull());
  screen->setPreviewLineShown(false);
  frames(1);
  expectBoth("the preview given back");

  // The song ends: the screen brightens into standby, then rests.
  screen->setPendingLine(nullptr);
  frames(25, 100);
  expectBoth("standing by");
  before = presents();
  frames(10, 100);
  EXPECT_EQ(presents(), before);
}

// A frame's own marks (new packets decoded, the lyrics redrawn, the overlays drawn again) are
// read and cleared by that frame: they wake neither screen thread.
TEST_F(ScreenTest, FramesThatDrawLyricsWakeNoThread) {
  zeltest::CdgStream disc;
  disc.loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF});
  disc.memoryPreset(1);
  for (int i = 0; i < 300; ++i) disc.solidTile(2 + i % 6, i % 18, (i * 7) % 50).empty(3);
  disc.empty(20000);
  TestLine line;
  line.withCdg(disc).at(1);
  screen->setPendingLine(&line.rec);
  frames(8);  // the line taken and its background made
  const uint64_t before = zel::screenWake().notifies();
  const int32_t packet = screen->cdgPacket();
  for (int i = 0; i < 40; ++i) {
    line.at(1 + i * 0.015);
    frames(1);
  }
  EXPECT_EQ(screen->mode(), 1);
  EXPECT_GT(screen->cdgPacket(), packet);  // the lyrics went on
  EXPECT_EQ(zel::screenWake().notifies(), before);
  // Another thread's mark still wakes them.
  zel::screenSignals().screenDirty.fetch_add(1);
  EXPECT_EQ(zel::screenWake().notifies(), before + 1);
}

TEST_F(ScreenTest, NoFrameBeforeTheProgramsRecordsAreKnown) {
  ports.recordsKnown = false;
  EXPECT_EQ(screen->frame(), -1);
  EXPECT_TRUE(screen->layerFrame().isNull());
  ports.recordsKnown = true;
  EXPECT_GT(screen->frame(), 0);
  EXPECT_EQ(screen->layerFrame().width(), 960);
}

}  // namespace
}  // namespace screentest
