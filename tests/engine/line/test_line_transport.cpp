// The line transport end to end: open, play, pause, seek, stop, fade out and close on real lines
// through the mixer, the karaoke zip, refused calls and a feed thread that hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/line/transporthooks.h"
#include "engine/media/mediahooks.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"
#include "engine/mixer/blockmixer.h"
#include "engine/songfile/songfiles.h"
#include "engine/zel_messages.h"
#include "platform/core/sync.h"
#include "tests/engine/line/line_fixture.h"

namespace linetest {
namespace {

using Clock = std::chrono::steady_clock;

bool hasErrorText(const mixtest::MixerHarness& h, const std::string& text) {
  for (auto& m : h.window.received())
    if (m.msg == ZM_ERROR_TEXT && m.payload.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(LineTest, OpenRefusesBadPathsAndReportsUnplayableFilesOnce) {
  LineRecord* r = line(0);
  const LineRecord before = *r;
  EXPECT_EQ(zelOpen(r, u"/a.x", 0, 0), -1) << "4 characters";
  std::u16string unterminated(260, u'a');
  unterminated[0] = u'/';
  EXPECT_EQ(zelOpen(r, unterminated.data(), 0, 0), -1);
  EXPECT_EQ(std::memcmp(&before, r, sizeof before), 0) << "nothing changed";

  zeltest::writeFile(file("list.m3u"), "#EXTM3U\n");
  zeltest::writeFile(file("notes.txt"), "not a song");
  EXPECT_EQ(open(r, file("list.m3u")), -1);
  EXPECT_EQ(ald(r->openStatus), -1);
  EXPECT_EQ(ald(r->state), 0);
  EXPECT_EQ(open(r, file("notes.txt")), -1);
  h->window.pump();
  EXPECT_EQ(countOf(ZM_LINE_FAILED, 0), 2u);
  EXPECT_TRUE(hasErrorText(*h, "You cannot open a Playlist file in a Player Line."));
  EXPECT_TRUE(hasErrorText(*h, "Invalid or Unsupported File Type [1]"));

  const size_t told = h->window.received().size();
  r->quietErrors = 1;
  EXPECT_EQ(open(r, file("list.m3u")), -1);
  h->window.pump();
  EXPECT_EQ(h->window.received().size(), told) << "quiet: no text, no ZM_LINE_FAILED";
}

TEST_F(LineTest, ATornDownRecordIsRefusedByEveryCall) {
  LineRecord* r = line(0);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  zel::ast(r->state, kZelLineTornDown);
  // The feed thread leaves at its next look at the record.
  ASSERT_TRUE(mixtest::waitFor([&] { return slot(r).feedRunning.load() == 0; }));
  const LineRecord before = *r;
  const int32_t results[] = {
      open(r, file("s.wav")), zelPlay(r, 0),       zelPause(r, 0),       zelStop(r, 0, 0),
      zelSetPos(r, 50),       zelDisplayPos(r, 5), zelEndSong(r, 1, 0),  zelSetPreview(r),
      zelClose(r),            zelCleanUp(r),       zelSetAlbumInfo(r),   zelIsItStoppingVB(r),
      zelUpdatePos(r),
  };
  for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], -1) << "call " << i;
  EXPECT_EQ(std::memcmp(&before, r, sizeof before), 0);
  const int32_t nulls[] = {zelPlay(nullptr, 0), zelPause(nullptr, 0), zelStop(nullptr, 0, 0),
                           zelSetPos(nullptr, 1), zelClose(nullptr), zelIsItStoppingVB(nullptr)};
  for (int32_t v : nulls) EXPECT_EQ(v, 0);
  zel::ast(r->state, 1);  // the test's own clean-up closes it
}

TEST_F(LineTest, CleanUpAlwaysLetsGoOfTheRecord) {
  // A line released at shut-down: its slot forgets it, so the record may go away.
  LineRecord* r = line(1);
  ASSERT_EQ(open(r, writeWav(file("a.wav"), Song().level(3.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  LineSlot* s = r->slot;
  EXPECT_EQ(zelCleanUp(r), 0);
  EXPECT_EQ(s->record.load(), nullptr);
  EXPECT_EQ(s->feedRunning.load(), 0);
  // The slot takes a new record afterwards.
  LineRecord* next = line(1);
  EXPECT_EQ(s->record.load(), next);

  // A record being torn down is unbound all the same, and otherwise left alone.
  LineRecord* dead = line(2);
  ASSERT_EQ(open(dead, file("a.wav")), 0);
  ASSERT_TRUE(ready(dead));
  LineSlot* ds = dead->slot;
  zel::ast(dead->state, kZelLineTornDown);
  ASSERT_TRUE(mixtest::waitFor([&] { return ds->feedRunning.load() == 0; }));
  const LineRecord before = *dead;
  EXPECT_EQ(zelCleanUp(dead), -1);
  EXPECT_EQ(ds->record.load(), nullptr);
  EXPECT_EQ(std::memcmp(&before, dead, sizeof before), 0);
  zel::ast(dead->state, 1);  // the test's own clean-up closes it
}

TEST_F(LineTest, ReadyIsReportedOnceAndAStopNeverWaitsForTheProgram) {
  const Song song = Song().level(2.0, 0.0f).level(4.0, 0.5f);
  LineRecord* r = line(0);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), song)), 0);
  // The player opens through the UI thread; from then on the feed needs nothing from it.
  ASSERT_TRUE(pumpUntil([] {
    const int32_t s = zelGetPlayerState(0);
    return s >= 3 && s <= 5;
  }));
  ASSERT_TRUE(mixtest::waitFor([&] { return ald(r->openStatus) == 1; }));
  EXPECT_EQ(countOf(ZM_LINE_READY), 0u) << "queued, not yet handled";
  // The program's thread stops the line before it has handled the report: the feed thread is
  // not waiting for it, so it ends at once and the line is not declared hung.
  const auto t0 = Clock::now();
  EXPECT_EQ(zelStop(r, 0, 0), 0);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(ald(r->state), 1);
  EXPECT_EQ(ald(r->stopRequest), 0) << "reloaded";
  // Rewound and skipped again, with no second report: the deck keeps its singer, key and trigger.
  ASSERT_TRUE(ready(r));
  EXPECT_EQ(slot(r).played.load(), 88200);
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(countOf(ZM_LINE_READY, 0), 1u);
  EXPECT_EQ(countOf(ZM_LINE_HUNG), 0u);

  // Played, stopped and played again: the song starts where it starts, faded in, each time.
  start();
  for (int round = 0; round < 2; ++round) {
    play(16 * kBlock);  // what was queued before the stop is heard first
    const size_t from = left().size();
    ASSERT_EQ(zelPlay(r, 0), 0);
    play(kRate);
    const std::vector<int16_t> out = left();
    const int64_t at = firstSound(out, from);
    ASSERT_GE(at, 0) << round;
    ASSERT_GT(out.size(), static_cast<size_t>(at + 2000));
    EXPECT_LE(out[static_cast<size_t>(at)], expected(0.5f / 1024.0f * 2.0f)) << round;
    EXPECT_NEAR(out[static_cast<size_t>(at) + 511], expected(0.5f * 512.0f / 1024.0f), 2) << round;
    EXPECT_NEAR(out[static_cast<size_t>(at) + 2000], expected(0.5f), 2) << round;
    ASSERT_EQ(zelStop(r, 0, 0), 0);
    ASSERT_TRUE(ready(r));
    EXPECT_EQ(slot(r).played.load(), 88200);
  }
  EXPECT_EQ(countOf(ZM_LINE_READY, 0), 1u);
}

TEST_F(LineTest, PauseAndResumeStartSoftly) {
  LineRecord* r = line(0);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(10.0, 0.5f))), 0);
  ASSERT_TRUE(ready(r));
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  play(kRate / 2);
  for (int32_t gentle : {0, 1}) {
    ASSERT_EQ(zelPause(r, 0), 0);
    EXPECT_EQ(ald(r->paused), 1);
    EXPECT_EQ(slot(r).playing.load(), 0);
    play(16 * kBlock);
    const size_t from = left().size();
    play(8 * kBlock);
    ASSERT_EQ(firstSound(left(), from), -1) << "silent while paused";
    ASSERT_EQ(zelPause(r, gentle), 0);
    EXPECT_EQ(ald(r->paused), 0);
    play(2 * kRate);
    const std::vector<int16_t> out = left();
    const int64_t at = firstSound(out, from);
    ASSERT_GE(at, 0);
    ASSERT_GT(out.size(), static_cast<size_t>(at + 60000));
    // No click: the line comes back at the soft-start level (0.5, gently 0.1) and rises evenly.
    const float start = gentle ? 0.1f : 0.5f;
    EXPECT_LE(out[static_cast<size_t>(at)], expected(0.5f * start * 1.0001f) + 1) << gentle;
    for (int64_t i = at + 1; i < at + 16000; ++i)
      ASSERT_GE(out[static_cast<size_t>(i)], out[static_cast<size_t>(i - 1)]) << gentle << " at " << i - at;
    EXPECT_NEAR(out[static_cast<size_t>(at) + 60000], expected(0.5f), 2) << gentle;
  }
}

