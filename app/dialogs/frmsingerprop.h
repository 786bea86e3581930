#pragma once
// "Singer Properties": one saved singer's first date, name and private notes, and its picture
// from a file, the camera or the guest's upload, or cleared. The singer is the one the list
// panel's selection named when the dialog opened, kept by name from then on.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class FormHandle;

class frmSingerProp : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 313, kHeight = 282;
  static constexpr int kMaxNotes = 4096;
  static constexpr int kWebPicCheckMs = 2000;

  explicit frmSingerProp(QWidget* owner = nullptr);
  ~frmSingerProp() override;

  static bool isVisibleNow();
  // Opens the dialog modally for SelectedSingerIndex, unless one is showing already.
  static void showFor(QWidget* owner);

  // False when the load found no singer: the dialog is then closed without being shown.
  bool loaded() const { return loaded_; }
  // The singer shown, as the store spelled it at the load.
  const QString& singerName() const { return name_; }

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void Form_Activate();
  void Timer1_Timer();
  void Command1_Click();
  void cmdCapture_Click();
  void cmdNewPic_Click();
  void cmdClear_Click();
  void cmdDone_Click();
  // Draws the singer's picture (or the stock one) into pThumbnail.
  void drawPicture();

  // The open-file dialog (owner, filter, title, initial location) and the two dialogs this one
  // opens modally over itself; tests put their own.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> chooseFile;
  std::function<void(QWidget*)> openCapture;
  std::function<void(QWidget*)> openWebPic;

  QGroupBox* Frame1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lDate = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lSingerName = nullptr;
  QLabel* Label3 = nullptr;
  QPlainTextEdit* txtNotes = nullptr;
  widgets::SurfaceWidget* pThumbnail = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* cmdNewPic = nullptr;
  QPushButton* cmdCapture = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdDone = nullptr;
  QTimer Timer1;
  QTimer tmrOnScreen;

 public slots:
  void reject() override;  // Esc is "&Done"

 protected:
  void closeEvent(QCloseEvent* e) override;  // so is the window manager's close
  bool event(QEvent* e) override;

 private:
  void buildControls();
  int32_t singer() const;
  void limitNotes();

  std::unique_ptr<FormHandle> handle_;
  QString name_;
  bool loaded_ = false;
  bool themed_ = false;
  bool done_ = false;
};

}  // namespace zel::app
