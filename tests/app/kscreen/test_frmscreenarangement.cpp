// The layout editor's window on Qt's offscreen platform against a recording engine: opening and
// tab switches mark nothing, edits land in the working copy's bytes of the edited mode only, the
// dim slider, the overlay switches and a close right after a real-time change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <cstring>
#include <vector>

#include "app/kscreen/frmscreenarangement.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"
#include "tests/app/captionscan.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/themetest.h"

namespace {

namespace m = zel::app::mdlAPI;
using zel::app::frmScreenArangement;

// Stands in for the engine and the dialogs the editor calls: layouts saved are kept as copies,
// while answers and typed names come from queues the tests fill.
struct EditorFixture : ::testing::Test {
  zel::app::LayoutEditorCalls saved;
  // Whole records, not pointers: the working copy goes on changing after a save, and the tests
  // compare what was handed over at that moment.
  std::vector<::KScreenLayout> saves;
  // The screen mode reported to the editor, which opens on that tab: 0 is Standby, 1 CD+G and 2
  // Video.
  int32_t mode = 1;
  int kChanged = 0;
  std::vector<std::string> messages;  // titles
  std::vector<int32_t> answers;       // given in turn; then 0
  std::vector<QString> inputs;        // typed in turn; then "" (Cancel)
  std::vector<std::string> savedNames;
  std::vector<std::string> loadedNames;
  int32_t loadResult = 0;

  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    // Taken before any entry is replaced, since the table is global and TearDown restores it from
    // here.
    saved = zel::app::layoutEditorCalls();
    auto& c = zel::app::layoutEditorCalls();
    c.saveLayout = [this](const char* name, ::KScreenLayout* r) {
      saves.push_back(*r);
      savedNames.push_back(name);
      return 0;
    };
    c.loadLayout = [this](char* name, ::KScreenLayout* r) {
      // The name is logged before the next line empties the caller's buffer. A caller that still
      // needs the name after the load must hold its own copy.
      loadedNames.push_back(name);
      name[0] = 0;
      // 60 differs from the 90 set below, so a test can tell a loaded preset from the current
      // layout. On failure the record is left untouched.
      if (loadResult == 0) r->dimLevel = 60;  // the preset
      return loadResult;
    };
    c.message = [this](ZelWindow, const char*, const char* title, int32_t, const char*,
                       const char*, int32_t, const char*, int32_t) {
      messages.push_back(title);
      // With no answer queued a question gets 0, so a test that wants a confirmation has to queue
      // a 1.
      if (answers.empty()) return 0;
      const int32_t a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    c.getInput = [this](QWidget*, const QString&, const QString&, const QString&) {
      if (inputs.empty()) return QString();
      const QString a = inputs.front();
      inputs.erase(inputs.begin());
      return a;
    };
    c.currentMode = [this] { return mode; };
    c.kSettingsChanged = [this] { return ++kChanged; };
    // Every strip measures 100 x 20.
    c.drawStrip = [](ZelWindow, const char16_t*) { return QSize(100, 20); };
    // The live record is cleared and filled before a test builds its window, because the editor
    // takes its starting values from it.
    m::KScreenLayout = {};
    m::KScreenLayout.dimLevel = 90;
    m::KScreenLayout.listLength = 3;
    for (int i = 0; i < 3; ++i) {
      const char16_t* h = u"Header";
      // The loop copies no terminator. The record was zeroed above, so the rest of each field is
      // already zero.
      for (int k = 0; h[k]; ++k) m::KScreenLayout.headerText[i][k] = h[k];
    }
    // Left blank on purpose: a match with the live record after opening then proves that the
    // window made the copy.
    m::KScreenLayoutWork = {};
    m::ProgramVideoSettings = {};
    m::ShuttingDown = 0;
    // Real-time mode is off by default, so edits enable Apply instead of starting the apply timer.
    zelSetRegInt("KScreen RT", 0);
  }
  void TearDown() override { zel::app::layoutEditorCalls() = saved; }

  // Compares by raw bytes so that a stray write to any field shows up, including fields a test
  // does not name.
  static std::vector<uint8_t> bytes(const ::KScreenLayout& l) {
    const auto* p = reinterpret_cast<const uint8_t*>(&l);
    return {p, p + sizeof l};
  }
  // Offsets where the two records differ.
  static std::vector<size_t> diff(const ::KScreenLayout& a, const ::KScreenLayout& b) {
    std::vector<size_t> out;
    const auto x = bytes(a), y = bytes(b);
    // The result is a list of byte offsets, so a test can state exactly which fields an edit may
    // touch.
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i] != y[i]) out.push_back(i);
    return out;
  }
};

