// The main window's start-up and its staged finish, and its close with the shut-down, against an
// engine that records its calls.
#include <gtest/gtest.h>

#include <QLabel>
#include <csignal>

#include "app/karaoke/ctlkaraoke.h"
#include "app/karaoke/frmcdg.h"
#include "app/karaoke/karaokeseams.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/frmstartup.h"
#include "app/shell/sessionend.h"
#include "platform/core/fileio.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using maintest::calls;
using maintest::countOf;
using maintest::indexOf;
using zel::app::frmMain;
using zel::app::frmStartup;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// As a base of the fixture it runs before the members are built, so the engine and its data
// directory are there when the window is made. data is the directory the tests put singers.dat in.
struct AppFirst {
  AppFirst() {
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    plat::makeDirectories(data);
  }
  std::string data;
};

class FakeKaraoke : public QWidget, public zel::app::KaraokePreview {
 public:
  QWidget* widget() override { return this; }
  void DoInit() override { maintest::record("karaoke.DoInit"); }
  ZelWindow pHwnd() override { return 0; }
};

// One class plays both separate windows, and the name decides which: "search" hands out the list
// panel, "karaoke" the preview, and the other getter returns null. It is a window of its own but a
// child of owner, which deletes it.
class FakeSeparate : public QWidget, public zel::app::SeparateWindow {
 public:
  explicit FakeSeparate(QWidget* owner, std::string name)
      : QWidget(owner, Qt::Window), name_(std::move(name)), panel(nullptr, name_) {}
  QWidget* widget() override { return this; }
  void SavePos() override { maintest::record(name_ + ".SavePos"); }
  zel::app::ListPanel* searchPanel() override { return name_ == "search" ? &panel : nullptr; }
  zel::app::KaraokePreview* karaokePanel() override { return name_ == "karaoke" ? &karaoke : nullptr; }
  // Must stay above panel, which is constructed from it; members are built in the order they are
  // declared. The panel then logs under the window's name, as in "search.DoInit".
  std::string name_;
  maintest::FakePanel panel;
  FakeKaraoke karaoke;
};

class MainStartTest : public ::testing::Test, protected AppFirst {
 protected:
  void SetUp() override {
    maintest::defaultOptions();
    // Settings are stored and outlive a test, so those that steer a start get plain values here: a
    // clean last run, a run count that is not the first, one window, and the playlist player's
    // usual place.
    for (auto [key, value] : {std::pair{"Running", "0"}, std::pair{"Run Count", "3"},
                              std::pair{"Separate Windows", "0"}, std::pair{"Interface - Pos Playlist", "0"}})
      m::SaveSetting(u("Settings"), u(key), u(value));
    m::NoReopenFiles = 0;
    m::NoBackgroundIndex = 0;
    m::FirstRun = 0;
    m::ShuttingDown = 0;
    m::ListLoaded = {};
    m::SingersLoaded = 0;
    zeltest::writeFile(data + "/singers.dat", "");  // no import offered unless a test asks
    w = std::make_unique<frmMain>(engine);
    // Reads the member at the time of the call, so a test can still change devices after SetUp and
    // before Form_Load.
    w->soundDeviceCount = [this] { return devices; };
    w->dialogs.wizard = [] { maintest::record("wizard"); };
    // Stands for the user's answer. It notes what the splash says while the dialog is up, then
    // writes the test's two choices into the globals that the rest of the start reads.
    w->dialogs.crash = [this] {
      maintest::record("crash");
      statusAtCrash = frmStartup::instance() ? frmStartup::instance()->lblStatus->text() : QString();
      m::NoReopenFiles = crashNoReopen;
      m::NoBackgroundIndex = crashNoIndex;
    };
    w->dialogs.importWindow = [] { maintest::record("import"); };
    // The log is cleared last, so the index 0 that tests look for is the first call of Form_Load
    // and not one made while the window was built.
    calls().clear();
  }
  // The window goes first, while the splash and the global hooks still stand. Deleting the splash
  // is harmless when there is none, as deleting null does nothing.
  void TearDown() override {
    w.reset();
    delete frmStartup::instance();
    m::MainWindowLoaded = 0;
    m::ShuttingDown = 0;
    m::Panels = {};
    m::SetMonitorSource(nullptr);
    plat::removeFile(data + "/singers.dat");
  }
  // Runs the staged finish to its end.
  void finishStart() {
    // Twelve stages and one more tick that ends the start, as StagedFinish walks through them.
    // Calling the handler directly spares the test the 200 ms between ticks.
    for (int i = 0; i < 13; ++i) w->tmrSkinReload_Timer();
  }

  maintest::FakeForms forms;
  // Declared before w, so it is built before the window that gets it and destroyed after it.
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
  int devices = 2;
  int crashNoReopen = 0, crashNoIndex = 0;
  QString statusAtCrash;
};

}  // namespace

