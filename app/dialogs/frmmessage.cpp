/*
 * Lets the host answer a guest's message, or write first to a guest who sent none, in one modeless
 * window that is reused while it stays open. DoReply finds or builds the window and hands it to
 * Prepare, which asks the engine for the entry's message, name and id and picks the reply or the
 * new-message layout. A timer then turns Send on and off as the reply text and the link state
 * change. cmdSend_Click sends to the id that Prepare stored and closes the window once the reply
 * is taken. Closing deletes the window, and its destructor clears the shared pointer, so a later
 * DoReply builds a fresh one.
 */
#include "app/dialogs/frmmessage.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/common/visualstyles.h"
#include "app/dialogs/dialogwidgets.h"
#include "app/dialogs/frmserver.h"
#include "app/dialogs/listpanelcalls.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/captions.h"
#include "app/widgets/plaintextbox.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The window that loaded() and DoReply share: null until a constructor sets it, and null again
// after that window's destructor.
frmMessage*& instance() {
  static frmMessage* f = nullptr;
  return f;
}

QFont calibri(double points) { return dialogs::formFont(QStringLiteral("Calibri"), points, true); }

// A text box's field colour, its text white.
void setBackColor(widgets::PlainTextBox* box, unsigned colorRef) {
  QPalette p = box->palette();
  // All three groups are set because cmdSend_Click disables the window while it sends; without the
  // Disabled group the box would fall back to the style's greyed colours.
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, dialogs::colorOf(colorRef));
    p.setColor(g, QPalette::Text, Qt::white);
  }
  box->setPalette(p);
}

// A NUL-terminated field of at most `size` bytes, as UTF-8.
QString field(const char* f, size_t size) { return QString::fromUtf8(f, qsizetype(strnlen(f, size))); }

// Qt stacks override cursors, so each one set needs its own restore; tying the pair to a scope
// keeps them balanced on every way out.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

frmMessage* frmMessage::loaded() { return instance(); }

// An open window is taken over for the new entry and drops the guest it showed. The caller must
// not delete the result: the window deletes itself when it closes.
frmMessage* frmMessage::DoReply(int32_t list, int32_t index) {
  frmMessage* f = instance();
  if (!f) f = new frmMessage(listpanel::hostWindow());
  f->Prepare(list, index);
  return f;
}

frmMessage::frmMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  instance() = this;
  setObjectName(QStringLiteral("frmMessage"));
  setWindowTitle(QStringLiteral("Reply to Message"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(calibri(12));
  handle_ = std::make_unique<FormHandle>(this);
  linkState = [] { return requestLinkState(); };
  sendReply = [](ZelWindow box, const std::string& uid) { return zelSendReply(box, uid.c_str()); };
  buildControls();
  Form_Load();
}

frmMessage::~frmMessage() {
  // When another window was constructed since, the pointer already names the newer one and has to
  // stay.
  if (instance() == this) instance() = nullptr;
  if (themed_) VisualStyles::RemoveFormTheme(this);
}

void frmMessage::buildControls() {
  auto label = [this](const char* name, double points) {
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);  // guests' names and ids: never markup
    l->setFont(calibri(points));
    return l;
  };
  auto button = [this](const char* name, const QString& text, double points) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setFont(calibri(points));
    b->setAccessibleName(widgets::shownCaption(text));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
  };
  lHeading = label("lHeading", 21.75);
  Label2 = label("Label2", 12);
  lblUID = label("lblUID", 12);
  txtMessage = new widgets::PlainTextBox(this);
  txtMessage->setObjectName(QStringLiteral("txtMessage"));
  txtMessage->setAccessibleName(QStringLiteral("Guest's message"));
  txtMessage->setReadOnly(true);
  cmdCopy = button("cmdCopy", QStringLiteral("Copy Text"), 12);
  cmdQuote = button("cmdQuote", QStringLiteral("Quote Text"), 12);
  Line1 = new QFrame(this);
  Line1->setObjectName(QStringLiteral("Line1"));
  Line1->setFrameShape(QFrame::NoFrame);
  Label3 = label("Label3", 21.75);
  txtReply = new widgets::PlainTextBox(this);
  txtReply->setObjectName(QStringLiteral("txtReply"));
  txtReply->setAccessibleName(QStringLiteral("Reply"));
  cmdSend = button("cmdSend", QStringLiteral("Send"), 18);
  cmdCancel = button("cmdCancel", QStringLiteral("Cancel / Close"), 12);
  imgEmojiPicker = new dialogs::ClickLabel(this);
  imgEmojiPicker->setObjectName(QStringLiteral("imgEmojiPicker"));
  imgEmojiPicker->setAccessibleName(QStringLiteral("Emoji"));
  imgEmojiPicker->setPixmap(dialogs::emojiButtonPicture(115, 25));

  connect(cmdCopy, &QPushButton::clicked, this, &frmMessage::cmdCopy_Click);
  connect(cmdQuote, &QPushButton::clicked, this, &frmMessage::cmdQuote_Click);
  connect(cmdSend, &QPushButton::clicked, this, &frmMessage::cmdSend_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmMessage::cmdCancel_Click);
  connect(imgEmojiPicker, &dialogs::ClickLabel::pressed, this, [this](Qt::MouseButton b) {
    if (b == Qt::LeftButton) imgEmojiPicker_MouseDown();
  });

  tmrWebCheck.setObjectName(QStringLiteral("tmrWebCheck"));
  // Polling covers the link as well as the text, so Send follows a change in either within about
  // 300 ms.
  tmrWebCheck.setInterval(300);
  connect(&tmrWebCheck, &QTimer::timeout, this, &frmMessage::tmrWebCheck_Timer);
  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  // Fires once after Form_Load, so a window reused by a later DoReply is not moved again.
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(200);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
  designLayout();
}

