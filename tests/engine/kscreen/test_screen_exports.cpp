// The karaoke screen's exports on the engine's own screen, its frames run by the developer tool's
// export on the test's thread (the render threads are not started).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/enginehooks.h"
#include "engine/core/options.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/media/samplegrabber.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "tests/engine/kscreen/screen_fixture.h"

namespace screentest {
namespace {

// Runs the exports against the engine's global objects, which outlive a single test. SetUp and
// TearDown therefore both reset the layouts, the options and the shared screen state, so that no
// test sees what another one left.
class ScreenExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGuiApp();
    zel::engine().resetForTesting();
    zel::KScreenLayouts::global().resetForTesting();
    zel::resetOptionsForTesting();
    resetScreenShared();
    zel::videoRouting().tvWindow = 0;
    zel::videoRouting().previewWindow = 0;
    plat::makeDirectories(program.file("assets"), 0755);
    const KScreenLayout def = zel::defaultKScreenLayout();
    // The file is the layout record byte for byte, and it is in place before the engine is started
    // on this folder.
    zeltest::writeFile(program.file("assets/kscreenlayout.dat"),
                       std::string(reinterpret_cast<const char*>(&def), sizeof def));
    const std::u16string p = plat::utf8ToUtf16(program.path()), d = plat::utf8ToUtf16(data.path());
    ASSERT_EQ(zelInitLine(nullptr, 0, p.c_str(), d.c_str()), 1);
    zel::installEngineHooks();
    char name[1] = {0};
    ASSERT_EQ(zelLoadLayout(name, &layout), 0);
    // The engine keeps a pointer to the fixture's own settings, so a test can change a field and
    // the next call sees it.
    zel::videoRouting().settings = &settings;
    // compose runs the frames on this thread; a running screen thread would make frames of its own
    // in between and take the signals the tests look at.
    ASSERT_FALSE(zel::ScreenThreads::global().running());
  }
  void TearDown() override {
    for (TestLine* l : lines) zel::ScreenThreads::global().releaseLine(&l->rec);
    zelSetKaraoke(nullptr, 0);
    compose(1);
    // The pointer leads into this fixture, so it is dropped before the object goes.
    zel::videoRouting().settings = nullptr;
    zel::KScreenLayouts::global().resetForTesting();
    zel::resetOptionsForTesting();
    resetScreenShared();
  }
  // A failed ASSERT leaves this helper but not the test that called it, which goes on with the old
  // info.
  void compose(int frames) { ASSERT_EQ(zelKScreenCompose(frames, 20, 0, info), 0); }
  // Changes one option by saving a whole snapshot back, so the others keep their values. It takes
  // a plain function pointer, so the lambda passed in cannot capture anything.
  void options(void (*f)(EngineOptions&)) {
    EngineOptions o = zel::optionsSnapshot();
    f(o);
    zel::saveOptions(&o);
  }
  TestLine& track(TestLine& l) {
    lines.push_back(&l);
    return l;
  }

  zeltest::TempDir program, data;
  KScreenLayout layout{};
  VideoSettings settings{0, 0, 0, 1, 0, 0, 0};
  // Filled by compose: first the screen mode, then the scale, then a number the tests expect to be
  // above 0.
  int32_t info[3] = {};
  std::vector<TestLine*> lines;
};

// One step of the setting is 15 packets: 40 * 15 = 600, which is 2 seconds at the 300 packets a
// second of CD+G. The option doubles the step to 30, so the same 40 gives 1200, and the export
// returns 1 instead of 0.
TEST_F(ScreenExports, TheSyncCorrectionInPackets) {
  EXPECT_EQ(zelSetKSync(40), 0);
  EXPECT_EQ(zel::ScreenThreads::global().screen().syncOffset(), 600);
  EXPECT_EQ(zel::karaokeSyncOffset(), 600);
  zelSetRegInt("Double Vid Sync Range", 1);
  EXPECT_EQ(zelSetKSync(40), 1);
  EXPECT_EQ(zel::ScreenThreads::global().screen().syncOffset(), 1200);
  // The screen is global, so the offset is set back to 0 for the tests that follow.
  zelSetKSync(0);
}

TEST_F(ScreenExports, RedrawRequests) {
  // No frame is composed in this test. A frame clears videoPlayState when it is done, and the
  // requests could not be read afterwards.
  zel::ScreenSignals& sig = zel::screenSignals();
  EXPECT_EQ(zelKSettingsChanged(), 1);
  EXPECT_EQ(sig.screenRebuild.load(), 1);
  EXPECT_EQ(sig.decoderReset.load(), 1);
  EXPECT_EQ(zelBGChanged(), 2);
  EXPECT_EQ(sig.videoPlayState.load(), 5);
  EXPECT_EQ(zelKRefresh(), 0);
  EXPECT_EQ(sig.videoPlayState.load(), 13);
  EXPECT_EQ(zelSaveVSettings(), 3);
  char16_t stored[32] = {};
  EXPECT_EQ(zelGetReg(u"Data", u"zelvst", stored, sizeof stored), 28);
}

