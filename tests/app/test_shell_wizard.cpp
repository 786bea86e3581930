// The first-run wizard, offscreen with sound devices of the test's own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "app/shell/frmwizard.h"
#include "app/common/visualstyles.h"
#include "tests/app/shell_fixture.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmWizard;
using Devices = std::vector<m::SoundDevice>;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Gives each device a name that differs from its id: "ALSA: A" is listed as "ALSA: A (name)". A
// test can so tell whether the wizard showed the name or stored the id.
Devices devices(std::initializer_list<const char*> ids) {
  Devices d;
  for (const char* id : ids) d.push_back({u(id) + u(" (name)"), u(id)});
  return d;
}

QStringList items(QComboBox* c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

// Both ends are included: from 3 to 7 with "Visible" gives five entries, "3 Visible" to "7
// Visible".
QStringList numbered(int from, int to, const char* word) {
  QStringList l;
  for (int i = from; i <= to; ++i) l << QString::number(i) + u(" ") + u(word);
  return l;
}

// Reads the file itself instead of asking GetSetting, so the tests see what reached the disk. Only
// the [Settings] section is kept. A line is split at its first equals sign, so a value may contain
// more of them.
std::map<std::string, std::string> settingsIni(const std::string& data) {
  std::map<std::string, std::string> out;
  std::istringstream in(zeltest::readFile(data + "/Settings/settings.ini"));
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    else if (section == "[Settings]" && line.find('=') != std::string::npos)
      out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return out;
}

// The box recorder is a member, so it covers the whole test body, including boxes raised while a
// wizard is being built.
class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    // The width decides how many lines the wizard offers, so it is fixed before a test builds one.
    shelltest::primaryMonitorOfWidth(1920);
    m::Options = {};
    zel::app::resetToDefaults(m::Options, 7);
    // Finish writes these, and they steer the next wizard's opening choices, so an earlier test's
    // values must go.
    for (const char* k : {"Audio Device Pri", "Audio Device Sec", "Separate Windows"})
      m::SaveSetting(u("Settings"), u(k), {});
  }
  // Takes back the two global replacements. The theme hook of the first test refers to a local
  // that no longer exists here.
  void TearDown() override {
    m::SetMonitorSource(nullptr);
    zel::app::VisualStyles::setDarkControlHooks({});
  }
  // Goes through the real button, so its checks apply. The pages run from -1 to 3, which makes
  // five clicks a whole run: four to reach the last page and one to finish.
  static void next(frmWizard& w, int times = 1) {
    for (int i = 0; i < times; ++i) w.cmdNext->click();
  }
  std::string data;
  shelltest::RecordedBoxes recorded;
};

}  // namespace

TEST_F(Wizard, OpensOnTheWelcomePageWithItsDefaults) {
  // Counts how often the wizard window itself is handed to the dark theme. Calls for other widgets
  // add nothing, and exactly one is expected.
  int themed = 0;
  zel::app::VisualStyles::setDarkControlHooks(
      {[&](QWidget* w) { themed += w->objectName() == u("frmWizard"); }, {}});
  {
    frmWizard w(nullptr, [] { return devices({"ALSA: A (hw:0,0)", "ALSA: B (hw:1,0)"}); });
    EXPECT_EQ(w.windowTitle(), u("Quintaro Studio 9 Configuration Wizard"));
    // Pages are numbered from -1, while the stacked widget counts from 0.
    EXPECT_EQ(w.page(), -1);
    EXPECT_EQ(w.pages->currentIndex(), 0);
    EXPECT_TRUE(w.lblWelcome->text().startsWith(
        u("Welcome to the Quintaro & Karaoke Studio Configuration Wizard.\n\n")));
    EXPECT_FALSE(w.cmdBack->isEnabled());
    EXPECT_EQ(w.cmdNext->text(), u("&Next >>"));
    // Just opening it stores the window type.
    EXPECT_TRUE(w.optWindowType[1]->isChecked());
    // The window type is saved before any button is pressed, so even a wizard left on its first
    // page has changed this setting.
    EXPECT_EQ(m::GetSetting(u("Settings"), u("Separate Windows"), {}), u("1"));
    // Two devices and nothing stored: device 0 and device 1, with the preview on.
    EXPECT_EQ(w.cmbPri->currentIndex(), 0);
    EXPECT_EQ(w.cmbSec->currentIndex(), 1);
    EXPECT_TRUE(w.chkUseSecondary->isEnabled());
    EXPECT_TRUE(w.chkUseSecondary->isChecked());
    EXPECT_TRUE(w.cmbSec->isEnabled());
    EXPECT_EQ(w.optionsCopy().PreviewDeviceEnabled, 1);
    // A 1,920-pixel monitor with the playlist player: 3 to 7 lines, 7 chosen, 2 extra.
    EXPECT_TRUE(w.chkPlaylist->isChecked());
    EXPECT_EQ(items(w.cmbNumLines), numbered(3, 7, "Visible"));
    EXPECT_EQ(w.cmbNumLines->currentText(), u("7 Visible"));
    // Visible and extra lines share 20 places, so with 7 visible the extras end at 13.
    EXPECT_EQ(items(w.cmbExtraLines), numbered(0, 13, "Extra"));
    EXPECT_EQ(w.cmbExtraLines->currentText(), u("2 Extra"));
    EXPECT_EQ(w.lblTotal->text(), u("= 9 Total Players"));
    EXPECT_EQ(m::KeepDisksSpinning, 1);
    EXPECT_TRUE(w.chkAGC->isChecked());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(themed, 1);
  }
}

