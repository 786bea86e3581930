// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/singers/bmpwriter.h"
#include "engine/kscreen/upcomingassets.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/paths.h"

namespace zel {

namespace {

constexpr int kFrameWidth = 174, kFrameHeight = 196;
constexpr QRect kPhotoWindow(10, 9, 154, 159);
constexpr int kTableWidth = 1920, kTableHeight = 1080;
constexpr int kStockWidth = 219, kStockHeight = 159;
constexpr int kThumbWidth = 68, kThumbHeight = 50;
constexpr int kJpegQuality = 90;

// A fixed pseudo-random value in 0..1 for a point: the same picture on every machine.
double hashNoise(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

// Smooth noise: the fixed values on a grid of `cell` pixels, blended between.
double valueNoise(double x, double y, double cell, uint32_t seed) {
  const double gx = x / cell, gy = y / cell;
  const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
  double fx = gx - x0, fy = gy - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const double a = hashNoise(x0, y0, seed), b = hashNoise(x0 + 1, y0, seed);
  const double c = hashNoise(x0, y0 + 1, seed), d = hashNoise(x0 + 1, y0 + 1, seed);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

uint32_t rgb(double r, double g, double b) {
  auto c = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 1L, 255L)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

bool encodeJpeg(const QImage& image, std::vector<uint8_t>& out) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kJpegQuality);
  if (!writer.write(image)) return false;
  const QByteArray& b = buffer.data();
  out.assign(b.begin(), b.end());
  return true;
}

}  // namespace

plat::Surface drawPolaroidFrame(int n) {
  // Four papers: white, cream, a cool grey and a warm one with a strip of tape at the top.
  struct Paper {
    double r, g, b;
  } constexpr kPapers[4] = {{246, 246, 242}, {243, 234, 214}, {228, 232, 236}, {240, 228, 220}};
  const Paper p = kPapers[std::clamp(n, 1, 4) - 1];
  plat::Surface s(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    uint32_t* row = s.row(y);
    for (int x = 0; x < kFrameWidth; ++x) {
      // Fibres of the paper, a little shade towards the edges and a thin darker rim.
      const double grain = (valueNoise(x, y, 3, 11u + n) - 0.5) * 10 + (hashNoise(x, y, 7u + n) - 0.5) * 4;
      const double edge = std::min({x, y, kFrameWidth - 1 - x, kFrameHeight - 1 - y});
      const double shade = edge < 1 ? -40 : edge < 4 ? -12 + 3 * edge : 0;
      double r = p.r + grain + shade, g = p.g + grain + shade, b = p.b + grain + shade;
      if (n == 4 && y < 16 && std::abs(x - kFrameWidth / 2) < 26) {
        r = r * 0.7 + 245 * 0.3;
        g = g * 0.7 + 236 * 0.3;
        b = b * 0.7 + 180 * 0.3;
      }
      row[x] = 0xFF000000u | rgb(r, g, b);
    }
  }
  // The window the photo fills, with a faint inner shadow at its edge.
  for (int y = kPhotoWindow.top() - 1; y <= kPhotoWindow.bottom() + 1; ++y)
    for (int x = kPhotoWindow.left() - 1; x <= kPhotoWindow.right() + 1; ++x) {
      const bool rim = !kPhotoWindow.contains(x, y);
      s.row(y)[x] = 0xFF000000u | (rim ? rgb(p.r - 70, p.g - 70, p.b - 70) : rgb(40, 40, 44));
    }
  return s;
}

plat::Surface drawCoffeeTable() {
  plat::Surface s(kTableWidth, kTableHeight);
  for (int y = 0; y < kTableHeight; ++y) {
    uint32_t* row = s.row(y);
    const int plank = y / 180;  // planks run along the table
    const double seam = std::fmod(y, 180.0) < 2 ? 0.55 : 1.0;
    for (int x = 0; x < kTableWidth; ++x) {
      // Rings of the grain bent by slow noise, fine streaks along the plank.
      const double bend = valueNoise(x, y, 260, 3u + plank) * 40 + valueNoise(x, y, 60, 5u + plank) * 8;
      const double ring = 0.5 + 0.5 * std::sin((y + bend) * 0.21 + plank * 1.7);
      const double streak = (valueNoise(x, y * 8.0, 24, 9u + plank) - 0.5) * 0.25;
      const double t = std::clamp(0.35 + 0.45 * ring + streak, 0.0, 1.0);
      // Dark walnut to a lighter brown, darker towards the corners.
      const double dx = (x - kTableWidth / 2.0) / kTableWidth, dy = (y - kTableHeight / 2.0) / kTableHeight;
      const double light = seam * (1.0 - 0.9 * (dx * dx + dy * dy));
      row[x] = 0xFF000000u | rgb((62 + 58 * t) * light, (38 + 36 * t) * light, (22 + 20 * t) * light);
    }
  }
  return s;
}

plat::Surface drawStockPhoto() {
  plat::Surface s(kStockWidth, kStockHeight);
  const double cx = kStockWidth / 2.0;
  for (int y = 0; y < kStockHeight; ++y) {
    uint32_t* row = s.row(y);
    for (int x = 0; x < kStockWidth; ++x) {
      // A soft grey ground and the light outline of a head and shoulders.
      double v = 96 + 40.0 * (kStockHeight - y) / kStockHeight;
      auto cover = [&](double px, double py) {
        const double hx = (px - cx) / 30, hy = (py - 62) / 34;
        const double sx = (px - cx) / 72, sy = (py - 168) / 62;
        return hx * hx + hy * hy <= 1 || (sx * sx + sy * sy <= 1 && py < kStockHeight);
      };
      int hits = 0;
      for (int k = 0; k < 16; ++k) hits += cover(x + (k % 4 + 0.5) / 4, y + (k / 4 + 0.5) / 4);
      v = v * (16 - hits) / 16 + 200.0 * hits / 16;
      row[x] = 0xFF000000u | rgb(v, v, v + 6);
    }
  }
  return s;
}

bool writeUpcomingAssets(const std::string& folder, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  for (int n = 1; n <= 4; ++n) {
    const std::string path = plat::joinPath(folder, "Polaroid" + std::to_string(n) + ".bmp");
    if (BmpWriter::save(drawPolaroidFrame(n), path, kFrameWidth, kFrameHeight, 0, false) != 0)
      return fail("cannot write " + path);
  }
  const plat::Surface stock = drawStockPhoto();
  const std::string noimage = plat::joinPath(folder, "noimage.bmp");
  if (BmpWriter::save(stock, noimage, kStockWidth, kStockHeight, 0, false) != 0)
    return fail("cannot write " + noimage);
  const std::string thumb = plat::joinPath(folder, "noimage68x50.bmp");
  if (BmpWriter::save(stock, thumb, kThumbWidth, kThumbHeight, 0, true) != 0)
    return fail("cannot write " + thumb);
  std::vector<uint8_t> jpeg;
  if (!encodeJpeg(drawCoffeeTable().image(), jpeg)) return fail("cannot encode coffeetable.jpg");
  const std::string table = plat::joinPath(folder, "coffeetable.jpg");
  if (!plat::writeFileAtomic(table, std::span<const uint8_t>(jpeg), 0644)) return fail("cannot write " + table);
  return true;
}

}  // namespace zel
