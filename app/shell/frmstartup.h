#pragma once
// The splash window: what start-up and shut-down are doing. Disabled while work goes on; after
// InitDeath the first click, Escape or a change of focus closes it, else it goes after 2 s.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;

namespace zel::app {

class FormHandle;

class frmStartup : public QWidget {
  Q_OBJECT
 public:
  // The loaded splash window, or null.
  static frmStartup* instance();
  // Loads it when it is not loaded (not shown).
  static frmStartup* load();
  ~frmStartup() override;

  void ShowText(const QString& text);
  void InitDeath();

  QLabel* lblInfo = nullptr;
  QLabel* lblStatus = nullptr;
  QTimer tmrHide;
  QTimer tmrOnScreen;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void changeEvent(QEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  frmStartup();
  // Any click, Escape or loss of focus: closes the splash once it may go.
  void Form_Click();
  void unload();
  std::unique_ptr<FormHandle> handle_;
  bool unloading_ = false;
};

}  // namespace zel::app
