/*
 * Drives the window that shows the karaoke screen on a monitor. The shared field showCdgOnTv is
 * the on/off state: handlers that hide the window clear it and then call cdgSet, which refreshes
 * the monitor list, asks chooseOutputRect for a place, and shows or parks the window. Init should
 * come first, as it loads the saved monitor position and hands the window's handle to setHW.
 */
#include "app/karaoke/frmcdg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "app/common/quietly.h"
#include "app/karaoke/karaokeseams.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Calls a callback if one is set, otherwise returns the fallback.
template <typename R, typename... A, typename... P>
R call(const std::function<R(A...)>& f, R fallback, P&&... args) {
  return f ? f(std::forward<P>(args)...) : fallback;
}

// Entry 0 of the list does not count as a monitor, so the count is one less than the size.
int32_t monitorCount() { return static_cast<int32_t>(m::Monitors.size()) - 1; }

}  // namespace

// Picks the monitor for the output, or none when the switch is off. A single monitor is taken as
// it is; otherwise the one whose top left corner equals the saved position, then the first not
// primary. With monitors at 0,0 (primary) and 1920,0, a saved 1920,0 gives entry 2, and so does
// 1,1, which stands for no choice.
OutputPlace chooseOutputRect(const std::vector<mdlAPI::MonitorEntry>& monitors, int32_t screenX,
                             int32_t screenY, int32_t shown) {
  OutputPlace out;
  const int n = static_cast<int>(monitors.size()) - 1;
  if (shown != 1 || n < 1) return out;
  auto place = [&](int i) {
    const mdlAPI::MonitorEntry& e = monitors[static_cast<size_t>(i)];
    out.show = true;
    out.index = i;
    out.rect = QRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
  };
  if (n == 1) {
    place(1);
    return out;
  }
  if (!(screenX == 1 && screenY == 1))
    for (int i = 1; i <= n; ++i)
      if (monitors[static_cast<size_t>(i)].left == screenX &&
          monitors[static_cast<size_t>(i)].top == screenY) {
        place(i);
        return out;
      }
  // The primary flag decides, not where a monitor lies: on X11 the primary need not be at the
  // origin.
  for (int i = 1; i <= n; ++i)
    if (monitors[static_cast<size_t>(i)].primary != 1) {
      place(i);
      return out;
    }
  place(1);  // every monitor claims to be primary: the first one
  return out;
}

// One flag for the whole process, so setKaraoke is called once even if the window is created
// again.
int32_t& frmCDG::screenBound() {
  static int32_t bound = 0;
  return bound;
}

frmCDG::frmCDG() {
  setObjectName("frmCDG");
  setWindowTitle(QStringLiteral("Karaoke screen"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
  setPalette(pal);
  mnuRC_ = new QMenu(QStringLiteral("RCMENU"), this);
  mnuRC_->setObjectName("mnuRC");
  QAction* hide = mnuRC_->addAction(QStringLiteral("Hide Video Window"));
  hide->setObjectName("mnuHideCDG");
  connect(hide, &QAction::triggered, this, [this] { mnuHideCDG_Click(); });
}

frmCDG::~frmCDG() = default;

// With fewer than two monitors the output starts switched off, so the list is refreshed before it
// is counted.
void frmCDG::Init() {
  call(karaokeCalls().setHW, ZelWindow{0}, pHwnd());
  screenX = zelGetRegInt("Video FS Monitor X", 1);
  screenY = zelGetRegInt("Video FS Monitor Y", 1);
  m::RefreshMonitorList();
  if (monitorCount() < 2) storeShared(m::ProgramVideoSettings.showCdgOnTv, 0);
  setEnabled(true);
  cdgSet();
}

void frmCDG::cdgSet() {
  const int32_t shown = loadShared(m::ProgramVideoSettings.showCdgOnTv);
  quietly([&] {
    if (m::KaraokePanel) m::KaraokePanel->UpdateCheck(shown);
  });
  quietly([] {
    if (m::AdvancedOptionsOpen == -1 && karaokeCalls().updateAdvancedVideo)
      karaokeCalls().updateAdvancedVideo();
  });
  quietly([] {
    m::RefreshMonitorList();
    // Overscan only applies to a second monitor.
    if (monitorCount() == 1) storeShared(m::ProgramVideoSettings.overscanIndex, 0);
  });
  // The switch above may have changed the state.
  place_ = chooseOutputRect(m::Monitors, screenX, screenY,
                            loadShared(m::ProgramVideoSettings.showCdgOnTv));
  quietly([&] {
    if (place_.show) {
      call(karaokeCalls().setFullScreen, 0, 1);
      QScreen* screen = m::Monitors[static_cast<size_t>(place_.index)].handle;
      // A handle may belong to a screen that is gone, so it is used only if Qt still lists it;
      // otherwise the rectangle places the window.
      if (screen && QGuiApplication::screens().contains(screen)) {
        showOn(screen);
      } else {
        setGeometry(place_.rect);
        show();
      }
    } else {
      call(karaokeCalls().setFullScreen, 0, 0);
      // Hidden, not moved below the screens: window managers clamp such a place. The engine
      // goes on drawing into the preview.
      park();
    }
  });
  quietly([] { call(karaokeCalls().saveVSettings, 0); });
}

void frmCDG::LoadCurrentLayout() {
  quietly([&] {
    if (screenBound() == 0) {
      screenBound() = 1;
      call(karaokeCalls().setKaraoke, 0, static_cast<LineRecord*>(nullptr), pHwnd());
    }
  });
  quietly([] {
    char name[1] = {0};
    call(karaokeCalls().loadLayout, 0, static_cast<char*>(name), &m::KScreenLayout);
  });
}

// Double click and Escape hide the output just when there is a single monitor, which it would
// cover; with two or more they do nothing.
void frmCDG::parkIfSingleMonitor() {
  if (monitorCount() != 1) return;
  storeShared(m::ProgramVideoSettings.showCdgOnTv, 0);
  cdgSet();
}

void frmCDG::pDisplay_DblClick() { parkIfSingleMonitor(); }

void frmCDG::pDisplay_KeyDown(int key) {
  if (key == 27) parkIfSingleMonitor();
}

// Unlike Escape and the double click, this works with any number of monitors.
void frmCDG::mnuHideCDG_Click() {
  storeShared(m::ProgramVideoSettings.showCdgOnTv, 0);
  cdgSet();
  quietly([] {
    if (m::AdvancedOptionsOpen == -1 && karaokeCalls().updateAdvancedVideo)
      karaokeCalls().updateAdvancedVideo();
  });
}

void frmCDG::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    const QPoint at = e->globalPosition().toPoint();
    const QSize size = mnuRC_->sizeHint();
    // Centres the menu on the pointer: a 120 by 30 menu at 500,400 opens at 440,385.
    mnuRC_->popup(at - QPoint(size.width() / 2, size.height() / 2));
    return;
  }
  KaraokeOutputWindow::mouseReleaseEvent(e);
}

// Only a real double click arrives here; a wheel turn is a marked click, which this window
// does not take.
void frmCDG::mouseDoubleClickEvent(QMouseEvent*) { pDisplay_DblClick(); }

void frmCDG::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    pDisplay_KeyDown(27);
    return;
  }
  KaraokeOutputWindow::keyPressEvent(e);
}

}  // namespace zel::app