TEST_F(EditorFixture, OpeningAndSwitchingTabsMarkNothing) {
  frmScreenArangement f(nullptr);
  EXPECT_EQ(f.size(), QSize(791, 514));
  EXPECT_EQ(f.windowTitle(), "Configure Video Screen");
  EXPECT_EQ(f.editMode(), 1);
  EXPECT_TRUE(f.opTab[1]->isChecked());
  EXPECT_FALSE(f.cmdApply->isEnabled());
  EXPECT_TRUE(f.cmdSaveLayout->isEnabled());
  EXPECT_TRUE(f.lNoSave->isHidden());
  EXPECT_EQ(f.lstLayouts->count(), 1);
  EXPECT_EQ(f.lstLayouts->item(0)->text(), "Zel Program Defaults");
  EXPECT_TRUE(f.opTab[0]->isHidden());  // editing is off at first
  EXPECT_TRUE(diff(m::KScreenLayout, m::KScreenLayoutWork).empty());
  // isVisible is true only when all parents are shown as well, so the window must be shown for the
  // check on the header box. isHidden works without that.
  f.show();
  f.chkEdit->setChecked(true);
  EXPECT_FALSE(f.opTab[0]->isHidden());
  EXPECT_FALSE(f.pEditScreen->isHidden());
  EXPECT_TRUE(f.txtHF[0]->isVisible());
  // The header box may be disabled only while its own show switch is off.
  EXPECT_TRUE(f.txtHF[0]->isEnabled() || f.chkShowHF[0]->checkState() == Qt::Unchecked);
  // The window opens on tab 1, so the order 0, 2, 1 makes each step a real change. Checking a
  // button that is already checked emits nothing.
  for (int i : {0, 2, 1}) {
    f.opTab[i]->setChecked(true);
    EXPECT_EQ(f.editMode(), i);
    EXPECT_EQ(f.txtHF[0]->toPlainText(), "Header");
  }
  // Filling the controls from the record changes them too, and those changes must not count as
  // edits by the user.
  EXPECT_FALSE(f.cmdApply->isEnabled());
  EXPECT_TRUE(diff(m::KScreenLayout, m::KScreenLayoutWork).empty());
  EXPECT_TRUE(saves.empty());
}

TEST_F(EditorFixture, EditsLandInTheEditedModeOnly) {
  frmScreenArangement f(nullptr);
  f.chkEdit->setChecked(true);
  // A CD+G tab edit leaves the other modes' bytes.
  f.chkShowQR->setChecked(true);
  // showQrCode starts at offset 1356 with four bytes per mode, so mode 1 sits at 1360. Going from
  // 0 to 1 alters only its low byte.
  EXPECT_EQ(diff(m::KScreenLayout, m::KScreenLayoutWork),
            (std::vector<size_t>{1356 + 4}));  // showQrCode[1], low byte
  EXPECT_TRUE(f.cmdApply->isEnabled());
  // A preset cannot be stored while edits are unapplied, and the note takes its turn with the
  // button.
  EXPECT_FALSE(f.cmdSaveLayout->isEnabled());
  EXPECT_FALSE(f.lNoSave->isHidden());

  // A Video tab header edit changes bytes 456..615 only (besides the QR switch above).
  f.opTab[2]->setChecked(true);
  // A header takes 160 bytes per mode. Mode 1 starts at 296, so mode 2 starts at 296 + 160 = 456
  // and ends before 616.
  f.txtHF[0]->setPlainText("Friday Night");
  for (size_t at : diff(m::KScreenLayout, m::KScreenLayoutWork))
    EXPECT_TRUE(at == 1360 || (at >= 456 && at < 616)) << at;
  // The picture options are not written on the Video tab, the list length only on Standby.
  const ::KScreenLayout before = m::KScreenLayoutWork;
  // Flipped rather than set, so the handler runs whatever state the box is in.
  f.chkShowUCPics->setChecked(!f.chkShowUCPics->isChecked());
  f.cmbUCNum[0]->setCurrentIndex(1);
  f.cmbUCNum[1]->setCurrentIndex(6);
  EXPECT_TRUE(diff(before, m::KScreenLayoutWork).empty());
  f.opTab[0]->setChecked(true);
  // Entering Standby has refilled the box from the record, so picking index 6 again is a real
  // change. The list starts at one singer, so index 6 is stored as a length of 7.
  f.cmbUCNum[1]->setCurrentIndex(6);
  EXPECT_EQ(m::KScreenLayoutWork.listLength, 7);
  EXPECT_TRUE(f.lblSingerText->text().contains("7: Singer number 7\r\n     ..."));
  EXPECT_FALSE(f.lblSingerText->text().contains("8:"));

  f.cmdApply_Click();
  // ASSERT and not EXPECT, because the next line reads saves[0].
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(diff(saves[0], m::KScreenLayoutWork).empty());
  EXPECT_FALSE(f.cmdApply->isEnabled());
}

