#pragma once
// The guest message window's text boxes: plain text with colour emoji, white on a dark
// background, pasting only text and refusing drops; and what the window asks of them.
//
// The engine's rich text part (zelSubclassTxtBox, zelSetRichText, zelSendReply, vbRTFCopy and
// ShowEmojiPicker on engine-prepared boxes) is not built yet. Until it is, the functions below do
// the same on a plain Qt box, one function per export, so that each call turns into the export
// once it exists.
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace zel::app {

class GuestTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit GuestTextBox(QWidget* parent = nullptr);
  void setBackColor(unsigned colorRef);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

// The small popup of emoji that stands in for the desktop's emoji panel: the one clicked goes into
// the box at its caret.
class EmojiPicker : public QFrame {
  Q_OBJECT
 public:
  explicit EmojiPicker(GuestTextBox* target);
  static const QStringList& emoji();
  void choose(const QString& e);

 private:
  QPointer<GuestTextBox> target_;
};

namespace guesttext {

// What the link's reply reader takes of a box (the rest is not sent).
constexpr int kMaxReplyChars = 1023;
// A quotation leaves the target at most this long.
constexpr int kMaxQuotedChars = 260;
constexpr int kMaxUidBytes = 16;
constexpr int kMaxSingerBytes = 60;

// zelSubclassTxtBox: wraps to the width, white text, no drops, plain-text paste.
int32_t subclassTxtBox(GuestTextBox* box);
// zelSetRichText: the entry's request id and singer (each cut at a whole character to what the
// export's buffers hold) and its message into the box: 0; -1 when it carries none (the box is
// then emptied).
int32_t setRichText(GuestTextBox* box, int32_t list, int32_t index, QString* uid, QString* singer);
// zelSendReply: the box's text ('<' and '>' made blanks) to the guest with that request id as the
// link's "reply" action: 0 queued, -1 when the link does not take it.
int32_t sendReply(const GuestTextBox* box, const QString& uid);
// The action text sendReply hands to the link.
std::string replyAction(const QString& text, const QString& uid);
// vbRTFCopy with a target: the source's selected text quoted into the target at its selection (a
// line break first when text stands before it, a tab, the text in double quotes, a line break),
// the target cut to kMaxQuotedChars (never inside a surrogate pair), the caret after the quotation.
void quote(GuestTextBox* source, GuestTextBox* target);
// vbRTFCopy without a target: the source's selected text to the clipboard.
void copy(GuestTextBox* source);
// ShowEmojiPicker: the picker for the box, beside it.
EmojiPicker* showEmojiPicker(GuestTextBox* box);

}  // namespace guesttext

}  // namespace zel::app
