/*
 * Runs the settings form of the song request service and keeps its link: logging in, stopping,
 * uploading the music index and reporting singers and the current song. webAppRunning_ drives it:
 * -1 while a login awaits its outcome, 0 when off, 1 when running; the apply...Rule() methods
 * derive from it, the enable box and the two login fields which controls can be used. Stops run on
 * a worker thread and finish on the UI thread. Closing normally just hides the form, so the link
 * and the timers carry on until shut-down.
 */
#include "app/dialogs/frmserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <chrono>

#include "app/common/commonservices.h"
#include "app/common/frmhelp.h"
#include "app/common/helpsite.h"
#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmultemp.h"
#include "app/dialogs/requestaddresses.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/requestlogin.h"
#include "engine/zel.h"
#include "app/widgets/captions.h"
#include "app/widgets/qtuiqueue.h"
#include "platform/core/paths.h"
#include "platform/shell/keyring.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Stored under the same index as chkIncludeTypes: the box at position i reads and writes the key
// at position i.
constexpr const char* kIncludeKeys[3] = {"FWRO AUD", "FWRO CDG", "FWRO VID"};
constexpr const char16_t* kOldPasswordKey = u"WebApp Password";

// The form that requestLinkState() and loaded() answer from; null before one is built and after it
// is destroyed.
frmServer*& instance() {
  static frmServer* f = nullptr;
  return f;
}

// Passes the calls of the RequestLinkCalls interface on to the engine's plain functions, so that
// the form can work with another link given in Services.
class ExportsLink : public RequestLinkCalls {
 public:
  int32_t startServer(const std::string& address) override { return zelStartServer(address.c_str()); }
  int32_t stopServer(int32_t flag) override { return zelStopServer(flag); }
  int32_t sendAction(const std::string& action) override { return zelSendAction(action.c_str()); }
  int32_t updateNowPlaying(const QString& text) override {
    // Held in a local so that the text passed by pointer outlives the call.
    const std::u16string t = text.toStdU16String();
    return zelUpdateNowPlaying(t.c_str());
  }
};

// The callers here read 1 as yes and, where the question can be cancelled, -1 as cancel.
int32_t box(ZelWindow owner, const QString& text, const char* caption, int32_t warning,
            const char* heading = "", int32_t question = 0, int32_t buttons = 0) {
  return zelMessage(owner, text.toUtf8().constData(), caption, warning, heading, "", question, "", buttons);
}

}  // namespace

RequestLinkCalls& exportsLink() {
  static ExportsLink l;
  return l;
}

// Answers 0, the same as a link that is off, when no form exists.
int32_t requestLinkState() { return instance() ? instance()->webAppRunning() : 0; }

frmServer* frmServer::loaded() { return instance(); }

frmServer::frmServer(QWidget* owner) : frmServer(owner, Services{}) {}

frmServer::frmServer(QWidget* owner, Services services)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  // Registered before Form_Load(), which may already log in: a request for the link state during
  // that login then reaches this form.
  instance() = this;
  // A link given by the caller is borrowed, not owned, and must outlive the form, whose destructor
  // may still wait for a stop that uses it.
  link_ = services_.link ? services_.link : &exportsLink();
  setObjectName(QStringLiteral("frmServer"));
  setWindowTitle(QStringLiteral("Request App"));
  setAccessibleName(windowTitle());
  setFont(dialogs::defaultFont());
  // Needed before Form_Load(), as message boxes shown while loading may ask owner() for this
  // handle.
  handle_ = std::make_unique<FormHandle>(this);
  buildControls();
  Form_Load();
}

frmServer::~frmServer() {
  newTmr.stop();
  tmrLoginWait.stop();
  // The worker's job uses this object's link_, so the form may not go away before the job has
  // ended. The follow-up it posts to the UI thread finds its QPointer empty afterwards and does
  // nothing.
  if (worker_.joinable()) worker_.join();
  // The unload at shut-down keeps the credentials.
  m::GuardedStep(QStringLiteral("frmServer.Unload(): "), [this] { saveCredentials(); });
  while (busyDepth_ > 0) setPanelBusy(false);
  if (themed_) VisualStyles::RemoveFormTheme(this);
  if (instance() == this) instance() = nullptr;
}

ZelWindow frmServer::owner() const { return handle_->handle(); }

// While the form is hidden, as during an automatic login at load, messages belong to the list
// panel's window instead.
ZelWindow frmServer::messageOwner() const {
  if (isVisible()) return owner();
  return FormHandle::of(listpanel::hostWindow());
}

