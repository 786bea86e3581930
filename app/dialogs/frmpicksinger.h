#pragma once
// "Choose Singer": one saved singer picked from a drop-down list. The hint comes in through
// mdlAPI::PickedSingerName and the choice goes out through it (empty: cancelled).
#include <QDialog>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;

namespace zel::app {

class frmPickSinger : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 258, kHeight = 71;

  explicit frmPickSinger(QWidget* owner = nullptr);
  ~frmPickSinger() override;

  // Shows the picker modally for the hint: the chosen name, or an empty text.
  static QString pick(QWidget* owner, const QString& hint);
  static bool isVisibleNow();

  // The entry a hint selects at first: the first whose lower-case first character is at or after
  // the hint's; 0 when none is (or the hint is empty).
  static int preselection(const QStringList& entries, const QString& hint);
  // The saved singers' names in the list's order.
  static QStringList singerNames();

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

  QLabel* Label1 = nullptr;
  QComboBox* cmbSingers = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdOK = nullptr;
  QTimer tmrOnScreen;

 public slots:
  void reject() override;

 private:
  bool themed_ = false;
};

}  // namespace zel::app