TEST_F(Wizard, SoundDeviceLists) {
  struct Case {
    const char* name;
    Devices system;
    const char *pri, *sec;
    // The indexes expected in the two lists, where -1 means that nothing is selected because the
    // list is empty.
    int priAfter, secAfter;
    bool secondary;
  } cases[] = {
      {"none", {}, "", "", -1, -1, false},
      {"one", devices({"ALSA: A"}), "", "", 0, 0, false},
      {"stored ids gone", devices({"ALSA: A", "ALSA: B", "ALSA: C"}), "ALSA: X", "ALSA: Y", 0, 1, true},
      {"primary last", devices({"ALSA: A", "ALSA: B"}), "ALSA: B", "", 1, 0, true},
      {"stored in another case", devices({"ALSA: A", "ALSA: B", "ALSA: C"}), "alsa: c", "ALSA: a", 2, 0, true},
      {"own device, no card", {}, "null", "", 0, 0, false},
  };
  // Stored ids that no longer exist fall back to devices 0 and 1. When the primary is device 1,
  // the secondary takes 0 to avoid it. Ids match in any case, so "alsa: c" picks index 2. A stored
  // "null" is listed even when the system reports no device, which makes a list of one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m::Options = {};
    zel::app::resetToDefaults(m::Options, 7);
    m::SaveSetting(u("Settings"), u("Audio Device Pri"), u(c.pri));
    m::SaveSetting(u("Settings"), u("Audio Device Sec"), u(c.sec));
    frmWizard w(nullptr, [&] { return c.system; });
    EXPECT_EQ(w.cmbPri->currentIndex(), c.priAfter);
    EXPECT_EQ(w.cmbSec->currentIndex(), c.secAfter);
    // The preview needs a second device, so with fewer than two the box is both cleared and
    // locked.
    EXPECT_EQ(w.chkUseSecondary->isEnabled(), c.secondary);
    EXPECT_EQ(w.chkUseSecondary->isChecked(), c.secondary);
    EXPECT_EQ(w.cmbSec->isEnabled(), c.secondary);
  }
  // The own device is listed first, so Finish keeps it.
  m::SaveSetting(u("Settings"), u("Audio Device Pri"), u("null"));
  frmWizard w(nullptr, [] { return devices({"ALSA: A"}); });
  // One reported device plus the stored "null" make two.
  ASSERT_EQ(w.deviceIds().size(), 2u);
  EXPECT_EQ(w.deviceIds()[0], u("null"));
  EXPECT_EQ(w.cmbPri->currentIndex(), 0);
}

