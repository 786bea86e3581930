// The karaoke output window: where it goes for which monitors, the key and click rules, and the
// one-time binding of the screen.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/widgets/markedclick.h"
#include "tests/app/karaoke/karaoke_fixture.h"

namespace karaoketest {
namespace {

using zel::app::chooseOutputRect;
using zel::app::frmCDG;

// Runs chooseOutputRect on its own, with no window involved. Each row gives a monitor list, a
// stored choice and the on/off flag, and states the rectangle expected back.
TEST(ChooseOutputRect, Table) {
  // Every list starts with this blank entry, so the real monitors count from index 1.
  const MonitorEntry empty{};
  const std::vector<MonitorEntry> one{empty, mon(0, 0, 1920, 1080, 1)};
  const std::vector<MonitorEntry> two{empty, mon(0, 0, 1920, 1080, 1), mon(1920, 0, 1280, 720, 0)};
  // The primary away from the origin: the other one lies at (0, 0).
  const std::vector<MonitorEntry> twoShifted{empty, mon(0, 0, 1280, 720, 0),
                                             mon(1280, 0, 1920, 1080, 1)};
  const std::vector<MonitorEntry> three{empty, mon(0, 0, 1920, 1080, 1), mon(1920, 0, 1280, 720, 0),
                                        mon(3200, 0, 800, 600, 0)};
  struct Case {
    const char* what;
    const std::vector<MonitorEntry>* monitors;
    // x and y are the stored choice and are matched against a monitor's top-left corner. 1, 1
    // means no choice; no monitor in the lists has its corner there.
    int x, y, shown;
    bool show;
    QRect rect;
  } cases[] = {
      {"off parks", &two, 1, 1, 0, false, {}},
      {"one monitor covers it", &one, 1, 1, 1, true, QRect(0, 0, 1920, 1080)},
      {"one monitor ignores the choice", &one, 1920, 0, 1, true, QRect(0, 0, 1920, 1080)},
      {"no choice: the non-primary", &two, 1, 1, 1, true, QRect(1920, 0, 1280, 720)},
      {"primary not at the origin", &twoShifted, 1, 1, 1, true, QRect(0, 0, 1280, 720)},
      {"the chosen one", &two, 0, 0, 1, true, QRect(0, 0, 1920, 1080)},
      {"chosen one gone", &two, 5000, 0, 1, true, QRect(1920, 0, 1280, 720)},
      {"third chosen", &three, 3200, 0, 1, true, QRect(3200, 0, 800, 600)},
  };
  for (const Case& c : cases) {
    const auto p = chooseOutputRect(*c.monitors, c.x, c.y, c.shown);
    EXPECT_EQ(p.show, c.show) << c.what;
    // When nothing is to be shown the rect carries no expectation, so the empty QRect of the first
    // row is never compared.
    if (c.show) {
      EXPECT_EQ(p.rect, c.rect) << c.what;
    }
  }
}

TEST_F(KaraokeFixture, OneMonitorParksAtStartAndCoversItWhenShown) {
  monitors = {mon(0, 0, 1024, 768, 1)};
  // Both values start non-zero so that the zeros checked after Init prove a reset and not just an
  // untouched default.
  m::ProgramVideoSettings.showCdgOnTv = 1;
  m::ProgramVideoSettings.overscanIndex = 5;
  frmCDG w;
  w.Init();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_EQ(m::ProgramVideoSettings.overscanIndex, 0);  // no overscan on the host's own monitor
  EXPECT_FALSE(w.isVisible());
  // Comparing the whole list pins the order too: full screen is off before the settings are saved.
  EXPECT_EQ(calls, (std::vector<std::string>{"setHW", "fullScreen 0", "save"}));

  m::ProgramVideoSettings.showCdgOnTv = 1;
  // Setting the flag alone moves nothing; cdgSet reads it again and places or parks the window.
  w.cdgSet();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.lastPlace().show);
  EXPECT_EQ(w.lastPlace().rect, QRect(0, 0, 1024, 768));
  // A wheel turn (a marked click) does not park it; a real double click does.
  widgets::sendMarkedClick(&w, QPoint(5, 5), widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the event before it returns, so the flag can be checked on the next line.
  QApplication::sendEvent(&w, &dbl);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_FALSE(w.isVisible());

  // Escape parks it too.
  m::ProgramVideoSettings.showCdgOnTv = 1;
  // The double click cleared the flag and hid the window, so it has to be shown again before
  // Escape can be tried.
  w.cdgSet();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &esc);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
}

TEST_F(KaraokeFixture, WithThreeMonitorsOnlyTheMenuHidesIt) {
  monitors = {mon(0, 0, 1920, 1080, 1), mon(1920, 0, 1280, 720, 0), mon(3200, 0, 800, 600, 0)};
  // The choice has to be stored before the window is built and Init places it.
  zelSetRegInt("Video FS Monitor X", 3200);
  zelSetRegInt("Video FS Monitor Y", 0);
  m::ProgramVideoSettings.showCdgOnTv = 1;
  m::ProgramVideoSettings.overscanIndex = 5;
  frmCDG w;
  w.Init();
  EXPECT_EQ(w.lastPlace().rect, QRect(3200, 0, 800, 600));
  EXPECT_EQ(m::ProgramVideoSettings.overscanIndex, 5);
  // 27 is Escape. The same two inputs parked the window with one monitor; with three they leave
  // the flag at 1.
  w.pDisplay_DblClick();
  w.pDisplay_KeyDown(27);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
  EXPECT_TRUE(w.isVisible());

  // The chosen monitor goes: the first non-primary one, and the choice stays.
  monitors.pop_back();
  // With the monitor at 3200, 0 gone, no corner matches the choice, and the pick falls to the
  // non-primary one at 1920, 0.
  w.cdgSet();
  EXPECT_EQ(w.lastPlace().rect, QRect(1920, 0, 1280, 720));
  // The fallback is not written over the choice, neither in the window nor in the stored settings.
  EXPECT_EQ(w.screenX, 3200);
  EXPECT_EQ(zelGetRegInt("Video FS Monitor X", 1), 3200);

  QAction* hide = w.mnuRC()->findChild<QAction*>("mnuHideCDG");
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(hide->text(), "Hide Video Window");
  hide->trigger();
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(calls.back(), "save");
}

TEST_F(KaraokeFixture, TheScreenIsBoundOnceTheLayoutLoadedEachTime) {
  // The bound mark is static and outlives any one window. It is cleared here so that the bind
  // happens in this test, and again at the end so that later tests start unbound.
  frmCDG::screenBound() = 0;
  std::vector<::KScreenLayout*> records;
  auto& load = zel::app::karaokeCalls().loadLayout;
  // inner takes a copy of the present function before the assignment replaces it. Held by
  // reference it would end up calling itself without end.
  load = [&records, inner = load](char* name, ::KScreenLayout* r) {
    records.push_back(r);
    return inner(name, r);
  };
  frmCDG w;
  w.LoadCurrentLayout();
  w.LoadCurrentLayout();
  // Two loads but a single bind, and the bind comes ahead of the first load.
  EXPECT_EQ(calls, (std::vector<std::string>{"bind", "load", "load"}));
  // The engine keeps the first record it is given as the live one; the editor's copy lies behind.
  EXPECT_EQ(records, (std::vector<::KScreenLayout*>{&m::KScreenLayouts[0], &m::KScreenLayouts[0]}));
  EXPECT_EQ(&m::KScreenLayout, &m::KScreenLayouts[0]);
  // The working copy is the array's second element, so code holding a pointer to the first can
  // step to it. The two must stay neighbours in this order.
  EXPECT_EQ(&m::KScreenLayoutWork, &m::KScreenLayouts[0] + 1);
  frmCDG::screenBound() = 0;
}

}  // namespace
}  // namespace karaoketest
