/*
 * Runs the media pipeline on files made with ffmpeg and lame and on in-memory sources that hang,
 * end early or fail. The playing tests set their sinks first, then call open and start, and poll
 * with waitFor while the pipeline delivers from threads of its own. The sinks and the event list
 * are written from those threads, hence their mutexes and atomics. The clock and camera tests need
 * no media: one moves system time by hand, the other lists a folder of plain files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/cameras.h"
#include "platform/media/pipeline.h"
#include "tests/platform/media_fixtures.h"

using namespace plat::media;
using zeltest::TempDir;

namespace {

RenderParams shown(uint32_t window, Rect dest) {
  RenderParams p;
  p.window = window;
  p.dest = dest;
  return p;
}

// Counts what the pipeline delivers without keeping the sound itself; n is a number of bytes, not
// of samples.
struct Recorder : AudioSink {
  std::mutex m;
  std::vector<std::pair<Time100ns, Time100ns>> samples;  // time, duration
  size_t bytes = 0;
  std::atomic<bool> eos{false};
  std::atomic<int> starts{0}, stops{0}, restarts{0};
  void onSamples(const int16_t*, size_t n, Time100ns t, Time100ns d) override {
    std::lock_guard<std::mutex> lk(m);
    samples.emplace_back(t, d);
    bytes += n;
  }
  // A fresh start drops what was recorded, so times and bytes describe one presentation; a resume
  // arrives as onClockRestart and keeps them.
  void onClockStart(Time100ns) override {
    std::lock_guard<std::mutex> lk(m);
    samples.clear();
    bytes = 0;
    eos = false;
    ++starts;
  }
  size_t byteCount() {
    std::lock_guard<std::mutex> lk(m);
    return bytes;
  }
  void onClockStop() override { ++stops; }
  void onClockRestart() override { ++restarts; }
  void onEndOfStream() override { eos = true; }
};

// The mutex makes this impossible to copy, so handlers reach it through a lambda or std::ref. has
// takes the mutex itself, so it must not be called with m held.
struct Events {
  std::mutex m;
  std::vector<Event> got;
  void operator()(const Event& e) {
    std::lock_guard<std::mutex> lk(m);
    got.push_back(e);
  }
  bool has(EventType t) {
    std::lock_guard<std::mutex> lk(m);
    for (auto& e : got)
      if (e.type == t) return true;
    return false;
  }
};

template <class F>
bool waitFor(F f, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return f();
}

}  // namespace

TEST(MediaPipeline, DecodesEveryFormatToStereoSamplesWithRisingTimes) {
  TempDir dir;
  struct Case {
    std::string file;
    std::string codec;
    int rate, channels;
  } cases[] = {
      {"a.wav", "-c:a pcm_s16le", 44100, 2},
      {"a.m4a", "-c:a aac", 48000, 2},
      {"a.flac", "-c:a flac", 44100, 1},
      {"a.ogg", "-c:a libvorbis", 44100, 2},
      {"a.wma", "-c:a wmav2", 44100, 2},
      {"a.mp3", "-c:a libmp3lame", 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = zeltest::media::makeTone(dir.file(c.file), 1.0, c.rate, c.channels, c.codec);
    PipelineOptions o;
    o.unpaced = true;
    Pipeline p(o);
    auto rec = std::make_shared<Recorder>();
    p.setAudioSink(rec);
    StreamInfo info;
    ASSERT_EQ(p.open(OpenRequest::file(path), &info), Status::Ok);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    EXPECT_EQ(info.audioRate, uint32_t(c.rate));
    EXPECT_EQ(info.audioChannels, uint32_t(c.channels));
    // Times are in units of 100 ns, so 1e7 of them make a second.
    EXPECT_NEAR(info.duration / 1e7, 1.0, 0.1);
    ASSERT_EQ(p.start(0), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return rec->eos.load(); }));
    std::lock_guard<std::mutex> lk(rec->m);
    ASSERT_FALSE(rec->samples.empty());
    for (size_t i = 1; i < rec->samples.size(); ++i)
      ASSERT_GT(rec->samples[i].first, rec->samples[i - 1].first);
    // 16-bit samples take two bytes, so one second at 44100 Hz is 176400 bytes in stereo and 88200
    // for the mono FLAC, which is delivered with its own single channel.
    double seconds = rec->bytes / 2.0 / c.channels / c.rate;
    EXPECT_NEAR(seconds, 1.0, 0.06);
  }
}

namespace {

struct FrameCounter : VideoFrameSink {
  std::atomic<int> frames{0};
  std::mutex m;
  Rect dest;
  void presentFrame(uint32_t, const Rect& d, std::shared_ptr<const Picture>, Time100ns) override {
    std::lock_guard<std::mutex> lk(m);
    dest = d;
    ++frames;
  }
};

}  // namespace

TEST(MediaPipeline, OpensEveryVideoContainerWithItsPictureAndSound) {
  TempDir dir;
  struct Case {
    std::string file, video, audio;
  } cases[] = {
      {"v.mp4", "-c:v libx264 -pix_fmt yuv420p", "-c:a aac"},
      {"v.mkv", "-c:v mpeg4", "-c:a libvorbis"},
      {"v.avi", "-c:v mpeg4", "-c:a libmp3lame"},
      {"v.mov", "-c:v mpeg4", "-c:a aac"},
      {"v.wmv", "-c:v wmv2", "-c:a wmav2"},
      {"v.mpg", "-c:v mpeg2video", "-c:a mp2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir.file(c.file);
    // makeVideo names mpeg4 and aac itself, so the command is built here to pair other codecs with
    // their containers.
    std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=96x64:rate=25:duration=0.4 "
                      "-f lavfi -i sine=sample_rate=44100:duration=0.4 -ac 2 " +
                      c.video + " " + c.audio + " " + zeltest::media::q(path);
    ASSERT_EQ(zeltest::run(cmd), 0) << cmd;
    PipelineOptions o;
    o.unpaced = true;
    Pipeline p(o);
    auto frames = std::make_shared<FrameCounter>();
    p.renderer().setSink(frames);
    p.renderer().setParams(shown(7, Rect{0, 0, 48, 32}));
    StreamInfo info;
    ASSERT_EQ(p.open(OpenRequest::file(path), &info), Status::Ok);
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    // The size of the stream itself, not of the 48x32 rectangle it is shown in.
    EXPECT_EQ(info.width, 96u);
    EXPECT_EQ(info.height, 64u);
    EXPECT_NEAR(info.frameRate, 25.0, 0.01);
    ASSERT_EQ(p.start(0), Status::Ok);
    EXPECT_TRUE(waitFor([&] { return frames->frames.load() > 0; }));
  }
}

TEST(MediaPipeline, ReportsItsStatesAsEventsAndRefusesWhatTheyDoNotAllow) {
  TempDir dir;
  std::string path = zeltest::media::makeTone(dir.file("a.wav"), 1.0, 44100, 2, "-c:a pcm_s16le");
  Pipeline p;
  Events ev;
  p.setEventHandler([&](const Event& e) { ev(e); });
  auto rec = std::make_shared<Recorder>();
  p.setAudioSink(rec);
  EXPECT_EQ(p.start(0), Status::Unexpected) << "nothing opened";
  ASSERT_EQ(p.open(OpenRequest::file(path), nullptr), Status::Ok);
  EXPECT_TRUE(ev.has(EventType::TopologySet));
  {
    // Ready has to be the last event by the time open returns. The lock is taken only now because
    // has, called above, takes it too.
    std::lock_guard<std::mutex> lk(ev.m);
    ASSERT_EQ(ev.got.back().type, EventType::TopologyStatus);
    EXPECT_EQ(ev.got.back().value, kTopologyReady);
  }
  EXPECT_EQ(p.pause(), Status::PauseWhileStopped);
  // Starting at the current position counts as a fresh start when stopped, which raises starts;
  // after a pause, the same call raises restarts instead.
  EXPECT_EQ(p.start(kCurrentPosition), Status::Ok) << "from stopped: from the start";
  EXPECT_EQ(rec->starts.load(), 1);
  EXPECT_EQ(p.pause(), Status::Ok);
  EXPECT_EQ(p.state(), Pipeline::State::Paused);
  EXPECT_EQ(p.start(kCurrentPosition), Status::Ok);
  EXPECT_EQ(rec->restarts.load(), 1) << "a resume restarts the clock where it stood";
  EXPECT_EQ(p.setRate(1.5f), Status::Ok);
  EXPECT_FLOAT_EQ(p.rate(), 1.5f);
  EXPECT_EQ(p.setRate(3.0f), Status::UnsupportedRate);
  EXPECT_FLOAT_EQ(p.rate(), 1.5f);
  EXPECT_EQ(p.stop(), Status::Ok);
  // The pipeline reads 0 once stopped, whereas a PresentationClock by itself holds its last time,
  // as the clock test shows.
  EXPECT_EQ(p.time(), 0);
  EXPECT_TRUE(p.close(std::chrono::milliseconds(2000)));
  size_t n = ev.got.size();
  p.stop();
  EXPECT_EQ(ev.got.size(), n) << "nothing is reported after close";
  for (auto t : {EventType::Started, EventType::Paused, EventType::RateChanged, EventType::Stopped})
    EXPECT_TRUE(ev.has(t));
}

TEST(MediaPipeline, MissingAndUndecodableFilesFailToOpen) {
  TempDir dir;
  zeltest::writeFile(dir.file("junk.mp4"), std::string(4096, '\x5a'));
  Pipeline a, b;
  EXPECT_EQ(a.open(OpenRequest::file(dir.file("missing.mp3")), nullptr), Status::NotFound);
  EXPECT_NE(b.open(OpenRequest::file(dir.file("junk.mp4")), nullptr), Status::Ok);
}

TEST(MediaClock, RunsAtItsRateAndHoldsWhilePausedOrStopped) {
  int64_t now = 0;
  // System time is in nanoseconds and media time in 100 ns units, so 500'000'000 of the one is
  // 5'000'000 of the other at rate 1.
  PresentationClock c([&] { return now; });
  EXPECT_EQ(c.time(), 0);
  c.start(10'000'000);  // 1 s
  now += 500'000'000;   // half a second of system time
  EXPECT_EQ(c.time(), 15'000'000);
  c.setRate(2.0f);
  now += 500'000'000;
  // At rate 2 the half second counts double: 15'000'000 + 2 x 5'000'000. The rate change itself
  // moves nothing.
  EXPECT_EQ(c.time(), 25'000'000);
  // 10'000'000 units are left, one second of media and half a second at rate 2; the extra
  // nanosecond puts the wake-up just past the target.
  EXPECT_EQ(c.nanosUntil(35'000'000), 500'000'001);
  c.pause();
  now += 1'000'000'000;
  EXPECT_EQ(c.time(), 25'000'000);
  EXPECT_EQ(c.nanosUntil(30'000'000), -1);
  c.start(kCurrentPosition);
  now += 250'000'000;
  EXPECT_EQ(c.time(), 30'000'000);
  c.stop();
  now += 250'000'000;
  EXPECT_EQ(c.time(), 30'000'000);
}

TEST(MediaCameras, AFolderWithoutCaptureDevicesListsNone) {
  TempDir dev;
  zeltest::writeFile(dev.file("video0"), "x");
  zeltest::writeFile(dev.file("videoX"), "x");
  // Plain files do not pass for devices whatever their names, and a missing folder gives an empty
  // list too.
  EXPECT_TRUE(listCameras(dev.path()).empty());
  EXPECT_TRUE(listCameras(dev.file("nowhere")).empty());
}

namespace {

// Serves a file's bytes, but reads in its middle (past `freeBytes` from the start and before the
// last `freeBytes`, where the tags are looked for) hang until released: a drive that died.
struct HangingSource : ByteSource {
  std::string data;
  size_t freeBytes;
  int64_t pos = 0;
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  HangingSource(std::string d, size_t f) : data(std::move(d)), freeBytes(f) {}
  int read(uint8_t* buf, int n) override {
    // Only the position where a read starts decides, so a read that starts below freeBytes may run
    // past it. Once released, reads in the middle fail with -1 instead of going on.
    if (static_cast<size_t>(pos) >= freeBytes && static_cast<size_t>(pos) + freeBytes < data.size()) {
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return released; });
      return -1;
    }
    int k = static_cast<int>(std::min<int64_t>(n, static_cast<int64_t>(data.size()) - pos));
    std::memcpy(buf, data.data() + pos, static_cast<size_t>(k));
    pos += k;
    return k;
  }
  // whence works as in fseek: 0 is the start, 1 the current position, anything else the end. A
  // target before the start is refused and leaves pos alone.
  int64_t seek(int64_t off, int whence) override {
    int64_t base = whence == 0 ? 0 : whence == 1 ? pos : static_cast<int64_t>(data.size());
    if (base + off < 0) return -1;
    return pos = base + off;
  }
  int64_t size() override { return static_cast<int64_t>(data.size()); }
  void release() {
    std::lock_guard<std::mutex> lk(m);
    released = true;
    cv.notify_all();
  }
};

}  // namespace

TEST(MediaPipeline, CloseReturnsWithinItsBoundWhenAReadHangs) {
  TempDir dir;
  std::string mp3 = zeltest::media::makeLameMp3(dir.file("a.mp3"), 20.0);
  // At 128 kbps, 20 s are about 320000 bytes, so the 65536 free ones at the front give about 4 s
  // of sound before the reads hang.
  auto src = std::make_shared<HangingSource>(zeltest::readFile(mp3), 64 * 1024);
  auto rec = std::make_shared<Recorder>();
  {
    PipelineOptions o;
    o.unpaced = true;
    Pipeline p(o);
    p.setAudioSink(rec);
    OpenRequest req;
    req.bytes = src;
    req.format = "mp3";
    ASSERT_EQ(p.open(req, nullptr), Status::Ok);
    ASSERT_EQ(p.start(0), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return rec->byteCount() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the read now hangs
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.close(std::chrono::milliseconds(200))) << "a thread is still stuck";
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  }
  // The pipeline is destroyed by now with its thread still stuck, so that thread may rely only on
  // what it owns, such as its reference to src.
  size_t seen = rec->byteCount();
  src->release();  // the stuck read returns an error; nothing may reach the sink any more
  // The request and the pipeline are gone, so a count of 1 means that the stuck thread has let go
  // of its reference as well.
  EXPECT_TRUE(waitFor([&] { return src.use_count() == 1; })) << "the stuck thread ended";
  EXPECT_EQ(rec->byteCount(), seen);
  EXPECT_FALSE(rec->eos.load());
}

namespace {

// A song in memory whose reads past `until` bytes end it (a cut file) or fail (a drive error).
struct CutSource : ByteSource {
  std::string data;
  size_t until;
  bool fail;
  int64_t pos = 0;
  CutSource(std::string d, size_t u, bool f) : data(std::move(d)), until(u), fail(f) {}
  int read(uint8_t* buf, int n) override {
    // 0 means the end of the data and -1 a failure; that single difference is what the test below
    // turns on.
    if (static_cast<size_t>(pos) >= until) return fail ? -1 : 0;
    int k = static_cast<int>(std::min<int64_t>(n, static_cast<int64_t>(until) - pos));
    std::memcpy(buf, data.data() + pos, static_cast<size_t>(k));
    pos += k;
    return k;
  }
  int64_t seek(int64_t off, int whence) override {
    int64_t base = whence == 0 ? 0 : whence == 1 ? pos : static_cast<int64_t>(data.size());
    if (base + off < 0) return -1;
    return pos = base + off;
  }
  // The full length is still reported, so the cut shows only when a read reaches it.
  int64_t size() override { return static_cast<int64_t>(data.size()); }
};

}  // namespace

// A stream that ends before the length its header states plays to where it ends; only a
// source that fails to read fails the presentation.
TEST(MediaPipeline, AStreamCutShortEndsWhereItEndsAndOnlyAReadErrorFails) {
  TempDir dir;
  std::string mp3 = zeltest::readFile(zeltest::media::makeLameMp3(dir.file("a.mp3"), 10.0));
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "read error" : "cut short");
    auto rec = std::make_shared<Recorder>();
    Events ev;
    PipelineOptions o;
    o.unpaced = true;
    Pipeline p(o);
    p.setAudioSink(rec);
    p.setEventHandler(std::ref(ev));
    OpenRequest req;
    // The constant bit rate makes half the bytes half the time: 5 of the 10 s.
    req.bytes = std::make_shared<CutSource>(mp3, mp3.size() / 2, fail);
    req.format = "mp3";
    StreamInfo info;
    ASSERT_EQ(p.open(req, &info), Status::Ok);
    EXPECT_NEAR(info.duration / 1e7, 10.0, 0.2) << "what the Info frame states";
    ASSERT_EQ(p.start(0), Status::Ok);
    if (fail) {
      ASSERT_TRUE(waitFor([&] { return ev.has(EventType::Error); }));
      // Taken after waitFor, since has locks the same mutex, and released at the end of the
      // branch, before close.
      std::lock_guard<std::mutex> lk(ev.m);
      for (const Event& e : ev.got) {
        if (e.type == EventType::Error) {
          EXPECT_EQ(e.status, Status::ReadError);
        }
      }
    } else {
      ASSERT_TRUE(waitFor([&] { return rec->eos.load(); }));
      std::lock_guard<std::mutex> lk(rec->m);
      ASSERT_FALSE(rec->samples.empty());
      const auto& last = rec->samples.back();
      EXPECT_NEAR((last.first + last.second) / 1e7, 5.0, 0.2) << "the audio that is there";
      EXPECT_FALSE(ev.has(EventType::Error));
    }
    p.close();
  }
}
