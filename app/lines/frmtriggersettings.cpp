/*
 * Shows a modal dialog whose check boxes and backup choices are saved as they are clicked, while a
 * single-shot timer keeps asking the engine about the outside app. build() creates the widgets,
 * then Form_Load() fills them with formLoading set, so the handlers save nothing yet. Each
 * tmrCheck tick calls zelFindExtProg; the answer comes back through SetExternalTitle, which picks
 * the widgets to show and arms the timer again. A launch runs on a worker thread and returns to
 * the UI thread in launchFinished. Closing goes through done(), which stores the state once in
 * Form_Unload.
 */
#include "app/lines/frmtriggersettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "app/common/frmhelp.h"
#include "app/common/visualstyles.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

// Form_Load adds Spotify at 0 and Pandora at 1, and these strings are also what gets stored, so
// entries and order must change together.
const std::array<const char*, 2> frmTriggerSettings::processNames = {"spotify.exe", "pandora.exe"};

namespace {

constexpr int kWidth = 465, kHeight = 437;
constexpr int kFindWindow = 3, kToggle = 2;

// Draws one strip in the size of the status labels, 353 by 33. The rectangle runs from 0.5 to
// 352.5 across and from 0.5 to 32.5 down, so the antialiased edge stays inside the pixmap.
QPixmap statusPicture(const QColor& c) {
  QPixmap p(353, 33);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(c);
  g.drawRoundedRect(QRectF(0.5, 0.5, 352, 32), 6, 6);
  return p;
}

// Lets repaints and queued calls run in the middle of a handler. Clicks and keys are held back,
// not dropped, so the user cannot start another handler inside the running one.
void pumpEvents() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void restartMainStatus(int ms) {
  if (frmMain* f = frmMain::instance()) {
    f->tmrCheckAudio.stop();
    f->tmrCheckAudio.setInterval(ms);
    f->tmrCheckAudio.start();
  }
}

}  // namespace

frmTriggerSettings::frmTriggerSettings(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmTriggerSettings"));
  setWindowTitle(QStringLiteral("External App Trigger Settings"));
  setModal(true);
  handle_ = std::make_unique<FormHandle>(this);
  build();
  Form_Load();
}

