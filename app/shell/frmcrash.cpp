/*
 * Asks the user, after a run that ended badly, which parts of startup to hold back. Two of the
 * boxes write their flags in mdlAPI as soon as they change, while deleting the index waits until
 * Continue is pressed. Continue accepts the dialog; Cancel and Escape end the program instead, and
 * closing the window is ignored.
 */
#include "app/shell/frmcrash.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/common/visualstyles.h"
#include "app/widgets/captions.h"

namespace zel::app {

frmCrash::frmCrash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmCrash"));
  setWindowTitle(QStringLiteral("Quintaro Studio - Crash Protection"));
  setModal(true);
  setFixedSize(420, 228);
  // Gives the dialog the engine handle that zelMessage takes as its owner, so it must exist before
  // the delete box can be clicked.
  handle_ = std::make_unique<FormHandle>(this);

  Frame1 = new QGroupBox(QStringLiteral(" Improper Shutdown "), this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(8, 6, 404, 176);
  lblHeading = new QLabel(
      QStringLiteral("Quintaro Studio terminated unexpectedly the last time it was run. The "
                     "following options may help if Zel still does not load up properly:"),
      Frame1);
  lblHeading->setObjectName(QStringLiteral("lblHeading"));
  lblHeading->setTextFormat(Qt::PlainText);
  lblHeading->setWordWrap(true);
  lblHeading->setGeometry(12, 22, 380, 52);
  chkNoOpen = new QCheckBox(QStringLiteral("Do not &open previously opened files"), Frame1);
  chkNoOpen->setObjectName(QStringLiteral("chkNoOpen"));
  chkNoOpen->setGeometry(20, 82, 370, 24);
  chkDeleteDB = new QCheckBox(QStringLiteral("Delete Music Index Database File"), Frame1);
  chkDeleteDB->setObjectName(QStringLiteral("chkDeleteDB"));
  chkDeleteDB->setGeometry(20, 110, 370, 24);
  chkNoReindex = new QCheckBox(QStringLiteral("Do Not Start Background Indexing"), Frame1);
  chkNoReindex->setObjectName(QStringLiteral("chkNoReindex"));
  chkNoReindex->setGeometry(20, 138, 370, 24);
  cmdContinue = new QPushButton(QStringLiteral("&Continue"), this);
  cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
  cmdContinue->setGeometry(216, 190, 96, 28);
  cmdContinue->setDefault(true);
  cmdContinue->setAutoDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(316, 190, 96, 28);
  // Push buttons in a dialog are auto-default unless told otherwise; switching it off here leaves
  // Enter with Continue even when Cancel has the focus.
  cmdCancel->setAutoDefault(false);
  for (QCheckBox* c : {chkNoOpen, chkDeleteDB, chkNoReindex}) c->setAccessibleName(widgets::shownCaption(c->text()));
  cmdContinue->setAccessibleName(QStringLiteral("Continue"));
  cmdCancel->setAccessibleName(QStringLiteral("Cancel"));

  connect(chkNoOpen, &QCheckBox::toggled, this,
          [](bool on) { mdlAPI::NoReopenFiles = on ? 1 : 0; });
  connect(chkNoReindex, &QCheckBox::toggled, this,
          [](bool on) { mdlAPI::NoBackgroundIndex = on ? 1 : 0; });
  // clicked, unlike toggled, fires for the user's clicks and not for setChecked, so unticking the
  // box inside the handler does not call the handler again.
  connect(chkDeleteDB, &QCheckBox::clicked, this, [this] { chkDeleteDB_Click(); });
  connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  // Fires once, 200 ms after showEvent starts it, and then moves the form back on screen if
  // needed.
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { mdlAPI::KeepFormOnScreen(this); });

  // Load: the default pointer, the theme, a heading that stands out.
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  VisualStyles::ApplyFormTheme(this);
  QPalette hp = lblHeading->palette();
  hp.setColor(QPalette::WindowText, QColor(0xFF, 0xC0, 0x60));
  lblHeading->setPalette(hp);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

// Pairs with ApplyFormTheme in the constructor.
frmCrash::~frmCrash() { VisualStyles::RemoveFormTheme(this); }

// The "-wal" and "-shm" names are the side files SQLite keeps next to a database in write-ahead
// mode. They go with it, since a leftover log does not belong to a new database.
QStringList frmCrash::IndexFiles(const QString& dataFolder) {
  const QString db = dataFolder + QStringLiteral("/songlist.db");
  return {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
}

void frmCrash::chkDeleteDB_Click() {
  // Only ticking asks; unticking goes straight to the last line. asking_ keeps a click that
  // arrives during the question from opening a second one.
  if (chkDeleteDB->isChecked() && !asking_) {
    asking_ = true;
    const int32_t answer = zelMessage(
        handle_->handle(),
        "This will NOT delete any music files, but if your database file is corrupted and causes "
        "Zel to crash, this option might help.\r\n\r\nNote: You will need to re-index your music "
        "after using this option.\r\n\r\nAre you sure?",
        "Delete songlist.db?", 1, "", "", 1, "", 0);
    asking_ = false;
    // Any answer but 1 takes the tick back.
    if (answer != 1) chkDeleteDB->setChecked(false);
  }
  // Runs after a refusal too, so the reindex box is disabled only while the deletion is really
  // chosen.
  chkNoReindex->setEnabled(!chkDeleteDB->isChecked());
}

void frmCrash::cmdContinue_Click() {
  if (chkDeleteDB->isChecked()) {
    // The index with its journal files; one that will not go is left as it is.
    for (const QString& f : IndexFiles(mdlAPI::DataFolder)) {
      // The named string keeps the UTF-16 buffer alive for the call that takes its pointer.
      const std::u16string p = f.toStdU16String();
      zelDeleteFile(p.c_str());
    }
  }
  // The wait cursor stays on after the dialog has closed, until someone restores it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  accept();
}

void frmCrash::cmdCancel_Click() {
  hide();
  zelDieNow(0);  // "Running" stays "1": the dialog comes again at the next start
}

// Ignoring the event keeps the dialog open, so a close request counts as neither Continue nor
// Cancel.
void frmCrash::closeEvent(QCloseEvent* e) { e->ignore(); }

// QDialog calls this for Escape, which therefore ends the program just as the Cancel button does.
void frmCrash::reject() { cmdCancel_Click(); }

void frmCrash::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
}

}  // namespace zel::app