TEST_F(Wizard, TheSecondaryDeviceIsStoredOnlyWhenItIsOn) {
  struct Case {
    bool on;
    const char* sec;
  } cases[] = {{true, "ALSA: B"}, {false, "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sec);
    frmWizard w(nullptr, [] { return devices({"ALSA: A", "ALSA: B"}); });
    // Both passes must open with the preview on, otherwise the click below would switch it on
    // instead of off.
    ASSERT_TRUE(w.chkUseSecondary->isChecked());
    if (!c.on) w.chkUseSecondary->click();
    w.cmbSec->setCurrentIndex(c.on ? 1 : 0);  // off, the list may show the primary's device
    next(w, 5);
    ASSERT_TRUE(w.finished());
    // The id is stored, without the " (name)" that the list shows.
    EXPECT_EQ(settingsIni(data)["Audio Device Pri"], "ALSA: A");
    EXPECT_EQ(settingsIni(data)["Audio Device Sec"], c.sec);
  }
}

TEST_F(Wizard, VisibleAndExtraLines) {
  frmWizard w(nullptr, [] { return devices({"ALSA: A"}); });
  // Clearing the playlist player makes room for three lines: 7 becomes 10, and with the 2 extra
  // lines the total is 12.
  w.chkPlaylist->click();  // cleared: 3 to 10, three more chosen
  EXPECT_EQ(items(w.cmbNumLines), numbered(3, 10, "Visible"));
  EXPECT_EQ(w.cmbNumLines->currentText(), u("10 Visible"));
  EXPECT_EQ(w.optionsCopy().PlaylistPlayerShown, 0);
  EXPECT_EQ(w.optionsCopy().VisibleLines, 10);
  EXPECT_EQ(w.lblTotal->text(), u("= 12 Total Players"));
  w.chkPlaylist->click();
  EXPECT_EQ(items(w.cmbNumLines), numbered(3, 7, "Visible"));
  EXPECT_EQ(w.cmbNumLines->currentText(), u("7 Visible"));
  // Again 12 in all, but this time as 7 visible and 5 extra.
  w.cmbExtraLines->setCurrentIndex(5);
  EXPECT_EQ(w.optionsCopy().ExtraLines, 5);
  EXPECT_EQ(w.lblTotal->text(), u("= 12 Total Players"));
  // Index 0 is the smallest choice, 3 visible lines. The extra list grows to match: 20 - 3 = 17.
  w.cmbNumLines->setCurrentIndex(0);
  EXPECT_EQ(w.optionsCopy().VisibleLines, 3);
  EXPECT_EQ(items(w.cmbExtraLines), numbered(0, 17, "Extra"));

  // A wide monitor: never more than the start keeps (12), and the extras make up 20 at most.
  shelltest::primaryMonitorOfWidth(3840);
  // Set before the wizard is built, as it picks its opening choice then. 12 visible and 10 extra
  // would make 22, so the extras are cut to 8.
  m::Options.ExtraLines = 10;
  frmWizard wide(nullptr, [] { return devices({"ALSA: A"}); });
  EXPECT_EQ(items(wide.cmbNumLines), numbered(3, 12, "Visible"));
  EXPECT_EQ(wide.cmbNumLines->currentText(), u("12 Visible"));
  EXPECT_EQ(items(wide.cmbExtraLines), numbered(0, 8, "Extra"));
  EXPECT_EQ(wide.cmbExtraLines->currentText(), u("8 Extra"));
  EXPECT_EQ(wide.lblTotal->text(), u("= 20 Total Players"));
  // The list already ends at 12, so the room freed by the playlist player adds nothing.
  wide.chkPlaylist->click();
  EXPECT_EQ(items(wide.cmbNumLines), numbered(3, 12, "Visible"));
}

// The first two devices have different ids, but both sit on card 0 (hw:0,0 and hw:0,1). Since they
// are also the opening choice, the wizard has to compare cards, not ids.
TEST_F(Wizard, OneCardTwiceKeepsTheSoundPage) {
  frmWizard w(nullptr, [] {
    return devices({"ALSA: PCH Analog (hw:0,0)", "ALSA: PCH Digital (hw:0,1)", "ALSA: USB (hw:1,0)"});
  });
  next(w, 2);
  ASSERT_EQ(w.page(), 1);
  ASSERT_TRUE(w.chkUseSecondary->isChecked());
  // Refused: one box appears and the page stays.
  next(w);
  EXPECT_EQ(w.page(), 1);
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Audio Device Selection Error");
  EXPECT_EQ(shelltest::boxes()[0].text,
            "You must choose two different sound cards for the Preview function. Please change "
            "one of your sound devices, or uncheck \"Enable Secondary Device\"");
  // hw:1,0 is on another card, so the same click now goes through.
  w.cmbSec->setCurrentIndex(2);
  next(w);
  EXPECT_EQ(w.page(), 2);
  // Without the preview device the same card is no question.
  w.cmdBack->click();
  // Picks the very device the primary uses, which is accepted once the preview is off.
  w.cmbSec->setCurrentIndex(0);
  w.chkUseSecondary->click();
  EXPECT_EQ(w.optionsCopy().PreviewDeviceEnabled, 0);
  EXPECT_FALSE(w.cmbSec->isEnabled());
  next(w);
  EXPECT_EQ(w.page(), 2);
}

TEST_F(Wizard, OnlyFinishClosesIt) {
  frmWizard w(nullptr, [] { return devices({"ALSA: A"}); });
  w.show();
  // Tries both ways out on each page, closing the window and Escape. The last page gets no further
  // click, because there the button would finish the wizard.
  for (int page = -1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(w.page(), page);
    w.close();
    w.reject();  // Escape
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.finished());
    if (page < 3) next(w);
  }
  EXPECT_EQ(w.cmdNext->text(), u("Fi&nish"));
  EXPECT_TRUE(w.cmdBack->isEnabled());
  w.cmdBack->click();
  EXPECT_EQ(w.page(), 2);
  EXPECT_EQ(w.cmdNext->text(), u("&Next >>"));
  // Two clicks, because the step back left the wizard on page 2: one returns to page 3, the other
  // finishes.
  next(w, 2);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.finished());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(Wizard, SummaryOfTheChoices) {
  frmWizard w(nullptr, [] { return devices({"ALSA: A (hw:0,0)", "ALSA: B (hw:1,0)"}); });
  next(w, 3);
  // Both options start ticked, so these clicks turn them off. Gain control then gets a "Not Using"
  // line, while the disk option simply has no line.
  w.chkAGC->click();
  w.chkKeepSpinning->click();
  next(w);
  EXPECT_EQ(w.txtSummary->toPlainText(),
            u("Summary of Options: \n\n     Player Lines:\t7\n\n     * Not Using Automatic Gain "
              "Control\n\n     Primary Sound Card: \n          ALSA: A (hw:0,0) (name)\n\n     "
              "Secondary Sound Card: \n          ALSA: B (hw:1,0) (name)"));
  EXPECT_TRUE(w.txtSummary->isReadOnly());
  // Going back and forward again must build the summary anew, or it would still show the earlier
  // choices.
  w.cmdBack->click();
  w.chkAGC->click();
  w.chkKeepSpinning->click();
  next(w);
  EXPECT_TRUE(w.txtSummary->toPlainText().contains(
      u("\n     * Using Automatic Gain Control\n     * Keep Hard Disks Spinning\n\n")));
}