// A std::thread destroyed while joinable ends the program, so a running launch is waited for,
// which can hold the UI thread until zelLaunchExternalApp returns. If Form_Unload never ran, the
// open flag is cleared here.
frmTriggerSettings::~frmTriggerSettings() {
  if (launchThread_.joinable()) launchThread_.join();
  if (!unloaded_) m::TriggerSettingsOpen = 0;
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

void frmTriggerSettings::build() {
  setFixedSize(kWidth, kHeight);
  chkExternal = new QCheckBox(QStringLiteral("Enable Trigger of External Background Music App:"), this);
  chkExternal->setObjectName(QStringLiteral("chkExternal"));
  chkExternal->setGeometry(8, 8, 300, 21);
  cmbExternal = new QComboBox(this);
  cmbExternal->setObjectName(QStringLiteral("cmbExternal"));
  cmbExternal->setGeometry(312, 6, 145, 24);
  cmbExternal->setAccessibleName(QStringLiteral("External app"));

  imgBad = new QLabel(this);
  imgBad->setObjectName(QStringLiteral("imgBad"));
  imgBad->setPixmap(statusPicture(QColor(0x80, 0x20, 0x20)));
  for (size_t i = 0; i < 2; ++i) {
    imgGood[i] = new QLabel(this);
    imgGood[i]->setObjectName(QStringLiteral("imgGood_%1").arg(i));
    imgGood[i]->setPixmap(statusPicture(i == 0 ? QColor(0x1D, 0xB9, 0x54) : QColor(0x22, 0x4B, 0x9B)));
  }
  for (QLabel* l : {imgBad, imgGood[0], imgGood[1]}) {
    l->setGeometry(8, 40, 353, 33);
    l->hide();
  }
  lblWindowCaption = new QLabel(QStringLiteral("Please Wait..."), this);
  lblWindowCaption->setObjectName(QStringLiteral("lblWindowCaption"));
  lblWindowCaption->setGeometry(16, 40, 337, 33);
  lblWindowCaption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // The title comes from another program; as plain text, one with angle brackets in it is shown as
  // it is and not read as markup.
  lblWindowCaption->setTextFormat(Qt::PlainText);
  cmdTest = new QPushButton(QStringLiteral("&Test Play/Pause"), this);
  cmdTest->setObjectName(QStringLiteral("cmdTest"));
  cmdTest->setGeometry(368, 40, 89, 33);
  cmdTest->setAccessibleName(QStringLiteral("Test Play/Pause"));
  cmdTest->setEnabled(false);
  cmdLaunch = new QPushButton(QStringLiteral("Launch App"), this);
  cmdLaunch->setObjectName(QStringLiteral("cmdLaunch"));
  // Same rectangle as cmdTest: SetExternalTitle shows one or the other.
  cmdLaunch->setGeometry(368, 40, 89, 33);
  cmdLaunch->hide();
  lblExtStat = new QLabel(QStringLiteral("External App Status: Please Wait..."), this);
  lblExtStat->setObjectName(QStringLiteral("lblExtStat"));
  lblExtStat->setGeometry(8, 78, 449, 19);
  lblExplain = new QLabel(QStringLiteral("Zel can trigger an External App to start after a Song, Video or Playlist ends, and "
                                         "it can Pause the External App once you start playing anything in Zel."),
                          this);
  lblExplain->setObjectName(QStringLiteral("lblExplain"));
  // Covers the strip and the status line together: 40 + 57 = 97, the same bottom edge as
  // lblExtStat at 78 + 19. SetExternalTitle shows it only when the feature is off.
  lblExplain->setGeometry(8, 40, 449, 57);
  lblExplain->setWordWrap(true);
  lblInfo = new QLabel(QStringLiteral("Make sure your External App is running, and ready to play with a Playlist loaded up"),
                       this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setGeometry(8, 100, 449, 36);
  lblInfo->setWordWrap(true);

  chkAutoStop = new QCheckBox(QStringLiteral("Automatically Pause App when Zel Starts Playing"), this);
  chkAutoStop->setObjectName(QStringLiteral("chkAutoStop"));
  chkAutoStop->setGeometry(8, 144, 420, 21);
  chkShowExtApp = new QCheckBox(QStringLiteral("Show External App Status && Control on Main Interface"), this);
  chkShowExtApp->setObjectName(QStringLiteral("chkShowExtApp"));
  chkShowExtApp->setGeometry(8, 168, 420, 21);
  // The app is driven over its media-player interface: there is no key press to choose. The
  // option stays stored, its box is not offered.
  chkUseVKPlayPause = new QCheckBox(QStringLiteral("Use Media Play/Pause Key (Please Read Help First)"), this);
  chkUseVKPlayPause->setObjectName(QStringLiteral("chkUseVKPlayPause"));
  chkUseVKPlayPause->setGeometry(8, 192, 420, 21);
  chkUseVKPlayPause->hide();

  Image1 = new QPushButton(QStringLiteral("?"), this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(433, 144, 24, 24);
  Image1->setAccessibleName(QStringLiteral("Help on the external app"));
  iHelp = new QPushButton(QStringLiteral("?"), this);
  iHelp->setObjectName(QStringLiteral("iHelp"));
  iHelp->setGeometry(433, 192, 24, 24);
  iHelp->setAccessibleName(QStringLiteral("Help on how the app is controlled"));

  fraBackup = new QGroupBox(QStringLiteral("Backup Trigger Action when App Not Available:"), this);
  fraBackup->setObjectName(QStringLiteral("fraBackup"));
  fraBackup->setGeometry(8, 222, 449, 108);
  static const char* const kBackup[3] = {"No Trigger (Just Stop)", "Start Next Available Player Line",
                                         "Start Playlist Player"};
  for (size_t i = 0; i < 3; ++i) {
    auto* o = new QRadioButton(fraBackup);
    o->setObjectName(QStringLiteral("opBackupTrigger_%1").arg(i));
    o->setGeometry(12, 24 + 26 * static_cast<int>(i), 20, 21);
    o->setAccessibleName(QString::fromLatin1(kBackup[i]));
    auto* l = new QLabel(QString::fromLatin1(kBackup[i]), fraBackup);
    l->setObjectName(QStringLiteral("lBT_%1").arg(i));
    l->setGeometry(36, 24 + 26 * static_cast<int>(i), 380, 21);
    // The radio buttons carry no text of their own; eventFilter makes a press on the label beside
    // one count as a click.
    l->installEventFilter(this);
    const int index = static_cast<int>(i);
    connect(o, &QRadioButton::clicked, this, [this, index] { opBackupTrigger_Click(index); });
    opBackupTrigger[i] = o;
    lBT[i] = l;
  }

  Command1 = new QPushButton(QStringLiteral("&Close"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(368, 400, 89, 29);
  Command1->setAccessibleName(QStringLiteral("Close"));

  // currentIndexChanged also fires when code changes the index, so loading is filtered out here.
  // The clicked signals below are not emitted by setChecked.
  connect(cmbExternal, &QComboBox::currentIndexChanged, this, [this] {
    if (!formLoading) cmbExternal_Click();
  });
  connect(chkExternal, &QCheckBox::clicked, this, [this] { chkExternal_Click(); });
  connect(cmdTest, &QPushButton::clicked, this, [this] { cmdTest_Click(); });
  connect(cmdLaunch, &QPushButton::clicked, this, [this] { cmdLaunch_Click(); });
  connect(chkAutoStop, &QCheckBox::clicked, this, [this] { chkAutoStop_Click(); });
  connect(chkShowExtApp, &QCheckBox::clicked, this, [this] { chkShowExtApp_Click(); });
  connect(chkUseVKPlayPause, &QCheckBox::clicked, this, [this] { chkUseVKPlayPause_Click(); });
  connect(Image1, &QPushButton::clicked, this, [this] { Image1_Click(); });
  connect(iHelp, &QPushButton::clicked, this, [this] { iHelp_Click(); });
  connect(Command1, &QPushButton::clicked, this, &QDialog::reject);

  tmrCheck.setObjectName(QStringLiteral("tmrCheck"));
  tmrCheck.setInterval(500);
  // Single shot: each tick has to arm the next one, so polls cannot pile up.
  tmrCheck.setSingleShot(true);
  connect(&tmrCheck, &QTimer::timeout, this, [this] { tmrCheck_Timer(); });
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

// With nothing selected the index is -1 and is clamped to 0, which gives spotify.exe.
QString frmTriggerSettings::processName() const {
  const int i = std::clamp(cmbExternal->currentIndex(), 0, 1);
  return QString::fromLatin1(processNames[static_cast<size_t>(i)]);
}

// Selecting the app starts a first look-up and the timer; chkExternal_Click then stops the timer
// again if the feature is off, so it must come second.
void frmTriggerSettings::Form_Load() {
  m::GuardedStep(QStringLiteral("frmTriggerSettings: Form_Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    // Set only after the theme is applied, since the destructor removes the theme on the strength
    // of this flag.
    themed_ = true;
  });
  // Until this is reset the handlers update the display but do not save. Adding the first item
  // already moves the index from -1 to 0, which would otherwise count as a choice.
  formLoading = 1;
  cmbExternal->addItem(QStringLiteral("Spotify"));
  cmbExternal->addItem(QStringLiteral("Pandora"));
  const QString stored = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"),
                                       QStringLiteral("spotify.exe"));
  cmbExternal->setCurrentIndex(stored == QStringLiteral("pandora.exe") ? 1 : 0);
  cmbExternal_Click();
  chkAutoStop->setChecked(m::Options.ExtAppAutoPause != 0);
  chkShowExtApp->setChecked(m::Options.ExtAppShowStatus != 0);
  chkUseVKPlayPause->setChecked(m::Options.ExtAppMediaKey != 0);
  chkExternal->setChecked(
      m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Enabled"), QStringLiteral("0")).toInt() !=
      0);
  chkExternal_Click();
  // Brings a stored number into 0..2: 4 becomes 1, and -1, whose remainder in C++ is -1, becomes
  // 2. A negative index would fall outside the array.
  int backup = m::Options.ExtAppBackupTrigger % 3;
  if (backup < 0) backup += 3;
  opBackupTrigger[static_cast<size_t>(backup)]->setChecked(true);
  lblWindowCaption->raise();
  m::TriggerSettingsOpen = 1;
  formLoading = 0;
}

void frmTriggerSettings::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
}

// setChecked does not emit clicked, so the handler that stores the choice is called by hand. While
// the feature is off the buttons are disabled and the press passes on.
bool frmTriggerSettings::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress)
    for (size_t i = 0; i < lBT.size(); ++i)
      if (watched == lBT[i] && opBackupTrigger[i]->isEnabled()) {
        opBackupTrigger[i]->setChecked(true);
        opBackupTrigger_Click(static_cast<int>(i));
        return true;
      }
  return QDialog::eventFilter(watched, e);
}

// Clears the old app's display and asks the engine for the chosen one. The name is not stored
// here: chkExternal_Click and Form_Unload do that.
void frmTriggerSettings::cmbExternal_Click() {
  tmrCheck.stop();
  imgGood[0]->hide();
  imgGood[1]->hide();
  cmdTest->setEnabled(false);
  lblWindowCaption->setText(QStringLiteral("[Looking for App...]"));
  lblExtStat->setText(QStringLiteral("Waiting..."));
  // setText only schedules a paint, so without repaint() the texts would not be drawn until
  // zelFindExtProg had returned.
  lblWindowCaption->repaint();
  lblExtStat->repaint();
  appState = zelFindExtProg(kFindWindow, processName().toUtf8().constData());
  tmrCheck.setInterval(400);
  tmrCheck.start();
}

// Switches the dependent controls and redraws the status area. The empty title makes
// SetExternalTitle show the not-found state until the next poll answers, or the explanation alone
// when the feature is off.
void frmTriggerSettings::chkExternal_Click() {
  const bool on = chkExternal->isChecked();
  tmrCheck.stop();
  tmrCheck.setInterval(400);
  if (on) tmrCheck.start();
  for (QWidget* w : std::initializer_list<QWidget*>{chkAutoStop, chkShowExtApp, chkUseVKPlayPause, cmbExternal,
                                                    fraBackup, opBackupTrigger[0], opBackupTrigger[1],
                                                    opBackupTrigger[2]})
    w->setEnabled(on);
  lblExtStat->setVisible(on);
  lblInfo->setVisible(on);
  SetExternalTitle(QString(), appState);
  if (formLoading) return;
  zelSetRegInt("External App Enabled", on ? 1 : 0);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), processName());
}

