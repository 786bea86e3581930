// The collage of the saved singers behind the standby screen: 50 polaroids faded and drawn onto
// tilted places over the coffee table at 1920 x 1080, and stretched to a 3840 x 2160 screen. It
// runs on the screen thread when the collage comes back, so within 200 ms.
// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/engine.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>

#include "engine/core/randomvalue.h"
#include "engine/kscreen/polaroids.h"
#include "engine/singers/bmpwriter.h"
#include "engine/singers/singerstore.h"
#include "engine/zel_lists.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

std::string g_data;  // removed at the end

// An engine on a fresh data folder with 50 singers, each with a picture and a polaroid.
bool fiftySingers() {
  static bool ready = [] {
    char folder[] = "/tmp/zel-bench-collage-XXXXXX";
    if (!::mkdtemp(folder)) return false;
    const std::string data = folder;
    g_data = data;
    zel::engine().initialise(plat::utf8ToUtf16(plat::programFolder()), plat::utf8ToUtf16(data));
    plat::makeDirectories(data + "/Profiles/Polaroids");
    for (int i = 0; i < 50; ++i) {
      const std::string name = "Singer" + std::to_string(i);
      const std::u16string wide = plat::utf8ToUtf16(name);
      if (sngAddSinger(wide.c_str()) < 0) return false;
      plat::Surface pic(219, 159);
      pic.fill(0x203040u + static_cast<uint32_t>(i) * 0x030201u);
      zel::BmpWriter::save(pic, data + "/Profiles/" + name + ".bmp", 219, 159, 0, false);
      sngIsSingerPic(sngGetSingerID(wide.c_str()), 1);
    }
    return true;
  }();
  return ready;
}

void BM_Collage(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 9 / 16;
  if (!fiftySingers()) {
    state.SkipWithError("no data folder");
    return;
  }
  plat::Surface frame(w, h + 4 * (w / 480));
  zel::seedRandomValues(1);
  for (auto _ : state) benchmark::DoNotOptimize(zel::drawPolaroidCollage(frame, w, h, 50));
}
BENCHMARK(BM_Collage)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!g_data.empty()) std::filesystem::remove_all(g_data);
  return 0;
}
