// Deflate64 inflate speed beside zlib's inflate and libdeflate's whole-buffer decompression of the
// same data compressed as deflate: a 4 MiB MP3 member (what a karaoke zip mostly holds) and a
// 16 MiB CD+G-like member (long matches), both compressed by 7-Zip. Prints each pair's ratio:
// against zlib our speed over its speed (goal 0.8 or more), against libdeflate our time over its
// time (goal 1.25 or less), both from the separate runs and from rounds in which the decoders take
// turns. libdeflate is a benchmark-only peer; without it that column is left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#if ZEL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#define ZEL_HAVE_LIBDEFLATE 0
#endif

#include "engine/songfile/bytesource.h"
#include "engine/songfile/zipreader.h"

namespace {

struct Member {
  std::vector<uint8_t> packed;
  uint32_t size = 0;
  bool ok = false;
};

struct Fixtures {
  Member mp3Deflate64, mp3Deflate, cdgDeflate64, cdgDeflate;
  std::string error;
};

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

Member memberOf(const std::string& zipPath) {
  Member m;
  std::vector<uint8_t> zip = readAll(zipPath);
  zel::MemorySource src(zip.data(), zip.size());
  zel::ZipReader reader(src);
  if (!reader.locateDirectory()) return m;
  auto members = reader.members();
  uint64_t at;
  if (members.size() != 1 || !reader.dataOffset(members[0], &at)) return m;
  m.packed.assign(zip.begin() + ptrdiff_t(at), zip.begin() + ptrdiff_t(at + members[0].compressedSize));
  m.size = members[0].uncompressedSize;
  m.ok = true;
  return m;
}

const Fixtures& fixtures() {
  static Fixtures f = [] {
    Fixtures x;
    char tmpl[] = "/tmp/zelbench.XXXXXX";
    std::string dir = ::mkdtemp(tmpl);
    auto sh = [&](const std::string& cmd) { return std::system(("cd " + dir + " && " + cmd + " >/dev/null 2>&1").c_str()) == 0; };
    // 262 s at 128 kbit/s is 4 MiB of MP3.
    if (!sh("sox -n -r 44100 -c 2 song.wav synth 262 pinknoise vol 0.3 : synth 262 sine 220-880 vol 0.3") ||
        !sh("lame --quiet -b 128 song.wav song.mp3")) {
      x.error = "sox and lame are needed";
      return x;
    }
    std::mt19937 rng(1);
    std::vector<uint8_t> cdg(16u << 20);
    std::vector<uint8_t> scene(24 * 3000);
    for (auto& b : scene) b = uint8_t(rng() % 5 == 0 ? rng() % 64 : 0);
    for (size_t i = 0; i < cdg.size(); ++i)
      cdg[i] = (i / 24) % 7 == 0 ? uint8_t(rng() % 64) : scene[(i + (i / scene.size()) * 24 * 11) % scene.size()];
    std::ofstream(dir + "/song.cdg", std::ios::binary).write(reinterpret_cast<const char*>(cdg.data()), std::streamsize(cdg.size()));
    if (!sh("7z a -tzip -mm=Deflate64 mp3d64.zip song.mp3") || !sh("7z a -tzip -mm=Deflate mp3def.zip song.mp3") ||
        !sh("7z a -tzip -mm=Deflate64 cdgd64.zip song.cdg") || !sh("7z a -tzip -mm=Deflate cdgdef.zip song.cdg")) {
      x.error = "7z is needed";
      return x;
    }
    x.mp3Deflate64 = memberOf(dir + "/mp3d64.zip");
    x.mp3Deflate = memberOf(dir + "/mp3def.zip");
    x.cdgDeflate64 = memberOf(dir + "/cdgd64.zip");
    x.cdgDeflate = memberOf(dir + "/cdgdef.zip");
    std::system(("rm -rf '" + dir + "'").c_str());
    return x;
  }();
  return f;
}

enum class Decoder { Ours, Zlib, Libdeflate };

// One decoding of a member: ours of the Deflate64 one, the peers of the deflate one. libdeflate's
// one-call decompressor wants the exact size, which the member gives.
struct Decoders {
  std::vector<uint8_t> out;
#if ZEL_HAVE_LIBDEFLATE
  libdeflate_decompressor* lib = libdeflate_alloc_decompressor();
  ~Decoders() { libdeflate_free_decompressor(lib); }
#endif
  bool run(Decoder which, const Member& m) {
    out.resize(m.size);
    switch (which) {
      case Decoder::Ours: return zel::inflate64Buffer(m.packed.data(), m.packed.size(), out.data(), out.size());
      case Decoder::Zlib: return zel::inflateRawBuffer(m.packed.data(), m.packed.size(), out.data(), out.size());
      case Decoder::Libdeflate:
#if ZEL_HAVE_LIBDEFLATE
        return libdeflate_deflate_decompress(lib, m.packed.data(), m.packed.size(), out.data(), out.size(),
                                             nullptr) == LIBDEFLATE_SUCCESS;
#else
        return false;
#endif
    }
    return false;
  }
};

// The member, or nothing when the fixtures could not be made (the state says why).
const Member* memberFor(benchmark::State& state, const Member Fixtures::*which) {
  const Fixtures& f = fixtures();
  if ((f.*which).ok) return &(f.*which);
  state.SkipWithError(f.error.empty() ? "no member" : f.error.c_str());
  return nullptr;
}

void inflateBench(benchmark::State& state, const Member Fixtures::*which, Decoder decoder) {
  const Member* m = memberFor(state, which);
  if (!m) return;
  Decoders d;
  for (auto _ : state) {
    if (!d.run(decoder, *m)) {
      state.SkipWithError("decoding failed");
      return;
    }
    benchmark::DoNotOptimize(d.out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * m->size);
  state.counters["compressed%"] = 100.0 * double(m->packed.size()) / m->size;
}

// The three decoders in turn on the same data, one decoding each per round (their order rotating
// from round to round), so that a change of the shared machine's load falls on all of them; the
// ratios printed at the end come from these rounds' medians (thread CPU time).
struct Interleaved {
  std::vector<double> ours, zlib, lib;
};
std::map<std::string, Interleaved> g_rounds;

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void interleavedBench(benchmark::State& state, const char* what, const Member Fixtures::*d64,
                      const Member Fixtures::*def) {
  const Member* a = memberFor(state, d64);
  const Member* b = a ? memberFor(state, def) : nullptr;
  if (!b) return;
  Interleaved& r = g_rounds[what];
  const Decoder order[] = {Decoder::Ours, Decoder::Zlib, Decoder::Libdeflate};
  const int decoders = ZEL_HAVE_LIBDEFLATE ? 3 : 2;
  Decoders d;
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < decoders; ++k) {
      const Decoder which = order[(round + k) % decoders];
      const double t0 = threadCpuMs();
      if (!d.run(which, which == Decoder::Ours ? *a : *b)) {
        state.SkipWithError("decoding failed");
        return;
      }
      const double ms = threadCpuMs() - t0;
      (which == Decoder::Ours ? r.ours : which == Decoder::Zlib ? r.zlib : r.lib).push_back(ms);
      benchmark::DoNotOptimize(d.out.data());
    }
    ++round;
  }
  state.counters["ours_ms"] = median(r.ours);
  state.counters["zlib_ms"] = median(r.zlib);
  if (!r.lib.empty()) state.counters["libdeflate_ms"] = median(r.lib);
}

