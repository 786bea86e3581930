// What stands behind the karaoke picture, where line videos go, the TV picture in the preview
// window, and the preview monitor.
#include <gtest/gtest.h>

#include "engine/kscreen/screenrules.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/gfx/imagedecode.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace screentest {
namespace {

using zel::KaraokeScreen;

// A failed ASSERT leaves only this helper; the calling test carries on and fails at its own
// checks.
void writePng(const std::string& path, const QImage& img) {
  std::vector<uint8_t> png;
  ASSERT_TRUE(plat::encodePng(img, png));
  ASSERT_TRUE(plat::writeFileAtomic(path, std::span<const uint8_t>(png), 0644));
}

class BackgroundTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    plat::makeDirectories(ports.data + "/Backgrounds/custom", 0755);
    frames(3);  // surfaces made, the first background rules run
    // The layout stores colours with red in the lowest byte, while image pixels have it above
    // green and blue. The conversion swaps them, and the top byte makes the colour opaque as the
    // frame's pixels are.
    fill = 0xFF000000u | plat::rgbFromColorRef(static_cast<uint32_t>(ports.layoutRecord.fillColour));
  }
  // Without a frame the result has a zero top byte, so it cannot be mistaken for an opaque pixel.
  uint32_t bgAt(int x, int y) const {
    const plat::Surface* b = screen->backgroundFrame();
    return b ? b->image().pixel(x, y) : 0xDEADu;
  }
  uint32_t fill = 0;
};

