/*
 * Runs a single database upload behind a small status window and reports the server's answer.
 * runUpload puts the window on its stack and waits in a local event loop; the load claims the
 * shared open flag and hooks the window into the panels, and a short timer then starts the worker
 * thread. The worker touches no widget: its stages and its final result are posted to the UI
 * thread, where they are dropped if no window is registered. uploadDone joins the worker, shows
 * the message and unloads the window, which ends the loop. The destructor then releases the flag
 * and the hooks.
 */
#include "app/dialogs/frmultemp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <vector>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/qtuiqueue.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Set by the load and cleared by the destructor. The worker must not read it directly: its posted
// lambdas do so on the UI thread, which is what makes an unlocked pointer enough.
frmULTemp*& current() {
  static frmULTemp* f = nullptr;
  return f;
}

// The engine's progress callback, on the worker: each stage goes to the UI thread in order,
// where the program's callback shows it on the window loaded then.
void stageFromWorker(int32_t stage, int32_t value) {
  widgets::postToUiThread([stage, value] {
    // Checked when the event is delivered, not when it is posted, because the window may have gone
    // in between.
    if (current()) m::zelUploadCallback(stage, value);
  });
}

}  // namespace

frmULTemp* frmULTemp::loaded() { return current(); }

frmULTemp::frmULTemp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmULTemp"));
  setWindowTitle(QStringLiteral("Upload Database"));
  setAccessibleName(windowTitle());
  setWindowModality(Qt::ApplicationModal);
  handle_ = std::make_unique<FormHandle>(this);
  createServerDB = [](ZelUploadCallback cb, char16_t* text) { return zelCreateServerDB(cb, text); };
  // The controls must exist before the load, which colours them and hooks them into the panels. A
  // refused load leaves a built window that has no timer running.
  buildControls();
  Form_Load();
}

frmULTemp::~frmULTemp() {
  // Destroying a std::thread that is still joinable ends the program, so this waits for the
  // engine's work to finish, however long that takes.
  if (worker_.joinable()) worker_.join();
  // A refused window claimed nothing. Cleaning up here would clear the flag and the hooks of the
  // window that is still uploading.
  if (!refused_) {
    if (themed_) VisualStyles::RemoveFormTheme(this);
    m::LogInfo(QStringLiteral("Unloading frmULTemp"));
    m::UploadFormOpen = 0;
    m::Panels.uploadStatus = nullptr;
    m::Panels.setUploadStatus = nullptr;
    m::Panels.setUploadProgress = nullptr;
    m::Panels.hideUploadWindow = nullptr;
    if (current() == this) current() = nullptr;
  }
}

