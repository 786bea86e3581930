// The main window's timers and commands, the small window procedures and the marked click.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <array>

#include "app/shell/windowprocs.h"
#include "app/widgets/darktaskdialog.h"
#include "platform/core/fileio.h"
#include "app/widgets/markedclick.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using maintest::calls;
using zel::app::frmMain;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

struct AppFirst {
  AppFirst() {
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    plat::makeDirectories(data);
  }
  std::string data;
};

class MainTimersTest : public ::testing::Test, protected AppFirst {
 protected:
  void SetUp() override {
    maintest::defaultOptions();
    w = std::make_unique<frmMain>(engine);
    w->Update(1);
    w->show();
    w->Update(1);
  }
  void TearDown() override {
    w.reset();
    m::SaveSetting(u("Settings"), u("Search Keep Disks Spinning"), u("1"));
    m::SaveSetting(u("Settings"), u("External App Enabled"), u("0"));
  }
  // A request line as the link hands it over, and the window's intake of it.
  void request(const std::string& line) {
    w->AddWebRequest(line);
    ASSERT_TRUE(shelltest::processUntil([&] { return w->requestIntake()->queuedCount() == 0; }));
  }
  void setFolders(const QString& text) {
    const std::u16string t = text.toStdU16String();
    zelSetReg(u"Files", u"Search Folders", t.c_str(), static_cast<int32_t>((t.size() + 1) * 2));
  }

  maintest::FakeForms forms;
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
};

