// The program options dialog: the device lists, Apply's restart and refusal, closing, the pages'
// controls and the Colors page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cstring>

#include "app/mixer/frmoptions.h"
#include "tests/app/captionscan.h"
#include "tests/app/main_fixture.h"
#include "tests/app/themetest.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmOptions;

namespace {

// Runs the options dialog with its outside effects replaced by counters and strings, so no sound
// device, colour picker or help viewer is needed. A test sets m::Options, the stored device names
// and the device list, then calls open(), works the controls and checks three places: the dialog's
// working copy(), the global m::Options and the saved settings. Edits stay in the copy until Apply
// or OK stores them. Setup comes before open(), because the dialog fills its controls from those
// values as it is built.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    // Options, start page and stored devices outlive a dialog, so each test starts from known
    // values. Two cards is the normal case: one for the main output, one for the preview.
    maintest::defaultOptions();
    m::OptionsStartPage = 0;
    setDevices("", "");
    devices = {{QStringLiteral("ALSA: Card A"), QStringLiteral("ALSA: Card A")},
               {QStringLiteral("ALSA: Card B"), QStringLiteral("ALSA: Card B")}};
  }
  void TearDown() override { setDevices("", ""); }

  static void setDevices(const QString& pri, const QString& sec) {
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), pri);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), sec);
  }
  // The "?" default tells a setting that was never stored from one stored empty.
  static QString setting(const char* key) {
    return m::GetSetting(QStringLiteral("Settings"), QString::fromLatin1(key), QStringLiteral("?"));
  }

  // Pass false to check a dialog that was built but never shown. Otherwise this waits until the
  // window is visible, which the checks on pages and focus depend on.
  std::unique_ptr<frmOptions> open(bool show = true) {
    frmOptions::Outside o;
    o.systemDevices = [this] { return devices; };
    // The comma makes the hook count the call and still return 0; killAudio and startAudio do the
    // same. Those two share one string, so their order can be checked as well as their number.
    o.saveOptions = [this](const zel::app::ProgramOptions&) { return ++saves, 0; };
    o.updateColors = [this] { ++recolours; };
    o.killAudio = [this] { return calls += "kill ", 0; };
    o.startAudio = [this] { return calls += "start ", 0; };
    o.relayoutMain = [this] { ++relayouts; };
    // A negative chosenColour stands for a cancelled picker: the colour passed in comes back
    // unchanged.
    o.getColor = [this](ZelWindow, int32_t initial) { return chosenColour < 0 ? initial : chosenColour; };
    o.drawLed = [this](ZelDC, int32_t c) { ledColours.push_back(c); };
    o.showHelp = [this](const QString& t) { helpText = t; };
    o.launchHelp = [this] { ++helps; };
    o.clickMainWindow = [] {};
    o.showScreenSettings = [this](QWidget*) { ++screenSettings; };
    auto d = std::make_unique<frmOptions>(nullptr, o);
    if (show) {
      d->show();
      shelltest::processUntil([&] { return d->isVisible(); });
    }
    return d;
  }
  // Sends the key straight to the widget, so it need not have the focus.
  static void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }

  // Message boxes get OK unless a test changes shelltest::boxAnswer().
  shelltest::RecordedBoxes recorded{kZelIdOk};
  std::vector<m::SoundDevice> devices;
  std::string calls;
  int saves = 0, recolours = 0, relayouts = 0, helps = 0, screenSettings = 0;
  int32_t chosenColour = -1;
  std::vector<int32_t> ledColours;
  QString helpText;
};

// Makes cards named A, B, C and so on, each with its name as its id, so index 2 of cards(3) is
// "ALSA: Card C".
std::vector<m::SoundDevice> cards(int n) {
  std::vector<m::SoundDevice> v;
  for (int i = 0; i < n; ++i) {
    const QString name = QStringLiteral("ALSA: Card %1").arg(QChar(u'A' + i));
    v.push_back({name, name});
  }
  return v;
}

}  // namespace