TEST_F(LineTest, SeekStartsWhereAskedWithNothingFromBefore) {
  // Each second has its own level: 0.9 at 0 s down to 0.14 at 19 s.
  Song song;
  for (int sec = 0; sec < 20; ++sec) song.level(1.0, 0.9f - 0.04f * static_cast<float>(sec));
  LineRecord* r = line(0);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), song)), 0);
  ASSERT_TRUE(ready(r));
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  play(kRate);
  ASSERT_EQ(zelSetPos(r, 50), 0);
  LineSlot& s = slot(r);
  EXPECT_EQ(ald(r->state), 2);
  EXPECT_EQ(s.playing.load(), 0) << "started but not sounding";
  EXPECT_EQ(ald(r->percent), 50);
  EXPECT_EQ(s.played.load(), 10 * kRate);
  EXPECT_EQ(s.volume.load(), 0.0f) << "faded in by the mixer's volume ramp";
  play(16 * kBlock);
  const size_t from = left().size();
  ASSERT_EQ(zelPlay(r, 0), 0);
  play(kRate);
  const std::vector<int16_t> out = left();
  const int64_t at = firstSound(out, from);
  ASSERT_GE(at, 0);
  ASSERT_GT(out.size(), static_cast<size_t>(at + 15000));
  const float level = static_cast<float>(toSample(0.9f - 0.04f * 10)) / 32768.0f;
  // After the 800-frame ramp every frame is the 10 s level: nothing decoded before the seek.
  for (int64_t i = at + 1000; i < at + 15000; ++i)
    ASSERT_NEAR(out[static_cast<size_t>(i)], expected(level), 2) << "frame " << i - at;

  EXPECT_EQ(zelSetPos(r, 150), 0);
  EXPECT_EQ(ald(r->percent), 99);
  EXPECT_EQ(zelSetPos(r, -5), 0);
  EXPECT_EQ(ald(r->percent), 0);
  EXPECT_EQ(s.played.load(), 0);
  EXPECT_EQ(s.volume.load(), s.targetVolume.load()) << "at the start the volume is restored at once";
}