// Uses a steady clock, so setting the system time neither shortens nor stretches the login's
// deadline. Only differences between two readings mean something.
qint64 frmServer::now() const {
  if (services_.nowMs) return services_.nowMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// --- building ---

void frmServer::buildControls() {
  setFixedSize(kWidth, kExpandedHeight);
  auto label = [](QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(r);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
  };
  auto button = [](QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setAccessibleName(widgets::shownCaption(text));
    b->setAutoDefault(false);
    return b;
  };
  auto check = [](QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    // Grows the box by 2 pixels above and below, so that a nominal height of 13 becomes 17 while
    // the text keeps its centre line.
    c->setGeometry(r.adjusted(0, -2, 0, 2));
    c->setAccessibleName(widgets::shownCaption(text));
    return c;
  };
  auto group = [](QWidget* parent, const char* name, const QString& title, QRect r) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(r);
    return g;
  };
  // Controls inside a titled group sit below its title.
  auto in = [](int x, int y, int w, int h) { return QRect(x + 8, y + 16, w, h); };

  Label1 = label(this, "Label1", QStringLiteral("Fenwiro Song Search/Request App"), QRect(8, 2, 437, 21));
  Label1->setFont(dialogs::formFont(QStringLiteral("Calibri"), 12, true));

  fTab_0 = new QFrame(this);
  fTab_0->setObjectName(QStringLiteral("fTab_0"));
  fTab_0->setGeometry(4, 24, 465, 333);
  fTab_0->setFrameShape(QFrame::Box);
  chkEnableFWRO = check(fTab_0, "chkEnableFWRO", QStringLiteral("Enable Fenwiro Web App"), QRect(8, 0, 209, 13));
  QFont bold = chkEnableFWRO->font();
  bold.setBold(true);
  chkEnableFWRO->setFont(bold);
  // The box lies across the frame's top line; its own background keeps that line from showing
  // through the text.
  chkEnableFWRO->setAutoFillBackground(true);
  Image1 = new QLabel(fTab_0);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(440, 0, 16, 16);
  Image1->setPixmap(dialogs::servicePicture(16, 16));

  fraExisting = group(fTab_0, "fraExisting", QStringLiteral("Existing Account Settings"), QRect(8, 16, 225, 169));
  Label5 = label(fraExisting, "Label5",
                 QStringLiteral("If you already have a Fenwiro Account, simply log in with your username and "
                                "password below:"),
                 in(0, 0, 209, 129));
  // Cut from 129 to 40 high so that the text's area ends above the username row, which starts 52
  // down in the same coordinates.
  Label5->resize(209, 40);
  Label7 = label(fraExisting, "Label7", QStringLiteral("Username:"), in(0, 52, 57, 15));
  txtUsername = new QLineEdit(fraExisting);
  txtUsername->setObjectName(QStringLiteral("txtUsername"));
  txtUsername->setGeometry(in(60, 48, 125, 19));
  txtUsername->setMaxLength(int(kMaxLoginChars));
  txtUsername->setAccessibleName(QStringLiteral("Username"));
  Label7->setBuddy(txtUsername);
  Label8 = label(fraExisting, "Label8", QStringLiteral("Password:"), in(0, 76, 57, 15));
  txtPassword = new QLineEdit(fraExisting);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setGeometry(in(60, 72, 125, 19));
  txtPassword->setEchoMode(QLineEdit::Password);
  txtPassword->setMaxLength(int(kMaxLoginChars));
  txtPassword->setAccessibleName(QStringLiteral("Password"));
  Label8->setBuddy(txtPassword);
  imgArrow = new QLabel(fraExisting);
  imgArrow->setObjectName(QStringLiteral("imgArrow"));
  imgArrow->setGeometry(in(24, 96, 28, 25));
  imgArrow->setPixmap(dialogs::arrowPicture(28, 25));
  cmdStart = button(fraExisting, "cmdStart", QStringLiteral("&Log In and Start"), in(60, 96, 125, 25));
  chkAutoLogin = check(fraExisting, "chkAutoLogin", QStringLiteral("Automatically Log In when ZEL Starts"),
                       in(0, 132, 209, 13));

  fraNew = group(fTab_0, "fraNew", QStringLiteral(" Create New Account "), QRect(240, 16, 217, 169));
  Label11 = label(fraNew, "Label11", {}, in(0, 0, 201, 45));
  cmdCreateAccount = button(fraNew, "cmdCreateAccount", QStringLiteral("Create Account"), in(24, 56, 153, 29));
  Label12 = label(fraNew, "Label12", {}, in(0, 100, 201, 45));

  fraConfig = group(fTab_0, "fraConfig", QStringLiteral(" Account Configuration "), QRect(8, 192, 449, 133));
  cmdUpload = button(fraConfig, "cmdUpload", QStringLiteral("Upload Music Index"), in(0, 4, 153, 29));
  cmdUpload->setEnabled(false);
  Label9 = label(fraConfig, "Label9",
                 QStringLiteral("Use This Button to Upload your most Current Music Index for searching in your App"),
                 in(164, 4, 249, 29));
  imgHelp = new dialogs::ClickLabel(fraConfig);
  imgHelp->setObjectName(QStringLiteral("imgHelp"));
  imgHelp->setGeometry(in(412, 4, 17, 22));
  imgHelp->setPixmap(dialogs::helpPicture(17, 22));
  imgHelp->setAccessibleName(QStringLiteral("Help on the music index upload"));
  lblInclude = label(fraConfig, "lblInclude", QStringLiteral("Included File Types:"), in(0, 41, 121, 17));
  lblInclude->setFont(bold);
  const QString types[3] = {QStringLiteral("Audio-Only Files"), QStringLiteral("CDG && ZIP Karoke"),
                            QStringLiteral("Video Files")};
  const QRect typeRects[3] = {in(128, 42, 101, 13), in(232, 42, 113, 13), in(352, 42, 77, 13)};
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = "chkIncludeTypes_" + QByteArray::number(i);
    chkIncludeTypes[i] = check(fraConfig, name.constData(), types[i], typeRects[i]);
    chkIncludeTypes[i]->setEnabled(false);
    // The check boxes are wired to clicked, which setChecked() does not emit. Loading a stored
    // value thus runs no handler, and code that wants the handler's effects has to call it.
    connect(chkIncludeTypes[i], &QCheckBox::clicked, this, [this, i] { chkIncludeTypes_Click(i); });
  }
  auto* line = new QFrame(fraConfig);
  line->setObjectName(QStringLiteral("lineConfig"));
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(in(0, 64, 433, 2));
  cmdLaunchBrowser = button(fraConfig, "cmdLaunchBrowser", QStringLiteral("Launch Configuration"), in(0, 76, 153, 29));
  Label10 = label(fraConfig, "Label10",
                  QStringLiteral("Click This to launch a Web Browser to a Secure Site to make configuration changes "
                                 "to your App"),
                  in(164, 76, 265, 29));

  cmdMore = button(this, "cmdMore", QStringLiteral("Less <<"), QRect(4, 364, 73, 25));
  Command2 = button(this, "Command2", QStringLiteral("&Help"), QRect(316, 364, 73, 25));
  cmdHide = button(this, "cmdHide", QStringLiteral("&Close"), QRect(396, 364, 73, 25));

  fraAdvanced = group(this, "fraAdvanced", QStringLiteral(" Advanced Options "), QRect(4, 396, 465, 141));
  auto option = [&](const char* name, const QString& text, int row) {
    // Rows are 20 apart: row 2 gives 16 + 4 + 40 = 60, which check() then moves up to 58.
    QCheckBox* c = check(fraAdvanced, name, text, QRect(8, 16 + 4 + 20 * row, 440, 13));
    connect(c, &QCheckBox::clicked, this, [this, c] { chkOption_Click(c); });
    return c;
  };
  chkAllowUpcoming = option("chkAllowUpcoming", QStringLiteral("Allow \"Upcoming Singers\" in Web App"), 0);
  chkAutoAdd = option("chkAutoAdd", QStringLiteral("Automatically Save New Singers && Songs when Performed"), 1);
  chkNoVerify = option("chkNoVerify", QStringLiteral("Allow User-Submitted Pictures Automatically (No DJ Verify)"), 2);
  chkAllowCDG = option("chkAllowCDG", QStringLiteral("Allow Karaoke Screen in Web APP"), 3);
  for (QCheckBox* c : {chkAllowUpcoming, chkNoVerify, chkAllowCDG}) c->setEnabled(false);
  auto* line2 = new QFrame(fraAdvanced);
  line2->setObjectName(QStringLiteral("lineAdvanced"));
  line2->setFrameShape(QFrame::HLine);
  line2->setGeometry(8, 16 + 86, 449, 2);
  chkCustomURL = check(fraAdvanced, "chkCustomURL", QStringLiteral("Custom QR Code Address:"), QRect(8, 16 + 100, 149, 13));
  txtQRURL = new QLineEdit(fraAdvanced);
  txtQRURL->setObjectName(QStringLiteral("txtQRURL"));
  txtQRURL->setGeometry(164, 16 + 96, 217, 19);
  txtQRURL->setAccessibleName(QStringLiteral("Custom QR Code Address"));
  cmdURLUpdate = button(fraAdvanced, "cmdURLUpdate", QStringLiteral("Update"), QRect(384, 16 + 96, 69, 21));
  cmdURLUpdate->setEnabled(false);

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] {
    m::KeepFormOnScreen(this);
    updateStatus();
  });
  newTmr.setObjectName(QStringLiteral("newTmr"));
  newTmr.setInterval(500);
  connect(&newTmr, &QTimer::timeout, this, &frmServer::newTmr_Timer);
  tmrLoginWait.setObjectName(QStringLiteral("tmrLoginWait"));
  tmrLoginWait.setInterval(kLoginTickMs);
  connect(&tmrLoginWait, &QTimer::timeout, this, &frmServer::tmrLoginWait_Timer);

  connect(chkEnableFWRO, &QCheckBox::clicked, this, &frmServer::chkEnableFWRO_Click);
  connect(cmdStart, &QPushButton::clicked, this, &frmServer::cmdstart_click);
  // Unlike clicked, textChanged also fires when code sets the text, so filling the fields in
  // Form_Load() already runs the start rule.
  connect(txtUsername, &QLineEdit::textChanged, this, &frmServer::txtCredentials_Change);
  connect(txtPassword, &QLineEdit::textChanged, this, &frmServer::txtCredentials_Change);
  connect(cmdUpload, &QPushButton::clicked, this, &frmServer::cmdUpload_Click);
  connect(imgHelp, &dialogs::ClickLabel::pressed, this, [this](Qt::MouseButton b) {
    if (b == Qt::LeftButton) imgHelp_Click();
  });
  connect(cmdLaunchBrowser, &QPushButton::clicked, this, &frmServer::cmdLaunchBrowser_Click);
  connect(cmdCreateAccount, &QPushButton::clicked, this, &frmServer::cmdCreateAccount_Click);
  connect(cmdMore, &QPushButton::clicked, this, &frmServer::cmdMore_Click);
  connect(chkAutoLogin, &QCheckBox::clicked, this, &frmServer::chkAutoLogin_Click);
  connect(Command2, &QPushButton::clicked, this, &frmServer::Command2_Click);
  connect(cmdHide, &QPushButton::clicked, this, &frmServer::cmdHide_Click);
  connect(chkCustomURL, &QCheckBox::clicked, this, &frmServer::chkCustomURL_Click);
  connect(txtQRURL, &QLineEdit::textChanged, this, &frmServer::txtQRURL_Change);
  connect(txtQRURL, &QLineEdit::returnPressed, this, &frmServer::cmdURLUpdate_Click);
  connect(cmdURLUpdate, &QPushButton::clicked, this, &frmServer::cmdURLUpdate_Click);
}

