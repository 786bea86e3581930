// Decoding a four-minute 320 kbit/s MP3 through a media pipeline into a sample grabber, as fast
// as it decodes, beside the ffmpeg command line decoding the same file to 16-bit PCM.
// Both report CPU time (all threads of this process, or the ffmpeg child) as their time. The
// ffmpeg figure is net of its own start: each run is paired with one that opens the same file and
// decodes nothing (-t 0), and the empty run's CPU is taken from it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/samplegrabber.h"
#include "platform/core/fileio.h"
#include "platform/media/pipeline.h"

namespace {

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

const std::string& songPath() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string mp3 = dir + "/zel_bench_4min_320k.mp3";
    if (!plat::isRegularFile(mp3)) {
      std::string wav = dir + "/zel_bench_4min.wav";
      std::string make =
          "ffmpeg -nostdin -v error -y -f lavfi -i 'anoisesrc=duration=240:color=pink:amplitude=0.3' "
          "-f lavfi -i 'sine=frequency=440:duration=240' -filter_complex amix=inputs=2 -ac 2 "
          "-ar 44100 '" + wav + "' && lame --quiet --cbr -b 320 '" + wav + "' '" + mp3 +
          "' && rm -f '" + wav + "'";
      if (std::system(make.c_str()) != 0) return std::string();
    }
    return mp3;
  }();
  return path;
}

// One decode of the whole song into a grabber that a reader drains as the line's feed would.
double decodeOnce() {
  plat::media::PipelineOptions o;
  o.unpaced = true;
  plat::media::Pipeline p(o);
  auto grabber = std::make_shared<zel::SampleGrabber>();
  p.setAudioSink(grabber);
  plat::media::StreamInfo info;
  if (p.open(plat::media::OpenRequest::file(songPath()), &info) != plat::media::Status::Ok) return -1;
  zel::SampleGrabber::Setup s;
  s.rate = info.audioRate;
  s.channels = info.audioChannels;
  grabber->configure(s);
  std::vector<int16_t> buf(1 << 16);
  double before = cpuSeconds(RUSAGE_SELF);
  p.start(0);
  int64_t values = 0;
  for (;;) {
    int32_t n = grabber->read(static_cast<int32_t>(buf.size()), buf.data());
    if (n < 0) break;
    values += n;
    if (n == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  double cpu = cpuSeconds(RUSAGE_SELF) - before;
  benchmark::DoNotOptimize(values);
  return cpu;
}

double ffmpegRun(const std::string& outputOptions) {
  double before = cpuSeconds(RUSAGE_CHILDREN);
  std::string cmd = "ffmpeg -nostdin -v error -i '" + songPath() + "' " + outputOptions + " -f s16le - > /dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  return cpuSeconds(RUSAGE_CHILDREN) - before;
}

struct FfmpegRun {
  double decode = -1;  // the whole song, less the paired empty run
  double start = -1;   // the empty run: process start, probing and opening the decoder
};

FfmpegRun ffmpegOnce() {
  FfmpegRun r;
  const double full = ffmpegRun("");
  const double empty = ffmpegRun("-t 0");
  if (full < 0 || empty < 0) return r;
  r.start = empty;
  r.decode = std::max(0.0, full - empty);
  return r;
}

void BM_DecodeMp3ToSampleGrabber(benchmark::State& state) {
  if (songPath().empty()) {
    state.SkipWithError("could not make the MP3 (ffmpeg and lame are needed)");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    double cpu = decodeOnce();
    if (cpu < 0) {
      state.SkipWithError("the pipeline could not open the MP3");
      return;
    }
    total += cpu;
    state.SetIterationTime(cpu);
  }
  double ffmpeg = 0;
  for (int i = 0; i < 3; ++i) ffmpeg += ffmpegOnce().decode / 3;
  double ours = total / static_cast<double>(state.iterations());
  state.counters["cpu_s"] = ours;
  state.counters["ffmpeg_cpu_s"] = ffmpeg;
  if (ffmpeg > 0) state.counters["ratio"] = ours / ffmpeg;
}

void BM_FfmpegCommandLineDecode(benchmark::State& state) {
  if (songPath().empty()) {
    state.SkipWithError("could not make the MP3 (ffmpeg and lame are needed)");
    return;
  }
  double start = 0;
  for (auto _ : state) {
    const FfmpegRun r = ffmpegOnce();
    if (r.decode < 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    start += r.start;
    state.SetIterationTime(r.decode);
  }
  state.counters["start_cpu_s"] = start / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_DecodeMp3ToSampleGrabber)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FfmpegCommandLineDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