TEST_F(LineTest, AKaraokeZipPlaysFromMemoryFromItsFirstFrame) {
  const std::string zip =
      writeKaraokeZip(h->data.path(), "Artist - Title", Song().level(2.0, 0.0f).tone(8.0, 0.5f));
  LineRecord* r = line(0);
  ASSERT_EQ(open(r, zip), 0);
  ASSERT_TRUE(ready(r));
  EXPECT_EQ(ald(r->fileType), 1);
  EXPECT_EQ(ald(r->cdgPackets), 3000);
  const int32_t n = ald(r->songFileSlot);
  ASSERT_GT(n, 0);
  ASSERT_NE(zel::songFileSlot(n), nullptr);
  // Karaoke graphics run with the audio from its first frame: no silence is skipped.
  EXPECT_EQ(slot(r).played.load(), 0);
  EXPECT_EQ(plat::utf16ToUtf8(plat::u16view(r->displayTitle, 40)), "Title");
  EXPECT_EQ(plat::utf16ToUtf8(plat::u16view(r->album.artist, 80)), "Artist");
  EXPECT_EQ(plat::utf16ToUtf8(plat::u16view(r->album.songTitle, 80)), "Title");
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  play(4 * kRate);
  const std::vector<int16_t> out = left();
  int16_t peak = 0;
  for (size_t i = out.size() - kRate; i < out.size(); ++i) peak = std::max(peak, out[i]);
  EXPECT_GT(peak, expected(0.4f)) << "the tone after the leading silence";
  EXPECT_EQ(zelClose(r), 0);
  EXPECT_EQ(zel::songFileSlot(n), nullptr) << "the song's memory went with the line";
  EXPECT_EQ(ald(r->songFileSlot), 0);
}