// Puts the controls back at their full-size places and shows the four that a new message hides.
// Prepare depends on this because it shifts controls from wherever they stand: without the reset,
// a second new message in the same window would take Label3 from 204 to 100 and then to -4.
void frmMessage::designLayout() {
  setFixedSize(kWidth, kHeight);
  lHeading->setGeometry(20, 8, 565, 37);
  Label2->setGeometry(48, 48, 349, 21);
  lblUID->setGeometry(48, 72, 185, 21);
  txtMessage->setGeometry(20, 112, 353, 69);
  cmdCopy->setGeometry(388, 112, 117, 29);
  cmdQuote->setGeometry(388, 152, 117, 29);
  Line1->setGeometry(20, 200, 484, 1);
  Label3->setGeometry(20, 204, 457, 37);
  txtReply->setGeometry(20, 244, 353, 69);
  cmdSend->setGeometry(388, 244, 117, 33);
  cmdCancel->setGeometry(388, 284, 117, 29);
  imgEmojiPicker->setGeometry(20, 320, 115, 25);
  for (QWidget* w : std::initializer_list<QWidget*>{txtMessage, cmdCopy, cmdQuote, Line1}) w->show();
  setWindowTitle(QStringLiteral("Reply to Message"));
}

void frmMessage::Form_Load() {
  m::GuardedStep(QStringLiteral("frmMessage.Load(): "), [this] {
    VisualStyles::ApplyFormTheme(this);
    // Set after the theme is applied, so the destructor takes off only a theme that was put on.
    themed_ = true;
    dialogs::setColors(this, kBackColor, 0xFFFFFF);
    zelSubclassTxtBox(txtReply->handle());
    zelSubclassTxtBox(txtMessage->handle());
    setBackColor(txtMessage, kBackColor);
    setBackColor(txtReply, kReplyBack);
    dialogs::setColors(lHeading, kBackColor, 0xFFFFFF);
    dialogs::setTextColor(Label2, 0xFFFFFF);
    dialogs::setTextColor(Label3, 0xFFFFFF);
    dialogs::setColors(Line1, 0x808080, 0x808080);
    cmdSend->setEnabled(false);
  });
  tmrWebCheck.start();
  tmrOnScreen.start();
}

