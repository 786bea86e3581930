// The crossfader: its values by position, the drag with its centre snap, the track press, the
// centring double click, auto-fade ticks on a hand-run clock with doubling and reversal, the swap,
// and its place in the main window, whose lines get the values.
#include <gtest/gtest.h>

#include <memory>

#include "app/mixer/ctlcrossfader.h"
#include "app/mixer/ctlmain.h"
#include "app/mixer/mixerforms.h"
#include "app/mixer/mixerzone.h"
#include "app/widgets/markedclick.h"
#include "tests/app/main_fixture.h"
#include "tests/app/mixer/paneltest.h"

using namespace paneltest;
using zel::app::ctlCrossFader;

namespace {

// A fader of its own with default options, its Scroll signals and outward calls collected. The
// hooks capture `this`, so it must stay where it was built.
struct Fader {
  Fader() {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    m::Options = {};
    zel::app::resetToDefaults(m::Options, 12);
    x = std::make_unique<ctlCrossFader>();
    QObject::connect(x.get(), &ctlCrossFader::Scroll, [this](int32_t l, int32_t r) { scrolls.emplace_back(l, r); });
    x->outside.clickMainWindow = [this] { ++clicks; };
    x->outside.swapSides = [this] { ++swaps; };
  }
  ctlCrossFader* operator->() { return x.get(); }
  std::pair<int32_t, int32_t> values() { return {x->ValueLeft(), x->ValueRight()}; }
  std::unique_ptr<ctlCrossFader> x;
  std::vector<std::pair<int32_t, int32_t>> scrolls;
  int clicks = 0, swaps = 0;
};

using Values = std::pair<int32_t, int32_t>;

}  // namespace

// The handle runs from 41 to 185 with its centre at 113. On each side of the centre one value
// stays at 100 and the other falls over 72 pixels: at 77 the right gets 36/72, or 50, and at 149
// the left does.
TEST(CrossFader, ValuesByPosition) {
  Fader f;
  EXPECT_EQ(f.values(), Values(100, 100));
  EXPECT_DOUBLE_EQ(f->position(), 113);
  EXPECT_TRUE(f.scrolls.empty()) << "created without an event";
  EXPECT_EQ(f->size(), QSize(260, 30));
  f->resize(400, 60);
  EXPECT_EQ(f->size(), QSize(260, 30));
  const struct {
    int position;
    // Results are rounded to whole numbers with halves going to the even one: 50 gives 9/72 = 12.5
    // percent, so 12, while 111 gives 97.2, so 97.
    Values values;
  } cases[] = {{41, {100, 0}},   {50, {100, 12}},  {77, {100, 50}}, {111, {100, 97}},
               {113, {100, 100}}, {149, {50, 100}}, {185, {0, 100}}, {176, {12, 100}}};
  for (const auto& c : cases) {
    f->ManualSet(c.position);
    EXPECT_EQ(f.values(), c.values) << c.position;
    EXPECT_EQ(f.scrolls.back(), c.values);
    EXPECT_EQ(f->capFader->x(), c.position);
  }
  EXPECT_EQ(f.scrolls.size(), std::size(cases));
}

// A new fader per case makes each drag start at 113. The pointer is taken at 10 inside the handle,
// so moving to 10 + to - 113 asks for position `to`. One pixel off the centre snaps to 113, two
// pixels do not, and 20 and 300 end at the limits 41 and 185.
TEST(CrossFader, DraggingSnapsToTheCentre) {
  const struct {
    int to, stops;
    Values values;
  } cases[] = {{112, 113, {100, 100}}, {114, 113, {100, 100}}, {111, 111, {100, 97}}, {115, 115, {97, 100}},
               {20, 41, {100, 0}},     {300, 185, {0, 100}}};
  for (const auto& c : cases) {
    Fader f;
    QWidget* h = f->capFader;
    press(h, QPointF(10, 5));
    EXPECT_EQ(f->handleTag(), QStringLiteral("1"));
    moveHeld(h, QPointF(10 + c.to - 113, 5));
    EXPECT_DOUBLE_EQ(f->position(), c.stops) << c.to;
    EXPECT_EQ(f.values(), c.values) << c.to;
    release(h, QPointF(10, 5));
    EXPECT_TRUE(f->handleTag().isEmpty());
  }
}

