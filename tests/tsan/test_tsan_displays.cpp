// Twenty deck displays and the master meter drawing while a stand-in for the mixer moves the
// positions and levels they read, the program changes states and options and takes the frames,
// and the lines are then torn down, cleaned up and stopped. `make test-tsan` runs it under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/core/options.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/masteroutput.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/mastermeter.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "tests/engine/displays/displays_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using zel::ald;
using zel::ast;

constexpr int kLines = 20;

// Registers a window that answers 0 to everything and ignores the notice of a new frame. The
// caller has to detach the target and unregister the handle, in that order.
plat::WindowHandle attachedTarget() {
  const plat::WindowHandle h = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  plat::attachSurfaceTarget(h, [] {});
  return h;
}

// Tests the condition before the deadline, so it is checked at least once even with ms at 0.
// Returns false once the time is up.
bool waitFor(const std::function<bool()>& done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(TsanDisplays, TwentyLinesAndTheMasterMeter) {
  zeltest::TempDir prog, data;
  zel::engine().resetForTesting();
  zel::resetOptionsForTesting();
  zelInitLine(nullptr, 0, plat::utf8ToUtf16(prog.path()).c_str(), plat::utf8ToUtf16(data.path()).c_str());
  // Set before any display starts and taken back only after all have stopped, since their threads
  // draw with these glyphs.
  zel::DisplayGlyphs::global().useForTesting(disptest::testAtlas(), disptest::testFont());
  EngineOptions o{};
  o.ColorLed = 0xFFA804;
  o.CountdownReflectsTrigger = 1;
  o.AnalyzerStyle = 1;
  o.AnalyzerPeakHold = 1;
  ASSERT_EQ(zelSaveOptions(&o), 0);

  std::vector<plat::WindowHandle> targets;
  std::vector<std::unique_ptr<LineRecord>> recs;
  for (int n = 0; n < kLines; ++n) {
    auto r = std::make_unique<LineRecord>();
    r->lineNumber = n;
    // The handle goes into the record and the clean-up list at once, and before zelInitLine() so
    // that the line has its targets when it is set up.
    for (auto& c : r->lcdContexts) targets.push_back(c = attachedTarget());
    ASSERT_EQ(zelInitLine(r.get(), 0, nullptr, nullptr), 0);
    LineSlot& s = *r->slot;
    s.totalFrames.store(180 * 44100);
    s.channels.store(2);
    s.rate.store(44100);
    const std::u16string path = u"/k/a song.zip";
    // Runs to i == size() so that the terminator is copied too. The characters are stored one at a
    // time with ast because the line is already initialised and its display may be reading them.
    for (size_t i = 0; i <= path.size(); ++i) {
      ast(r->path[i], i < path.size() ? path[i] : u'\0');
      ast(r->openedPath[i], i < path.size() ? path[i] : u'\0');
    }
    // Marks the line as started only after its length, rate and paths are in place.
    ast(r->state, 2);
    recs.push_back(std::move(r));
  }
  targets.push_back(attachedTarget());
  ASSERT_EQ(zelMainInit(targets.back()), 0);

  // The mixer's side: positions, line levels, master meters and band meters.
  std::atomic<bool> stop{false};
  // Holds references to the records, so recs must not change while it runs and has to outlive it.
  // All records are added before it starts, and it is joined before the test returns.
  std::thread mixer([&] {
    std::vector<float> block(2 * 1024, 0.25f);
    zel::MasterEqSettings eq;
    eq.analyzerStyle = 1;
    std::vector<int16_t> out(2 * 1024);
    while (!stop.load()) {
      for (auto& r : recs) {
        LineSlot& s = *r->slot;
        s.played.fetch_add(1024);
        for (int i = 0; i < 8; ++i) s.levelLeft[i].store(0.01f * static_cast<float>(i + 1));
        // 1024 leaves 1 when divided by 3, so a position that grows by 1024 is a multiple of 3 in
        // one round out of three. That makes flush jump between 0 and 512 while the displays read
        // it.
        s.flush.store(s.played.load() % 3 == 0 ? 512 : 0);
      }
      zel::MasterEqualiser::global().process(block.data(), 1024, eq);
      zel::MasterOutput::global().convertMain(block.data(), 1024, out.data());
      zel::MasterOutput::global().decayMeters(true);
      // 1024 frames every 2 ms is over ten times real speed, yet 400 ms of it moves a line by less
      // than five seconds of its 180, so no line reaches its end.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  // The program's side: states, options, frames.
  QImage shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
    for (auto& r : recs) {
      // Paused changes every round and the end tail is 0 every third, so six rounds go through all
      // four combinations of the two.
      ast(r->paused, round % 2);
      ast(r->endTail, round % 3 ? 500 : 0);
      ast(r->fadeTail, 1);
    }
    if (round % 10 == 0) {
      // Styles go 1, 2, 3 and back to 1, one step every ten rounds, and are saved while the
      // displays are drawing.
      o.AnalyzerStyle = 1 + (round / 10) % 3;
      ASSERT_EQ(zelSaveOptions(&o), 0);
    }
    for (auto t : targets) plat::takeLatestFrame(t, shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // Half the lines are torn down, the other half cleaned up; then everything stops.
  for (int n = 0; n < kLines; n += 2) ast(recs[static_cast<size_t>(n)]->state, kZelLineTornDown);
  for (int n = 1; n < kLines; n += 2) EXPECT_EQ(zelCleanUp(recs[static_cast<size_t>(n)].get()), 0);
  // The mixer thread is still moving positions and levels here, so the displays shut down under
  // load. Each line gets up to two seconds for lcdRun to fall to 0, whether it ended through its
  // state or through zelCleanUp().
  for (auto& r : recs) EXPECT_TRUE(waitFor([&] { return ald(r->lcdRun) == 0; }, 2000)) << r->lineNumber;
  EXPECT_EQ(zelStopDisplays(), 0);
  stop.store(true);
  mixer.join();
  EXPECT_EQ(zel::LineDisplays::global().running(), 0);
  EXPECT_FALSE(zel::MasterMeter::global().running());
  // Targets go only after the displays and the meter are known to have stopped, so no thread can
  // still be drawing to one.
  for (auto t : targets) {
    plat::detachSurfaceTarget(t);
    plat::unregisterWindow(t);
  }
  zel::DisplayGlyphs::global().useForTesting(nullptr, nullptr);
  zel::engine().resetForTesting();
  zel::resetOptionsForTesting();
}

}  // namespace