// A colour ref keeps red in its lowest byte and blue in the third: 0xFFB980 is red 80, green B9,
// blue FF. Swapped channels would still survive a round trip, so the first two checks use a colour
// with three different bytes.
TEST_F(OptionsDialogTest, ColourRefsTurnIntoQColorAndBack) {
  EXPECT_EQ(zel::app::colorFromRef(0xFFB980), QColor(0x80, 0xB9, 0xFF));
  EXPECT_EQ(zel::app::refFromColor(QColor(0x80, 0xB9, 0xFF)), 0xFFB980);
  for (int32_t c : frmOptions::paletteColors()) EXPECT_EQ(zel::app::refFromColor(zel::app::colorFromRef(c)), c);
}

TEST_F(OptionsDialogTest, DeviceListsFallBackAsStored) {
  struct Case {
    int count;
    QString pri, sec;
    int wantPri, wantSec;
  };
  // Without a stored match the primary falls back to the first card and the secondary to the one
  // after the primary, wrapping at the end: with primary B (1), two cards give 0 and three give 2.
  // Names match whatever their ASCII case.
  const Case cases[] = {
      {2, {}, {}, 0, 1},
      {2, QStringLiteral("ALSA: Card B"), {}, 1, 0},
      {3, QStringLiteral("ALSA: Card B"), {}, 1, 2},
      {3, QStringLiteral("alsa: card c"), QStringLiteral("ALSA: Card A"), 2, 0},  // other ASCII case
      {2, QStringLiteral("gone"), QStringLiteral("gone too"), 0, 1},
  };
  for (const Case& c : cases) {
    devices = cards(c.count);
    setDevices(c.pri, c.sec);
    auto d = open(false);
    EXPECT_EQ(d->cmbPri->currentIndex(), c.wantPri) << c.count << " " << c.pri.toStdString();
    EXPECT_EQ(d->cmbSec->currentIndex(), c.wantSec) << c.count << " " << c.pri.toStdString();
    EXPECT_TRUE(d->chkUseSecondary->isEnabled());
  }
}

TEST_F(OptionsDialogTest, OneDeviceDisablesThePreviewAndStoresNone) {
  devices = cards(1);
  // The option asks for the preview, yet with a single card the box must come up unchecked and
  // disabled.
  m::Options.PreviewDeviceEnabled = 1;
  auto d = open();
  EXPECT_FALSE(d->chkUseSecondary->isEnabled());
  EXPECT_FALSE(d->chkUseSecondary->isChecked());
  EXPECT_FALSE(d->cmbSec->isEnabled());
  d->chk48k->click();
  EXPECT_TRUE(d->cmdApply_Click());
  EXPECT_EQ(setting("Audio Device Pri"), QStringLiteral("ALSA: Card A"));
  // The secondary is stored as "none" rather than as the sole card, which the main output already
  // uses.
  EXPECT_EQ(setting("Audio Device Sec"), QStringLiteral("none"));
}

TEST_F(OptionsDialogTest, OurOwnStoredDeviceIsListedFirstAndKept) {
  // No system device is left, so the one entry has to come from the stored "wav:" name. Apply must
  // write that name back unchanged and, as the device is the same, leave the sound running.
  devices.clear();
  setDevices(QStringLiteral("wav:/tmp/out.wav"), QStringLiteral("none"));
  auto d = open();
  ASSERT_EQ(d->deviceIds().size(), 1u);
  EXPECT_EQ(d->cmbPri->currentText(), QStringLiteral("wav:/tmp/out.wav"));
  d->chkNoGap->click();
  EXPECT_TRUE(d->cmdApply_Click());
  EXPECT_EQ(setting("Audio Device Pri"), QStringLiteral("wav:/tmp/out.wav"));
  EXPECT_EQ(setting("Audio Device Sec"), QStringLiteral("none"));
  EXPECT_EQ(calls, "");
}

