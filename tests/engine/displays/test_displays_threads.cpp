// The display threads of bound lines and the master meter: what they hand over, and that every
// way of ending them ends them, with lcdRun 0 and within a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/core/options.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/mastermeter.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/masteroutput.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "tests/engine/displays/displays_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using disptest::glyphAt;
using disptest::textAt;
using zel::ald;
using zel::ast;

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The thread reads the record's texts while the test writes them.
template <size_t N>
void setText(char16_t (&field)[N], std::u16string_view text) {
  for (size_t i = 0; i < N; ++i) ast(field[i], i < text.size() ? text[i] : u'\0');
}

// A drawing target nobody shows: the frames handed to it are taken by the test.
struct Target {
  plat::WindowHandle handle = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  QImage frame;
  Target() { plat::attachSurfaceTarget(handle, [] {}); }
  ~Target() {
    plat::detachSurfaceTarget(handle);
    plat::unregisterWindow(handle);
  }
  bool take() { return plat::takeLatestFrame(handle, frame); }
  bool next(int ms = 3000) { return waitFor([&] { return take(); }, ms); }
  plat::Surface surface() const { return plat::Surface(frame.copy()); }
};

class DisplayThreads : public disptest::TestGlyphs {
 protected:
  void SetUp() override {
    TestGlyphs::SetUp();
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    zelInitLine(nullptr, 0, plat::utf8ToUtf16(prog.path()).c_str(), plat::utf8ToUtf16(data.path()).c_str());
    setOptions(1, 1);
  }
  void TearDown() override {
    EXPECT_TRUE(zel::LineDisplays::global().stopAll(std::chrono::seconds(2)));
    EXPECT_TRUE(zel::MasterMeter::global().stop(std::chrono::seconds(2)));
    records.clear();
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    TestGlyphs::TearDown();
  }
  void setOptions(int32_t style, int32_t peakHold) {
    EngineOptions o{};
    o.ColorLed = 0xFFA804;
    o.ColorKaraokeFile = 0x60EEEE;
    o.CountdownReflectsTrigger = 1;
    o.AnalyzerStyle = style;
    o.AnalyzerPeakHold = peakHold;
    ASSERT_EQ(zelSaveOptions(&o), 0);
  }
  // A record bound to its line with the three targets as its drawing targets.
  LineRecord* bind(int32_t line, Target* t) {
    records.push_back(std::make_unique<LineRecord>());
    LineRecord* r = records.back().get();
    r->lineNumber = line;
    for (int i = 0; i < 3; ++i) r->lcdContexts[i] = t ? t[i].handle : 0;
    EXPECT_EQ(zelInitLine(r, 0, nullptr, nullptr), 0);
    return r;
  }

  zeltest::TempDir prog, data;
  std::vector<std::unique_ptr<LineRecord>> records;
};

