// Cost of a line's block in each processing mode, of the master equaliser, and of our key
// shifter next to Rubber Band on the same 30 s of music-like audio (CPU time ratio printed last),
// then how clean both shifters are: the energy off the expected partials of steady tones and of a
// sustained chord, shift by shift.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/dsp/fft.h"
#include "engine/dsp/keyvocoder.h"
#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/dsp/resampler.h"
#include "engine/mixer/lineprocessor.h"
#include "engine/mixer/ringbuffer.h"
#include "tests/engine/dsp/dsp_measure.h"

#ifdef ZEL_HAVE_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

namespace {

constexpr int kRate = 44100;
// 262,144 frames, about 5.9 s at 44.1 kHz.
constexpr int kRingFrames = 1 << 18;

// Chords of decaying harmonic notes with a little noise: enough partials and onsets to keep a
// pitch shifter as busy as music does.
std::vector<float> musicLike(int64_t frames) {
  // Interleaved stereo: frame n is at 2n (left) and 2n + 1 (right), so the vector holds twice as
  // many floats as frames.
  std::vector<float> v(2 * frames, 0.0f);
  // The fixed seed repeats the same noise on each call, so runs can be compared.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const double notes[] = {110.0, 146.83, 164.81, 220.0, 261.63, 329.63, 392.0, 493.88};
  const int64_t noteLen = kRate / 4;
  for (int64_t start = 0; start < frames; start += noteLen) {
    // A new chord every quarter second (11,025 frames), its voices two notes apart and wrapping
    // round: idx 6 gives 392, 110 and 164.81 Hz.
    const int idx = static_cast<int>((start / noteLen) % 8);
    for (int voice = 0; voice < 3; ++voice) {
      const double f = notes[(idx + 2 * voice) % 8];
      // The second condition cuts the last note short when frames is not a multiple of noteLen.
      for (int64_t i = 0; i < noteLen && start + i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The note has only fallen to about 0.47 when the next one starts at full level, which
        // makes a clear onset at each chord.
        const double env = std::exp(-3.0 * t);
        double s = 0;
        for (int h = 1; h <= 6; ++h) s += std::sin(2 * M_PI * f * h * t) / h;
        const float x = static_cast<float>(0.08 * env * s);
        // Voice 0 is weaker on the right and voice 2 on the left, so the two channels differ and a
        // shifter has real stereo to work on.
        v[2 * (start + i)] += x * (voice == 2 ? 0.6f : 1.0f);
        v[2 * (start + i) + 1] += x * (voice == 0 ? 0.6f : 1.0f);
      }
    }
  }
  for (auto& x : v) x += 0.003f * noise(rng);
  return v;
}

// A playing line with a full ring of music-like audio, kept topped up between blocks.
struct BenchLine {
  // The slot keeps plain pointers to rec and to the ring's data, so neither may be replaced, nor
  // the ring resized, while the line is in use.
  std::unique_ptr<LineRecord> rec = std::make_unique<LineRecord>();
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();
  std::vector<float> ring = std::vector<float>(2 * kRingFrames);
  std::vector<float> work = std::vector<float>(2 * zel::kLineWorkFrames);
  std::vector<float> out = std::vector<float>(2 * zel::kBlockFrames);

