/*
 * Shows one saved singer's details in a modal dialog and writes the notes back when it closes. The
 * load takes the index selected at that moment, turns it into a name and keeps only the name; each
 * later action looks the index up again and does nothing more for the singer if the lookup fails.
 * Construction builds the controls first and then loads, because the load fills those controls.
 * The Done button, Esc and the window manager's close share one path, so there is no way to leave
 * without saving. Two timers run while it is open: one keeps the web picture button current, the
 * other fires once to bring the window on screen.
 */
#include "app/dialogs/frmsingerprop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmnewcapture.h"
#include "app/dialogs/frmnewpic.h"
#include "app/dialogs/singerlookup.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Returns a reference to the pointer, so callers can assign through it as well as read it. It is
// null until the first load and again after the registered dialog is destroyed.
frmSingerProp*& shown() {
  static frmSingerProp* f = nullptr;
  return f;
}

const QString kWho = QStringLiteral("frmSingerProp");

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(r);
  return l;
}

}  // namespace

frmSingerProp::frmSingerProp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSingerProp"));
  setWindowTitle(QStringLiteral("Singer Properties"));
  setAccessibleName(windowTitle());
  setModal(true);
  setFont(dialogs::defaultFont());
  handle_ = std::make_unique<FormHandle>(this);
  // The three openers are plain members set before the load, so a caller can replace them once the
  // constructor has returned. The button handlers test each one for being empty before calling it.
  chooseFile = [](QWidget* o, const QString& filter, const QString& title, const QString& start) {
    return m::OpenFileDialog(o, filter, title, 0, start, false, false);
  };
  openCapture = [](QWidget* o) { frmNewCapture::showFor(o); };
  openWebPic = [](QWidget* o) { frmNewPic::showFor(o); };
  buildControls();
  Form_Load();
}