TEST_F(ScreenExports, WhatTheScreenShowsOfALine) {
  TestLine& karaoke = track(*new TestLine(2));
  std::unique_ptr<TestLine> owner(&karaoke);
  karaoke.withCdg(zeltest::CdgStream().memoryPreset(1).empty(3000)).at(4);
  EXPECT_EQ(zelSetKaraoke(&karaoke.rec, 0), 0);
  EXPECT_EQ(zelAmIOnTV(&karaoke.rec), 0);  // handed over, not yet taken
  // Handing over a line leaves it waiting until a frame takes it. That first frame restarts the
  // decoder at packet 0; the later ones bring the lyrics up to the packet due.
  compose(3);
  EXPECT_EQ(info[0], 1);
  EXPECT_EQ(info[1], 4);  // a window of unknown size counts as 1920 x 1080
  EXPECT_GT(info[2], 0);
  EXPECT_EQ(zelCurrentMode(), 1);
  EXPECT_EQ(zelAmIOnTV(&karaoke.rec), 1);
  EXPECT_EQ(zelIsVideoPlaying(), 1);
  EXPECT_EQ(zelSetKaraoke(&karaoke.rec, 0), 0);  // already there: nothing
  // A second hand-over of the line already on screen raises no redraw request.
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 0);

  // The request service hears the position only when the options let it.
  EXPECT_EQ(zelGetKPos(), 0);
  options([](EngineOptions& o) { o.RequestAppKaraokeScreen = 1; });
  EXPECT_EQ(zelGetKPos(), karaoke.rec.karaokePosition);
  karaoke.rec.karaokePosition = 0;
  // A position of 0 is reported as 1, because 0 is the answer when there is nothing to tell: the
  // option off, the credit suppressed or the song not playing.
  EXPECT_EQ(zelGetKPos(), 1);
  karaoke.rec.noSingerCredit = 1;
  EXPECT_EQ(zelGetKPos(), 0);
  karaoke.rec.noSingerCredit = 0;
  karaoke.slot->playing = 0;
  EXPECT_EQ(zelGetKPos(), 0);
  options([](EngineOptions& o) { o.RequestAppKaraokeScreen = 0; });

  TestLine other(5);
  EXPECT_EQ(zelAmIOnTV(&other.rec), 0);
  other.rec.state = kZelLineTornDown;
  // A torn-down line gives -1, apart from the 0 for a line that is alive but not on screen. A null
  // line counts as not on screen.
  EXPECT_EQ(zelAmIOnTV(&other.rec), -1);
  EXPECT_EQ(zelAmIOnTV(nullptr), 0);
  EXPECT_EQ(zelSetKaraoke(&other.rec, 0), -1);
}

// A line needs a file and, with showCdgOnTv, also a video or CD+G packets. PreviewDeviceEnabled
// lets a line with neither through, while a torn-down line gives -1 even with that option on.
TEST_F(ScreenExports, WhichLinesCanBePreviewed) {
  TestLine l(3);
  EXPECT_EQ(zelCanIPreview(nullptr), 0);
  EXPECT_EQ(zelCanIPreview(&l.rec), 0);  // no file
  plat::copyToField(l.rec.path, 260, u"/music/a.mp4");
  EXPECT_EQ(zelCanIPreview(&l.rec), 0);
  settings.showCdgOnTv = 1;
  EXPECT_EQ(zelCanIPreview(&l.rec), 0);  // neither video nor CD+G
  l.rec.fileType = 5;
  EXPECT_EQ(zelCanIPreview(&l.rec), 1);
  l.rec.fileType = 1;
  l.rec.cdgPackets = 10;
  EXPECT_EQ(zelCanIPreview(&l.rec), 1);
  settings.showCdgOnTv = 0;
  l.rec.cdgPackets = 0;
  options([](EngineOptions& o) { o.PreviewDeviceEnabled = 1; });
  EXPECT_EQ(zelCanIPreview(&l.rec), 1);
  l.rec.state = kZelLineTornDown;
  EXPECT_EQ(zelCanIPreview(&l.rec), -1);
}

TEST_F(ScreenExports, TheSingerOfALine) {
  TestLine l(3);
  EXPECT_EQ(zelUpdateLineSinger(&l.rec, "Zoë"), 0);
  EXPECT_EQ(std::u16string(l.rec.singer), u"Zoë");
  // Of the 40 letters 31 are kept and the next place holds the closing 0. An empty name clears the
  // field.
  EXPECT_EQ(zelUpdateLineSinger(&l.rec, std::string(40, 'a').c_str()), 0);
  EXPECT_EQ(std::u16string(l.rec.singer), std::u16string(31, u'a'));
  EXPECT_EQ(l.rec.singer[31], 0);
  EXPECT_EQ(zelUpdateLineSinger(&l.rec, ""), 0);
  EXPECT_EQ(l.rec.singer[0], 0);
  EXPECT_EQ(zelUpdateLineSinger(nullptr, "x"), 0);
  l.rec.state = kZelLineTornDown;
  EXPECT_EQ(zelUpdateLineSinger(&l.rec, "x"), -1);
}

TEST_F(ScreenExports, ThePlainAudioSongOnTheAlbumScreen) {
  // The default layout fills standby with the singers' pictures; without them the album shows.
  layout.pictureCount[0] = 0;
  TestLine& song = track(*new TestLine(6));
  std::unique_ptr<TestLine> owner(&song);
  song.rec.fileType = 1;
  plat::copyToField(song.rec.path, 260, u"/music/Artist - Title.mp3");
  EXPECT_EQ(zelSetPlayingAlbum(&song.rec, 1), 0);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 14);
  compose(2);
  // The album belongs to standby, so the mode stays 0 while the line still counts as on screen.
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(zelAmIOnTV(&song.rec), 1);  // the album screen shows it
  EXPECT_EQ(zelSetPlayingAlbum(&song.rec, 0), 0);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 15);
  compose(1);
  EXPECT_EQ(zelAmIOnTV(&song.rec), 0);
  // A karaoke song is never on the album screen.
  song.rec.cdgPackets = 5;
  // The export returns 0 whether or not it takes the song. The signal is set to 0 by hand so that
  // a request would show.
  zel::screenSignals().videoPlayState = 0;
  EXPECT_EQ(zelSetPlayingAlbum(&song.rec, 1), 0);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 0);
  EXPECT_EQ(zelSetPlayingAlbum(nullptr, 1), 0);
}

}  // namespace
}  // namespace screentest