// --- the rules ---

bool frmServer::enableTicked() const { return chkEnableFWRO->isChecked(); }

bool frmServer::haveCredentials() const { return !txtUsername->text().isEmpty() && !txtPassword->text().isEmpty(); }

// Log in is offered with both fields filled, the service enabled and the link fully off; a state
// of -1 blocks it too, so a second login cannot start during the first. Without withArrow the
// arrow is left for the caller to set.
void frmServer::applyStartRule(bool withArrow) {
  const bool on = haveCredentials() && webAppRunning_ == 0 && enableTicked();
  cmdStart->setEnabled(on);
  if (withArrow) imgArrow->setVisible(on);
}

// The fields are locked while the link is up or coming up, so what they show stays the account
// that was used to log in.
void frmServer::applyCredentialsRule() {
  const bool on = enableTicked() && webAppRunning_ == 0;
  txtUsername->setEnabled(on);
  txtPassword->setEnabled(on);
}

void frmServer::applyAutoLoginRule() { chkAutoLogin->setEnabled(haveCredentials() && enableTicked()); }

void frmServer::applyOptionsRule() {
  for (QCheckBox* c : {chkAllowUpcoming, chkNoVerify, chkAllowCDG}) c->setEnabled(enableTicked());
}

// Uploading needs a link that is really up, so the test is for 1 and not for "not 0", which would
// let the waiting state -1 through.
void frmServer::applyUploadRule() {
  const bool on = enableTicked() && haveCredentials() && webAppRunning_ == 1;
  cmdUpload->setEnabled(on);
  for (QCheckBox* c : chkIncludeTypes) c->setEnabled(on);
  setIncludeColor(on ? kIncludeOn : kIncludeOff);
}

