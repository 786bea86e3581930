#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/pipeline.h"
#include "tests/platform/media_fixtures.h"

using namespace plat::media;
using zeltest::TempDir;

namespace {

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
  void onClockStart(Time100ns) override {
    std::lock_guard<std::mutex> lk(m);
    samples.clear();
    bytes = 0;
    eos = false;
    ++starts;
  }
  void onClockStop() override { ++stops; }
  void onClockRestart() override { ++restarts; }
  void onEndOfStream() override { eos = true; }
};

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
    ASSERT_EQ(p.open(OpenRequest{path}, &info), Status::Ok);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    EXPECT_EQ(info.audioRate, uint32_t(c.rate));
    EXPECT_EQ(info.audioChannels, uint32_t(c.channels));
    EXPECT_NEAR(info.duration / 1e7, 1.0, 0.1);
    ASSERT_EQ(p.start(0), Status::Ok);
    ASSERT_TRUE(waitFor([&] { return rec->eos.load(); }));
    std::lock_guard<std::mutex> lk(rec->m);
    ASSERT_FALSE(rec->samples.empty());
    for (size_t i = 1; i < rec->samples.size(); ++i)
      ASSERT_GT(rec->samples[i].first, rec->samples[i - 1].first);
    double seconds = rec->bytes / 2.0 / c.channels / c.rate;
    EXPECT_NEAR(seconds, 1.0, 0.06);
  }
}
