// "Manage Singers" on 5,000 saved singers: the dialog made, its list filled from the store and
// sorted by name (goal: under 200 ms), and the list sorted again by date and by songs.
//
// The singers file is written whole before the store loads it, as a long-running show leaves it:
// names of two words, creation times over five years, up to 300 songs each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "engine/core/engine.h"
#pragma pop_macro("slots")
#include "app/dialogs/frmlistsingers.h"
#include "app/shell/mdlapi.h"
#include "engine/singers/singerfile.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/engineui.h"
#include "app/widgets/qtuiqueue.h"

namespace {

namespace m = zel::app::mdlAPI;

constexpr int kSingers = 5000;

void build() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  char tmpl[] = "/dev/shm/zelmanagebench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  const std::string data = std::string(tmpl) + "/data";
  plat::makeDirectories(data + "/Profiles");
  std::mt19937 rng(2025);
  const char* first[] = {"Ann", "Bob", "Cat", "Dan", "Eve", "Fay", "Gus", "Hal", "Ivy", "Jo",
                         "Kim", "Lou", "Max", "Ned", "Oli", "Pam", "Roy", "Sue", "Tom", "Val"};
  std::vector<zel::SingerRecord> singers;
  for (int i = 0; i < kSingers; ++i) {
    zel::SingerRecord s;
    s.name = plat::utf8ToUtf16(std::string(first[rng() % 20]) + " " + std::to_string(10000 + i));
    std::copy(s.name.begin(), s.name.end(), s.raw.name);
    s.raw.created = 1600000000u + static_cast<uint32_t>(rng() % (5u * 365 * 86400));
    s.raw.lastUpdate = s.raw.created;
    s.raw.songCount = static_cast<uint16_t>(rng() % 300);
    singers.push_back(std::move(s));
  }
  std::sort(singers.begin(), singers.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const std::vector<uint8_t> bytes = zel::SingerFile::serialize(singers);
  plat::writeFileAtomic(data + "/singers.dat", std::string(bytes.begin(), bytes.end()), 0644);
  zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(data));
  m::DataFolder = QString::fromStdString(data);
  widgets::installEngineUiServices();
  if (sngLoad(nullptr) < kSingers) std::abort();
}

void BM_ManageSingersOpened(benchmark::State& state) {
  build();
  for (auto _ : state) {
    zel::app::frmListSingers f;
    benchmark::DoNotOptimize(f.lstSingers);
  }
  state.counters["singers"] = sngGetSingerCount();
}
BENCHMARK(BM_ManageSingersOpened)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ManageSingersSortedByDateAndSongs(benchmark::State& state) {
  build();
  zel::app::frmListSingers f;
  for (auto _ : state) {
    f.lblSort_Click(1);
    f.lblSort_Click(2);
  }
}
BENCHMARK(BM_ManageSingersSortedByDateAndSongs)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  widgets::installQtUiQueue();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