TEST_F(LineTest, ClosingLinesWhilePlayingReleasesEverything) {
  const std::string wav = writeWav(file("s.wav"), Song().tone(30.0, 0.3f));
  const std::string zip = writeKaraokeZip(h->data.path(), "k", Song().tone(10.0, 0.3f));
  LineRecord* a = line(0);
  LineRecord* b = line(1);
  ASSERT_EQ(open(a, wav), 0);
  ASSERT_EQ(open(b, zip), 0);
  ASSERT_TRUE(ready(a));
  ASSERT_TRUE(ready(b));
  const int32_t n = ald(b->songFileSlot);
  start();
  ASSERT_EQ(zelPlay(a, 0), 0);
  ASSERT_EQ(zelPlay(b, 0), 0);
  play(kRate / 2);
  // Closed while the mixer reads them and their feed threads fill them.
  EXPECT_EQ(zelClose(a), 0);
  play(2 * kBlock);
  EXPECT_EQ(zelClose(b), 0);
  for (LineRecord* r : {a, b}) {
    EXPECT_EQ(ald(r->state), 0);
    EXPECT_EQ(slot(r).ring, nullptr);
    EXPECT_EQ(slot(r).ringSize.load(), 0);
    EXPECT_EQ(slot(r).feedRunning.load(), 0);
    EXPECT_EQ(zelGetPlayerState(ald(r->lineNumber)), 0);
  }
  EXPECT_EQ(zel::songFileSlot(n), nullptr);
  EXPECT_EQ(zel::LineFeed::threadsRunning(), 0);
  play(8 * kBlock);
  const size_t from = left().size();
  play(8 * kBlock);
  EXPECT_EQ(firstSound(left(), from), -1);
  // The line opens again as new.
  ASSERT_EQ(open(a, wav), 0);
  ASSERT_TRUE(ready(a));
}

