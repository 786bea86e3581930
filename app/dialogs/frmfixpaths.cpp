/*
 * Runs the song path repair from a modal dialog: the user picks one singer or all, the singers
 * store works on a shared request and reports to a window registered for that run, and
 * updateSinger shows the progress or ends the run. The flag running_ gates the handlers, and
 * endRun puts the controls, cursor and window back. The request belongs to the dialog and must
 * outlive the store's use of it, so a run still going at destruction is cancelled first.
 */
#include "app/dialogs/frmfixpaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/singerlookup.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/shell/windowprocs.h"
#include "engine/zel.h"
#include "platform/window/window.h"
#include "app/widgets/formlabels.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);  // singers' names among them: never markup
  l->setGeometry(r);
  return l;
}

QFont titleFont() { return dialogs::formFont(QStringLiteral("Calibri"), 11.25, true); }

}  // namespace

frmFixPaths::frmFixPaths(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      request_(std::make_unique<FixPathsRequest>()) {
  setObjectName(QStringLiteral("frmFixPaths"));
  setWindowTitle(QStringLiteral("Fix Saved Singers' Song Paths"));
  setAccessibleName(windowTitle());
  setModal(true);
  setFont(dialogs::formFont(QStringLiteral("Calibri"), 9.75, false));
  handle_ = std::make_unique<FormHandle>(this);
  buildControls();
  Form_Load();
}

frmFixPaths::~frmFixPaths() {
  // Closed during a run (the program is being shut down): the store lets go of the request
  // before it is freed.
  if (running_) sngFixPathsCancel();
  // Unregistering stops reports from reaching a dialog that is being destroyed; the callback holds
  // a reference to it.
  if (runWindow_) plat::unregisterWindow(runWindow_);
  runWindow_ = 0;
  // Override cursors stack application-wide, so one left here would stay after the dialog is gone.
  if (busyCursor_) QApplication::restoreOverrideCursor();
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

void frmFixPaths::showFor(QWidget* owner) {
  frmFixPaths f(owner);
  f.exec();
}

void frmFixPaths::buildControls() {
  setFixedSize(kWidth, kHeight);
  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(4, 4, 517, 125);
  Label2 = label(Frame1, "Label2", QStringLiteral(" Fix Saved Song File Paths - Information "), QRect(8, 0, 300, 17));
  Label2->setFont(titleFont());
  Label2->setAutoFillBackground(true);
  Label1 = label(Frame1, "Label1", {}, QRect(8, 24, 493, 97));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Frame2 = new QGroupBox(this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  Frame2->setGeometry(4, 136, 517, 137);
  Label3 = label(Frame2, "Label3", QStringLiteral(" Actions "), QRect(8, 0, 70, 17));
  Label3->setFont(titleFont());
  Label3->setAutoFillBackground(true);
  Picture1 = new QWidget(Frame2);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setGeometry(4, 16, 505, 113);
  cmdApplyFix[0] = singers::button(Picture1, "cmdApplyFix_0", QStringLiteral("Apply Fix for Selected Singer"),
                                   QRect(4, 4, 173, 25));
  cmdApplyFix[1] =
      singers::button(Picture1, "cmdApplyFix_1", QStringLiteral("Apply Fix for All Singers"), QRect(4, 84, 169, 25));
  // The loop index becomes the handler's argument: 0 repairs the selected singer, 1 all of them.
  for (int i = 0; i < 2; ++i) {
    QFont f = cmdApplyFix[i]->font();
    f.setBold(true);
    cmdApplyFix[i]->setFont(f);
    connect(cmdApplyFix[i], &QPushButton::clicked, this, [this, i] { cmdApplyFix_Click(i); });
  }
  Label4 = label(Picture1, "Label4",
                 QStringLiteral("If you have a lot of Singers and saved Songs, the option below may take some time "
                                "to complete!"),
                 QRect(4, 40, 277, 33));
  Label4->setWordWrap(true);

  // This panel lies over the right part of Picture1 and is hidden while idle; setIdle shows it for
  // a run. Labels wider than its 229 pixels are clipped at its edge.
  pAction = new QWidget(Picture1);
  pAction->setObjectName(QStringLiteral("pAction"));
  pAction->setGeometry(276, 0, 229, 109);
  dialogs::setColors(pAction, 0x000000, 0xFFFFFF);
  pAction->hide();
  lProc = label(pAction, "lProc", {}, QRect(8, 6, 350, 15));
  lSinger = label(pAction, "lSinger", {}, QRect(8, 23, 350, 17));
  lSinger->setFont(dialogs::formFont(QStringLiteral("Calibri"), 12, true));
  lSinger->setAccessibleName(QStringLiteral("Singer"));
  pb = new QProgressBar(pAction);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setGeometry(8, 46, 209, 17);
  pb->setRange(0, 100);
  pb->setTextVisible(false);
  pb->setAccessibleName(QStringLiteral("Progress"));
  lblStatus = label(pAction, "lblStatus", {}, QRect(0, 66, 227, 17));
  lblStatus->setAlignment(Qt::AlignCenter);
  lblFileInfo = label(pAction, "lblFileInfo", {}, QRect(0, 86, 227, 13));
  lblFileInfo->setAlignment(Qt::AlignCenter);
  lProc->setAccessibleName(QStringLiteral("Singers"));
  lblStatus->setAccessibleName(QStringLiteral("Songs"));
  lblFileInfo->setAccessibleName(QStringLiteral("Files fixed"));

  Check1 = new QCheckBox(QStringLiteral("Remove Files from Singer that Cannot be Found"), this);
  Check1->setObjectName(QStringLiteral("Check1"));
  Check1->setAccessibleName(Check1->text());
  Check1->setGeometry(8, 288, 297, 15);
  connect(Check1, &QCheckBox::clicked, this, &frmFixPaths::Check1_Click);
  cmdStop = singers::button(this, "cmdStop", QStringLiteral("Stop"), QRect(336, 280, 89, 25));
  cmdStop->setFont(dialogs::formFont(QStringLiteral("MS Sans Serif"), 9.75, true));
  cmdStop->hide();
  connect(cmdStop, &QPushButton::clicked, this, &frmFixPaths::cmdStop_Click);
  cmdClose = singers::button(this, "cmdClose", QStringLiteral("&Close"), QRect(428, 280, 89, 25));
  connect(cmdClose, &QPushButton::clicked, this, &frmFixPaths::cmdClose_Click);

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
  tmrStopGrace.setObjectName(QStringLiteral("tmrStopGrace"));
  tmrStopGrace.setSingleShot(true);
  tmrStopGrace.setInterval(kStopGraceMs);
  connect(&tmrStopGrace, &QTimer::timeout, this, [this] {
    // The end report may have arrived just before the timeout; the run is then over and nothing is
    // left to do. Otherwise calling updateSinger with done = 1 takes the same way out as a real
    // report, summary included.
    if (!running_) return;
    m::LogInfo(QStringLiteral("frmFixPaths: no end report after Stop; the run is ended here"));
    updateSinger(QString(), 1);
  });
}

void frmFixPaths::Form_Load() {
  m::GuardedStep({}, [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    widgets::drawLabelsAtFontHeight(this);  // its captions in Calibri, lines as the form spaces them
    m::LogInfo(QStringLiteral("len=") + QString::number(sizeof(FixPathsRequest)));
    singerName_ = singers::nameAt(m::fixPathsSinger);
    dialogs::setTextColor(lSinger, 0xFFC080);
    dialogs::setTextColor(lProc, 0xFFFFFF);
    dialogs::setTextColor(lblStatus, 0xFFFFFF);
    dialogs::setTextColor(lblFileInfo, 0xFFFFFF);
    Label1->setText(
        QStringLiteral("This Function will attempt to find missing songs on your other disks and search folders.\n\n"
                       "This is handy if your music disk is now mounted elsewhere, for example an External "
                       "Drive.\n\nThis will NOT find files that have been renamed."));
  });
  tmrOnScreen.start();
}

void frmFixPaths::Check1_Click() { request_->reportAndRemove = Check1->isChecked() ? 1 : 0; }

// The member pointer picks which counter to load. Counters are loaded one at a time, so two read
// in a row can belong to different moments of the run.
int32_t frmFixPaths::field(int32_t FixPathsRequest::*f) const {
  // The store's thread writes the counters while we read them.
  return std::atomic_ref<int32_t>(request_.get()->*f).load();
}

// Besides the looks, this decides whether the dialog may close: cmdClose_Click and closeEvent both
// test whether cmdClose is enabled.
void frmFixPaths::setIdle(bool idle) {
  for (QPushButton* b : cmdApplyFix) b->setEnabled(idle);
  cmdClose->setEnabled(idle);
  Check1->setEnabled(idle);
  Label4->setEnabled(idle);
  cmdStop->setVisible(!idle);
  pAction->setVisible(!idle);
}

// The checks and the confirmation come before any change of state, so leaving early needs no
// undoing. From the busy cursor on, endRun is what reverses the steps.
void frmFixPaths::cmdApplyFix_Click(int index) {
  if (running_) return;
  // The selected singer by name: a singer added since the dialog opened moves the indexes.
  int32_t singer = -1;
  // For index 1 the lookup is skipped and singer stays -1, which stands for all singers. A failed
  // lookup is also negative and must not get through, or it would start a run over everyone.
  if (index != 1 && (singer = singers::lookUp(singerName_, QStringLiteral("frmFixPaths"))) < 0) return;
  if (Check1->isChecked()) {
    const int32_t yes = zelMessage(
        handle_->handle(),
        "NOTE: If your Music Drive is not connected, you may end up removing songs from your saved singers "
        "unintentionally!\r\n\r\nBe sure to run this first without the Remove option checked, so that you can see "
        "how many songs will end up removed from your Saved Singers.\r\n\r\nClick Yes to continue or No to go back.",
        "Confirm Removal Operation", 1, "Song Removal Warning", "", 1, "", 0);
    if (yes != 1) return;
  }
  // Paired with busyCursor_, so that endRun or the destructor takes it off exactly once.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  busyCursor_ = true;
  lProc->clear();
  lSinger->clear();
  lblStatus->clear();
  lblFileInfo->clear();
  pb->setValue(0);
  setIdle(false);
  // Each run reports to a window of its own: what an earlier run still had on its way is
  // dropped with that run's window.
  runWindow_ = plat::registerWindow([this](const plat::WindowEvent& ev) { return frmFixPathsWndProc(*this, ev); });
  *request_ = FixPathsRequest{};
  request_->window = runWindow_;
  request_->singer = singer;
  request_->reportAndRemove = Check1->isChecked() ? 1 : 0;
  // Set before the store starts, because updateSinger drops reports while this is false.
  running_ = true;
  // Non-zero means the store did not take the request; endRun brings the dialog back to idle
  // before the message appears.
  if (sngFixPaths(request_.get()) != 0) {
    endRun();
    zelMessage(handle_->handle(), "A path repair is still running. Please try again in a moment.",
               "Fix Saved Singers' Song Paths", 0, "", "", 0, "", 0);
  }
}

// Hiding the button also makes a further Esc do nothing, as reject tests its visibility. The run
// is not over yet: it ends with the store's report or, failing that, when tmrStopGrace fires.
void frmFixPaths::cmdStop_Click() {
  if (!running_) return;
  cmdStop->hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  sngFixPathsCancel();
  QApplication::restoreOverrideCursor();
  if (running_) tmrStopGrace.start();
}

void frmFixPaths::cmdClose_Click() {
  if (!cmdClose->isEnabled()) return;
  // The base version is named because this class's reject() calls back here; a virtual call would
  // recurse without end.
  QDialog::reject();
}

// During a run Esc counts as a stop request and the dialog stays open; it closes the dialog only
// when idle.
void frmFixPaths::reject() {
  if (running_) {
    if (cmdStop->isVisible()) cmdStop_Click();
    return;
  }
  cmdClose_Click();
}

// Catches the title bar's close button, which does not depend on cmdClose being enabled.
void frmFixPaths::closeEvent(QCloseEvent* e) {
  if (!cmdClose->isEnabled()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// Used for a finished run and for one refused at the start. The flag goes first so that a late
// report is ignored, and clearing runWindow_ and busyCursor_ keeps a second call from releasing
// them twice.
void frmFixPaths::endRun() {
  running_ = false;
  tmrStopGrace.stop();
  if (runWindow_) plat::unregisterWindow(runWindow_);
  runWindow_ = 0;
  if (busyCursor_) QApplication::restoreOverrideCursor();
  busyCursor_ = false;
  setIdle(true);
}

// Files not located are the difference: 10 checked and 7 found gives 3. The log file is mentioned
// just when removal was chosen.
QString frmFixPaths::summary(int32_t checked, int32_t found, bool removed) {
  QString t = QStringLiteral("Task Complete. Results:\r\n\r\n") + QStringLiteral("\u2022 ") + QString::number(checked) +
              QStringLiteral(" Total Files Checked\r\n\u2022 ") + QString::number(found) +
              QStringLiteral(" Files Found and Corrected\r\n\u2022 ") + QString::number(checked - found) +
              QStringLiteral(" Files could NOT be located");
  if (removed)
    t += QStringLiteral("\r\n\r\nAny Files that have been Removed have their filenames logged in a file in your "
                        "\"Documents\" folder, named:\r\n\r\n\tZel Invalid Singer Files.txt");
  return t;
}

// A done of 1 ends the run; other values are progress. A report that arrives with no run active is
// dropped.
void frmFixPaths::updateSinger(const QString& name, int32_t done) {
  if (!running_) return;
  m::GuardedStep(QStringLiteral("updateSinger(): "), [&] {
    const bool removing = request_->reportAndRemove == 1;
    const int32_t checked = field(&FixPathsRequest::missingChecked), found = field(&FixPathsRequest::found);
    // The counters have been read above, so endRun can release the window now, and the dialog is
    // idle again behind the message. repaint draws the full bar at once instead of waiting for the
    // event loop.
    if (done == 1) {
      pb->setValue(100);
      repaint();
      endRun();
      zelMessage(handle_->handle(), summary(checked, found, removing).toUtf8().constData(), "Task Complete", 0, "",
                 "", 0, "", 0);
      return;
    }
    // An empty name keeps the last singer shown.
    if (!name.isEmpty()) lSinger->setText(name);
    const int32_t songs = field(&FixPathsRequest::songs), songsDone = field(&FixPathsRequest::songsDone);
    // 50 of 200 songs gives 25. The product is taken in 64 bits, since 30,000,000 times 100 does
    // not fit in 32. With no songs, or all of them done, the bar keeps its last value.
    if (songsDone < songs && songs > 0) pb->setValue(static_cast<int>(int64_t{songsDone} * 100 / songs));
    lProc->setText(QStringLiteral("Processing Singer ") + QString::number(field(&FixPathsRequest::currentSinger)) +
                   QStringLiteral(" of ") + QString::number(field(&FixPathsRequest::singersToDo)));
    lblStatus->setText(QStringLiteral("Checking Song ") + QString::number(songsDone) + QStringLiteral(" of ") +
                       QString::number(songs));
    lblFileInfo->setText(QStringLiteral("Filenames Fixed: ") + QString::number(found) +
                         (removing ? QStringLiteral(" / Removed: ") : QStringLiteral(" / Not Found: ")) +
                         QString::number(checked - found));
    lProc->repaint();
    lblStatus->repaint();
    lblFileInfo->repaint();
  });
}

}  // namespace zel::app
