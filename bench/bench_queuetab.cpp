// UpdateList on a karaoke queue of 500 entries, on the real stores, offscreen: the upcoming names,
// the list text, the request service's copy, every row's icon and the repeated item click (goal:
// under 5 ms a call). Every tenth singer is a saved singer and every seventh entry has a message.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/panelbench.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/engineui.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;
using Clock = std::chrono::steady_clock;

// Row 250 is selected by a literal in build(), so this count has to stay above 250.
constexpr int kEntries = 500;


struct World {
  std::string root;
  std::unique_ptr<zel::app::ctlSearch> panel;
  bool ready = false;
};
World& world() {
  static World w;
  return w;
}
IndexStatus g_status{};

// The benchmark library may enter a benchmark function more than once, so ready turns later calls
// into no-ops. Failures checked here abort, because timings on a partial queue would mean nothing.
void build() {
  World& w = world();
  if (w.ready) return;
  // /dev/shm is held in memory on Linux, which keeps disk speed out of the figures. mkdtemp writes
  // the final name into this array, so it can't be a string literal pointer.
  char tmpl[] = "/dev/shm/zelqueuebench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  w.root = tmpl;
  const std::string music = w.root + "/music", data = w.root + "/data";
  plat::makeDirectories(data);
  plat::makeDirectories(music);
  panelbench::startEngine(data, w.root, panelbench::mp3Probe(), &g_status);
  if (sngLoad(nullptr) < 0) std::abort();
  zelSetRegInt("Queue Auto Cleanup", 2);
  for (int i = 0; i < kEntries; ++i) {
    const std::string path = music + "/Artist " + std::to_string(i) + " - Song " + std::to_string(i) + ".mp3";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The file is extended without writing data: it has a size of 4096 bytes but reads as zeros,
    // with no real audio in it.
    if (fd < 0 || ::ftruncate(fd, 4096) != 0) std::abort();
    ::close(fd);
    // 500 entries share 120 names: entries 0, 120, 240, 360 and 480 all belong to "Singer 0", and
    // names 0 to 19 get five entries, the others four.
    const std::u16string singer = plat::utf8ToUtf16("Singer " + std::to_string(i % 120));
    // 120 is a multiple of 10, so these 50 calls pass just 12 different names; i = 120 passes
    // "Singer 0" again.
    if (i % 10 == 0) sngAddSinger(singer.c_str());
    const std::u16string p = plat::utf8ToUtf16(path);
    const std::u16string message = i % 7 == 0 ? u"for my friend" : u"";
    if (queAddSong(0, p.c_str(), singer.c_str(), message.c_str(), 0, 1700000000, -1, nullptr, nullptr) < 0)
      std::abort();
  }
  if (queSave(0) < 0) std::abort();

  w.panel = panelbench::makePanel(&g_status);
  zel::app::ctlSearch& p = *w.panel;
  p.ctlTabStrip1->SetCurTab(1, false, true);
  p.LoadQueue();
  if (p.lstQueue->cells()->rowCount() != kEntries) std::abort();
  p.lstQueue->setCurrentIndex(p.lstQueue->cells()->index(250, 0));
  // Events queued by the setup are handled here, so that they don't land in the first timed call.
  QCoreApplication::processEvents();
  // Set last, since main() takes it to mean that panel and root can be torn down.
  w.ready = true;
}

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

using panelbench::quantile;

void BM_UpdateList(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  std::vector<double> lat, cpu;
  for (auto _ : state) {
    // The CPU reading encloses the wall-clock one, so it also counts the push_back into lat.
    const double c0 = threadCpuMs();
    const auto t0 = Clock::now();
    p.UpdateList(1);
    lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    cpu.push_back(threadCpuMs() - c0);
  }
  state.counters["p50_ms"] = quantile(lat, 0.5);
  state.counters["p99_ms"] = quantile(lat, 0.99);
  state.counters["cpu_p50_ms"] = quantile(cpu, 0.5);
  std::printf("UpdateList, %d entries: p50 %.2f ms, p99 %.2f ms (goal 5); UI thread CPU p50 %.2f ms\n", kEntries,
              quantile(lat, 0.5), quantile(lat, 0.99), quantile(cpu, 0.5));
}
// The fixed count gives 200 samples, so the p99 rests on the slowest few calls.
BENCHMARK(BM_UpdateList)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return panelbench::runOffscreen(argc, argv, [] {
    // If a filter skips the benchmark, build() never ran and there is no panel to end.
    World& w = world();
    if (w.ready) panelbench::endPanel(w.panel, w.root);
  });
}
