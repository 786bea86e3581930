// The karaoke preview control: the sync slider's steps, ranges and label, its start-up in both
// reset modes, the output switch and the menus.
#include <QLocale>

#include "app/karaoke/ctlkaraoke.h"
#include "tests/app/karaoke/karaoke_fixture.h"
#include "tests/app/themetest.h"

namespace karaoketest {
namespace {

using zel::app::ctlKaraoke;

// Puts the options and stored settings that shape the control into a known state: large layout,
// joined windows, narrow sync range and no stored delay. Tests change them before calling DoInit.
struct PreviewFixture : KaraokeFixture {
  void SetUp() override {
    KaraokeFixture::SetUp();
    // Keeps the decimal point in the expected labels independent of the machine's locale.
    QLocale::setDefault(QLocale::c());
    m::Options.SmallerPreview = 0;
    m::SeparateWindows = 0;
    m::ScreenMode = 0;
    zelSetRegInt("Karaoke Sync Reset", 1);
    zelSetRegInt("Double Vid Sync Range", 0);
    zelSetRegInt("Karaoke Frame Delay", 0);
  }
  void TearDown() override {
    m::SeparateWindows = 0;
    m::Options.SmallerPreview = 0;
    KaraokeFixture::TearDown();
  }
};

TEST_F(PreviewFixture, SliderLabelWheelAndRanges) {
  ctlKaraoke k;
  k.DoInit();
  EXPECT_EQ(k.Label1->text(), "SYNC:\n0.00s");
  EXPECT_FALSE(k.cmdReset->isEnabled());
  EXPECT_EQ(k.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  // The slider runs from 0 to 80 with its middle at 40. One position is worth 0.05 s in the narrow
  // range and 0.1 s in the wide one, so the 40 positions to either side give 2.00 s or 4.00 s.
  struct Case {
    int wide, l;
    const char* text;
  } ends[] = {{0, 0, "-2.00s"}, {0, 80, "+2.00s"}, {1, 0, "-4.00s"}, {1, 80, "+4.00s"}};
  for (const Case& c : ends) {
    k.setRange(c.wide);
    k.setSliderPos(c.l);
    EXPECT_EQ(k.Label1->text(), QString("SYNC:\n") + c.text) << c.wide << " " << c.l;
    EXPECT_TRUE(k.cmdReset->isEnabled());
    EXPECT_EQ(k.Label1->palette().color(QPalette::WindowText), QColor(0xFF, 0x80, 0x40));
  }
  k.setRange(0);
  // Dragging stops at the ends and follows the mouse pixel for pixel.
  k.setSliderPos(40);
  // Grabbed at 6 and moved to 9, the slider goes 3 further, from 40 to 43.
  k.dragStart(6);
  k.dragMove(9);
  EXPECT_EQ(k.sliderPos(), 43);
  k.dragMove(200);
  EXPECT_EQ(k.sliderPos(), 80);
  k.dragEnd();
  // After dragEnd a mouse move no longer counts, so the slider stays at 80.
  k.dragMove(0);
  EXPECT_EQ(k.sliderPos(), 80);

  // Mark 1 steps up, 2 steps down and 0 returns to the middle. A step is 2 in the narrow range and
  // 1 in the wide one. Close to an end the narrow step goes all the way: 76 would reach 78 but
  // lands on 80, and 4 going down lands on 0.
  struct Wheel {
    int wide, from, mark, to;
  } wheels[] = {{0, 76, 1, 80}, {0, 80, 1, 80}, {0, 4, 2, 0}, {0, 4, 1, 6}, {1, 50, 1, 51},
                {0, 50, 2, 48}, {0, 55, 0, 40}, {1, 6, 2, 5}};
  for (const Wheel& w : wheels) {
    k.setRange(w.wide);
    k.setSliderPos(w.from);
    k.sliderDblClick(w.mark);
    EXPECT_EQ(k.sliderPos(), w.to) << w.wide << " " << w.from << " " << w.mark;
  }
  // The stored delay is the position less 40; the last row ended at 5, which gives -35.
  EXPECT_EQ(zelGetRegInt("Karaoke Frame Delay", 99), -35);

  // A change of range keeps the delay, not the position. Going wide halves the distance from 40,
  // with halves rounded to the even number: 5 becomes 2 (42) and 7 becomes 4 (44). Going narrow
  // doubles it and stops at the end: 30 becomes 60, which is cut to 80. Setting the same range
  // again moves nothing.
  struct Range {
    int from, l, to, after;
  } ranges[] = {{0, 45, 1, 42}, {1, 70, 0, 80}, {0, 60, 0, 60}, {1, 40, 0, 40}, {0, 47, 1, 44}};
  for (const Range& r : ranges) {
    k.setRange(r.from);
    k.setSliderPos(r.l);
    k.setRange(r.to);
    EXPECT_EQ(k.sliderPos(), r.after) << r.from << " " << r.l;
    EXPECT_EQ(zelGetRegInt("Double Vid Sync Range", -1), r.to);
  }
  k.cmdReset_Click();
  EXPECT_EQ(k.sliderPos(), 40);
  EXPECT_EQ(calls.back(), "sync 0");
}

TEST_F(PreviewFixture, DoInitInBothResetModes) {
  // Mode 1 starts in the middle whatever is stored; mode 2 takes the stored delay, so -15 gives
  // 25. A stored 55 would mean position 95, outside the slider, and falls back to 40 instead of
  // stopping at 80.
  struct Case {
    int mode, stored, l;
  } cases[] = {{1, -15, 40}, {2, -15, 25}, {1, 55, 40}, {2, 55, 40}};
  for (const Case& c : cases) {
    zelSetRegInt("Karaoke Sync Reset", c.mode);
    zelSetRegInt("Karaoke Frame Delay", c.stored);
    // Set to a value other than 0 so that the check below proves DoInit clears it.
    m::KScreenLayout.colourOverride = 2;
    ctlKaraoke k;
    k.DoInit();
    EXPECT_EQ(k.sliderPos(), c.l) << c.mode << " " << c.stored;
    // DoInit writes back the delay it settled on, so in mode 1 the stored -15 is replaced by 0.
    EXPECT_EQ(zelGetRegInt("Karaoke Frame Delay", 99), c.l - 40);
    EXPECT_EQ(m::KScreenLayout.colourOverride, 0);
    EXPECT_EQ(k.syncResetMode(), c.mode);
  }
}

TEST_F(PreviewFixture, SmallerLayoutOnlyInSeparateWindows) {
  m::Options.SmallerPreview = 1;
  {
    // The option alone is not enough: while the windows are joined, the large layout stays and the
    // menu entry is hidden.
    ctlKaraoke k;
    k.DoInit();
    EXPECT_EQ(k.chkShowCDG->text(), "CDG Window");
    EXPECT_FALSE(k.findChild<QAction*>("mnuSmaller")->isVisible());
  }
  m::SeparateWindows = 1;
  ctlKaraoke k;
  int resized = 0;
  // Connected before DoInit, so that a resize made there is counted too.
  QObject::connect(&k, &ctlKaraoke::Resized, [&] { ++resized; });
  k.DoInit();
  EXPECT_EQ(k.chkShowCDG->text(), "CDG");
  EXPECT_EQ(k.size(), QSize(286, 189));
  k.setSliderPos(60);
  EXPECT_EQ(k.Label1->text(), "+1.00s");
  EXPECT_TRUE(k.findChild<QAction*>("mnuSmaller")->isVisible());
  // Switches the layout of a live control: the slider keeps its position of 60, and the label gets
  // its "SYNC:" line back with the same +1.00s.
  k.UseSmaller_Click();
  EXPECT_EQ(m::Options.SmallerPreview, 0);
  EXPECT_EQ(k.size(), QSize(392, 253));
  EXPECT_EQ(k.Label1->text(), "SYNC:\n+1.00s");
  EXPECT_GE(resized, 2);
}

TEST_F(PreviewFixture, OutputSwitchAndMenus) {
  ctlKaraoke k;
  k.DoInit();
  // Off already: nothing happens.
  k.resetShow();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_FALSE(k.tmrForceRefresh.isActive());
  k.chkShowCDG->click();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
  EXPECT_TRUE(k.tmrForceRefresh.isActive());
  k.UpdateCheck(1);  // mirrors without switching again
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
  k.resetShow();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  k.mnuCDG_Click();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);

  // Check marks and enabled entries are brought up to date by prepareMenu, so the test calls it
  // again after each change of state it wants to see in the menu.
  QMenu* menu = k.prepareMenu();
  EXPECT_TRUE(menu->findChild<QAction*>("mnuCDG")->isChecked());
  QMenu* override = k.findChild<QMenu*>("mnuCorruptCDG");
  EXPECT_FALSE(override->isEnabled());
  m::ScreenMode = 1;
  k.prepareMenu();
  EXPECT_TRUE(override->isEnabled());
  // Emptied so that the exact comparison below sees only the three menu actions, each of which
  // must report one change to the engine.
  calls.clear();
  k.findChild<QAction*>("mnuOverride_2")->trigger();
  EXPECT_EQ(m::KScreenLayout.colourOverride, 2);
  k.findChild<QAction*>("mnuEnhance")->trigger();
  EXPECT_EQ(m::KScreenLayout.enhanceColours, 1);
  k.findChild<QAction*>("mnuvHideOverlay")->trigger();
  EXPECT_EQ(m::ProgramVideoSettings.noOverlayOnVideo, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"changed", "changed", "changed"}));
  k.prepareMenu();
  EXPECT_TRUE(k.findChild<QAction*>("mnuOverride_2")->isChecked());
  EXPECT_TRUE(k.findChild<QAction*>("mnuEnhance")->isChecked());