TEST_F(EditorFixture, EditsNeedEditingOn) {
  frmScreenArangement f(nullptr);
  // The box itself can still be changed from code; its handler has to see that editing is off and
  // leave the record alone.
  f.chkShowQR->setChecked(true);
  EXPECT_TRUE(diff(m::KScreenLayout, m::KScreenLayoutWork).empty());
  EXPECT_FALSE(f.cmdApply->isEnabled());
  // The background panel works either way.
  f.chkBGZoom->setChecked(true);
  EXPECT_EQ(m::KScreenLayoutWork.cropBackground, 1);
  EXPECT_TRUE(f.cmdApply->isEnabled());
}

TEST_F(EditorFixture, DimSlider) {
  frmScreenArangement f(nullptr);
  EXPECT_EQ(f.iDimCap->y(), 5);
  // The label counts the other way from the record: it shows 100 minus dimLevel, so 90 reads 10%.
  EXPECT_EQ(f.lblDim->text(), "Darken By: 10%");
  // The argument picks the action: 0 goes to the middle, 50; 1 brightens by 2; 2 darkens by 2.
  // From 50 the calls below give 52, 50 and 48.
  f.dimDoubleClick(0);
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 50);
  EXPECT_EQ(f.lblDim->text(), "Darken By: 50%");
  f.dimDoubleClick(1);
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 52);
  f.dimDoubleClick(2);
  f.dimDoubleClick(2);
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 48);
  // Sixty steps of 2 would take 48 down to -72. The level stops at 4, so the picture never goes
  // fully black.
  for (int i = 0; i < 60; ++i) f.dimDoubleClick(2);
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 4);
  EXPECT_EQ(f.lblDim->text(), "Darken By: 96%");
  // From 4, sixty steps would reach 124; the level is held at 100.
  for (int i = 0; i < 60; ++i) f.dimDoubleClick(1);
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 100);
  EXPECT_TRUE(f.cmdApply->isEnabled());
}

TEST_F(EditorFixture, CaptionsShowTheirAmpersands) {
  frmScreenArangement f(nullptr);
  // A Qt button takes a single ampersand as a shortcut mark and does not draw it, so a caption can
  // look right in the source and still read wrongly on screen.
  EXPECT_EQ(captiontest::misreadCaptions(&f), QStringList());
  EXPECT_EQ(f.lColor[0]->text(), QStringLiteral("Header & Footer Color"));
}

// The darkening slider stands out from its panel after the window's theme.
TEST_F(EditorFixture, TheDimSliderKeepsItsColoursUnderTheTheme) {
  // Declared before the window, so it is there while the window is built and is destroyed after
  // it.
  themetest::ProgramTheme theme;
  frmScreenArangement f(nullptr);
  using themetest::pixel;
  QWidget* panel = f.pDimBG->parentWidget();
  EXPECT_EQ(pixel(panel, f.iDimCap, {10, 6}), 0xA0A0A0u) << "the cap";
  EXPECT_EQ(pixel(panel, f.pDimBG, {15, 50}), 0x202020u) << "the track below the cap";
  // Three pixels left of the track is bare panel. The three samples have to differ, or the slider
  // would melt into its background.
  EXPECT_EQ(pixel(panel, f.pDimBG->geometry().topLeft() - QPoint(3, 0)), 0x404040u) << "the panel";
}

