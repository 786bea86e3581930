#pragma once
// The karaoke output window: the karaoke screen full screen on one monitor, or parked (hidden)
// while the output is off; with the loading of the screen's layout.
#include <QMenu>
#include <QRect>
#include <vector>

#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "app/widgets/karaokeoutputwindow.h"

namespace zel::app {

// Where the output goes: `show` false parks it; else it covers `rect` (the monitor `index`,
// 1-based, of `monitors`, whose element 0 is empty).
struct OutputPlace {
  bool show = false;
  int index = 0;
  QRect rect;
};
// With the output on: one monitor gives monitor 1; with more, the one at (screenX, screenY)
// unless that is (1, 1) or none lies there, else the first non-primary one.
OutputPlace chooseOutputRect(const std::vector<mdlAPI::MonitorEntry>& monitors, int32_t screenX,
                             int32_t screenY, int32_t shown);

class frmCDG : public widgets::KaraokeOutputWindow, public KaraokeOutput {
  Q_OBJECT
 public:
  frmCDG();
  ~frmCDG() override;

  // KaraokeOutput
  QWidget* widget() override { return this; }
  ZelWindow pHwnd() override { return drawTarget(); }
  void Init() override;
  void cdgSet() override;
  void LoadCurrentLayout() override;

  // The surface the engine draws on is the window's own client area.
  QWidget* pDisplay() { return this; }
  void pDisplay_DblClick();
  void mnuHideCDG_Click();
  void pDisplay_KeyDown(int key);
  // Releases of the right button pop this up.
  QMenu* mnuRC() { return mnuRC_; }

  int32_t screenX = 1, screenY = 1;
  // Where the last placement put it (for the check aid and the tests).
  const OutputPlace& lastPlace() const { return place_; }

  // The bound flag of the screen: set once the engine's screen is bound to this surface.
  static int32_t& screenBound();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void parkIfSingleMonitor();
  QMenu* mnuRC_ = nullptr;
  OutputPlace place_;
};

}  // namespace zel::app
