// A held sidebar repeats every 50 ms, and each step may lay the main window out again: Update plus
// Form_Resize with 20 deck lines must stay well inside a frame (goal: under 4 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace {

namespace m = zel::app::mdlAPI;

// The engine calls of the layout answer at once.
struct QuietEngine : zel::app::MainEngine {
  int32_t loadOptions(zel::app::ProgramOptions&, ZelWindow) override { return 0; }
  int32_t saveOptions(const zel::app::ProgramOptions&) override { return 0; }
  int32_t setBestMatch(int32_t) override { return 0; }
  int32_t importFrom8x(ZelWindow, int32_t) override { return 0; }
  int32_t importDone() override { return 0; }
  int32_t startAudio() override { return 0; }
  int32_t setHScrollProc(ZelWindow) override { return 0; }
  int32_t setSBProc(ZelWindow, int32_t) override { return 0; }
  void loadCompressorPlugins() override {}
  int32_t setMainVol(float, float, float) override { return 0; }
  int32_t vidInitialize(ZelWindow, ZelWindow, VideoSettings*) override { return 0; }
  int32_t kSettingsChanged() override { return 0; }
  int32_t findExtProg(int32_t, const char*) override { return -1; }
  int32_t launchExternalApp(int32_t) override { return -2; }
  int32_t setNumLines(int32_t, int32_t) override { return 0; }
  int32_t isMouseOverMe(ZelWindow) override { return 1; }
  int32_t keepAlive(const std::string&) override { return 0; }
  int32_t checkPlaying() override { return 0; }
  int32_t killAudio() override { return 0; }
  int32_t stopDisplays() override { return 0; }
  int32_t stopServer(int32_t) override { return 0; }
  int32_t vidCleanup() override { return 0; }
  int32_t killKaraoke() override { return 0; }
  int32_t saveSingers() override { return 0; }
  int32_t queSave(int32_t) override { return 0; }
  int32_t queFree(int32_t) override { return 0; }
  int32_t unloadAllPlugins() override { return 0; }
  int32_t sqlCleanup() override { return 0; }
  int32_t deleteTempFiles() override { return 0; }
  int32_t cleanUpWebTemp() override { return 0; }
  int32_t killMF() override { return 0; }
  void dieNow(int32_t) override {}
  void exitWithFailure() override {}
};

void BM_UpdateAndResize20Lines(benchmark::State& state) {
  char tmpl[] = "/tmp/zelbench.XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::u16string data(dir.begin(), dir.end()), prog = u"/nonexistent";
  zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  m::DataFolder = QString::fromStdString(dir);
  m::SetMonitorSource([] {
    m::MonitorEntry e;
    e.right = 1920;
    e.bottom = 1080;
    e.primary = 1;
    return std::vector<m::MonitorEntry>{e};
  });
  zel::app::resetToDefaults(m::Options, 7);
  m::Options.ExtraLines = 13;  // 20 lines
  QuietEngine engine;
  {
    zel::app::frmMain w(engine);
    w.resize(1900, 900);
    w.show();
    w.Update(1);
    for (auto _ : state) {
      w.Update(1);
      w.Form_Resize();
    }
    state.counters["lines"] = w.deckCount();
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_UpdateAndResize20Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
