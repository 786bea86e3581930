// The line display templates dialog and the outside app's trigger settings; the latter against
// the media player double on a bus daemon of the test's own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>

#include "app/lines/frmfiledisplay.h"
#include "app/lines/frmtriggersettings.h"
#include "app/lines/linemenus.h"
#include "engine/devices/externalapp.h"
#include "platform/core/text.h"
#include "tests/app/lines/linestest.h"

namespace {

using namespace linestest;
using zel::app::frmFileDisplay;
using zel::app::frmTriggerSettings;

// Fills a template row the way the records keep it: 20 bytes padded with spaces and no terminating
// zero. "Tag 0" becomes those 5 characters and 15 spaces. The copy length comes from the text
// alone, so the text must fit in 20 bytes.
void setField(char (&f)[20], const char* text) {
  std::memset(f, ' ', sizeof f);
  std::memcpy(f, text, std::strlen(text));
}
// Takes the length from the array, since no terminator marks the end. The padding therefore takes
// part in every comparison.
std::string fieldOf(const char (&f)[20]) { return std::string(f, sizeof f); }

// Fixture for the templates dialog. The dialog reads its rows from m::templateWorkCopy and writes
// them back there on OK, so seeding that record sets the input and reading it checks the output.
class FileDisplayTest : public LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    m::TemplateWorkCopyRecord& w = m::templateWorkCopy;
    for (int i = 0; i < 4; ++i) {
      setField(w.tag[i], ("Tag " + std::to_string(i)).c_str());
      setField(w.noTag[i], ("No " + std::to_string(i)).c_str());
    }
    // The tests edit no box for this row. It is seeded so that a test can see it survive OK
    // unchanged.
    setField(w.playlistTag, "%A - %T");
    // Starts switched on, so that one click on the box is a change to off.
    zelSetRegInt("Show Singer", 1);
  }
};

TEST_F(FileDisplayTest, OkWaitsForAChangeAndStoresPaddedRowsShownTrimmed) {
  frmFileDisplay f(nullptr);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("File Display Options"));
  EXPECT_EQ(f.txtID3Format[2]->text(), QStringLiteral("Tag 2"));
  EXPECT_EQ(f.txtFormat[3]->text(), QStringLiteral("No 3"));
  // OK stays disabled until something differs from the loaded values, which is why the tests edit
  // a box before they click it.
  EXPECT_FALSE(f.cmdOK->isEnabled());
  EXPECT_TRUE(f.txtSpecs->isReadOnly());
  EXPECT_TRUE(f.txtSpecs->toPlainText().startsWith(QStringLiteral("%X\tLine Number\n%A\t")));
  // A change in a no-tag box is enough.
  f.txtFormat[1]->setText(QStringLiteral("%D1"));
  EXPECT_TRUE(f.cmdOK->isEnabled());
  EXPECT_TRUE(f.cmdOK->isDefault());
  // Sixteen characters fill a row to its typing limit, yet the stored field is 20 bytes, so four
  // spaces of padding must follow.
  f.txtID3Format[0]->setText(QStringLiteral("1234567890123456"));
  f.txtID3Format[3]->clear();
  f.cmdOK->click();
  EXPECT_EQ(m::templatesAccepted, 1);
  const m::TemplateWorkCopyRecord& w = m::templateWorkCopy;
  EXPECT_EQ(fieldOf(w.tag[0]), "1234567890123456    ");
  EXPECT_EQ(fieldOf(w.noTag[1]), "%D1                 ");
  EXPECT_EQ(fieldOf(w.tag[3]), std::string(20, ' ')) << "an emptied row stores spaces";
  EXPECT_EQ(fieldOf(w.playlistTag), "%A - %T             ") << "passes through";
  // A second dialog loads what the first one stored. This shows the trimming: 16 characters and 4
  // spaces come back as 16 characters, and 20 spaces come back as an empty box.
  frmFileDisplay again(nullptr);
  EXPECT_EQ(again.txtID3Format[0]->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(again.txtID3Format[3]->text(), QString());
}