// Records the marked clicks it is sent; accepts them or lets them go to its parent.
class ClickTarget : public QWidget {
 public:
  using QWidget::QWidget;
  bool accepts = true;
  std::vector<int> marks;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == widgets::MarkedClickEvent::eventType()) {
      marks.push_back(static_cast<widgets::MarkedClickEvent*>(e)->mark());
      e->setAccepted(accepts);
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace

TEST_F(MainTimersTest, KeepAliveTouchesEachDiskOncePerFifthTick) {
  const QString a = QString::fromStdString(data) + u("/music"), b = QString::fromStdString(data) + u("/more");
  plat::makeDirectories(a.toStdString());
  plat::makeDirectories(b.toStdString());
  // Two folders on one disk, one on another, one that is not there, one that is no path.
  setFolders(a + u("\n") + b + u("\r\n/proc\n/nowhere/at/all\nrelative/folder\n"));
  EXPECT_TRUE(w->tmrSpinDisks.isActive());
  EXPECT_EQ(w->tmrSpinDisks.interval(), 30000);
  for (int i = 0; i < 4; ++i) w->tmrSpinDisks_Timer();
  EXPECT_TRUE(engine.keptAlive.empty());
  w->tmrSpinDisks_Timer();
  EXPECT_EQ(engine.keptAlive, (std::vector<std::string>{a.toStdString(), "/proc"}));
  EXPECT_EQ(w->SpinCount, 0);
  EXPECT_TRUE(w->tmrSpinDisks.isActive());

  // Switched off nothing is touched; switched on again, the next tick does.
  engine.keptAlive.clear();
  m::SaveSetting(u("Settings"), u("Search Keep Disks Spinning"), u("0"));
  for (int i = 0; i < 7; ++i) w->tmrSpinDisks_Timer();
  EXPECT_TRUE(engine.keptAlive.empty());
  EXPECT_EQ(w->SpinCount, 4);
  m::SaveSetting(u("Settings"), u("Search Keep Disks Spinning"), u("1"));
  w->tmrSpinDisks_Timer();
  EXPECT_EQ(engine.keptAlive.size(), 2u);
}

TEST_F(MainTimersTest, OutsideAppButtonAndMenu) {
  EXPECT_EQ(w->tmrCheckAudio.interval(), 1000);
  w->tmrCheckAudio_Timer();
  EXPECT_TRUE(w->pExternal->isHidden());
  m::SaveSetting(u("Settings"), u("External App Enabled"), u("1"));
  m::Options.ExtAppShowStatus = 0;
  w->tmrCheckAudio_Timer();
  EXPECT_TRUE(w->pExternal->isHidden());

  m::Options.ExtAppShowStatus = 1;
  struct Case {
    int32_t state;
    const char* tag;
    const char* caption;
    bool enabled, launch;
  } cases[] = {
      {-1, "0", "External Player Unavailable", false, true},
      {0, "1", "Start External Player", true, false},
      {1, "2", "Pause External Player", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    engine.extState = c.state;
    w->tmrCheckAudio_Timer();
    EXPECT_TRUE(w->pExternal->isVisible());
    EXPECT_EQ(w->pExternal->property("Tag").toString(), u(c.tag));
    EXPECT_EQ(w->pExternal->pixmap().toImage(), w->pExt[static_cast<size_t>(c.state + 1)]->pixmap().toImage());
    w->prepareExternalMenu();
    EXPECT_EQ(w->mnuExtToggle->text(), u(c.caption));
    EXPECT_EQ(w->mnuExtToggle->isEnabled(), c.enabled);
    EXPECT_EQ(w->mnuExtLaunch->isVisible(), c.launch);
  }
  // The crossfader made room for the button under the lines.
  EXPECT_EQ(w->pExternal->pos(), QPoint(0, 365));
  EXPECT_EQ(w->XFader->x(), (1174 - 260) / 2 + 15);

  // The toggle gives the command its caption stands for, then looks again soon.
  calls().clear();
  w->mnuExtToggle_Click();
  EXPECT_EQ(calls(), (std::vector<std::string>{"findExtProg 0"}));
  EXPECT_EQ(w->tmrCheckAudio.interval(), 400);

  // Unavailable without the trigger enabled: no launch offered; the setting off hides the button.
  engine.extState = -1;
  w->tmrCheckAudio_Timer();
  m::SaveSetting(u("Settings"), u("External App Enabled"), u("0"));
  w->prepareExternalMenu();
  EXPECT_FALSE(w->mnuExtLaunch->isVisible());
  w->tmrCheckAudio_Timer();
  EXPECT_TRUE(w->pExternal->isHidden());
  EXPECT_EQ(w->tmrCheckAudio.interval(), 1000);
}

TEST_F(MainTimersTest, LaunchRunsOffTheUiThreadAndComesBackToTheFront) {
  shelltest::RecordedBoxes boxes;
  m::SaveSetting(u("Settings"), u("External App Enabled"), u("1"));
  engine.launchResult = -2;
  w->mnuExtLaunch_Click();
  EXPECT_FALSE(w->isEnabled());  // no second launch meanwhile
  EXPECT_FALSE(w->tmrCheckAudio.isActive());
  EXPECT_TRUE(shelltest::processUntil([&] { return w->isEnabled(); }));
  EXPECT_FALSE(engine.launchOnUiThread);
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Couldn't Launch External App");
  EXPECT_EQ(w->tmrCheckAudio.property("Tag").toString(), u("fg"));
  EXPECT_EQ(w->tmrCheckAudio.interval(), 400);
  // Until the app's window is there the check comes back every 400 ms; then the tag goes.
  engine.extState = 0;
  engine.extWindow = -1;
  w->tmrCheckAudio_Timer();
  EXPECT_EQ(w->tmrCheckAudio.interval(), 400);
  EXPECT_EQ(w->tmrCheckAudio.property("Tag").toString(), u("fg"));
  engine.extWindow = 0;
  w->tmrCheckAudio_Timer();
  EXPECT_EQ(w->tmrCheckAudio.interval(), 1000);
  EXPECT_EQ(w->tmrCheckAudio.property("Tag").toString(), QString());
}

TEST_F(MainTimersTest, CrossfaderRoutingAndPreviewCaption) {
  m::Options.PlaylistPlayerShown = 1;
  auto deck = [&](int i) { return maintest::fakeDeck(*w, i); };
  deck(0)->xf = 1;
  deck(2)->xf = 1;
  deck(3)->xf = 2;
  forms.playlist->xf = 2;
  w->XFader_Scroll(30, 70);
  EXPECT_EQ(deck(0)->xfValue, 30);
  EXPECT_EQ(deck(2)->xfValue, 30);
  EXPECT_EQ(deck(3)->xfValue, 70);
  EXPECT_EQ(deck(1)->xfValue, -1);
  EXPECT_EQ(forms.playlist->xfValue, 70);
  EXPECT_EQ(m::XFaderLeftLine, 2);  // the last on a side wins
  EXPECT_EQ(m::XFaderRightLine, 3);
  w->SwapXFader();
  w->SwapXFader();
  EXPECT_EQ(deck(0)->xf, 1);
  EXPECT_EQ(deck(3)->xf, 2);
  EXPECT_EQ(forms.playlist->xf, 2);
  w->ClearXF(1);
  EXPECT_EQ(deck(0)->xf, 3);
  EXPECT_EQ(deck(3)->xf, 2);
  EXPECT_EQ(m::XFaderLeftLine, -1);
  EXPECT_EQ(m::XFaderRightLine, 3);

  struct Caption {
    int state;
    const char* text;
    QColor colour;
  } captions[] = {{1, "Previewing Video", QColor(255, 255, 0)},
                  {2, "Previewing CDG Karaoke", QColor(255, 255, 0)},
                  {0, "Main Video Screen Preview", Qt::white},
                  {7, "Main Video Screen Preview", Qt::white}};
  for (const Caption& c : captions) {
    w->updatePreviewLabel(c.state);
    EXPECT_EQ(w->lPreviewScreen->text(), u(c.text));
    EXPECT_EQ(w->lPreviewScreen->palette().color(QPalette::WindowText), c.colour);
  }
  // The preview-state message reaches the caption through the installed dispatch.
  w->dispatch().install();
  w->dispatch().handle(ZM_PREVIEW_STATE, 2, 0, {});
  EXPECT_EQ(w->lPreviewScreen->text(), u("Previewing CDG Karaoke"));
  // A closed menu blocks clicks until the 300 ms timer's tick.
  w->dispatch().handle(ZM_MENU_LOOP, 0, 1, {});
  EXPECT_EQ(m::MenuOpen, 1);
  w->dispatch().handle(ZM_MENU_LOOP, 0, 0, {});
  EXPECT_TRUE(w->tmrMenuIgnore.isActive());
  EXPECT_EQ(w->tmrMenuIgnore.interval(), 300);
  w->tmrMenuIgnore_Timer();
  EXPECT_EQ(m::MenuOpen, 0);
  EXPECT_FALSE(w->tmrMenuIgnore.isActive());
}

TEST_F(MainTimersTest, WheelBecomesMarkedClicks) {
  ClickTarget* outer = new ClickTarget(w.get());
  ClickTarget* inner = new ClickTarget(outer);
  outer->setGeometry(10, 500, 100, 100);
  inner->setGeometry(5, 5, 50, 50);
  outer->show();
  auto wheel = [](QWidget* target, QPoint delta) {
    QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    return QApplication::sendEvent(target, &e);
  };
  EXPECT_TRUE(wheel(inner, QPoint(0, 120)));
  EXPECT_TRUE(wheel(inner, QPoint(0, -120)));
  EXPECT_EQ(inner->marks, (std::vector<int>{1, 2}));
  EXPECT_TRUE(outer->marks.empty());
  // One that does not know the click hands it to the control it sits on.
  inner->accepts = false;
  wheel(inner, QPoint(0, 120));
  EXPECT_EQ(outer->marks, (std::vector<int>{1}));
  // A horizontal turn is not this kind of wheel turn.
  wheel(inner, QPoint(120, 0));
  EXPECT_EQ(inner->marks.size(), 3u);
  // A hidden window swallows the wheel without clicks.
  w->hide();
  wheel(inner, QPoint(0, 120));
  EXPECT_EQ(inner->marks.size(), 3u);
  // The program's own click.
  inner->accepts = true;
  EXPECT_TRUE(widgets::sendMarkedClick(inner, QPoint(1, 1), widgets::MarkedClickEvent::kProgramClick));
  EXPECT_EQ(inner->marks.back(), 3);
  m::ClickMainWindow();  // the main window hidden: nothing
  EXPECT_EQ(inner->marks.size(), 4u);
}

TEST_F(MainTimersTest, SmallWindowProcedures) {
  // Line titles are painted by their line, found by the user data.
  zel::app::LineTextProc titles(*w);
  QWidget title0, title22, other;
  for (QWidget* t : {&title0, &title22, &other}) {
    t->resize(160, 60);
    t->installEventFilter(&titles);
  }
  title0.setProperty(zel::app::LineTextProc::kUserData, 1 + 32);  // low 5 bits: the line + 1
  title22.setProperty(zel::app::LineTextProc::kUserData, 22);
  other.setProperty(zel::app::LineTextProc::kUserData, 23);
  maintest::fakeDeck(*w, 0)->finished = 1;
  m::Options.PlaylistPlayerShown = 1;
  calls().clear();
  for (QWidget* t : {&title0, &title22, &other}) t->grab();
  EXPECT_EQ(calls(), (std::vector<std::string>{"deck0.DoLineText 1", "playlist.DoLineText"}));
  m::Options.PlaylistPlayerShown = 0;
  calls().clear();
  title22.grab();
  EXPECT_TRUE(calls().empty());

  // The path repair's progress.
  struct Repair : zel::app::FixPathsWindow {
    std::vector<std::pair<QString, int>> seen;
    void updateSinger(const QString& name, int32_t done) override { seen.emplace_back(name, done); }
  } repair;
  zel::app::frmFixPathsWndProc(repair, plat::WindowEvent::simple(ZM_FIXPATHS_PROGRESS, 0, 0));
  zel::app::frmFixPathsWndProc(repair, plat::WindowEvent::simple(ZM_FIXPATHS_PROGRESS, 0, 1));
  const std::u16string name = u" Bob " + std::u16string(100, u'x');
  zel::app::frmFixPathsWndProc(
      repair, plat::WindowEvent::withWide(ZM_FIXPATHS_PROGRESS, name, plat::PayloadAt::WParam,
                                          static_cast<intptr_t>((name.size() + 1) * 2)));
  zel::app::frmFixPathsWndProc(repair, plat::WindowEvent::simple(ZM_INDEX_STATUS, 0, 1));
  ASSERT_EQ(repair.seen.size(), 3u);
  EXPECT_EQ(repair.seen[0], (std::pair<QString, int>{QString(), 0}));
  EXPECT_EQ(repair.seen[1], (std::pair<QString, int>{QString(), 1}));
  EXPECT_EQ(repair.seen[2].first, QString::fromStdU16String(name.substr(0, 80)).trimmed());

  // The help balloon's link, edges included: a press there opens the help page.
  QStringList opened;
  zel::app::setCommonShellServices({[&](const QString& a) { opened.append(a); }, {}});
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Help Site Address"), QStringLiteral("https://help.test"));
  auto& balloon = zel::app::frmHelp::instance();
  balloon.layoutAt(QStringLiteral("Help text"), QStringLiteral("TOPIC"), QPoint(100, 100), QRect(0, 0, 1920, 1080));
  zel::app::HelpLinkRect = {100, 200, 150, 220};
  EXPECT_FALSE(zel::app::frmHelpWndProc(balloon, {151, 220}));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(zel::app::frmHelpWndProc(balloon, {150, 220}));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://help.test/help/?topic=TOPIC")});
  zel::app::setCommonShellServices({[](const QString&) {}, {}});

  // The separate search window's size, lifted while it is maximised.
  QWidget search(nullptr, Qt::Window);
  new zel::app::frmNewSearchWndProc(&search);
  EXPECT_EQ(search.minimumSize(), QSize(750, 332));
  EXPECT_EQ(search.maximumSize(), QSize(7680, 2160));
  search.showMaximized();
  EXPECT_TRUE(shelltest::processUntil([&] { return search.maximumWidth() == QWIDGETSIZE_MAX; }));
}

TEST_F(MainTimersTest, APictureTheHostSentReloadsTheSavedSingers) {
  maintest::FakePanel panel;
  zel::app::ListPanel* const before = m::SearchPanel;
  const int32_t loaded = m::SingersLoaded;
  m::SearchPanel = &panel;
  m::SingersLoaded = 1;
  // Taken without review only while the host has turned verifying off; "FROMDJ" alone is typed.
  const int32_t verify = m::Options.RequestAppNoVerify;
  m::Options.RequestAppNoVerify = 1;
  plat::makeDirectories(zel::engine().dataFolder() + "/Profiles/WebTemp");
  calls().clear();
  request(zeltest::requestLine("101", "1700000000", "u7", "", "https://pics.svc.test/eve.jpg", "Eve", "0",
                               "FROMDJ"));
  m::Options.RequestAppNoVerify = verify;
  EXPECT_GE(sngGetSingerID(u"Eve"), 0);
  EXPECT_EQ(maintest::countOf("panel.LoadSingers"), 1) << "the new singer shows at once";
  sngDeleteSinger(sngGetSingerID(u"Eve"));
  m::SearchPanel = before;
  m::SingersLoaded = loaded;
}

TEST_F(MainTimersTest, TheServicesNoticesShareOneBoxThatDoesNotWait) {
  auto notices = [] {
    QList<widgets::DarkTaskDialog*> found;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<widgets::DarkTaskDialog*>(t); d && d->isVisible() && d->windowTitle() == u("Server Message"))
        found << d;
    return found;
  };
  // Typed by a guest as much as sent by the service: the intake goes on while the box shows.
  request(zeltest::requestLine("1", "0", "", "", "", "Server Message", "0", "Maintenance at 2"));
  request(zeltest::requestLine("2", "0", "", "", "", "Server Message", "0", "Back at 3"));
  const QList<widgets::DarkTaskDialog*> boxes = notices();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_FALSE(boxes[0]->isModal());
  EXPECT_EQ(boxes[0]->textLabel()->text(), u("Maintenance at 2\n\nBack at 3"));
  ASSERT_NE(boxes[0]->footerLabel(), nullptr);
  EXPECT_TRUE(boxes[0]->footerLabel()->text().startsWith(u("Message from "))) << boxes[0]->footerLabel()->text().toStdString();
  boxes[0]->button(1)->click();
  EXPECT_TRUE(shelltest::processUntil([&] { return notices().isEmpty(); }));
  // A notice after the box was closed opens a box of its own.
  request(zeltest::requestLine("3", "0", "", "", "", "Server Message", "0", "Closing now"));
  const QList<widgets::DarkTaskDialog*> again = notices();
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0]->textLabel()->text(), u("Closing now"));
  again[0]->close();
}

