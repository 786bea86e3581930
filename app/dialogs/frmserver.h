#pragma once
// "Request App": the program's side of the hosted song-search and request web app. The host
// switches the service on and off, keeps the account's user name (the password lives only in the
// desktop keyring), logs in and starts the request link, uploads the song index, picks the file
// types it holds, sets the web app's options and the address the QR code shows. The panel owns
// the link state the rest of the program reads (webAppRunning), pushes the upcoming singers to
// the service and keeps its now-playing value current.
//
// Loaded hidden at the main window's start-up and kept for the whole run: closing only hides it.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/dialogs/listpanelcalls.h"
#include "app/shell/panels.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel::app {

class FormHandle;
namespace dialogs {
class ClickLabel;
}

// The request link as the panel uses it. The program's copy calls the exports; stopServer runs on
// a worker thread.
class RequestLinkCalls {
 public:
  virtual ~RequestLinkCalls() = default;
  virtual int32_t startServer(const std::string& address) = 0;
  virtual int32_t stopServer(int32_t flag) = 0;
  virtual int32_t sendAction(const std::string& action) = 0;
  virtual int32_t updateNowPlaying(const QString& text) = 0;
};
RequestLinkCalls& exportsLink();

// The loaded panel's webAppRunning; 0 while no panel is loaded.
int32_t requestLinkState();