TEST_F(EditorFixture, OverlaySwitchesAtOnceAndFollowTheFlags) {
  frmScreenArangement f(nullptr);
  f.chkHideOverlay[1]->setChecked(true);
  // These switches write the program settings directly and not the working layout, so they take
  // effect without Apply and leave it disabled.
  EXPECT_EQ(m::ProgramVideoSettings.noOverlayOnVideo, 1);
  EXPECT_EQ(kChanged, 1);
  EXPECT_FALSE(f.cmdApply->isEnabled());
  // A change from the preview's menu reaches the box within a tick, without its handler.
  m::ProgramVideoSettings.noOverlayOnKaraoke = 1;
  QElapsedTimer t;
  t.start();
  // The box follows the flag on a timer, so events have to be processed until it does. The
  // ten-second cap turns a missing update into a failure instead of a hang.
  while (!f.chkHideOverlay[0]->isChecked() && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(f.chkHideOverlay[0]->isChecked());
  // Still one: had the box's own handler run, the change would have been reported back a second
  // time.
  EXPECT_EQ(kChanged, 1);
}

TEST_F(EditorFixture, ClosingRightAfterARealTimeChangeAppliesIt) {
  // Overrides the 0 from SetUp and has to come before the window is built, which reads it.
  zelSetRegInt("KScreen RT", 1);
  frmScreenArangement f(nullptr);
  EXPECT_TRUE(f.chkRealtime->isChecked());
  f.chkEdit->setChecked(true);
  f.txtHF[1]->setPlainText("X");
  // In real-time mode an edit starts this timer instead of enabling Apply, so for a moment the
  // change exists only in the working copy.
  EXPECT_TRUE(f.tmrApply.isActive());
  EXPECT_TRUE(saves.empty());
  // Closing must not lose that change: the pending apply runs inside this call, and the timer is
  // stopped so that it cannot fire later.
  EXPECT_TRUE(f.queryUnload());  // asks nothing: Apply is not enabled
  ASSERT_EQ(saves.size(), 1u);
  // Text box 1 is the footer, and the edited mode is 1.
  EXPECT_EQ(saves[0].footerText[1][0], u'X');
  EXPECT_FALSE(f.tmrApply.isActive());
}

TEST_F(EditorFixture, TheHourglassShowsWhileApplyRuns) {
  std::vector<int> shapes;  // the pointer the engine's save ran under, -1 for the default
  zel::app::layoutEditorCalls().saveLayout = [&](const char*, ::KScreenLayout*) {
    // Looked up inside the save, the only moment at which the pointer can be seen in use.
    const QCursor* c = QApplication::overrideCursor();
    shapes.push_back(c ? static_cast<int>(c->shape()) : -1);
    return 0;
  };
  frmScreenArangement f(nullptr);
  f.chkEdit->setChecked(true);
  f.chkShowQR->click();
  ASSERT_TRUE(f.cmdApply->isEnabled());
  f.cmdApply->click();
  EXPECT_EQ(shapes, std::vector<int>{Qt::WaitCursor});
  // Override cursors form a stack, so a set without its restore would leave the hourglass on for
  // the whole program.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EditorFixture, SaveCurrentRefusesNamesAndReplacesInOtherCase) {
  frmScreenArangement f(nullptr);
  // One click uses up all eight names, because each refusal asks again. The first two are
  // reserved, then come a slash, a dot, a letter outside ASCII and two names that are too long; 32
  // characters are already refused.
  inputs = {"Zel Program Defaults", "KSCREEN_CURRENT", "a/b", "a.b", QString::fromUtf8("\xC3\xA9"),
            QString(32, QChar(u'x')), QString(35, QChar(u'y')), "Party Night"};
  f.cmdSaveLayout_Click();
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't Overwrite Default", "Can't Overwrite Default",
                                                "Invalid Layout Name", "Invalid Layout Name",
                                                "Invalid Layout Name", "Invalid Layout Name",
                                                "Invalid Layout Name"}));
  ASSERT_EQ(savedNames, std::vector<std::string>{"Party Night"});
  EXPECT_EQ(f.lstLayouts->count(), 2);
  // Row 0 is the fixed defaults entry, so the new layout lands in row 1 and is selected, which
  // allows deleting it.
  EXPECT_EQ(f.lstLayouts->currentRow(), 1);
  EXPECT_TRUE(f.cmdDeleteLayout->isEnabled());
  // Other letter case: asked, then the entry takes the new spelling.
  messages.clear();
  inputs = {"party NIGHT"};
  // 1 confirms the overwrite. The name is compared without regard to case, so the entry is
  // replaced and not doubled.
  answers = {1};
  f.cmdSaveLayout_Click();
  EXPECT_EQ(messages, std::vector<std::string>{"Confirm Ovewrite"});
  EXPECT_EQ(f.lstLayouts->count(), 2);
  EXPECT_EQ(f.lstLayouts->item(1)->text(), "party NIGHT");
  EXPECT_EQ(savedNames.back(), "party NIGHT");
  // The defaults in other case are a name of their own; Cancel saves nothing.
  inputs = {"zel program defaults"};
  f.cmdSaveLayout_Click();
  EXPECT_EQ(f.lstLayouts->count(), 3);
  const size_t n = savedNames.size();
  // The input queue is empty now, so the stub answers like a cancelled dialog.
  f.cmdSaveLayout_Click();
  EXPECT_EQ(savedNames.size(), n);
}

