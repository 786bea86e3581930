// Every deck ticks ten times a second: one round of twenty playing decks' display ticks, each
// with its buttons brought up to date, must stay a small share of the 100 ms period (goal: under
// 2 ms). The engine runs on the program's folder beside the bench, so the decks draw their LED
// digits and dot font as the program does. running_cpu_pct: the share of a core the process takes
// while the twenty decks play and tick on their own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/lines/ctlline.h"
#include "app/lines/linemenus.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/displays/ledglyphs.h"
#include "engine/zel.h"

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::ctlLine;

class Host : public zel::app::LineHost {
 public:
  std::vector<std::unique_ptr<ctlLine>> lines;
  int32_t lineCount() override { return static_cast<int32_t>(lines.size()); }
  ctlLine* line(int32_t i) override { return i >= 0 && i < lineCount() ? lines[static_cast<size_t>(i)].get() : nullptr; }
  void ClearXF(int32_t) override {}
  void EnsureLineVisible(int32_t) override {}
  void ChangeFocus(int32_t, int32_t) override {}
  int32_t ValueLeft() override { return 100; }
  int32_t ValueRight() override { return 100; }
  int32_t LastPlaying() override { return -1; }
  void setLastPlaying(int32_t) override {}
  ZelWindow messageWindow() override { return 0; }
  QWidget* mainForm() override { return nullptr; }
  zel::app::MainWindowHost* windowHost() override { return nullptr; }
  void Update(int32_t) override {}
};

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

void writeWav(const std::string& path, double seconds) {
  const int rate = 44100;
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::string out(44 + size_t{frames} * 4, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  put32(4, 36 + frames * 4);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, rate);
  put32(28, rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    std::memcpy(&out[44 + 4 * size_t{i}], &s, 2);
    std::memcpy(&out[46 + 4 * size_t{i}], &s, 2);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

void BM_TwentyDeckTicks(benchmark::State& state) {
  const std::string dir = QDir::tempPath().toStdString() + "/bench_deckticks." + std::to_string(::getpid());
  QDir().mkpath(QString::fromStdString(dir + "/data"));
  const QString progFolder = QCoreApplication::applicationDirPath();
  for (const char* asset : {"digits.bmp", "fontmap.dat"})
    if (!QFileInfo::exists(progFolder + "/assets/" + asset)) {
      state.SkipWithError((std::string("no ") + asset + " in the program's assets beside the bench").c_str());
      return;
    }
  const std::u16string prog = progFolder.toStdU16String(), data = QString::fromStdString(dir + "/data").toStdU16String();
  zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  if (!zel::DisplayGlyphs::global().atlas() || !zel::DisplayGlyphs::global().font()) {
    state.SkipWithError("the engine did not load the program's digits and font");
    return;
  }
  m::DataFolder = QString::fromStdString(dir + "/data");
  zel::app::resetToDefaults(m::Options, 20);
  zel::app::saveProgramOptions(m::Options);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), QStringLiteral("null"));
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), QStringLiteral("none"));
  zelStartAudio();
  zel::app::installDeckMenus();
  const std::string song = dir + "/song.wav";
  writeWav(song, 120.0);
  QWidget strip;
  Host host;
  for (int i = 0; i < 20; ++i) {
    auto d = std::make_unique<ctlLine>(&strip, &host);
    d->number = i;
    host.lines.push_back(std::move(d));
    host.lines.back()->Init(1);
  }
  for (auto& d : host.lines) d->OpenFile(QString::fromStdString(song));
  // The players open through the UI thread's events.
  QElapsedTimer t;
  t.start();
  for (auto& d : host.lines)
    while (zel::app::rd(d->record().openStatus) != 1 && t.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  int playing = 0;
  for (auto& d : host.lines) {
    d->Enable(0);
    if (zelPlay(d->vAddress(), 0) == 0) ++playing;
  }
  state.counters["playing"] = playing;
  for (auto _ : state)
    for (auto& d : host.lines) {
      d->tmrDisplay.stop();  // the round below is the tick
      d->tmrDisplay_Timer();
      d->UpdateButtons();
    }
  // Then the decks as they run: their own timers tick and the display threads draw the digits,
  // the badges and the meters; the share of a core the whole process takes over two seconds.
  for (auto& d : host.lines) d->tmrDisplay.start();
  const double cpu0 = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QEventLoop loop;  // waits for events, as the program's loop does
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  loop.exec();
  state.counters["running_cpu_pct"] = 100.0 * (processCpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
  for (auto& d : host.lines) zelStop(d->vAddress(), 0, 1);
  host.lines.clear();
  zelKillAudio();
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_TwentyDeckTicks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
