/*
 * Shows a modal window while the engine imports singers and songs, and reports the totals at the
 * end. The first show calls Form_Load, which zeroes the shared counters, hands their addresses to
 * the engine and starts the poll timer. Each tick copies the counters into the bar and labels and
 * asks whether the import is done; when it is, the timer stops, the message appears and the dialog
 * is accepted. Closing and Escape both go through mayClose, which refuses while the import is
 * running and its percentage still moves.
 */
#include "app/shell/frmprogress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <atomic>

#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/common/visualstyles.h"

namespace zel::app {

namespace {

// The engine's import thread writes these; they live as long as the process, so a window closed
// on a stuck import leaves the thread nothing freed to write into.
struct ImportCounters {
  // std::atomic_ref needs its object suitably aligned, hence the explicit alignment on each
  // counter.
  alignas(4) int32_t percent = 0;
  alignas(4) int32_t singers = 0;
  alignas(4) int32_t songs = 0;
};
ImportCounters& counters() {
  static ImportCounters c;
  return c;
}

// Relaxed order is enough because each counter is shown on its own. Nothing may be concluded from
// one counter about another: the singers and songs read in one tick can belong to slightly
// different moments.
int32_t readCounter(int32_t& v) {
  return std::atomic_ref<int32_t>(v).load(std::memory_order_relaxed);
}

}  // namespace

frmProgress::frmProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9 - Please Wait..."));
  setModal(true);
  setFixedSize(380, 132);
  handle_ = std::make_unique<FormHandle>(this);
  Label1 = new QLabel(QStringLiteral("Copying Files and Importing Singers..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(12, 10, 356, 20);
  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setAccessibleName(QStringLiteral("Import progress"));
  pb->setRange(0, 100);
  pb->setValue(0);
  pb->setTextVisible(false);
  pb->setGeometry(12, 38, 356, 22);
  lblPercent = new QLabel(QStringLiteral("Please Wait..."), this);
  lblPercent->setObjectName(QStringLiteral("lblPercent"));
  lblPercent->setGeometry(12, 68, 356, 20);
  lblCount = new QLabel(QStringLiteral("Migrating Profile Pictures and Data..."), this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblCount->setGeometry(12, 96, 356, 20);
  for (QLabel* l : {Label1, lblPercent, lblCount}) l->setTextFormat(Qt::PlainText);

  tmrPoll.setObjectName(QStringLiteral("tmrPoll"));
  tmrPoll.setInterval(100);
  connect(&tmrPoll, &QTimer::timeout, this, &frmProgress::tmrPoll_Timer);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setInterval(200);
  tmrOnScreen.setSingleShot(true);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { mdlAPI::KeepFormOnScreen(this); });
  clock_.start();
  // The clock sits behind a function so that setClock can replace it; all timing below must go
  // through now_ and not read clock_ directly.
  now_ = [this] { return clock_.elapsed(); };
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

frmProgress::~frmProgress() { VisualStyles::RemoveFormTheme(this); }

int32_t frmProgress::percent() const { return readCounter(counters().percent); }
int32_t frmProgress::singers() const { return readCounter(counters().singers); }
int32_t frmProgress::songs() const { return readCounter(counters().songs); }

void frmProgress::Form_Load() {
  // showEvent calls this on each show, and the import must be started only once per window.
  if (loaded_) return;
  loaded_ = true;
  // Goes up before processEvents(), which may deliver a close request that mayClose then has to
  // judge.
  busy_ = true;
  VisualStyles::ApplyFormTheme(this);
  QCoreApplication::processEvents();
  ImportCounters& c = counters();
  // The counters are static and would still hold the figures of an earlier window, so they are
  // zeroed before the engine gets them.
  for (int32_t* v : {&c.percent, &c.singers, &c.songs})
    std::atomic_ref<int32_t>(*v).store(0, std::memory_order_relaxed);
  // No percentage read from a fresh start equals -1, so the first tick counts as movement even at
  // 0 and restarts the stuck time.
  lastPercent_ = -1;
  lastMoveMs_ = now_();
  zelImportFrom8x(handle_->handle(), 0, &c.percent, &c.singers, &c.songs);
  tmrPoll.start();
}

void frmProgress::tmrPoll_Timer() {
  // Starts as "not done", so an exception before the answer arrives only costs this tick. If
  // drawing throws after the answer was read, the finish below still runs.
  int32_t state = -1;
  try {
    state = zelImportDone();
    const int32_t pct = percent();
    // Only the percentage counts as progress; rising singer or song counts do not restart the
    // stuck time.
    if (pct != lastPercent_) {
      lastPercent_ = pct;
      lastMoveMs_ = now_();
    }
    // The bar is held to its range, while the label shows the number as the engine wrote it.
    pb->setValue(std::clamp(pct, 0, 100));
    lblPercent->setText(QString::number(pct) + QStringLiteral(" %"));
    lblCount->setText(QString::number(singers()) + QStringLiteral(" Singers, ") +
                      QString::number(songs()) + QStringLiteral(" Songs..."));
    lblPercent->repaint();
    lblCount->repaint();
  } catch (const std::exception& e) {
    mdlAPI::LogInfo(QStringLiteral("frmProgress: ") + QString::fromUtf8(e.what()));
  }
  // Any negative answer means the import is still running; zero and above end it.
  if (state < 0) return;
  // Stopped before the message, so that no further tick can arrive while it is up and finish a
  // second time.
  tmrPoll.stop();
  const QString text =
      QStringLiteral("Sucessfully imported ") + QString::number(singers()) +
      QStringLiteral(" Saved Singers, with ") + QString::number(songs()) +
      QStringLiteral(" Total Songs.\r\n\r\nBe sure to go through the Singers tab and double-check "
                     "your Singer Names and Songs.\r\n\r\nAny singer names with \"XX - Invalid "
                     "Name\" will appear at the top of the list, and details will be in that "
                     "singer's Notes (Hint: Double-Click the Name!)");
  zelMessage(handle_->handle(), text.toUtf8().constData(), "Success!", 0, "", "", 0, "", 0);
  busy_ = false;
  accept();
}

bool frmProgress::mayClose() const {
  // A stuck import would keep the window up for good: once nothing moved for a minute it may go.
  return !busy_ || now_() - lastMoveMs_ >= kStuckMs;
}

void frmProgress::closeEvent(QCloseEvent* e) {
  if (!mayClose()) {
    e->ignore();
    return;
  }
  tmrPoll.stop();
  e->accept();
  QDialog::closeEvent(e);
}

// Escape arrives here without a close event, so it needs the same test as closeEvent.
void frmProgress::reject() {
  if (!mayClose()) return;
  tmrPoll.stop();
  QDialog::reject();
}

// The position check is restarted on each show, while Form_Load does its work on the first one
// only.
void frmProgress::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  tmrOnScreen.start();
  Form_Load();
}

}  // namespace zel::app