TEST_F(EditorFixture, LoadGoesThroughTheWorkingCopyAndAVanishedPresetRereads) {
  frmScreenArangement f(nullptr);
  // Added to the list widget only, as if the preset had disappeared after the list was filled.
  f.lstLayouts->addItem("Gone");
  f.lstLayouts->setCurrentRow(1);
  loadResult = -1;
  // Answers the question asked before loading; it is the single message counted below.
  answers = {1};
  f.cmdLoadLayout_Click();
  EXPECT_EQ(loadedNames, std::vector<std::string>{"Gone"});
  EXPECT_TRUE(saves.empty());
  // The failed load leaves the working copy equal to the live record, whose level is 90.
  EXPECT_EQ(m::KScreenLayoutWork.dimLevel, 90);  // the current layout, no message
  EXPECT_EQ(messages.size(), 1u);
  loadResult = 0;
  answers = {1};
  f.cmdLoadLayout_Click();
  // A successful load is applied at once through a save of the working copy, so nothing is left
  // for Apply.
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].dimLevel, 60);
  EXPECT_EQ(savedNames[0], "");
  EXPECT_FALSE(f.cmdApply->isEnabled());
  // Two loads leave the fixed lists as they were.
  EXPECT_EQ(f.cmbTimerPos->count(), 4);
  EXPECT_EQ(f.cmbUCPics->count(), 2);
  EXPECT_EQ(f.cmbUCNum[1]->count(), 10);
  // Delete is never offered for the defaults.
  f.lstLayouts->setCurrentRow(0);
  EXPECT_FALSE(f.cmdDeleteLayout->isEnabled());
}

TEST_F(EditorFixture, CopyHeaderAndFooterFromStandby) {
  ::KScreenLayout& l = m::KScreenLayout;
  const char16_t* text = u"Friday Night";
  // The twelve characters cover the fixture's six-letter "Header" completely, so no tail of it
  // stays in slot 0.
  for (int k = 0; text[k]; ++k) l.headerText[0][k] = text[k];
  l.footerText[0][0] = u'F';
  l.showHeader[0] = 1;
  l.showFooter[0] = 1;
  l.captionAlign[0] = 2;
  l.captionColour[0] = 0x123456;
  // One size serves all three modes, unlike the fields above, so copying between modes must leave
  // it alone.
  l.captionFontSize = 14;
  frmScreenArangement f(nullptr);
  f.chkEdit->setChecked(true);
  f.lCopyFrom_Click(1);  // the edited mode's own label does nothing
  EXPECT_FALSE(f.cmdApply->isEnabled());
  f.lCopyFrom_Click(0);
  // The offsets allowed at the end are mode 1's slots: 296 to 455 the header, 776 to 935 the
  // footer, 116, 128 and 1260 the one changed byte of the show and align values, and 1272 to 1275
  // the colour.
  const ::KScreenLayout& w = m::KScreenLayoutWork;
  // Compares the full field and not just the text, so leftovers of a longer old text would be
  // noticed.
  EXPECT_EQ(std::memcmp(w.headerText[1], l.headerText[0], sizeof w.headerText[1]), 0);
  EXPECT_EQ(std::memcmp(w.footerText[1], l.footerText[0], sizeof w.footerText[1]), 0);
  EXPECT_EQ(w.showHeader[1], 1);
  EXPECT_EQ(w.showFooter[1], 1);
  EXPECT_EQ(w.captionAlign[1], 2);
  EXPECT_EQ(w.captionColour[1], 0x123456);
  EXPECT_EQ(w.captionFontSize, 14);
  // Standby and Video as they were.
  for (size_t at : diff(l, w)) EXPECT_TRUE((at >= 296 && at < 456) || (at >= 776 && at < 936) ||
                                           at == 116 || at == 128 || at == 1260 || (at >= 1272 && at < 1276))
      << at;
  EXPECT_TRUE(f.cmdApply->isEnabled());
}

TEST_F(EditorFixture, ColoursAndFonts) {
  frmScreenArangement f(nullptr);
  zel::app::layoutEditorCalls().getColor = [](ZelWindow, int32_t initial) { return initial; };
  f.colourClick(3);  // the fill colour works with editing off; a cancel still marks
  EXPECT_TRUE(f.cmdApply->isEnabled());
  // Applying clears the mark, so the next check shows what colourClick(0) does by itself.
  f.cmdApply_Click();
  f.colourClick(0);  // the others need editing on
  EXPECT_FALSE(f.cmdApply->isEnabled());
  f.chkEdit->setChecked(true);
  zel::app::layoutEditorCalls().getColor = [](ZelWindow, int32_t) { return 0x00FF00; };
  f.colourClick(2);
  // Index 2 is the QR colour. It is stored per mode, so only slot 1 may change.
  EXPECT_EQ(m::KScreenLayoutWork.qrColour[1], 0x00FF00);
  EXPECT_EQ(m::KScreenLayoutWork.qrColour[0], 0);

  bool cancel = true;
  zel::app::layoutEditorCalls().chooseFont = [&cancel](QWidget*, QFont& font) {
    // False means the dialog was cancelled; the font is left as it came in.
    if (cancel) return false;
    font = QFont("Sans");
    font.setPointSize(30);
    font.setBold(true);
    return true;
  };
  const ::KScreenLayout before = m::KScreenLayoutWork;
  f.fontClick(0);
  EXPECT_TRUE(diff(before, m::KScreenLayoutWork).empty());
  cancel = false;
  f.fontClick(0);
  // The font field is 32 characters, filled up with spaces and without a terminator: four letters
  // and 28 spaces. Readers must use the fixed length.
  EXPECT_EQ(QString::fromUtf16(m::KScreenLayoutWork.captionFont, 32), "Sans" + QString(28, QChar(u' ')));
  // The size is not stored as chosen: 30 points become 22 in the record.
  EXPECT_EQ(m::KScreenLayoutWork.captionFontSize, 22);
  // True is stored as -1 and false as 0, so test these fields against zero and not against 1.
  EXPECT_EQ(m::KScreenLayoutWork.captionBold, -1);
  EXPECT_EQ(m::KScreenLayoutWork.captionItalic, 0);
  // Font button 0 belongs to the captions; the singer list's font stays as it was.
  EXPECT_EQ(m::KScreenLayoutWork.listFontSize, 0);
}