TEST_F(BackgroundTest, BackgroundSpecs) {
  zeltest::writeFile(ports.data + "/Backgrounds/custom/COLOR", "x");
  struct {
    const char16_t* background;
    bool frame;
    const char16_t* current;
  } cases[] = {
      {u"", false, u""},
      {u"COLOR", true, u"COLOR"},                // no such picture: the fill colour
      {u"missing.jpg", true, u"missing.jpg"},    // the same
      {u"old\\COLOR", false, u""},               // a colour key whose file is gone: nothing
      {u"custom\\COLOR", true, u"custom\\COLOR"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(plat::utf16ToUtf8(c.background));
    screen->loadBackground(c.background);
    EXPECT_EQ(screen->backgroundFrame() != nullptr, c.frame);
    // A key that shows nothing also leaves the current name empty, whereas a missing picture keeps
    // its name and gets the fill colour.
    EXPECT_EQ(screen->currentBackground(), c.current);
    if (c.frame) {
      EXPECT_EQ(bgAt(100, 100), fill);
    }
    EXPECT_NE(zel::screenSignals().screenRebuild.load(), 0);
  }
}

TEST_F(BackgroundTest, ACollageWithoutSavedSingersKeepsTheBackgroundNamed) {
  screen->loadBackground(u"COLOR");
  screen->loadBackground(u"@1");
  ASSERT_NE(screen->backgroundFrame(), nullptr);
  EXPECT_EQ(bgAt(100, 100) & 0xFFFFFF, 0u);  // an empty frame
  // The frame was replaced but the name was not, so the screen still counts COLOR as its
  // background.
  EXPECT_EQ(screen->currentBackground(), u"COLOR");
  // Cropped, the empty frame shows black; fitted, the empty area's colour.
  frames(1);
  EXPECT_EQ(outputAt(20, 200), 0u);
  // Index 0 is the red part, hence 0x330000 below.
  ports.layoutRecord.emptyColour[0] = 0x33;
  ports.layoutRecord.cropBackground = 0;
  frames(1);  // a new crop setting makes the background named again
  // The frame before this reloaded the background by its name and so overwrote the empty one; it
  // has to be made again before the fitted output can be checked.
  screen->loadBackground(u"@1");
  frames(1);
  EXPECT_EQ(outputAt(20, 200), 0x330000u);
}

TEST_F(BackgroundTest, APictureKeepsItsBlackVisibleAndFitsOrFills) {
  // 64 x 36 has the proportions of the 960 x 540 frame, so nothing is cut and the colour edge at x
  // = 32 lands at 480.
  QImage img(64, 36, QImage::Format_RGB32);
  img.fill(0xFF000000u);  // black
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 36; ++y) img.setPixel(x, y, 0xFFFF0000u);
  writePng(ports.data + "/Backgrounds/half.png", img);
  screen->loadBackground(u"half.png");
  EXPECT_EQ(bgAt(100, 270) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(bgAt(900, 270) & 0xFFFFFF, 0x010101u);  // never 0, which would show the empty colour

  // A 4:3 picture fitted: bars of the fill colour left and right.
  QImage square(40, 30, QImage::Format_RGB32);
  square.fill(0xFF00FF00u);
  writePng(ports.data + "/Backgrounds/square.png", square);
  ports.layoutRecord.cropBackground = 0;
  screen->loadBackground(u"square.png");
  // Fitted to a height of 540, a 4:3 picture is 720 wide, which leaves 120 on each side; x = 50
  // lies in the left bar.
  EXPECT_EQ(bgAt(50, 270), fill);
  EXPECT_EQ(bgAt(480, 270) & 0xFFFFFF, 0x00FF00u);
}

TEST(ScreenRules, BackgroundPicturesCroppedOrFitted) {
  struct {
    int w, h;
    bool crop;
    QRect source, target;
  } cases[] = {
      {400, 300, true, {0, 37, 400, 226}, {0, 0, 960, 540}},
      {400, 300, false, {0, 0, 400, 300}, {120, 0, 720, 540}},
      {2100, 900, true, {250, 0, 1600, 900}, {0, 0, 960, 540}},
      {2100, 900, false, {0, 0, 2100, 900}, {0, 64, 960, 412}},
      {1920, 1080, false, {0, 0, 1920, 1080}, {0, 0, 960, 540}},
  };
  for (auto& c : cases) {
    // Cropping cuts the source, fitting shrinks the target. For 2100 x 900 cropped, 900 rows need
    // 1600 columns, so (2100 - 1600) / 2 = 250 go on each side. Fitted, the height is 960 * 900 /
    // 2100 = 411.4, which becomes 412 and starts at (540 - 412) / 2 = 64. For 400 x 300 cropped,
    // 225 rows become 226, starting at 37.
    const zel::PicturePlacement p = zel::placeBackgroundPicture(c.w, c.h, 960, 540, c.crop);
    EXPECT_EQ(p.source, c.source) << c.w << "x" << c.h << " " << c.crop;
    EXPECT_EQ(p.target, c.target) << c.w << "x" << c.h << " " << c.crop;
  }
}

TEST_F(BackgroundTest, AVideoBackgroundPlaysOnTheKaraokeWindowUntilReplaced) {
  screen->setKaraokeWindow(kKaraokeWindow);
  // Drops the calls made while the fixture was set up, so that the count below covers this load
  // alone.
  ports.calls.clear();
  screen->loadBackground(u"custom\\loop.mp4");
  EXPECT_TRUE(screen->backgroundVideoOn());
  ASSERT_EQ(ports.calls.size(), 1u);
  EXPECT_EQ(ports.calls[0], "open background 73 " + ports.data + "/Backgrounds/custom/loop.mp4");
  screen->loadBackground(u"COLOR");
  EXPECT_FALSE(screen->backgroundVideoOn());
  EXPECT_EQ(ports.calls.back(), "close background");
}

TEST_F(BackgroundTest, TheBackgroundRulesInTheirOrder) {
  // A background asked for while a line sings is taken once.
  screen->setPendingBackground(u"COLOR");
  screen->selectBackground(0);
  EXPECT_EQ(screen->currentBackground(), u"COLOR");
  // Taking the request empties it; otherwise the next pass would load the same background again.
  EXPECT_EQ(screen->pendingBackground(), u"");
  // A new fill colour makes the background again.
  ports.layoutRecord.fillColour = 0x00112233;
  screen->selectBackground(0);
  // 0x00112233 has its red, 0x33, in the lowest byte, so the pixel reads 0xFF332211.
  EXPECT_EQ(bgAt(5, 5), 0xFF332211u);
  // With a video background a new fill colour alone changes nothing.
  screen->loadBackground(u"custom\\loop.mp4");
  ports.calls.clear();
  ports.layoutRecord.fillColour = 0x00445566;
  screen->selectBackground(0);
  EXPECT_TRUE(screen->backgroundVideoOn());
  EXPECT_EQ(screen->currentBackground(), u"custom\\loop.mp4");
  // An empty call list shows that the video was neither closed nor opened again.
  EXPECT_TRUE(ports.calls.empty());
}

TEST_F(BackgroundTest, TheSingersProfilePictureWhileTheySing) {
  ports.layoutRecord.profilePictureWhenSinging = 1;
  QImage face(32, 18, QImage::Format_RGB32);
  face.fill(0xFF0000FFu);
  const std::string picture = dir.file("ann.png");
  writePng(picture, face);
  // The screen finds the picture by the singer's name. Bo gets no entry, which is what sends the
  // second line back to the layout's background.
  ports.pictures[u"Ann"] = plat::utf8ToUtf16(picture);
  TestLine line;
  line.withCdg(zeltest::CdgStream().memoryPreset(1).empty(3000)).singer(u"Ann").at(3);
  screen->setPendingLine(&line.rec);
  frames(3);
  // The picture's full path serves as the background's name while the singer is on.
  EXPECT_EQ(screen->currentBackground(), plat::utf8ToUtf16(picture));
  EXPECT_EQ(bgAt(480, 270) & 0xFFFFFF, 0x0000FFu);
  // The next singer has no picture: the layout's own background.
  TestLine next(3);
  next.withCdg(zeltest::CdgStream().memoryPreset(1).empty(3000)).singer(u"Bo").at(3);
  screen->setPendingLine(&next.rec);
  frames(3);
  EXPECT_EQ(screen->currentBackground(), u"COLOR");
}

// Counts how often a collage is asked for and paints a plain colour that can be recognised in the
// background frame. Returning true reports a collage made, and @1 then becomes the current
// background.
struct Collage : zel::ScreenElements {
  int made = 0;
  bool drawCollage(plat::Surface& frame, int maxSingers) override {
    EXPECT_EQ(maxSingers, 50);
    ++made;
    frame.fill(0x123456);
    return true;
  }
};

TEST_F(BackgroundTest, ANewCollageOnceTheLyricsEnd) {
  auto collage = std::make_shared<Collage>();
  screen->setElements(collage);
  // The layout names the collage as well, because the background rules go back to the layout's own
  // choice when a line brings none.
  plat::copyToField(ports.layoutRecord.background, 80, u"@1");
  screen->loadBackground(u"@1");
  EXPECT_EQ(collage->made, 1);
  EXPECT_EQ(screen->currentBackground(), u"@1");
  EXPECT_EQ(bgAt(10, 10), 0xFF123456u);
  TestLine line;
  line.withCdg(zeltest::CdgStream().memoryPreset(1).empty(2000)).at(3);
  screen->setPendingLine(&line.rec);
  // Loading the background has raised this signal; clearing it lets the frames below start without
  // that request.
  zel::screenSignals().screenRebuild = 0;
  frames(2);  // karaoke: the fade goes down, the collage stays
  EXPECT_EQ(collage->made, 1);
  // With no line left the lyrics are over, and within the next three frames the collage is made
  // exactly once more.
  screen->setPendingLine(nullptr);
  frames(3);
  EXPECT_EQ(collage->made, 2);
}

// --- routing ---

class RoutingTest : public BackgroundTest {
 protected:
  // A background video is playing from the start, so every move of a line video onto or off the TV
  // shows as a stop or start of it. The calls of the setup are dropped.
  void SetUp() override {
    BackgroundTest::SetUp();
    screen->setKaraokeWindow(kKaraokeWindow);
    screen->loadBackground(u"custom\\loop.mp4");  // a background video plays
    ports.calls.clear();
  }
  // The tests write the request slots and read tvSlot and previewSlot for the outcome. In both, -1
  // means none.
  zel::VideoRouting& r = zel::videoRouting();
};

TEST_F(RoutingTest, LineVideosMoveBetweenTheTvAndThePreview) {
  ports.states[3] = 3;
  r.tvRequestSlot = 3;
  screen->routeTvVideo();
  EXPECT_EQ(r.tvSlot.load(), 3);
  EXPECT_EQ(r.tvRequestSlot.load(), -1);
  // A recorded window call names the slot and then the window: 71 is the TV's, 72 the preview's,
  // and 0 takes the video off. The background is stopped only after the line video has its window.
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 71", "stop background"}));

  ports.calls.clear();
  r.tvRequestSlot = 3;  // already there: dropped
  screen->routeTvVideo();
  EXPECT_EQ(r.tvRequestSlot.load(), -1);
  EXPECT_TRUE(ports.calls.empty());

  r.previewRequestSlot = 3;  // cued: into the preview, the background comes back on the TV
  screen->routeTvVideo();
  EXPECT_EQ(r.previewSlot.load(), 3);
  EXPECT_EQ(r.tvSlot.load(), -1);
  EXPECT_EQ(ports.calls,
            (std::vector<std::string>{"caption 3", "start background", "window 3 72"}));
  // The message carries 1 when a video has the preview and 0 when it is empty again. The preview
  // monitor further down sends 2 for a CD+G line.
  EXPECT_EQ(ports.take(ZM_PREVIEW_STATE).back(), std::make_tuple(uint32_t{ZM_PREVIEW_STATE}, intptr_t{1}, intptr_t{0}));

  ports.calls.clear();
  r.tvRequestSlot = 3;  // and back onto the TV
  screen->routeTvVideo();
  EXPECT_EQ(r.tvSlot.load(), 3);
  EXPECT_EQ(r.previewSlot.load(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 71", "stop background"}));
  EXPECT_EQ(ports.take(ZM_PREVIEW_STATE).back(), std::make_tuple(uint32_t{ZM_PREVIEW_STATE}, intptr_t{0}, intptr_t{0}));

  ports.calls.clear();
  // Negative requests take a video off: -3 at once, although slot 3 is still playing, and -2 once
  // it has stopped.
  r.tvRequestSlot = -3;  // a CD+G line came on: off at once, the background plays again
  screen->routeTvVideo();
  EXPECT_EQ(r.tvSlot.load(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 0", "start background"}));
}

TEST_F(RoutingTest, AStopRequestWaitsForTheVideoToStop) {
  ports.states[4] = 3;
  r.tvRequestSlot = 4;
  screen->routeTvVideo();
  ports.calls.clear();
  r.tvRequestSlot = -2;
  screen->routeTvVideo();
  EXPECT_EQ(r.tvSlot.load(), 4);
  // The video still plays, so nothing happens yet, but the request stays: the next pass acts on it
  // without being asked again.
  EXPECT_TRUE(ports.calls.empty());
  ports.states[4] = 5;  // stopped
  screen->routeTvVideo();
  EXPECT_EQ(r.tvSlot.load(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 4 0", "start background"}));
}

TEST_F(RoutingTest, AVideoNotYetPlayingShowsItsCaptionInThePreview) {
  ports.states[5] = 2;  // opened, not playing
  r.previewRequestSlot = 5;
  screen->routeTvVideo();
  // Only the caption is shown so far. The request stays open, and the pass after the video starts
  // playing gives it the preview window.
  EXPECT_EQ(r.previewSlot.load(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"caption 5"}));
  ports.states[5] = 3;
  ports.calls.clear();
  screen->routeTvVideo();
  EXPECT_EQ(r.previewSlot.load(), 5);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"caption 5", "window 5 72"}));
}

TEST_F(RoutingTest, TheTvPictureGoesIntoThePreviewWindowAndBack) {
  ports.states[3] = 3;
  r.tvRequestSlot = 3;
  screen->routeTvVideo();
  ports.calls.clear();
  // 0 asks for the TV picture in the preview window and 1 for its return; -1 means that no request
  // is left. The TV window is remembered in between, so the way back knows where to go.
  screen->setFullScreenRequest(0);
  screen->applyFullScreenRequest();
  EXPECT_EQ(r.tvWindow.load(), kPreview);
  EXPECT_EQ(screen->savedTvWindow(), kTv);
  EXPECT_EQ(screen->fullScreenRequest(), -1);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 72"}));
  ports.calls.clear();
  screen->setFullScreenRequest(1);
  screen->applyFullScreenRequest();
  EXPECT_EQ(r.tvWindow.load(), kTv);
  EXPECT_EQ(ports.calls, (std::vector<std::string>{"window 3 71"}));
}

TEST_F(BackgroundTest, WhileTheKaraokeWindowIsParkedThePreviewShowsTheWholePicture) {
  screen->setFullScreenRequest(0);
  // The count before parking shows that the TV window gets no picture meanwhile, and exactly one
  // in the first frame after the return.
  const int before = ports.presents[kTv];
  frames(1);
  EXPECT_EQ(zel::videoRouting().tvWindow.load(), kPreview);
  EXPECT_EQ(screen->outputRect(), QRect(0, 0, 390, 220));
  EXPECT_EQ(ports.frames[kPreview].size(), QSize(390, 220));
  EXPECT_EQ(ports.presents[kTv], before);
  screen->setFullScreenRequest(1);
  frames(1);
  EXPECT_EQ(ports.presents[kTv], before + 1);
}

// --- the preview monitor ---

TEST_F(ScreenTest, ACuedCdgLineInThePreviewLetGoAfterFourMisses) {
  zel::PreviewMonitor monitor(*screen, ports);
  TestLine line;
  line.withCdg(zeltest::CdgStream()
                   .loadTable(false, {0x000, 0x00F, 0, 0, 0, 0, 0, 0})
                   .memoryPreset(1)
                   .empty(3000))
      .at(5);
  line.rec.cue = 1;
  monitor.setPendingLine(&line.rec);
  EXPECT_GT(monitor.pass(), 0);
  EXPECT_EQ(monitor.line(), &line.rec);
  EXPECT_EQ(ports.take(ZM_PREVIEW_STATE).back(), std::make_tuple(uint32_t{ZM_PREVIEW_STATE}, intptr_t{2}, intptr_t{0}));
  // The result depends on what the pass did: 25 after a new picture, 50 when nothing changed, 250
  // with no line left.
  EXPECT_EQ(monitor.pass(), 25);  // the picture changed
  const QImage& shown = ports.frames[kPreview];
  ASSERT_EQ(shown.size(), QSize(390, 220));
  EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0xFFFF00u);          // the yellow frame
  EXPECT_EQ(shown.pixel(20, 100) & 0xFFFFFF, 0u);              // black beside the picture
  const uint32_t blue = zel::convertCdgColour(0x00, 0x0F);
  // The disc's whole screen from (53, 3) to (337, 214): its border, then its visible area.
  EXPECT_EQ(shown.pixel(53, 3) & 0xFFFFFF, 0x010101u);
  EXPECT_EQ(shown.pixel(195, 108) & 0xFFFFFF, blue);
  // Column 337 is already outside the picture, which therefore covers columns 53 to 336.
  EXPECT_EQ(shown.pixel(337, 100) & 0xFFFFFF, 0u);
  EXPECT_EQ(monitor.pass(), 50);

  line.rec.state = 1;  // stopped
  // Each pass over a stopped line counts as a miss. The line is kept through all but the last
  // allowed miss, and the pass after this loop lets it go.
  for (int i = 1; i < zel::PreviewMonitor::kMissesBeforeLetGo; ++i) {
    monitor.pass();
    EXPECT_EQ(monitor.line(), &line.rec) << i;
  }
  // Earlier messages are dropped so that the comparison below proves a single one, sent on letting
  // go.
  ports.posted.clear();
  EXPECT_EQ(monitor.pass(), 250);
  EXPECT_EQ(monitor.line(), nullptr);
  EXPECT_EQ(ports.take(ZM_PREVIEW_STATE), (std::vector<std::tuple<uint32_t, intptr_t, intptr_t>>{
                                              {ZM_PREVIEW_STATE, 0, 0}}));
}

TEST_F(ScreenTest, APreviewLineWaitsWhileAVideoHasThePreview) {
  zel::PreviewMonitor monitor(*screen, ports);
  TestLine line;
  line.withCdg(zeltest::CdgStream().memoryPreset(1)).rec.cue = 1;
  // A video occupies the preview, so the line must wait. It is not lost: once the slot is free,
  // the next pass takes it without a second setPendingLine().
  zel::videoRouting().previewSlot = 4;
  monitor.setPendingLine(&line.rec);
  monitor.pass();
  EXPECT_EQ(monitor.line(), nullptr);
  zel::videoRouting().previewSlot = -1;
  monitor.pass();
  EXPECT_EQ(monitor.line(), &line.rec);
}

}  // namespace
}  // namespace screentest
