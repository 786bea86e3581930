#pragma once
// The separate "Video Preview" window of the separate-windows mode: the karaoke preview control
// in a small window of its own, owned by the main window. Closing it by hand hides it and turns
// the karaoke output off; only the shut-down really closes it.
#include <QTimer>
#include <QWidget>

#include "app/karaoke/ctlkaraoke.h"
#include "app/shell/panels.h"

namespace zel::app {

class frmNewKaraokeWndProc;

class frmNewKaraoke : public QWidget, public SeparateWindow {
  Q_OBJECT
 public:
  static constexpr int kTwipsPerPixel = 15;
  static constexpr int kDefaultTopOffset = 412;
  static constexpr int kSearchDefaultWidth = 950;  // the separate search window's first width

  explicit frmNewKaraoke(QWidget* owner);
  ~frmNewKaraoke() override;

  // SeparateWindow
  QWidget* widget() override { return this; }
  void SavePos() override;
  KaraokePreview* karaokePanel() override { return ctlKaraoke1; }

  void Form_Load();
  void sizeToPreview();  // the preview's Resized
  void tmrOnScreen_Timer();
  int ticks() const { return ticks_; }

  ctlKaraoke* ctlKaraoke1;
  QTimer tmrOnScreen;
  frmNewKaraokeWndProc* procedure = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  int ticks_ = 0;
};

}  // namespace zel::app
