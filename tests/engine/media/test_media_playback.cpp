/*
 * Plays generated songs and clips through the real player slots and checks what comes out: audio
 * values drained from a slot, frames caught by a recording sink, and messages counted by the
 * fixture. A typical test opens a file into a slot, waits until it is ready, starts it, then
 * drains it or waits for a state. Video tests must first initialize the two windows and install
 * their sink before opening. Hooks stand in for the rest of the program, and reports gather in a
 * global list that a test clears before relying on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/engine/media/media_test_fixture.h"

using plat::media::Event;
using plat::media::EventType;
using plat::media::Status;
using zeltest::MediaTest;
namespace fx = zeltest::media;

namespace {

// Arbitrary but distinct window handles: the tests only compare them with the window a frame was
// sent to.
constexpr ZelWindow kTv = 100, kPreview = 101;

// Keeps what the player presents so that a test can inspect it afterwards. Frames may arrive on
// another thread while the test reads, so the lists and the first picture are guarded by the
// mutex. The clock pointer is atomic instead, because a test sets it without taking that lock.
struct FrameRecorder : plat::media::VideoFrameSink {
  struct Frame {
    uint32_t window;
    plat::media::Rect dest;
    plat::media::Time100ns time;
    plat::media::Time100ns clockAt;  // the presentation's clock on arrival; -1 without one
  };
  // The clock the frames are presented by, when the test follows it.
  std::atomic<const plat::media::PresentationClock*> clock{nullptr};
  std::mutex m;
  std::vector<Frame> frames;
  std::shared_ptr<const plat::media::Picture> first;
  std::vector<uint32_t> cleared;
  void presentFrame(uint32_t window, const plat::media::Rect& dest,
                    std::shared_ptr<const plat::media::Picture> pic,
                    plat::media::Time100ns time) override {
    std::lock_guard<std::mutex> lk(m);
    // Only the first picture is kept, by shared ownership, so its pixels can be examined after
    // playback without holding every frame in memory.
    if (!first) first = pic;
    const plat::media::PresentationClock* c = clock.load();
    frames.push_back({window, dest, time, c ? c->time() : -1});
  }
  void clearFrame(uint32_t window) override {
    std::lock_guard<std::mutex> lk(m);
    cleared.push_back(window);
  }
  size_t count() {
    std::lock_guard<std::mutex> lk(m);
    return frames.size();
  }
};

std::vector<std::string> g_reports;
// Copies the text into a string, as the view need not outlive the call.
void recordReport(std::string_view text) { g_reports.emplace_back(text); }

// The returned pointer addresses the bytes but owns the whole vector, so the copy of the file
// stays alive until the last holder lets go.
std::shared_ptr<const uint8_t> fileBytes(const std::string& s) {
  auto v = std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
  return std::shared_ptr<const uint8_t>(v, v->data());
}

}  // namespace

TEST_F(MediaTest, AnMp3PlaysThroughItsSlotToTheEndOnce) {
  std::string mp3 = fx::makeLameMp3(dir.file("song.mp3"), 2.0);
  int32_t rate = 0, ch = 0;
  ASSERT_EQ(open(0, mp3, &rate, &ch), 1);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(ch, 2);
  // Two seconds at 44100 frames a second are 88200 frames; the margin of 2000 is about 45 ms.
  EXPECT_NEAR(zel::GetSlotDurationFrames(0), 88200, 2000);
  ASSERT_TRUE(ready(0));
  EXPECT_EQ(countOf(ZM_LINE_PITCH_ENABLE, 0, 1), 1u) << "the session can change its rate";
  ASSERT_EQ(zelVidPlay(0, 0, 1), 0);
  ASSERT_TRUE(until([] { return zel::GetPlayerState(0) == 3; }));
  // The drain counts single samples, and a stereo frame has two, hence the halving before
  // comparing with frames.
  int64_t values = drain(0);
  EXPECT_NEAR(values / 2, 88200, 1200) << "two seconds of stereo frames";
  int16_t buf[64];
  EXPECT_EQ(zel::ReadSlotAudio(0, 64, buf), 0) << "the end is reported once";
  EXPECT_EQ(countOf(ZM_LINE_FAILED), 0u);
}

TEST_F(MediaTest, ASeekToHalfLandsNearHalf) {
  std::string mp3 = fx::makeLameMp3(dir.file("song.mp3"), 4.0);
  ASSERT_EQ(open(0, mp3), 1);
  ASSERT_TRUE(ready(0));
  ASSERT_EQ(zelVidPlay(0, 0, 1), 0);
  ASSERT_TRUE(until([] { return zel::GetPlayerState(0) == 3; }));
  // The position is a percentage of the length: 50 of a 4 second song leaves 2 seconds, about
  // 176400 values, to drain.
  ASSERT_EQ(zelVidSetPos(0, 50), 0);
  int64_t values = drain(0);
  EXPECT_NEAR(values / 2.0 / 44100, 2.0, 0.1) << "what is left after the seek";
  EXPECT_NEAR(zelVidGetPos(0), 2 * 44100, 44100) << "the clock stands near the middle";
}

TEST_F(MediaTest, AnMp3TakenFromAZipPlaysFromMemory) {
  std::string mp3 = fx::makeLameMp3(dir.file("song.mp3"), 1.5);
  std::string zip = dir.file("song.zip");
  ASSERT_EQ(zeltest::run("cd " + fx::q(dir.path()) + " && zip -q -0 song.zip song.mp3"), 0);
  ASSERT_EQ(zeltest::run("rm " + fx::q(mp3)), 0);  // only the archive is left
  ASSERT_EQ(zeltest::run("unzip -p " + fx::q(zip) + " song.mp3 > " + fx::q(dir.file("out"))), 0);
  // Static storage lets the hook below use these without capturing anything, and keeps them valid
  // should the hook outlive the test body.
  static std::shared_ptr<const uint8_t> g_song;
  static size_t g_size = 0;
  std::string bytes = zeltest::readFile(dir.file("out"));
  g_song = fileBytes(bytes);
  g_size = bytes.size();
  // The number asked for here is the song's slot, 7, given as the last argument of the open call,
  // and not the player slot, which is 1. Any other number gets empty bytes.
  zel::mediaHooks().songFileAudio = [](int32_t slot) {
    return slot == 7 ? zel::SongBytes{g_song, g_size} : zel::SongBytes{};
  };
  int32_t rate = 0, ch = 0;
  ASSERT_EQ(open(1, zip, &rate, &ch, 7), 1);
  EXPECT_EQ(rate, 44100);
  ASSERT_TRUE(ready(1));
  ASSERT_EQ(zelVidPlay(1, 0, 1), 0);
  int64_t values = drain(1);
  EXPECT_NEAR(values / 2.0 / 44100, 1.5, 0.05);
  ASSERT_EQ(zelVidClose(1), 0);
  // Dropped only after the slot is closed, so that the player is done with the song before the
  // test gives up its own reference.
  g_song.reset();
}

TEST_F(MediaTest, VideoFramesArriveAtTheirRateComposedWithTheOverlay) {
  std::string mp4 = fx::makeVideo(dir.file("clip.mp4"), 1.0, 25);
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(kTv, kPreview, &settings), 0);
  auto sink = std::make_shared<FrameRecorder>();
  zel::setVideoFrameSink(1, sink);
  static std::atomic<int> stops{0};
  // The counter is static and so survives a repeated run of the test in the same process; without
  // this reset a second run would start from the old count.
  stops = 0;
  zel::mediaHooks().requestLineStop = [](int32_t line) -> int32_t {
    if (line == 1) ++stops;
    return 0;
  };
  int32_t rate = 0;
  ASSERT_EQ(open(1, mp4, &rate), 5);
  EXPECT_EQ(rate, 48000);
  ASSERT_TRUE(ready(1));
  // Nothing drains the audio here, so the drift would slow the clock down to wait for it.
  zel::PlayerSlots::instance().get(1)->grabber()->dropRateServices();

  // The karaoke screen routes the slot to the TV and hands over its overlay.
  ASSERT_EQ(zel::SetSlotVideoWindow(1, kTv), 0);
  zel::videoRouting().tvSlot = 1;
  // The overlay is black, which lets the video through, except for a white square at columns 50 to
  // 59 and rows 10 to 19. The pixel checked later at (55, 15) lies inside it. The picture has 184
  // rows but only 180 are declared as its height, and the composed frame must have 180.
  auto layer = std::make_shared<plat::media::Picture>(320, 184, 0);
  for (int y = 10; y < 20; ++y)
    for (int x = 50; x < 60; ++x) layer->row(y)[x] = 0xFFFFFF;
  zel::VideoScreenInputs in;
  in.tvDest = {0, 0, 320, 180};
  in.layerFrame = layer;
  in.layerWidth = 320;
  in.layerHeight = 180;
  ASSERT_EQ(zel::ApplyVideoFades(0, in), 0);
  EXPECT_EQ(zel::PlayerSlots::instance().get(1)->overlayState(), 1);

  plat::media::Pipeline* pipeline = zel::PlayerSlots::instance().get(1)->pipelineForTesting();
  ASSERT_NE(pipeline, nullptr);
  // Set before playing starts, so that frames shown from then on are stamped with the clock. A
  // frame that arrived earlier carries -1 and is left out of the lateness figures.
  sink->clock = &pipeline->clock();
  ASSERT_EQ(zelVidPlay(1, 0, 0), 0);
  ASSERT_TRUE(until([] { return zel::videoRouting().videoPlayState.load() == 2; }, 5000))
      << "the end of the video stops the line";
  EXPECT_EQ(stops.load(), 1);

  // Held to the end of the test, since the sink may still be called while the frames are read.
  std::lock_guard<std::mutex> lk(sink->m);
  // 25 frames of 40 ms; a frame that came too late may be skipped, never shown out of turn.
  const auto& f = sink->frames;
  ASSERT_GE(f.size(), 20u);
  std::vector<plat::media::Time100ns> lateness;
  for (size_t i = 1; i < f.size(); ++i) {
    plat::media::Time100ns step = f[i].time - f[i - 1].time;
    // A second is 10,000,000 units, so at 25 frames a second neighbours lie 400,000 apart. One
    // skipped frame gives 800,000, which passes; a repeated frame gives 0 and one out of turn a
    // negative step, and both fail.
    EXPECT_TRUE(step > 0 && step % 400'000 == 0) << "frame " << i << " after " << step;
    EXPECT_EQ(f[i].window, kTv);
    // Each frame is shown once the presentation's clock reaches it, never before. How late it
    // comes is the machine's, measured on that clock too: a busy machine only makes it later.
    if (f[i].clockAt < 0) continue;  // shown before the clock was followed
    EXPECT_GE(f[i].clockAt, f[i].time) << "frame " << i << " shown ahead of the clock";
    lateness.push_back(f[i].clockAt - f[i].time);
  }
  ASSERT_GE(lateness.size(), 15u);
  // Frames later than a tenth of a second are skipped, so most of those shown are within it.
  std::nth_element(lateness.begin(), lateness.begin() + lateness.size() / 2, lateness.end());
  EXPECT_LT(lateness[lateness.size() / 2], plat::media::kTicksPerSecond / 10) << "frames kept to the clock";
  const plat::media::Picture& pic = *sink->first;
  ASSERT_EQ(pic.width, 320);
  ASSERT_EQ(pic.height, 180);
  EXPECT_EQ(pic.at(55, 15), 0xFFFFFFu) << "the overlay lies over the video";
  // At 180 rows a 4:3 picture is 240 columns wide, which leaves (320 - 240) / 2 = 40 black columns
  // on each side. Column 5 lies in the left bar and column 160 in the middle of the video.
  EXPECT_EQ(pic.at(5, 90), 0u) << "a 4:3 picture gets black bars in 16:9";
  EXPECT_NE(pic.at(160, 120), 0u) << "where the overlay is 0 the video shows";
  // Composed pixels must keep their top byte at 0, wherever they came from.
  for (uint32_t px : pic.pixels) ASSERT_EQ(px >> 24, 0u);
}

// A file cut short plays what decodes and ends at its real end, and an Info frame whose count
// its bytes cannot hold gives way to the length the size tells: neither is a failure.
TEST_F(MediaTest, ACutOrDamagedFilePlaysWhatDecodesAndEndsThere) {
  zel::mediaHooks().reportError = &recordReport;
  g_reports.clear();
  std::string mp3 = fx::makeLameMp3(dir.file("long.mp3"), 6.0);
  std::string bytes = zeltest::readFile(mp3);
  // The front half keeps the Info frame, which still states the full 6 seconds, while the audio
  // present lasts only about 3. The stated length and the drained length are therefore expected to
  // differ.
  zeltest::writeFile(dir.file("cut.mp3"), bytes.substr(0, bytes.size() / 2));
  ASSERT_EQ(open(3, dir.file("cut.mp3")), 1);
  ASSERT_TRUE(ready(3));
  EXPECT_NEAR(zel::GetSlotDurationFrames(3), 6 * 44100, 44100 / 5) << "the length it states";
  ASSERT_EQ(zelVidPlay(3, 0, 1), 0);
  int64_t values = drain(3);
  EXPECT_NEAR(values / 2.0 / 44100, 3.0, 0.2) << "the half that is there";
  ASSERT_EQ(zelVidClose(3), 0);

  size_t info = bytes.find("Info");
  ASSERT_NE(info, std::string::npos);
  std::string damaged = bytes;
  // The tag takes four bytes and its flags four more, so the count begins 8 bytes after the start
  // of the tag.
  damaged.replace(info + 8, 4, "\xFF\xFF\xFF\xFF");  // the frame count
  zeltest::writeFile(dir.file("count.mp3"), damaged);
  ASSERT_EQ(open(4, dir.file("count.mp3")), 1);
  ASSERT_TRUE(ready(4));
  EXPECT_NEAR(zel::GetSlotDurationFrames(4), 6 * 44100, 44100 / 5) << "from the size";
  ASSERT_EQ(zelVidPlay(4, 0, 1), 0);
  values = drain(4);
  EXPECT_NEAR(values / 2.0 / 44100, 6.0, 0.2);
  ASSERT_EQ(zelVidClose(4), 0);

  // A video cut in half: its picture and sound run to where the file ends.
  std::string whole = dir.file("whole.mp4");
  // The movie header has to be at the front: at the end of the file it would be lost with the
  // second half, and nothing could be opened.
  fx::makeVideo(whole, 3.0, 25, true, "160x120", "-movflags +faststart");
  std::string video = zeltest::readFile(whole);
  zeltest::writeFile(dir.file("cut.mp4"), video.substr(0, video.size() / 2));
  ASSERT_EQ(open(2, dir.file("cut.mp4")), 5);
  ASSERT_TRUE(ready(2));
  zel::PlayerSlots::instance().get(2)->grabber()->dropRateServices();
  ASSERT_EQ(zelVidPlay(2, 0, 0), 0);
  values = drain(2);
  EXPECT_GT(values, 0);
  EXPECT_LT(values / 2.0 / 48000, 2.5);
  // The condition never holds, so this is a plain wait of 300 ms, giving a late failure message
  // time to turn up before the counts are checked.
  until([] { return false; }, 300);
  EXPECT_EQ(countOf(ZM_LINE_FAILED), 0u);
  EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

TEST_F(MediaTest, EveryFailureStatusEndsTheLineWithAText) {
  std::string wav = fx::makeTone(dir.file("a.wav"), 0.3, 44100, 2, "-c:a pcm_s16le");
  zel::mediaHooks().reportError = &recordReport;
  struct Row {
    EventType type;
    Status status;
    const char* text;  // null: not a failure of the line
  } rows[] = {
      {EventType::Error, Status::Ok, "An Unknown Error Has Occurred in the Playback Topology"},
      {EventType::Error, Status::ReadError, "An Unknown Error Has Occurred in the Playback Topology"},
      {EventType::RateChanged, Status::ReadError,
       "An Unknown Error Has Occurred in the Playback Topology"},
      {EventType::Started, Status::DecodeError,
       "An Unknown Error Has Occurred in the Playback Topology"},
      {EventType::Started, Status::OutOfMemory,
       "An Unknown Error Has Occurred in the Playback Topology"},
      {EventType::TopologySet, Status::UnsupportedMediaType, "Unsupported Media Type"},
      {EventType::TopologySet, Status::InvalidMediaType, "Invalid or Unknown Media Type"},
      {EventType::TopologySet, Status::CodecNotFound,
       "The system could not find a suitable CODEC for this file"},
      {EventType::Started, Status::InvalidRequest, nullptr},
      {EventType::Paused, Status::PauseWhileStopped, nullptr},
      {EventType::RateChanged, Status::UnsupportedRate, nullptr},
  };
  // Each row opens the slot anew, because a failure leaves the player in state 0. The events are
  // handed straight to the player, so no damaged file is needed to produce each status.
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.status));
    g_reports.clear();
    ASSERT_EQ(open(6, wav), 1);
    ASSERT_TRUE(ready(6));
    // The message counts carry over from earlier rows, so each row compares with the count taken
    // just before its events.
    size_t failedBefore = countOf(ZM_LINE_FAILED, 6, 0);
    size_t pitchOffBefore = countOf(ZM_LINE_PITCH_ENABLE, 6, 0);
    auto player = zel::PlayerSlots::instance().get(6);
    player->handleSessionEvent(Event{r.type, r.status, 0});
    player->handleSessionEvent(Event{r.type, r.status, 0});  // a second one reports nothing
    ui->pump();
    if (r.text) {
      EXPECT_EQ(countOf(ZM_LINE_FAILED, 6, 0), failedBefore + 1);
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_NE(g_reports[0].find(r.text), std::string::npos) << g_reports[0];
      EXPECT_EQ(zel::GetPlayerState(6), 0);
    } else {
      EXPECT_EQ(countOf(ZM_LINE_FAILED, 6, 0), failedBefore);
      EXPECT_TRUE(g_reports.empty());
      EXPECT_NE(zel::GetPlayerState(6), 0);
    }
    if (r.status == Status::UnsupportedRate) {
      // Unlike a failure, which is reported once, each of the two events switches the pitch
      // control off again, so the count rises by two.
      EXPECT_EQ(countOf(ZM_LINE_PITCH_ENABLE, 6, 0), pitchOffBefore + 2);
      EXPECT_FALSE(player->grabber()->hasRateServices());
    }
    ASSERT_EQ(zelVidClose(6), 0);
  }
}

TEST_F(MediaTest, ClosingJoinsTheThreadsWithoutPumpingAndDropsPendingEvents) {
  std::string wav = fx::makeTone(dir.file("a.wav"), 2.0, 44100, 2, "-c:a pcm_s16le");
  ASSERT_EQ(open(0, wav), 1);
  ASSERT_TRUE(ready(0));
  size_t pitchBefore = countOf(ZM_LINE_PITCH_ENABLE);
  ASSERT_EQ(zelVidPlay(0, 0, 1), 0);  // its "started" event now waits in the UI queue
  bool pumped = false;
  // A marker queued behind the player's own event: it would be set if closing ran the queue. It
  // refers to a local variable, so the queue must be pumped before the test returns, as happens
  // below.
  plat::uiQueue()->enqueue([&] { pumped = true; });
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(zelVidClose(0), 0);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_FALSE(pumped) << "closing never runs the program's messages";
  ui->pump();
  EXPECT_TRUE(pumped);
  EXPECT_EQ(countOf(ZM_LINE_PITCH_ENABLE), pitchBefore) << "the closed player's events are dropped";
  EXPECT_EQ(zel::GetPlayerState(0), 0);
}

TEST_F(MediaTest, AScreenThreadMayUseAPlayerWhileTheUiThreadClosesIt) {
  std::string mp4 = fx::makeVideo(dir.file("clip.mp4"), 1.0, 25);
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(kTv, kPreview, &settings), 0);
  zel::setDefaultVideoFrameSink(std::make_shared<FrameRecorder>());
  std::atomic<bool> stop{false};
  // This thread calls into the slot without pause while the main thread opens and closes it. The
  // results are ignored, because the slot may be empty, opening or playing at any call; what
  // counts is that nothing crashes or hangs.
  std::thread screen([&] {
    zel::VideoScreenInputs in;
    in.tvDest = {0, 0, 64, 36};
    int16_t buf[256];
    while (!stop) {
      zel::videoRouting().tvSlot = 1;
      zel::SetSlotVideoWindow(1, kTv);
      zel::ApplyVideoFades(0, in);
      zel::CopyVideoFrameToPreview(1, false);
      zel::DrawPreviewCaption(1);
      zel::GetPlayerState(1);
      zel::ReadSlotAudio(1, 256, buf);
      zel::BalanceSlotAudio(1);
      zel::SetPlayerRate(1, 1000);
      zelVidGetPos(1);
    }
  });
  for (int round = 0; round < 8; ++round) {
    ASSERT_EQ(open(1, mp4), 5);
    // The outcome is not asserted: a round may go on before the player is ready, so closing also
    // meets players in other states.
    until([] { return zel::GetPlayerState(1) == 5; }, 2000);
    zelVidPlay(1, round % 2, 0);
    until([] { return false; }, 30);
    ASSERT_EQ(zelVidClose(1), 0);
  }
  stop = true;
  screen.join();
}

TEST_F(MediaTest, MediaWithoutUsableAudioHasNoGrabber) {
  std::string silent = fx::makeVideo(dir.file("silent.mp4"), 0.5, 25, false);
  std::string low = dir.file("low.mkv");
  // This clip does have a sound track, but at 6000 Hz. It must be treated just like the silent
  // one: a rate and channel count of 0 and no audio to read.
  ASSERT_EQ(zeltest::run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10:"
                         "duration=0.5 -f lavfi -i sine=sample_rate=6000:duration=0.5 -c:v mpeg4 "
                         "-c:a pcm_s16le " + fx::q(low)),
            0);
  int16_t buf[8];
  for (const std::string& file : {silent, low}) {
    SCOPED_TRACE(file);
    // Delivers messages left over from the previous file, so that they are not counted as this
    // one's.
    ui->pump();
    size_t before = countOf(ZM_LINE_PITCH_ENABLE, 4, kZelPitchNoGrabber);
    int32_t rate = -1, ch = -1;
    ASSERT_EQ(open(4, file, &rate, &ch), 5);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(ch, 0);
    ASSERT_TRUE(ready(4));
    EXPECT_EQ(countOf(ZM_LINE_PITCH_ENABLE, 4, kZelPitchNoGrabber), before + 1)
        << "255, never -1, for a line without a sample grabber";
    EXPECT_EQ(zel::ReadSlotAudio(4, 8, buf), -3);
    // Starts at a value the call would not give, so that the 0 checked below proves it was
    // written.
    int32_t pos = -5;
    EXPECT_EQ(zel::GetVideoOnlyPosition(4, &pos), 0);
    EXPECT_EQ(pos, 0);
    ASSERT_EQ(zelVidClose(4), 0);
    ui->pump();
  }
}

TEST_F(MediaTest, SurroundAudioIsFoldedToStereo) {
  // The same tone on every channel.
  std::string flac = fx::makeTone(dir.file("six.flac"), 0.5, 48000, 6,
                                  "-af pan='5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a flac");
  std::string two =
      fx::makeTone(dir.file("two.flac"), 0.5, 48000, 2, "-af pan='stereo|c0=c0|c1=c0' -c:a flac");
  // Plays a file to its end and returns the loudest left sample. Samples alternate left and right,
  // so the loop steps by two. A read of 0 only means nothing is there yet, and a negative one ends
  // the wait.
  auto peak = [&](const std::string& f, int32_t* channels) {
    EXPECT_EQ(open(5, f, nullptr, channels), 1);
    EXPECT_TRUE(ready(5));
    zelVidPlay(5, 0, 1);
    std::vector<int16_t> buf(1 << 16);
    int peakLeft = 0;
    until([&] {
      int32_t n = zel::ReadSlotAudio(5, static_cast<int32_t>(buf.size()), buf.data());
      for (int i = 0; i < n; i += 2) peakLeft = std::max(peakLeft, std::abs(int(buf[i])));
      return n < 0;
    });
    zelVidClose(5);
    return peakLeft;
  };
  int32_t c6 = 0, c2 = 0;
  int p6 = peak(flac, &c6), p2 = peak(two, &c2);
  EXPECT_EQ(c6, 6);
  EXPECT_EQ(c2, 2);
  // Front + centre x 0.707 + fourth / 4 + rear / 2 of the same tone.
  EXPECT_NEAR(p6, p2 * (1 + 724.0 / 1024 + 0.25 + 0.5), p2 * 0.02);
}

TEST_F(MediaTest, TheBackgroundSlotLoopsSilentlyAndNeverReports) {
  std::string mp4 = fx::makeVideo(dir.file("bg.mp4"), 0.6, 25);
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(kTv, kPreview, &settings), 0);
  auto sink = std::make_shared<FrameRecorder>();
  zel::setVideoFrameSink(kZelBackgroundSlot, sink);
  ASSERT_EQ(open(kZelBackgroundSlot, mp4), 5);
  int16_t buf[8];
  EXPECT_EQ(zel::ReadSlotAudio(kZelBackgroundSlot, 8, buf), -3) << "the background plays no sound";
  // It starts by itself once ready, on the TV.
  ASSERT_TRUE(until([] { return zel::GetPlayerState(kZelBackgroundSlot) == 3; }));
  zel::VideoScreenInputs in;
  in.tvDest = {0, 0, 96, 54};
  in.emptyColour = 0x204060;
  in.cropBackground = true;
  ASSERT_EQ(zel::ApplyVideoFades(0, in), 0);
  // Its clock goes back to the start after the end: it loops.
  int32_t highest = 0;
  bool looped = false;
  until([&] {
    int32_t pos = zelVidGetPos(kZelBackgroundSlot);
    highest = std::max(highest, pos);
    // The clock must first pass 20000 and then fall below half its highest value. With a highest
    // of 24000, a position of 11000 counts as a loop, while small steps back near the start do
    // not.
    looped = highest > 20000 && pos < highest / 2;
    return looped;
  });
  EXPECT_TRUE(looped);
  EXPECT_GT(sink->count(), 0u);
  EXPECT_EQ(countOf(ZM_LINE_PITCH_ENABLE), 0u);
  auto p = zel::PlayerSlots::instance().get(kZelBackgroundSlot);
  EXPECT_GT(p->renderParams().source.left, 0.05f) << "a 4:3 background is cropped";
  // The same event ends an ordinary line with a failure message; for the background slot none may
  // be posted.
  p->handleSessionEvent(Event{EventType::Error, Status::ReadError, 0});
  ui->pump();
  EXPECT_EQ(countOf(ZM_LINE_FAILED), 0u);
}

TEST_F(MediaTest, AVideoMovedWhileNotPlayingStartsAgainFromTheBeginning) {
  std::string mp4 = fx::makeVideo(dir.file("clip.mp4"), 1.0, 25);
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(kTv, kPreview, &settings), 0);
  ASSERT_EQ(open(1, mp4), 5);
  ASSERT_TRUE(ready(1));
  auto p = zel::PlayerSlots::instance().get(1);
  ASSERT_EQ(zel::SetSlotPreview(1, 1), 0);  // stopped: moved to the preview at once
  EXPECT_EQ(p->renderParams().window, kPreview);
  EXPECT_EQ(p->overlayState(), -1) << "settling after the move";
  zel::VideoScreenInputs in;
  // Settling is counted in calls, not in time: each refused call brings the overlay nearer, and
  // the call numbered kOverlaySettle is the first accepted, one more than the refusals. The limit
  // of 20 keeps a player that never settles from hanging the test.
  int refused = 0;
  while (p->applyVideoFade(0, in) == -1 && refused < 20) ++refused;
  EXPECT_EQ(refused, zel::MediaPlayer::kOverlaySettle - 1);
  EXPECT_EQ(p->overlayState(), 2);
  EXPECT_EQ(p->renderParams().dest, (plat::media::Rect{0, 0, 390, 220}));

  ASSERT_EQ(zelVidPlay(1, 1, 0), 0);
  EXPECT_EQ(zel::videoRouting().previewRequestSlot.load(), 1);
  // Start, stop, start again: then it plays from 0.
  ASSERT_TRUE(until([] { return zel::GetPlayerState(1) == 3; }));
  until([] { return false; }, 100);
  EXPECT_EQ(zel::GetPlayerState(1), 3);
  // The position must still be under 22050 after the wait of 100 ms, which shows that playing
  // began near the start.
  EXPECT_LT(zelVidGetPos(1), 44100 / 2);
  // Moving a playing video keeps it playing.
  ASSERT_EQ(zel::SetSlotVideoWindow(1, kTv), 0);
  until([] { return false; }, 50);
  EXPECT_EQ(zel::GetPlayerState(1), 3);
}

TEST_F(MediaTest, ThePreviewGetsACopyOfTheFrameAndItsCaption) {
  std::string mp4 = fx::makeVideo(dir.file("My Clip.mp4"), 0.5, 25);
  VideoSettings settings{};
  ASSERT_EQ(zelVidInitialize(kTv, kPreview, &settings), 0);
  auto sink = std::make_shared<FrameRecorder>();
  zel::setVideoFrameSink(22, sink);
  ASSERT_EQ(open(22, mp4), 5);
  ASSERT_TRUE(ready(22));
  EXPECT_EQ(zel::CopyVideoFrameToPreview(22, false), 0);
  EXPECT_EQ(sink->count(), 0u) << "no frame decoded yet";
  ASSERT_EQ(zelVidPlay(22, 0, 1), 0);
  // State 5 also holds before playing starts, so the test waits for 3 first; otherwise the next
  // wait could succeed at once, before any frame was decoded.
  ASSERT_TRUE(until([] { return zel::GetPlayerState(22) == 3; }));
  ASSERT_TRUE(until([] { return zel::GetPlayerState(22) == 5; }));  // played to its end
  until([] { return false; }, 70);
  ASSERT_EQ(zel::CopyVideoFrameToPreview(22, false), 0);
  ASSERT_EQ(sink->count(), 1u);
  {
    std::lock_guard<std::mutex> lk(sink->m);
    EXPECT_EQ(sink->frames[0].window, kPreview);
    EXPECT_EQ(sink->frames[0].dest, (plat::media::Rect{0, 0, 390, 220}));
  }
  // Two copies asked within 60 ms of each other, on the clock the player times them by, make
  // one. A busy machine may part a pair further: then the pair is tried again.
  bool paired = false;
  for (int attempt = 0; attempt < 20 && !paired; ++attempt) {
    until([] { return false; }, 70);
    const size_t before = sink->count();
    // Taken before the first copy and compared after the second, so the measured span covers both
    // calls and the gap between the copies cannot be longer.
    const int64_t t0 = plat::media::PresentationClock::steadyNanos();
    ASSERT_EQ(zel::CopyVideoFrameToPreview(22, false), 0);
    ASSERT_EQ(sink->count(), before + 1) << "the first after 60 ms is copied";
    EXPECT_EQ(zel::CopyVideoFrameToPreview(22, false), 0);
    // Whole milliseconds on the player's side: 59 here are at most 60 there.
    if (plat::media::PresentationClock::steadyNanos() - t0 >= 59'000'000) continue;
    paired = true;
    EXPECT_EQ(sink->count(), before + 1) << "at most one copy every 60 ms";
  }
  EXPECT_TRUE(paired) << "no two copies were asked within 60 ms";
  // Waits past the 60 ms limit, so that only the flag can be the reason why no copy is made.
  until([] { return false; }, 70);
  const size_t shown = sink->count();
  EXPECT_EQ(zel::CopyVideoFrameToPreview(22, true), 0);
  EXPECT_EQ(sink->count(), shown) << "not while the preview shows a line of its own";

  // Static so that the hook can reach them without a capture; assigning from the views copies the
  // text.
  static std::u16string caption, name;
  zel::mediaHooks().drawPreviewCaption = [](std::u16string_view c, std::u16string_view n) {
    caption = c;
    name = n;
  };
  EXPECT_EQ(zel::DrawPreviewCaption(22), 0);
  EXPECT_EQ(caption, u"Preview Playlist Entry");
  EXPECT_EQ(name, u"My Clip.mp4");
}