TEST_F(MainStartTest, OptionsFirstThenTheRest) {
  // load is what the engine answers when asked for the options: -1 brings the wizard and counts as
  // a first run, -2 resets them with a notice, 0 keeps the stored record.
  struct Case {
    int32_t load;
    bool wizard, notice;
  } cases[] = {{-1, true, false}, {-2, false, true}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    shelltest::RecordedBoxes boxes;
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [] { return 2; };
    w->dialogs.wizard = [] { maintest::record("wizard"); };
    calls().clear();
    engine.loadResult = c.load;
    m::FirstRun = 0;
    m::Options.VisibleLines = 4;  // a stored record: kept unless it was reset
    ASSERT_TRUE(w->Form_Load());
    // No engine call comes before the options load with this window as the message target.
    EXPECT_EQ(indexOf("loadOptions"), 0);
    EXPECT_EQ(indexOf("wizard") >= 0, c.wizard);
    // For a result other than 0 the save must be the second call, right after the load. For 0 the
    // test demands the opposite, that the second call is not a save.
    EXPECT_EQ(c.load != 0, indexOf("saveOptions") == 1);  // defaults stored at once
    EXPECT_EQ(m::FirstRun, c.wizard ? 1 : 0);
    // The 4 set above survives a good load; in the other two cases it gives way to the default of
    // 7.
    EXPECT_EQ(m::Options.VisibleLines, c.load == 0 ? 4 : 7);
    bool notice = false;
    for (const shelltest::Box& b : shelltest::boxes())
      notice |= b.title == "Quintaro Studio: Options Reset to Defaults";
    EXPECT_EQ(notice, c.notice);
    // The rest in its order.
    std::vector<int> order;
    // The position of each call in the log, -1 for one that never came. Sorted positions alone
    // would not be enough, since a missing first call would still sort to the front; the count of
    // -1 below rules that out.
    for (const char* name : {"loadOptions", "setBestMatch", "setHScrollProc", "startAudio",
                             "setSBProc 0", "setSBProc 1", "loadCompressorPlugins", "mixer.Init",
                             "panel.DoInit", "kSettingsChanged", "panel.UpdateList 1", "deck0.Init 0",
                             "findExtProg 4"})
      order.push_back(indexOf(name));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::count(order.begin(), order.end(), -1), 0);
    EXPECT_EQ(countOf("vidInitialize"), 0);  // no karaoke windows: the stored video settings stay
    EXPECT_EQ(countOf("setMainVol"), 0) << "the mixer panel sends the master levels";
    EXPECT_TRUE(w->dispatch().installed());
    EXPECT_EQ(m::MainWindowLoaded, 1);
    EXPECT_EQ(w->meLoading, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isEnabled());
    // Set while the program runs. It stays at 1 if the program dies, and that is how the next
    // start knows to show the crash dialog.
    EXPECT_EQ(zelGetRegInt("Running", 0), 1);
    EXPECT_EQ(m::SearchPanel, forms.panel);
    EXPECT_EQ(m::SearchHost, w.get());
  }
}

TEST_F(MainStartTest, RunCountAndDevices) {
  m::SaveSetting(u("Settings"), u("Run Count"), u("abc"));
  // With a single sound device there is nothing to preview on, so the option is switched off
  // although it was stored as on. The second half of the test shows it kept with two devices.
  m::Options.PreviewDeviceEnabled = 1;
  devices = 1;
  ASSERT_TRUE(w->Form_Load());
  EXPECT_EQ(m::FirstRun, 1);  // no number counts as 0
  EXPECT_EQ(m::GetSetting(u("Settings"), u("Run Count"), {}), u("1"));
  EXPECT_EQ(m::Options.PreviewDeviceEnabled, 0);
  EXPECT_EQ(m::Options.EqBandMeters, 1);

  w = std::make_unique<frmMain>(engine);
  devices = 2;
  w->soundDeviceCount = [this] { return devices; };
  m::FirstRun = 0;
  m::Options.PreviewDeviceEnabled = 1;
  // Stored values out of range are corrected during the load: 40 lines become 7, trigger mode 3
  // becomes 2, and -3 becomes -1.
  m::Options.VisibleLines = 40;
  m::Options.DefaultTriggerMode = 3;
  m::Options.SmallerPreview = -3;
  ASSERT_TRUE(w->Form_Load());
  EXPECT_EQ(m::FirstRun, 0);
  // The first start wrote 1 over the unreadable "abc"; this one counts on to 2 and is no longer a
  // first run.
  EXPECT_EQ(m::GetSetting(u("Settings"), u("Run Count"), {}), u("2"));
  EXPECT_EQ(m::Options.PreviewDeviceEnabled, 1);
  EXPECT_EQ(m::Options.VisibleLines, 7);
  EXPECT_EQ(m::Options.DefaultTriggerMode, 2);
  EXPECT_EQ(m::Options.SmallerPreview, -1);
}