TEST_F(EditorFixture, VariablesHelpAndTheEmojiPicture) {
  std::vector<QString> help;
  int pickers = 0;
  zel::app::layoutEditorCalls().showHelp = [&help](const QString& t) { help.push_back(t); };
  zel::app::layoutEditorCalls().showEmojiPicker = [&pickers] { ++pickers; };
  // Set before the window is built, so that it opens on the Standby tab.
  mode = 0;
  frmScreenArangement f(nullptr);
  f.lVarHelp_Click();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_TRUE(help[0].startsWith("On the CDG and Video screens, you can add either\r\n"));
  EXPECT_TRUE(help[0].endsWith("Note: These variables do not work on the Standby screen"));
  // Called directly with the box index and whether it gained focus, since real focus depends on
  // the platform. The picture moves beside the focused box and goes when focus leaves.
  f.txtHF_Focus(1, true);
  EXPECT_EQ(f.imgEmoji->y(), 66);
  EXPECT_FALSE(f.imgEmoji->isHidden());
  EXPECT_TRUE(f.lVarHelp->isHidden());  // not offered on the Standby tab
  f.imgEmoji_Click();
  EXPECT_EQ(pickers, 1);
  f.txtHF_Focus(1, false);
  EXPECT_TRUE(f.imgEmoji->isHidden());
  f.chkEdit->setChecked(true);
  f.opTab[2]->setChecked(true);
  f.txtHF_Focus(0, true);
  EXPECT_EQ(f.lVarHelp->y(), 4);
  EXPECT_FALSE(f.lVarHelp->isHidden());
}

TEST_F(EditorFixture, TheEngineMeasuresTheStrips) {
  // Only the measuring goes back to the engine's own function; the other entries remain stubs.
  zel::app::layoutEditorCalls().drawStrip = saved.drawStrip;
  m::KScreenLayout.showHeader[1] = 1;
  m::KScreenLayout.captionAlign[1] = 1;
  frmScreenArangement f(nullptr);
  const QRect header = f.Text1->geometry();
  EXPECT_GT(header.width(), 0);
  EXPECT_GT(header.height(), 0);
  // Alignment 1 puts the strip against the right edge, at 480. The measured width depends on the
  // font, so only the sum is fixed; QRect::right() would give one less.
  EXPECT_EQ(header.x() + header.width(), 480);
  EXPECT_EQ(header.y(), 0);
}

