#include "platform/gfx/stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat {

double bicubicKernel(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
  return 0.0;
}

namespace {

// The taps of one destination index: source indices [first, first + count) with their weights.
struct Taps {
  int first = 0;
  int count = 0;
  size_t offset = 0;  // into Axis::weights
};

struct Axis {
  std::vector<Taps> taps;
  std::vector<float> weights;
  int maxTaps = 0;
};

// Weights for destination indices [from, to) of a span of `dstLen` mapped onto the source span
// [srcStart, srcStart + srcLen).
Axis makeAxis(int dstLen, int from, int to, int srcStart, int srcLen) {
  Axis ax;
  double scale = static_cast<double>(srcLen) / dstLen;
  double fscale = std::max(1.0, scale);
  double radius = 2.0 * fscale;
  ax.taps.resize(static_cast<size_t>(to - from));
  int last = srcStart + srcLen - 1;
  std::vector<double> w;
  for (int i = from; i < to; ++i) {
    double centre = srcStart + (i + 0.5) * scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - radius)) + 1;
    int hi = static_cast<int>(std::floor(centre + radius));
    // Taps that fall outside repeat the edge pixel: fold their weight onto it.
    int a = std::clamp(lo, srcStart, last), b = std::clamp(hi, srcStart, last);
    w.assign(static_cast<size_t>(b - a + 1), 0.0);
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      double k = bicubicKernel((s - centre) / fscale);
      w[static_cast<size_t>(std::clamp(s, a, b) - a)] += k;
      sum += k;
    }
    Taps& t = ax.taps[static_cast<size_t>(i - from)];
    t.first = a;
    t.count = b - a + 1;
    t.offset = ax.weights.size();
    for (double v : w) ax.weights.push_back(static_cast<float>(sum != 0 ? v / sum : 0));
    ax.maxTaps = std::max(ax.maxTaps, t.count);
  }
  return ax;
}

inline uint32_t clampChannel(float v) {
  int i = static_cast<int>(v + 0.5f);
  return static_cast<uint32_t>(std::clamp(i, 0, 255));
}

}  // namespace

bool stretchBicubic(Surface& dst, const QRect& dstRect, const Surface& src, const QRect& srcRect) {
  if (dst.isNull() || src.isNull()) return false;
  QRect s = srcRect.normalized() & src.rect();
  QRect d = dstRect.normalized();
  if (s.isEmpty() || d.isEmpty()) return false;
  QRect vis = d & dst.clipRect();
  if (vis.isEmpty()) return true;  // drawn, just nowhere visible

  Axis hx = makeAxis(d.width(), vis.left() - d.left(), vis.right() + 1 - d.left(), s.left(), s.width());
  Axis vy = makeAxis(d.height(), vis.top() - d.top(), vis.bottom() + 1 - d.top(), s.top(), s.height());
  const int outW = vis.width();

  // Horizontally filtered source rows, kept in a ring: destination rows use source rows in
  // increasing order, so each is filtered once.
  const int ring = vy.maxTaps + 1;
  std::vector<float> rows(static_cast<size_t>(ring) * outW * 3);
  std::vector<int> tag(static_cast<size_t>(ring), -1);
  auto filtered = [&](int sy) -> const float* {
    size_t slot = static_cast<size_t>(sy % ring);
    float* out = rows.data() + slot * outW * 3;
    if (tag[slot] == sy) return out;
    tag[slot] = sy;
    const uint32_t* in = src.row(sy);
    for (int x = 0; x < outW; ++x) {
      const Taps& t = hx.taps[static_cast<size_t>(x)];
      const float* w = hx.weights.data() + t.offset;
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < t.count; ++k) {
        uint32_t p = in[t.first + k];
        r += w[k] * static_cast<float>((p >> 16) & 0xFF);
        g += w[k] * static_cast<float>((p >> 8) & 0xFF);
        b += w[k] * static_cast<float>(p & 0xFF);
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
    return out;
  };

  std::vector<const float*> taprows(static_cast<size_t>(vy.maxTaps));
  for (int y = 0; y < vis.height(); ++y) {
    const Taps& t = vy.taps[static_cast<size_t>(y)];
    const float* w = vy.weights.data() + t.offset;
    for (int k = 0; k < t.count; ++k) taprows[static_cast<size_t>(k)] = filtered(t.first + k);
    uint32_t* out = dst.row(vis.top() + y) + vis.left();
    for (int x = 0; x < outW; ++x) {
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < t.count; ++k) {
        const float* p = taprows[static_cast<size_t>(k)] + x * 3;
        r += w[k] * p[0];
        g += w[k] * p[1];
        b += w[k] * p[2];
      }
      out[x] = 0xFF000000u | (clampChannel(r) << 16) | (clampChannel(g) << 8) | clampChannel(b);
    }
  }
  return true;
}

}  // namespace plat
