// Deleting 1,000 selected rows (every other one) of a 2,000-entry karaoke queue, offscreen, on
// the real store: the deletes from the bottom, the save, one rebuild of the view and the item
// click for the next row (goal: under 50 ms). The remembered answer skips the question.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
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
#include "platform/core/fileio.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;
using Clock = std::chrono::steady_clock;

// Must be even: each round deletes rows 1, 3, ... 1999 and expects exactly kEntries / 2 to stay.
// With 2001 entries 1001 would stay, and the check would abort.
constexpr int kEntries = 2000;


// Built once by build() and kept for later runs. ready stays false until the last step of build(),
// and main reads it to know whether there is a panel to end.
struct World {
  std::string root;
  std::vector<std::u16string> paths;
  std::unique_ptr<zel::app::ctlSearch> panel;
  bool ready = false;
};
World& world() {
  static World w;
  return w;
}
// At file scope because both the engine and the panel are given its address, so it must outlive
// them.
IndexStatus g_status{};

// Starts from an empty queue, so that each round meets the same 2,000 entries however many the
// last one deleted. i % 120 spreads them over 120 singers: the first 80 get 17 entries each, the
// others 16.
void fillQueue() {
  World& w = world();
  queDeleteAll(0);
  for (size_t i = 0; i < w.paths.size(); ++i) {
    const std::u16string singer = plat::utf8ToUtf16("Singer " + std::to_string(i % 120));
    if (queAddSong(0, w.paths[i].c_str(), singer.c_str(), u"", 0, 1700000000, -1, nullptr, nullptr) < 0)
      std::abort();
  }
  if (queSave(0) < 0) std::abort();
}

void build() {
  World& w = world();
  if (w.ready) return;
  // A writable array, not a pointer to a literal, because mkdtemp overwrites the X's in place.
  char tmpl[] = "/dev/shm/zeldeletebench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  w.root = tmpl;
  const std::string music = w.root + "/music", data = w.root + "/data";
  plat::makeDirectories(data);
  plat::makeDirectories(music);
  panelbench::startEngine(data, w.root, panelbench::mp3Probe(), &g_status);
  if (sngLoad(nullptr) < 0) std::abort();
  zelSetRegInt("Queue Auto Cleanup", 2);
  zelSetRegInt("noask: Delete Queue Items Mulitiple", 1);
  for (int i = 0; i < kEntries; ++i) {
    const std::string path = music + "/Artist " + std::to_string(i) + " - Song " + std::to_string(i) + ".mp3";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Gives the file a size of 4,096 bytes without writing any data.
    if (fd < 0 || ::ftruncate(fd, 4096) != 0) std::abort();
    ::close(fd);
    w.paths.push_back(plat::utf8ToUtf16(path));
  }
  fillQueue();
  w.panel = panelbench::makePanel(&g_status);
  w.panel->ctlTabStrip1->SetCurTab(1, false, true);
  QCoreApplication::processEvents();
  w.ready = true;
}

using panelbench::quantile;

void BM_DeleteHalfOfTheQueue(benchmark::State& state) {
  build();
  zel::app::ctlSearch& p = *world().panel;
  std::vector<double> lat;
  for (auto _ : state) {
    // The refill and the selection stay out of the library's time; t0 below times the delete alone
    // for the quantiles.
    state.PauseTiming();
    fillQueue();
    p.LoadQueue();
    widgets::EngineListView* view = p.lstQueue;
    // The rows are gathered first and selected in one call, so the view handles one selection
    // change instead of 1,000.
    QItemSelection every;
    for (int r = 1; r < kEntries; r += 2) every.select(view->cells()->index(r, 0), view->cells()->index(r, 0));
    view->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row and leaves the selection as it is.
    view->selectionModel()->setCurrentIndex(view->cells()->index(1, 0), QItemSelectionModel::NoUpdate);
    p.lstQueue_ItemClick();
    // Events still waiting from the set-up are handled here, before the clock starts.
    QCoreApplication::processEvents();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    p.DeleteQueItems(0);
    lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // The store and the view must both be halved, or the figures would describe a delete that did
    // not happen.
    if (queGetCount(0) != kEntries / 2 || view->cells()->rowCount() != kEntries / 2) std::abort();
  }
  state.counters["p50_ms"] = quantile(lat, 0.5);
  state.counters["p99_ms"] = quantile(lat, 0.99);
  std::printf("DeleteQueItems, %d of %d rows: p50 %.2f ms, p99 %.2f ms (goal 50)\n", kEntries / 2, kEntries,
              quantile(lat, 0.5), quantile(lat, 0.99));
}
// A fixed count, since the library would otherwise choose it from the timed part alone and repeat
// the long untimed refill far more often.
BENCHMARK(BM_DeleteHalfOfTheQueue)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The callback ends the panel only if a benchmark built it; a filter that matches nothing leaves
  // ready false.
  return panelbench::runOffscreen(argc, argv, [] {
    World& w = world();
    if (w.ready) panelbench::endPanel(w.panel, w.root);
  });
}
