#pragma once
// Songs played on real lines end to end: the transport, the feed thread, the media player and the
// mixer thread on the test-clock device "null:pri" (stepped block by block, output captured).
// Songs are WAV files the test writes sample by sample (so positions are exact), MP3s lame makes
// of them and zips made with zip.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/line/linefeed.h"
#include "engine/line/linetransport.h"
#include "engine/media/playerslots.h"
#include "engine/mixer/masteroutput.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/engine/mixer/mixer_harness.h"
#include "tests/support/testsupport.h"

namespace linetest {

using zel::ald;

constexpr int32_t kRate = 44100;

// A song as interleaved stereo frames.
struct Song {
  std::vector<float> frames;
  int32_t rate = kRate;
  // `seconds` of a constant left and right value.
  Song& level(double seconds, float left, float right) {
    const auto n = static_cast<size_t>(std::llround(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
      frames.push_back(left);
      frames.push_back(right);
    }
    return *this;
  }
  Song& level(double seconds, float v) { return level(seconds, v, v); }
  Song& tone(double seconds, float amplitude, double hz = 440.0) {
    const auto n = static_cast<size_t>(std::llround(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
      const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
      frames.push_back(v);
      frames.push_back(v);
    }
    return *this;
  }
  int32_t frameCount() const { return static_cast<int32_t>(frames.size() / 2); }
};

inline int16_t toSample(float v) {
  return static_cast<int16_t>(std::lround(std::max(-1.0f, std::min(v, 32767.0f / 32768.0f)) * 32768.0f));
}

// A 16-bit stereo WAV file of the song.
inline std::string writeWav(const std::string& path, const Song& s) {
  const uint32_t bytes = static_cast<uint32_t>(s.frames.size() * 2);
  std::string out(44 + bytes, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  put32(4, 36 + bytes);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, static_cast<uint32_t>(s.rate));
  put32(28, static_cast<uint32_t>(s.rate) * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, bytes);
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const int16_t v = toSample(s.frames[i]);
    std::memcpy(&out[44 + 2 * i], &v, 2);
  }
  zeltest::writeFile(path, out);
  return path;
}

inline std::string q(const std::string& s) { return "'" + s + "'"; }

inline std::string writeMp3(const std::string& path, const Song& s) {
  const std::string wav = path + ".src.wav";
  writeWav(wav, s);
  EXPECT_EQ(zeltest::run("lame --quiet -b 192 " + q(wav) + " " + q(path)), 0);
  return path;
}

// An MP3+G pair in a zip: the song's MP3 and CD+G packets for its length (all blank).
inline std::string writeKaraokeZip(const std::string& folder, const std::string& name, const Song& s) {
  writeMp3(folder + "/" + name + ".mp3", s);
  const size_t packets = static_cast<size_t>(s.frameCount()) * 300 / kRate;
  zeltest::writeFile(folder + "/" + name + ".cdg", std::string(packets * 24, '\0'));
  const std::string zip = folder + "/" + name + ".zip";
  EXPECT_EQ(zeltest::run("cd " + q(folder) + " && zip -q " + q(name + ".zip") + " " +
                         q(name + ".mp3") + " " + q(name + ".cdg") + " && rm " + q(name + ".mp3") +
                         " " + q(name + ".cdg")),
            0);
  return zip;
}

// Blocks of the primary device per step (the mixer keeps 8 queued).
constexpr int kStepBlocks = 8;
constexpr int kAnswerMs = 5;  // of real time, for the threads that answer a step
constexpr int32_t kBlock = 1024;

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h = std::make_unique<mixtest::MixerHarness>();
    initMFOnce();
    setOptions([](EngineOptions&) {});
    zel::MasterOutput::global().setCurrent(1.0f, 1.0f);
    h->pri->setCapture(true);
  }
  void TearDown() override {
    zel::LineFeed::setPassHookForTesting(nullptr);
    zel::LineTransport::setFeedStopWaitForTesting(std::chrono::milliseconds(zel::kFeedStopWaitMs));
    for (auto& r : recs)
      if (ald(r->state) != kZelLineTornDown) zelClose(r.get());
    EXPECT_TRUE(mixtest::waitFor([] { return zel::LineFeed::threadsRunning() == 0; }, 10000))
        << "a feed thread outlived its line";
    zelKillAudio();
    h->window.pump();
    zel::closeAllPlayersForTesting();
    h.reset();
  }

