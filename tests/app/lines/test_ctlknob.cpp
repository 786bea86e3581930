// The knob control: the pointer over its three-quarter turn, turning by drag, wheel and double
// click, its clamps, its menu and its disabled look.
#include <gtest/gtest.h>

#include <QAction>

#include "app/lines/ctlknob.h"
#include "app/widgets/markedclick.h"
#include "tests/app/shell_fixture.h"

using zel::app::ctlKnob;

namespace {

struct App {
  App() { shelltest::ensureApp(); }
};

struct Knob : App {
  explicit Knob(int32_t min = -120, int32_t max = 120, int32_t step = 1) {
    k.setMin(min);
    k.setMax(max);
    k.setStep(step);
    k.Changed = [this](int32_t& v) { changes.push_back(v); };
    k.ResetAll = [this] { ++resets; };
  }
  ctlKnob k;
  std::vector<int32_t> changes;
  int resets = 0;
};

}  // namespace

TEST(Knob, PointerEndsAtTheRangesMarks) {
  struct P {
    int32_t v;
    QPoint offset;
  } points[] = {{-120, {-5, 5}}, {0, {0, -8}}, {120, {6, 5}}, {-80, {-8, 0}}};
  for (const P& p : points) EXPECT_EQ(ctlKnob::pointerOffset(p.v, -120, 120), p.offset) << p.v;
  EXPECT_EQ(ctlKnob::pointerOffset(-100, -100, 100), QPoint(-5, 5));
  Knob k;
  k.k.setValue(-120);
  EXPECT_EQ(k.k.pointerEnd(), QPoint(8, 25));
}

TEST(Knob, DraggingTurnsByARangeEvery300Pixels) {
  struct D {
    std::vector<QPoint> moves;  // from (10, 10)
    int32_t value;
  } drags[] = {
      {{{10, 0}}, 7},                                          // 10 px up at once: 6.67 -> 7
      {{{10, 9}, {10, 8}, {10, 7}, {10, 6}, {10, 5}, {10, 4}, {10, 3}, {10, 2}, {10, 1}, {10, 0}}, 10},
      {{{0, 0}}, 0},                                           // up and left cancel out
      {{{20, 0}}, 13},                                         // up and right: twice as fast
      {{{10, -400}}, 100},                                     // kept within the range
  };
  for (const D& d : drags) {
    Knob k(-100, 100, 10);
    k.k.MouseDown(1, 10, 10);
    for (QPoint p : d.moves) k.k.MouseMove(1, p.x(), p.y());
    k.k.MouseUp(1, 0, 10, 0);
    EXPECT_EQ(k.k.Value(), d.value);
    EXPECT_EQ(k.k.dragLastX, ctlKnob::kNoDrag);
    EXPECT_EQ(k.changes.empty(), d.value == 0);
  }
  Knob k;
  k.k.MouseMove(1, 0, -300);  // no press: no drag
  EXPECT_EQ(k.k.Value(), 0);
}

TEST(Knob, WheelDoubleClickClampsAndMenu) {
  Knob k(-120, 120, 10);
  k.k.setValue(115);
  k.k.DblClick(widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(k.k.Value(), 120);
  k.k.DblClick(widgets::MarkedClickEvent::kWheelForward);  // at the top: no event
  EXPECT_EQ(k.changes, (std::vector<int32_t>{120}));
  k.k.DblClick(widgets::MarkedClickEvent::kProgramClick);   // the program's click: nothing
  k.k.setValue(-40);
  k.k.DblClick(0);
  EXPECT_EQ(k.k.Value(), 0);
  k.k.DblClick(0);  // already 0: no event
  EXPECT_EQ(k.changes, (std::vector<int32_t>{120, 0}));
  k.k.DblClick(widgets::MarkedClickEvent::kWheelBack);
  EXPECT_EQ(k.k.Value(), -10);

  // A marked click reaches the knob as a double click with its mark.
  k.k.resize(ctlKnob::kWidth, ctlKnob::kHeight);
  EXPECT_TRUE(widgets::sendMarkedClick(&k.k, QPoint(5, 5), widgets::MarkedClickEvent::kWheelBack));
  EXPECT_EQ(k.k.Value(), -20);

  k.k.setValue(500);
  EXPECT_EQ(k.k.Value(), 120);
  k.k.setStep(250);
  EXPECT_EQ(k.k.Step(), 100);
  k.k.setStep(-3);
  EXPECT_EQ(k.k.Step(), 0);

  // "Reset to Zero" is greyed at 0 and raises its event even then; "Reset All" asks the host.
  k.k.setValue(0);
  k.k.MouseUp(2, 0, 5, 5);
  EXPECT_FALSE(k.k.mnuReset->isEnabled());
  k.k.mnuRC->hide();
  k.changes.clear();
  k.k.mnuReset_Click();
  EXPECT_EQ(k.changes, (std::vector<int32_t>{0}));
  k.k.mnuResetAll->trigger();
  EXPECT_EQ(k.resets, 1);
}

TEST(Knob, ADisabledKnobLooksGreyAndIgnoresTheMouse) {
  Knob k(-100, 100, 10);
  EXPECT_EQ(k.k.look().pointer, QColor(0xFF, 0xFF, 0xFF));
  k.k.setEnabled(false);
  EXPECT_EQ(k.k.look().circle, QColor(0x44, 0x44, 0x44));
  EXPECT_EQ(k.k.look().scale, QColor(0x40, 0x40, 0x40));
  k.k.MouseDown(1, 10, 10);
  k.k.MouseMove(1, 10, 0);
  k.k.DblClick(widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(k.k.Value(), 0);
  EXPECT_TRUE(k.changes.empty());
}