  k.findChild<QAction*>("mnuSyncReset_2")->trigger();
  EXPECT_EQ(zelGetRegInt("Karaoke Sync Reset", 0), 2);
  EXPECT_EQ(k.findChild<QAction*>("mnuCancel1")->text(), "Cancel\tESC");
}

// The sync slider stands out from the control's dark grey after the theme: its dark track and its
// light cap.
TEST_F(PreviewFixture, TheSyncSliderKeepsItsColoursUnderTheTheme) {
  // Declared before the control, so the theme is in place when it is built and stays until it is
  // destroyed.
  themetest::ProgramTheme theme;
  ctlKaraoke k;
  k.DoInit();
  using themetest::pixel;
  EXPECT_EQ(pixel(&k, k.pSliderCap, {6, 10}), 0xA0A0A0u) << "the cap";
  EXPECT_EQ(pixel(&k, k.pSliderBG, {10, 14}), 0x202020u) << "the track beside the cap";
  // Subtracting (3, -14) goes three pixels left of the track's corner and fourteen down, to a
  // point on the control just beside the track.
  EXPECT_EQ(pixel(&k, k.pSliderBG->geometry().topLeft() - QPoint(3, -14)), 0x404040u) << "the control";
}

}  // namespace
}  // namespace karaoketest
