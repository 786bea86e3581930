#pragma once
// The stage's settings dialog: five sliders with their value labels and three check boxes. Every
// change is in effect at once; there is no Cancel. Controls are named by their ids ("1000" the
// threshold slider ... "1012" the enhance value, "1" the OK button).
#include <QDialog>
#include <functional>

#include "compressor/compressor.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace compressor {

class SettingsDialog : public QDialog {
 public:
  // `save` stores the settings; it is called when a change is complete (a slider let go or
  // moved by key, a box ticked, the dialog closed), not for every step of a drag.
  SettingsDialog(Compressor& stage, std::function<void()> save, QWidget* owner);
  ~SettingsDialog() override;

  void updateValueLabels();

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Escape does nothing: there is no Cancel, only OK and the close box.
  void reject() override {}

 private:
  void slidersMoved(bool complete);
  void boxToggled(int setting, bool on);
  void saveIfChanged();

  Compressor& stage_;
  std::function<void()> save_;
  QSlider* sliders_[5] = {};
  QLabel* values_[5] = {};
  QCheckBox* boxes_[3] = {};
  bool unsaved_ = false;
};

}  // namespace compressor
