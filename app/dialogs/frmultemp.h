#pragma once
// "Upload Database": the small progress window of one song index upload. The engine checks with
// the service, then exports, zips and uploads the index; this window shows the stages and the
// service's answer, then unloads itself. The engine's work runs on a worker thread, its stages
// reach the window as queued events, so the program answers throughout.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

#include "engine/zel.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace zel::app {

class FormHandle;

class frmULTemp : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 314, kHeight = 73;
  static constexpr unsigned kBackColor = 0x805030;
  // The reply buffers: "checkfirst" and 300 blanks, then 300 blanks; one unit more for the NUL
  // the engine writes after a reply of 300 characters.
  static constexpr int kCheckUnits = 310, kUploadUnits = 300;

  enum class Outcome { None, Error, Success, Unknown, NoReply };

  // One upload, modal over `owner`: returns once the window has unloaded.
  static void runUpload(QWidget* owner);
  static frmULTemp* loaded();

  explicit frmULTemp(QWidget* owner = nullptr);
  ~frmULTemp() override;

  // --- the handlers, callable without clicking ---
  void Form_Load();
  void tmrDoit_Timer();
  // Back on the UI thread after the engine's calls: the message, then the unload.
  void uploadDone(int32_t r2, const QString& reply);

  // The message a reply gives (None after a failure the engine reported itself), and its text.
  static Outcome classify(const QString& reply, int32_t r2);
  static QString messageText(Outcome outcome, const QString& reply);
  // The reply of a buffer: the text before its first NUL within `units`, trimmed; empty when
  // there is none (the engine wrote nothing).
  static QString replyOf(const char16_t* buffer, int units);

  // True when this load found another upload window loaded: it starts nothing.
  bool refused() const { return refused_; }
  bool running() const { return worker_.joinable() && !finished_; }

  // The engine's export and upload (zelCreateServerDB); tests put their own. Runs on the worker.
  std::function<int32_t(ZelUploadCallback callback, char16_t* text)> createServerDB;

  QLabel* lWhatDoing = nullptr;
  QProgressBar* PB = nullptr;
  QLabel* lblStatus = nullptr;
  QFrame* Shape1 = nullptr;
  QTimer tmrDoit;
  QTimer tmrOnScreen;

 signals:
  void unloaded();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildControls();
  void unloadWindow();

  std::unique_ptr<FormHandle> handle_;
  std::thread worker_;
  bool refused_ = false;
  bool finished_ = false;
  bool unloaded_ = false;
  bool themed_ = false;
};

}  // namespace zel::app