TEST(CrossFader, APressOnTheTrackPutsTheHandleThere) {
  Fader f;
  // Presses at 20 and 219 lie outside the part of the track that answers: no Scroll, and no click
  // passed to the main window.
  f->UserControl_MouseDown(Qt::LeftButton, 20);
  f->UserControl_MouseDown(Qt::LeftButton, 219);
  EXPECT_TRUE(f.scrolls.empty());
  EXPECT_EQ(f.clicks, 0);
  // Half the handle is 16.5 pixels, so a press at 40 asks for 23.5 and is held at 41.
  press(f.x.get(), QPointF(40, 15));
  EXPECT_DOUBLE_EQ(f->position(), 41);
  EXPECT_EQ(f.values(), Values(100, 0));
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f->handleTag(), QStringLiteral("1"));
  // 146 - 16.5 = 129.5, where the left value is 55.5/72, or 77. The position keeps its half pixel
  // though the widget stands on 129.
  moveHeld(f.x.get(), QPointF(146, 15));
  EXPECT_DOUBLE_EQ(f->position(), 129.5) << "the handle's centre on the pointer, no snap";
  EXPECT_EQ(f.values(), Values(77, 100));
  EXPECT_EQ(f->capFader->x(), 129);
  release(f.x.get(), QPointF(146, 15));
  // A drag on the track ends with the tag at "0", one on the handle with an empty tag, so code
  // that reads the tag has to take both as not dragging.
  EXPECT_EQ(f->handleTag(), QStringLiteral("0"));
  moveHeld(f.x.get(), QPointF(60, 15));
  EXPECT_DOUBLE_EQ(f->position(), 129.5);

  // A real double click on the handle centres it; the wheel does nothing.
  const size_t before = f.scrolls.size();
  widgets::sendMarkedClick(f->capFader, QPoint(5, 5), widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(f.scrolls.size(), before);
  doubleClick(f->capFader, QPointF(5, 5));
  EXPECT_DOUBLE_EQ(f->position(), 113);
  EXPECT_EQ(f.scrolls.back(), Values(100, 100));
}

TEST(CrossFader, AutoFadeRunsToTheEndOneTickAtATime) {
  Fader f;
  m::Options.AutoFadeSpeed = 1;
  f->Update();
  EXPECT_EQ(f->tmrAutoFade.interval(), 61);
  EXPECT_EQ(f->tmrAutoFade.timerType(), Qt::PreciseTimer);
  press(f->btn[1], QPointF(8, 8));
  EXPECT_EQ(f.clicks, 1);
  ASSERT_TRUE(f->fading());
  EXPECT_EQ(f->fadeDirection(), 1);
  EXPECT_DOUBLE_EQ(f->fadeStep(), 2);
  EXPECT_TRUE(sameFace(f->btn[1]->face(), zel::app::holderFace(f->btnOn[1])));
  EXPECT_TRUE(sameFace(f->btn[0]->face(), zel::app::holderFace(f->btnOff[0])));
  int ticks = 0;
  // The test calls the tick itself, as no event loop runs to fire the timer. From 113 to 185 are
  // 72 pixels, at 2 a tick 36 ticks; the bound of 100 ends the loop if the fade never does.
  while (f->fading() && ticks < 100) {
    f->tmrAutoFade_Timer();
    ++ticks;
    EXPECT_EQ(f.scrolls.size(), static_cast<size_t>(ticks)) << "a Scroll at every tick";
  }
  EXPECT_EQ(ticks, 36);
  EXPECT_DOUBLE_EQ(f->position(), 185);
  EXPECT_EQ(f.scrolls.back(), Values(0, 100));
  EXPECT_EQ(f.scrolls[34], Values(3, 100)) << "the tick before the last stands on 183";
  EXPECT_TRUE(sameFace(f->btn[1]->face(), zel::app::holderFace(f->btnOff[1])));

  // Back to the left from 113: it stops at 41 when the next step would not stay above it.
  f->ManualSet(113);
  press(f->btn[0], QPointF(8, 8));
  ticks = 0;
  while (f->fading() && ticks < 100) {
    f->tmrAutoFade_Timer();
    ++ticks;
  }
  EXPECT_EQ(ticks, 36);
  EXPECT_DOUBLE_EQ(f->position(), 41);
  f->ManualSet(44);
  // From 44 the first step gives 42; the next would give 40, beyond the end, so the handle is put
  // on 41 and the fade ends.
  press(f->btn[0], QPointF(8, 8));
  f->tmrAutoFade_Timer();
  EXPECT_DOUBLE_EQ(f->position(), 42);
  f->tmrAutoFade_Timer();
  EXPECT_DOUBLE_EQ(f->position(), 41);
  EXPECT_FALSE(f->fading());
}