TEST_F(OptionsDialogTest, NoDeviceKeepsWhatIsStored) {
  devices.clear();
  setDevices(QStringLiteral("ALSA: Gone"), QStringLiteral("none"));
  auto d = open();
  // Unlike a "wav:" name, a card that is gone gets no entry. With nothing selected, OK saves the
  // other options but must not overwrite the stored card, which may be plugged in again later.
  EXPECT_EQ(d->cmbPri->currentIndex(), -1);
  d->chkAutoPlay->click();
  d->cmdOk_Click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(calls, "");
  EXPECT_EQ(setting("Audio Device Pri"), QStringLiteral("ALSA: Gone"));
}

// The blocks build on each other: each dialog opens with what the last Apply stored, so a block
// differs from the stored state in just the control it touches. A restart must stop the sound
// before starting it, hence "kill start " in that order.
TEST_F(OptionsDialogTest, ApplyRestartsTheSoundOnlyWhenItMust) {
  setDevices(QStringLiteral("ALSA: Card A"), QStringLiteral("ALSA: Card B"));
  devices = cards(3);
  {  // a check box only
    auto d = open();
    d->chkAutoPlay->click();
    d->cmdApply_Click();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(recolours, 1);
    EXPECT_EQ(relayouts, 1);
    EXPECT_EQ(m::Options.AutoPlayDropped, 1);
  }
  {  // 48 kHz only
    calls.clear();
    auto d = open();
    d->chk48k->click();
    d->cmdApply_Click();
    EXPECT_EQ(calls, "kill start ");
  }
  {  // the secondary with the preview off: saved, no restart
    calls.clear();
    auto d = open();
    // Index 2 is card C. It also keeps the last block free of a conflict, where the primary moves
    // to card B, the former secondary.
    d->cmbSec->setCurrentIndex(2);
    d->cmdApply_Click();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(setting("Audio Device Sec"), QStringLiteral("ALSA: Card C"));
  }
  {  // the primary
    calls.clear();
    auto d = open();
    d->cmbPri->setCurrentIndex(1);
    d->cmdApply_Click();
    EXPECT_EQ(calls, "kill start ");
    EXPECT_EQ(setting("Audio Device Pri"), QStringLiteral("ALSA: Card B"));
  }
}

TEST_F(OptionsDialogTest, TheDeviceConflictIsRefusedAndKeepsTheDialog) {
  auto d = open();
  d->chkUseSecondary->click();
  // Both lists now name card A while the preview is on, which is the conflict.
  d->cmbSec->setCurrentIndex(0);
  // Moves off the device page first, so that the jump back to page 2 can be seen.
  d->lblSelection_MouseDown(0, Qt::LeftButton);
  EXPECT_FALSE(d->cmdApply_Click());
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Audio Device Selection Error");
  EXPECT_NE(shelltest::boxes()[0].text.find("for the Preview function."), std::string::npos);
  EXPECT_EQ(d->page(), 2);
  EXPECT_TRUE(d->fSelection[2]->isVisible());
  EXPECT_EQ(d->focusWidget(), d->cmbSec);
  EXPECT_TRUE(d->cmdApply->isEnabled());
  EXPECT_EQ(saves, 0);

  // OK runs the same check as Apply but words its message differently, and a refusal must keep it
  // from closing the window.
  d->cmdOk_Click();
  EXPECT_NE(shelltest::boxes().back().text.find("for the Preview/CUE function."), std::string::npos);
  EXPECT_TRUE(d->isVisible());

  // Yes to the close question, and to the leave question, keep the dialog on page 2.
  shelltest::boxAnswer() = kZelIdYes;
  d->lblSelection_MouseDown(0, Qt::LeftButton);
  d->cmdCancel_Click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->page(), 2);
  d->cmdConfigure_Click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(screenSettings, 0);
  EXPECT_TRUE(d->cmdApply->isEnabled());
  EXPECT_EQ(saves, 0);
}