// Adds a background folder on disk with a picture and a video at the top and one picture under
// custom, the place for files the user added.
struct BackgroundEditorFixture : EditorFixture {
  QString folder;
  QString opened;
  void SetUp() override {
    // The base comes first: it saves the call table before the stubs below replace two more
    // entries, and its TearDown then restores those too.
    EditorFixture::SetUp();
    folder = m::DataFolder + "/Backgrounds";
    // Clears what an interrupted earlier run may have left, which would add entries to the list.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/custom");
    // The files stay empty, which is enough because the tests rely only on their names and places.
    for (const char* f : {"stage.png", "loop.mp4", "custom/mine.png"}) {
      QFile file(folder + "/" + f);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    zel::app::layoutEditorCalls().openFile = [this](QWidget*, const QString&, const QString&,
                                                    const QString&) { return opened; };
    // Zero means no camera, so the list does not depend on the machine.
    zel::app::layoutEditorCalls().vidGetCamera = [](char*, int32_t, int32_t) { return 0; };
  }
  void TearDown() override {
    QDir(folder).removeRecursively();
    EditorFixture::TearDown();
  }
  static int indexOf(const frmScreenArangement& f, const QString& caption) {
    return f.cmbBG->findText(caption);
  }
};

TEST_F(BackgroundEditorFixture, ChoosingWritesThePaddedKey) {
  frmScreenArangement f(nullptr);
  f.show();
  EXPECT_EQ(f.cmbBG->currentText(), "No Background");  // an empty key is "COLOR"
  f.cmbBG->setCurrentIndex(indexOf(f, "-- Still Images --"));
  EXPECT_FALSE(f.cmdApply->isEnabled());  // a heading changes nothing
  f.cmbBG->setCurrentIndex(indexOf(f, "stage.png"));
  // The key fills all 80 characters: nine for the name and 71 spaces.
  EXPECT_EQ(QString::fromUtf16(m::KScreenLayoutWork.background, 80),
            "stage.png" + QString(71, QChar(u' ')));
  EXPECT_TRUE(f.cmdApply->isEnabled());
  // Only files under custom can be deleted, and this picture lies above it.
  EXPECT_FALSE(f.cmdDelBG->isEnabled());
  EXPECT_TRUE(messages.empty());
  // A video loop brings the note.
  f.cmbBG->setCurrentIndex(indexOf(f, "loop.mp4"));
  EXPECT_EQ(messages, std::vector<std::string>{"Video Backgrounds"});
}

TEST_F(BackgroundEditorFixture, DeleteSetsColourInACopyOfTheLiveRecord) {
  // Written without the padding, the rest being zero; the editor must find the entry in this form
  // too.
  for (int i = 0; i < 9; ++i) m::KScreenLayout.background[i] = u"stage.png"[i];
  frmScreenArangement f(nullptr);
  f.show();
  EXPECT_EQ(f.cmbBG->currentText(), "stage.png");
  f.chkBGZoom->setChecked(true);  // an edit that stays unapplied
  f.cmbBG->setCurrentIndex(indexOf(f, "mine.png"));
  EXPECT_TRUE(f.cmdDelBG->isEnabled());
  answers = {1};
  f.cmdDelBG_Click();
  EXPECT_FALSE(QFile::exists(folder + "/custom/mine.png"));
  // One save, built from the live record and not from the working copy. Otherwise deleting a file
  // would also apply the zoom edit, which the cropBackground check below rules out.
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(QString::fromUtf16(saves[0].background, 5), "COLOR");
  EXPECT_EQ(saves[0].cropBackground, 0);
  EXPECT_EQ(m::KScreenLayout.background[0], u's');  // the UI thread never writes the live record
  // The working copy gets the colour as well, or a later Apply would bring back the old key.
  EXPECT_EQ(QString::fromUtf16(m::KScreenLayoutWork.background, 5), "COLOR");
  EXPECT_EQ(f.cmbBG->currentText(), "No Background");
  EXPECT_FALSE(f.cmdDelBG->isEnabled());
}

TEST_F(BackgroundEditorFixture, AddCopiesOrKeepsTheOldKey) {
  frmScreenArangement f(nullptr);
  f.show();
  const QString source = m::DataFolder + "/new.png";
  {
    // The inner scope closes the file, so its contents are on disk before the editor copies it.
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
  }
  opened = source;
  std::vector<int> pointers;  // while the file dialog is open
  auto& open = zel::app::layoutEditorCalls().openFile;
  // Wraps the fixture's stub, again keeping a copy in inner, to look at the pointer while the
  // dialog would be open.
  open = [&, inner = open](QWidget* w, const QString& a, const QString& b, const QString& c) {
    pointers.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
    return inner(w, a, b, c);
  };
  f.cmdAddBG_Click();
  // The user has to work in the dialog, so an arrow must lie on top of any hourglass there, and
  // both must be gone afterwards.
  EXPECT_EQ(pointers, std::vector<int>{Qt::ArrowCursor});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(QFile::exists(folder + "/custom/new.png"));
  EXPECT_EQ(zel::app::mdlAPI::GetSetting("Files", "Last Background Folder", ""), source);
  EXPECT_EQ(f.cmbBG->currentText(), "new.png");
  EXPECT_TRUE(f.cmdApply->isEnabled());
  // A file that cannot be copied: an error, and the key stays.
  const QString before = QString::fromUtf16(m::KScreenLayoutWork.background, 80);
  opened = m::DataFolder + "/missing.png";
  f.cmdAddBG_Click();
  EXPECT_EQ(messages, std::vector<std::string>{"Add Background Image"});
  // All 80 characters are compared: a failed copy must not leave a key that names a file which is
  // not there.
  EXPECT_EQ(QString::fromUtf16(m::KScreenLayoutWork.background, 80), before);
  // The error path has to enable the window again too.
  EXPECT_TRUE(f.isEnabled());
  // This file lies outside the background folder, so TearDown would not remove it.
  QFile::remove(source);
}

}  // namespace

