#pragma once
// The separate search window ("Search & Requests") of the separate-windows mode: a window of its
// own, owned by the main window, that the list panel fills. It comes back where it was left, and
// closing it only hides it and switches the search panel off, until the mixer panel turns the
// panel on again; only the shut-down really closes it.
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/shell/panels.h"
#include "app/shell/programoptions.h"

namespace zel::app {

class FormHandle;
class frmNewSearchWndProc;

class frmNewSearch : public QWidget, public SeparateWindow {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 750, kMinHeight = 332;
  // A first run: at the main window's left, this far below its top, this wide and the least high.
  static constexpr int kDefaultTopOffset = 412, kDefaultWidth = 950;
  static constexpr int kTwipsPerPixel = 15;
  static constexpr int kOnScreenMs = 200;

  // `owner` is the main window; the window stays hidden until the main window's layout shows it.
  explicit frmNewSearch(QWidget* owner);
  ~frmNewSearch() override;

  // --- SeparateWindow ---
  QWidget* widget() override { return this; }
  // The state and the normal placement into the settings, while the window is shown.
  void SavePos() override;
  ListPanel* searchPanel() override { return panel_; }

  void Form_Load();
  void Form_Resize();
  void tmrOnScreen_Timer();

  // How the options are saved when a close switches the panel off; tests replace it.
  std::function<int32_t(const ProgramOptions&)> saveOptions;

  // The list panel, filling the client area (an empty slot while no list panel is registered).
  QWidget* ctlSearch1 = nullptr;
  QTimer tmrOnScreen;
  // The window procedure: the wheel, and the least size while the window is in the normal state.
  frmNewSearchWndProc* procedure = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void rememberFrameOffset();

  std::unique_ptr<FormHandle> handle_;
  ListPanel* panel_ = nullptr;
  // Where the client area lies inside the frame while the window is in the normal state: a
  // maximised window's frame may differ, and its normal placement is saved as a frame position.
  QPoint frameOffset_;
  bool haveFrameOffset_ = false;
};

}  // namespace zel::app