void frmServer::setIncludeColor(unsigned colorRef) { dialogs::setTextColor(lblInclude, colorRef); }

// Counts nested calls, so the form is freed by the outermost one. A login takes the depth to 1,
// chkEnableFWRO_Click() inside finishLogin() to 2 and back to 1, and finishLogin()'s own call to
// 0. A surplus false is ignored; each true needs its matching false, or the form stays disabled.
void frmServer::setPanelBusy(bool busy) {
  if (busy) {
    if (busyDepth_++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      setEnabled(false);
    }
  } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
    setEnabled(true);
    QApplication::restoreOverrideCursor();
  }
}

// --- loading ---

void frmServer::migrateStoredPassword() {
  // An earlier version's import may have left the password in the settings file: it moves to the
  // keyring (when one runs) and leaves the file in every case.
  const QString old = m::GetSetting(QStringLiteral("Settings"), QString::fromUtf16(kOldPasswordKey), {});
  if (old.isEmpty()) return;
  // Deleted before anything else is tried, so the password leaves the settings file even when the
  // keyring cannot be reached.
  zelDelReg(u"Settings", kOldPasswordKey);
  if (txtPassword->text().isEmpty()) txtPassword->setText(old);
  // The keyring entry is made under the user name, which is why Form_Load() fills that field
  // before calling this.
  const std::string user = txtUsername->text().toStdString();
  std::string pw = old.toStdString();
  if (!user.empty() && plat::keyringReachable()) plat::storeServicePassword(user, pw);
  wipeText(pw);
}

void frmServer::Form_Load() {
  m::GuardedStep(QStringLiteral("frmServer.Load(): Error Line 0 - "), [this] {
    // Makes chkIncludeTypes_Click() and most of chkOption_Click() ignore calls until the stored
    // values are in place.
    loading_ = true;
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    Label11->setText(QStringLiteral(
        "We are currently not accepting new signups for the Fenwiro app. See website for updates..."));
    Label12->setText(QStringLiteral(
        "This will launch your Web Browser with any updates on when the service will be available"));
    cmdCreateAccount->setText(QStringLiteral("More Information"));
    cmdCreateAccount->setAccessibleName(QStringLiteral("More Information"));

    chkAutoLogin->setChecked(zelGetRegInt("WebApp Autoconnect", 1) != 0);

    customUrlFlag_ = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Custom QR URL"), QStringLiteral("0"))
                         .toInt();
    customUrl_ = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("QR URL"), QString::fromLatin1(kDefaultQrUrl));
    txtQRURL->setText(customUrl_);
    // Setting the text above fired txtQRURL_Change() and enabled Update; nothing has been edited
    // yet, so it is turned off again.
    cmdURLUpdate->setEnabled(false);
    chkCustomURL->setChecked(customUrlFlag_ == 1);
    if (customUrlFlag_ == 1) chkCustomURL_Click();
    txtQRURL->setEnabled(customUrlFlag_ == 1);

    for (int i = 0; i < 3; ++i) chkIncludeTypes[i]->setChecked(zelGetRegInt(kIncludeKeys[i], 1) != 0);

    RequestLogin login = loadRequestLogin();
    txtUsername->setText(QString::fromStdU16String(login.user));
    // A login without a kept password leaves the field empty, which keeps the start rule off and
    // so prevents an automatic login.
    txtPassword->setText(login.password ? QString::fromStdString(*login.password) : QString());
    migrateStoredPassword();
    applyStartRule(true);

    chkEnableFWRO->setChecked(
        m::GetSetting(QStringLiteral("Settings"), QStringLiteral("WebApp Enabled"), QStringLiteral("0")).toInt() != 0);
    // The handler is called by hand because setChecked() does not emit clicked. An unticked box is
    // left alone, since the handler would then go and stop a link that was not started here.
    if (enableTicked()) chkEnableFWRO_Click();

    applyCredentialsRule();
    updateStatus();
    cmdMore_Click();

    // Tests the button's own state with isEnabledTo(this), which does not depend on the form
    // itself being enabled. This login skips cmdstart_click(), so it neither locks the form nor
    // sets a deadline, and a success brings up no "Login Successful!" message from here.
    if (chkAutoLogin->isChecked() && cmdStart->isEnabledTo(this) && enableTicked())
      loginandstart();
    else
      listpanel::updateStatus(0, enableTicked() ? QStringLiteral("Offline") : QStringLiteral("Not Enabled"));

    updateStatus();
    // Repeated at the end because an enabled Update button is what Form_QueryUnload() takes as an
    // unsaved address.
    cmdURLUpdate->setEnabled(false);
  });
  loading_ = false;
  // The timers start after the loading steps, so their first ticks find the fields and the status
  // filled in.
  newTmr.start();
  tmrOnScreen.start();
}