TEST_F(MainStartTest, MachinesTheProgramCannotRunOn) {
  // The two heights lie on either side of the limit: 739 is refused and 740 runs. One sound device
  // is enough.
  struct Case {
    int devices, height;
    bool runs;
    const char* title;
  } cases[] = {
      {0, 1080, false, "Quintaro Studio: Zel Initialization Error"},
      {1, 739, false, "Quintaro Studio: Resolution Too Low (or Scaling Too High)"},
      {1, 740, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    shelltest::RecordedBoxes boxes;
    // The height is captured by value because the source stays installed until TearDown, long
    // after this pass of the loop has ended.
    m::SetMonitorSource([h = c.height] {
      m::MonitorEntry e;
      e.right = 1920;
      e.bottom = h;
      e.primary = 1;
      return std::vector<m::MonitorEntry>{e};
    });
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [n = c.devices] { return n; };
    calls().clear();
    EXPECT_EQ(w->Form_Load(), c.runs);
    EXPECT_EQ(w->ended(), !c.runs);
    if (c.runs) continue;
    // The program ends before it touches the options, with no shut-down.
    EXPECT_EQ(calls(), (std::vector<std::string>{"exitWithFailure"})) << "a failed start: exit code 1";
    ASSERT_EQ(shelltest::boxes().size(), 1u);
    EXPECT_EQ(shelltest::boxes()[0].title, c.title);
    EXPECT_EQ(shelltest::boxes()[0].text.find("Windows"), std::string::npos);
    if (c.devices == 0) {
      EXPECT_EQ(shelltest::boxes()[0].text,
                "Zel Requires a Sound Card to function.\r\nThe system reports that no audio devices are "
                "present. Please install a supported Sound Card and try again.");
    }
  }
}

TEST_F(MainStartTest, ImportOffer) {
  // SetUp put an empty singers file there to keep the offer away; without it the start looks for
  // something to import.
  plat::removeFile(data + "/singers.dat");
  struct Case {
    // probe is what importDone reports: 1 for singers found, 0 for none. answer is the button each
    // box gets: Yes opens the import, No goes on without it, Cancel ends the start.
    int32_t probe, answer;
    bool asked, imports, runs;
  } cases[] = {
      {0, kZelIdYes, false, false, true},  // nothing to import
      {1, kZelIdYes, true, true, true},
      {1, kZelIdNo, true, false, true},
      {1, kZelIdCancel, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.probe) + " " + std::to_string(c.answer));
    shelltest::RecordedBoxes boxes(c.answer);
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [] { return 2; };
    w->dialogs.importWindow = [] { maintest::record("import"); };
    calls().clear();
    engine.importDoneResult = c.probe;
    EXPECT_EQ(w->Form_Load(), c.runs);
    EXPECT_EQ(countOf("importFrom8x 1"), 1);
    EXPECT_EQ(shelltest::boxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Import Saved Singers");
    }
    EXPECT_EQ(countOf("import"), c.imports ? 1 : 0);
    // Cancel ends the program before audio starts.
    EXPECT_EQ(countOf("startAudio"), c.runs ? 1 : 0);
  }
  // A look that never answers is given up after its limit, and the start goes on.
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  // With -1 the look never finishes. The start asks again until 60 ms are over, hence at least two
  // importDone calls, and then carries on to the audio without a box.
  w->importProbeLimitMs = 60;
  calls().clear();
  engine.importDoneResult = -1;
  EXPECT_TRUE(w->Form_Load());
  EXPECT_GE(countOf("importDone"), 2);
  EXPECT_EQ(countOf("startAudio"), 1);
  // With a singers file, no look at all.
  zeltest::writeFile(data + "/singers.dat", "");
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  calls().clear();
  EXPECT_TRUE(w->Form_Load());
  EXPECT_EQ(countOf("importFrom8x 1"), 0);
}

TEST_F(MainStartTest, CrashDialogAfterAnUncleanEnd) {
  // A 1 left over from the last run means that it did not end properly.
  m::SaveSetting(u("Settings"), u("Running"), u("1"));
  crashNoReopen = 1;
  crashNoIndex = 1;
  m::Options.IndexId3 = 1;
  ASSERT_TRUE(w->Form_Load());
  EXPECT_EQ(countOf("crash"), 1);
  // By the time the dialog opens, the splash must have moved on from this text, or it would claim
  // that settings are loading while the program waits for the user.
  EXPECT_NE(statusAtCrash, u("Loading Settings..."));
  EXPECT_LT(indexOf("crash"), indexOf("startAudio"));
  // The choice not to index in the background also switches off IndexId3, which the test had
  // turned on.
  EXPECT_EQ(m::Options.IndexId3, 0);
  // Not re-opening the last files: the lines start empty.
  EXPECT_EQ(countOf("deck0.Init 1"), 1);
  EXPECT_EQ(countOf("deck0.Init 0"), 0);
  EXPECT_EQ(zelGetRegInt("Running", 0), 1);

  // A clean last run: no dialog.
  m::SaveSetting(u("Settings"), u("Running"), u("0"));
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  w->dialogs.crash = [] { maintest::record("crash"); };
  calls().clear();
  // The first start left this global at 1, and it would carry over into the second one.
  m::NoReopenFiles = 0;
  ASSERT_TRUE(w->Form_Load());
  EXPECT_EQ(countOf("crash"), 0);
}