TEST_F(MainTimersTest, ListsCountAsLoadedOnlyWhenTheirFileWasRead) {
  const std::string requests = data + "/requests.dat";
  plat::removeFile(requests);
  m::ListLoaded = {};
  m::LoadList(1);  // no file: nothing to lose
  EXPECT_EQ(m::ListLoaded[1], 1);
  zeltest::writeFile(requests, "not a list file of ours");
  m::LoadList(1);
  EXPECT_EQ(m::ListLoaded[1], 0);
  EXPECT_EQ(m::LoadList(5), -1);
  plat::removeFile(requests);

  // The request intake files nothing into a request list this run has not loaded.
  const int before = queGetCount(1);
  request("1\t1700000000\tuid1\t\t\t\t\t2F6D2F612E6D7033\t426F62\t0\t");
  EXPECT_EQ(queGetCount(1), before);
  EXPECT_FALSE(plat::fileExists(requests));
  m::ListLoaded = {};
}

// One poll of many requests: its lines arrive as one message each, and the window goes on
// answering while it takes them in; every request lands once, in order, and the list file
// holds them all afterwards.
TEST_F(MainTimersTest, ALongPollIsTakenInWhileTheWindowAnswers) {
  const std::array<int32_t, 3> loaded = m::ListLoaded;
  m::ListLoaded[1] = 1;
  queDeleteAll(1);
  constexpr int kLines = 5000;
  auto singer = [](int i) { return "Guest " + std::to_string(i); };
  for (int i = 0; i < kLines; ++i)
    QMetaObject::invokeMethod(
        qApp, [this, line = zeltest::requestLine(std::to_string(i + 1), "1700000000", "u" + std::to_string(i), "", "",
                                                  singer(i), "0", "Song " + std::to_string(i) + " please")] {
          w->AddWebRequest(line);
        },
        Qt::QueuedConnection);
  // A timer of the window's own, as a click or the map's refresh would be served.
  int answeredDuring = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const int32_t n = queGetCount(1);
    if (n > 0 && n < kLines) ++answeredDuring;
    // The list read again from its file in the middle, as a login's end reads it.
    if (answeredDuring == 2) m::LoadList(1);
  });
  probe.start();
  ASSERT_TRUE(shelltest::processUntil(
      [&] { return queGetCount(1) == kLines && w->requestIntake()->queuedCount() == 0; }, 120000));
  probe.stop();
  EXPECT_GE(answeredDuring, 3) << "the window did not answer while the requests came in";
  auto singerAt = [](int i) {
    char16_t name[kZelQueueSingerUnits] = {};
    queGetSong(1, i, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return plat::utf16ToUtf8(plat::u16view(name, kZelQueueSingerUnits));
  };
  for (int i : {0, 1, kLines / 2, kLines - 1}) EXPECT_EQ(singerAt(i), singer(i));
  ASSERT_EQ(queLoad(1), 0);
  EXPECT_EQ(queGetCount(1), kLines) << "the list file holds every request";
  EXPECT_EQ(singerAt(kLines - 1), singer(kLines - 1));
  queDeleteAll(1);
  queSave(1);
  m::ListLoaded = loaded;
}
