// The panel's tab strip: selection, the request arrow, and tabs that open under a resting drag,
// timed by calling the hover timer's handler as its ticks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <vector>

#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "tests/app/shell_fixture.h"

namespace zel::app {
namespace {

class TabStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    mdlAPI::MessageDragFlag = 0;
    strip = std::make_unique<ctlTabStrip>();
    strip->resize(600, ctlTabStrip::kHeight);
  }
  QPoint centreOf(int tab) const { return strip->iClicker[tab]->geometry().center(); }
  std::unique_ptr<ctlTabStrip> strip;
};

// The tabs TabClick reported.
struct Clicks {
  explicit Clicks(ctlTabStrip* s) {
    QObject::connect(s, &ctlTabStrip::TabClick, s, [this](int32_t i) { tabs.push_back(i); });
  }
  size_t size() const { return tabs.size(); }
  void clear() { tabs.clear(); }
  std::vector<int32_t> tabs;
};

TEST_F(TabStripTest, SelectionRaisesTabClickOnceExceptForTheRequestTab) {
  Clicks clicks(strip.get());
  strip->selectTab(1, Qt::LeftButton);
  strip->selectTab(1, Qt::LeftButton);
  strip->selectTab(2, Qt::RightButton);  // only the left button chooses
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(strip->CurTab, 1);
  strip->selectTab(3, Qt::LeftButton);
  strip->selectTab(3, Qt::LeftButton);  // the current request tab runs again
  EXPECT_EQ(clicks.size(), 3u);
  // A forced selection of the current tab raises the event too.
  strip->SetCurTab(3, false, true);
  EXPECT_EQ(clicks.size(), 4u);
  strip->SetCurTab(7, false, true);  // no such tab: nothing
  EXPECT_EQ(strip->CurTab, 3);
  EXPECT_EQ(strip->tabFill(3), QColor(0x40, 0x40, 0x40));
  EXPECT_TRUE(strip->chkShowTitles->isVisibleTo(strip.get()));
  EXPECT_FALSE(strip->chkBestMatch->isVisibleTo(strip.get()));
  strip->selectTab(0, Qt::LeftButton);
  EXPECT_TRUE(strip->chkBestMatch->isVisibleTo(strip.get()));
}

TEST_F(TabStripTest, TheArrowFlashesThenStaysUntilTheRequestTab) {
  strip->FlashRed(1);
  EXPECT_TRUE(strip->arrowShown());
  strip->tmrFlashArrow_Timer();
  EXPECT_FALSE(strip->arrowShown());
  for (int i = 1; i < ctlTabStrip::kFlashTicks; ++i) strip->tmrFlashArrow_Timer();
  EXPECT_TRUE(strip->arrowShown());
  EXPECT_FALSE(strip->tmrFlashArrow.isActive());
  strip->selectTab(3, Qt::LeftButton);
  EXPECT_FALSE(strip->arrowShown());
}

TEST_F(TabStripTest, ARestingDragOpensTheTabOnceUntilItLeaves) {
  Clicks clicks(strip.get());
  strip->selectTab(0, Qt::LeftButton);
  clicks.clear();
  const QPoint at = centreOf(1);
  EXPECT_TRUE(strip->dragOverTab(strip->tabAt(at), at));
  EXPECT_EQ(strip->hoverTab(), 1);
  EXPECT_EQ(strip->tabFill(1), QColor(0x80, 0xFF, 0xFF));
  for (int i = 0; i < ctlTabStrip::kHoverTicks - 1; ++i) strip->tmrHover_Timer();
  EXPECT_EQ(clicks.size(), 0u);
  strip->tmrHover_Timer();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(strip->CurTab, 1);
  // Still resting there: the tab is not opened again and again.
  for (int n = 0; n < 4; ++n) {
    strip->dragOverTab(strip->tabAt(at), at);
    for (int i = 0; i < ctlTabStrip::kHoverTicks; ++i) strip->tmrHover_Timer();
  }
  EXPECT_EQ(clicks.size(), 1u);
  // Away and back: it is timed again (the first tab opens nothing).
  strip->selectTab(2, Qt::LeftButton);
  clicks.clear();
  strip->dragLeft();
  strip->dragOverTab(strip->tabAt(at), at);
  for (int i = 0; i < ctlTabStrip::kHoverTicks; ++i) strip->tmrHover_Timer();
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_FALSE(strip->dragOverTab(0, centreOf(0)));
}

TEST_F(TabStripTest, ADragThatMovesOffTheTabStopsTheTiming) {
  Clicks clicks(strip.get());
  strip->selectTab(0, Qt::LeftButton);
  clicks.clear();
  strip->dragOverTab(2, centreOf(2));
  strip->tmrHover_Timer();
  strip->dragOverTab(-1, QPoint(590, 5));  // the strip's background
  for (int i = 0; i < ctlTabStrip::kHoverTicks; ++i) strip->tmrHover_Timer();
  EXPECT_EQ(clicks.size(), 0u);
  EXPECT_EQ(strip->hoverTab(), -1);
  // Request messages alone never open a tab.
  mdlAPI::MessageDragFlag = 1;
  EXPECT_FALSE(strip->dragOverTab(3, centreOf(3)));
  mdlAPI::MessageDragFlag = 0;
}

}  // namespace
}  // namespace zel::app
