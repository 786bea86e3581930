// The playlist player's advance ticks ten times a second on the UI thread: one tick over a
// 10,000-entry playlist, shuffle off and on, must stay under 1 ms (1 % of its period), mean and
// worst, and write nothing. The list is the engine's queue store; the two slots play a song in
// its middle (the lines' own calls stand still, so what is measured is the player and the store).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <ctime>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "bench/playlistbench.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::ctlPlaylist;

using playlistbench::StillLines;

// The UI thread's own CPU time: a loaded machine's preemption does not count.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long long writtenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long v = 0;
  while (io >> key >> v)
    if (key == "wchar:") return v;
  return 0;
}

void BM_PlaylistTick(benchmark::State& state) {
  const bool shuffle = state.range(0) != 0;
  static const std::string dir = [] {
    const std::string d = QDir::tempPath().toStdString() + "/bench_playlist." + std::to_string(::getpid());
    QDir().mkpath(QString::fromStdString(d + "/data"));
    const std::u16string prog = u"/nonexistent", data = QString::fromStdString(d + "/data").toStdU16String();
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
    // 10,000 entries through one playlist file: one save, not ten thousand.
    std::ostringstream m3u;
    m3u << "#EXTM3U\n";
    for (int i = 0; i < 10000; ++i) m3u << d << "/song" << i << ".mp3\n";
    std::ofstream(d + "/big.m3u") << m3u.str();
    const std::u16string list = QString::fromStdString(d + "/big.m3u").toStdU16String();
    queLoadM3U(list.c_str(), 0);
    return d;
  }();
  m::DataFolder = QString::fromStdString(dir + "/data");
  zel::app::resetToDefaults(m::Options, 20);
  m::Options.TriggerMethod = 1;
  StillLines lines;
  zel::app::setPlaylistCalls(&lines);
  zelSetRegInt("Playlist Shuffle", shuffle ? 1 : 0);
  zelSetRegInt("Playlist Selected", 5000);
  {
    ctlPlaylist p;
    p.Init(0);
    p.tmrDisplay.stop();
    // A song in its middle: the tick reads the marks, decides nothing and updates the position.
    zel::app::wr(p.cur().state, 2);
    zel::app::wr(p.cur().timeLeft, 12000);
    zel::app::wr(p.cur().endTail, 300);
    double worst = 0, worstCpu = 0;
    const long long before = writtenBytes();
    QElapsedTimer t;
    for (auto _ : state) {
      const double cpu = threadCpuMs();
      t.start();
      p.tmrDisplay_Timer();
      worst = std::max(worst, static_cast<double>(t.nsecsElapsed()) / 1e6);
      worstCpu = std::max(worstCpu, threadCpuMs() - cpu);
    }
    state.counters["max_ms"] = worst;
    state.counters["max_cpu_ms"] = worstCpu;
    state.counters["bytes_written"] = static_cast<double>(writtenBytes() - before);
    state.counters["entries"] = queGetCount(2);
  }
  zel::app::setPlaylistCalls(nullptr);
}
BENCHMARK(BM_PlaylistTick)->Arg(0)->Arg(1)->ArgName("shuffle")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