// --- the link state ---

void frmServer::setWebAppRunning(int32_t state) {
  webAppRunning_ = state;
  // The login's wait ends with the link's outcome, once the dispatch that reported it is done.
  if (loginWaiting() && state >= 0 && !finishQueued_) {
    finishQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
      finishQueued_ = false;
      if (loginWaiting() && webAppRunning_ >= 0) finishLogin();
    }, Qt::QueuedConnection);
  }
}

// One filled field or the ticked box is enough here, whereas haveCredentials() wants both fields.
bool frmServer::accountGiven() {
  return enableTicked() || !txtUsername->text().isEmpty() || !txtPassword->text().isEmpty();
}

// --- the enable box ---

void frmServer::chkEnableFWRO_Click() {
  setPanelBusy(true);
  zelSetRegInt("WebApp Enabled", enableTicked() ? 1 : 0);
  if (!enableTicked()) {
    stopLinkThen([this] {
      listpanel::updateStatus(0, QStringLiteral("Not Enabled"));
      enableFinish();
    });
    return;
  }
  if (webAppRunning_ == 0) listpanel::updateStatus(0, QStringLiteral("Offline"));
  enableFinish();
}

void frmServer::enableFinish() {
  applyStartRule(false);
  applyAutoLoginRule();
  applyCredentialsRule();
  applyOptionsRule();
  updateStatus();
  // The form is still disabled at this point, so isEnabled() would be false for each child;
  // isEnabledTo(this) looks past that to what the start rule set. The form is released last, with
  // its controls already in their new state.
  imgArrow->setVisible(cmdStart->isEnabledTo(this));
  setPanelBusy(false);
}

// Stops the link on a worker thread and then runs `then` on the UI thread. With runOnWorker set,
// the same two parts are handed to that function instead, which decides when and where they run.
void frmServer::stopLinkThen(std::function<void()> then) {
  stopRunning_ = true;
  auto work = [this] { link_->stopServer(0); };
  auto done = [this, then = std::move(then)] {
    stopRunning_ = false;
    if (then) then();
  };
  if (services_.runOnWorker) {
    services_.runOnWorker(work, done);
    return;
  }
  // The stop waits up to 15 s for the link's thread: never on the UI thread.
  if (worker_.joinable()) worker_.join();
  QPointer<frmServer> self(this);
  worker_ = std::thread([self, work, done] {
    work();
    // `done` touches widgets and so is posted to the UI thread, where the QPointer tells whether
    // the form still exists.
    widgets::postToUiThread([self, done] {
      if (self) done();
    });
  });
}

// --- log in ---

void frmServer::cmdstart_click() {
  if (loginWaiting() || !serviceAddressSet()) return;
  setPanelBusy(true);
  // Cleared so that a failure message cannot quote the reason of an earlier attempt.
  m::WebStatusText.clear();
  webAppRunning_ = -1;
  updateStatus();
  loginandstart();
  if (webAppRunning_ < 0) {
    loginDeadline_ = now() + kLoginWaitMs;
    tmrLoginWait.start();
  } else {
    finishLogin();
  }
}

// Looks for an outcome on each tick and gives up at the deadline. An outcome is tested first, so
// one that arrived just before the deadline still counts.
void frmServer::tmrLoginWait_Timer() {
  if (!loginWaiting()) {
    tmrLoginWait.stop();
    return;
  }
  if (webAppRunning_ >= 0) {
    finishLogin();
    return;
  }
  if (now() < loginDeadline_) return;
  // No outcome in time: the link is stopped so that it cannot come up behind the failure.
  tmrLoginWait.stop();
  // The wait is over from here on. The state is then forced to 0 after the stop, so even a 1
  // reported in the meantime ends as a failed login.
  loginDeadline_ = -1;
  m::WebStatusText = QString::fromLatin1(kNoAnswerText);
  stopLinkThen([this] {
    webAppRunning_ = 0;
    finishLogin();
  });
}

