// A held sidebar repeats every 50 ms, and each step may lay the main window out again: Update plus
// Form_Resize with 20 deck lines must stay well inside a frame (goal: under 4 ms).
// The main window's own timers, each tick on the real engine's calls: the outside app's status
// (every second, the app enabled and shown, or not), the drives kept awake (every 30 s, every
// fifth tick touching each disk of the search folders) and the menu click guard. Each reports
// pct_of_period, the share of the UI thread its tick takes at its interval.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdlib>
#include <string>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace {

namespace m = zel::app::mdlAPI;

// The engine calls of the layout answer at once.
struct QuietEngine : zel::app::MainEngine {
  bool realCalls = false;  // the timers' own engine calls go to the engine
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
  int32_t findExtProg(int32_t action, const char* name) override {
    return realCalls ? zelFindExtProg(action, name) : -1;
  }
  int32_t launchExternalApp(int32_t) override { return -2; }
  int32_t setNumLines(int32_t, int32_t) override { return 0; }
  int32_t isMouseOverMe(ZelWindow) override { return 1; }
  int32_t keepAlive(const std::string& folder) override {
    return realCalls ? zelKeepAlive(folder.c_str()) : 0;
  }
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

// A data folder and the engine on it, with one display of 1920 x 1080.
struct Shell {
  std::string dir;
  Shell() {
    char tmpl[] = "/tmp/zelbench.XXXXXX";
    dir = ::mkdtemp(tmpl);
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
  }
  ~Shell() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

// The main window as a host sees it: shown at 1900 x 900 and laid out once.
void showLaidOut(zel::app::frmMain& w) {
  w.resize(1900, 900);
  w.show();
  w.Update(1);
}

void BM_UpdateAndResize20Lines(benchmark::State& state) {
  Shell shell;
  m::Options.ExtraLines = 13;  // 20 lines
  QuietEngine engine;
  {
    zel::app::frmMain w(engine);
    showLaidOut(w);
    for (auto _ : state) {
      w.Update(1);
      w.Form_Resize();
    }
    state.counters["lines"] = w.deckCount();
  }
}
BENCHMARK(BM_UpdateAndResize20Lines)->Unit(benchmark::kMillisecond);

// The share of its interval one tick takes, from the loop's wall time.
void sharePerTick(benchmark::State& state, const QElapsedTimer& t, double intervalMs, int ticksPerIteration = 1) {
  const double perTickMs = static_cast<double>(t.nsecsElapsed()) / 1e6 /
                           static_cast<double>(state.iterations() * ticksPerIteration);
  state.counters["pct_of_period"] = 100.0 * perTickMs / intervalMs;
}

// Every second: the outside app's state asked of the engine and the button kept in step
// (range(0) 1: the app enabled and its status shown; 0: the default, nothing asked).
void BM_CheckAudioTick(benchmark::State& state) {
  Shell shell;
  const bool enabled = state.range(0) != 0;
  zelSetRegInt("External App Enabled", enabled ? 1 : 0);
  m::Options.ExtAppShowStatus = 1;
  QuietEngine engine;
  engine.realCalls = true;
  {
    zel::app::frmMain w(engine);
    showLaidOut(w);
    w.tmrCheckAudio_Timer();  // the button shown or hidden once, as at start-up
    QElapsedTimer t;
    t.start();
    for (auto _ : state) w.tmrCheckAudio_Timer();
    sharePerTick(state, t, 1000.0);
  }
}
BENCHMARK(BM_CheckAudioTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Every 30 s: four ticks that only count and a fifth that reads the search folders and touches
// each disk they are on once (three folders on one disk here).
void BM_SpinDisksFiveTicks(benchmark::State& state) {
  Shell shell;
  QString folders;
  for (const char* f : {"/Music", "/Karaoke", "/More"}) {
    const QString path = QString::fromStdString(shell.dir) + QLatin1String(f);
    QDir().mkpath(path);
    folders += path + u'\n';
  }
  m::SaveSetting(QStringLiteral("Files"), QStringLiteral("Search Folders"), folders);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search Keep Disks Spinning"), QStringLiteral("1"));
  QuietEngine engine;
  engine.realCalls = true;
  {
    zel::app::frmMain w(engine);
    showLaidOut(w);
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
      for (int i = 0; i < 5; ++i) w.tmrSpinDisks_Timer();
    sharePerTick(state, t, 30000.0, 5);
  }
}
BENCHMARK(BM_SpinDisksFiveTicks)->Unit(benchmark::kMicrosecond);

// Started when a deck's menu closes, it ends the click guard on its one tick.
void BM_MenuIgnoreTick(benchmark::State& state) {
  Shell shell;
  QuietEngine engine;
  {
    zel::app::frmMain w(engine);
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
      m::MenuOpen = 1;
      w.tmrMenuIgnore.start();
      w.tmrMenuIgnore_Timer();
    }
    sharePerTick(state, t, 300.0);
  }
}
BENCHMARK(BM_MenuIgnoreTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