TEST_F(Wizard, FinishWritesTheOptionsAndItsSettingsOnly) {
  // With no card reported, this stored id is the one device the wizard can list, and Finish must
  // write it back unchanged.
  m::SaveSetting(u("Settings"), u("Audio Device Pri"), u("null"));
  struct Case {
    bool integrated, playlist, keepSpinning;
    const char *mainWindow, *posPlaylist, *keep;
  } cases[] = {{false, true, true, "0", "0", "1"}, {true, false, false, "2", "2", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainWindow);
    m::Options = {};
    zel::app::resetToDefaults(m::Options, 7);
    // Taken anew in each pass, since the settings written by the first pass are still in the file
    // during the second.
    const auto before = settingsIni(data);
    frmWizard w(nullptr, [] { return Devices{}; });  // a machine without a sound card
    if (c.integrated) w.optWindowType[0]->click();
    if (!c.playlist) w.chkPlaylist->click();
    if (!c.keepSpinning) w.chkKeepSpinning->click();
    // The option starts ticked, so one click turns it off, and a 0 is expected in the record.
    w.chkAGC->click();
    next(w, 5);
    ASSERT_TRUE(w.finished());

    const std::string stored = zeltest::readFile(data + "/Settings/Data/zelpopt.dat");
    ASSERT_EQ(stored.size(), 884u);
    // Reads a four-byte integer at a byte offset of the stored record. The copy avoids reading
    // through a pointer that may not be aligned. The offsets are part of the file's layout, so
    // moving a field in the options breaks these checks.
    auto field = [&](size_t off) {
      int32_t v;
      std::memcpy(&v, stored.data() + off, 4);
      return v;
    };
    // 10 is the usual 7 plus the three lines gained without the playlist player.
    EXPECT_EQ(field(44), c.playlist ? 7 : 10);  // VisibleLines
    EXPECT_EQ(field(208), 2);                   // ExtraLines
    EXPECT_EQ(field(180), c.playlist ? 1 : 0);  // PlaylistPlayerShown
    EXPECT_EQ(field(72), 0);                    // AgcMode, ticked off
    EXPECT_EQ(field(16), 0);                    // PreviewDeviceEnabled: one device
    // The running program's options must match the file, so the choices count without a reload.
    EXPECT_EQ(m::Options.VisibleLines, field(44));

    auto after = settingsIni(data);
    EXPECT_EQ(after["Audio Device Pri"], "null");
    EXPECT_EQ(after["Audio Device Sec"], "none") << "one device: no preview";
    EXPECT_EQ(after["Separate Windows"], c.integrated ? "0" : "1");
    EXPECT_EQ(after["Main Window"], c.mainWindow);
    EXPECT_EQ(after["Interface - Pos Playlist"], c.posPlaylist);
    EXPECT_EQ(after["Search Keep Disks Spinning"], c.keep);
    // Nothing else changed.
    const std::set<std::string> ours = {"Audio Device Pri", "Audio Device Sec", "Separate Windows",
                                        "Main Window", "Interface - Pos Playlist",
                                        "Search Keep Disks Spinning"};
    for (const auto& [k, v] : after) {
      if (ours.count(k)) continue;
      EXPECT_EQ(before.count(k) ? before.at(k) : "<none>", v) << k;
    }
  }
}
