// The line displays' frames: a deck frame (the panel, badge and meter of a playing karaoke line
// drawn and handed to their three targets) and a master meter frame (bars and spectrum drawn and
// handed over), with the shipped glyphs.
//
// Goal: 20 decks and the master at 30 frames a second under 3 % of one core, i.e. at most 45 us a
// deck frame and 60 us a master frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/displays/displayassets.h"
#include "engine/displays/ledglyphs.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/mastermeter.h"
#include "platform/gfx/handover.h"

namespace {

void useShippedGlyphs() {
  zel::DisplayGlyphs::global().useForTesting(std::make_shared<plat::Surface>(zel::makeLedAtlas()),
                                             std::make_shared<zel::DotFont>(zel::DotFont::parse(zel::dotFontFile())));
}

plat::WindowHandle target() {
  const plat::WindowHandle h = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(h, [] {});
  return h;
}

void BM_DeckFrame(benchmark::State& state) {
  useShippedGlyphs();
  auto slot = std::make_unique<LineSlot>();
  auto rec = std::make_unique<LineRecord>();
  rec->slot = slot.get();
  rec->state = 2;
  rec->fileType = 1;
  rec->cdgPackets = 60000;
  const char16_t path[] = u"/music/Karaoke/Some Artist - Some Song.zip";
  std::copy(std::begin(path), std::end(path), rec->path);
  std::copy(std::begin(path), std::end(path), rec->openedPath);
  for (auto& h : rec->lcdContexts) h = target();
  slot->totalFrames = 200 * 44100;
  slot->channels = 2;
  slot->rate = 44100;
  zel::LineDisplayFrame frame;
  int32_t played = 0;
  for (auto _ : state) {
    slot->played.store(played += 1470);
    slot->levelLeft[0].store(0.3f + 0.0001f * static_cast<float>(played % 1000));
    slot->levelRight[0].store(0.5f);
    benchmark::DoNotOptimize(frame.draw(*rec));
  }
  QImage shown;
  for (auto h : rec->lcdContexts) plat::takeLatestFrame(h, shown);
}
BENCHMARK(BM_DeckFrame)->Unit(benchmark::kMicrosecond);

void BM_MasterFrame(benchmark::State& state) {
  const plat::WindowHandle t = target();
  plat::Surface s(zel::kMasterMeterWidth, zel::kMasterMeterHeight);
  zel::MasterMeterDrawing drawing;
  zel::MasterMeterView v;
  v.analyzerStyle = 1;
  v.peakHold = true;
  for (int k = 0; k < zel::kMasterBands; ++k) v.band[k] = v.bandPeak[k] = 0.05f * static_cast<float>(k + 1);
  drawing.styleChanged(s, 1);
  float x = 0.1f;
  for (auto _ : state) {
    v.level[0] = v.level[1] = x;
    v.hold[0] = v.hold[1] = 0.9f;
    x = x > 0.9f ? 0.1f : x + 0.01f;
    drawing.draw(s, v);
    plat::presentSurface(t, s);
  }
}
BENCHMARK(BM_MasterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
