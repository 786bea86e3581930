#pragma once
// "Capture Image": the first camera's live picture, a still taken from it on request, made the
// saved singer's picture or saved as a bitmap file. Opened by the singer properties over
// themselves for the singer they show (the current singer record names it while it is open).
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace widgets {
class SurfaceWidget;
}

namespace zel::app {

class FormHandle;

class frmNewCapture : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 499, kHeight = 251;
  static constexpr int kFrameWidth = 320, kFrameHeight = 240;

  explicit frmNewCapture(QWidget* owner = nullptr);
  ~frmNewCapture() override;

  static bool isVisibleNow();
  // Opens the dialog modally; a camera that does not connect has been reported and the dialog
  // is not shown.
  static void showFor(QWidget* owner);
  // <data folder>/Profiles/.captemp.tmp: the still, a 320 x 240 bitmap whatever its name says.
  static QString captureFile();

  // False when the camera did not connect: the dialog closes without being shown.
  bool loaded() const { return loaded_; }
  const QString& singerName() const { return name_; }

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void cmdCapture_Click();
  void cmdSave_Click();
  void cmdSaveAs_Click();
  void cmdCancel_Click();

  // The save dialog (owner, filter, title, initial name, default extension); tests put their own.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&, const QString&)> chooseSaveFile;

  widgets::SurfaceWidget* Picture1 = nullptr;
  QLabel* Label1 = nullptr;
  widgets::SurfaceWidget* Picture2 = nullptr;
  QPushButton* cmdCapture = nullptr;
  QPushButton* cmdSaveAs = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdSave = nullptr;
  QTimer tmrOnScreen;

 private:
  void buildControls();
  void Form_Unload();

  std::unique_ptr<FormHandle> handle_;
  QString name_;
  bool loaded_ = false;
  bool themed_ = false;
  bool capturing_ = false;
};

}  // namespace zel::app