// Ends an attempt, whichever way it went, and releases the busy state taken by cmdstart_click().
// It clears the timer and deadline before showing a message, so that the wait is already over
// while the message is open.
void frmServer::finishLogin() {
  tmrLoginWait.stop();
  loginDeadline_ = -1;
  if (webAppRunning_ == 1) {
    listpanel::updateStatus(1, {});
    box(owner(), QStringLiteral("Login Successful!"), "Fenwiro Login", 0);
  } else {
    // A state other than 1 counts as failed and becomes 0, which is what the start and field rules
    // need to allow another try.
    webAppRunning_ = 0;
    box(owner(),
        QStringLiteral("Login Failed:\r\n\r\n") + m::WebStatusText +
            QStringLiteral("\r\n\r\nPlease correct any errors and try again, or contact support"),
        "Login Failed", 1);
  }
  // Called for its effect on the controls: with the box ticked it reapplies the rules for the new
  // state. Its own busy calls nest inside the one released on the next line.
  chkEnableFWRO_Click();
  setPanelBusy(false);
  // Comes after the release, as a disabled form's field cannot take the focus. The field is usable
  // again only after a failure, so a successful login leaves the focus alone.
  if (txtUsername->isEnabledTo(this)) txtUsername->setFocus();
  listpanel::LoadRequests();
  updateStatus();
}

// An empty password is passed as "none" rather than as an empty text, and failing to keep it is
// then not logged. The plain copy is wiped before returning.
void frmServer::saveCredentials() {
  const std::u16string user = txtUsername->text().toStdU16String();
  std::string pw = txtPassword->text().toStdString();
  if (!saveRequestLogin(user, pw.empty() ? std::nullopt : std::optional<std::string_view>(pw)) && !pw.empty())
    m::LogInfo(QStringLiteral("frmServer: the password is not kept (no desktop keyring took it)"));
  wipeText(pw);
}

// Builds the message for both reasons mainHost() can be empty: nothing is stored, or what is
// stored is not usable as a host, in which case at most 80 characters of it are quoted.
QString frmServer::noServiceAddressText() {
  // The settings tool beside the program, by its whole path when it is there.
  const QString beside = QString::fromStdString(plat::programFolder()) + QStringLiteral("/zelcli");
  const QString zelcli = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("zelcli");
  const QString set = m::TrimBlanks(settingText(QString::fromLatin1(requestaddr::kMainHostKey)));
  const QString what =
      set.isEmpty() ? QStringLiteral("No request service address is set")
                    : QStringLiteral("The request service address \"%1\" is not a host name").arg(set.left(80));
  return what + QStringLiteral(
                    ", so Quintaro Studio cannot log in to the request service or open its pages.\r\n\r\n"
                    "Your request service gives you its host name (and a port, if it needs one). Close "
                    "Quintaro Studio and set it as \"WebApp Main Host\" with\r\n\r\n"
                    "%1 --data \"%2\" settings set Settings \"WebApp Main Host\" HOST[:PORT]\r\n\r\n"
                    "or add the line \"WebApp Main Host=HOST[:PORT]\" under [Settings] in "
                    "\"%2/Settings/settings.ini\".")
                    .arg(zelcli, m::DataFolder);
}

// Not a plain query: without a usable host it also logs and shows a message, so call it where the
// host has asked for something that needs the service.
bool frmServer::serviceAddressSet() {
  if (!requestaddr::mainHost().isEmpty()) return true;
  m::LogInfo(QStringLiteral("frmServer: no request service host is set"));
  box(messageOwner(), noServiceAddressText(), "No Request Service Address", 1, "Request Service Address Not Set");
  return false;
}

// Saves the login, starts the link and shows the result of the start, for both the button and the
// automatic login. A start that does not fail is no login yet; the outcome comes later through
// setWebAppRunning().
void frmServer::loginandstart() {
  m::GuardedStep(QStringLiteral("frmServer.loginandstart(): "), [this] {
    // Done before the address check, so what was typed is kept even when no service is set.
    saveCredentials();
    if (!serviceAddressSet()) {
      listpanel::updateStatus(0, enableTicked() ? QStringLiteral("Offline") : QStringLiteral("Not Enabled"));
      webAppRunning_ = 0;
      updateStatus();
      return;
    }
    const std::string endpoint = requestaddr::requestEndpoint();
    listpanel::updateStatus(0, QStringLiteral("PROGRESS: Establishing Connection to Fenwiro..."));
    std::string pw = txtPassword->text().toStdString();
    std::string address = requestAddress(endpoint, txtUsername->text().toStdU16String(), pw);
    // The password is wiped as soon as the address is built, and the address, which was made from
    // it, right after the start call.
    wipeText(pw);
    const int32_t r = link_->startServer(address);
    wipeText(address);
    cmdStart->setEnabled(false);
    chkAutoLogin->setEnabled(false);
    imgArrow->hide();
    if (r < 0) {
      box(messageOwner(),
          QStringLiteral("An error occurred while connecting to the Server. Please double-check your Username "
                         "and Password and try again."),
          "Error Connection to Server", 1, "Connection Error");
      listpanel::updateStatus(0, enableTicked() ? QStringLiteral("Offline") : QStringLiteral("Not Enabled"));
      // Setting 0 lets cmdstart_click() see an outcome and finish at once instead of waiting for
      // the deadline.
      webAppRunning_ = 0;
    }
    updateStatus();
    // The new link has not been told the singers. Forgetting the last list makes
    // updateServerString() send it even if it is unchanged, since its force argument matters only
    // for an empty text.
    lastSingersSent_.clear();
    if (!USS_String.isEmpty()) updateServerString(USS_String, 1);
  });
}

// --- what the service is told ---

void frmServer::updateServerString(const QString& sString, int32_t force) {
  m::GuardedStep(QStringLiteral("updateServerString() - line 0 - "), [&] {
    static const std::string kAction = "singerlist&singers=";
    if ((sString.isEmpty() && force == 1) || m::ShuttingDown == 1) {
      link_->sendAction(kAction);
    } else if (sString != lastSingersSent_) {
      lastSingersSent_ = sString;
      // Encoded because an "&" in a singer's name would otherwise begin a new field of the action.
      link_->sendAction(kAction + m::UrlEncode(sString).toStdString());
    }
  });
}

