// Settings are read from many threads at run time: a read must stay a cached look-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/settingsstore.h"

static void BM_GetRegInt(benchmark::State& state) {
  char tmpl[] = "/tmp/zelbench.XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  zel::SettingsStore s(dir);
  for (int i = 0; i < 50; ++i) s.setRegInt(("Key " + std::to_string(i)).c_str(), i);
  for (auto _ : state) benchmark::DoNotOptimize(s.getRegInt("Key 25", 0));
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_GetRegInt)->Threads(1)->Threads(4);

BENCHMARK_MAIN();