// The pairs alternate, so that a change of the machine's load falls on both of a pair.
void BM_Deflate64_Mp3(benchmark::State& s) { inflateBench(s, &Fixtures::mp3Deflate64, Decoder::Ours); }
void BM_ZlibInflate_Mp3(benchmark::State& s) { inflateBench(s, &Fixtures::mp3Deflate, Decoder::Zlib); }
void BM_Deflate64_Cdg(benchmark::State& s) { inflateBench(s, &Fixtures::cdgDeflate64, Decoder::Ours); }
void BM_ZlibInflate_Cdg(benchmark::State& s) { inflateBench(s, &Fixtures::cdgDeflate, Decoder::Zlib); }
BENCHMARK(BM_Deflate64_Mp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate_Mp3)->Unit(benchmark::kMillisecond);
#if ZEL_HAVE_LIBDEFLATE
void BM_Libdeflate_Mp3(benchmark::State& s) { inflateBench(s, &Fixtures::mp3Deflate, Decoder::Libdeflate); }
void BM_Libdeflate_Cdg(benchmark::State& s) { inflateBench(s, &Fixtures::cdgDeflate, Decoder::Libdeflate); }
BENCHMARK(BM_Libdeflate_Mp3)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_Deflate64_Cdg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate_Cdg)->Unit(benchmark::kMillisecond);
#if ZEL_HAVE_LIBDEFLATE
BENCHMARK(BM_Libdeflate_Cdg)->Unit(benchmark::kMillisecond);
#endif
void BM_Interleaved_Mp3(benchmark::State& s) {
  interleavedBench(s, "Mp3", &Fixtures::mp3Deflate64, &Fixtures::mp3Deflate);
}
void BM_Interleaved_Cdg(benchmark::State& s) {
  interleavedBench(s, "Cdg", &Fixtures::cdgDeflate64, &Fixtures::cdgDeflate);
}
BENCHMARK(BM_Interleaved_Mp3)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interleaved_Cdg)->Iterations(30)->Unit(benchmark::kMillisecond);

// Console output plus the speed of each Deflate64 run against its zlib partner.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Single runs, or the median when runs are repeated.
      if (r.error_occurred || !(r.aggregate_name.empty() || r.aggregate_name == "median")) continue;
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) speed_[r.run_name.function_name] = it->second;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [what, r] : g_rounds) {
      const double ours = median(r.ours), zlib = median(r.zlib), lib = median(r.lib);
      if (ours <= 0 || zlib <= 0) continue;
      std::printf("%s, decoders in turn (%zu rounds, median CPU ms): Deflate64 %.2f, zlib %.2f: speed ratio "
                  "%.2f (goal 0.80)",
                  what.c_str(), r.ours.size(), ours, zlib, zlib / ours);
      if (lib > 0) std::printf("; libdeflate %.2f: time ratio %.2f (goal 1.25)", lib, ours / lib);
      std::printf("\n");
    }
    for (const char* what : {"Mp3", "Cdg"}) {
      double ours = speed_["BM_Deflate64_" + std::string(what)];
      double zlib = speed_["BM_ZlibInflate_" + std::string(what)];
      double lib = speed_["BM_Libdeflate_" + std::string(what)];
      if (ours > 0 && zlib > 0)
        std::printf("%s: Deflate64 %.1f MB/s, zlib inflate %.1f MB/s, speed ratio %.2f (goal 0.80)", what,
                    ours / 1e6, zlib / 1e6, ours / zlib);
      if (ours > 0 && lib > 0)
        std::printf("; libdeflate %.1f MB/s, time ratio %.2f (goal 1.25)", lib / 1e6, lib / ours);
      if (ours > 0 && zlib > 0) std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