TEST_F(OptionsDialogTest, ClosingAsksOnlyOverChanges) {
  {
    // Nothing was touched, so Cancel closes without a question.
    auto d = open();
    d->cmdCancel_Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(shelltest::boxes().empty());
  }
  // Copied before the edit, to prove that answering No leaves the global options alone.
  const zel::app::ProgramOptions before = m::Options;
  {
    auto d = open();
    d->chkAutoClear->click();
    shelltest::boxAnswer() = kZelIdCancel;
    d->cmdCancel_Click();
    ASSERT_EQ(shelltest::boxes().size(), 1u);
    EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Confirm Close Window");
    EXPECT_EQ(shelltest::boxes()[0].text, "Do you want to apply your Changes?");
    EXPECT_TRUE(d->isVisible());
    // Of the two answers tried here, Cancel returns to the dialog with the change still pending,
    // while No drops the change and closes.
    shelltest::boxAnswer() = kZelIdNo;
    d->cmdCancel_Click();
    EXPECT_FALSE(d->isVisible());
  }
  // Comparing raw bytes covers every field, including ones added later, as long as the struct
  // holds plain values.
  EXPECT_EQ(std::memcmp(&before, &m::Options, sizeof before), 0);
  EXPECT_EQ(saves, 0);
}

TEST_F(OptionsDialogTest, StartPageAndThePageListKeys) {
  m::OptionsStartPage = 2;
  auto d = open();
  EXPECT_EQ(d->page(), 2);
  EXPECT_TRUE(d->fSelection[2]->isVisible());
  EXPECT_FALSE(d->fSelection[0]->isVisible());
  // The start page serves one opening: it is set back to 0 once used, so the next dialog starts on
  // the first page.
  EXPECT_EQ(m::OptionsStartPage, 0);
  d->lblSelection_MouseDown(0, Qt::LeftButton);
  // Up on page 0 and Down on page 5 stay put; the list does not wrap.
  key(d->pTree, Qt::Key_Up);
  EXPECT_EQ(d->page(), 0);
  key(d->pTree, Qt::Key_Down);
  EXPECT_EQ(d->page(), 1);
  d->lblSelection_MouseDown(5, Qt::LeftButton);
  key(d->pTree, Qt::Key_Down);
  EXPECT_EQ(d->page(), 5);
  // Changing pages is no change to the options.
  EXPECT_FALSE(d->cmdApply->isEnabled());
  d->cmdHelp_Click();
  // The check box has no use for F1, so the key passes up to the dialog, which opens the help just
  // as the button does.
  key(d->chkAutoPlay, Qt::Key_F1);
  EXPECT_EQ(helps, 2);
}

// Pitch range 3 and overlap -1 match no list entry and 25 falls between two spinner steps. Filling
// the controls must not write back what they show: the spinner's 2 would turn 25 into 20. The
// click on an unrelated box gives Apply something to store.
TEST_F(OptionsDialogTest, ValuesNoEntryOffersAreKeptAcrossApply) {
  m::Options.ConfirmExit = 2;
  m::Options.PitchRange = 3;
  m::Options.FftOverlap = -1;
  m::Options.SilenceThreshold = 25;
  auto d = open();
  EXPECT_TRUE(d->opConfirmExit[2]->isChecked());
  EXPECT_EQ(d->cmbPercent->currentIndex(), -1);
  EXPECT_EQ(d->cmbOSamp->currentIndex(), -1);
  EXPECT_EQ(d->sbThreshold->value(), 2);  // 2.5 halves to even
  d->chkAutoPlay->click();
  d->cmdApply_Click();
  EXPECT_EQ(m::Options.ConfirmExit, 2);
  EXPECT_EQ(m::Options.PitchRange, 3);
  EXPECT_EQ(m::Options.FftOverlap, -1);
  EXPECT_EQ(m::Options.SilenceThreshold, 25);
}