// Redraws the status area for one answer about the app. The title decides whether the app counts
// as found: " Song " with state 1 gives the caption Song, the app's coloured strip and Playing,
// while an empty or blank title gives Not Running whatever the state. The timer is stopped on
// entry and started again only at the end, so the branch for the disabled feature returns with
// polling stopped.
void frmTriggerSettings::SetExternalTitle(const QString& rawTitle, int32_t state) {
  // 1.
  tmrCheck.stop();
  appState = state;
  // 2.
  const QString title = rawTitle.trimmed();
  lblWindowCaption->setText(title);
  // 3. The feature is off: the explanation only.
  if (!chkExternal->isChecked()) {
    for (QLabel* l : {imgBad, imgGood[0], imgGood[1], lblWindowCaption, lblInfo, lblExtStat}) l->hide();
    cmbExternal->show();
    cmbExternal->setEnabled(false);
    cmdTest->show();
    cmdTest->setEnabled(false);
    cmdLaunch->hide();
    tmrCheck.stop();
    lblExplain->show();
    return;
  }
  QString line;
  if (!title.isEmpty()) {
    // 4.
    imgBad->hide();
    const int i = std::clamp(cmbExternal->currentIndex(), 0, 1);
    imgGood[static_cast<size_t>(1 - i)]->hide();
    imgGood[static_cast<size_t>(i)]->show();
    cmdTest->show();
    cmdTest->setEnabled(true);
    cmdLaunch->hide();
    switch (appState) {
      case 0:
        line = QStringLiteral("External App Status: Paused/Stopped");
        break;
      case 1:
        line = QStringLiteral("External App Status: Playing");
        break;
      case 2:
        line = QStringLiteral("External App Status: Sent Command...");
        break;
      default:
        line = QStringLiteral("External App Status: Not Running");
        break;
    }
  } else {
    // 5.
    imgBad->show();
    imgGood[0]->hide();
    imgGood[1]->hide();
    cmdTest->hide();
    cmdTest->setEnabled(false);
    cmdLaunch->show();
    cmdLaunch->setEnabled(true);
    lblWindowCaption->setText(QStringLiteral("[App Window Not Found]"));
    line = QStringLiteral("External App Status: Not Running");
  }
  // 6.
  lblExtStat->setText(line);
  for (QWidget* w : std::initializer_list<QWidget*>{lblInfo, lblExtStat, lblWindowCaption, cmbExternal}) w->show();
  lblWindowCaption->raise();
  lblExplain->hide();
  tmrCheck.start();
}

