/*
 * Draws two pictures by formula, a disc and a sync warning, and writes them to a folder as PNG
 * files. Each picture is a colour function that maps a point to a colour or to "outside"; a shared
 * painter samples it several times per pixel and packs the average. The writer draws both pictures
 * first, then encodes and saves them in turn, stopping at the first failure.
 */
#include "engine/kscreen/kscreenassets.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/gfx/imagedecode.h"

namespace zel {

namespace {

constexpr int kDiscWidth = 992, kDiscHeight = 864;
constexpr int kSyncSide = 64;
constexpr int kSamples = 4;  // per axis, for smooth edges
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// Coverage darkens the colour instead of lowering alpha, so edges fade to black: {214, 218, 226}
// at 0.5 gives 0xFF6B6D71. A result of pure black becomes 0, fully transparent, so a picture
// cannot hold opaque black.
uint32_t pack(const Rgb& c, double coverage) {
  auto ch = [coverage](double v) {
    return static_cast<uint32_t>(std::clamp(std::lround(v * coverage), 0L, 255L));
  };
  const uint32_t v = ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
  return v == 0 ? 0u : 0xFF000000u | v;
}

// The disc's colour at a point: silver with a rainbow sheen that turns with the angle, a clear
// ring around the hole and a bright rim. Null when the point is not on the disc.
bool discColour(double x, double y, Rgb* out) {
  const double cx = kDiscWidth / 2.0, cy = kDiscHeight / 2.0;
  const double dx = x - cx, dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  constexpr double kOuter = 420, kRim = 412, kDataInner = 150, kClear = 110, kHole = 44;
  // The radius tests below run in a fixed order, each relying on the earlier ones having returned.
  if (d > kOuter || d < kHole) return false;
  if (d > kRim) {
    *out = {214, 218, 226};
    return true;
  }
  if (d < kClear) {
    // The clear plastic ring and the hub.
    const double shade = d < kHole + 6 ? 150 : 120 + 40 * (d - kHole) / (kClear - kHole);
    *out = {shade, shade, shade + 8};
    return true;
  }
  if (d < kDataInner) {
    *out = {178, 182, 190};
    return true;
  }
  const double a = std::atan2(dy, dx);
  const double sheen = 0.5 + 0.5 * std::cos(2 * a);
  // atan2 gives -pi to pi, so the first term is -0.5 to 0.5; adding 1.0 keeps the sum positive,
  // because fmod would keep a negative sign.
  const double hue = std::fmod(a / (2 * kPi) + 1.0 + d / 900.0, 1.0);
  auto wave = [hue](double phase) { return 0.5 + 0.5 * std::cos(2 * kPi * (hue - phase)); };
  // Brightness and tint work against each other: at angle 0 the base is 220 with no tint, at a
  // right angle it is 150 with the full 55.
  const double base = 150 + 70 * sheen;
  const double tint = 55 * (1 - sheen);
  *out = {base + tint * (wave(0.0) - 0.5), base + tint * (wave(1.0 / 3) - 0.5),
          base + 12 + tint * (wave(2.0 / 3) - 0.5)};
  // Fine tracks.
  if (static_cast<int>(d) % 23 == 0) {
    out->r -= 14;
    out->g -= 14;
    out->b -= 14;
  }
  return true;
}

// The sync warning: an orange disc with a white two-headed arrow across it.
bool syncColour(double x, double y, Rgb* out) {
  const double c = kSyncSide / 2.0;
  const double dx = x - c, dy = y - c;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d > 30) return false;
  if (d > 27) {
    *out = {255, 255, 255};
    return true;
  }
  const double ax = std::abs(dx);
  const bool shaft = ax <= 12 && std::abs(dy) <= 3;
  // The head narrows outwards, from about 9 high on either side at 11 from the centre to a point
  // at 21. It overlaps the shaft between 10 and 12, so no gap shows.
  const bool head = ax > 10 && ax <= 21 && std::abs(dy) <= (21 - ax) * 0.9;
  *out = shaft || head ? Rgb{255, 255, 255} : Rgb{255, 128, 0};
  return true;
}

template <class ColourAt>
plat::Surface paint(int w, int h, ColourAt colourAt) {
  plat::Surface s(w, h);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = s.row(y);
    for (int x = 0; x < w; ++x) {
      Rgb sum;
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Rgb c;
          if (colourAt(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, &c)) {
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
            ++hits;
          }
        }
      if (hits == 0) {
        row[x] = 0;
        continue;
      }
      // Averages over the hits alone, since pack applies the coverage; dividing by all 16 samples
      // here would darken edges twice.
      const Rgb mean{sum.r / hits, sum.g / hits, sum.b / hits};
      row[x] = pack(mean, static_cast<double>(hits) / (kSamples * kSamples));
    }
  }
  return s;
}

}  // namespace

plat::Surface drawDiscPicture() { return paint(kDiscWidth, kDiscHeight, discColour); }

plat::Surface drawSyncPicture() { return paint(kSyncSide, kSyncSide, syncColour); }

// A failure on the second picture leaves the first one already written. The reason is stored only
// on failure, and why may be null.
bool writeKScreenAssets(const std::string& folder, std::string* why) {
  struct Asset {
    const char* name;
    plat::Surface picture;
  } assets[] = {{"cd.png", drawDiscPicture()}, {"sync.png", drawSyncPicture()}};
  for (const Asset& a : assets) {
    std::vector<uint8_t> png;
    if (a.picture.isNull() || !plat::encodePng(a.picture.image(), png)) {
      if (why) *why = std::string("cannot encode ") + a.name;
      return false;
    }
    const std::string path = plat::joinPath(folder, a.name);
    if (!plat::writeFileAtomic(path, std::span<const uint8_t>(png), 0644)) {
      if (why) *why = "cannot write " + path;
      return false;
    }
  }
  return true;
}

}  // namespace zel