TEST_F(FileDisplayTest, CancelWritesNothingAndTheSingerChoiceAloneCanBeConfirmed) {
  {
    frmFileDisplay f(nullptr);
    f.txtID3Format[0]->setText(QStringLiteral("changed"));
    // The click changes the box but not the setting, which is written on OK. Cancel therefore
    // leaves the stored 1 in place.
    f.chkShowSinger->click();
    f.cmdCancel->click();
    EXPECT_EQ(m::templatesAccepted, 0);
    EXPECT_EQ(fieldOf(m::templateWorkCopy.tag[0]), "Tag 0               ");
    EXPECT_EQ(zelGetRegInt("Show Singer", 1), 1);
  }
  frmFileDisplay f(nullptr);
  f.chkShowSinger->click();
  EXPECT_FALSE(f.chkSingerCDG->isEnabled());
  EXPECT_TRUE(f.cmdOK->isEnabled());
  f.cmdOK->click();
  // The fallback is 1, so a 0 here can only come from a value that OK really stored.
  EXPECT_EQ(zelGetRegInt("Show Singer", 1), 0);
}

// Two limits apply in turn: 16 characters first, then 20 bytes of UTF-8. The byte cut falls
// between characters, and spaces fill what is left.
TEST_F(FileDisplayTest, ARowHoldsSixteenCharactersAndTwentyBytesCutAtWholeCharacters) {
  struct Case {
    QString typed;
    std::string stored;
  };
  // 16 characters take 32 bytes, so the byte limit decides: 10 characters fill the 20 bytes
  // exactly.
  const QString e2 = QString(16, QChar(0xE9));    // 2 bytes each
  // 16 characters take 48 bytes. Six of them use 18 bytes and a seventh would need 21, so two
  // spaces fill the row.
  const QString e3 = QString(16, QChar(0x20AC));  // 3 bytes each
  // In the last case the character outside the basic plane counts as one although QString holds it
  // as two units. With "ab" and 13 of the 17 x it makes 16 characters, or 2 + 4 + 13 = 19 bytes,
  // and one space completes the row.
  for (const Case& c : {Case{e2, QString(10, QChar(0xE9)).toStdString()},
                        Case{e3, QString(6, QChar(0x20AC)).toStdString() + "  "},
                        Case{QStringLiteral("%T !"), "%T !" + std::string(16, ' ')},
                        Case{QStringLiteral("ab") + QString::fromUcs4(U"\U0001F3A4") + QString(17, u'x'),
                             "ab\xF0\x9F\x8E\xA4" "xxxxxxxxxxxxx" " "}}) {
    frmFileDisplay f(nullptr);
    f.txtID3Format[1]->setText(c.typed);
    f.cmdOK->click();
    EXPECT_EQ(fieldOf(m::templateWorkCopy.tag[1]), c.stored);
  }
}

TEST_F(FileDisplayTest, NewTemplatesReachEveryDeckThroughTheDecksMenu) {
  zel::app::installDeckMenus();
  ctlLine& a = decks->add();
  ctlLine& b = decks->add();
  ASSERT_TRUE(load(a, writeWav(dir.file("One Song.wav"), 1.0)));
  ASSERT_TRUE(load(b, writeWav(dir.file("Two Song.wav"), 1.0)));
  // Queued before the menu click, because the checks follow that click directly: the dialog has to
  // be filled in and confirmed from the event loop that runs while the click is being handled.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<frmFileDisplay*>(w)) {
        // The edit comes before the click on OK, which is disabled while nothing has changed.
        f->txtID3Format[0]->setText(QStringLiteral("Deck %X!"));
        f->cmdOK->click();
      }
  });
  a.mnuDisplay_Click();
  EXPECT_EQ(std::string(m::Options.TagDisplayLines[0], 20), "Deck %X!            ");
  EXPECT_EQ(a.displayLines[0], QStringLiteral("Deck 1!"));
  // Deck b was not the one whose menu was used. %X gives the deck's number plus one, so the deck
  // numbered 1 shows 2.
  EXPECT_EQ(b.displayLines[0], QStringLiteral("Deck 2!"));
  // The accepted flag is used up by the menu handler, so an old OK can't be taken for a new one.
  EXPECT_EQ(m::templatesAccepted, 0);
}

