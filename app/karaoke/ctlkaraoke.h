#pragma once
// The karaoke preview control: the miniature of the karaoke screen, the sync slider that shifts
// the graphics against the sound, the output switch and the screen's display menus.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/shell/panels.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

class ctlKaraoke : public QWidget, public KaraokePreview {
  Q_OBJECT
 public:
  static constexpr int kCentre = 40;
  static constexpr int kMax = 80;

  explicit ctlKaraoke(QWidget* parent = nullptr);

  // KaraokePreview
  QWidget* widget() override { return this; }
  void DoInit() override;
  ZelWindow pHwnd() override { return kPreview->drawTarget(); }
  void UpdateCheck(int32_t on) override;
  void resetShow() override;
  void doRefresh() override;

  void doDebug(int32_t d);
  void cmdReset_Click();
  void mnuCDG_Click();
  void setKDelay(int32_t) {}

  // The sync slider: L is the cap's left edge, 0..80, 40 no shift.
  int sliderPos() const;
  void setSliderPos(int l);  // moves the cap and applies
  void ApplySyncSlider();
  // A double click on the cap or track: mark 0 a real one, 1 wheel up, 2 wheel down.
  void sliderDblClick(int mark);
  void dragStart(int xInCap);
  void dragMove(int xInCap);
  void dragEnd();
  void setRange(int wide);  // the range entries of the sync menu
  void setSyncReset(int mode);
  int wideRange() const { return wide_; }
  int syncResetMode() const { return resetMode_; }

  void UseSmaller_Click();  // "Use Smaller Window"
  void layoutControls();
  bool smallerLayout() const;
  void openLayoutEditor();
  // The menus as they are when they open.
  QMenu* prepareMenu();
  QMenu* syncMenu() { return mnuSyncRC; }
  void chkShowCDG_Toggled(bool on);  // the output switch

  widgets::SurfaceWidget* kPreview;
  QWidget* pSliderBG;
  QWidget* pSliderCap;
  QLabel* Label1;
  QPushButton* cmdReset;
  QPushButton* cmdSettings;
  QPushButton* chkShowCDG;
  QTimer tmrForceRefresh;
  QMenu* mnuRC;
  QMenu* mnuSyncRC;

 signals:
  void Resized();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void placeControls();
  QAction* menuToggle(QMenu* menu, const char* name, const QString& caption, int32_t* field);
  int wide_ = 0;
  int resetMode_ = 1;
  bool initialised_ = false;
  bool initOnce_ = false;
  std::optional<int> grab_;
  QAction* mnuCDG = nullptr;
  QMenu* mnuCorruptCDG = nullptr;
  QAction* mnuOverride[4] = {};
  QAction* mnuSmaller = nullptr;
  QAction* mnuSmallerSep = nullptr;
  QAction* mnuSyncReset[3] = {};
  QAction* mnuRange1 = nullptr;
  QAction* mnuRange2 = nullptr;
  QAction* mnuCancel1 = nullptr;
  struct Toggle {
    QAction* action;
    int32_t* field;
  };
  std::vector<Toggle> toggles_;
};

}  // namespace zel::app