TEST_F(LineTest, EndSongSetsTheFadeFromWhatIsBuffered) {
  struct Case {
    int32_t buffered, now, fade, endTail;
  };
  const Case cases[] = {
      {3 * kRate, 0, 88200, 100},      // 2 s fade: half of it is the tail
      {10 * kRate, 0, 264600, 400},    // at most 6 s
      {kRate / 2, 0, 264600, 400},     // under 1 s: the whole buffer fades
      {4 * kRate, 1, 44100, 0},        // at once: one second
  };
  for (const Case& c : cases) {
    mixtest::TestLine& t = h->bindLine(5, 20 * kRate);
    std::vector<float> frames(2 * static_cast<size_t>(c.buffered), 0.25f);
    zel::LineBufferWrite(&t.slot(), frames.data(), c.buffered);
    EXPECT_EQ(zelEndSong(t.rec.get(), c.now, 0), 0);
    EXPECT_EQ(t.slot().flush.load(), c.fade) << c.buffered;
    EXPECT_EQ(t.slot().endFade.load(), c.fade) << c.buffered;
    EXPECT_EQ(ald(t.rec->endTail), c.endTail) << c.buffered;
    EXPECT_EQ(zelIsItStoppingVB(t.rec.get()), 1);
    t.slot().flush = 0;
    t.slot().endFade = 0;
    t.slot().ring = nullptr;
    t.slot().ringSize = 0;
  }
  // Too little left, or paused: the line stops at once (nothing to reload here).
  for (bool paused : {false, true}) {
    mixtest::TestLine& t = h->bindLine(6, 20 * kRate);
    std::vector<float> frames(2 * 20000, 0.25f);
    zel::LineBufferWrite(&t.slot(), frames.data(), paused ? 20000 : 5000);
    t.rec->paused = paused ? 1 : 0;
    t.rec->fadeOutStop = 2;
    EXPECT_EQ(zelEndSong(t.rec.get(), 0, 0), 0);
    EXPECT_EQ(t.slot().flush.load(), 0);
    EXPECT_EQ(ald(t.rec->state), 1);
    EXPECT_EQ(ald(t.rec->stopRequest), 1);
    EXPECT_EQ(ald(t.rec->fadeOutStop), 0);
    EXPECT_EQ(zel::LineBufferFill(&t.slot()), 0) << "rewound";
    t.slot().ring = nullptr;
    t.slot().ringSize = 0;
  }
  // Only a started line fades.
  mixtest::TestLine& idle = h->bindLine(7, kRate);
  idle.rec->state = 1;
  EXPECT_EQ(zelEndSong(idle.rec.get(), 1, 0), 0);
  EXPECT_EQ(idle.slot().flush.load(), 0);
}

TEST_F(LineTest, TheMediaPlayerEndsAStartedLine) {
  LineRecord* r = line(3);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  auto stop = zel::mediaHooks().requestLineStop.load();
  ASSERT_NE(stop, nullptr) << "registered at the engine's start";
  stop(3);
  EXPECT_EQ(ald(r->stopRequest), 0) << "a loaded line is left alone";
  ASSERT_EQ(zelPlay(r, 1), 0);
  EXPECT_EQ(ald(r->state), 2);
  EXPECT_EQ(ald(r->paused), 1);
  stop(3);
  EXPECT_EQ(ald(r->stopRequest), 1);
}

