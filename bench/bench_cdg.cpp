// CD+G decoding and the karaoke picture: a whole song decoded from the start (what a seek back
// costs within one frame), and one rendered frame at 30 frames a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "tests/support/cdgstream.h"

namespace {

constexpr int32_t kSongPackets = 72000;  // four minutes at 300 packets a second
constexpr int32_t kPacketsPerFrame = 10;  // 1/30 s

// A lyrics disc's mix: a page clear (a burst of memory presets) with new colour tables every
// 20 s, a scroll every 1,000 packets, and otherwise about 60 % tiles that write the text line by
// line, 20 % XOR tiles that sweep over it as it is sung, and 20 % packets without graphics.
const zeltest::CdgStream& song() {
  static const zeltest::CdgStream s = [] {
    zeltest::CdgStream s;
    uint32_t rng = 12345;
    auto next = [&rng] { return rng = rng * 1103515245u + 12345u, rng >> 16; };
    int written = 0, sung = 0;  // tiles of the page drawn and highlighted so far
    auto place = [](int k, int* row, int* column) {
      *row = 2 + (k / 40) % 16;
      *column = 5 + k % 40;
    };
    s.borderPreset(0);
    while (s.count() < kSongPackets) {
      int32_t n = s.count();
      if (n % 6000 == 0) {
        for (int i = 0; i < 8; ++i) s.memoryPreset(0, i);
        s.loadTable(false, {0x000, 0xFFF, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F});
        s.loadTable(true, {0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x888});
        written = sung = 0;
        continue;
      }
      if (n % 1000 == 999) {
        s.scroll(true, 0, 0, 0, 2, 0);
        continue;
      }
      uint32_t r = next() % 10;
      zeltest::CdgStream::Rows rows;
      for (auto& b : rows) b = static_cast<uint8_t>(next() & 0x3F);
      int row, column;
      if (r < 6) {
        place(written++, &row, &column);
        s.tile(0, 1 + next() % 15, row, column, rows);
      } else if (r < 8) {
        place(sung++, &row, &column);
        s.tile(0, 2, row, column, rows, true);
      } else {
        s.empty();
      }
    }
    return s;
  }();
  return s;
}

void BM_DecodeWholeSong(benchmark::State& state) {
  const auto& s = song();
  auto line = zeltest::cdgLine(s);
  auto d = std::make_unique<zel::CdgDecoder>();
  for (auto _ : state) {
    d->restart(line.get());
    benchmark::DoNotOptimize(d->decodeTo(line.get(), kSongPackets));
  }
  state.SetItemsProcessed(state.iterations() * kSongPackets);
}
BENCHMARK(BM_DecodeWholeSong)->Unit(benchmark::kMicrosecond);

// One frame: the packets of 1/30 s decoded, the picture prepared with the options and scaled
// into the layer of a 1920 x 1080 screen (scale 4). A typical frame redraws only the part of the
// layer whose picture changed; `whole` redraws all of it every frame, as after a page clear or
// when the overlays were drawn again.
void frame(benchmark::State& state, zel::CdgPictureOptions options, bool whole) {
  const auto& s = song();
  auto line = zeltest::cdgLine(s);
  auto d = std::make_unique<zel::CdgDecoder>();
  d->restart(line.get());
  d->decodeTo(line.get(), kSongPackets / 2);  // a screen of lyrics to start from
  zel::PixelBuffer layer(1920, 1084);
  auto pic = std::make_unique<zel::CdgPicture>();
  int32_t target = kSongPackets / 2;
  for (auto _ : state) {
    target += kPacketsPerFrame;
    if (target >= kSongPackets) {
      target = kSongPackets / 2;
      line->karaokePosition = target;
    }
    d->decodeTo(line.get(), target);
    if (whole) pic->invalidate();
    benchmark::DoNotOptimize(pic->drawKaraoke(*d, options, layer.view()));
  }
}

zel::CdgPictureOptions with(bool smooth, bool whole, int32_t lyricsBackground, bool enhance) {
  zel::CdgPictureOptions o;
  o.smooth = smooth;
  o.wholeFrame = whole;
  o.lyricsBackground = lyricsBackground;
  o.enhanceColours = enhance;
  return o;
}

BENCHMARK_CAPTURE(frame, area_smooth, with(true, false, 0, false), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, area_smooth_outline_enhanced, with(true, false, 1, true), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, whole_1920x1080_smooth, with(true, true, 0, false), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, whole_1920x1080_smooth_outline, with(true, true, 1, false), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, area_nearest, with(false, false, 0, false), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, full_area_smooth, with(true, false, 0, false), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, full_area_smooth_outline_enhanced, with(true, false, 1, true), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, full_whole_1920x1080_smooth, with(true, true, 0, false), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, full_whole_1920x1080_smooth_outline, with(true, true, 1, false), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, full_area_nearest, with(false, false, 0, false), true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