void frmMessage::Prepare(int32_t list, int32_t index) {
  m::GuardedStep(QStringLiteral("frmMessage.DoReply(): "), [&] {
    // Every preparation starts from the design and an empty reply, so that nothing typed for one
    // guest can go to another.
    designLayout();
    txtReply->clear();
    setBackColor(txtReply, kReplyBack);
    cmdSend->setEnabled(false);
    // Zeroed first, so if nothing is written to them the name and id come out empty instead of as
    // stray bytes.
    char uid[kUidBufferBytes] = {}, name[kNameBufferBytes] = {};
    txtMessage->clear();
    const int32_t r = zelSetRichText(txtMessage->handle(), list, index, uid, name);
    name_ = m::TrimBlanks(field(name, sizeof name));
    uid_ = m::TrimBlanks(field(uid, sizeof uid));
    // Zero means the entry has a message to answer; any other result opens the new-message layout.
    newMessage_ = r != 0;
    if (newMessage_) {
      for (QWidget* w : std::initializer_list<QWidget*>{txtMessage, cmdCopy, cmdQuote, Line1}) w->hide();
      Label2->setText(QStringLiteral("Send Message through Fenwiro App"));
      Label3->setText(QStringLiteral("Type a Message to This Submitter:"));
      lHeading->setText(QStringLiteral("Send Message To \"") + name_ + u'"');
      // The controls below the hidden part move up by 104 and the window shrinks by the same
      // amount: txtReply goes from 244 to 140, the height from 354 to 250.
      for (QWidget* w : std::initializer_list<QWidget*>{Label3, txtReply, cmdSend, cmdCancel, imgEmojiPicker})
        w->move(w->x(), w->y() - kNewMessageShift);
      setWindowTitle(QStringLiteral("Send Message"));
      setFixedSize(kWidth, kHeight - kNewMessageShift);
    } else {
      Label2->setText(QStringLiteral("Sent from Fenwiro App"));
      Label3->setText(QStringLiteral("Type a Reply to this Submitter:"));
      lHeading->setText(QStringLiteral("Message From \"") + name_ + u'"');
    }
    lblUID->setText(QStringLiteral("Submitter ID: ") + uid_);
    dialogs::setTextColor(lblUID, kUidColor);
  });
  show();
  // A reused window may lie behind others, where show() alone would leave it.
  raise();
  activateWindow();
  txtReply->setFocus();
}

void frmMessage::tmrWebCheck_Timer() {
  // Spaces count as text here. A missing linkState counts as no link.
  const bool on = !txtReply->toPlainText().isEmpty() && linkState && linkState() == 1;
  if (cmdSend->isEnabled() != on) cmdSend->setEnabled(on);
}

void frmMessage::cmdSend_Click() {
  if (txtReply->toPlainText().isEmpty()) return;
  // The link is asked again because it may have dropped since the last tick. Any state above 0
  // passes here, while the timer wants exactly 1.
  if (!linkState || linkState() <= 0) {
    cmdSend->setEnabled(false);
    zelMessage(handle_->handle(),
               "The server connection appears to be lost. Please try again when you have reconnected.",
               "Not Connected to Server", 1, "Cannot Send Message", "", 0, "", 0);
    return;
  }
  int32_t r = -1;
  {
    setBackColor(txtReply, kBackColor);
    WaitCursor wait;
    setEnabled(false);
    // Lets the wait cursor and the disabled look appear before the send occupies this thread.
    QCoreApplication::processEvents();
    r = sendReply ? sendReply(txtReply->handle(), uid_.toStdString()) : -1;
    // Input that queued up during an accepted send is handled while the window is still disabled,
    // so a second click cannot send the reply twice.
    if (r >= 0) QCoreApplication::processEvents();
    setEnabled(true);
  }
  // Also reached when sendReply is unset, through the -1. The window stays open with its text, so
  // the host can try again.
  if (r < 0) {
    zelMessage(handle_->handle(), "Message Failed to Send. Please try again Later.", "Send Message Failed", 1,
               "Cannot Send Message", "", 0, "", 0);
    return;
  }
  close();
}

void frmMessage::cmdCopy_Click() {
  // A selection limits the copy to that part; with none, the whole message is taken.
  if (!txtMessage->textCursor().hasSelection()) txtMessage->selectAll();
  vbRTFCopy(txtMessage->handle(), 0);
}

void frmMessage::cmdQuote_Click() {
  if (!txtMessage->textCursor().hasSelection()) txtMessage->selectAll();
  vbRTFCopy(txtMessage->handle(), txtReply->handle());
  // Moving the caret to the start drops the selection, so the next Copy or Quote takes the whole
  // message unless the host selects a part again.
  QTextCursor c = txtMessage->textCursor();
  c.setPosition(0);
  txtMessage->setTextCursor(c);
  txtReply->setFocus();
}

void frmMessage::imgEmojiPicker_MouseDown() {
  txtReply->setFocus();
  // The picker types into the focused box: the reply.
  ShowEmojiPicker();
}

// Closing deletes the window, and any reply typed but not sent goes with it.
void frmMessage::cmdCancel_Click() { close(); }

}  // namespace zel::app