// One spinner edits two fields, seconds or decibels, by the chosen method. Switching must load the
// other field without writing the old number into it, so 3 and -18 both have to survive a change
// there and back.
TEST_F(OptionsDialogTest, TheTriggerSpinnerServesBothMethods) {
  m::Options.TriggerMethod = 0;
  m::Options.TriggerSeconds = 3;
  m::Options.TriggerLevelDb = -18;
  auto d = open();
  EXPECT_EQ(d->lblTrigger->text(), QStringLiteral("3"));
  EXPECT_EQ(d->Label2->text(), QStringLiteral("Seconds"));
  d->opXFMethod[1]->click();
  EXPECT_EQ(d->lblTrigger->text(), QStringLiteral("-18"));
  EXPECT_EQ(d->Label2->text(), QStringLiteral("Decibels"));
  EXPECT_EQ(d->udTrigger->value(), -18);
  d->opXFMethod[0]->click();
  EXPECT_EQ(d->lblTrigger->text(), QStringLiteral("3"));
  EXPECT_EQ(d->Label2->text(), QStringLiteral("Seconds"));
  EXPECT_EQ(d->copy().TriggerSeconds, 3);
  EXPECT_EQ(d->copy().TriggerLevelDb, -18);
  d->opXFMethod[1]->click();
  // An edit goes to the field of the method now chosen, so the seconds stay 3.
  d->udTrigger->setValue(-10);
  EXPECT_EQ(d->copy().TriggerLevelDb, -10);
  EXPECT_EQ(d->copy().TriggerSeconds, 3);
  EXPECT_EQ(d->lblTrigger->text(), QStringLiteral("-10"));
  // A caption label selects its option.
  QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Despite its name the event is a button release, and no press comes before it: the label reacts
  // to the release.
  QApplication::sendEvent(d->lblXFMethod[0], &press);
  EXPECT_EQ(d->copy().TriggerMethod, 0);
  EXPECT_EQ(d->Label2->text(), QStringLiteral("Seconds"));
}

TEST_F(OptionsDialogTest, TheGapKillerThresholdAndItsDbLabel) {
  auto d = open();
  // These are 20 * log10(v / 100) with the fraction dropped, not rounded: 2% is -33.98 and shows
  // -33, 9% is -20.9 and shows -20.
  const int db[9] = {-40, -33, -30, -27, -26, -24, -23, -21, -20};
  for (int v = 1; v <= 9; ++v) {
    d->sbThreshold->setValue(v);
    EXPECT_EQ(d->lblThreshold->text(), QString::number(db[v - 1]) + QStringLiteral("db")) << v;
    EXPECT_EQ(d->lSkipPerc->text(), QString::number(v) + QStringLiteral("% or"));
    // The option holds tenths of a percent, so the spinner's 3 is stored as 30.
    EXPECT_EQ(d->copy().SilenceThreshold, v * 10);
  }
}

