// A karaoke background: a large photo decoded and stretched to the screen, on the screen thread.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <vector>

#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "platform/gfx/imagedecode.h"

namespace {

// A smooth gradient under 200 hard-edged blocks, the same on each call. The remainders keep each
// block's corner inside the image: at 4000x3000, block 50 starts at x = 4850 % 4000 = 850, y =
// 2650.
QImage photo(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, Qt::darkBlue);
  g.setColorAt(1, Qt::yellow);
  p.fillRect(img.rect(), g);
  for (int i = 0; i < 200; ++i) p.fillRect((i * 97) % w, (i * 53) % h, 80, 40, QColor::fromHsv(i % 360, 200, 200));
  return img;
}

std::vector<uint8_t> encode(const QImage& img, const char* fmt) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  // The writer is a temporary, gone before the bytes are copied out below.
  QImageWriter(&buf, fmt).write(img);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void decodeBench(benchmark::State& state, const char* fmt) {
  // Painting and encoding happen once, ahead of the loop, so their cost stays out of the figures.
  std::vector<uint8_t> bytes = encode(photo(4000, 3000), fmt);
  for (auto _ : state) {
    ZelImage* img = zel::DecodeImage(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(img);
    // Freed within the loop so that decoded images don't pile up; the time of freeing is therefore
    // counted too.
    zel::FreeImage(img);
  }
}

}  // namespace

static void BM_DecodeJpeg4000x3000(benchmark::State& s) { decodeBench(s, "jpeg"); }
static void BM_DecodePng4000x3000(benchmark::State& s) { decodeBench(s, "png"); }
BENCHMARK(BM_DecodeJpeg4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng4000x3000)->Unit(benchmark::kMillisecond);

static void BM_Stretch4000x3000To1920x1080(benchmark::State& state) {
  plat::Surface src(photo(4000, 3000));
  plat::Surface dst(1920, 1080);
  // The scale differs by axis, about 2.08 across and 2.78 down, so the 4:3 photo is squeezed to
  // fill 16:9.
  for (auto _ : state) zel::BetterStretchBlt(&dst, 0, 0, 1920, 1080, &src, 0, 0, 4000, 3000);
}
BENCHMARK(BM_Stretch4000x3000To1920x1080)->Unit(benchmark::kMillisecond);

// The karaoke frame to a window of another size, every frame.
static void BM_Stretch1920x1080To1280x720(benchmark::State& state) {
  plat::Surface src(photo(1920, 1080));
  plat::Surface dst(1280, 720);
  // Both axes shrink by 1.5, so the shape is kept; the surfaces are reused, leaving only the
  // stretch in the timing.
  for (auto _ : state) zel::BetterStretchBlt(&dst, 0, 0, 1280, 720, &src, 0, 0, 1920, 1080);
}
BENCHMARK(BM_Stretch1920x1080To1280x720)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