TEST_F(LineTest, AStopRightAfterTheFeedRestartsIsNotUndone) {
  LineRecord* r = line(1);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  zel::LineTransport::setFeedStopWaitForTesting(std::chrono::milliseconds(1500));
  // The new feed thread is slow to get going after it reported itself running.
  std::atomic<bool> slow{false};
  zel::LineFeed::setPassHookForTesting([&](int32_t line) {
    if (line == 1 && slow.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });
  slow = true;
  ASSERT_EQ(zelSetPos(r, 10), 0);
  EXPECT_EQ(zelStop(r, 0, 1), 0) << "the stop reached the new thread";
  h->window.pump();
  EXPECT_EQ(countOf(ZM_LINE_HUNG), 0u);
  EXPECT_EQ(slot(r).feedRunning.load(), 0);
}

TEST_F(LineTest, ALoadedLineThatIsNotPlayingRestsItsFeedUntilPlayWakesIt) {
  std::atomic<int> passes{0};
  zel::LineFeed::setPassHookForTesting([&](int32_t line) {
    if (line == 1) passes.fetch_add(1);
  });
  LineRecord* r = line(1);
  // Shorter than the ring: decoded to its end, the case whose nap was cut into 5 ms slices.
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  ASSERT_TRUE(mixtest::waitFor([&] { return slot(r).endOfStream.load() != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const int before = passes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Ten a second before; a resting feed looks twice a second.
  EXPECT_LE(passes.load() - before, 5);

  const int atPlay = passes.load();
  ASSERT_EQ(zelPlay(r, 0), 0);
  EXPECT_TRUE(mixtest::waitFor([&] { return passes.load() > atPlay; }, 250)) << "play woke the feed";
  zel::LineFeed::setPassHookForTesting(nullptr);
}

TEST_F(LineTest, AFeedThreadThatHangsDisablesTheLineAndKeepsItsRing) {
  zel::LineTransport::setFeedStopWaitForTesting(std::chrono::milliseconds(300));
  std::atomic<bool> block{false}, inside{false};
  plat::SyncEvent release(true, false);
  zel::LineFeed::setPassHookForTesting([&](int32_t line) {
    if (line == 2 && block.load()) {
      inside = true;
      release.wait();
    }
  });
  LineRecord* r = line(2);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().level(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  block = true;
  ASSERT_TRUE(mixtest::waitFor([&] { return inside.load(); }));

  EXPECT_EQ(zelStop(r, 0, 0), -1);
  h->window.pump();
  EXPECT_EQ(countOf(ZM_LINE_HUNG, 2), 1u);
  // Nothing frees the ring or reuses the slot while that thread may still run.
  EXPECT_EQ(zelClose(r), -1);
  EXPECT_NE(slot(r).ring, nullptr);
  EXPECT_EQ(open(r, file("s.wav")), -1);
  // The program marks the record; from then on every call is refused.
  zel::ast(r->state, kZelLineTornDown);
  EXPECT_EQ(zelPlay(r, 0), -1);

  release.set();
  ASSERT_TRUE(mixtest::waitFor([&] { return slot(r).feedHung.load() == 0; }));
  EXPECT_TRUE(mixtest::waitFor([] { return zel::LineFeed::threadsRunning() == 0; }));
  zel::ast(r->state, 1);  // the test's own clean-up closes it
  EXPECT_EQ(zelClose(r), 0);
  EXPECT_EQ(slot(r).ring, nullptr);
}


// What the karaoke screen and the outside music app are told, through the hooks they register.
struct ScreenCalls {
  static inline LineRecord* screenLine = nullptr;
  static inline LineRecord* previewLine = nullptr;
  static inline std::vector<std::string> calls;
  static std::string name(const LineRecord* r) { return r ? std::to_string(r->lineNumber) : "none"; }
  static void install() {
    screenLine = previewLine = nullptr;
    calls.clear();
    zel::TransportHooks& t = zel::transportHooks();
    t.setKaraoke = [](LineRecord* r, ZelWindow) -> int32_t {
      calls.push_back("karaoke " + name(r));
      screenLine = r;
      return 0;
    };
    t.setPlayingAlbum = [](LineRecord* r, int32_t flag) -> int32_t {
      calls.push_back("album " + name(r) + " " + std::to_string(flag));
      return 0;
    };
    t.screenLine = []() { return screenLine; };
    t.previewLine = []() { return previewLine; };
    t.setPendingPreviewLine = [](LineRecord* r) {
      calls.push_back("preview " + name(r));
      previewLine = r;
    };
    t.stopExtProg = []() -> int32_t {
      calls.push_back("pause the music app");
      return 0;
    };
  }
  static void remove() {
    zel::TransportHooks& t = zel::transportHooks();
    t.setKaraoke = nullptr;
    t.setPlayingAlbum = nullptr;
    t.screenLine = nullptr;
    t.previewLine = nullptr;
    t.setPendingPreviewLine = nullptr;
    t.stopExtProg = nullptr;
  }
};

TEST_F(LineTest, TheKaraokeScreenFollowsTheLine) {
  setOptions([](EngineOptions& o) { o.ExtAppAutoPause = 1; });
  ScreenCalls::install();
  const std::string zip = writeKaraokeZip(h->data.path(), "k", Song().tone(6.0, 0.3f));
  LineRecord* r = line(2);
  ASSERT_EQ(open(r, zip), 0);
  ASSERT_TRUE(ready(r));
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 17);
  EXPECT_EQ(ScreenCalls::calls,
            (std::vector<std::string>{"pause the music app", "karaoke 2", "album 2 1"}));
  // Cued: off the screen, onto the preview monitor.
  ScreenCalls::calls.clear();
  r->cue = 1;
  ASSERT_EQ(zelSetPreview(r), 0);
  EXPECT_EQ(slot(r).cue.load(), 1);
  EXPECT_EQ(zel::videoRouting().previewRequestSlot.load(), -2);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 20);
  EXPECT_EQ(ScreenCalls::calls, (std::vector<std::string>{"karaoke none", "preview 2"}));
  // Back from the preview onto the screen.
  ScreenCalls::calls.clear();
  r->cue = 0;
  ASSERT_EQ(zelSetPreview(r), 0);
  EXPECT_EQ(ScreenCalls::calls, (std::vector<std::string>{"preview none", "karaoke 2"}));
  EXPECT_EQ(slot(r).playing.load(), 1);
  // Stopped and closed: off the screen, and the album display hears of it.
  ScreenCalls::calls.clear();
  ASSERT_EQ(zelStop(r, 0, 0), 0);
  EXPECT_EQ(zel::screenSignals().videoPlayState.load(), 18);
  ASSERT_EQ(zelClose(r), 0);
  EXPECT_EQ(ScreenCalls::calls, (std::vector<std::string>{"album 2 0", "karaoke none", "album 2 0"}));
  ScreenCalls::remove();
}

TEST_F(LineTest, ACallerErrorInOpenIsReportedAndEndsNothing) {
  // A record never bound, one without its window, or none at all: -1 and an error notice each,
  // and the process goes on.
  LineRecord unbound{};
  unbound.lineNumber = 4;
  unbound.lineWindow = h->window.handle();
  LineRecord* noWindow = line(5);
  noWindow->lineWindow = 0;
  EXPECT_EQ(zelOpen(&unbound, u"/music/song.mp3", 0, 0), -1);
  EXPECT_EQ(zelOpen(noWindow, u"/music/song.mp3", 0, 0), -1);
  EXPECT_EQ(zelOpen(nullptr, u"/music/song.mp3", 0, 0), -1);
  h->window.pump();
  size_t notices = 0;
  for (auto& m : h->window.received())
    if (m.msg == ZM_ERROR_TEXT && m.payload.find("A Serious Error has occurred") != std::string::npos) ++notices;
  EXPECT_EQ(notices, 3u);
  EXPECT_EQ(ald(noWindow->state), 0);
  EXPECT_EQ(countOf(ZM_LINE_FAILED), 0u);
}

// Holds the mixer inside one line while `held` is set.
struct MixerGate {
  static inline std::atomic<int32_t> line{-1};
  static inline std::atomic<bool> held{false}, inside{false};
  static void hook(int32_t n, void*) {
    if (n != line.load()) return;
    while (held.load()) {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(LineTest, ALineTheMixerWillNotLetGoIsReportedHungOnce) {
  LineRecord* r = line(6);
  ASSERT_EQ(open(r, writeWav(file("s.wav"), Song().tone(6.0, 0.2f))), 0);
  ASSERT_TRUE(ready(r));
  start();
  ASSERT_EQ(zelPlay(r, 0), 0);
  MixerGate::line = 6;
  MixerGate::inside = false;
  MixerGate::held = true;
  zel::setInsideLineHook(&MixerGate::hook, nullptr);
  h->pri->advanceBlocks(1);
  ASSERT_TRUE(mixtest::waitFor([] { return MixerGate::inside.load(); }));

  EXPECT_EQ(zelStop(r, 0, 1), -1);
  EXPECT_EQ(zelSetPos(r, 10), -1);
  h->window.pump();
  EXPECT_EQ(countOf(ZM_LINE_HUNG, 6), 1u) << "once, for the line";
  // The program marks the record; from then on every call is refused.
  zel::ast(r->state, kZelLineTornDown);
  EXPECT_EQ(zelPlay(r, 0), -1);

  MixerGate::held = false;
  zel::setInsideLineHook(nullptr, nullptr);
  zel::ast(r->state, 1);  // the test's own clean-up closes it
}

}  // namespace
}  // namespace linetest