  // The program's defaults for what the lines use, then `f`'s changes.
  void setOptions(const std::function<void(EngineOptions&)>& f) {
    h->setOptions([&](EngineOptions& o) {
      o.SkipLeadingSilence = 1;
      o.SilenceThreshold = 20;
      o.TriggerLevelDb = -18;
      o.TriggerMethod = 1;
      o.TriggerFadeOut = 1;
      f(o);
    });
  }

  std::string file(const std::string& name) const { return h->data.file(name); }

  LineRecord* line(int32_t number) {
    recs.push_back(std::make_unique<LineRecord>());
    LineRecord* r = recs.back().get();
    r->lineNumber = number;
    r->lineWindow = h->window.handle();
    EXPECT_EQ(zelInitLine(r, 0, nullptr, nullptr), 0);
    return r;
  }
  int32_t open(LineRecord* r, const std::string& path, int32_t ready = 0) {
    return zelOpen(r, plat::utf8ToUtf16(path).c_str(), 0, ready);
  }
  bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
    return h->window.pumpUntil(done, std::chrono::milliseconds(ms));
  }
  // Until the line is ready (true) or its open failed or timed out (false).
  bool ready(LineRecord* r) {
    pumpUntil([&] { return ald(r->openStatus) != 0; });
    h->window.pump();
    return ald(r->openStatus) == 1;
  }
  void start() { h->start(); }
  // Plays about `frames` more frames on the primary clock, delivering UI events meanwhile.
  void play(int64_t frames) {
    while (frames > 0) {
      const int blocks = static_cast<int>(std::min<int64_t>(kStepBlocks, (frames + kBlock - 1) / kBlock));
      waitForFeeds(int64_t{blocks} * kBlock);
      h->step(blocks);
      h->window.pump();
      frames -= int64_t{blocks} * kBlock;
    }
  }
  // The test clock runs the mixer far faster than real time: before it takes `frames`, every
  // line still being fed gets the time to have them in its ring, as it would at a card's pace.
  void waitForFeeds(int64_t frames) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (const auto& r : recs) {
      LineSlot* s = r->slot;
      if (!s) continue;
      auto fed = [&] {
        const int32_t size = s->ringSize.load();
        const int64_t want = std::min<int64_t>(frames, size - 2 * 4096);
        return s->playing.load() == 0 || s->feedRunning.load() == 0 || s->endOfStream.load() != 0 ||
               s->flush.load() != 0 || size <= 0 || zel::LineBufferFill(s) >= want;
      };
      while (!fed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Plays until `done` or until `maxFrames` were played.
  // The mixer runs as fast as the test clock: after each step the line's threads get a moment
  // to answer what it played (a feed reporting the end of its song).
  bool playUntil(const std::function<bool()>& done, int64_t maxFrames) {
    for (int64_t n = 0; n < maxFrames && !done(); n += kStepBlocks * kBlock) {
      play(kStepBlocks * kBlock);
      pumpUntil(done, kAnswerMs);
    }
    return done();
  }
  // The left channel of everything the device played.
  std::vector<int16_t> left() const {
    std::vector<int16_t> all = h->pri->captured(), l(all.size() / 2);
    for (size_t i = 0; i < l.size(); ++i) l[i] = all[2 * i];
    return l;
  }
  // First frame from `from` whose left value is not 0, or -1.
  static int64_t firstSound(const std::vector<int16_t>& l, size_t from = 0) {
    for (size_t i = from; i < l.size(); ++i)
      if (l[i] != 0) return static_cast<int64_t>(i);
    return -1;
  }
  size_t countOf(uint32_t msg, intptr_t w = -1) const {
    size_t n = 0;
    for (auto& r : h->window.received())
      if (r.msg == msg && (w < 0 || r.wParam == w)) ++n;
    return n;
  }
  LineSlot& slot(LineRecord* r) { return *r->slot; }

  std::unique_ptr<mixtest::MixerHarness> h;
  std::vector<std::unique_ptr<LineRecord>> recs;
};

// The 16-bit value the mixer gives a float sample at full master level.
inline int32_t expected(float v) { return static_cast<int32_t>(v * zel::kOutputScale); }

}  // namespace linetest
