#pragma once
// The guest message window: the message a guest sent with a request, and the host's reply to it
// (or a new message to a guest whose entry carries none), sent through the request link to the
// guest's request id. One window, shown without blocking the rest of the program.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "engine/zel_types.h"

class QFrame;
class QLabel;
class QPushButton;

namespace widgets {
class PlainTextBox;
}

namespace zel::app {

class FormHandle;
namespace dialogs {
class ClickLabel;
}

class frmMessage : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 524, kHeight = 354, kNewMessageShift = 104;
  // The request id's and the name's buffers handed to zelSetRichText.
  static constexpr size_t kUidBufferBytes = 40, kNameBufferBytes = 80;
  static constexpr unsigned kBackColor = 0x404040, kReplyBack = 0x202020, kUidColor = 0xFFC080;

  // Prepares and shows the window for entry `index` (from 0) of queue-store list `list` (0 the
  // karaoke queue, 1 the requests), loading it first when it is not.
  static frmMessage* DoReply(int32_t list, int32_t index);
  static frmMessage* loaded();

  explicit frmMessage(QWidget* owner = nullptr);
  ~frmMessage() override;

  // --- the handlers, callable without clicking ---
  void Form_Load();
  // DoReply's steps on this window, from the design layout and an empty reply.
  void Prepare(int32_t list, int32_t index);
  void tmrWebCheck_Timer();
  void cmdSend_Click();
  void cmdCopy_Click();
  void cmdQuote_Click();
  void imgEmojiPicker_MouseDown();
  void cmdCancel_Click();

  bool isNewMessageForm() const { return newMessage_; }
  QString requestId() const { return uid_; }
  QString guestName() const { return name_; }

  // The link's state (the request panel's webAppRunning); tests put their own.
  std::function<int32_t()> linkState;
  // Sends the reply box's text to the request id: 0 taken, below 0 not; tests put their own.
  std::function<int32_t(ZelWindow box, const std::string& uid)> sendReply;

  QLabel* lHeading = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lblUID = nullptr;
  widgets::PlainTextBox* txtMessage = nullptr;
  QPushButton* cmdCopy = nullptr;
  QPushButton* cmdQuote = nullptr;
  QFrame* Line1 = nullptr;
  QLabel* Label3 = nullptr;
  widgets::PlainTextBox* txtReply = nullptr;
  QPushButton* cmdSend = nullptr;
  QPushButton* cmdCancel = nullptr;
  dialogs::ClickLabel* imgEmojiPicker = nullptr;
  QTimer tmrWebCheck;
  QTimer tmrOnScreen;

 private:
  void buildControls();
  void designLayout();

  std::unique_ptr<FormHandle> handle_;
  QString uid_, name_;
  bool newMessage_ = false;
  bool themed_ = false;
};

}  // namespace zel::app
