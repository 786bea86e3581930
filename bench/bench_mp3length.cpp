// What the song index pays to read one MP3's length (the tag reader, as stage 2 calls it): a
// 4 MiB song whose Info header is believed, the same audio without a header (its frames are
// counted to the end), and the same inside a deflated zip. The files stay in the page cache, so
// this is the reading and walking itself, not the disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/songfile/tagreader.h"
#include "platform/core/text.h"

namespace {

struct Files {
  std::string dir, error;
};

const Files& files() {
  static Files f = [] {
    Files x;
    char tmpl[] = "/tmp/zelbench.XXXXXX";
    x.dir = ::mkdtemp(tmpl);
    auto sh = [&](const std::string& cmd) {
      return std::system(("cd " + x.dir + " && " + cmd + " >/dev/null 2>&1").c_str()) == 0;
    };
    // 262 s at 128 kbit/s is 4 MiB of MP3.
    if (!sh("sox -n -r 44100 -c 2 song.wav synth 262 pinknoise vol 0.3") ||
        !sh("lame --quiet -b 128 song.wav info.mp3") || !sh("lame --quiet -t -b 128 song.wav plain.mp3") ||
        !sh("zip -q plain.zip plain.mp3") || !sh("rm song.wav"))
      x.error = "sox, lame and zip are needed";
    return x;
  }();
  return f;
}

void readLength(benchmark::State& state, const char* name) {
  const Files& f = files();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::u16string path = plat::utf8ToUtf16(f.dir + "/" + name);
  uint32_t seconds = 0;
  for (auto _ : state) {
    seconds = zel::readSongTags(path, nullptr, false);
    benchmark::DoNotOptimize(seconds);
  }
  state.counters["seconds"] = seconds;
}

void BM_LengthFromInfoHeader(benchmark::State& s) { readLength(s, "info.mp3"); }
void BM_LengthByCountedFrames(benchmark::State& s) { readLength(s, "plain.mp3"); }
void BM_LengthByCountedFramesInZip(benchmark::State& s) { readLength(s, "plain.zip"); }

}  // namespace

BENCHMARK(BM_LengthFromInfoHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthByCountedFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthByCountedFramesInZip)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
