// The main window's timers and small commands: keeping the indexed disks awake, the outside music
// app's button, the menu click guard, the crossfader's routing and the preview's caption.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStorageInfo>
#include <set>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/qtuiqueue.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {
constexpr int kSpinEvery = 5;               // ticks of 30 s between two passes
constexpr int32_t kFolderListChars = 16384;
constexpr int kCheckMs = 1000, kCheckSoonMs = 400;
constexpr int32_t kExtQuery = 3, kExtFindWindow = 4;

QString tagOf(const QObject* o) { return o->property("Tag").toString(); }
void setTag(QObject* o, const QString& t) { o->setProperty("Tag", t); }
}  // namespace

// Four ticks just count and the fifth does the pass, so passes lie about 5 x 30 = 150 seconds
// apart.
void frmMain::tmrSpinDisks_Timer() {
  if (m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Search Keep Disks Spinning"),
                    QStringLiteral("1")) == QStringLiteral("0")) {
    SpinCount = kSpinEvery - 1;  // switched on again, the next tick acts at once
    return;
  }
  if (++SpinCount < kSpinEvery) return;
  SpinCount = 0;
  // The timer rests during the pass and starts again at its end, so a slow disk does not eat into
  // the wait before the next tick.
  tmrSpinDisks.stop();
  QString folders;
  try {
    std::vector<char16_t> buffer(kFolderListChars, u'\0');
    // The size is given in bytes: 16384 characters of 2 bytes make 32768. On a negative result
    // folders stays empty and the loop below touches no disk.
    if (zelGetReg(u"Files", u"Search Folders", buffer.data(), kFolderListChars * 2) >= 0) {
      folders = QString::fromUtf16(buffer.data(), kFolderListChars);
      m::TrimBuffer(folders, true);
    }
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("tmrSpinDisks ERROR on (): ") + QString::fromUtf8(e.what()));
  }
  // One touch per mounted disk, by the first search folder on it.
  std::set<QString> touched;
  for (const QString& line : folders.split(u'\n')) {
    const QString folder = line.trimmed();
    try {
      if (!folder.startsWith(u'/')) continue;
      const QStorageInfo disk(folder);
      if (!disk.isValid() || !disk.isReady()) continue;
      // The disk is marked before keepAlive runs, so when that call throws, later folders on the
      // same disk are still skipped in this pass.
      if (!touched.insert(disk.rootPath()).second) continue;
      engine_.keepAlive(folder.toStdString());
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("tmrSpinDisks ERROR on (") + folder + QStringLiteral("): ") +
                 QString::fromUtf8(e.what()));
    }
  }
  tmrSpinDisks.start();
}

void frmMain::tmrCheckAudio_Timer() {
  try {
    tmrCheckAudio.setInterval(kCheckMs);
    if (zelGetRegInt("External App Enabled", 0) != 0 && m::Options.ExtAppShowStatus == 1) {
      // A result of -1 gives state 0, 0 gives 1 and 1 gives 2; prepareExternalMenu reads them from
      // the tag as unavailable, ready to start and ready to pause. The remainder of a negative
      // number is negative in C++, so -3 gives -2, which is then set to 0.
      int state = (engine_.findExtProg(kExtQuery, "") + 1) % 3;
      if (state < 0) state = 0;
      if (tagOf(pExternal) != QString::number(state)) {
        setTag(pExternal, QString::number(state));
        pExternal->setPixmap(pExt[static_cast<size_t>(state)]->pixmap());
      }
      if (pExternal->isHidden()) {
        pExternal->show();
        Form_Resize();  // the crossfader moves aside for the button
      }
      // launchFinished sets this tag. Until the app's window is found the check repeats every 400
      // ms; then the tag is cleared, so this window is brought to the front once per launch.
      if (tagOf(&tmrCheckAudio) == QStringLiteral("fg")) {
        if (engine_.findExtProg(kExtFindWindow, "") < 0) {
          tmrCheckAudio.setInterval(kCheckSoonMs);  // its window is not there yet
        } else {
          setTag(&tmrCheckAudio, QString());
          raise();
          activateWindow();
        }
      }
    } else if (!pExternal->isHidden()) {
      pExternal->hide();
      Form_Resize();
    }
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("tmrCheckAudio: ") + QString::fromUtf8(e.what()));
  }
}