// A logout, SIGTERM or SIGINT while a start-up dialog waits (the crash dialog here; the wizard,
// the import and the notices alike) ends the program and saves nothing: the settings stay as the
// last run left them, "Running" too, so the next start asks again.
TEST_F(MainStartTest, ASessionEndDuringTheStartSavesNothing) {
  m::SaveSetting(u("Settings"), u("Running"), u("1"));
  zelSetRegInt("Main Window Width", 19200);
  std::vector<std::string> atEnd;
  QString running;
  int32_t width = 0;
  // The session ends from inside Form_Load, at the point where a real dialog would be waiting. The
  // results are taken right here because the recording engine's dieNow returns, so Form_Load still
  // runs on after the dialog closes.
  w->dialogs.crash = [&] {
    calls().clear();
    w->SessionEnd();
    atEnd = calls();
    running = m::GetSetting(u("Settings"), u("Running"), {});
    width = zelGetRegInt("Main Window Width", 0);
  };
  w->Form_Load();
  // The argument is 0 here, where an orderly shut-down ends with "dieNow 1". It is the sole call,
  // so neither the audio nor the lists are touched.
  EXPECT_EQ(atEnd, std::vector<std::string>{"dieNow 0"});
  EXPECT_TRUE(w->ended());
  EXPECT_EQ(running, u("1"));
  EXPECT_EQ(width, 19200);
}

TEST_F(MainStartTest, SeparateWindowsUseTheirOwnPanels) {
  m::SaveSetting(u("Settings"), u("Separate Windows"), u("1"));
  auto& f = zel::app::formFactories();
  FakeSeparate* search = nullptr;
  f.separateSearch = [&](QWidget* owner) { return search = new FakeSeparate(owner, "search"); };
  f.separateKaraoke = [](QWidget* owner) { return new FakeSeparate(owner, "karaoke"); };
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  calls().clear();
  ASSERT_TRUE(w->Form_Load());
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(countOf("search.DoInit"), 1);
  EXPECT_EQ(countOf("karaoke.DoInit"), 1);
  EXPECT_EQ(countOf("panel.DoInit"), 0);
  EXPECT_EQ(m::SearchPanel, &search->panel);
  EXPECT_EQ(m::SearchHost, search);
  EXPECT_FALSE(search->isEnabled());
  // With the lists in a window of their own, nothing in the main window can grow downwards, so its
  // height is fixed.
  EXPECT_EQ(w->maxY, w->minY);
  // SetUp resets the stored setting but not this global, so the test puts both back itself.
  m::SeparateWindows = 0;
  m::SaveSetting(u("Settings"), u("Separate Windows"), u("0"));
}

// The karaoke windows' factories: the preview initialised, the windows handed to the engine, the
// output window placed and the layout loaded before the screen hears of the settings; at the
// close the output window goes before the screen is killed.
TEST_F(MainStartTest, KaraokeWindowsAtStartAndShutDown) {
  // The function tables are global and the lambdas below replace entries in them, so copies are
  // kept and put back at the end for the tests that follow.
  const zel::app::KaraokeCalls savedCalls = zel::app::karaokeCalls();
  const zel::app::PendingExports savedExports = zel::app::pendingExports();
  const auto savedResetShow = zel::app::mixerSeams().resetShow;
  auto& k = zel::app::karaokeCalls();
  // The comma logs the call first and then yields the handle unchanged as the result. The lambdas
  // below use the same form to return 0.
  k.setHW = [](ZelWindow w) { return maintest::record("setHW"), w; };
  k.setFullScreen = [](int32_t f) { return maintest::record("setFullScreen " + std::to_string(f)), 0; };
  k.saveVSettings = [] { return maintest::record("saveVSettings"), 0; };
  // A null window is logged as "setKaraoke 0", so the count of "setKaraoke" below takes in just
  // the calls that bind a window.
  k.setKaraoke = [](LineRecord*, ZelWindow w) { return maintest::record(w ? "setKaraoke" : "setKaraoke 0"), 0; };
  // Tells whether the layout goes into the live record, slot 0, or into another one; the order
  // below accepts the live one only.
  k.loadLayout = [](char*, ::KScreenLayout* r) {
    return maintest::record(r == &m::KScreenLayouts[0] ? "loadLayout live" : "loadLayout other"), 0;
  };
  k.setKSync = [](int32_t) { return 0; };
  k.kSettingsChanged = [] { return 0; };
  zel::app::registerKaraokeForms();
  // The engine's exports stay the recording engine's.
  zel::app::pendingExports() = savedExports;
  zel::app::frmCDG::screenBound() = 0;
  m::ProgramVideoSettings = {};
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  calls().clear();
  ASSERT_TRUE(w->Form_Load());
  auto* preview = dynamic_cast<zel::app::ctlKaraoke*>(m::KaraokePanel);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->objectName(), u("ctlKaraoke1"));
  EXPECT_TRUE(preview->autoFillBackground());  // DoInit ran: the dark backdrop
  ASSERT_NE(w->karaokeOutput(), nullptr);
  EXPECT_EQ(w->karaokeOutput()->widget()->objectName(), u("frmCDG"));
  EXPECT_FALSE(w->karaokeOutput()->widget()->isVisible());  // one monitor: parked
  std::vector<int> order;
  for (const char* name : {"vidInitialize", "setHW", "setFullScreen 0", "saveVSettings", "setKaraoke",
                           "loadLayout live", "kSettingsChanged"})
    order.push_back(indexOf(name));
  EXPECT_EQ(std::count(order.begin(), order.end(), -1), 0);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(countOf("setKaraoke"), 1);

  calls().clear();
  w->ShutDown();
  EXPECT_EQ(w->karaokeOutput(), nullptr);
  EXPECT_EQ(countOf("killKaraoke"), 1);
  // The window is destroyed while the replaced calls are still in the tables, so its cleanup does
  // not reach the restored ones.
  w.reset();
  zel::app::frmCDG::screenBound() = 0;
  zel::app::karaokeCalls() = savedCalls;
  zel::app::mixerSeams().resetShow = savedResetShow;
  // Emptied again because the other tests rely on having no karaoke windows;
  // OptionsFirstThenTheRest, for one, expects no vidInitialize.
  zel::app::formFactories().karaokeOutput = {};
  zel::app::formFactories().karaokePreview = {};
  zel::app::formFactories().separateKaraoke = {};
}

