// The advanced video options on a monitor list the test sets: the overscan controls follow the
// output, the full-screen monitor list with three monitors, the monitor's label, Apply and the
// close with the test pattern on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kscreen/frmadvancedvideo.h"
#include "app/shell/mdlapi.h"
#include "tests/app/shell_fixture.h"

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::frmAdvancedVideo;
using zel::app::frmMonitorID;

// Replaces the dialog's outside calls with lambdas that keep the chosen monitor in a member and
// log the rest, in order, into one list.
struct AdvancedFixture : ::testing::Test {
  std::vector<m::MonitorEntry> monitors;
  zel::app::AdvancedVideoCalls saved;
  QPoint chosen{1, 1};
  std::vector<std::string> calls;

  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    // The table is global and the lambdas below capture this fixture, so the old entries are kept
    // here and put back in TearDown. Left in place, the lambdas would point at a destroyed object.
    saved = zel::app::advancedVideoCalls();
    auto& c = zel::app::advancedVideoCalls();
    c.outputMonitor = [this] { return chosen; };
    c.setOutputMonitor = [this](int32_t x, int32_t y) { chosen = QPoint(x, y); };
    c.cdgSet = [this] { calls.push_back("cdgSet"); };
    c.doDebug = [this](int32_t d) { calls.push_back("debug " + std::to_string(d)); };
    c.kSettingsChanged = [this] {
      calls.push_back("changed");
      return 0;
    };
    c.bgChanged = [this] {
      calls.push_back("bg");
      return 0;
    };
    // After the handle come left, top, right and bottom, not width and height, then the primary
    // flag. The second monitor runs from 1920 to 3200 and from 0 to 540, which makes it 1280x540.
    monitors = {m::MonitorEntry{nullptr, 0, 0, 1920, 1080, 1},
                m::MonitorEntry{nullptr, 1920, 0, 3200, 540, 0},
                m::MonitorEntry{nullptr, 1920, 540, 3200, 1080, 0}};
    // The lambda hands out the member as it is at the time of the call, so a test can change the
    // list before it builds the dialog.
    m::SetMonitorSource([this] { return monitors; });
    m::ProgramVideoSettings = {};
    m::ProgramVideoSettings.showCdgOnTv = 1;
    m::AdvancedOptionsOpen = 0;
  }
  void TearDown() override {
    // The source goes first. Refreshing before that would read the fixture's monitors once more
    // and leave them in the list for the next test.
    m::SetMonitorSource(nullptr);
    m::RefreshMonitorList();
    zel::app::advancedVideoCalls() = saved;
    // The label window is one shared instance, so one left visible would carry over into the next
    // test.
    frmMonitorID::instance()->hide();
  }
};

TEST_F(AdvancedFixture, OverscanFollowsTheOutput) {
  m::ProgramVideoSettings.showCdgOnTv = 0;
  frmAdvancedVideo f(nullptr);
  // The open mark is -1 while the dialog exists and goes back to 0 when it closes.
  EXPECT_EQ(m::AdvancedOptionsOpen, -1);
  EXPECT_FALSE(f.chkDebug->isEnabled());
  EXPECT_FALSE(f.cmbPerc->isEnabled());
  EXPECT_FALSE(f.lOSLabel->isEnabled());
  EXPECT_EQ(f.Label2->text(), "Enable Full Screen in order to adjust Overscan settings");
  EXPECT_TRUE(f.Label2->font().bold());
  m::ProgramVideoSettings.showCdgOnTv = 1;
  // The flag was changed without the dialog being told, so updateOS has to bring the controls in
  // line.
  f.updateOS();
  EXPECT_TRUE(f.chkDebug->isEnabled());
  EXPECT_TRUE(f.cmbPerc->isEnabled());
  EXPECT_FALSE(f.Label2->font().bold());
  // Entries run from 0% to 20%, so the index is the percentage itself and can be stored unchanged.
  EXPECT_EQ(f.cmbPerc->count(), 21);
  EXPECT_EQ(f.cmbPerc->itemText(20), "20%");
  f.cmbPerc->setCurrentIndex(5);
  EXPECT_EQ(m::ProgramVideoSettings.overscanIndex, 5);
  // The log was not cleared since SetUp, so this also shows that building the dialog and updateOS
  // reported no change of their own.
  EXPECT_EQ(calls, (std::vector<std::string>{"changed", "bg"}));
}

