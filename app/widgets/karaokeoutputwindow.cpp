/*
 * Puts a frameless window over the whole of a given screen, or hides it when there is none, and
 * keeps the platform's monitor count current.
 */
#include "app/widgets/karaokeoutputwindow.h"

#include <QGuiApplication>
#include <QWindow>

#include "platform/gfx/monitors.h"

namespace widgets {

KaraokeOutputWindow::KaraokeOutputWindow(QWidget* parent) : SurfaceWidget(parent) {
  // No frame, above the other windows, no task-bar button.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  setObjectName("frmCDG");
  setAccessibleName("Karaoke screen");
  setAutoFillBackground(false);
}

void KaraokeOutputWindow::showOn(QScreen* screen) {
  if (!screen) {
    park();
    return;
  }
  // windowHandle() is null until the native window exists, so it is created first. The screen and
  // geometry are set before going full screen, so that the window fills the chosen screen.
  if (!windowHandle()) create();
  windowHandle()->setScreen(screen);
  setGeometry(screen->geometry());
  showFullScreen();
  shownOn_ = screen;
}

void KaraokeOutputWindow::park() {
  hide();
  shownOn_ = nullptr;
}

void trackMonitorCount() {
  auto update = [] { plat::setMonitorCount(static_cast<int>(QGuiApplication::screens().size())); };
  // Counts once at the start, since the signals report only later changes.
  update();
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [update](QScreen*) { update(); });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [update](QScreen*) { update(); });
}

}  // namespace widgets