TEST_F(MainStartTest, StagedFinish) {
  // Stored in twips, 15 to the pixel: 600 and 450 give the position 40, 30, and 27750 by 14400
  // gives the size 1850 x 960 checked below. "Main Window" is the state, 0 for normal and 2 for
  // maximised.
  zelSetRegInt("Main Window Left", 600);
  zelSetRegInt("Main Window Top", 450);
  zelSetRegInt("Main Window Width", 27750);
  zelSetRegInt("Main Window Height", 14400);
  zelSetRegInt("Main Window", 0);
  int enabled = 0;
  ASSERT_TRUE(w->Form_Load());
  EXPECT_TRUE(w->tmrSkinReload.isActive());
  EXPECT_EQ(w->tmrSkinReload.interval(), 200);
  EXPECT_EQ(w->tmrSkinReload.property("Tag").toString(), u("0"));
  frmStartup* splash = frmStartup::instance();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->lblStatus->text(), u("Welcome to Quintaro Studio 9!..."));

  // Another copy's call brings the splash forward, never the window before its start ends.
  EXPECT_EQ(w->frontWindow(), splash);
  w->tmrSkinReload_Timer();  // 1: shown where it was left, still disabled
  EXPECT_EQ(w->frontWindow(), splash);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->pos(), QPoint(40, 30));
  EXPECT_EQ(w->size(), QSize(1850, 960));
  EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(splash->isVisible());
  for (QWidget* line : w->ctlLine) EXPECT_TRUE(line->isVisible());
  // Cleared here so that the count of "deck0.Init 1" starts with stage 2: still none after stages
  // 2 and 3, one after stage 4.
  calls().clear();
  w->tmrSkinReload_Timer();
  w->tmrSkinReload_Timer();
  EXPECT_EQ(countOf("deck0.Init 1"), 0);
  w->tmrSkinReload_Timer();  // 4: the full layout
  EXPECT_EQ(countOf("deck0.Init 1"), 1);
  for (int i = 5; i <= 12; ++i) w->tmrSkinReload_Timer();
  EXPECT_EQ(w->meLoading, 1);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_FALSE(splash->tmrHide.isActive());
  auto previous = m::Panels.enableMainWindows;
  // Wraps the hook instead of replacing it: the test counts the call, and the old function still
  // enables the windows. The window must stay disabled until the splash has gone.
  m::Panels.enableMainWindows = [&] {
    ++enabled;
    previous();
  };
  w->tmrSkinReload_Timer();  // past 12: the end
  EXPECT_FALSE(w->tmrSkinReload.isActive());
  EXPECT_EQ(w->meLoading, 0);
  EXPECT_TRUE(splash->tmrHide.isActive());
  EXPECT_FALSE(w->isEnabled());  // until the splash goes
  // Shortens the splash's last wait to 10 ms, so the test need not sit through the real one.
  splash->tmrHide.setInterval(10);
  splash->tmrHide.start();
  EXPECT_TRUE(shelltest::processUntil([] { return frmStartup::instance() == nullptr; }));
  EXPECT_EQ(enabled, 1);
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(w->frontWindow(), w.get());

  // A maximised window comes back maximised.
  zelSetRegInt("Main Window", 2);
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [] { return 2; };
  ASSERT_TRUE(w->Form_Load());
  finishStart();
  EXPECT_TRUE(w->isMaximized());
  zelSetRegInt("Main Window", 0);
}

// A stored place larger than the monitors or off them (a damaged settings file, a monitor since
// gone) is not taken: the window comes up on the monitor, at most its size.
TEST_F(MainStartTest, AStoredPlaceOffTheMonitorsIsNotTaken) {
  m::SetMonitorSource([] { return std::vector<m::MonitorEntry>{{nullptr, 0, 0, 1920, 1200, 1}}; });
  zelSetRegInt("Main Window Left", -2147483647);
  zelSetRegInt("Main Window Top", 2147483647);
  zelSetRegInt("Main Window Width", 2147483647);
  zelSetRegInt("Main Window Height", 14400);
  zelSetRegInt("Main Window", 0);
  ASSERT_TRUE(w->Form_Load());
  w->tmrSkinReload_Timer();  // 1: shown where it was left
  // Left is pulled in to 0. The height is 14400 / 15 = 960, so the lowest top that still fits on
  // the 1200 pixels is 1200 - 960 = 240. The width is cut to the monitor's 1920.
  EXPECT_EQ(w->pos(), QPoint(0, 240));
  EXPECT_EQ(w->size(), QSize(1920, 960));
  finishStart();
  EXPECT_EQ(w->width(), 1920);
}