TEST(CrossFader, APressInTheSameDirectionDoublesTheStepAndTheOtherTurnsBack) {
  Fader f;
  m::Options.AutoFadeSpeed = 1;
  f->Update();
  f->btn_MouseDown(1, Qt::LeftButton);
  // The step starts at 2 and doubles with each further press the same way, 4 then 8, so a single
  // tick goes from 113 to 121.
  f->btn_MouseDown(1, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f->fadeStep(), 4);
  f->btn_MouseDown(1, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f->fadeStep(), 8);
  f->tmrAutoFade_Timer();
  EXPECT_DOUBLE_EQ(f->position(), 121);
  // Turning round starts again from the base step, so the next tick goes from 121 to 119.
  f->btn_MouseDown(0, Qt::LeftButton);
  EXPECT_EQ(f->fadeDirection(), 0);
  EXPECT_DOUBLE_EQ(f->fadeStep(), 2);
  EXPECT_TRUE(sameFace(f->btn[0]->face(), zel::app::holderFace(f->btnOn[0])));
  EXPECT_TRUE(sameFace(f->btn[1]->face(), zel::app::holderFace(f->btnOff[1])));
  f->tmrAutoFade_Timer();
  EXPECT_DOUBLE_EQ(f->position(), 119);
  // Update brings the base step back even while the fade runs.
  f->btn_MouseDown(0, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f->fadeStep(), 4);
  f->Update();
  EXPECT_DOUBLE_EQ(f->fadeStep(), 2);
  EXPECT_TRUE(f->fading());
  // A press on the handle or the track stops it.
  f->capFader_MouseDown(Qt::LeftButton, 3);
  EXPECT_FALSE(f->fading());
  EXPECT_TRUE(sameFace(f->btn[0]->face(), zel::app::holderFace(f->btnOff[0])));
  f->capFader_MouseUp(Qt::LeftButton);
  f->btn_MouseDown(1, Qt::LeftButton);
  f->UserControl_MouseDown(Qt::LeftButton, 100);
  EXPECT_FALSE(f->fading());
}

TEST(CrossFader, SpeedsGiveTheTickAndTheStep) {
  Fader f;
  // Speeds are held within 0 to 4: the interval is 81 - 20 * speed milliseconds and the step is
  // speed + 1, so 9 acts as 4 and -3 as 0.
  for (auto [speed, interval, step] : {std::tuple{0, 81, 1}, {1, 61, 2}, {2, 41, 3}, {3, 21, 4}, {4, 1, 5},
                                       {9, 1, 5}, {-3, 81, 1}}) {
    m::Options.AutoFadeSpeed = speed;
    f->Update();
    EXPECT_EQ(f->tmrAutoFade.interval(), interval) << speed;
    EXPECT_DOUBLE_EQ(f->fadeStep(), step) << speed;
  }
}

TEST(CrossFader, ReverseCentreAndSwap) {
  Fader f;
  f->ManualSet(150);
  EXPECT_EQ(f.values(), Values(49, 100));
  // Reversing mirrors the position about the centre, 226 - 150 = 76, which exchanges the two
  // values.
  f->XFReverse();
  EXPECT_DOUBLE_EQ(f->position(), 76);
  EXPECT_EQ(f.values(), Values(100, 49));
  f->capFader_MouseDown(Qt::LeftButton, 5);
  const size_t before = f.scrolls.size();
  f->CenterFader();
  EXPECT_DOUBLE_EQ(f->position(), 76) << "not while the handle is dragged";
  EXPECT_EQ(f.scrolls.size(), before);
  f->capFader_MouseUp(Qt::LeftButton);
  f->CenterFader();
  EXPECT_DOUBLE_EQ(f->position(), 113);
  EXPECT_EQ(f.scrolls.back(), Values(100, 100));
  press(f->pSwap2, QPointF(5, 5));
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f.swaps, 1);
  press(f->pSwap2, QPointF(5, 5), Qt::RightButton);
  EXPECT_EQ(f.swaps, 1);
}

TEST(CrossFader, TheMainWindowHandsTheValuesToTheLinesOfEachSide) {
  shelltest::ensureApp();
  shelltest::ensureEngine();
  maintest::FakeForms forms;
  maintest::defaultOptions();
  zel::app::registerMixerForms();
  maintest::RecordingEngine engine;
  auto w = std::make_unique<zel::app::frmMain>(engine);
  w->Update(1);
  auto* x = dynamic_cast<ctlCrossFader*>(w->crossFader());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(w->XFader, x);
  EXPECT_NE(dynamic_cast<zel::app::ctlMain*>(w->ctlMain1), nullptr);
  x->outside.clickMainWindow = [] {};
  auto deck = [&](int i) { return maintest::fakeDeck(*w, i); };
  deck(0)->xf = 1;
  deck(1)->xf = 2;
  x->ManualSet(77);
  EXPECT_EQ(deck(0)->xfValue, 100);
  EXPECT_EQ(deck(1)->xfValue, 50);
  // The swap exchanges the sides of the decks and mirrors the handle from 77 to 149 in one go, so
  // each deck keeps the level it had; doing one without the other would make the levels jump.
  x->pSwap_MouseDown(Qt::LeftButton);
  EXPECT_EQ(deck(0)->xf, 2);
  EXPECT_EQ(deck(1)->xf, 1);
  EXPECT_DOUBLE_EQ(x->position(), 149);
  EXPECT_EQ(deck(0)->xfValue, 100) << "deck 1, now on the right, keeps its level";
  EXPECT_EQ(deck(1)->xfValue, 50);
  w.reset();
}