void frmTriggerSettings::tmrCheck_Timer() {
  tmrCheck.stop();
  // launchFinished leaves this tag. The first tick after it brings the main window to the front,
  // once, because the tag is cleared here.
  if (tmrCheckTag == QStringLiteral("fg")) {
    tmrCheckTag.clear();
    if (frmMain* f = frmMain::instance()) {
      f->raise();
      f->activateWindow();
    }
  }
  // Slows the polling in steps: after a test or launch has set 500 ms, the next waits are 400 and
  // then 1000. A start at 400 goes straight to 1000 and stays there.
  tmrCheck.setInterval(tmrCheck.interval() == 500 ? 400 : 1000);
  // The reply arrives as the engine's message and reaches SetExternalTitle.
  appState = zelFindExtProg(kFindWindow, "");
  tmrCheck.start();
}

// The button is disabled for the length of the call, and the 500 ms interval starts the quicker
// run of polls that picks up the new state.
void frmTriggerSettings::cmdTest_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  cmdTest->setEnabled(false);
  tmrCheck.stop();
  pumpEvents();
  tmrCheck.setInterval(500);
  appState = zelFindExtProg(kToggle, "");
  pumpEvents();
  cmdTest->setEnabled(true);
  tmrCheck.start();
  QApplication::restoreOverrideCursor();
}

