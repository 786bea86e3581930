// Twenty playing decks: what the UI thread spends in one second on their display surfaces (30
// frames a second each), their title boxes and UpdateButtons (each 10 times a second, as the
// display tick comes). Goal: under 100 ms for that second. The CPU column is the UI thread's own
// time; the wall time also counts the engine's display and mixer threads competing for the cores.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/lines/ctlline.h"
#include "app/lines/recordfield.h"
#include "app/lines/registerlines.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"
#include "app/widgets/qtuiqueue.h"
#pragma push_macro("slots")
#undef slots
#include "engine/core/messages.h"
#pragma pop_macro("slots")

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::ctlLine;

// The engine calls the main window makes answer at once; the decks use the real engine.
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

// A 16-bit stereo 44.1 kHz WAV of a 440 Hz tone.
void writeWav(const std::string& path, double seconds) {
  const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
  std::string out(44 + frames * 4, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size counts all but the file's first 8 bytes (44 - 8 = 36, plus the samples), the
  // data size the samples alone. 120 seconds make 5,292,000 frames of 4 bytes, so 21,168,000
  // bytes.
  put32(4, 36 + frames * 4);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, 44100);
  // Bytes per second: 44,100 frames of two 16-bit samples, so 176,400.
  put32(28, 44100 * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // The peak of 9,000 stays well inside the 16-bit limit of 32,767. The same sample goes to the
    // left and the right channel.
    const auto s = static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
    std::memcpy(&out[44 + 4 * i], &s, 2);
    std::memcpy(&out[46 + 4 * i], &s, 2);
  }
  std::ofstream(path, std::ios::binary) << out;
}

// Keeps the event loop running while it waits, in slices of up to 10 ms, so that queued notices
// are handled. The condition is tested before the time, so one already true succeeds at once; a
// condition that is never true makes this a plain wait of `ms`.
bool processUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Everything up to the `state` loop is preparation and is not timed: a temporary folder, the
// engine, and a window of decks that all play one song. The run is skipped with an error unless
// every deck has loaded and plays.
void BM_TwentyPlayingDecksOneSecond(benchmark::State& state) {
  char tmpl[] = "/tmp/zelbench.XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string data = dir + "/data";
  std::system(("mkdir -p '" + data + "'").c_str());
  // The program folder beside the benchmark holds the displays' digits and font.
  const std::u16string data16(data.begin(), data.end()),
      prog = QCoreApplication::applicationDirPath().toStdU16String();
  zelInitLine(nullptr, 0, prog.c_str(), data16.c_str());
  m::DataFolder = QString::fromStdString(data);
  zel::app::resetToDefaults(m::Options, 20);
  m::Options.AgcMode = 0;
  m::Options.VisibleLines = 20;
  m::Options.ExtraLines = 0;
  zel::app::saveProgramOptions(m::Options);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), QStringLiteral("null"));
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), QStringLiteral("none"));
  if (zelStartAudio() != 0) {
    state.SkipWithError("the engine's mixer does not start");
    return;
  }
  zelSetMainVol(1.0f, 1.0f, 1.0f);
  const std::string song = dir + "/song.wav";
  // Long enough to outlast loading, the settling wait and five rounds, since whether the decks
  // play is checked only once, before the measurement.
  writeWav(song, 120.0);
  zel::app::registerDeckLines();
  QuietEngine engine;
  {
    // The inner block destroys the window and its decks before zelKillAudio is called, while
    // `engine`, declared outside, outlives them.
    zel::app::frmMain w(engine);
    w.resize(3400, 900);
    w.dispatch().install();
    zel::setMessageWindow(w.messageWindow());
    w.Update(1);
    std::vector<ctlLine*> decks;
    for (int i = 0; i < w.deckCount(); ++i)
      if (auto* d = dynamic_cast<ctlLine*>(w.deck(i))) decks.push_back(d);
    for (ctlLine* d : decks) d->OpenFile(QString::fromStdString(song));
    // All decks must be done within 30 seconds; one with a non-zero loading field keeps the wait
    // going.
    const bool loaded = processUntil([&] {
      for (ctlLine* d : decks)
        if (zel::app::rd(d->record().loading) != 0) return false;
      return true;
    }, 30000);
    for (ctlLine* d : decks) d->Pause();  // a loaded deck starts playing
    // This condition is never true, so the full 300 ms pass, with events handled, before the
    // states are read.
    processUntil([] { return false; }, 300);
    int playing = 0;
    for (ctlLine* d : decks) playing += zel::app::rd(d->record().state) == 2 ? 1 : 0;
    if (!loaded || playing != static_cast<int>(decks.size())) {
      state.SkipWithError(("the decks did not all play: " + std::to_string(playing) + " of " + std::to_string(decks.size()) + (loaded ? "" : ", not loaded")).c_str());
    } else {
      // Made before the timed loop and reused by all decks, so that creating them is not measured.
      // The meter image takes the first deck's size for every deck.
      QImage timer(160, 34, QImage::Format_RGB32), number(28, 21, QImage::Format_RGB32),
          meter(decks[0]->pVU->size(), QImage::Format_RGB32), title(160, 69, QImage::Format_RGB32);
      for (auto _ : state) {
        // Thirty rounds stand for one second but run back to back without waiting. With 20 decks
        // that is 30 x 20 x 3 = 1,800 small pictures.
        for (int frame = 0; frame < 30; ++frame) {
          for (ctlLine* d : decks) {
            d->pTimer->render(&timer);
            d->imgLNum->render(&number);
            d->pVU->render(&meter);
            // True for frames 0, 3 and so on to 27, ten of the thirty: 200 titles and 200
            // UpdateButtons calls for 20 decks.
            if (frame % 3 == 0) {
              d->pFile->render(&title);
              d->UpdateButtons();
            }
          }
        }
      }
      state.counters["decks"] = static_cast<double>(decks.size());
    }
    for (ctlLine* d : decks) d->DoStop();
    // Done while the window still exists, so that the engine does not keep the handle of a
    // destroyed one.
    zel::setMessageWindow(0);
  }
  zelKillAudio();
  std::system(("rm -rf '" + dir + "'").c_str());
}
// The five iterations are fixed, instead of letting the library choose how often to repeat.
BENCHMARK(BM_TwentyPlayingDecksOneSecond)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, whose constructor picks the platform plugin. A value already
  // set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  widgets::installQtUiQueue();  // the engine's notices reach the UI thread
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
