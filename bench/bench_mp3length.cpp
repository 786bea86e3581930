// What the song index pays to read one MP3's length (the tag reader, as stage 2 calls it), for
// 4 MiB songs: one whose Info header is believed; constant and variable bit rate without a
// header; the constant one inside a stored and a deflated zip. The files stay in the page cache,
// so the time is the reading and walking itself; "read_KiB" is what one song costs from disk.
// The "Cold" runs drop the file from the page cache before each read (this machine's disk, whose
// own caches may still hold it).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/tagreader.h"

namespace {

struct Files {
  std::string dir, error;
  ~Files() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

const Files& files() {
  static Files f = [] {
    Files x;
    char tmpl[] = "/tmp/zelbench.XXXXXX";
    if (!::mkdtemp(tmpl)) {
      x.error = "no temporary folder";
      return x;
    }
    x.dir = tmpl;
    auto sh = [&](const std::string& cmd) {
      return std::system(("cd " + x.dir + " && " + cmd + " >/dev/null 2>&1").c_str()) == 0;
    };
    // 262 s at 128 kbit/s is 4 MiB of MP3.
    if (!sh("sox -n -r 44100 -c 2 song.wav synth 262 pinknoise vol 0.3") ||
        !sh("lame --quiet -b 128 song.wav info.mp3") || !sh("lame --quiet -t -b 128 song.wav cbr.mp3") ||
        !sh("lame --quiet -t -V2 song.wav vbr.mp3") || !sh("zip -q -0 stored.zip cbr.mp3") ||
        !sh("zip -q deflated.zip cbr.mp3") || !sh("rm song.wav"))
      x.error = "sox, lame and zip are needed";
    return x;
  }();
  return f;
}

// A file read through positional reads, counting the bytes asked for.
class CountingSource final : public zel::ByteSource {
 public:
  explicit CountingSource(int fd) : file_(fd) {}
  uint64_t size() const override { return file_.size(); }
  size_t readAt(uint64_t offset, void* buffer, size_t n) override {
    size_t got = file_.readAt(offset, buffer, n);
    bytes += got;
    return got;
  }
  uint64_t bytes = 0;

 private:
  zel::FdSource file_;
};

void readLength(benchmark::State& state, const char* name, bool cold = false) {
  const Files& f = files();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::string path = f.dir + "/" + name;
  bool archive = path.ends_with(".zip");
  uint32_t seconds = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (cold) {
      state.PauseTiming();
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      state.ResumeTiming();
    }
    CountingSource src(fd);
    seconds = zel::readSongTagsFrom(src, archive, nullptr, false);
    benchmark::DoNotOptimize(seconds);
    bytes = src.bytes;
    ::close(fd);
  }
  state.counters["seconds"] = seconds;
  state.counters["read_KiB"] = double(bytes) / 1024;
}

void BM_LengthFromInfoHeader(benchmark::State& s) { readLength(s, "info.mp3"); }
void BM_LengthOfCbrWithoutHeader(benchmark::State& s) { readLength(s, "cbr.mp3"); }
void BM_LengthOfVbrWithoutHeader(benchmark::State& s) { readLength(s, "vbr.mp3"); }
void BM_LengthOfCbrWithoutHeaderInStoredZip(benchmark::State& s) { readLength(s, "stored.zip"); }
void BM_LengthOfCbrWithoutHeaderInDeflatedZip(benchmark::State& s) { readLength(s, "deflated.zip"); }
void BM_LengthOfCbrWithoutHeaderCold(benchmark::State& s) { readLength(s, "cbr.mp3", true); }
void BM_LengthOfVbrWithoutHeaderCold(benchmark::State& s) { readLength(s, "vbr.mp3", true); }

}  // namespace

BENCHMARK(BM_LengthFromInfoHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfCbrWithoutHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfVbrWithoutHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfCbrWithoutHeaderInStoredZip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfCbrWithoutHeaderInDeflatedZip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfCbrWithoutHeaderCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LengthOfVbrWithoutHeaderCold)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