  // Pitch is in thousandths: 1000 is normal speed, 1100 is 110 %. reset() comes before the slot's
  // fields are set, so it cannot undo them. The mode goes into both the record and the slot.
  BenchLine(int mode, int pitch, int key) {
    const std::vector<float> music = musicLike(kRingFrames);
    std::copy(music.begin(), music.end(), ring.begin());
    slot->reset();
    rec->processingMode = mode;
    rec->keyShift = key;
    slot->record = rec.get();
    slot->ring = ring.data();
    slot->ringSize = kRingFrames;
    slot->processingMode = mode;
    slot->pitch = slot->targetPitch = pitch;
    slot->playing = 1;
    refill();
  }
  // Only the indices move; the audio written by the constructor stays and is read again. That
  // keeps a refill inside the timed loop almost free.
  void refill() {
    slot->readIndex = 0;
    slot->writeIndex = kRingFrames - 1;
  }
  // The vector owns the ring's memory, and as a later member it is freed before the slot. Clearing
  // the pointer keeps the slot from being destroyed with a dangling one.
  ~BenchLine() { slot->ring = nullptr; }
};

// One 1,024-frame block of one line: speed and tempo at 110 %, key +2 at normal speed.
void BM_LineBlock(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int overlap = static_cast<int>(state.range(1));
  BenchLine line(mode, mode == 2 ? 1000 : 1100, mode == 2 ? 2 : 0);
  const zel::LineBlock block{overlap, line.work.data()};
  for (auto _ : state) {
    // Checked before each block, because a block can take in more frames than it puts out: at 110
    // %, 1,024 frames out need about 1,126 in. A refill is then due about every 230 blocks.
    if (zel::LineBufferFill(line.slot.get()) < zel::kMaxBlockInput) line.refill();
    zel::processLineBlock(*line.slot, block, line.out.data());
    benchmark::DoNotOptimize(line.out.data());
  }
  // Indexed by mode, so the order must match the values 0, 1 and 2 registered below.
  static const char* names[] = {"speed", "tempo", "key"};
  state.SetLabel(std::string(names[mode]) + ", overlap " + std::to_string(overlap));
}
// Nine runs, each mode with each overlap; the first list arrives as range(0), the second as
// range(1).
BENCHMARK(BM_LineBlock)->ArgsProduct({{0, 1, 2}, {4, 16, 64}})->ArgNames({"mode", "overlap"});

void BM_MasterEq(benchmark::State& state) {
  zel::MasterEqualiser eq;
  zel::MasterEqSettings s;
  s.stages = static_cast<int32_t>(state.range(0));
  s.analyzerStyle = 1;
  std::vector<float> mix = musicLike(zel::kBlockFrames);
  for (auto _ : state) {
    // Works in place, and eq lives across the iterations, so each block continues from the state
    // and the samples the last one left.
    eq.process(mix.data(), zel::kBlockFrames, s);
    benchmark::DoNotOptimize(mix.data());
  }
}
BENCHMARK(BM_MasterEq)->Arg(4)->Arg(8)->ArgName("stages");

void BM_LineEq(benchmark::State& state) {
  // Needed only for its slot: the frames to equalise are passed in directly, not taken from the
  // ring.
  BenchLine line(0, 1000, 0);
  std::vector<float> frames = musicLike(zel::kBlockFrames);
  for (auto _ : state) {
    zel::LineEqualiser::process(*line.slot, frames.data(), zel::kBlockFrames, true);
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(BM_LineEq);

void BM_Fft1024(benchmark::State& state) {
  std::vector<float> z(2 * zel::kFftSize);
  for (size_t i = 0; i < z.size(); ++i) z[i] = std::sin(0.1f * static_cast<float>(i));
  for (auto _ : state) {
    zel::FftRadix2(z.data(), zel::kFftForward);
    zel::FftRadix2(z.data(), zel::kFftInverse);
    // A forward and an inverse transform together multiply the data by kFftSize. Scaling it back
    // keeps the values level however many iterations run; its cost is part of the time shown.
    for (auto& v : z) v *= 1.0f / zel::kFftSize;
    benchmark::DoNotOptimize(z.data());
  }
  state.SetLabel("forward + inverse");
}
BENCHMARK(BM_Fft1024);

// The form the vocoders use: one transform of separate real and imaginary arrays.
void BM_FftPlanar(benchmark::State& state) {
  // The alignment holds for both arrays and fits vectors of four floats.
  alignas(16) float re[zel::kFftSize], im[zel::kFftSize];
  for (int i = 0; i < zel::kFftSize; ++i) {
    re[i] = std::sin(0.1f * static_cast<float>(i));
    im[i] = std::cos(0.37f * static_cast<float>(i));
  }
  for (auto _ : state) {
    zel::fftPlanar(re, im, zel::kFftForward);
    benchmark::DoNotOptimize(re);
    // Makes the compiler treat all writes to memory as seen, those to im as well as to re.
    benchmark::ClobberMemory();
  }
  state.SetLabel("one transform");
}
BENCHMARK(BM_FftPlanar);

// The 48 kHz output: main and preview mix, 1,024 frames each, to 1,114 or 1,115.
void BM_Upsample48k(benchmark::State& state) {
  std::vector<float> mix = musicLike(zel::kBlockFrames);
  // Room for 1,200 frames, above the 1,115 a call can give: 1,024 * 48000 / 44100 is 1,114.6, so
  // the count varies from call to call.
  std::vector<float> out(2 * 1200);
  for (auto _ : state) {
    // Each mix has its own stream id, so the position carried from block to block is not shared
    // between them.
    benchmark::DoNotOptimize(zel::ResampleLinearStream(zel::kResamplerMainMix48k, mix.data(), 1024,
                                                       out.data(), 1200, 44100, 48000));
    benchmark::DoNotOptimize(zel::ResampleLinearStream(zel::kResamplerPreviewMix48k, mix.data(),
                                                       1024, out.data(), 1200, 44100, 48000));
  }
}
BENCHMARK(BM_Upsample48k);

// --- key shift +2 semitones of 30 s of stereo, ours at overlap 16 against Rubber Band ---

constexpr int64_t kShiftFrames = int64_t{30} * kRate;
// Made once, on the first call, and shared by both shifters. The benchmarks call it before their
// loops, so making the signal is not timed.
const std::vector<float>& shiftInput() {
  static const std::vector<float> v = musicLike(kShiftFrames);
  return v;
}

// Our key shifter on the whole signal, block by block; returns the output. The line is bare: no
// ring to fill, so only the shifting is timed.
std::vector<float> oursShift(const std::vector<float>& in, int overlap, int key) {
  // A new record and slot on each call, so nothing of an earlier signal or key carries over.
  auto rec = std::make_unique<LineRecord>();
  auto slot = std::make_unique<LineSlot>();
  slot->reset();
  rec->processingMode = 2;
  rec->keyShift = key;
  slot->record = rec.get();
  const int64_t frames = static_cast<int64_t>(in.size() / 2);
  std::vector<float> out(in.size());
  // Whole blocks only. Of the 1,323,000 frames of 30 s, 1,291 blocks cover 1,321,984; the last
  // 1,016 frames of the output stay zero.
  for (int64_t pos = 0; pos + zel::kBlockFrames <= frames; pos += zel::kBlockFrames)
    zel::PhaseVocoderA(slot.get(), in.data() + 2 * pos, out.data() + 2 * pos, overlap);
  slot->record = nullptr;
  return out;
}

void BM_KeyShift30s_Ours(benchmark::State& state) {
  const auto& in = shiftInput();
  for (auto _ : state) benchmark::DoNotOptimize(oursShift(in, 16, 2).data());
  state.SetLabel("overlap 16");
}
// Counts the CPU time of the whole process, so work done on other threads would count too. The
// library adds a suffix to the name for this, which is why findCpu matches by prefix.
BENCHMARK(BM_KeyShift30s_Ours)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

#ifdef ZEL_HAVE_RUBBERBAND
std::vector<float> rubberBandShift(const std::vector<float>& in, int key) {
  using RB = RubberBand::RubberBandStretcher;
  // The time ratio of 1.0 keeps the length and only the pitch changes: key +2 gives 2^(2/12),
  // about 1.122.
  RB rb(kRate, 2, RB::OptionProcessRealTime | RB::OptionEngineFaster, 1.0,
        std::pow(2.0, key / 12.0));
  const int64_t frames = static_cast<int64_t>(in.size() / 2);
  std::vector<float> l(zel::kBlockFrames), r(zel::kBlockFrames);
  std::vector<float> ol(4 * zel::kBlockFrames), orr(4 * zel::kBlockFrames);
  std::vector<float> out;
  out.reserve(in.size() + 8 * zel::kBlockFrames);
  for (int64_t pos = 0; pos + zel::kBlockFrames <= frames; pos += zel::kBlockFrames) {
    // Rubber Band takes one array per channel, so the interleaved input is split here and joined
    // again after retrieve.
    for (int i = 0; i < zel::kBlockFrames; ++i) {
      l[i] = in[2 * (pos + i)];
      r[i] = in[2 * (pos + i) + 1];
    }
    const float* chans[2] = {l.data(), r.data()};
    // The last argument stays false for every block, so the stream is never marked as ended and
    // the output need not be as long as the input.
    rb.process(chans, zel::kBlockFrames, false);
    int avail;
    // One block in may give none, some or many frames out. Each pass takes at most what ol holds,
    // and the loop comes back for the rest.
    while ((avail = rb.available()) > 0) {
      const size_t n = std::min<size_t>(static_cast<size_t>(avail), ol.size());
      float* outs[2] = {ol.data(), orr.data()};
      rb.retrieve(outs, n);
      for (size_t i = 0; i < n; ++i) {
        out.push_back(ol[i]);
        out.push_back(orr[i]);
      }
    }
  }
  return out;
}

void BM_KeyShift30s_RubberBand(benchmark::State& state) {
  const auto& in = shiftInput();
  for (auto _ : state) benchmark::DoNotOptimize(rubberBandShift(in, 2).data());
  state.SetLabel("real-time, faster engine");
}
BENCHMARK(BM_KeyShift30s_RubberBand)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
#endif

// Keeps each benchmark's CPU time per iteration (the median when repeated), for the ratio
// printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Repetitions share one run name, so the last overwrites the others here. The median entry
      // has the same name, which lets findCpu look for either in the same way.
      if (r.run_type == Run::RT_Iteration) cpu[r.run_name.str()] = r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        median[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpu, median;
};

// Searches all the medians before the single runs. Returns 0 when no name matches, as when a
// filter left the benchmark out or Rubber Band is not built in.
double findCpu(const RatioReporter& rep, const std::string& prefix) {
  for (const auto* m : {&rep.median, &rep.cpu})
    for (const auto& [name, t] : *m)
      if (name.rfind(prefix, 0) == 0) return t;
  return 0;
}

// Energy off the expected partials (dB of the whole) over 1.5 s of steady output, for each shift.
void printAccuracy() {
  struct Signal {
    const char* name;
    std::vector<float> input;
    std::vector<double> partials;
  };
  const Signal signals[] = {
      {"1 kHz sine", dsptest::sine(4 * kRate, 1000.0), {1000.0}},
      {"700 Hz sine", dsptest::sine(4 * kRate, 700.0), {700.0}},
      {"A major chord", dsptest::chord(4 * kRate), dsptest::chordPartials()},
  };
  std::printf("\nEnergy off the expected partials, dB (ours at overlap 16");
#ifdef ZEL_HAVE_RUBBERBAND
  std::printf(" / Rubber Band real-time, faster engine");
#endif
  std::printf("):\n");
  for (const Signal& sig : signals) {
    std::printf("%-14s", sig.name);
    double sumOurs = 0, sumRb = 0;
    int n = 0;
    for (int key = -12; key <= 12; ++key) {
      // Without a shift there is nothing to measure, which leaves 24 shifts for the mean.
      if (key == 0) continue;
      const double ratio = std::pow(2.0, key / 12.0);
      std::vector<double> want;
      // The partials must move with the key: at +12 the 1,000 Hz sine is expected at 2,000 Hz, at
      // -12 at 500 Hz.
      for (double p : sig.partials) want.push_back(p * ratio);
      // 65,536 frames at 44.1 kHz are the 1.5 s measured, well within the 4 s of each signal.
      const double ours =
          dsptest::energyOffPartialsDb(oursShift(sig.input, 16, key), kRate, 65536, want);
      sumOurs += ours;
      std::printf(" %+d:%.1f", key, ours);
#ifdef ZEL_HAVE_RUBBERBAND
      const double rb = dsptest::energyOffPartialsDb(rubberBandShift(sig.input, key), kRate, 65536, want);
      sumRb += rb;
      std::printf("/%.1f", rb);
#endif
      ++n;
    }
    // A plain mean of the dB figures, not of the energies behind them.
    std::printf("\n%-14s mean ours %.1f dB", "", sumOurs / n);
#ifdef ZEL_HAVE_RUBBERBAND
    std::printf(", Rubber Band %.1f dB", sumRb / n);
#endif
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so whatever is left is an error and nothing is
  // run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  const double ours = findCpu(rep, "BM_KeyShift30s_Ours");
  const double rb = findCpu(rep, "BM_KeyShift30s_RubberBand");
  // Both times must be there: 0 means a shifter was not measured, and the ratio would mean nothing
  // or divide by zero.
  if (ours > 0 && rb > 0)
    std::printf("CPU time ratio, key shift +2 of 30 s stereo, ours (overlap 16) / Rubber Band: %.3f\n",
                ours / rb);
  // Runs whatever the benchmark filter chose, since it does its own shifting and needs none of the
  // timings.
  printAccuracy();
  return 0;
}
