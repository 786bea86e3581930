#pragma once
// "Fix Saved Singers' Song Paths": has the singers store look for one singer's or every singer's
// missing songs where the music went (other mounted disks, the search folders), optionally
// removing and reporting those found nowhere, with the store's progress shown as it comes and a
// summary at the end.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>

#include "app/shell/panels.h"
#include "engine/zel_lists.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zel::app {

class FormHandle;

class frmFixPaths : public QDialog, public FixPathsWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 525, kHeight = 312;
  // How long after "Stop" the dialog waits for the store's end report before it ends the run
  // itself (a repair stuck on a disk that does not answer sends none).
  static constexpr int kStopGraceMs = 1000;

  explicit frmFixPaths(QWidget* owner = nullptr);
  ~frmFixPaths() override;

  static void showFor(QWidget* owner);

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void Check1_Click();
  void cmdApplyFix_Click(int index);
  void cmdStop_Click();
  void cmdClose_Click();
  void updateSinger(const QString& name, int32_t done) override;

  bool running() const { return running_; }
  const FixPathsRequest& request() const { return *request_; }
  // The window the current run reports to (0 while idle).
  ZelWindow runWindow() const { return runWindow_; }
  static QString summary(int32_t checked, int32_t found, bool removed);
  const QString& singerName() const { return singerName_; }

  QGroupBox* Frame1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QLabel* Label3 = nullptr;
  QWidget* Picture1 = nullptr;
  std::array<QPushButton*, 2> cmdApplyFix{};
  QLabel* Label4 = nullptr;
  QWidget* pAction = nullptr;
  QLabel* lProc = nullptr;
  QLabel* lSinger = nullptr;
  QProgressBar* pb = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblFileInfo = nullptr;
  QCheckBox* Check1 = nullptr;
  QPushButton* cmdStop = nullptr;
  QPushButton* cmdClose = nullptr;
  QTimer tmrOnScreen;
  QTimer tmrStopGrace;

 public slots:
  void reject() override;  // Esc: "Stop" during a run, else "&Close"

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildControls();
  void setIdle(bool idle);
  void endRun();
  int32_t field(int32_t FixPathsRequest::*f) const;

  std::unique_ptr<FormHandle> handle_;
  std::unique_ptr<FixPathsRequest> request_;
  ZelWindow runWindow_ = 0;
  QString singerName_;  // the selected singer when the dialog opened
  bool running_ = false;
  bool themed_ = false;
  bool busyCursor_ = false;
};

}  // namespace zel::app