// --- the outside app's settings ---

// A bus daemon of the test's own, and media player doubles on it.
class PrivateBus {
 public:
  // Starts the daemon and reads its address and process id from its output. If the tool is missing
  // or either value can't be read, address_ stays empty and up() returns false.
  PrivateBus() {
    if (!zeltest::haveTool("dbus-daemon")) return;
    // With --fork the started command returns at once while the daemon runs on, so pclose does not
    // wait for the daemon to end.
    FILE* p = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!p) return;
    char line[512];
    if (std::fgets(line, sizeof line, p)) address_ = plat::trim(line);
    if (std::fgets(line, sizeof line, p)) daemon_ = std::atoi(line);
    ::pclose(p);
    // Without a process id the daemon could not be stopped later, so the bus counts as not
    // started.
    if (daemon_ <= 0) address_.clear();
  }
  // Players go first, while their bus still exists. The test on daemon_ matters because kill with
  // -1 would signal every process the user may signal.
  ~PrivateBus() {
    stopPlayers();
    if (daemon_ > 0) ::kill(daemon_, SIGTERM);
  }
  // Each player is a direct child, so waitpid collects it and leaves no zombie. Clearing the list
  // keeps a second call from signalling ids that may by then belong to other processes.
  void stopPlayers() {
    for (pid_t c : players_) {
      ::kill(c, SIGTERM);
      ::waitpid(c, nullptr, 0);
    }
    players_.clear();
  }
  bool up() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // Starts a player double on this bus and returns true once its log contains "ready". It gives up
  // after 1000 polls of 5 ms, about 5 seconds.
  bool startPlayer(const std::vector<std::string>& args, const std::string& log) {
    std::string prog = std::string(ZEL_BIN_DIR) + "/mpris_double";
    std::vector<std::string> argv{prog};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    // These pointers refer into the strings of argv, so argv must stay unchanged until the child
    // has called execve.
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    std::string envBus = "DBUS_SESSION_BUS_ADDRESS=" + address_;
    // The child gets this one variable as its whole environment, so it can't pick up the desktop's
    // own session bus.
    char* env[] = {envBus.data(), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // The double's standard output becomes the log, which serves both as the ready signal and as
      // the record of the commands it received.
      if (fd >= 0) ::dup2(fd, 1);
      ::execve(prog.c_str(), av.data(), env);
      ::_exit(127);
    }
    if (pid < 0) return false;
    // Recorded before the wait, so that a player that never reports ready is still stopped at the
    // end.
    players_.push_back(pid);
    for (int i = 0; i < 1000; ++i) {
      if (zeltest::readFile(log).find("ready") != std::string::npos) return true;
      ::usleep(5000);
    }
    return false;
  }

 private:
  std::string address_;
  pid_t daemon_ = -1;
  std::vector<pid_t> players_;
};

// The decks' host, with the settings form open, as the main window has it.
class SettingsHost : public Decks {
 public:
  zel::app::TriggerSettingsWindow* triggerSettings() override { return form; }
  // Not owned here: the fixture holds the form and sets this pointer in open().
  zel::app::TriggerSettingsWindow* form = nullptr;
};