namespace {

// Where the blocks stand when the window is first shown (its first frame).
struct FirstFrame : QObject {
  explicit FirstFrame(frmMain& w) : w_(w) { w.installEventFilter(this); }
  // Takes the positions at the first Show event, before the window handles it; seen keeps a later
  // Show from overwriting them. Returning false lets the event go on to the window.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show && !seen) {
      seen = true;
      width = w_.width();
      mixer = w_.ctlMain1->x();
      // -1 marks a hidden player, which a plain x could not tell from one that is in place.
      playlist = w_.ctlPlaylist1->isHidden() ? -1 : w_.ctlPlaylist1->x();
      for (QWidget* d : w_.ctlLine) decks.push_back(d->x());
    }
    return false;
  }
  frmMain& w_;
  bool seen = false;
  int width = 0, mixer = 0, playlist = 0;
  std::vector<int> decks;
};

}  // namespace

// The first frame shows every block in its place: lines, then the playlist player, then the mixer
// at the right edge; nothing piled at the window's corner until a later layout.
TEST_F(MainStartTest, TheFirstFrameShowsEveryBlockInItsPlace) {
  zelSetRegInt("Main Window Width", 27750);
  zelSetRegInt("Main Window Height", 14400);
  ASSERT_TRUE(w->Form_Load());
  FirstFrame first(*w);
  w->tmrSkinReload_Timer();  // 1: shown
  ASSERT_TRUE(first.seen);
  // A line is 163 pixels wide and 33 more follow the last one: with 7 lines L is 7 * 163 + 33 =
  // 1174. The player starts there, and the mixer takes the last 180 pixels.
  const int L = m::Options.VisibleLines * 163 + 33;
  EXPECT_EQ(first.mixer, first.width - 180);
  EXPECT_EQ(first.playlist, L);
  for (size_t i = 0; i < first.decks.size(); ++i) EXPECT_EQ(first.decks[i], static_cast<int>(i) * 163) << i;
}

// Options of another version are reset to their defaults, which show the playlist player; the
// layout setting "Interface - Pos Playlist" 2 (no player) still governs: no player over the
// decks, and the window only as wide as the lines and the mixer.
TEST_F(MainStartTest, OptionsResetToDefaultsKeepThePlaylistPlayerOffWhenTheLayoutSaysSo) {
  m::SaveSetting(u("Settings"), u("Interface - Pos Playlist"), u("2"));
  // 15000 twips are 1000 pixels, less than the lines and the mixer need, so the stored width can't
  // be what the window ends up with.
  zelSetRegInt("Main Window Width", 15000);
  zelSetRegInt("Main Window Height", 14400);
  engine.loadResult = -2;
  shelltest::RecordedBoxes boxes;
  ASSERT_TRUE(w->Form_Load());
  FirstFrame first(*w);
  finishStart();
  EXPECT_EQ(m::Options.PlaylistPlayerShown, 0);
  EXPECT_EQ(first.playlist, -1) << "not shown at the first frame";
  EXPECT_TRUE(w->ctlPlaylist1->isHidden());
  const int L = m::Options.VisibleLines * 163 + 33;
  // The reset gives 7 lines, so L is 1174 and the width 1174 + 179 = 1353. The mixer at 1173 with
  // its 180 pixels ends exactly there. With no player to stretch, the smallest and the largest
  // width are the same.
  EXPECT_EQ(w->minX, L + 179);
  EXPECT_EQ(w->maxX, w->minX);
  EXPECT_EQ(w->width(), w->minX);
  EXPECT_EQ(w->ctlMain1->x(), L - 1);
  EXPECT_EQ(countOf("playlist.Init 0") + countOf("playlist.Init 1"), 0);
}