// The wait cursor and the disabled form outlast this method; launchFinished undoes both.
void frmTriggerSettings::cmdLaunch_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  cmdLaunch->setEnabled(false);
  tmrCheck.stop();
  pumpEvents();
  tmrCheck.setInterval(500);
  // The launch waits for the app for up to ten seconds: off the UI thread, the form disabled.
  QPointer<frmTriggerSettings> self(this);
  // The worker carries a QPointer instead of this and does not touch the form. The result is
  // queued to qApp, so the pointer is checked on the UI thread; if the dialog is gone by then it
  // is null and the result is dropped.
  auto work = [self] {
    const int32_t r = zelLaunchExternalApp(1);
    QMetaObject::invokeMethod(qApp, [self, r] {
      if (self) self->launchFinished(r);
    }, Qt::QueuedConnection);
  };
  if (runLaunch) {
    runLaunch(work);
    return;
  }
  // Assigning to a thread that is still joinable ends the program. The earlier worker has queued
  // its result before the button works again, so this join is short.
  if (launchThread_.joinable()) launchThread_.join();
  launchThread_ = std::thread(work);
}

// Only -2 brings up the message; after other results the next poll shows whether the app is there.
// At the end every override cursor is taken off, not just the one set by cmdLaunch_Click.
void frmTriggerSettings::launchFinished(int32_t result) {
  if (result == -2)
    zelMessage(handle_->handle(),
               "An Error occurred when attempting to launch the External App.\r\n\r\nPlease launch the "
               "Application manually",
               "Couldn't Launch External App", 1, "Launch Failure", "", 0, "", 0);
  pumpEvents();
  tmrCheckTag = QStringLiteral("fg");
  tmrCheck.start();
  setEnabled(true);
  cmdLaunch->setEnabled(true);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Options are saved on each click; closing the dialog does not restore the old values.
void frmTriggerSettings::chkAutoStop_Click() {
  if (formLoading) return;
  m::Options.ExtAppAutoPause = chkAutoStop->isChecked() ? 1 : 0;
  saveProgramOptions(m::Options);
}

void frmTriggerSettings::chkShowExtApp_Click() {
  if (formLoading) return;
  m::Options.ExtAppShowStatus = chkShowExtApp->isChecked() ? 1 : 0;
  saveProgramOptions(m::Options);
  restartMainStatus(200);
}

void frmTriggerSettings::chkUseVKPlayPause_Click() {
  if (formLoading) return;
  const int32_t v = chkUseVKPlayPause->isChecked() ? 1 : 0;
  if (v != m::Options.ExtAppMediaKey) m::Options.ExtAppMediaKey = v;
  saveProgramOptions(m::Options);
}

// The index is both the row and the stored value, so anything outside 0..2 is refused before it
// can be saved.
void frmTriggerSettings::opBackupTrigger_Click(int index) {
  if (formLoading || index < 0 || index > 2) return;
  m::Options.ExtAppBackupTrigger = index;
  saveProgramOptions(m::Options);
}

QString frmTriggerSettings::ExternalHelpText() {
  return QStringList{QStringLiteral("Control of an External Application is possible"),
                     QStringLiteral("with this feature. Zel finds the app as a media"),
                     QStringLiteral("player on your desktop session (its MPRIS"),
                     QStringLiteral("interface): Spotify, or a player of the chosen name."),
                     QString(),
                     QStringLiteral("The app must be running, with a Playlist loaded,"),
                     QStringLiteral("for a trigger to start it playing."),
                     QString(),
                     QStringLiteral("For much more detailed information, as well as best "),
                     QStringLiteral("practices, tips and tricks, visit the web link.")}
      .join(QStringLiteral("\r\n"));
}

QString frmTriggerSettings::MediaKeysHelpText() {
  return QStringList{QStringLiteral("Zel controls the External App through its media"),
                     QStringLiteral("player interface (MPRIS): Play, Pause and"),
                     QStringLiteral("Play/Pause go straight to the app, in the background."),
                     QString(),
                     QStringLiteral("The app is not brought to the front, and no key"),
                     QStringLiteral("presses are sent to it or to any other window,"),
                     QStringLiteral("so there is no key method to choose.")}
      .join(QStringLiteral("\r\n"));
}

void frmTriggerSettings::showHelp(const QString& text, const QString& topic) {
  frmHelp::instance().ShowHelp(text, topic);
}

void frmTriggerSettings::Image1_Click() { showHelp(ExternalHelpText(), QStringLiteral("external_app_control")); }
void frmTriggerSettings::iHelp_Click() { showHelp(MediaKeysHelpText(), QStringLiteral("media_keys_help")); }

// Runs once: unloaded_ turns later calls into no-ops and tells the destructor that the open flag
// is already cleared. The process name is written here because changing the drop-down alone does
// not store it.
void frmTriggerSettings::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  tmrCheck.stop();
  m::TriggerSettingsOpen = 0;
  saveProgramOptions(m::Options);
  zelSetRegInt("External App Enabled", chkExternal->isChecked() ? 1 : 0);
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("External App Process Name"), processName());
  restartMainStatus(300);
}

// Accepting, rejecting and the title bar's close button all end in done(), so saving belongs here.
// It comes first because QDialog::done emits finished, and listeners should then find the settings
// stored.
void frmTriggerSettings::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

}  // namespace zel::app
