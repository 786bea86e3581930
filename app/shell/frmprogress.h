#pragma once
// The import window: runs the one-time import of the previous version's singers, pictures and
// songs, follows the engine's counters and reports the result.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace zel::app {

class FormHandle;

class frmProgress : public QDialog {
  Q_OBJECT
 public:
  // How long the percentage may stand still before the window may be closed.
  static constexpr int kStuckMs = 60000;

  explicit frmProgress(QWidget* parent = nullptr);
  ~frmProgress() override;

  // Starts the import (the form's load): shown with exec() it polls until the engine is done.
  void Form_Load();
  void tmrPoll_Timer();

  // The counters the engine's import thread writes.
  int32_t percent() const;
  int32_t singers() const;
  int32_t songs() const;
  bool busy() const { return busy_; }
  // Tests: milliseconds since the percentage last moved.
  void setClock(std::function<qint64()> nowMs) { now_ = std::move(nowMs); }

  QLabel* Label1 = nullptr;
  QProgressBar* pb = nullptr;
  QLabel* lblPercent = nullptr;
  QLabel* lblCount = nullptr;
  QTimer tmrPoll;
  QTimer tmrOnScreen;

 public:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  bool mayClose() const;
  std::unique_ptr<FormHandle> handle_;
  bool busy_ = false;
  bool loaded_ = false;
  int32_t lastPercent_ = -1;
  qint64 lastMoveMs_ = 0;
  std::function<qint64()> now_;
  QElapsedTimer clock_;
};

}  // namespace zel::app