TEST_F(DisplayThreads, ABoundLineShowsItsPanelBadgeAndMeterUntilTornDown) {
  Target t[3];
  LineRecord* r = bind(8, t);
  EXPECT_EQ(ald(r->lcdRun), 1) << "the thread has the line from the start";
  ASSERT_TRUE(t[0].next() && t[1].next() && t[2].next());
  EXPECT_EQ(t[0].frame.size(), QSize(161, 34));
  EXPECT_EQ(t[1].frame.size(), QSize(28, 21));
  EXPECT_EQ(t[2].frame.size(), QSize(25, 84));
  EXPECT_EQ(textAt(t[0].surface(), 22, 24, 18), "- NO FILE LOADED -");
  EXPECT_EQ(glyphAt(t[1].surface(), 14, 0), 9);

  // A song on the line: its time, its state, its level.
  LineSlot& s = *r->slot;
  s.totalFrames.store(20 * 44100);
  s.played.store(5 * 44100 + 22050);
  s.channels.store(2);
  s.rate.store(44100);
  for (auto& l : s.levelLeft) l.store(1.0f);
  setText(r->path, u"/k/Song.zip");
  setText(r->openedPath, u"/k/Song.zip");
  ast(r->cdgPackets, 6000);
  ast(r->fileType, 1);
  ast(r->state, 2);
  ASSERT_TRUE(waitFor([&] { return t[0].take() && glyphAt(t[0].surface(), 49, 0) == 4; }));
  const plat::Surface panel = t[0].surface();
  EXPECT_EQ(glyphAt(panel, 35, 0), 1);
  EXPECT_EQ(textAt(panel, 92, 2, 11), "  ZIP MP3+G");
  EXPECT_EQ(textAt(panel, 4, 24, 9), "| PLAYING");
  ASSERT_TRUE(waitFor([&] { return t[2].take() && t[2].surface().rgbAt(0, 83) == 0x000341u; }));
  EXPECT_EQ(t[2].surface().rgbAt(13, 83), 0x002000u);

  ast(r->state, kZelLineTornDown);
  EXPECT_TRUE(waitFor([&] { return ald(r->lcdRun) == 0; }, 1000)) << "a torn-down line ends its thread";
  EXPECT_TRUE(waitFor([] { return zel::LineDisplays::global().running() == 0; }, 1000));
}

