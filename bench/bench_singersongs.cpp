// The Saved Singers tab on a singer with 2,000 songs: ShowSingerSongs after the first load (the
// store has the songs in memory), and one keystroke in the songs' filter box, each up to the
// painted page of lstSongs (goal: under 30 ms each, so typing never lags).
//
// The songs are stubs classified by extension in folders of 100, named like a karaoke library
// ("SC1234-05 - Artist - Title.mp3"); the filter is typed as a host would, letter by letter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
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
#include "app/widgets/plaintextbox.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;
using Clock = std::chrono::steady_clock;

constexpr int kSongs = 2000;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }


void stub(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::ftruncate(fd, 4096) != 0) std::perror("ftruncate");
  ::close(fd);
}

struct World {
  std::string root;
  std::vector<std::string> filters;
  std::unique_ptr<zel::app::ctlSearch> panel;
  double firstLoadMs = 0;
  bool ready = false;
};
World& world() {
  static World w;
  return w;
}
IndexStatus g_status{};

void build() {
  World& w = world();
  if (w.ready) return;
  char tmpl[] = "/dev/shm/zelsingersbench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  w.root = tmpl;
  const std::string music = w.root + "/music", data = w.root + "/data";
  plat::makeDirectories(data);
  panelbench::startEngine(data, w.root, panelbench::mp3Probe(), &g_status);
  if (sngLoad(nullptr) < 0) std::abort();

  std::mt19937 rng(2024);
  const char* words[] = {"Love", "Night", "Heart", "Baby", "Dance", "Fire", "Rain", "Summer", "Blue", "Road",
                         "Dream", "Home", "Time", "River", "Moon", "Gold", "Wild", "Sweet", "Lonely", "Honey"};
  auto word = [&] { return std::string(words[rng() % 20]); };
  const int32_t ann = sngAddSinger(u"Ann");
  if (ann < 0) std::abort();
  for (int i = 0; i < kSongs; ++i) {
    const std::string dir = music + "/Disc " + std::to_string(i / 100);
    if (i % 100 == 0) plat::makeDirectories(dir, 0755);
    char disc[32];
    std::snprintf(disc, sizeof disc, "SC%04u-%02u", static_cast<unsigned>(rng() % 10000),
                  static_cast<unsigned>(rng() % 20));
    const std::string path =
        dir + "/" + disc + " - " + word() + " " + word() + " - " + word() + " " + word() + ".mp3";
    stub(path);
    const std::u16string p = plat::utf8ToUtf16(path);
    if (sngAddSong(ann, -1, p.c_str(), 0) < 0) std::abort();
  }
  // What a host types to find a song: part of a word of the name, or of a disc id.
  for (int i = 0; i < 40; ++i) w.filters.push_back(i % 4 == 0 ? "SC" + std::to_string(rng() % 100) : word() + " " + word());
  // A fresh load, as after a start: the songs are read and their files checked on first show.
  if (sngLoad(nullptr) < 0) std::abort();

  w.panel = panelbench::makePanel(&g_status);
  zel::app::ctlSearch& p = *w.panel;
  p.tmrCheckDB_Timer();
  p.ctlTabStrip1->SetCurTab(2, false, true);
  const auto t0 = Clock::now();
  p.LoadSingers();
  p.lstSongs->viewport()->repaint();
  w.firstLoadMs = msSince(t0);
  QCoreApplication::processEvents();
  if (p.lstSongs->cells()->rowCount() != kSongs) {
    std::fprintf(stderr, "lstSongs has %d rows, not %d\n", p.lstSongs->cells()->rowCount(), kSongs);
    std::abort();
  }
  std::printf("first load and show of %d songs: %.1f ms\n", kSongs, w.firstLoadMs);
  w.ready = true;
}

// The UI thread's own CPU time, which tells a slow rebuild from one that waited for a loaded machine.
double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Latencies {
  std::vector<double> ms;
  double p(double q) const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size())))];
  }
};

void BM_ShowSingerSongs(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  p.txtSearchSaved->setPlainText({});
  Latencies lat, cpu;
  for (auto _ : state) {
    const double c0 = threadCpuMs();
    const auto t0 = Clock::now();
    p.ShowSingerSongs(1);
    p.lstSongs->viewport()->repaint();
    lat.ms.push_back(msSince(t0));
    cpu.ms.push_back(threadCpuMs() - c0);
  }
  state.counters["p50_ms"] = lat.p(0.5);
  state.counters["p99_ms"] = lat.p(0.99);
  state.counters["cpu_p50_ms"] = cpu.p(0.5);
  state.counters["cpu_p99_ms"] = cpu.p(0.99);
  state.counters["rows"] = p.lstSongs->cells()->rowCount();
  std::printf("ShowSingerSongs, %d songs, to the painted page: p50 %.2f ms, p99 %.2f ms (goal 30); "
              "UI thread CPU p50 %.2f ms, p99 %.2f ms\n",
              kSongs, lat.p(0.5), lat.p(0.99), cpu.p(0.5), cpu.p(0.99));
}
BENCHMARK(BM_ShowSingerSongs)->Iterations(200)->Unit(benchmark::kMillisecond);

// One keystroke: the box changes, its handler rebuilds the filtered list, the page is painted.
void BM_FilterKeystroke(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  Latencies lat, cpu;
  double rows = 0;
  size_t f = 0;
  for (auto _ : state) {
    const QString filter = QString::fromStdString(world().filters[f++ % world().filters.size()]);
    p.txtSearchSaved->setPlainText({});
    for (qsizetype n = 1; n <= filter.size(); ++n) {
      const double c0 = threadCpuMs();
      const auto t0 = Clock::now();
      p.txtSearchSaved->setPlainText(filter.left(n));
      p.lstSongs->viewport()->repaint();
      lat.ms.push_back(msSince(t0));
      cpu.ms.push_back(threadCpuMs() - c0);
      rows += p.lstSongs->cells()->rowCount();
    }
  }
  p.txtSearchSaved->setPlainText({});
  state.counters["p50_ms"] = lat.p(0.5);
  state.counters["p99_ms"] = lat.p(0.99);
  state.counters["cpu_p50_ms"] = cpu.p(0.5);
  state.counters["cpu_p99_ms"] = cpu.p(0.99);
  state.counters["rows_avg"] = rows / static_cast<double>(std::max<size_t>(1, lat.ms.size()));
  state.counters["keystrokes"] = static_cast<double>(lat.ms.size());
  std::printf("filter keystroke on %d songs, to the painted page: p50 %.2f ms, p99 %.2f ms (goal 30); "
              "UI thread CPU p50 %.2f ms, p99 %.2f ms\n",
              kSongs, lat.p(0.5), lat.p(0.99), cpu.p(0.5), cpu.p(0.99));
}
BENCHMARK(BM_FilterKeystroke)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return panelbench::runOffscreen(argc, argv, [] {
    World& w = world();
    if (w.ready) panelbench::endPanel(w.panel, w.root);
  });
}