// Polls the current name and passes on changes only. The timer rests while this runs, so a slow
// call cannot be entered again, and the next 500 ms count from its end.
void frmServer::newTmr_Timer() {
  newTmr.stop();
  m::GuardedStep({}, [this] {
    const QString name = m::NowPlayingName();
    if (name != lastNowPlaying_) {
      lastNowPlaying_ = name;
      link_->updateNowPlaying(name);
    }
  });
  newTmr.start();
}

// With a custom address this is the last one taken over by Update, not what is being typed in the
// field.
QString frmServer::appAddress() const {
  if (customUrlFlag_ == 1) return customUrl_;
  return requestaddr::accountAddress(txtUsername->text());
}

// Refreshes what depends on the link state or the account: the custom address box, the upload
// controls and the address in the list panel. Call it after changing any of these.
void frmServer::updateStatus() {
  chkCustomURL->setEnabled(enableTicked());
  applyUploadRule();
  listpanel::setAddr(appAddress());
}

// --- closing ---

bool frmServer::Form_QueryUnload() {
  // An enabled Update button marks an address edited but not saved. Yes saves it, no goes on
  // without saving, and -1 keeps the form open.
  if (cmdURLUpdate->isEnabledTo(this) && m::ShuttingDown != 1) {
    const int32_t r = box(owner(), QStringLiteral("Do you want to save your Custom URL?"), "Confirm Close", 0, "", 1, 1);
    if (r == -1) return false;
    if (r == 1) cmdURLUpdate_Click();
  }
  if (m::ShuttingDown == 1) return true;
  if (webAppRunning_ != 0)
    listpanel::updateStatus(webAppRunning_, {});
  else
    listpanel::updateStatus(0, enableTicked() ? QStringLiteral("Offline") : QStringLiteral("Not Enabled"));
  hide();
  return false;
}

void frmServer::cmdHide_Click() { reject(); }

void frmServer::reject() {
  if (Form_QueryUnload()) QDialog::reject();
}

// Ignoring the event keeps Qt from closing the form; by then Form_QueryUnload() has hidden it,
// unless the host cancelled.
void frmServer::closeEvent(QCloseEvent* e) {
  if (Form_QueryUnload())
    e->accept();
  else
    e->ignore();
}

// --- the upload ---

void frmServer::cmdUpload_Click() {
  // Restores the cursor on each of the early returns below, which a plain call at the end would
  // miss.
  struct Wait {
    Wait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Wait() { QApplication::restoreOverrideCursor(); }
  };
  bool succeeded = false;
  {
    Wait wait;
    const listpanel::IndexState s = services_.indexState ? services_.indexState() : listpanel::indexState();
    if (s.songs <= 0 || s.active == 1) {
      box(owner(),
          QStringLiteral("Please wait until your Index is completed before attempting to upload to the server."),
          "Index Not Complete", 1, "Incomplete Index");
      return;
    }
    // The value 1 was caught above, so this is for larger ones: 5000 songs with active 2 pass the
    // first test and stop here.
    if (s.active > 0) {
      box(owner(),
          QStringLiteral("ZEL has not finished Validating Files. Your index must be fully complete before you can "
                         "upload to the server."),
          "Index Not Complete", 1, "Incomplete Index");
      return;
    }
    const int32_t pending = services_.pendingCount ? services_.pendingCount() : get_pending_count();
    if (pending > 0) {
      box(owner(),
          QStringLiteral("ZEL does not have a complete Index of your files. If you have turned of \"Background "
                         "Indexing\" in the \"Search Options\" dialog, you will NOT be able to upload your index to "
                         "the server for searching.\r\n\r\nWhile you may be comfortable using the basic file index "
                         "within ZEL itself, the server requires more data to function properly."),
          "Index Not Complete", 1, "Incomplete Index");
      return;
    }
    const int32_t yes = box(
        owner(),
        QStringLiteral("Upload your current Music Database to the App Server?\r\n\r\nThis process should only take a "
                       "few seconds, depending on your connection speed.\r\n\r\nAs soon as the upload is complete, the "
                       "server will \"hot swap\" the database and the new index will be immediately searchable."),
        "Confirm Database Upload", 0, "Refresh App Database", 1);
    if (yes != 1) return;
    // Reset first, so that a 1 left by an earlier upload is not taken for this one. The result is
    // read right after the upload window returns, so a showUploadWindow given in Services must not
    // return before the upload has ended.
    m::UploadSucceeded = 0;
    if (services_.showUploadWindow)
      services_.showUploadWindow(this);
    else
      frmULTemp::runUpload(this);
    succeeded = m::UploadSucceeded == 1;
  }
  // Outside the block, so the wait cursor is gone before closing, which may ask about an unsaved
  // address.
  if (succeeded) cmdHide_Click();
}

// Runs after the box has already changed, and keeps at least one type ticked. If Video is the only
// one ticked and is unticked, nothing is left: the message appears, the box is ticked again, and
// the second call finds one ticked, stores 1 and returns. It cannot go deeper than that.
void frmServer::chkIncludeTypes_Click(int index) {
  if (loading_ || index < 0 || index > 2) return;
  bool any = false;
  for (QCheckBox* c : chkIncludeTypes) any = any || c->isChecked();
  if (any) {
    zelSetRegInt(kIncludeKeys[index], chkIncludeTypes[index]->isChecked() ? 1 : 0);
    return;
  }
  box(owner(),
      QStringLiteral("You must include at LEAST one file type. Please select one of the other types before "
                     "unselecting this one."),
      "Can't Upload Empty Database", 1, "At Least One Type Required");
  chkIncludeTypes[index]->setChecked(true);
  chkIncludeTypes_Click(index);
}

