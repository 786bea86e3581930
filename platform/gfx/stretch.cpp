#include "platform/gfx/stretch.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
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

constexpr int kMaxBands = 4;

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

// Where destination index i of a span of `dstLen` mapped onto the source span [srcStart,
// srcStart + srcLen) reads: its filter's centre and taps [lo, hi], some of them outside the span.
struct Reach {
  double scale, fscale, radius;
  Reach(int dstLen, int srcLen)
      : scale(static_cast<double>(srcLen) / dstLen),
        fscale(std::max(1.0, scale)),
        radius(2.0 * fscale) {}
  double centre(int srcStart, int i) const { return srcStart + (i + 0.5) * scale - 0.5; }
  int lo(double centre) const { return static_cast<int>(std::floor(centre - radius)) + 1; }
  int hi(double centre) const { return static_cast<int>(std::floor(centre + radius)); }
};

// Weights for destination indices [from, to) of a span of `dstLen` mapped onto the source span
// [srcStart, srcStart + srcLen).
Axis makeAxis(int dstLen, int from, int to, int srcStart, int srcLen) {
  Axis ax;
  const Reach reach(dstLen, srcLen);
  const double fscale = reach.fscale;
  ax.taps.resize(static_cast<size_t>(to - from));
  int last = srcStart + srcLen - 1;
  std::vector<double> w;
  for (int i = from; i < to; ++i) {
    double centre = reach.centre(srcStart, i);
    int lo = reach.lo(centre);
    int hi = reach.hi(centre);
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

// The destination indices [first, last] of a span whose taps (the edge repeated) reach source
// indices [from, to]; first > last when none does.
std::pair<int, int> reachedSpan(int dstLen, int srcStart, int srcLen, int from, int to) {
  const Reach reach(dstLen, srcLen);
  const int lastSource = srcStart + srcLen - 1;
  int first = dstLen, last = -1;
  for (int i = 0; i < dstLen; ++i) {
    const double c = reach.centre(srcStart, i);
    const int a = std::clamp(reach.lo(c), srcStart, lastSource);
    const int b = std::clamp(reach.hi(c), srcStart, lastSource);
    if (b < from || a > to) continue;
    first = std::min(first, i);
    last = i;
  }
  return {first, last};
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

  Axis hx =
      makeAxis(d.width(), vis.left() - d.left(), vis.right() + 1 - d.left(), s.left(), s.width());
  const int outW = vis.width();
  const int outH = vis.height();
  // Taken once here: a per-row scanLine() on the band threads could each try to detach.
  uchar* dstBits = dst.image().bits();
  const qsizetype dstStride = dst.image().bytesPerLine();

  // Bands of destination rows run on their own threads (each filters the source rows it needs).
  auto band = [&, s, vis](int y0, int y1) {
    Axis vy = makeAxis(d.height(), vis.top() + y0 - d.top(), vis.top() + y1 - d.top(), s.top(),
                       s.height());

    // Horizontally filtered source rows, kept in a ring: destination rows use source rows in
    // increasing order, so each is filtered once. Channels are kept in planes (all red, then all
    // green, then all blue) so the vertical pass runs over contiguous floats.
    const int ring = vy.maxTaps + 1;
    const size_t plane = static_cast<size_t>(outW);
    std::vector<float> rows(static_cast<size_t>(ring) * plane * 3);
    std::vector<int> tag(static_cast<size_t>(ring), -1);
    const int srcW = src.width();
    // Only the source columns some destination column reads.
    const int firstColumn = hx.taps.front().first;
    const int lastColumn = hx.taps.back().first + hx.taps.back().count - 1;
    std::vector<float> unpacked(static_cast<size_t>(srcW) * 3);
    auto filtered = [&](int sy) -> const float* {
      size_t slot = static_cast<size_t>(sy % ring);
      float* out = rows.data() + slot * plane * 3;
      if (tag[slot] == sy) return out;
      tag[slot] = sy;
      const uint32_t* in = src.row(sy);
      float* ur = unpacked.data();
      float* ug = ur + srcW;
      float* ub = ug + srcW;
      for (int x = firstColumn; x <= lastColumn; ++x) {
        uint32_t p = in[x];
        ur[x] = static_cast<float>((p >> 16) & 0xFF);
        ug[x] = static_cast<float>((p >> 8) & 0xFF);
        ub[x] = static_cast<float>(p & 0xFF);
      }
      float* orr = out;
      float* og = out + plane;
      float* ob = og + plane;
      for (int x = 0; x < outW; ++x) {
        const Taps& t = hx.taps[static_cast<size_t>(x)];
        const float* w = hx.weights.data() + t.offset;
        const float* pr = ur + t.first;
        const float* pg = ug + t.first;
        const float* pb = ub + t.first;
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < t.count; ++k) {
          r += w[k] * pr[k];
          g += w[k] * pg[k];
          b += w[k] * pb[k];
        }
        orr[x] = r;
        og[x] = g;
        ob[x] = b;
      }
      return out;
    };

    std::vector<float> acc(plane * 3);
    for (int y = y0; y < y1; ++y) {
      const Taps& t = vy.taps[static_cast<size_t>(y - y0)];
      const float* w = vy.weights.data() + t.offset;
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int k = 0; k < t.count; ++k) {
        const float* rowk = filtered(t.first + k);
        const float wk = w[k];
        float* a = acc.data();
        for (size_t i = 0; i < plane * 3; ++i) a[i] += wk * rowk[i];
      }
      uint32_t* out =
          reinterpret_cast<uint32_t*>(dstBits + (vis.top() + y) * dstStride) + vis.left();
      const float* ar = acc.data();
      const float* ag = ar + plane;
      const float* ab = ag + plane;
      for (int x = 0; x < outW; ++x)
        out[x] = 0xFF000000u | (clampChannel(ar[x]) << 16) | (clampChannel(ag[x]) << 8) |
                 clampChannel(ab[x]);
    }
  };
  // Big enough to be worth it: about a million source taps per band. A clipped stretch reads
  // only the source behind its visible part.
  const double visible = static_cast<double>(outW) * outH;
  const double work = static_cast<double>(s.width()) * s.height() * visible /
                          (static_cast<double>(d.width()) * d.height()) +
                      visible;
  int bands = static_cast<int>(std::min<double>(kMaxBands, work / 1.0e6));
  bands = std::clamp(bands, 1, std::max(1, outH / 16));
  if (bands == 1) {
    band(0, outH);
  } else {
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b)
      threads.emplace_back(band, outH * b / bands, outH * (b + 1) / bands);
    band(0, outH / bands);
    for (auto& t : threads) t.join();
  }
  return true;
}

QRect stretchReach(const QRect& dstRect, const QRect& srcRect, const QRect& changed) {
  const QRect s = srcRect.normalized(), d = dstRect.normalized();
  const QRect c = changed & s;
  if (d.isEmpty() || c.isEmpty()) return QRect();
  const auto [x0, x1] = reachedSpan(d.width(), s.left(), s.width(), c.left(), c.right());
  const auto [y0, y1] = reachedSpan(d.height(), s.top(), s.height(), c.top(), c.bottom());
  if (x0 > x1 || y0 > y1) return QRect();
  return QRect(QPoint(d.left() + x0, d.top() + y0), QPoint(d.left() + x1, d.top() + y1));
}

}  // namespace plat
