// The feed thread's work: one decoding step of 4,096 frames (16-bit values to floats, the rate
// conversion for 48 kHz media, the write into the ring), and the backward scan of a song's end
// over the 16 s it covers at most (705,600 frames) without its 1 ms rests.
//
// The player's read itself is a copy out of its sample ring and is not measured. Goal: a step
// well under 1 % of the 93 ms of audio it carries, the end scan under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/dsp/resampler.h"
#include "engine/line/linefeed.h"

namespace {

constexpr int32_t kRingFrames = 882000;
constexpr int32_t kLine = 3;

struct Ring {
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();
  std::vector<float> frames = std::vector<float>(2 * static_cast<size_t>(kRingFrames), 0.0f);
  Ring() {
    slot->ring = frames.data();
    slot->ringSize = kRingFrames;
  }
  ~Ring() { slot->ring = nullptr; }
};

void BM_FeedStep(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  Ring ring;
  zel::FeedBuffers buffers;
  buffers.allocate(rate, 2);
  const int32_t values = zel::FeedBuffers::stepValues(rate);
  std::vector<int16_t> in(static_cast<size_t>(values));
  for (int32_t i = 0; i < values; ++i) in[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  zel::ResampleLinearStream(zel::kFeedResamplerBase + kLine, nullptr, 0, nullptr, 0, 0, 0);
  int64_t frames = 0;
  for (auto _ : state) {
    // The reader keeps pace, so the ring never fills.
    ring.slot->readIndex.store(ring.slot->writeIndex.load());
    frames += zel::LineFeed::writeValues(*ring.slot, kLine, in.data(), values, rate, buffers);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FeedStep)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

void BM_EndScan(benchmark::State& state) {
  Ring ring;
  constexpr int32_t kBuffered = 705600;
  // Quiet throughout: the scan goes all the way back.
  for (int32_t i = 0; i < kBuffered; ++i) {
    ring.frames[2 * static_cast<size_t>(i)] = 0.01f;
    ring.frames[2 * static_cast<size_t>(i) + 1] = -0.01f;
  }
  ring.slot->writeIndex.store(kBuffered);
  const float threshold = zel::LineFeed::endThreshold(-18);
  for (auto _ : state)
    benchmark::DoNotOptimize(zel::LineFeed::loudFrameFromEnd(*ring.slot, kBuffered, threshold, nullptr));
}
BENCHMARK(BM_EndScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