TEST_F(MainStartTest, QuestionsBeforeTheClose) {
  ASSERT_TRUE(w->Form_Load());
  finishStart();
  // confirm is the option: 0 asks at each exit, 1 when something plays, 2 not even then. index is
  // the panel's state, and it can bring a question under 1 and 2 too: state 1 changes the title,
  // state 2 puts a box of its own in front.
  struct Case {
    int confirm, playing, index;
    std::vector<std::string> titles;
  } cases[] = {
      {0, 0, 0, {"Quintaro Studio: Confirm Exit"}},
      {0, 1, 0, {"Quintaro Studio: Confirm Exit"}},
      {1, 0, 0, {}},
      {1, 2, 0, {"Quintaro Studio: Confirm Exit"}},
      {2, 1, 0, {}},
      {2, 0, 1, {"Quintaro Studio: Confirm Exit - Index Incomplete"}},
      {1, 1, 2, {"Quintaro Studio: Confirm Close", "Quintaro Studio: Confirm Exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.confirm) + " playing " + std::to_string(c.playing) + " index " +
                 std::to_string(c.index));
    m::Options.ConfirmExit = c.confirm;
    engine.playingLines = c.playing;
    forms.panel->index = c.index;
    {
      // The block ends this recorder before the next one starts, so the boxes answered Yes are not
      // counted among those answered No.
      shelltest::RecordedBoxes yes(kZelIdYes);
      EXPECT_TRUE(w->Form_QueryUnload());
      std::vector<std::string> titles;
      for (const shelltest::Box& b : shelltest::boxes()) titles.push_back(b.title);
      EXPECT_EQ(titles, c.titles);
    }
    if (c.titles.empty()) continue;
    shelltest::RecordedBoxes no(kZelIdNo);
    EXPECT_FALSE(w->Form_QueryUnload());
    EXPECT_EQ(shelltest::boxes().size(), 1u);  // the first No keeps it running
  }
  // Yes with the tick kept, once: the background index box is not asked again.
  forms.panel->index = 2;
  m::Options.ConfirmExit = 2;
  zelSetRegInt("noask: Background Index Warning", 1);
  {
    // A box would be answered No here and keep the program running, so a true result with an empty
    // list shows that the stored tick was used.
    shelltest::RecordedBoxes boxes(kZelIdNo);
    EXPECT_TRUE(w->Form_QueryUnload());
    EXPECT_TRUE(shelltest::boxes().empty());
  }
  zelSetRegInt("noask: Background Index Warning", 0);

  // A close answered No changes nothing; a logout asks nothing.
  forms.panel->index = 0;
  m::Options.ConfirmExit = 0;
  calls().clear();
  {
    shelltest::RecordedBoxes no(kZelIdNo);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(countOf("killAudio"), 0);
    w->SessionEnd();
    // The one box is from the refused close; the session end added none, though the recorder would
    // have answered it with No.
    EXPECT_EQ(shelltest::boxes().size(), 1u);
  }
  EXPECT_EQ(countOf("killAudio"), 1);
  EXPECT_EQ(countOf("dieNow 1"), 1);
  // The default is 1, so the 0 must really have been stored.
  EXPECT_EQ(zelGetRegInt("Running", 1), 0);
}

TEST_F(MainStartTest, ShutDownOrder) {
  ASSERT_TRUE(w->Form_Load());
  finishStart();
  m::ListLoaded = {1, 1, 1};
  m::SingersLoaded = 1;
  m::Options.PlaylistPlayerShown = 1;
  std::map<std::string, bool> hookAt;
  int runningAtCleanup = -1;
  // Runs at each engine call and notes whether the dispatch is still installed at that moment. For
  // a name logged more than once the last value stays. "Running" is read at sqlCleanup itself,
  // because afterwards one could not tell when it was cleared.
  engine.onCall = [&](const std::string& name) {
    hookAt[name] = w->dispatch().installed();
    if (name == "sqlCleanup") runningAtCleanup = zelGetRegInt("Running", -1);
  };
  calls().clear();
  w->ShutDown();
  std::vector<int> order;
  // Sound and server stop first, then the decks are cleaned up from the highest down, and only
  // then are the lists saved and freed. Options and index follow, and dieNow ends it.
  for (const char* name :
       {"killAudio", "stopServer 1", "panel.preStop", "playlist.preStop", "deck8.CleanUp", "deck7.CleanUp",
        "deck1.CleanUp", "deck0.CleanUp", "playlist.CleanUp", "stopDisplays", "vidCleanup", "killKaraoke", "saveSingers",
        "queSave 0", "queSave 1", "queFree 0", "queFree 1", "queSave 2", "queFree 2", "playlist.Uninit",
        "panel.SaveSettings", "panel.Uninit", "unloadAllPlugins", "saveOptions", "mixer.CleanUp",
        "sqlCleanup", "deleteTempFiles", "cleanUpWebTemp", "killMF", "dieNow 1"})
    order.push_back(indexOf(name));
  EXPECT_EQ(std::count(order.begin(), order.end(), -1), 0);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(calls().back(), "dieNow 1");
  // The hook comes off after the lists are saved; "Running" is cleared before the index closes.
  EXPECT_TRUE(hookAt["queFree 1"]);
  EXPECT_FALSE(hookAt["unloadAllPlugins"]);
  EXPECT_EQ(runningAtCleanup, 0);
  EXPECT_EQ(m::ShuttingDown, 1);
  EXPECT_EQ(m::MainWindowLoaded, 0);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(frmStartup::instance(), nullptr);
}

TEST_F(MainStartTest, ShutDownSavesOnlyWhatWasLoaded) {
  struct Case {
    // One flag per list. A list that was not loaded must not be saved, since that would write an
    // empty one over the stored one; it is still freed. List 2 is freed only while the playlist
    // player is shown.
    std::array<int32_t, 3> loaded;
    int32_t singers, playlistShown;
    std::vector<std::string> saved;
    bool freesPlaylist;
  } cases[] = {
      {{0, 0, 0}, 0, 1, {}, true},
      {{1, 0, 1}, 1, 0, {"saveSingers", "queSave 0", "queSave 2"}, false},  // list 2 kept when switched off
      {{0, 1, 0}, 0, 0, {"queSave 1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved.size());
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [] { return 2; };
    ASSERT_TRUE(w->Form_Load());
    // Set after Form_Load, so they replace whatever the start left there.
    m::ListLoaded = c.loaded;
    m::SingersLoaded = c.singers;
    m::Options.PlaylistPlayerShown = c.playlistShown;
    calls().clear();
    w->ShutDown();
    std::vector<std::string> saved;
    for (const std::string& s : calls())
      if (s == "saveSingers" || s.rfind("queSave", 0) == 0) saved.push_back(s);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(countOf("queFree 0"), 1);
    EXPECT_EQ(countOf("queFree 2"), c.freesPlaylist ? 1 : 0);
    EXPECT_EQ(countOf("playlist.CleanUp"), c.playlistShown);
    EXPECT_EQ(countOf("playlist.Uninit"), c.playlistShown);
    // ShutDown leaves the flag at 1, and the next pass has to start a window as if in a new
    // process.
    m::ShuttingDown = 0;
  }
}

TEST_F(MainStartTest, ShutDownKeepsTheLastNormalPlacement) {
  ASSERT_TRUE(w->Form_Load());
  finishStart();
  // In pixels; the shut-down stores twips, so 40 comes back as 600 and 1850 as 27750.
  w->move(40, 30);
  w->resize(1850, 960);
  w->ShutDown();
  EXPECT_EQ(zelGetRegInt("Main Window", -1), 0);
  EXPECT_EQ(zelGetRegInt("Main Window Left", 0), 600);
  EXPECT_EQ(zelGetRegInt("Main Window Top", 0), 450);
  EXPECT_EQ(zelGetRegInt("Main Window Width", 0), 27750);
  EXPECT_EQ(zelGetRegInt("Main Window Height", 0), 14400);

  // The lists hidden at the close: the height with them is kept, and given back after the next
  // start once they show again.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    m::ShuttingDown = 0;
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [] { return 2; };
    ASSERT_TRUE(w->Form_Load());
    finishStart();
    if (run == 0) {
      EXPECT_EQ(w->height(), 960);
      m::Options.SearchPanelShown = 0;
      w->Update(1);
      EXPECT_EQ(w->height(), 395);
    } else {
      EXPECT_EQ(w->height(), 395) << "the lists are still off";
      m::Options.SearchPanelShown = 1;
      w->Update(1);
      EXPECT_EQ(w->height(), 960);
    }
    // Keeps the stored left edge at 600, which the checks on maximised and minimised windows below
    // rely on.
    w->move(40, 30);
    w->ShutDown();
    EXPECT_EQ(zelGetRegInt("Main Window Height", 0), 14400);
  }

  for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
    SCOPED_TRACE(state);
    m::ShuttingDown = 0;
    zelSetRegInt("Main Window", 0);
    w = std::make_unique<frmMain>(engine);
    w->soundDeviceCount = [] { return 2; };
    ASSERT_TRUE(w->Form_Load());
    finishStart();
    // A place other than the stored one: if it were saved, the left edge would read 1500 and not
    // 600.
    w->move(100, 100);
    w->setWindowState(state);
    // The window system may apply the state later, so the test waits for it, for at most a second.
    shelltest::processUntil([&] { return w->windowState() == state; }, 1000);
    w->ShutDown();
    // Maximised: the state only; minimised: nothing at all.
    EXPECT_EQ(zelGetRegInt("Main Window", -1), state == Qt::WindowMaximized ? 2 : 0);
    EXPECT_EQ(zelGetRegInt("Main Window Left", 0), 600);
    EXPECT_EQ(zelGetRegInt("Main Window Width", 0), 27750);
  }
}

TEST_F(MainStartTest, TerminationSignalReachesTheUiThread) {
  int ended = 0;
  QObject context;
  ASSERT_TRUE(zel::app::installTerminationSignals(&context, [&] { ++ended; }));
  // The handler has run when raise returns, but the callback comes through the event loop, so the
  // test has to process events before it can count it. The ASSERT above matters: without a handler
  // SIGTERM would end the test program.
  std::raise(SIGTERM);
  EXPECT_TRUE(shelltest::processUntil([&] { return ended == 1; }));
  std::raise(SIGINT);
  EXPECT_TRUE(shelltest::processUntil([&] { return ended == 2; }));
  EXPECT_FALSE(zel::app::installTerminationSignals(&context, [] {}));  // once per process
}

TEST_F(MainStartTest, WithoutAMixerPanelTheMasterLevelsGoOutAtStart) {
  zel::app::formFactories().mixer = {};
  // The window is made anew once the factory is gone, so it has no mixer panel to send the levels,
  // and the start has to send them itself, after the compressor plug-ins are loaded.
  w = std::make_unique<frmMain>(engine);
  w->soundDeviceCount = [this] { return devices; };
  calls().clear();
  ASSERT_TRUE(w->Form_Load());
  EXPECT_EQ(countOf("setMainVol"), 1);
  EXPECT_LT(indexOf("loadCompressorPlugins"), indexOf("setMainVol"));
  EXPECT_EQ(countOf("mixer.Init"), 0);
}