// --- the QR code's address ---

void frmServer::chkCustomURL_Click() {
  customUrlFlag_ = chkCustomURL->isChecked() ? 1 : 0;
  zelSetRegInt("Custom QR URL", customUrlFlag_);
  if (customUrlFlag_ == 1) {
    txtQRURL->setEnabled(true);
    customUrl_ = txtQRURL->text();
    // Ticking the box takes over and saves the address now in the field, so the form and the list
    // panel agree at once.
    cmdURLUpdate_Click();
  } else {
    txtQRURL->setEnabled(false);
    cmdURLUpdate->setEnabled(false);
    updateStatus();
  }
}

void frmServer::txtQRURL_Change() { cmdURLUpdate->setEnabled(true); }

void frmServer::cmdURLUpdate_Click() {
  customUrl_ = txtQRURL->text();
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("QR URL"), customUrl_);
  updateStatus();
  // Marks the address as saved, so closing the form does not ask about it.
  cmdURLUpdate->setEnabled(false);
}

void frmServer::txtCredentials_Change() { applyStartRule(true); }

// --- the advanced options ---

void frmServer::chkAutoLogin_Click() { zelSetRegInt("WebApp Autoconnect", chkAutoLogin->isChecked() ? 1 : 0); }

// Switches between the short and the long form. The option boxes are filled from m::Options each
// time the form expands, so they show the current values even if these changed elsewhere.
void frmServer::cmdMore_Click() {
  if (collapsed_) {
    // Form_Load() calls this while loading_ is already set, so the earlier value is put back
    // rather than false.
    const bool wasLoading = loading_;
    loading_ = true;
    chkAllowUpcoming->setChecked(m::Options.RequestAppUpcoming != 0);
    chkNoVerify->setChecked(m::Options.RequestAppNoVerify != 0);
    chkAutoAdd->setChecked(m::Options.AutoSaveSingers != 0);
    chkAllowCDG->setChecked(m::Options.RequestAppKaraokeScreen != 0);
    loading_ = wasLoading;
    cmdMore->setText(QStringLiteral("Less <<"));
    setFixedSize(kWidth, kExpandedHeight);
    collapsed_ = false;
  } else {
    cmdMore->setText(QStringLiteral("More >>"));
    setFixedSize(kWidth, kCollapsedHeight);
    collapsed_ = true;
  }
  cmdMore->setAccessibleName(widgets::shownCaption(cmdMore->text()));
  m::KeepFormOnScreen(this);
}

// Maps an option box to its field in m::Options, so that one handler serves all four; null for any
// other box.
int32_t* frmServer::optionField(QCheckBox* c) const {
  if (c == chkAllowUpcoming) return &m::Options.RequestAppUpcoming;
  if (c == chkNoVerify) return &m::Options.RequestAppNoVerify;
  if (c == chkAutoAdd) return &m::Options.AutoSaveSingers;
  if (c == chkAllowCDG) return &m::Options.RequestAppKaraokeScreen;
  return nullptr;
}

void frmServer::chkOption_Click(QCheckBox* c) {
  // chkAutoAdd is let through even during loading; the comparison below still keeps an unchanged
  // value from being saved.
  if (loading_ && c != chkAutoAdd) return;
  int32_t* field = optionField(c);
  if (!field) return;
  const int32_t v = c->isChecked() ? 1 : 0;
  if (v == *field) return;
  *field = v;
  saveProgramOptions(m::Options);
}

// --- web pages and help ---

void frmServer::cmdLaunchBrowser_Click() {
  // The configuration page gets the user name only; the password is typed there.
  if (serviceAddressSet()) m::ShellOpen(requestaddr::browserLogin(txtUsername->text()));
}

void frmServer::cmdCreateAccount_Click() {
  if (serviceAddressSet()) m::ShellOpen(requestaddr::signUpPage());
}

void frmServer::Command2_Click() {
  if (box(owner(), QStringLiteral("Launch Help Page in your Default Browser?"), "Launch Help", 0, "", 1) != 1) return;
  OpenHelpPage(HelpPageAddress(QStringLiteral("/fwro.php#serverconfig"), QStringLiteral("serverconfig")));
}

// The line breaks are part of the text, so the lines keep this width in the help window.
QString frmServer::uploadHelpText() {
  return QStringLiteral(
      "This button will create a clean copy of your current\r\n"
      "Music Database, and send it to the App Server for your\r\n"
      "customers to search and submit Requests.\r\n"
      "\r\n"
      "You can optionally choose which file types to include\r\n"
      "if you only want Karaoke, for example, to be searchable\r\n"
      "by your customers.\r\n"
      "\r\n"
      "You can refresh the online database as many times as you\r\n"
      "like, but there is a rate limit that varies based on server\r\n"
      "load. Usually this is only about 5 minutes.\r\n"
      "\r\n"
      "The new database is immediately searchable as soon as the\r\n"
      "upload completes (unlike previous versions of Quintaro Studio)");
}

void frmServer::imgHelp_Click() { frmHelp::instance().ShowHelp(uploadHelpText(), {}); }

}  // namespace zel::app
