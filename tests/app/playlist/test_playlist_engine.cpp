// The playlist player on the real engine: list 2 in the queue store, lines 21 and 22 playing on
// the mixer's "null" device, the engine's reports routed through the main window's dispatch. The
// advance hands one song to the next by itself and stops at the end of the list without loop.
#include <QApplication>
#include <QLabel>
#include <cmath>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "tests/app/dispatch_host.h"
#include "tests/app/lines/linestest.h"

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::ctlPlaylist;
using zel::app::rd;

using Host = apptest::DispatchHost;

class EngineCalls : public zel::app::PlaylistCalls {
 public:
  explicit EngineCalls(ZelWindow w) : window_(w) {}
  ZelWindow messageWindow() override { return window_; }
  int32_t deckCount() override { return 0; }
  void LogInfo(const QString& text) override { logs.push_back(text.toStdString()); }
  std::vector<std::string> logs;

 private:
  ZelWindow window_;
};

class PlaylistEngineTest : public linestest::LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    m::Options.PlaylistPlayerShown = 1;
    m::Options.TriggerMethod = 0;
    m::Options.TriggerSeconds = 1;
    queDeleteAll(2);
    zelSetRegInt("Playlist Selected", 1);
    zelSetRegInt("Playlist Shuffle", 0);
    queSetShuffle(0);
    host = std::make_unique<Host>();
    calls = std::make_unique<EngineCalls>(host->window);
    zel::app::setPlaylistCalls(calls.get());
  }
  void TearDown() override {
    if (p) {
      p->CleanUp();
      p.reset();
    }
    zel::app::setPlaylistCalls(nullptr);
    calls.reset();
    host.reset();
    queDeleteAll(2);
    LinesTest::TearDown();
  }
  void add(const std::string& path, int32_t key = 0) {
    const std::u16string w = QString::fromStdString(path).toStdU16String();
    ASSERT_GE(queAddSong(2, w.c_str(), u"", nullptr, key, 0, -1, nullptr, nullptr), 0);
  }
  void startPlayer() {
    ASSERT_EQ(queSave(2), 0);  // the player reads list 2 from its file
    p = std::make_unique<ctlPlaylist>();
    host->player = p.get();
    p->Init(0);
  }
  bool has(const std::string& line) {
    return std::find(calls->logs.begin(), calls->logs.end(), line) != calls->logs.end();
  }

  std::unique_ptr<Host> host;
  std::unique_ptr<EngineCalls> calls;
  std::unique_ptr<ctlPlaylist> p;
};

TEST_F(PlaylistEngineTest, OneSongRunsIntoTheNextAndTheListStopsAtItsEnd) {
  zelSetRegInt("Playlist Loop", 0);
  add(linestest::writeWav(dir.file("a.wav"), 3.0, 0.3, 440));
  add(linestest::writeWav(dir.file("b.wav"), 3.0, 0.3, 660));
  startPlayer();
  ASSERT_TRUE(linestest::waitUntil([&] { return rd(p->cur().openStatus) == 1; }));
  p->Pause();  // play
  ASSERT_TRUE(linestest::waitUntil([&] { return rd(p->slot(0).state) == 2; }));
  // 2 s before the trigger point b is loaded on line 22; at 1.2 s left it starts.
  ASSERT_TRUE(linestest::waitUntil([&] { return p->curSlot == 1 && rd(p->slot(1).state) == 2; }, 15000));
  EXPECT_EQ(zelGetPlayingIndex(), 1);
  EXPECT_TRUE(has("Loading Next Track 2s Early"));
  EXPECT_TRUE(std::any_of(calls->logs.begin(), calls->logs.end(), [](const std::string& l) {
    return l.rfind("AT Reached Point: Starting Player 1", 0) == 0;
  }));
  // a plays out under b and its line closes; at b's end a is loaded again but not started.
  ASSERT_TRUE(linestest::waitUntil([&] { return rd(p->slot(0).state) == 1 && p->curSlot == 0; }, 15000));
  EXPECT_TRUE(has("Stopping (no loop!)") || has("Stopping (no loop!) 2"));
  EXPECT_EQ(zelGetPlayingIndex(), 0);
  linestest::waitUntil([&] { return rd(p->slot(1).state) == 0; }, 5000);
  EXPECT_EQ(p->AreYouPlaying(), 0);
}

// Break music after a karaoke entry with key -2: the karaoke song sounds 2 semitones down, the
// plain song after it at its own pitch, in either slot.
TEST_F(PlaylistEngineTest, APlainSongAfterAKeyChangedKaraokeEntryPlaysAtItsOwnPitch) {
  zelSetRegInt("Playlist Loop", 0);
  m::Options.PitchMode = 0;  // the knob changes the speed: a wrong knob is heard as a wrong pitch
  const std::string out = dir.file("OUT.wav");
  recordTo(out);
  add(linestest::writeMp3G(dir.path(), "karaoke", 2.5), -2);
  add(linestest::writeWav(dir.file("plain.wav"), 2.5, 0.3, 550));
  startPlayer();
  ASSERT_TRUE(linestest::waitUntil([&] { return rd(p->cur().openStatus) == 1; }));
  p->Pause();  // play
  ASSERT_TRUE(linestest::waitUntil([&] { return p->curSlot == 1 && rd(p->slot(1).state) == 2; }, 15000));
  EXPECT_EQ(p->lKey->text(), QStringLiteral("Spd: 100%"));
  EXPECT_EQ(rd(p->cur().keyShift), 0);
  // Near the plain song's end the list stops, the karaoke entry loaded again on line 21.
  ASSERT_TRUE(linestest::waitUntil([&] { return p->curSlot == 0; }, 15000));
  EXPECT_EQ(p->lKey->text(), QStringLiteral("Key: -2"));
  ASSERT_TRUE(linestest::waitUntil([&] { return rd(p->slot(1).state) == 0; }, 5000)) << "the plain song plays out";
  zelKillAudio();

  const linestest::Recording rec = linestest::wavLeft(out);
  const auto [first, last] = linestest::soundingSpan(rec.left);
  ASSERT_GT(last - first, 3 * rec.rate) << "both songs are in the recording";
  const double karaoke = linestest::toneHz(rec, first + rec.rate / 4, first + rec.rate);
  const double plain = linestest::toneHz(rec, last - rec.rate, last - rec.rate / 10);
  EXPECT_NEAR(karaoke, 440.0 * std::pow(2.0, -2.0 / 12.0), 4.0);
  EXPECT_NEAR(plain, 550.0, 2.0);
}

TEST_F(PlaylistEngineTest, TheSavedRowIsTheOneThatPlays) {
  add(linestest::writeWav(dir.file("a.wav"), 2.0));
  add(linestest::writeWav(dir.file("b.wav"), 2.0));
  startPlayer();
  p->SetCI(1);
  EXPECT_EQ(zelGetRegInt("Playlist Selected", -1), 2) << "the row a restart after a crash opens";
}

}  // namespace