// Each switch is set before opening to check the first state, then clicked to check that the
// dependent controls follow at once.
TEST_F(OptionsDialogTest, DependentControlsFollowTheValues) {
  m::Options.SkipLeadingSilence = 0;
  m::Options.ShowCrossfader = 0;
  m::Options.SuggestionsOnQueueAdd = 0;
  m::Options.PreviewDeviceEnabled = 1;
  auto d = open();
  EXPECT_FALSE(d->sbThreshold->isEnabled());
  EXPECT_FALSE(d->lblThreshCap->isEnabled());
  EXPECT_FALSE(d->lblThreshold->isEnabled());
  // The percentage label stays enabled even while the threshold controls beside it are off.
  EXPECT_TRUE(d->lSkipPerc->isEnabled());
  EXPECT_FALSE(d->cmbFadeSpeed->isEnabled());
  EXPECT_FALSE(d->Label4->isEnabled());
  EXPECT_FALSE(d->chkThumbs->isEnabled());
  EXPECT_TRUE(d->chkUseSecondary->isChecked());
  EXPECT_TRUE(d->cmbSec->isEnabled());
  EXPECT_TRUE(d->Label15->isEnabled());
  d->lblSelection_MouseDown(3, Qt::LeftButton);
  d->chkSkipSilence->click();
  EXPECT_TRUE(d->sbThreshold->isEnabled());
  d->lblSelection_MouseDown(4, Qt::LeftButton);
  d->chkShowXFader->click();
  EXPECT_TRUE(d->cmbFadeSpeed->isEnabled());
  EXPECT_EQ(d->cmbFadeSpeed->currentIndex(), 1);
  d->lblSelection_MouseDown(5, Qt::LeftButton);
  d->chkSuggestions->click();
  EXPECT_TRUE(d->chkThumbs->isEnabled());
  d->lblSelection_MouseDown(2, Qt::LeftButton);
  // Here the click turns the preview off, so its device list and the mono box go off with it.
  d->chkUseSecondary->click();
  EXPECT_FALSE(d->cmbSec->isEnabled());
  EXPECT_FALSE(d->chkMono->isEnabled());
}

TEST_F(OptionsDialogTest, SavingSingersClickedTwiceKeepsApplyEnabled) {
  auto d = open();
  d->lblSelection_MouseDown(5, Qt::LeftButton);
  d->chkAutoAdd->click();
  EXPECT_TRUE(d->cmdApply->isEnabled());
  // The second click restores the old value, yet Apply stays on: it is enabled by the click, not
  // by comparing the copy with the stored options.
  d->chkAutoAdd->click();
  EXPECT_TRUE(d->cmdApply->isEnabled());
  EXPECT_EQ(d->copy().AutoSaveSingers, m::Options.AutoSaveSingers);
}

TEST_F(OptionsDialogTest, The48kHelpSpeaksOfTheSoundServer) {
  auto d = open();
  d->imgHelp1_Click();
  EXPECT_TRUE(helpText.contains(QStringLiteral("the sound server, or the Device Driver itself")));
  // Counting the line breaks catches a lost or added line without repeating the whole text.
  EXPECT_EQ(helpText.count(QStringLiteral("\r\n")), 14);
}

TEST_F(OptionsDialogTest, ColorsSwatchesCustomAndReset) {
  auto d = open();
  d->lblSelection_MouseDown(1, Qt::LeftButton);
  // Entry 0 is the normal item's colour, a palette colour of its own or none.
  d->pColor_Click(9);
  EXPECT_EQ(d->copy().ColorNormalItem, 0x8080FF);
  EXPECT_EQ(d->markedSwatch(), 9);
  EXPECT_TRUE(d->cmdApply->isEnabled());
  // A colour change shortens the timer to 10 ms, so the sample is redrawn soon.
  EXPECT_EQ(d->tmrUpdatesample.interval(), 10);
  // Applying turns the button off again, so the checks that follow can tell whether a later step
  // enables it.
  d->cmdApply_Click();

  // Entries 5 and 6 take no colour: both the swatch and the custom button must do nothing, even
  // when their handlers are called directly.
  for (int inert : {5, 6}) {
    d->cmbElement->setCurrentIndex(inert);
    EXPECT_FALSE(d->cmdCustom->isEnabled());
    d->pColor_Click(0);
    d->cmdCustom_Click();
    EXPECT_FALSE(d->cmdApply->isEnabled());
  }
  d->cmbElement->setCurrentIndex(4);
  EXPECT_TRUE(d->cmdCustom->isEnabled());
  chosenColour = 0x123456;  // off the palette
  d->cmdCustom_Click();
  EXPECT_EQ(d->copy().ColorLed, 0x123456);
  // No swatch has this colour, so the earlier mark must go rather than stay on a wrong one.
  EXPECT_EQ(d->markedSwatch(), -1);
  d->cmdApply_Click();
  chosenColour = -1;  // cancelled
  // A cancelled picker returns the current colour, and this still counts as a change.
  d->cmdCustom_Click();
  EXPECT_EQ(d->copy().ColorLed, 0x123456);
  EXPECT_TRUE(d->cmdApply->isEnabled());
  d->cmdApply_Click();

  // Back to the normal item, so the mark and the colour display below refer to its default. Reset
  // itself covers the other elements too, as the LED and focus colours show.
  d->cmbElement->setCurrentIndex(0);
  d->cmdDefaults_Click();
  EXPECT_EQ(d->copy().ColorNormalItem, 0xFFB980);
  EXPECT_EQ(d->copy().ColorLed, 0xFFA804);
  EXPECT_EQ(d->copy().ColorFocus, 0xFFC0C0);
  EXPECT_EQ(d->copy().ColorByFileType, 1);
  EXPECT_TRUE(d->chkColorCode->isChecked());
  EXPECT_TRUE(d->cmdApply->isEnabled());
  EXPECT_EQ(d->markedSwatch(), -1);  // &HFFB980 is no palette colour
  EXPECT_EQ(d->pColorDisplay->palette().color(QPalette::Window), QColor(0x80, 0xB9, 0xFF));
  // Reset even when the colours already are the defaults.
  d->cmdApply_Click();
  d->cmdDefaults_Click();
  EXPECT_TRUE(d->cmdApply->isEnabled());
}

