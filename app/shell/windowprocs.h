#pragma once
// The small window procedures of the program's own windows, as event filters the windows install
// on themselves: the separate karaoke and search windows (the wheel, the search window's size),
// the line title windows (painted by their line), the help balloon (a click on its link), and the
// path repair window's progress message.
#include <QObject>
#include <QPointer>

#include "app/common/frmhelp.h"
#include "app/shell/panels.h"
#include "platform/window/window.h"

class QWidget;

namespace widgets {
class WheelToMarkedClicks;
}

namespace zel::app {

// The separate karaoke preview window: a wheel turn over it becomes a marked click (1 or 2).
class frmNewKaraokeWndProc : public QObject {
 public:
  explicit frmNewKaraokeWndProc(QWidget* window);

 private:
  widgets::WheelToMarkedClicks* wheel_;
};

// The separate search window: the wheel as above, and while it is in the normal state at least
// 750 x 332 and at most four screens wide and two high.
class frmNewSearchWndProc : public QObject {
 public:
  static constexpr int kMinWidth = 750, kMinHeight = 332;
  explicit frmNewSearchWndProc(QWidget* window);
  void applyLimits();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  widgets::WheelToMarkedClicks* wheel_;
};

// The title windows of the deck lines and of the playlist player: each carries the line number
// plus 1 in its "UserData" property (22 for the playlist player) and is painted by its line.
class LineTextProc : public QObject {
 public:
  explicit LineTextProc(MainWindowHost& host, QObject* parent = nullptr)
      : QObject(parent), host_(host) {}
  static constexpr const char* kUserData = "UserData";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowHost& host_;
};

// The help balloon's procedure for a left press (installed with frmHelp::setWindowProc): logs
// where it fell, and inside the link's rectangle opens the link.
bool frmHelpWndProc(frmHelp& balloon, QPoint globalPos);

// The path repair window's handling of ZM_FIXPATHS_PROGRESS, for its window's procedure; every
// other message gives 0 and nothing is done.
intptr_t frmFixPathsWndProc(FixPathsWindow& window, const plat::WindowEvent& ev);

}  // namespace zel::app
