#pragma once
// The crash dialog: shown when the last run did not end cleanly. Continue goes on with the
// start-up (optionally without re-opening files, without background indexing, or with a fresh
// song index); Cancel ends the program at once, leaving the crash marker set.
#include <QDialog>
#include <QTimer>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zel::app {

class FormHandle;

class frmCrash : public QDialog {
  Q_OBJECT
 public:
  explicit frmCrash(QWidget* parent = nullptr);
  ~frmCrash() override;

  // The song index files the "Delete Music Index Database File" choice removes.
  static QStringList IndexFiles(const QString& dataFolder);

  void chkDeleteDB_Click();
  void cmdContinue_Click();
  void cmdCancel_Click();

  QGroupBox* Frame1 = nullptr;
  QLabel* lblHeading = nullptr;
  QCheckBox* chkNoOpen = nullptr;
  QCheckBox* chkDeleteDB = nullptr;
  QCheckBox* chkNoReindex = nullptr;
  QPushButton* cmdContinue = nullptr;
  QPushButton* cmdCancel = nullptr;
  QTimer tmrOnScreen;

 public:
  // Escape is the Cancel button
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  std::unique_ptr<FormHandle> handle_;
  bool asking_ = false;
};

}  // namespace zel::app