// Colours of their own outlast the dialog's theme: the device lists' dark grey and the palette's
// black field between its swatches.
TEST_F(OptionsDialogTest, TheDeviceListsAndThePaletteKeepTheirColoursUnderTheTheme) {
  // The theme has to be in place before the dialog is built, as in the running program.
  themetest::ProgramTheme theme;
  auto d = open();
  using themetest::pixel;
  d->lblSelection_MouseDown(2, Qt::LeftButton);
  for (QComboBox* c : {d->cmbPri, d->cmbSec}) {
    EXPECT_EQ(c->palette().color(QPalette::Button).rgb() & 0xFFFFFFu, 0x202020u) << c->objectName().toStdString();
    const QImage face = c->grab().toImage();
    // The palette alone does not prove what is drawn, so a painted pixel is read too, near the
    // left edge at half height. The limit of 0x30 leaves a little room above 0x20 for shading.
    const QRgb at = face.pixel(4, face.height() / 2);
    EXPECT_LT(qRed(at), 0x30) << c->objectName().toStdString() << " " << std::hex << at;
  }
  d->lblSelection_MouseDown(1, Qt::LeftButton);
  QWidget* field = d->pColor[0]->parentWidget();
  EXPECT_EQ(pixel(field, QPoint(0, 0)), 0x000000u) << "the field's edge";
  EXPECT_EQ(pixel(field, QPoint(16, 8)), 0x000000u) << "between two swatches";
  // The point is relative to the swatch. The ref 8080FF has its red in the low byte, so on screen
  // it is FF8080.
  EXPECT_EQ(pixel(field, d->pColor[9], {7, 7}), 0xFF8080u) << "swatch 9 (&H8080FF)";
}