// The toggle's tag holds the number that mnuExtToggle_Click hands to findExtProg: 1 to start, 0 to
// pause. The last branch leaves the old tag in place but disables the item.
void frmMain::prepareExternalMenu() {
  const QString state = tagOf(pExternal);
  if (state == QStringLiteral("1")) {
    mnuExtToggle->setText(QStringLiteral("Start External Player"));
    mnuExtToggle->setEnabled(true);
    setTag(mnuExtToggle, QStringLiteral("1"));
    mnuExtLaunch->setVisible(false);
  } else if (state == QStringLiteral("2")) {
    mnuExtToggle->setText(QStringLiteral("Pause External Player"));
    mnuExtToggle->setEnabled(true);
    setTag(mnuExtToggle, QStringLiteral("0"));
    mnuExtLaunch->setVisible(false);
  } else {
    mnuExtToggle->setText(QStringLiteral("External Player Unavailable"));
    mnuExtToggle->setEnabled(false);
    mnuExtLaunch->setVisible(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Enabled"),
                                           QStringLiteral("0")) == QStringLiteral("1"));
  }
}

void frmMain::pExternal_Click() {
  prepareExternalMenu();
  mnuExternal->popup(pExternal->mapToGlobal(QPoint(0, pExternal->height())));
}

void frmMain::mnuExtToggle_Click() {
  // The check pauses around the command and returns after 400 ms, so the button's picture follows
  // sooner than by the usual 1000 ms round.
  tmrCheckAudio.stop();
  engine_.findExtProg(tagOf(mnuExtToggle).toInt(), "");
  tmrCheckAudio.setInterval(kCheckSoonMs);
  tmrCheckAudio.start();
}

void frmMain::mnuExtLaunch_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setEnabled(false);
  tmrCheckAudio.stop();
  // The launch waits for the app for up to ten seconds: off the UI thread, with the window
  // disabled meanwhile so no second launch starts.
  if (launchThread_.joinable()) launchThread_.join();
  // The window is reached through the QPointer, tested on the UI thread, so a window destroyed
  // meanwhile is skipped. The engine goes in as a plain pointer and has to outlive the thread.
  QPointer<frmMain> self(this);
  MainEngine* engine = &engine_;
  // Assigning to a std::thread that is still joinable terminates the process, so the join above
  // has to come first.
  launchThread_ = std::thread([self, engine] {
    const int32_t r = engine->launchExternalApp(1);
    widgets::postToUiThread([self, r] {
      if (self) self->launchFinished(r);
    });
  });
}

