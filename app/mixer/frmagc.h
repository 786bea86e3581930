#pragma once
// "Automatic Gain Control - Advanced": the gain control's mode (none, all audio, or streaming
// only, which the mixer treats as none) and the settings of its two compressor stages.
#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zel::app {

class FormHandle;

class frmAGC : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 366, kHeight = 258;

  explicit frmAGC(QWidget* owner = nullptr);
  ~frmAGC() override;
  // The dialog while one is open, else null.
  static frmAGC* shown();

  // The chain slot of stage 1 or 2 now, looked up by the file it was loaded from: a stage that
  // failed to load or was dropped moves the others down. -1 when the stage is not in the chain.
  static int32_t stageSlot(int32_t stage);

  // --- the dialog's handlers ---
  void Form_Load();
  void opUseAGC_Click(int index);
  void lAGC_Click(int index);
  void Command1_Click();
  void Command2_Click();
  void cmdHelp_Click();

  std::array<QRadioButton*, 3> opUseAGC{};
  std::array<QLabel*, 2> lAGC{};
  QGroupBox* Frame1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* cmdHelp = nullptr;
  QPushButton* Command3 = nullptr;
  QTimer tmrOnScreen;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  void showStage(int32_t stage, QPushButton* button);

  std::unique_ptr<FormHandle> handle_;
  bool themed_ = false;
};

}  // namespace zel::app
