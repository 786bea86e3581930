#pragma once
// The outside music app's trigger settings: whether a line's "Trigger External App" may start
// the app, which app (named by its stored process name, found as a media player on the session
// bus), whether the engine pauses it when the program starts playing, whether the main window
// shows its state, and what a line does instead when the app is not there. While open it polls
// the app and shows its title and state; it can launch the app and send it a Play/Pause.
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <thread>

#include "app/shell/panels.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zel::app {

class FormHandle;

class frmTriggerSettings : public QDialog, public TriggerSettingsWindow {
  Q_OBJECT
 public:
  explicit frmTriggerSettings(QWidget* owner);
  ~frmTriggerSettings() override;

  // --- TriggerSettingsWindow ---
  QDialog* dialog() override { return this; }
  void SetExternalTitle(const QString& title, int32_t state) override;

  void Form_Load();
  void cmbExternal_Click();
  void chkExternal_Click();
  void tmrCheck_Timer();
  void cmdTest_Click();
  void cmdLaunch_Click();
  void launchFinished(int32_t result);
  void chkAutoStop_Click();
  void chkShowExtApp_Click();
  void chkUseVKPlayPause_Click();
  void opBackupTrigger_Click(int index);
  void Image1_Click();
  void iHelp_Click();
  // Before the form goes: the settings and options stored, the main window told.
  void Form_Unload();
  QString processName() const;
  static QString ExternalHelpText();
  static QString MediaKeysHelpText();

  // The processes the drop-down's entries name, in its order.
  static const std::array<const char*, 2> processNames;
  int32_t appState = -1;
  int32_t formLoading = 0;

  QCheckBox* chkExternal = nullptr;
  QComboBox* cmbExternal = nullptr;
  QPushButton *cmdTest = nullptr, *cmdLaunch = nullptr, *Command1 = nullptr;
  QLabel *lblExtStat = nullptr, *lblWindowCaption = nullptr, *lblExplain = nullptr, *lblInfo = nullptr;
  std::array<QLabel*, 2> imgGood{};
  QLabel* imgBad = nullptr;
  QCheckBox *chkAutoStop = nullptr, *chkShowExtApp = nullptr, *chkUseVKPlayPause = nullptr;
  QPushButton *Image1 = nullptr, *iHelp = nullptr;
  QGroupBox* fraBackup = nullptr;
  std::array<QRadioButton*, 3> opBackupTrigger{};
  std::array<QLabel*, 3> lBT{};
  QTimer tmrCheck, tmrOnScreen;
  QString tmrCheckTag;
  // Runs the launch (which waits for the app) off the UI thread; tests may run it in place.
  std::function<void(std::function<void()>)> runLaunch;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void showHelp(const QString& text, const QString& topic);
  std::unique_ptr<FormHandle> handle_;
  std::thread launchThread_;
  bool themed_ = false;
  bool unloaded_ = false;
};

}  // namespace zel::app