TEST_F(BackgroundEditorFixture, TheListShowsAnIconForEachKindAndNoneForHeadings) {
  zel::app::layoutEditorCalls().vidGetCamera = [](char* name, int32_t, int32_t) {
    // The name goes into the caller's buffer, and the return value 1 reports a camera.
    std::strcpy(name, "Cam");
    return 1;
  };
  frmScreenArangement f(nullptr);
  QMap<QString, QImage> byCaption;
  for (int i = 0; i < f.cmbBG->count(); ++i) {
    const QIcon icon = f.cmbBG->itemIcon(i);
    // Headings carry no item data, while real entries carry their key; that is how the two are
    // told apart.
    const bool heading = f.cmbBG->itemData(i).toString().isEmpty();
    EXPECT_EQ(icon.isNull(), heading) << f.cmbBG->itemText(i).toStdString();
    if (!heading) byCaption[f.cmbBG->itemText(i)] = icon.pixmap(16, 16).toImage();
  }
  // Still picture, video, camera, no background and collage each have their own picture.
  const QStringList kinds = {"stage.png", "loop.mp4", "Cam", "No Background", "Singer Pic Collage"};
  // Compares each pair once, ten for the five kinds. A caption missing from the list gives a null
  // image, and two of those would be equal and fail.
  for (int a = 0; a < kinds.size(); ++a)
    for (int b = a + 1; b < kinds.size(); ++b)
      EXPECT_NE(byCaption.value(kinds[a]), byCaption.value(kinds[b])) << kinds[a].toStdString();
  // The icon depends on the kind of file and not on the folder it lies in.
  EXPECT_EQ(byCaption.value("mine.png"), byCaption.value("stage.png"));
}

TEST_F(EditorFixture, TheMockupShowsSamplePictures) {
  frmScreenArangement f(nullptr);
  for (QLabel* l : {f.imgSinger[0], f.imgSinger[1], f.imgSinger[2], f.imgPolaroid1, f.imgPolaroid2,
                    f.imgQR, f.imgTimer, f.imgAnalyzer}) {
    const QPixmap p = l->pixmap();
    ASSERT_FALSE(p.isNull()) << l->objectName().toStdString();
    // Not one flat colour.
    const QImage img = p.toImage();
    // Looks at every third pixel against the top-left one and stops at the first difference, which
    // is enough to rule out a blank area.
    bool varies = false;
    for (int y = 0; y < img.height() && !varies; y += 3)
      for (int x = 0; x < img.width() && !varies; x += 3) varies = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(varies) << l->objectName().toStdString();
  }
  EXPECT_EQ(f.imgPolaroid2->pixmap().size(), QSize(480, 270));
  EXPECT_FALSE(f.imgPolaroid2->hasScaledContents());  // cut at 130, not squeezed
}

TEST_F(EditorFixture, TheEditPanelsShownControlsNeverOverlap) {
  // Switches on the optional parts in every mode, so that the panel is as full as it can get.
  m::KScreenLayout.showPictures[0] = m::KScreenLayout.showPictures[1] = 1;
  m::KScreenLayout.showList = 1;
  for (int mode = 0; mode < 3; ++mode) {
    m::KScreenLayout.timerPosition[mode] = 1;
    m::KScreenLayout.showQrCode[mode] = 1;
  }
  frmScreenArangement f(nullptr);
  f.show();
  f.chkEdit->setChecked(true);
  for (int mode : {0, 1, 2}) {
    f.opTab[mode]->setChecked(true);
    std::vector<QWidget*> shown;
    for (QWidget* w : f.pEditScreen->findChildren<QWidget*>()) {
      // Leaves out what is hidden, unnamed or internal to Qt, and pHF and Line6. pHF holds other
      // controls and would overlap each of them.
      if (!w->isVisibleTo(&f) || w->objectName().isEmpty() || w->objectName() == "pHF" ||
          w->objectName() == "Line6" || qobject_cast<QWidget*>(w->parent())->objectName().startsWith("qt_"))
        continue;
      // Only direct children of the panel or of pHF count. Parts inside a compound control lie
      // within it by design.
      if (w->parentWidget() != f.pEditScreen && w->parentWidget()->objectName() != "pHF") continue;
      shown.push_back(w);
    }
    // Without this a filter that drops everything would pass, as there would be no pair to
    // compare.
    ASSERT_GT(shown.size(), 10u) << mode;
    // Children of pHF have positions relative to pHF, so all are mapped to the panel first.
    // Rectangles that merely touch do not intersect.
    auto rect = [&](QWidget* w) { return QRect(w->mapTo(f.pEditScreen, QPoint(0, 0)), w->size()); };
    for (size_t a = 0; a < shown.size(); ++a)
      for (size_t b = a + 1; b < shown.size(); ++b)
        EXPECT_FALSE(rect(shown[a]).intersects(rect(shown[b])))
            << "mode " << mode << ": " << shown[a]->objectName().toStdString() << " and "
            << shown[b]->objectName().toStdString();
  }
}