TEST_F(DisplayThreads, EveryWayOfEndingLeavesLcdRunAtZero) {
  Target a[3], b[3], c[3];
  // The program asks for the end: zelCleanUp waits for it.
  LineRecord* asked = bind(1, a);
  ASSERT_TRUE(a[0].next());
  EXPECT_EQ(zelCleanUp(asked), 0);
  EXPECT_EQ(ald(asked->lcdRun), 0);

  // The record loses its slot.
  LineRecord* unbound = bind(2, b);
  ast(unbound->slot, static_cast<LineSlot*>(nullptr));
  EXPECT_TRUE(waitFor([&] { return ald(unbound->lcdRun) == 0; }, 1000));

  // Shut-down stops them all at once, however long they would have slept.
  LineRecord* third = bind(3, c);
  LineRecord* fourth = bind(4, nullptr);  // no targets: no thread
  EXPECT_EQ(ald(fourth->lcdRun), 0);
  ASSERT_TRUE(c[0].next());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(zelStopDisplays(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
  EXPECT_EQ(ald(third->lcdRun), 0);
  EXPECT_EQ(zel::LineDisplays::global().running(), 0);

  // Afterwards a line gets a thread again.
  Target d[3];
  LineRecord* again = bind(5, d);
  EXPECT_TRUE(d[0].next());
  EXPECT_EQ(zelCleanUp(again), 0);
}

TEST_F(DisplayThreads, OneThreadPerLine) {
  Target t[3];
  LineRecord* r = bind(6, t);
  EXPECT_EQ(zelInitLine(r, 0, nullptr, nullptr), 0) << "bound again";
  zel::LineDisplays::global().start(r);
  zel::LineLcdThread(r);  // returns at once: the line has its thread
  EXPECT_EQ(zel::LineDisplays::global().running(), 1);
  zel::LineLcdThread(nullptr);
  zel::LineDisplays::global().start(nullptr);
  EXPECT_EQ(zelCleanUp(r), 0);
}

TEST_F(DisplayThreads, FramesComeFasterWhileALinePlaysOrSounds) {
  LineRecord* r = bind(7, nullptr);
  zel::LineDisplayFrame frame;
  ASSERT_TRUE(frame.usable());
  EXPECT_EQ(frame.draw(*r), zel::kDisplayIdleMs);
  r->slot->levelRight[0].store(0.03f);
  EXPECT_EQ(frame.draw(*r), zel::kDisplayBusyMs);
  r->slot->levelRight[0].store(0.0f);
  ast(r->state, 2);
  EXPECT_EQ(frame.draw(*r), zel::kDisplayBusyMs);
}

TEST_F(DisplayThreads, ALineThatDoesNotChangeHandsOverNothingNew) {
  Target t[3];
  LineRecord* r = bind(7, nullptr);  // no targets: no thread of its own draws it
  for (int i = 0; i < 3; ++i) r->lcdContexts[i] = t[i].handle;
  zel::LineDisplayFrame frame;
  frame.draw(*r);
  ASSERT_TRUE(t[0].take() && t[1].take() && t[2].take());
  frame.draw(*r);
  frame.draw(*r);
  EXPECT_FALSE(t[0].take() || t[1].take() || t[2].take()) << "nothing changed";
  // Sound on the line: only the meter changed.
  for (auto& l : r->slot->levelLeft) l.store(1.0f);
  frame.draw(*r);
  EXPECT_TRUE(t[2].take());
  EXPECT_FALSE(t[0].take() || t[1].take());
  // A song, then its time moving: the panel.
  setText(r->path, u"/k/Song.mp3");
  setText(r->openedPath, u"/k/Song.mp3");
  r->slot->totalFrames.store(20 * 44100);
  frame.draw(*r);
  t[1].take();
  ASSERT_TRUE(t[0].take());
  r->slot->played.store(3 * 44100);
  frame.draw(*r);
  EXPECT_TRUE(t[0].take());
  EXPECT_FALSE(t[1].take() || t[2].take());
  // A new target is handed the picture at once.
  Target other;
  r->lcdContexts[1] = other.handle;
  frame.draw(*r);
  EXPECT_TRUE(other.take());
  EXPECT_EQ(other.frame.size(), QSize(28, 21));
}

// A playing line's window is handed only the part of each picture that changed: a hundredth of
// the time the small digits, a level the meter's rows that changed; what it shows is the surface.
TEST_F(DisplayThreads, ATargetIsHandedOnlyWhatChanged) {
  Target t[3];
  LineRecord* r = bind(7, nullptr);
  for (int i = 0; i < 3; ++i) r->lcdContexts[i] = t[i].handle;
  setText(r->path, u"/k/Song.mp3");
  setText(r->openedPath, u"/k/Song.mp3");
  r->slot->totalFrames.store(20 * 44100);
  ast(r->state, 2);
  zel::LineDisplayFrame frame;
  QRect changed[3];
  // A few frames first, so that every buffer of the hand-over holds a picture.
  for (int k = 0; k < 4; ++k) {
    r->slot->played.store(441 * k);
    for (auto& l : r->slot->levelLeft) l.store(k % 2 ? 1.0f : 0.0f);
    frame.draw(*r);
    for (int i = 0; i < 3; ++i) plat::takeLatestFrame(t[i].handle, t[i].frame, &changed[i]);
  }
  r->slot->played.store(441 * 4);
  frame.draw(*r);
  ASSERT_TRUE(plat::takeLatestFrame(t[0].handle, t[0].frame, &changed[0]));
  EXPECT_EQ(changed[0], QRect(76, 9, 7, 11)) << "the hundredths";
  EXPECT_EQ(t[0].frame, frame.panel().image());
  for (auto& l : r->slot->levelLeft) l.store(0.5f);  // from full scale: the rows above a threshold of 24 go dark
  frame.draw(*r);
  ASSERT_TRUE(plat::takeLatestFrame(t[2].handle, t[2].frame, &changed[2]));
  EXPECT_EQ(changed[2], QRect(0, 0, 10, 30));
  EXPECT_EQ(t[2].frame, frame.meter().image());
  EXPECT_FALSE(t[0].take() || t[1].take());
}

TEST(MasterMeterDrawing, BarsSpectrumAndPeaks) {
  plat::Surface s(zel::kMasterMeterWidth, zel::kMasterMeterHeight);
  zel::MasterMeterDrawing d;
  zel::MasterMeterView v;
  v.analyzerStyle = 1;
  v.peakHold = true;
  v.level[0] = 1.0f;  // every row lit
  v.hold[0] = 0.5f;   // attenuation 24: the held row
  v.hold[1] = 0.0f;   // no hold: below every row
  v.band[0] = 1.0f;   // -12: every row lit
  v.band[9] = 0.1f;   // 79.99 - 12 - 18: 49
  v.bandPeak[9] = 0.1f;
  EXPECT_TRUE(d.styleChanged(s, 1));
  EXPECT_FALSE(d.styleChanged(s, 1));
  d.draw(s, v);
  EXPECT_EQ(s.rgbAt(147, 2), zel::meterLit(2));
  EXPECT_EQ(s.rgbAt(157, 64), zel::meterLit(64));
  EXPECT_EQ(s.rgbAt(150, 24), zel::kPeakHoldRgb);
  EXPECT_EQ(s.rgbAt(161, 2), zel::meterUnlit(2));
  EXPECT_EQ(s.rgbAt(171, 64), zel::meterUnlit(64));
  EXPECT_EQ(s.rgbAt(158, 30), 0u) << "between the bars";
  EXPECT_EQ(s.rgbAt(150, 1), 0u) << "above the first row";
  EXPECT_EQ(s.rgbAt(150, 65), 0u) << "below the last";
  EXPECT_EQ(s.rgbAt(0, 2), zel::spectrumLit(2));
  EXPECT_EQ(s.rgbAt(10, 64), zel::spectrumLit(64));
  EXPECT_EQ(s.rgbAt(11, 30), 0u) << "between the bands";
  EXPECT_EQ(s.rgbAt(126, 48), zel::spectrumUnlit(48));
  EXPECT_EQ(s.rgbAt(126, 49), zel::kPeakHoldRgb) << "band 9's peak";
  EXPECT_EQ(s.rgbAt(126, 50), zel::spectrumLit(50));
  EXPECT_EQ(s.rgbAt(14, 30), zel::spectrumUnlit(30)) << "band 1 silent";

  // Style 2 draws every second row, peaks rounded down to them; style 3 every second column.
  v.analyzerStyle = 2;
  v.hold[0] = 0.48f;  // attenuation 25: row 24
  ASSERT_TRUE(d.styleChanged(s, 2));
  d.draw(s, v);
  EXPECT_EQ(s.rgbAt(150, 24), zel::kPeakHoldRgb);
  EXPECT_EQ(s.rgbAt(150, 3), 0u);
  EXPECT_EQ(s.rgbAt(148, 2), zel::meterLit(2));
  v.analyzerStyle = 3;
  ASSERT_TRUE(d.styleChanged(s, 3));
  d.draw(s, v);
  EXPECT_EQ(s.rgbAt(147, 2), zel::meterLit(2));
  EXPECT_EQ(s.rgbAt(148, 2), 0u);
  // Without peak hold the held rows are ordinary rows.
  v.peakHold = false;
  d.draw(s, v);
  EXPECT_EQ(s.rgbAt(149, 24), zel::meterLit(24));
  // No style: cleared, nothing drawn.
  v.analyzerStyle = 0;
  ASSERT_TRUE(d.styleChanged(s, 0));
  d.draw(s, v);
  EXPECT_EQ(s.rgbAt(147, 2), 0u);

  EXPECT_EQ(zel::bandValue(0.0f, 0), 372);
  EXPECT_EQ(zel::bandValue(0.0f, 9), 354);
  EXPECT_EQ(zel::bandValue(1.0f, 3), -18);
  EXPECT_EQ(zel::bandValue(0.1f, 0), 67);
}

// After the sound stops the levels go on falling far below the first row: those views draw
// the same pixels, so they are one frame and the meter's window is handed nothing new.
TEST(MasterMeterDrawing, ViewsThatDrawAlikeAreOneFrame) {
  zel::MasterMeterView a;
  a.analyzerStyle = 1;
  a.peakHold = true;
  for (int ch = 0; ch < 2; ++ch) a.level[ch] = a.hold[ch] = 1e-3f;  // attenuation 240
  for (int k = 0; k < zel::kMasterBands; ++k) a.band[k] = a.bandPeak[k] = 1e-3f;
  zel::MasterMeterView b = a;
  for (int ch = 0; ch < 2; ++ch) b.level[ch] = b.hold[ch] = 0.95f * 1e-3f;
  for (int k = 0; k < zel::kMasterBands; ++k) b.band[k] = b.bandPeak[k] = 1e-9f;
  ASSERT_NE(a, b);
  EXPECT_EQ(zel::masterMeterRows(a), zel::masterMeterRows(b));
  plat::Surface sa(zel::kMasterMeterWidth, zel::kMasterMeterHeight), sb = sa;
  zel::MasterMeterDrawing d;
  d.styleChanged(sa, 1);
  d.draw(sa, a);
  zel::MasterMeterDrawing e;
  e.styleChanged(sb, 1);
  e.draw(sb, b);
  EXPECT_EQ(sa.image(), sb.image());

  // Every change a row shows is a new frame: a lit level, a held peak moved, the peak hold
  // switched off, another style.
  zel::MasterMeterView c = a;
  c.level[1] = 0.5f;
  EXPECT_NE(zel::masterMeterRows(c), zel::masterMeterRows(a));
  c = a;
  c.bandPeak[4] = 0.5f;
  EXPECT_NE(zel::masterMeterRows(c), zel::masterMeterRows(a));
  c = a;
  c.peakHold = false;
  EXPECT_NE(zel::masterMeterRows(c), zel::masterMeterRows(a));
  c = a;
  c.analyzerStyle = 2;
  EXPECT_NE(zel::masterMeterRows(c), zel::masterMeterRows(a));
}

TEST_F(DisplayThreads, TheMasterMeterStartsOnceClearsTheBandsAndJoins) {
  // Band meters with something in them, as the equaliser leaves them.
  std::vector<float> block(2 * 4096);
  for (size_t i = 0; i < block.size(); ++i) block[i] = (i / 2) % 2 ? 0.5f : -0.5f;
  zel::MasterEqSettings eq;
  eq.analyzerStyle = 1;
  zel::MasterEqualiser::global().process(block.data(), 4096, eq);
  auto bandsMoved = [] {
    float level[zel::kMasterMeterRows][zel::kMasterEqBands], hold[zel::kMasterMeterRows][zel::kMasterEqBands];
    zel::MasterEqualiser::global().readMeters(level, hold);
    for (int r = 0; r < zel::kMasterMeterRows; ++r)
      for (int k = 0; k < zel::kMasterEqBands; ++k)
        if (level[r][k] != 0.0f || hold[r][k] != 0.0f) return true;
    return false;
  };
  ASSERT_TRUE(bandsMoved());

  zel::MasterOutput::global().resetMeters();
  Target meter;
  EXPECT_EQ(zelMainInit(meter.handle), 0);
  EXPECT_EQ(zelMainInit(meter.handle), 0) << "a second start changes nothing";
  ASSERT_TRUE(meter.next());
  EXPECT_EQ(meter.frame.size(), QSize(173, 67));
  EXPECT_TRUE(zel::MasterMeter::global().running());
  EXPECT_FALSE(bandsMoved()) << "the first style seen starts from empty band meters";
  EXPECT_EQ(meter.surface().rgbAt(150, 30), zel::meterUnlit(30));
  EXPECT_FALSE(meter.next(200)) << "silence: nothing new to hand over";
  setOptions(2, 1);
  EXPECT_TRUE(meter.next()) << "a new style is drawn";

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(zelStopDisplays(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
  EXPECT_FALSE(zel::MasterMeter::global().running());
  meter.take();  // a frame drawn before the stop
  EXPECT_FALSE(meter.next(150)) << "nothing drawn after the stop";
  EXPECT_TRUE(zel::MasterMeter::global().stop(std::chrono::milliseconds(10))) << "stopping twice is fine";
}

}  // namespace
