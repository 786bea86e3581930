#pragma once
// "New Web-Submitted Pictures": the review of the pictures guests sent that wait in
// Profiles/WebTemp. Each is shown beside the saved singer's current picture; the host keeps the
// current one, uses the new one, saves the guest as a new singer, gives the picture to another
// saved singer, or discards it.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zel::app {

class FormHandle;

namespace dialogs {
class ClickLabel;
class OutlineShape;
}  // namespace dialogs

class frmNewPic : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 505, kHeight = 280;
  static constexpr int kChosenNew = 142, kChosenOld = 6;
  static constexpr int kPathRole = Qt::UserRole;

  // The name of the picture being reviewed: set by an opener to have it selected first, by the
  // selection, and emptied by "Close"; it outlives the dialog.
  static QString pName;

  explicit frmNewPic(QWidget* owner = nullptr);
  ~frmNewPic() override;

  static bool isVisibleNow();
  // The review, modal over `owner`, unless it is open already.
  static void showFor(QWidget* owner);

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void FillList();
  void lstPics_ItemClick(QTreeWidgetItem* row);
  void opUseWhich_Click(int index);
  void cmdOK_Click();
  void cmdSaveSinger_Click();
  void cmdChangeName_Click();
  void cmdDiscard_Click();
  void chkAutoAdd_Click();
  void chkNoVerify_Click();
  void cmdCancel_Click();
  void RemoveReviewedPicture();

  // The singer picker, modal over this dialog: the chosen name or "". Tests put their own.
  std::function<QString(QWidget* owner, const QString& hint)> pickSinger;

  // The selected row's picture file (its tag), "" without a selection.
  QString selectedFile() const;

  QTreeWidget* lstPics = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* Label2 = nullptr;
  QWidget* Picture1 = nullptr;
  dialogs::OutlineShape* Shape2 = nullptr;
  dialogs::ClickLabel* imgOldPic = nullptr;
  dialogs::ClickLabel* imgNewPic = nullptr;
  dialogs::OutlineShape* Shape1 = nullptr;
  dialogs::ClickLabel* lblOldPic = nullptr;
  dialogs::ClickLabel* lblNewPic = nullptr;
  std::array<QRadioButton*, 2> opUseWhich{};
  std::array<dialogs::ClickLabel*, 2> lblWhich{};
  QLabel* lNoSinger = nullptr;
  QPushButton* cmdSaveSinger = nullptr;
  QPushButton* cmdChangeName = nullptr;
  QPushButton* cmdDiscard = nullptr;
  QPushButton* cmdOK = nullptr;
  QCheckBox* chkAutoAdd = nullptr;
  QCheckBox* chkNoVerify = nullptr;
  QPushButton* cmdCancel = nullptr;
  dialogs::OutlineShape* shBox = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* imgNoPic = nullptr;
  QTimer tmrOnScreen;

 public slots:
  void reject() override;  // Esc and "Close": pName is emptied

 protected:
  void closeEvent(QCloseEvent* e) override;  // the close box keeps pName

 private:
  void buildControls();
  void showPicture(QLabel* box, const QString& path);
  void showEmptyState(bool empty);
  QTreeWidgetItem* rowNamed(const QString& name, const QTreeWidgetItem* except) const;

  std::unique_ptr<FormHandle> handle_;
  bool themed_ = false;
  bool closingByBox_ = false;
};

}  // namespace zel::app
