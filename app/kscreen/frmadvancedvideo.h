#pragma once
// "Advanced Video Options": keeping the webcam open, overscan with its test pattern, the rendering
// limit and the monitor the karaoke output covers; and frmMonitorID, the green label that names a
// monitor on the monitor itself for 5 seconds.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <functional>

namespace zel::app {

// What the dialog reaches of the karaoke windows; tests put fakes in.
struct AdvancedVideoCalls {
  std::function<QPoint()> outputMonitor;               // frmCDG::screenX, screenY
  std::function<void(int32_t, int32_t)> setOutputMonitor;
  std::function<void()> cdgSet;                        // frmCDG::cdgSet
  std::function<void(int32_t)> doDebug;                // ctlKaraoke::doDebug on the preview in use
  std::function<int32_t()> kSettingsChanged, bgChanged;
};
AdvancedVideoCalls& advancedVideoCalls();

class frmMonitorID : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 508, kHeight = 283;  // 7620 x 4245 twips
  static constexpr int kFrame = 5;
  static constexpr int kHideMs = 5000;
  // The window, made on first use and only hidden afterwards.
  static frmMonitorID* instance();
  void ShowYourself(int32_t x, int32_t y, const QString& text);
  QLabel* lNumber;
  QTimer tmrHide;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  frmMonitorID();
};

class frmAdvancedVideo : public QDialog {
  Q_OBJECT
 public:
  explicit frmAdvancedVideo(QWidget* owner);
  ~frmAdvancedVideo() override;

  void Form_Load();
  void updateOS();
  void cmbFSMon_Click();
  void cmdApplyMon_Click();

  QLabel *Label1, *Label2, *Label3, *Label4, *lOSLabel, *lblFSMon;
  QCheckBox *chkKeepCamOpen, *chkDebug;
  QComboBox *cmbPerc, *cmbFSMon;
  std::array<QRadioButton*, 4> opLimitRes{};
  std::array<QLabel*, 4> lblLimitRes{};
  QPushButton *cmdApplyMon, *OKButton;
  QTimer tmrOnScreen;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool loading_ = false;
};

}  // namespace zel::app
