// Time per mixer block: 1, 8 and 24 lines playing in speed mode (pitch 1,060, so every line is
// resampled), the master equaliser at 8 stages, both compressor plug-ins in the chain, meters on.
// The block is timed on its own (no device), and each run reports the median and the 99th
// percentile of the per-block times, also as a share of the 23.2 ms a block lasts.
//
// Beside it the equalisers alone and a silent block.
//
// Goal: 24 lines under 10 % of the block budget at the median, under 20 % at the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/blockmixer.h"
#include "engine/mixer/pluginhost.h"
#include "engine/mixer/ringbuffer.h"
#include "engine/zel.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

constexpr int32_t kRingFrames = 882000;
constexpr double kBlockMs = 1024.0 * 1000.0 / 44100.0;

struct Setup {
  std::string folder;
  int plugins = 0;
  std::vector<std::unique_ptr<LineRecord>> records;
  std::vector<std::vector<float>> rings;
  std::vector<float> music;  // what every ring is refilled from

  Setup() {
    char tmpl[] = "/tmp/zelbench.XXXXXX";
    folder = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);  // the compressors' default settings
    const std::u16string prog = plat::utf8ToUtf16(plat::programFolder());
    const std::u16string data = plat::utf8ToUtf16(folder);
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
    EngineOptions o{};
    o.EqDbRange = 1;  // 8 stages
    o.AgcMode = 1;    // the plug-in chain
    o.FftOverlap = 2;
    o.AnalyzerStyle = 1;
    o.EqBandMeters = 1;
    zelSaveOptions(&o);
    for (const char* f : {"compressor1.so", "compressor2.so"}) {
      const std::u16string p = plat::utf8ToUtf16(plat::programFolder() + "/plugins/" + f);
      if (zelLoadPlugin(p.c_str(), 0) >= 0) ++plugins;
    }
    music.resize(2 * static_cast<size_t>(kRingFrames));
    uint32_t noise = 1;
    for (int32_t i = 0; i < kRingFrames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float n = static_cast<float>(noise >> 9) * (1.0f / 8388608.0f) - 1.0f;
      const float t = static_cast<float>(i) / 44100.0f;
      const float s = 0.3f * std::sin(6.2831853f * 110.0f * t) + 0.2f * std::sin(6.2831853f * 1234.5f * t);
      music[2 * i] = s + 0.05f * n;
      music[2 * i + 1] = 0.8f * s - 0.05f * n;
    }
  }

  void playLines(int n) {
    for (int i = 0; i < 25; ++i) zel::engine().slot(i).playing = 0;
    while (static_cast<int>(records.size()) < n) {
      const int32_t line = static_cast<int32_t>(records.size());
      records.push_back(std::make_unique<LineRecord>());
      LineRecord* r = records.back().get();
      r->lineNumber = line;
      zelInitLine(r, 0, nullptr, nullptr);
      rings.emplace_back(2 * static_cast<size_t>(kRingFrames));
      LineSlot& s = zel::engine().slot(line);
      s.ring = rings.back().data();
      s.ringSize = kRingFrames;
      zel::LineEqualiser::setUnityGains(s);
      r->audioReady = 1;
      r->state = 2;
    }
    for (int i = 0; i < n; ++i) {
      LineSlot& s = zel::engine().slot(i);
      refill(s);
      s.volume = s.targetVolume = 0.5f / static_cast<float>(n);
      s.pan = (i * 37) % 201 - 100;
      s.pitch = s.targetPitch = 1060;
      s.processingMode = 0;
      s.playing = 1;
    }
  }

  void refill(LineSlot& s) {
    s.readIndex = 0;
    s.writeIndex = 0;
    zel::LineBufferWrite(&s, music.data(), kRingFrames - 1);
  }
};

Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