// Fixture that connects the settings form to a private bus and replaces the launch, the waiting
// and the host with versions the test controls.
class TriggerSettingsTest : public LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    // The base fixture's host is destroyed before its replacement is built, so the two don't exist
    // side by side.
    decks.reset();
    host = std::make_unique<SettingsHost>();
    zel::ExternalApp::global().resetForTesting();
    // Skipping here leaves out the test body, but TearDown still runs and must cope with a form
    // and an environment that were never set up.
    if (!bus.up()) GTEST_SKIP() << "no dbus-daemon";
    zel::ExternalApp::Environment env;
    std::shared_ptr<plat::MediaPlayerBus> real = plat::connectMediaPlayerBus(bus.address());
    env.bus = [real] { return real; };
    // Stands in for opening the app's address: it records the address and starts a player. Without
    // --playing that player begins stopped, which the launch test relies on.
    env.openUrl = [this](const std::string& url) {
      opened.push_back(url);
      return bus.startPlayer({"--name", "spotify", "--artist", "Band", "--title", "Song"}, dir.file("launched.txt"));
    };
    // Handles pending events instead of sleeping, so waits in the engine pass quickly and the form
    // stays alive meanwhile.
    env.sleep = [](std::chrono::milliseconds) { QCoreApplication::processEvents(); };
    zel::ExternalApp::global().setEnvironmentForTesting(env);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), QString());
    zelSetRegInt("External App Enabled", 1);
    m::Options.ExtAppBackupTrigger = 1;
  }
  void TearDown() override {
    form.reset();
    zel::ExternalApp::global().resetForTesting();
    host.reset();
    LinesTest::TearDown();
  }
  // Builds the form on demand, because it reads the settings while it is constructed. A test must
  // therefore store its settings before it calls this.
  frmTriggerSettings& open() {
    form = std::make_unique<frmTriggerSettings>(nullptr);
    host->form = form.get();
    // Runs the launch work directly on the calling thread, so its effects are there when the click
    // returns.
    form->runLaunch = [](std::function<void()> work) { work(); };
    return *form;
  }
  bool captionIs(const QString& text, int ms = 5000) {
    return waitUntil([&] { return form->lblWindowCaption->text() == text; }, ms);
  }

  // Declared first and so destroyed last among these members: the players and the daemon outlive
  // the form and the host.
  PrivateBus bus;
  std::unique_ptr<SettingsHost> host;
  std::unique_ptr<frmTriggerSettings> form;
  std::vector<std::string> opened;
};

TEST_F(TriggerSettingsTest, ShowsThePlayersTitleAndStateAndTogglesIt) {
  const std::string log = dir.file("player.txt");
  ASSERT_TRUE(bus.startPlayer({"--name", "spotify", "--playing", "--artist", "Band", "--title", "Song"}, log));
  frmTriggerSettings& f = open();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("External App Trigger Settings"));
  EXPECT_EQ(f.cmbExternal->currentIndex(), 0) << "an empty stored name is the first app";
  EXPECT_EQ(m::TriggerSettingsOpen, 1);
  ASSERT_TRUE(captionIs(QStringLiteral("Band - Song")));
  EXPECT_EQ(f.lblExtStat->text(), QStringLiteral("External App Status: Playing"));
  // isVisibleTo asks whether the widget would show if its window did. The form is never shown
  // here, so isVisible would be false for every control.
  EXPECT_TRUE(f.cmdTest->isVisibleTo(&f) && f.cmdTest->isEnabled());
  EXPECT_FALSE(f.cmdLaunch->isVisibleTo(&f));
  EXPECT_FALSE(f.chkUseVKPlayPause->isVisibleTo(&f)) << "no key method to choose";
  f.cmdTest->click();
  ASSERT_TRUE(waitUntil([&] { return f.lblExtStat->text() == QStringLiteral("External App Status: Sent Command..."); }));
  // The log proves that the command reached the player and that the status text was not all that
  // changed.
  EXPECT_NE(zeltest::readFile(log).find("PlayPause"), std::string::npos);
  ASSERT_TRUE(waitUntil(
      [&] { return f.lblExtStat->text() == QStringLiteral("External App Status: Paused/Stopped"); }, 3000))
      << "the next poll reads the new state";
}