frmSingerProp::~frmSingerProp() {
  // Cleared only if it still points here, because a later dialog's load overwrites the pointer and
  // must not lose its entry.
  if (shown() == this) shown() = nullptr;
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

bool frmSingerProp::isVisibleNow() { return shown() && shown()->isVisible(); }

void frmSingerProp::showFor(QWidget* owner) {
  // The dialog lives on this function's stack, so exec() must run its course before the return. A
  // load that found no singer leaves loaded() false, and the dialog is then destroyed without ever
  // being shown.
  if (isVisibleNow()) return;
  frmSingerProp f(owner);
  if (f.loaded()) f.exec();
}

void frmSingerProp::buildControls() {
  setFixedSize(kWidth, kHeight);
  Frame1 = new QGroupBox(QStringLiteral(" Singer Properties "), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(4, 4, 305, 273);
  Label1 = label(Frame1, "Label1", QStringLiteral("Date First Added:"), QRect(12, 24, 89, 13));
  lDate = label(Frame1, "lDate", {}, QRect(104, 24, 137, 13));
  lDate->setAccessibleName(QStringLiteral("Date First Added"));
  Label2 = label(Frame1, "Label2", QStringLiteral("Singer's Name:"), QRect(12, 44, 81, 13));
  lSingerName = label(Frame1, "lSingerName", {}, QRect(104, 44, 185, 13));
  lSingerName->setAccessibleName(QStringLiteral("Singer's Name"));
  Label3 = label(Frame1, "Label3", QStringLiteral("Notes:  (Only YOU will ever see this section)"),
                 QRect(12, 64, 273, 13));
  txtNotes = new QPlainTextEdit(Frame1);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  txtNotes->setGeometry(12, 80, 281, 105);
  txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtNotes->setFont(dialogs::formFont(QStringLiteral("Courier New"), 9.75, false));
  txtNotes->setAccessibleName(QStringLiteral("Notes"));
  // Tab moves on to the next control instead of putting a tab character into the notes.
  txtNotes->setTabChangesFocus(true);
  // Connected before the load runs, so notes put in by the load pass through the same length limit
  // as typed ones.
  connect(txtNotes, &QPlainTextEdit::textChanged, this, [this] { limitNotes(); });

  pThumbnail = singers::pictureBox(Frame1, "pThumbnail", QRect(12, 192, 93, 69), QStringLiteral("Singer's picture"));
  Command1 = singers::button(Frame1, "Command1", QStringLiteral("&Browse..."), QRect(112, 192, 73, 21));
  cmdNewPic = singers::button(Frame1, "cmdNewPic", QStringLiteral("Web App Pic"), QRect(192, 192, 101, 21));
  cmdCapture = singers::button(Frame1, "cmdCapture", QStringLiteral("&Capture..."), QRect(112, 216, 73, 21));
  cmdClear = singers::button(Frame1, "cmdClear", QStringLiteral("Clear Pic"), QRect(112, 240, 73, 21));
  cmdDone = singers::button(Frame1, "cmdDone", QStringLiteral("&Done"), QRect(192, 240, 101, 21));
  connect(Command1, &QPushButton::clicked, this, &frmSingerProp::Command1_Click);
  connect(cmdNewPic, &QPushButton::clicked, this, &frmSingerProp::cmdNewPic_Click);
  connect(cmdCapture, &QPushButton::clicked, this, &frmSingerProp::cmdCapture_Click);
  connect(cmdClear, &QPushButton::clicked, this, &frmSingerProp::cmdClear_Click);
  connect(cmdDone, &QPushButton::clicked, this, &frmSingerProp::cmdDone_Click);

  Timer1.setObjectName(QStringLiteral("Timer1"));
  Timer1.setInterval(kWebPicCheckMs);
  connect(&Timer1, &QTimer::timeout, this, &frmSingerProp::Timer1_Timer);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

// Resolves the kept name to an index at the time of the call. The index must not be cached across
// dialogs or events, since it may no longer belong to this singer; callers treat a negative result
// as not found and stop.
int32_t frmSingerProp::singer() const { return singers::lookUp(name_, kWho); }

void frmSingerProp::limitNotes() {
  // The box holds at most kMaxNotes characters: what a paste brings beyond them is cut off.
  const QString t = txtNotes->toPlainText();
  if (t.size() <= kMaxNotes) return;
  QTextCursor c = txtNotes->textCursor();
  const int at = std::min(c.position(), kMaxNotes);
  // Replacing the text would emit textChanged and enter this method again, so the box's signals
  // are held until the method returns.
  const QSignalBlocker block(txtNotes);
  txtNotes->setPlainText(t.left(kMaxNotes));
  c = txtNotes->textCursor();
  // Replacing the text sends the caret to the start, so it is put back where it was, or at the end
  // if its place was cut off. With 4100 characters and the caret at 4100, the text becomes 4096
  // long and the caret lands on 4096.
  c.setPosition(at);
  txtNotes->setTextCursor(c);
}

void frmSingerProp::Form_Load() {
  shown() = this;
  // A return inside the step leaves only the lambda. The code after it still runs and uses loaded_
  // to tell whether a singer was found.
  m::GuardedStep(QStringLiteral("frmSingerProp.Load() - "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    const int32_t tsi = m::SelectedSingerIndex;
    if (tsi < 0) {
      m::LogInfo(QStringLiteral("NO TSI - frmSingerProp Form_Load()"));
      return;
    }
    m::LogInfo(QStringLiteral("frmSingerProp: TSI = ") + QString::number(tsi));
    name_ = singers::nameAt(tsi);
    if (name_.isEmpty()) {
      m::LogInfo(QStringLiteral("frmSingerProp: no saved singer ") + QString::number(tsi));
      return;
    }
    // Set only once a name is known. It lets showFor run the dialog, lets activation redraw the
    // picture and lets the timers start.
    loaded_ = true;
    lSingerName->setText(name_);
    lDate->setText(m::FormatUnixTime(sngGetSingerDate(tsi)));
    // The buffer has the full size up front because the engine writes straight into it. It is then
    // shortened to the first NUL, or kept whole if there is none, so the unused tail never reaches
    // the text box.
    std::u16string notes(kZelSingerNotesUnits, u'\0');
    const int32_t n = sngGetNotes(tsi, notes.data());
    if (n > 0) {
      notes.resize(notes.find(u'\0') == std::u16string::npos ? notes.size() : notes.find(u'\0'));
      txtNotes->setPlainText(m::TrimBlanks(QString::fromStdU16String(notes)));
    }
    drawPicture();
    cmdNewPic->setEnabled(m::WebPictureExists(name_) != 0);
  });
  if (!loaded_) {
    // With no singer loaded, marking the dialog as done makes every way of closing it a no-op, so
    // empty notes are not written anywhere.
    done_ = true;
    return;
  }
  Timer1.start();
  tmrOnScreen.start();
}

void frmSingerProp::drawPicture() {
  const int32_t i = singer();
  // If the name is no longer found, the picture already drawn stays as it is.
  if (i < 0) return;
  sngLoadPic(i, pThumbnail->drawTarget(), nullptr);
  pThumbnail->update();
}

bool frmSingerProp::event(QEvent* e) {
  // Activation also comes when a dialog opened over this one closes, so a picture changed there is
  // drawn without the opener having to report back.
  if (e->type() == QEvent::WindowActivate && loaded_) Form_Activate();
  return QDialog::event(e);
}

void frmSingerProp::Form_Activate() {
  m::PumpIfInputPending();
  drawPicture();
}

void frmSingerProp::Timer1_Timer() {
  // Asked again every 2000 ms, so the button follows a picture that arrives or goes away while the
  // dialog is open.
  m::GuardedStep(QStringLiteral("Timer1: "), [this] { cmdNewPic->setEnabled(m::WebPictureExists(name_) != 0); });
}

void frmSingerProp::Command1_Click() {
  m::GuardedStep({}, [this] {
    const QString start = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Karaoke Last Pic Dir"), {});
    const QString file = chooseFile ? chooseFile(this, QStringLiteral("Supported Image Files|*.png;*.jpg;*.bmp;*.gif|All Files (*.*)|*.*"),
                                                 QStringLiteral("Open Profile Picture"), start)
                                    : QString();
    if (file.isEmpty()) return;
    // The full path of the chosen file is stored and handed back as the start location next time.
    // A cancelled choice returns above and leaves the setting alone.
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Karaoke Last Pic Dir"), file);
    const int32_t i = singer();
    if (i < 0) return;
    const std::u16string p = file.toStdU16String();
    zelCreateProfilePic(i, p.c_str());
    // The path uses the store's spelling of the name at the index just looked up. The picture must
    // be created first, because this file is then read for the thumbnail.
    const std::u16string picture =
        (m::DataFolder + QStringLiteral("/Profiles/") + singers::nameAt(i) + QStringLiteral(".bmp")).toStdU16String();
    zelGetPic(pThumbnail->drawTarget(), picture.c_str());
    pThumbnail->update();
  });
}

void frmSingerProp::cmdCapture_Click() {
  m::GuardedStep({}, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // The current singer is set only while the capture dialog is open. This relies on openCapture
    // returning after that dialog has closed; an opener that returned at once would have the
    // singer cleared under it.
    m::SetCurrentSinger(name_, 0);
    if (!frmNewCapture::isVisibleNow() && openCapture) openCapture(this);
    m::ClearCurrentSinger();
    drawPicture();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
  });
}

void frmSingerProp::cmdNewPic_Click() {
  m::GuardedStep({}, [this] {
    // The name is handed over through a static member, so it has to be set before the dialog
    // opens.
    frmNewPic::pName = name_;
    if (openWebPic) openWebPic(this);
  });
}

void frmSingerProp::cmdClear_Click() {
  m::GuardedStep({}, [this] {
    const int32_t yes = zelMessage(handle_->handle(), "Are you sure you want to REMOVE this person's Profile Picture?",
                                   "Confirm Profile Picture Removal", 0, "", "", 1, "", 0);
    // Only an answer of 1 removes the picture. The singer is looked up after the question, so the
    // index is fresh however long the answer took.
    if (yes != 1) return;
    const int32_t i = singer();
    if (i < 0) return;
    sngClearSingerPic(i);
    drawPicture();
  });
}

void frmSingerProp::cmdDone_Click() {
  // Accepting the dialog can lead back here through the close event or reject(). The flag, set
  // before anything else, makes the save and the accept happen once.
  if (done_) return;
  done_ = true;
  m::GuardedStep({}, [this] {
    const int32_t i = singer();
    // If the singer is gone, only the save is skipped; the timer is still stopped and the dialog
    // still closes.
    if (i < 0) return;
    const std::u16string notes = txtNotes->toPlainText().left(kMaxNotes).toStdU16String();
    sngSetNotes(i, notes.c_str());
  });
  Timer1.stop();
  QDialog::accept();
}

void frmSingerProp::reject() { cmdDone_Click(); }

void frmSingerProp::closeEvent(QCloseEvent* e) {
  // The window manager's close: the notes typed are kept as "&Done" keeps them.
  cmdDone_Click();
  QDialog::closeEvent(e);
}

}  // namespace zel::app