void BM_MixerBlock(benchmark::State& state) {
  Setup& su = setup();
  const int lines = static_cast<int>(state.range(0));
  const bool upscale = state.range(1) != 0;
  if (su.plugins != 2) state.SkipWithError("the compressor plug-ins are not beside the benchmark");
  su.playLines(lines);
  zelSetMainVol(1.0f, 1.0f, 1.0f);
  zel::BlockMixer mixer(upscale);
  mixer.reset();
  const zel::MixSettings settings = zel::MixSettings::fromOptions();
  std::vector<int16_t> out(2 * static_cast<size_t>(mixer.maxOutputFrames()));
  std::vector<double> ms;
  ms.reserve(1 << 16);
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      LineSlot& s = zel::engine().slot(i);
      if (zel::LineBufferFill(&s) < 4096) su.refill(s);
    }
    int32_t keep = 0;
    const auto t0 = std::chrono::steady_clock::now();
    mixer.mix(settings, zel::PreviewTarget{}, &keep, out.data());
    const auto t1 = std::chrono::steady_clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(d);
    ms.push_back(d * 1000.0);
    benchmark::DoNotOptimize(out.data());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["median_budget_pct"] = 100.0 * median / kBlockMs;
  state.counters["p99_budget_pct"] = 100.0 * p99 / kBlockMs;
}

BENCHMARK(BM_MixerBlock)
    ->ArgNames({"lines", "upscale48k"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({24, 0})
    ->Args({24, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The equalisers alone on one block of music with gains set; the master one on the processor's
// widest vectors and on the portable 4-wide path (`portable` 1), to show what the wider vectors
// save.
void BM_MasterEqualiser(benchmark::State& state) {
  Setup& su = setup();
  zel::useMasterEqPortablePathForTesting(state.range(1) != 0);
  zel::MasterEqualiser eq;
  for (int j = 0; j < 10; ++j) eq.setGain(j, static_cast<float>(j % 5) * 3.0f - 6.0f);
  zel::MasterEqSettings settings;
  settings.stages = static_cast<int32_t>(state.range(0));
  settings.analyzerStyle = 1;
  std::vector<float> block(su.music.begin(), su.music.begin() + 2 * 1024);
  for (auto _ : state) {
    std::copy(su.music.begin(), su.music.begin() + 2 * 1024, block.begin());
    eq.process(block.data(), 1024, settings);
    benchmark::DoNotOptimize(block.data());
  }
  zel::useMasterEqPortablePathForTesting(false);
}
BENCHMARK(BM_MasterEqualiser)->ArgNames({"stages", "portable"})->Args({8, 0})->Args({8, 1})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMicrosecond);

void BM_LineEqualiser(benchmark::State& state) {
  Setup& su = setup();
  LineSlot slot;
  slot.reset();
  for (int j = 0; j < 5; ++j) slot.eqGains[j] = static_cast<float>(j) * 2.0f - 4.0f;
  std::vector<float> block(su.music.begin(), su.music.begin() + 2 * 1024);
  for (auto _ : state) {
    std::copy(su.music.begin(), su.music.begin() + 2 * 1024, block.begin());
    zel::LineEqualiser::process(slot, block.data(), 1024, false);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_LineEqualiser)->Unit(benchmark::kMicrosecond);

// A block with nothing playing and the master equaliser at rest: what the mixer does at idle.
void BM_MixerSilentBlock(benchmark::State& state) {
  setup().playLines(0);
  zelSetMainVol(1.0f, 1.0f, 1.0f);
  zel::BlockMixer mixer(state.range(0) != 0);
  mixer.reset();
  zel::MixSettings settings = zel::MixSettings::fromOptions();
  settings.agcMode = 0;  // the compressors would keep sounding
  std::vector<int16_t> out(2 * static_cast<size_t>(mixer.maxOutputFrames()));
  int32_t keep = 0;
  for (int i = 0; i < 500; ++i) mixer.mix(settings, zel::PreviewTarget{}, &keep, out.data());  // > 10 s
  for (auto _ : state) {
    mixer.mix(settings, zel::PreviewTarget{}, &keep, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixerSilentBlock)->ArgNames({"upscale48k"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zelUnloadAllPlugins();
  std::error_code ec;
  std::filesystem::remove_all(setup().folder, ec);
  return 0;
}
