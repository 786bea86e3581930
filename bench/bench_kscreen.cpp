// The karaoke screen's frame: a karaoke frame at 1920 x 1080 (new packets decoded, the lyrics
// layer redrawn with smoothing, the composition and the hand-over to the window), within a
// quarter of a 60 Hz frame (4 ms), also with the preview window beside it (the changed areas
// scaled down into it too) and with nothing changing (a frame that only looks); the composition alone at 3840 x 2160 within the shortest frame
// interval (15 ms); and every overlay drawn again at 1920 x 1080 within 15 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenrules.h"
#include "engine/media/videorouting.h"
#include "platform/gfx/handover.h"
#include "platform/window/window.h"
#include "tests/support/cdgstream.h"

namespace {

// The screen's surroundings: a real window hand-over for the karaoke window, no players.
struct BenchPorts : zel::ScreenPorts {
  ZelWindow tv = 0, preview = 0;
  int64_t now = 0;
  KScreenLayout layoutRecord = zel::defaultKScreenLayout();
  VideoSettings settings{0, 0, 0, 1, 0, 0, 0};
  int64_t nowMs() override { return now; }
  QSize clientSize(ZelWindow w) override { return w == tv ? QSize(1920, 1080) : QSize(); }
  bool isVisible(ZelWindow w) override { return w != 0 && (w == tv || w == preview); }
  void present(ZelWindow w, const plat::Surface& f, const QRect& changed) override {
    plat::presentSurface(w, f, changed);
  }
  int monitorCount() override { return 2; }
  void post(uint32_t, intptr_t, intptr_t) override {}
  int32_t playerState(int32_t) override { return 0; }
  void setVideoWindow(int32_t, ZelWindow) override {}
  void startBackgroundVideo() override {}
  void stopBackgroundVideo() override {}
  void applyVideoFades(int32_t, const zel::VideoScreenInputs&) override {}
  void copyVideoFrameToPreview(int32_t, bool) override {}
  void drawPreviewCaption(int32_t) override {}
  int32_t openBackgroundSlot(ZelWindow, const std::u16string&) override { return 0; }
  void closeBackgroundSlot() override {}
  int32_t videoDriftMs(int32_t) override { return 0; }
  KScreenLayout* layout() override { return &layoutRecord; }
  VideoSettings* videoSettings() override { return &settings; }
  bool applyPendingLayout() override { return false; }
  void storeVideoSettings(const VideoSettings&) override {}
  std::u16string singerPicture(std::u16string_view) override { return {}; }
  std::string dataFolder() override { return {}; }
  std::string programFolder() override { return {}; }
};

void ensureApp() {
  if (qGuiApp) return;
  static int argc = 1;
  static char name[] = "bench_kscreen";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);
}

// Lyrics that keep changing: every packet a tile of the text being written or highlighted.
const zeltest::CdgStream& lyrics() {
  static const zeltest::CdgStream s = [] {
    zeltest::CdgStream s;
    s.loadTable(false, {0x000, 0xFFF, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F}).memoryPreset(0);
    uint32_t rng = 7;
    while (s.count() < 90000) {
      rng = rng * 1103515245u + 12345u;
      const int k = static_cast<int>(rng >> 16) % 640;
      zeltest::CdgStream::Rows rows;
      for (auto& b : rows) b = static_cast<uint8_t>((rng >> (k % 7)) & 0x3F);
      s.tile(0, 1 + k % 7, 2 + (k / 40) % 16, 5 + k % 40, rows, k % 3 == 0);
    }
    return s;
  }();
  return s;
}

struct Scene {
  BenchPorts ports;
  std::unique_ptr<zel::KaraokeScreen> screen;
  LineRecord rec{};
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();

  // Without a preview window only the karaoke window is drawn.
  explicit Scene(bool withPreview = false) {
    ensureApp();
    ports.tv = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(ports.tv, [] {});
    if (withPreview) {
      ports.preview = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
      plat::attachSurfaceTarget(ports.preview, [] {});
    }
    zel::VideoRouting& r = zel::videoRouting();
    r.tvWindow = ports.tv;
    r.previewWindow = ports.preview;
    screen = std::make_unique<zel::KaraokeScreen>(ports);
    screen->start();
    screen->setPendingBackground(u"COLOR");
    for (int i = 0; i < 8; ++i) step(100);  // surfaces and the background made
    rec.lineNumber = 1;
    rec.slot = slot.get();
    rec.state = 2;
    rec.cdgData = lyrics().data();
    rec.cdgPackets = lyrics().count();
    slot->totalFrames = 44100 * 300;
    slot->playing = 1;
    slot->played = 44100 * 10;
    screen->setPendingLine(&rec);
    for (int i = 0; i < 200; ++i) karaokeFrame();  // the fade has ended
  }
  ~Scene() {
    for (ZelWindow w : {ports.tv, ports.preview}) {
      if (!w) continue;
      plat::detachSurfaceTarget(w);
      plat::unregisterWindow(w);
    }
  }
  void step(int ms) {
    ports.now += ms;
    screen->frame();
  }
  // Ten packets further, as 1/30 s of the song.
  void karaokeFrame() {
    slot->played.fetch_add(10 * 147);
    step(33);
  }
};

void BM_KaraokeFrame1080(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.karaokeFrame();
  state.counters["mode"] = scene.screen->mode();
  state.counters["scale"] = scene.screen->scale();
}
BENCHMARK(BM_KaraokeFrame1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_KaraokeFrame1080WithPreview(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) scene.karaokeFrame();
}
BENCHMARK(BM_KaraokeFrame1080WithPreview)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Standby with nothing changing: what a frame costs that only looks for changes.
void BM_StandbyFrame(benchmark::State& state) {
  Scene scene(true);
  scene.screen->setPendingLine(nullptr);
  for (int i = 0; i < 40; ++i) scene.step(100);  // the fade to standby has ended
  for (auto _ : state) scene.step(96);
}
BENCHMARK(BM_StandbyFrame)->Unit(benchmark::kMicrosecond);

void BM_Composition2160(benchmark::State& state) {
  constexpr int w = 3840, h = 2160;
  std::vector<uint32_t> layer(static_cast<size_t>(w) * h, 0), bg(layer.size()), out(layer.size());
  for (size_t i = 0; i < layer.size(); ++i) {
    bg[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    if (i % 7 == 0) layer[i] = 0x00FFFFFF;
  }
  zel::ComposeInput in{layer.data(), w, bg.data(), w, false, 0x102030, 40};
  for (auto _ : state) {
    zel::composeOutput(in, out.data(), w, w, h);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Composition2160)->Unit(benchmark::kMillisecond);

void BM_EveryOverlay1080(benchmark::State& state) {
  Scene scene;
  scene.screen->setPendingLine(nullptr);  // standby: every element has something to draw
  for (int i = 0; i < 12; ++i) scene.step(100);
  for (auto _ : state) benchmark::DoNotOptimize(scene.screen->composeOverlays(true));
}
BENCHMARK(BM_EveryOverlay1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
