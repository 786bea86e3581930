#pragma once
// The manual crossfader under the decks (XFader): its handle's position gives each side's level in
// percent, which it reports with Scroll; the handle can be dragged, put where the track is pressed,
// centred with a double click, or glide to either end at the options' speed (auto-fade); a button
// swaps the sides. Positions are the handle's left edge in pixels, 41 to 185, 113 the centre.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "app/shell/panels.h"

namespace zel::app {

class MixerZone;

class ctlCrossFader : public QWidget, public CrossFader {
  Q_OBJECT
 public:
  static constexpr int kWidth = 260, kHeight = 30;
  static constexpr int kLeftEnd = 41, kRightEnd = 185, kCentre = 113, kSide = 72;
  static constexpr double kHandleHalfWidth = 16.5;
  static constexpr int kTrackFrom = 40, kTrackTo = 218;  // where a press on the track counts

  explicit ctlCrossFader(QWidget* parent = nullptr);

  // What the control calls outside itself; tests put their own in.
  struct Outside {
    std::function<void()> clickMainWindow;
    std::function<void()> swapSides;  // frmMain::SwapXFader
  };
  Outside outside;

  // --- CrossFader ---
  QWidget* widget() override { return this; }
  int32_t ValueLeft() override { return valueLeft_; }
  int32_t ValueRight() override { return valueRight_; }
  void XFReverse() override;
  void Update() override;

  void CenterFader();
  void ManualSet(int32_t cappos);
  // The control's window handle, which is also what the engine draws to (its device context).
  ZelWindow mHWND();
  ZelWindow mHDC() { return mHWND(); }

  double position() const { return pos_; }
  // The two values at a position: the side the handle stands towards keeps 100.
  static std::pair<int32_t, int32_t> valuesAt(double position);

  // --- the crossfader's handlers; x is the pointer's within the handle or the control ---
  void capFader_MouseDown(Qt::MouseButton button, double x);
  void capFader_MouseMove(Qt::MouseButtons buttons, double x);
  void capFader_MouseUp(Qt::MouseButton button);
  void capFader_DblClick(int mark);
  void UserControl_MouseDown(Qt::MouseButton button, double x);
  void UserControl_MouseMove(Qt::MouseButtons buttons, double x);
  void UserControl_MouseUp(Qt::MouseButton button);
  void btn_MouseDown(int index, Qt::MouseButton button);
  void pSwap_MouseDown(Qt::MouseButton button);
  void tmrAutoFade_Timer();

  // --- auto-fade state ---
  bool fading() const { return tmrAutoFade.isActive(); }
  int32_t fadeDirection() const { return fadeDirection_; }
  double fadeStep() const { return fadeStep_; }
  QString handleTag() const { return tag_; }

  // --- controls, by their names ---
  MixerZone* capFader = nullptr;
  std::array<MixerZone*, 2> btn{};
  MixerZone* pSwap2 = nullptr;  // pSwap(2)
  std::array<QWidget*, 2> btnOn{}, btnOff{};
  QTimer tmrAutoFade;

 signals:
  void Scroll(int32_t left, int32_t right);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void setPosition(double p);  // and then the values
  void idleFaces();
  static int32_t speed();
  static int32_t baseStep() { return speed() + 1; }

  QPixmap background_;
  double pos_ = kCentre;
  int32_t valueLeft_ = 100, valueRight_ = 100;
  int32_t fadeDirection_ = 0;
  double fadeStep_ = 1;
  double fadePos_ = kCentre;
  int32_t anchor_ = 0;
  QString tag_;
};

}  // namespace zel::app
