#pragma once
// The first-run wizard: a welcome page and four pages (interface and layout, sound devices,
// advanced options, summary). It edits a copy of the options and writes it back, with the device
// choices and a few interface settings, only on Finish; nothing else closes it.
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zel::app {

class FormHandle;

// The picture beside the window-type choice: one integrated window, or the classic separate ones.
class WindowTypePreview : public QWidget {
 public:
  explicit WindowTypePreview(QWidget* parent) : QWidget(parent) {}
  void setKind(int kind);
  int kind() const { return kind_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int kind_ = 1;
};

class frmWizard : public QDialog {
  Q_OBJECT
 public:
  using DeviceSource = std::function<std::vector<mdlAPI::SoundDevice>()>;
  // `devices` lists the system's sound devices (the engine's list when empty).
  explicit frmWizard(QWidget* parent = nullptr, DeviceSource devices = {});
  ~frmWizard() override;

  void LoadSoundDevices();
  void SaveAndExit();
  void cmdNext_Click();
  void cmdBack_Click();
  void chkPlaylist_Click();
  void chkUseSecondary_Click();
  void cmbNumLines_Click();
  void cmbExtraLines_Click();
  void optWindowType_Click(int index);
  QString SummaryText() const;

  int page() const { return page_; }
  bool finished() const { return finished_; }
  const ProgramOptions& optionsCopy() const { return copy_; }
  // The identifier of device d as the lists hold them.
  const std::vector<QString>& deviceIds() const { return ids_; }

  QLabel* lblHeader = nullptr;
  QStackedWidget* pages = nullptr;
  QLabel* lblWelcome = nullptr;
  std::array<QRadioButton*, 2> optWindowType{};
  std::array<QLabel*, 2> lblWindowType{};
  WindowTypePreview* picPreview = nullptr;
  QComboBox* cmbNumLines = nullptr;
  QComboBox* cmbExtraLines = nullptr;
  QCheckBox* chkPlaylist = nullptr;
  QLabel* lblTotal = nullptr;
  QLabel* lblSoundHelp = nullptr;
  QComboBox* cmbPri = nullptr;
  QComboBox* cmbSec = nullptr;
  QCheckBox* chkUseSecondary = nullptr;
  QCheckBox* chkpMax = nullptr;
  QCheckBox* chkTurnOff = nullptr;
  QCheckBox* chkMono = nullptr;
  QLabel* lblCompression = nullptr;
  QCheckBox* chkAGC = nullptr;
  QCheckBox* chkKeepSpinning = nullptr;
  QPlainTextEdit* txtSummary = nullptr;
  QPushButton* cmdBack = nullptr;
  QPushButton* cmdNext = nullptr;
  QTimer tmrOnScreen;

 public:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildPages();
  void Form_Load();
  void showPage();
  void applySecondaryState();
  void fillExtraLines();
  static int leadingNumber(const QString& item);
  void step(const char* procedure, const std::function<void()>& fn);

  std::unique_ptr<FormHandle> handle_;
  DeviceSource devices_;
  ProgramOptions copy_{};
  int page_ = -1;
  bool finished_ = false;
  QString storedPri_, storedSec_;
  std::vector<QString> ids_;
};

}  // namespace zel::app
