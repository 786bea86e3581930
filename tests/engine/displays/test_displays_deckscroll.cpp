// The deck area's scroll controls on the engine's side: what the exports ask of the program's
// hooks, the messages the scroll bar's events become, and the captions.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/messages.h"
#include "engine/displays/deckscroll.h"
#include "engine/zel.h"
#include "tests/platform/gfxtestapp.h"
#include "tests/support/testsupport.h"

namespace {

// What the recording hooks were called with, in call order; `bars` also keeps the trough colour.
struct HookCalls {
  std::vector<std::pair<ZelWindow, uint32_t>> bars;
  std::vector<ZelWindow> boxes, repaints;
};
// The hooks are plain function pointers and their lambdas can't capture, so they reach the running
// test's record through this global. It is null between tests, so a hook must not be called then.
HookCalls* g_calls = nullptr;

ZelScrollHooks recordingHooks() {
  ZelScrollHooks h{};
  h.hookScrollBar = [](ZelWindow w, uint32_t trough) -> int32_t {
    g_calls->bars.emplace_back(w, trough);
    return 0;
  };
  h.hookCaptionBox = [](ZelWindow w) -> int32_t {
    g_calls->boxes.push_back(w);
    return 0;
  };
  h.repaint = [](ZelWindow w) { g_calls->repaints.push_back(w); };
  return h;
}

// Has the same name as the engine's class, which is why the tests write zel::DeckScroll in full.
// That class is one global object, so it is reset before and after each test.
class DeckScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::DeckScroll::global().resetForTesting();
    g_calls = &calls;
    zel::setMessageWindow(window.handle());
  }
  void TearDown() override {
    // The reset comes before g_calls is cleared, so that hooks are not left installed with a null
    // record behind them.
    zel::DeckScroll::global().resetForTesting();
    zel::setMessageWindow(0);
    g_calls = nullptr;
  }
  // Gives the (wParam, lParam) pairs of the scroll messages alone; other messages to the window
  // are dropped.
  std::vector<std::pair<intptr_t, intptr_t>> scrolls() {
    window.pump();
    std::vector<std::pair<intptr_t, intptr_t>> out;
    for (auto& m : window.received())
      if (m.msg == ZM_HSCROLL) out.emplace_back(m.wParam, m.lParam);
    return out;
  }
  HookCalls calls;
  zeltest::RecordingWindow window;
};

TEST_F(DeckScroll, TheExportsHookTheProgramsWidgets) {
  // Windows named before the program installed its side get their hooks when it does.
  EXPECT_EQ(zelSetHScrollProc(7), 0);
  EXPECT_EQ(zelSetSBProc(8, 0), 0);
  EXPECT_TRUE(calls.bars.empty());
  const ZelScrollHooks hooks = recordingHooks();
  EXPECT_EQ(zelSetScrollHooks(&hooks), 0);
  ASSERT_EQ(calls.bars.size(), 1u);
  EXPECT_EQ(calls.bars[0], std::make_pair(ZelWindow{7}, uint32_t{0x161616}));
  EXPECT_EQ(calls.boxes, std::vector<ZelWindow>{8});

  // Naming the same window again for an index must not make another font: indexes 0 and 1 are
  // used, so the count below stays at 2.
  EXPECT_EQ(zelSetSBProc(9, 1), 0);
  EXPECT_EQ(zelSetSBProc(9, 1), 0);
  EXPECT_EQ(zelSetSBProc(8, 0), 0);
  EXPECT_EQ(zel::DeckScroll::global().fontsMade(), 2) << "one caption font per index";
  EXPECT_EQ(zelSetSBProc(10, 2), -1) << "two boxes only";
  EXPECT_EQ(zelSetSBProc(10, -1), -1);

  calls.repaints.clear();
  EXPECT_EQ(zelSetNumLines(3, 1), 0);
  // Compared as sets, because neither the order of the repaints nor a repeat for the same box
  // matters.
  EXPECT_EQ(std::set<ZelWindow>(calls.repaints.begin(), calls.repaints.end()), (std::set<ZelWindow>{8, 9}));
  EXPECT_EQ(zel::DeckScroll::global().count(0), 3);
  EXPECT_EQ(zel::DeckScroll::global().count(1), 1);
  EXPECT_EQ(zelSetScrollHooks(nullptr), 0);
  EXPECT_EQ(zelSetNumLines(0, 0), 0) << "without the program's side nothing is called";
}

TEST_F(DeckScroll, WheelNotchesAndTheThumbsReleaseBecomeMessages) {
  EXPECT_EQ(zelScrollWheel(7, 120), 0);
  EXPECT_EQ(zelScrollWheel(7, -120), 0);
  EXPECT_EQ(zelScrollWheel(7, 0), 0);
  EXPECT_EQ(zelScrollThumbReleased(7), 0);
  // Four calls make three messages, since a wheel move of 0 sends nothing. A notch travels in
  // wParam with lParam 0; the thumb's release is told apart by lParam 1.
  const std::vector<std::pair<intptr_t, intptr_t>> expected = {{120, 0}, {-120, 0}, {0, 1}};
  EXPECT_EQ(scrolls(), expected);
}

TEST_F(DeckScroll, Captions) {
  EXPECT_EQ(zel::DeckScroll::captionText(0), u"");
  EXPECT_EQ(zel::DeckScroll::captionText(1), u"\u25B2 1 Line \u25B2");
  EXPECT_EQ(zel::DeckScroll::captionText(2), u"\u25B2 2 Lines \u25B2");
  EXPECT_EQ(zel::DeckScroll::captionText(12), u"\u25B2 12 Lines \u25B2");

  // The caption is drawn as text, which needs the GUI application to exist first.
  gfxtest::ensureGuiApp();
  zelSetSBProc(8, 0);
  ZelImage box(16, 348);
  EXPECT_EQ(zelPaintCaptionBox(8, &box), 0) << "no hidden lines: nothing to paint";
  EXPECT_EQ(zelPaintCaptionBox(99, &box), -1) << "not a caption box";
  EXPECT_EQ(zelPaintCaptionBox(8, nullptr), -1);
  zelSetNumLines(1, 0);
  EXPECT_EQ(zelPaintCaptionBox(8, &box), 1);
  // top and bottom start at the opposite ends, so the first lit pixel sets both. With nothing
  // painted, bottom - top would be -348 and the last check would fail.
  int grey = 0, top = 348, bottom = 0;
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 16; ++x)
      if (box.rgbAt(x, y) != 0) {
        // Only pixels of the exact grey are counted, while smoothed edges of other shades still
        // widen the extent.
        grey += box.rgbAt(x, y) == 0x808080;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(grey, 20) << "the caption in grey";
  EXPECT_NEAR((top + bottom) / 2.0, 174.0, 3.0) << "centred on row 174";
  // The box is just 16 pixels wide, so an extent of over 50 rows is possible only for text that
  // runs down the box.
  EXPECT_GT(bottom - top, 50) << "written along the box";
}

}  // namespace