TEST_F(AdvancedFixture, MonitorListNeedsThree) {
  // Two monitors are left. The second is the only possible target, so just the default entry is
  // offered.
  monitors.pop_back();
  frmAdvancedVideo f(nullptr);
  EXPECT_FALSE(f.cmbFSMon->isEnabled());
  EXPECT_FALSE(f.lblFSMon->isEnabled());
  EXPECT_EQ(f.cmbFSMon->count(), 1);
  EXPECT_EQ(f.cmbFSMon->currentText(), "Default (first non-primary)");
}

TEST_F(AdvancedFixture, ThreeMonitorsTheLabelAndApply) {
  chosen = QPoint(1920, 540);
  frmAdvancedVideo f(nullptr);
  ASSERT_TRUE(f.cmbFSMon->isEnabled());
  EXPECT_EQ(f.cmbFSMon->count(), 4);
  // Index 0 is the default entry, which puts monitor n at index n. The chosen corner 1920, 540
  // belongs to the third monitor.
  EXPECT_EQ(f.cmbFSMon->currentIndex(), 3);
  EXPECT_EQ(f.cmbFSMon->itemText(3), "Monitor 3 (1280x540)");
  EXPECT_FALSE(f.cmdApplyMon->isEnabled());
  f.cmbFSMon->setCurrentIndex(2);
  frmMonitorID* id = frmMonitorID::instance();
  EXPECT_TRUE(id->isVisible());
  EXPECT_EQ(id->pos(), QPoint(1920, 0));
  EXPECT_EQ(id->size(), QSize(508, 283));
  EXPECT_EQ(id->lNumber->text(), "Monitor 2 (1280x540)");
  // The label's five-second timer is only checked to be running, not waited out.
  EXPECT_TRUE(id->tmrHide.isActive());
  EXPECT_EQ(id->tmrHide.interval(), 5000);
  EXPECT_TRUE(f.cmdApplyMon->isEnabled());
  // Apply passes the new corner on, stores it and calls cdgSet last, so the output can move at
  // once.
  f.cmdApplyMon_Click();
  EXPECT_EQ(chosen, QPoint(1920, 0));
  EXPECT_EQ(zelGetRegInt("Video FS Monitor X", 0), 1920);
  EXPECT_EQ(zelGetRegInt("Video FS Monitor Y", 0), 0);
  EXPECT_EQ(calls.back(), "cdgSet");
  // The default hides the label at once and stores 1, 1.
  f.cmbFSMon->setCurrentIndex(0);
  EXPECT_FALSE(id->isVisible());
  f.cmdApplyMon_Click();
  EXPECT_EQ(chosen, QPoint(1, 1));
  EXPECT_EQ(zelGetRegInt("Video FS Monitor X", 0), 1);
}

TEST_F(AdvancedFixture, ClosingWithTheTestPatternOnClearsIt) {
  frmAdvancedVideo f(nullptr);
  f.chkDebug->setChecked(true);
  EXPECT_EQ(m::ProgramVideoSettings.showTestPattern, 1);
  // Drops what ticking the box logged, so the list below holds only what the close does.
  calls.clear();
  f.close();
  EXPECT_EQ(m::ProgramVideoSettings.showTestPattern, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"debug 0", "changed"}));
  EXPECT_EQ(m::AdvancedOptionsOpen, 0);
}

TEST_F(AdvancedFixture, StoredValuesAndTheLimitLabels) {
  // The stored limit is not the button's index: 6 selects button 2, and button 3 stores 3.
  m::ProgramVideoSettings.renderLimit = 6;
  m::ProgramVideoSettings.keepCameraOpen = 1;
  // The list ends at index 20, so 30 selects nothing. The stored value must survive that, because
  // merely opening the dialog is no edit.
  m::ProgramVideoSettings.overscanIndex = 30;
  frmAdvancedVideo f(nullptr);
  EXPECT_TRUE(f.opLimitRes[2]->isChecked());
  EXPECT_TRUE(f.chkKeepCamOpen->isChecked());
  EXPECT_EQ(f.cmbPerc->currentIndex(), -1);  // out of range: no selection
  EXPECT_EQ(m::ProgramVideoSettings.overscanIndex, 30);
  f.opLimitRes[3]->setChecked(true);
  EXPECT_EQ(m::ProgramVideoSettings.renderLimit, 3);
}

}  // namespace