// Undoes on the UI thread what mnuExtLaunch_Click set up: the stopped timer, the disabled window
// and the wait cursor. A result of -2 adds the message, but the rest runs for any result.
void frmMain::launchFinished(int32_t result) {
  if (result == -2)
    zelMessage(messageWindow(),
               "An Error occurred when attempting to launch the External App.\r\n\r\nPlease launch the "
               "Application manually",
               "Couldn't Launch External App", 1, "Launch Failure", "", 0, "", 0);
  setTag(&tmrCheckAudio, QStringLiteral("fg"));
  tmrCheckAudio.setInterval(kCheckSoonMs);
  tmrCheckAudio.start();
  setEnabled(true);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void frmMain::mnuExtConfig_Click() {
  auto& make = formFactories().triggerSettings;
  if (!make) return;
  TriggerSettingsWindow* w = make(this);
  if (!w) return;
  triggerSettings_ = w;
  // The QPointer turns null if the dialog is destroyed while exec runs, and deleting null does
  // nothing. triggerSettings_ is cleared before the delete, so it is not left pointing at a
  // destroyed window.
  QPointer<QDialog> d = w->dialog();
  if (d) d->exec();
  triggerSettings_ = nullptr;
  delete d.data();
}

void frmMain::tmrMenuIgnore_Timer() {
  tmrMenuIgnore.stop();
  m::MenuOpen = 0;
}

// --- the crossfader ---

void frmMain::XFader_Scroll(int32_t left, int32_t right) {
  // State 1 takes the left value and state 2 the right; other states are left alone. With several
  // lines on one side they all get the value, and the highest index is the one remembered.
  for (int32_t i = 0; i < deckCount(); ++i) {
    DeckLine* d = deck(i);
    if (!d) continue;
    if (d->xfState() == 1) {
      d->SetXFValue(left);
      m::XFaderLeftLine = i;
    } else if (d->xfState() == 2) {
      d->SetXFValue(right);
      m::XFaderRightLine = i;
    }
  }
  if (m::Options.PlaylistPlayerShown == 1 && playlist_) {
    if (playlist_->xfState() == 1) playlist_->SetXFValue(left);
    else if (playlist_->xfState() == 2) playlist_->SetXFValue(right);
  }
}

void frmMain::ClearXF(int32_t side) {
  for (int32_t i = 0; i < deckCount(); ++i)
    if (DeckLine* d = deck(i)) d->ClearXF(side);
  if (m::Options.PlaylistPlayerShown == 1 && playlist_) playlist_->ClearXF(side);
  // -1 stands for no line on that side, since 0 is a valid line index.
  if (side == 1) m::XFaderLeftLine = -1;
  else if (side == 2) m::XFaderRightLine = -1;
}

// The order matters: the states are swapped, then the crossfader is reversed, and its values are
// read after that, so each player gets the value of its new side. Without a crossfader just the
// states change.
void frmMain::SwapXFader() {
  auto swap = [](int32_t s) { return s == 1 ? 2 : s == 2 ? 1 : s; };
  const bool playlistInUse = m::Options.PlaylistPlayerShown == 1 && playlist_;
  for (int32_t i = 0; i < deckCount(); ++i)
    if (DeckLine* d = deck(i)) d->setXfState(swap(d->xfState()));
  if (playlistInUse) playlist_->setXfState(swap(playlist_->xfState()));
  if (!crossFader_) return;
  crossFader_->XFReverse();
  const int32_t left = crossFader_->ValueLeft(), right = crossFader_->ValueRight();
  for (int32_t i = 0; i < deckCount(); ++i)
    if (DeckLine* d = deck(i); d && d->xfState() == 2) d->SetXFValue(right);
  for (int32_t i = 0; i < deckCount(); ++i)
    if (DeckLine* d = deck(i); d && d->xfState() == 1) d->SetXFValue(left);
  if (playlistInUse) {
    if (playlist_->xfState() == 2) playlist_->SetXFValue(right);
    else if (playlist_->xfState() == 1) playlist_->SetXFValue(left);
  }
}

void frmMain::UpdateSliders() {
  for (int32_t i = 0; i < deckCount(); ++i)
    if (DeckLine* d = deck(i)) d->SetVal();
}

void frmMain::updatePreviewLabel(int32_t state) {
  QString text = QStringLiteral("Main Video Screen Preview");
  QColor colour = Qt::white;
  if (state == 1 || state == 2) {
    text = state == 1 ? QStringLiteral("Previewing Video") : QStringLiteral("Previewing CDG Karaoke");
    colour = QColor(0xFF, 0xFF, 0x00);
  }
  lPreviewScreen->setText(text);
  // palette() returns a constant reference, so a copy is changed and set back.
  QPalette p = lPreviewScreen->palette();
  p.setColor(QPalette::WindowText, colour);
  lPreviewScreen->setPalette(p);
}

}  // namespace zel::app