// Every page's captions read as written: "&&" shows one "&", a label's access key moves the focus
// to the control it names.
TEST_F(OptionsDialogTest, CaptionsShowTheirAmpersandsAndLabelsTheirAccessKeys) {
  auto d = open();
  EXPECT_EQ(captiontest::misreadCaptions(d.get()), QStringList());
  const struct {
    QComboBox* list;
    QWidget* buddy;
    const char* caption;
  } labels[] = {{d->cmbElement, d->cmbElement, "&Element:"},
                {d->cmbPercent, d->cmbPercent, "Adjust &by:"},
                {nullptr, d->sbThreshold, "Thre&shold:"},
                {d->cmbFadeSpeed, d->cmbFadeSpeed, "Auto-Fade &Speed:"}};
  for (const auto& l : labels) {
    QLabel* found = nullptr;
    for (QLabel* q : d->findChildren<QLabel*>())
      if (q->text() == QString::fromUtf8(l.caption)) found = q;
    // Stops here if no label has the caption, since the next line uses the pointer.
    ASSERT_NE(found, nullptr) << l.caption;
    EXPECT_EQ(found->buddy(), l.buddy) << l.caption;
  }
  EXPECT_EQ(d->lblThreshCap->buddy(), d->sbThreshold);
  QStringList titles;
  for (QGroupBox* g : d->findChildren<QGroupBox*>()) titles << g->title();
  // title() returns the text as set, with both ampersands; drawing turns them into one.
  EXPECT_TRUE(titles.contains(QStringLiteral(" Playlist Crossfade && Auto-Trigger Settings: "))) << titles.join(u'|').toStdString();
}

TEST_F(OptionsDialogTest, TheListSampleSelectsElements) {
  auto d = open();
  d->lblSelection_MouseDown(1, Qt::LeftButton);
  // Sample 1 stands for two elements, so repeated clicks switch between entries 1 and 2.
  d->lblSample_MouseDown(1, Qt::LeftButton);
  EXPECT_EQ(d->cmbElement->currentIndex(), 1);
  d->lblSample_MouseDown(1, Qt::LeftButton);
  EXPECT_EQ(d->cmbElement->currentIndex(), 2);
  d->lblSample_MouseDown(1, Qt::LeftButton);
  EXPECT_EQ(d->cmbElement->currentIndex(), 1);
  d->lblSample_MouseDown(2, Qt::LeftButton);
  EXPECT_EQ(d->cmbElement->currentIndex(), 7);
  // The right button must not select anything, so entry 7 from the click before stays.
  d->lblSample_MouseDown(3, Qt::RightButton);
  EXPECT_EQ(d->cmbElement->currentIndex(), 7);
  d->pSampleBG_MouseDown();
  EXPECT_EQ(d->cmbElement->currentIndex(), 3);
  d->pLED_Click();
  EXPECT_EQ(d->cmbElement->currentIndex(), 4);
  // Without colouring by file type, samples 2 and 3 have nothing to show and are hidden. The
  // Colors page is in front, so isVisible() speaks of the labels and not of a hidden page.
  d->chkColorCode->click();
  EXPECT_EQ(d->copy().ColorByFileType, 0);
  EXPECT_FALSE(d->lblSample[2]->isVisible());
  EXPECT_FALSE(d->lblSample[3]->isVisible());
}

TEST_F(OptionsDialogTest, TheLedSampleIsDrawnOnlyWhileTheColorsPageShows) {
  auto d = open();
  d->lblSelection_MouseDown(1, Qt::LeftButton);
  // Calling the handler directly stands for one tick. While the page shows, the timer settles at
  // 200 ms, and UpdateSamples brings it back to 10 for a quick redraw.
  d->tmrUpdatesample_Timer();
  EXPECT_TRUE(d->tmrUpdatesample.isActive());
  EXPECT_EQ(d->tmrUpdatesample.interval(), 200);
  d->UpdateSamples();
  EXPECT_EQ(d->tmrUpdatesample.interval(), 10);
  const size_t before = ledColours.size();
  // Now the real timer has to fire; the wait ends at the first new drawing or after two seconds.
  shelltest::processUntil([&] { return ledColours.size() > before; }, 2000);
  EXPECT_GT(ledColours.size(), before);
  EXPECT_EQ(ledColours.back(), d->copy().ColorLed);
  d->lblSelection_MouseDown(0, Qt::LeftButton);
  // The tick after leaving the page is what stops the timer.
  d->tmrUpdatesample_Timer();
  EXPECT_FALSE(d->tmrUpdatesample.isActive());
}