TEST_F(TriggerSettingsTest, AMissingAppOffersLaunchAndTheLaunchFindsIt) {
  frmTriggerSettings& f = open();
  ASSERT_TRUE(captionIs(QStringLiteral("[App Window Not Found]")));
  EXPECT_EQ(f.lblExtStat->text(), QStringLiteral("External App Status: Not Running"));
  EXPECT_TRUE(f.cmdLaunch->isVisibleTo(&f));
  EXPECT_FALSE(f.cmdTest->isVisibleTo(&f));
  EXPECT_TRUE(f.imgBad->isVisibleTo(&f));
  f.cmdLaunch->click();
  EXPECT_EQ(opened, std::vector<std::string>{"spotify:"});
  EXPECT_FALSE(f.isEnabled()) << "while the launch runs";
  // The launch ran inside the click, but the form is enabled again later from the event loop, so
  // the test has to wait for it.
  ASSERT_TRUE(waitUntil([&] { return f.isEnabled(); }));
  // The tag marks a finished launch for the next poll, which clears it, as checked below.
  EXPECT_EQ(f.tmrCheckTag, QStringLiteral("fg"));
  ASSERT_TRUE(captionIs(QStringLiteral("Band - Song")));
  EXPECT_EQ(f.lblExtStat->text(), QStringLiteral("External App Status: Paused/Stopped"));
  EXPECT_TRUE(f.tmrCheckTag.isEmpty()) << "the poll after the launch brought the program back";
  EXPECT_TRUE(shelltest::boxes().empty());
}

TEST_F(TriggerSettingsTest, TheFeatureOffShowsOnlyTheExplanation) {
  zelSetRegInt("External App Enabled", 0);
  // 5 modulo 3 is 2, so the third button is the one expected.
  m::Options.ExtAppBackupTrigger = 5;
  frmTriggerSettings& f = open();
  EXPECT_TRUE(f.lblExplain->isVisibleTo(&f));
  EXPECT_FALSE(f.lblWindowCaption->isVisibleTo(&f));
  EXPECT_FALSE(f.cmbExternal->isEnabled());
  EXPECT_FALSE(f.cmdTest->isEnabled());
  EXPECT_FALSE(f.cmdLaunch->isVisibleTo(&f));
  EXPECT_TRUE(f.opBackupTrigger[2]->isChecked()) << "the backup mode modulo 3";
}

TEST_F(TriggerSettingsTest, WhatIsSavedAndWhen) {
  zelSetRegInt("External App Enabled", 0);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), QStringLiteral("pandora.exe"));
  m::Options.ExtAppAutoPause = 1;
  frmTriggerSettings& f = open();
  EXPECT_EQ(f.cmbExternal->currentIndex(), 1);
  EXPECT_EQ(zelGetRegInt("External App Enabled", 0), 0) << "nothing saved while loading";
  f.cmbExternal->setCurrentIndex(0);
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), QString()),
            QStringLiteral("pandora.exe"))
      << "the app choice is kept with the enable box or at the close";
  // Switching the feature on stores the enable flag and the app chosen above together, so index 0
  // now replaces the stored name.
  f.chkExternal->click();
  EXPECT_EQ(zelGetRegInt("External App Enabled", 0), 1);
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), QString()),
            QStringLiteral("spotify.exe"));
  ASSERT_TRUE(captionIs(QStringLiteral("[App Window Not Found]")));
  f.chkAutoStop->click();
  EXPECT_EQ(m::Options.ExtAppAutoPause, 0);
  f.opBackupTrigger[2]->click();
  EXPECT_EQ(m::Options.ExtAppBackupTrigger, 2);
  // Off and on again, so that the value checked after the close is 1 and each direction is stored
  // at once.
  f.chkExternal->click();
  EXPECT_EQ(zelGetRegInt("External App Enabled", 1), 0);
  f.chkExternal->click();
  f.Command1->click();
  EXPECT_EQ(m::TriggerSettingsOpen, 0);
  EXPECT_EQ(zelGetRegInt("External App Enabled", 0), 1);
  // Zeroed first and then read back from the stored block, so the checks see what was saved and
  // not the options in memory. The 2 must come from the click above, since SetUp put 1 there.
  EngineOptions stored{};
  ASSERT_GT(zelGetReg(u"Data", u"zelpopt", &stored, sizeof stored), 0);
  EXPECT_EQ(stored.ExtAppBackupTrigger, 2);
  EXPECT_EQ(stored.ExtAppAutoPause, 0);
}

}  // namespace
