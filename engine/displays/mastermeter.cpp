#include "engine/displays/mastermeter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/options.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/linepanel.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/mixer.h"
#include "platform/gfx/handover.h"

namespace zel {

namespace {

constexpr int kFirstRow = 2;   // rows 2..64, each row's threshold its own number
constexpr int kRowsEnd = 65;
constexpr int kLeftBarX = 147, kRightBarX = 161, kBarColumns = 11;
constexpr int kBandColumns = 11, kBandPitch = 14;

// A held peak as a row: at least the first row, on a row the style draws.
int32_t peakRow(int32_t value, int rowStep) {
  value = std::max(value, kFirstRow);
  return value / rowStep * rowStep;
}

}  // namespace

MasterMeterView readMasterMeterView() {
  MasterMeterView v;
  float m[4][kMasterMeterHistory];
  Mixer::instance().readMasterMeters(m);
  v.level[0] = m[0][1];
  v.level[1] = m[1][1];
  v.hold[0] = m[2][1];
  v.hold[1] = m[3][1];
  float level[kMasterMeterRows][kMasterEqBands], hold[kMasterMeterRows][kMasterEqBands];
  MasterEqualiser::global().readMeters(level, hold);
  for (int k = 0; k < kMasterBands; ++k) {
    v.band[k] = level[1][k];
    v.bandPeak[k] = hold[1][k];
  }
  v.analyzerStyle = option(&EngineOptions::AnalyzerStyle);
  v.peakHold = option(&EngineOptions::AnalyzerPeakHold) != 0;
  return v;
}

int32_t bandValue(float x, int band) {
  const int offset = 12 + 2 * band;
  if (!(x > 0.0f)) return 384 - offset;
  const double v = -80.0 * std::log10(static_cast<double>(x)) - offset;
  return static_cast<int32_t>(std::clamp(v, -1.0e6, 1.0e6));
}

bool MasterMeterDrawing::styleChanged(plat::Surface& s, int32_t style) {
  if (style == lastStyle_) return false;
  lastStyle_ = style;
  s.fill(0);
  return true;
}

MasterMeterRows masterMeterRows(const MasterMeterView& v) {
  MasterMeterRows r;
  r.style = v.analyzerStyle;
  r.peakHold = v.peakHold;
  const int rowStep = r.style == 1 ? 1 : 2;
  // A bar lights row t when its value is at most t: below the first row or past the last one
  // every value draws alike.
  auto reach = [](int32_t value) { return std::clamp(value, kFirstRow, kRowsEnd); };
  for (int ch = 0; ch < 2; ++ch) {
    r.level[ch] = reach(attenuation(v.level[ch]));
    r.peak[ch] = v.peakHold ? reach(peakRow(attenuation(v.hold[ch]), rowStep)) : 0;
  }
  for (int k = 0; k < kMasterBands; ++k) {
    r.band[k] = reach(bandValue(v.band[k], k));
    r.bandPeak[k] = v.peakHold ? reach(peakRow(bandValue(v.bandPeak[k], k), rowStep)) : 0;
  }
  return r;
}

void MasterMeterDrawing::draw(plat::Surface& s, const MasterMeterView& v) {
  const int32_t style = v.analyzerStyle;
  if (style < 1 || style > 3 || s.width() < kMasterMeterWidth || s.height() < kRowsEnd) return;
  const int rowStep = style == 1 ? 1 : 2;
  const int columnStep = style == 3 ? 2 : 1;
  constexpr uint32_t kPeak = 0xFF000000u | kPeakHoldRgb;

  const MasterMeterRows rows = masterMeterRows(v);
  const int32_t* level = rows.level;
  const int32_t* peak = rows.peak;
  const int32_t* band = rows.band;
  const int32_t* bandPeak = rows.bandPeak;

  for (int t = kFirstRow; t < kRowsEnd; t += rowStep) {
    uint32_t* out = s.row(t);
    const uint32_t lit = 0xFF000000u | meterLit(t), unlit = 0xFF000000u | meterUnlit(t);
    for (int ch = 0; ch < 2; ++ch) {
      const uint32_t p = v.peakHold && t == peak[ch] ? kPeak : level[ch] <= t ? lit : unlit;
      const int x0 = ch == 0 ? kLeftBarX : kRightBarX;
      for (int x = x0; x < x0 + kBarColumns; x += columnStep) out[x] = p;
    }
    const uint32_t bandLit = 0xFF000000u | spectrumLit(t), bandUnlit = 0xFF000000u | spectrumUnlit(t);
    for (int k = 0; k < kMasterBands; ++k) {
      const uint32_t p = v.peakHold && t == bandPeak[k] ? kPeak : band[k] <= t ? bandLit : bandUnlit;
      const int x0 = kBandPitch * k;
      for (int x = x0; x < x0 + kBandColumns; x += columnStep) out[x] = p;
    }
  }
}

void MasterMeterThread(ZelDC target) {
  MasterMeter& meter = MasterMeter::global();
  plat::Surface s(kMasterMeterWidth, kMasterMeterHeight);
  if (s.isNull()) return;
  MasterMeterDrawing drawing;
  // The frame drawn last, and whether the target was handed it: one that shows nothing new is
  // neither drawn nor handed over again.
  std::optional<MasterMeterRows> drawn;
  bool given = false;
  // The rows follow from the view alone: a view read again unchanged (at rest the levels stay
  // where they fell) keeps its rows without their logarithms being taken again.
  std::optional<MasterMeterView> seen;
  MasterMeterRows rows;
  while (!meter.stopping()) {
    const int32_t style = option(&EngineOptions::AnalyzerStyle);
    // A new style starts from empty histories, so no bar of the old one lingers.
    if (drawing.styleChanged(s, style)) {
      MasterEqualiser::global().resetMeters();
      drawn.reset();
    }
    MasterMeterView v = readMasterMeterView();
    v.analyzerStyle = style;
    if (v != seen) {
      rows = masterMeterRows(v);
      seen = v;
    }
    if (rows != drawn) {
      drawing.draw(s, v);
      drawn = rows;
      given = false;
    }
    if (target != 0) {
      if (!given) given = plat::presentSurface(target, s);
      meter.pause(style != 0 ? kDisplayBusyMs : kDisplayIdleMs);
    } else {
      meter.pause(kDisplayIdleMs);
    }
  }
}

MasterMeter& MasterMeter::global() {
  static MasterMeter* m = new MasterMeter;
  return *m;
}

void MasterMeter::start(ZelDC target) {
  std::lock_guard lk(m_);
  if (running_.load()) return;
  if (thread_.joinable()) thread_.join();  // one that ended after a stop
  stopping_.store(false);
  target_.store(target);
  running_.store(true);
  try {
    thread_ = std::thread([this, target] {
      MasterMeterThread(target);
      running_.store(false);
    });
  } catch (const std::system_error&) {
    running_.store(false);
  }
}

bool MasterMeter::stop(std::chrono::milliseconds bound) {
  std::lock_guard lk(m_);
  {
    std::lock_guard s(sleepM_);
    stopping_.store(true);
  }
  wake_.notify_all();
  const auto until = std::chrono::steady_clock::now() + bound;
  while (running_.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();
  return true;
}

bool MasterMeter::running() const { return running_.load(); }

void MasterMeter::pause(int32_t ms) {
  std::unique_lock lk(sleepM_);
  wake_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

}  // namespace zel