void frmULTemp::buildControls() {
  setFixedSize(kWidth, kHeight);
  lWhatDoing = new QLabel(QStringLiteral("Please Wait..."), this);
  lWhatDoing->setObjectName(QStringLiteral("lWhatDoing"));
  lWhatDoing->setGeometry(12, 6, 293, 37);
  lWhatDoing->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lWhatDoing->setFont(dialogs::formFont(QStringLiteral("MS Sans Serif"), 12, true));
  lWhatDoing->setCursor(Qt::WaitCursor);
  PB = new QProgressBar(this);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setGeometry(12, 28, 289, 17);
  PB->setRange(0, 100);
  PB->setValue(0);
  PB->setTextVisible(false);
  PB->setAccessibleName(QStringLiteral("Upload progress"));
  lblStatus = new QLabel(QStringLiteral("Preparing Song Database for Upload..."), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setGeometry(12, 50, 296, 17);
  lblStatus->setTextFormat(Qt::PlainText);
  lblStatus->setFont(dialogs::formFont(QStringLiteral("MS Sans Serif"), 9.75, true));
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(0, 0, kWidth, kHeight);
  Shape1->setFrameShape(QFrame::Box);
  // The border frame covers the whole window and is created last, so it would otherwise take the
  // mouse events meant for the widgets beneath it.
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

  tmrDoit.setObjectName(QStringLiteral("tmrDoit"));
  tmrDoit.setInterval(100);
  connect(&tmrDoit, &QTimer::timeout, this, &frmULTemp::tmrDoit_Timer);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
}

void frmULTemp::Form_Load() {
  // The flag is -1 while an upload window is loaded and 0 otherwise. It is claimed before anything
  // else, so a second window sees it and stays inert.
  if (m::UploadFormOpen == -1) {
    refused_ = true;
    return;
  }
  m::UploadFormOpen = -1;
  current() = this;
  m::GuardedStep(QStringLiteral("frmULTemp Load error: "), [this] {
    VisualStyles::ApplyFormTheme(this);
    themed_ = true;
    dialogs::setColors(this, kBackColor, 0xFFFFFF);
    for (QLabel* l : {lWhatDoing, lblStatus}) {
      dialogs::setTextColor(l, 0xFFFFFF);
      l->setAutoFillBackground(false);
    }
    QPalette p = Shape1->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    Shape1->setPalette(p);
    // These hooks capture this window, so they must not outlive it; the destructor sets each of
    // them back to null.
    m::Panels.uploadStatus = [this] { return lblStatus->text(); };
    m::Panels.setUploadStatus = [this](const QString& t) {
      lblStatus->setText(t);
      // Painted at once instead of at the next paint event, so each stage shows even if more work
      // follows directly.
      lblStatus->repaint();
    };
    m::Panels.setUploadProgress = [this](int v) {
      PB->setValue(v);
      PB->repaint();
    };
    m::Panels.hideUploadWindow = [this] { hide(); };
    m::LogInfo(QStringLiteral("frmULTemp Loaded"));
  });
  // A new upload shows its own first stage even when the last one ended on the same stage.
  m::ResetUploadCallback();
  tmrDoit.start();
  tmrOnScreen.start();
}

QString frmULTemp::replyOf(const char16_t* buffer, int units) {
  int n = 0;
  while (n < units && buffer[n] != 0) ++n;
  // No NUL within the given units means the engine left the buffer as it was. For the check buffer
  // 310 units are searched and the closing NUL sits at index 310, just outside, so an untouched
  // "checkfirst" is not taken for a reply.
  if (n >= units) return {};
  return m::TrimBlanks(QString::fromUtf16(buffer, n));
}

void frmULTemp::tmrDoit_Timer() {
  // The timer repeats every 100 ms, so it is stopped first; the joinable test also keeps a direct
  // second call from starting another worker.
  tmrDoit.stop();
  if (worker_.joinable() || refused_) return;
  // Copied so that the thread works on its own callable and never reads the window's members.
  auto create = createServerDB;
  worker_ = std::thread([create] {
    int32_t r2 = 0;
    QString reply;
    try {
      // This gives 311 units: the word in 0 to 9, blanks in 10 to 309 and a NUL at 310.
      std::vector<char16_t> check(kCheckUnits + 1, u' ');
      const char16_t* word = u"checkfirst";
      for (int i = 0; word[i]; ++i) check[size_t(i)] = word[i];
      check[kCheckUnits] = 0;
      const int32_t r1 = create(&stageFromWorker, check.data());
      // Only a check that returns 0 goes on to the real upload. Otherwise r2 stays 0 and the
      // check's own reply decides which message is shown.
      if (r1 == 0) {
        std::vector<char16_t> upload(kUploadUnits + 1, u' ');
        upload[kUploadUnits] = 0;
        r2 = create(&stageFromWorker, upload.data());
        // The closing NUL at index 300 is included in the search here, so a reply filling all 300
        // characters is still read. A buffer left blank trims to nothing and ends up as no reply.
        reply = replyOf(upload.data(), kUploadUnits + 1);
      } else {
        reply = replyOf(check.data(), kCheckUnits);
      }
    } catch (const std::exception& e) {
      const QString why = QString::fromUtf8(e.what());
      widgets::postToUiThread([why] {
        m::LogInfo(QStringLiteral("frmULTemp tmrDoit (upload) error: ") + why);
        // An exception must not leave the thread function, as that would end the program. It is
        // logged, and -2 is passed on so that the window unloads without a message.
        if (current()) current()->uploadDone(-2, {});
      });
      return;
    }
    widgets::postToUiThread([r2, reply] {
      if (current()) current()->uploadDone(r2, reply);
    });
  });
}

frmULTemp::Outcome frmULTemp::classify(const QString& reply, int32_t r2) {
  // The order of the tests matters. A result of -2 or less wins over any text, and a reply under
  // 10 characters counts as none, so a bare "SUCCESS" (7) gives NoReply while "SUCCESS: 5" (10)
  // gives Success. A reply holding both words is an error.
  if (r2 <= -2) return Outcome::None;
  if (reply.size() < 10) return Outcome::NoReply;
  if (reply.contains(QStringLiteral("ERROR"))) return Outcome::Error;
  if (reply.contains(QStringLiteral("SUCCESS"))) return Outcome::Success;
  return Outcome::Unknown;
}

QString frmULTemp::messageText(Outcome o, const QString& reply) {
  // The service's own prefix is dropped only where it stands.
  auto without = [&reply](const QString& prefix) {
    return reply.startsWith(prefix) ? reply.mid(prefix.size()) : reply;
  };
  switch (o) {
    case Outcome::Error:
      return QStringLiteral("The Server Returned an Error:\r\n\r\n") + without(QStringLiteral("ERROR: "));
    case Outcome::Success:
      return QStringLiteral("Response from Server: \r\n\r\n") + without(QStringLiteral("SUCCESS: "));
    case Outcome::Unknown:
      return QStringLiteral("Unknown Status - Server Response: \r\n\r\n") + reply;
    case Outcome::NoReply:
      return QStringLiteral(
          "Upload Failed with No Reponse from the Server - There may be a connection issue. \r\n\r\n"
          "Please check your Internet Connection, and try again.");
    case Outcome::None: break;
  }
  return {};
}

void frmULTemp::uploadDone(int32_t r2, const QString& reply) {
  // Set before the message opens, so running() is false and closing the window meanwhile unloads
  // it directly. The join is short, since posting this call is the last thing the worker does.
  finished_ = true;
  if (worker_.joinable()) worker_.join();
  m::GuardedStep(QStringLiteral("frmULTemp tmrDoit (upload) error: "), [&] {
    const Outcome o = classify(reply, r2);
    const QByteArray text = messageText(o, reply).toUtf8();
    const ZelWindow owner = handle_->handle();
    switch (o) {
      case Outcome::Error:
        zelMessage(owner, text.constData(), "Upload Error", 1, "Database Upload - Failed", "", 0,
                   "Message from Fenwiro", 0);
        break;
      case Outcome::Success:
        m::UploadSucceeded = 1;
        zelMessage(owner, text.constData(), "Upload Succeeded", 0, "Database Upload Success", "", 0,
                   "Message from Fenwiro", 0);
        break;
      case Outcome::Unknown:
        zelMessage(owner, text.constData(), "Unknown Status", 1, "Database Upload", "", 0, "Message from Fenwiro", 0);
        break;
      case Outcome::NoReply:
        zelMessage(owner, text.constData(), "Connection Error", 1, "Database Upload - Failed", "", 0,
                   "Couldn't Connect to Fenwiro Server", 0);
        break;
      case Outcome::None: break;
    }
  });
  // Outside the switch, so it also runs for None; without it runUpload would keep waiting.
  unloadWindow();
}

void frmULTemp::unloadWindow() {
  // Both the end of the upload and a close can come here, so the flag keeps the signal to a single
  // emission.
  if (unloaded_) return;
  unloaded_ = true;
  if (isVisible()) hide();
  emit unloaded();
}

void frmULTemp::closeEvent(QCloseEvent* e) {
  // The window goes out of sight; it unloads once the engine's work has ended.
  if (isVisible()) hide();
  // Closing does not cancel a running upload: the window hides, and uploadDone still shows the
  // result and unloads. Closed before the worker has started, it unloads at once and nothing is
  // uploaded.
  if (!running()) unloadWindow();
  // The event is refused because the window belongs to runUpload's stack and leaves through the
  // unloaded signal, not through Qt's own closing.
  e->ignore();
}

void frmULTemp::runUpload(QWidget* owner) {
  frmULTemp w(owner);
  if (w.refused()) return;
  QEventLoop loop;
  connect(&w, &frmULTemp::unloaded, &loop, &QEventLoop::quit);
  w.show();
  // Had the window unloaded during show(), the quit would have reached a loop not yet running and
  // been lost, and exec() would then never return.
  if (!w.unloaded_) loop.exec();
}

}  // namespace zel::app