class frmServer : public QDialog, public RequestServiceWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 473;
  // The window's outer heights, collapsed and expanded, less the title bar.
  static constexpr int kCollapsedHeight = 392, kExpandedHeight = 541;
  // The login ends with the link's outcome, or with this long a wait.
  static constexpr int kLoginWaitMs = 45000;
  static constexpr int kLoginTickMs = 250;
  static constexpr const char* kNoAnswerText = "ERROR: No answer from the server";
  static constexpr const char* kDefaultQrUrl = "https://";
  static constexpr unsigned kIncludeOn = 0xFFFFFF, kIncludeOff = 0xC0C0C0;

  // What a test puts in place of the program's own: the link, the clock and the song index's
  // state, the worker that stops the link, and the upload window. Empty members: the program's.
  struct Services {
    RequestLinkCalls* link = nullptr;
    std::function<qint64()> nowMs;
    std::function<listpanel::IndexState()> indexState;
    std::function<int32_t()> pendingCount;  // get_pending_count
    // Runs `work` off the UI thread, then `done` on it.
    std::function<void(std::function<void()> work, std::function<void()> done)> runOnWorker;
    std::function<void(QWidget* owner)> showUploadWindow;  // modal, runs the whole upload
  };

  explicit frmServer(QWidget* owner = nullptr);
  frmServer(QWidget* owner, Services services);
  ~frmServer() override;

  // The program's panel while it is loaded.
  static frmServer* loaded();

  // --- the main window's interface ---
  QWidget* widget() override { return this; }
  int32_t webAppRunning() override { return webAppRunning_; }
  void setWebAppRunning(int32_t state) override;
  // The service is switched on, or a user name or password is typed.
  bool accountGiven() override;

  // Public variables of the panel.
  QString USS_String;
  int32_t USS_Force = 0;

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void chkEnableFWRO_Click();
  void cmdstart_click();
  void loginandstart();
  void updateServerString(const QString& sString, int32_t force);
  void updateStatus();
  // False when the close was cancelled (the panel stays).
  bool Form_QueryUnload();
  void cmdHide_Click();
  void cmdUpload_Click();
  void chkIncludeTypes_Click(int index);
  void chkCustomURL_Click();
  void txtQRURL_Change();
  void cmdURLUpdate_Click();
  void cmdMore_Click();
  void chkAutoLogin_Click();
  void chkOption_Click(QCheckBox* box);
  void cmdLaunchBrowser_Click();
  void cmdCreateAccount_Click();
  void Command2_Click();
  void imgHelp_Click();
  void newTmr_Timer();
  void tmrLoginWait_Timer();  // the login wait's tick against the clock
  void txtCredentials_Change();

  bool loginWaiting() const { return loginDeadline_ >= 0; }
  bool stopping() const { return stopRunning_; }
  // The QR code's address as updateStatus hands it over.
  QString appAddress() const;
  QString customAddress() const { return customUrl_; }
  bool customAddressOn() const { return customUrlFlag_ != 0; }
  // The help balloon's text of imgHelp.
  static QString uploadHelpText();
  // What the host is told when no request service address is set: the setting to set and how.
  static QString noServiceAddressText();

  QLabel* Label1 = nullptr;
  QFrame* fTab_0 = nullptr;
  QCheckBox* chkEnableFWRO = nullptr;
  QLabel* Image1 = nullptr;
  QGroupBox* fraExisting = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label7 = nullptr;
  QLineEdit* txtUsername = nullptr;
  QLabel* Label8 = nullptr;
  QLineEdit* txtPassword = nullptr;
  QLabel* imgArrow = nullptr;
  QPushButton* cmdStart = nullptr;
  QCheckBox* chkAutoLogin = nullptr;
  QGroupBox* fraNew = nullptr;
  QLabel* Label11 = nullptr;
  QPushButton* cmdCreateAccount = nullptr;
  QLabel* Label12 = nullptr;
  QGroupBox* fraConfig = nullptr;
  QPushButton* cmdUpload = nullptr;
  QLabel* Label9 = nullptr;
  dialogs::ClickLabel* imgHelp = nullptr;
  QLabel* lblInclude = nullptr;
  std::array<QCheckBox*, 3> chkIncludeTypes{};
  QPushButton* cmdLaunchBrowser = nullptr;
  QLabel* Label10 = nullptr;
  QPushButton* cmdMore = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* cmdHide = nullptr;
  QGroupBox* fraAdvanced = nullptr;
  QCheckBox* chkAllowUpcoming = nullptr;
  QCheckBox* chkAutoAdd = nullptr;
  QCheckBox* chkNoVerify = nullptr;
  QCheckBox* chkAllowCDG = nullptr;
  QCheckBox* chkCustomURL = nullptr;
  QLineEdit* txtQRURL = nullptr;
  QPushButton* cmdURLUpdate = nullptr;
  QTimer tmrOnScreen;
  QTimer newTmr;
  QTimer tmrLoginWait;

 public slots:
  void reject() override;  // Esc and "&Close"

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildControls();
  bool enableTicked() const;
  bool haveCredentials() const;
  void applyStartRule(bool withArrow);
  void applyCredentialsRule();
  void applyAutoLoginRule();
  void applyOptionsRule();
  void applyUploadRule();
  void enableFinish();       // steps 4 to 6 of the enable handler
  void finishLogin();        // the login sequence after its wait
  void stopLinkThen(std::function<void()> then);
  void setPanelBusy(bool busy);
  void setIncludeColor(unsigned colorRef);
  int32_t* optionField(QCheckBox* box) const;
  ZelWindow owner() const;
  // The connection error's owner: the panel when visible, else the list panel's window.
  ZelWindow messageOwner() const;
  qint64 now() const;
  void saveCredentials();
  // False, after a box saying how to set one, when no request service address is set.
  bool serviceAddressSet();
  void migrateStoredPassword();

  Services services_;
  RequestLinkCalls* link_ = nullptr;
  std::unique_ptr<FormHandle> handle_;
  int32_t webAppRunning_ = 0;
  bool loading_ = false;
  bool themed_ = false;
  bool collapsed_ = false;  // cmdMore's tag "1"
  int32_t customUrlFlag_ = 0;
  QString customUrl_;
  QString lastSingersSent_;
  QString lastNowPlaying_;
  qint64 loginDeadline_ = -1;  // while the login waits
  bool finishQueued_ = false;
  bool stopRunning_ = false;
  std::thread worker_;
  int busyDepth_ = 0;
};

}  // namespace zel::app
