/*
 * Handles the text of the guest message window: it fills a box from a queue entry, sends a typed
 * reply, quotes or copies a selection, and offers an emoji popup. The boxes take pasted content as
 * plain text only, and the free functions work on whichever box they are given, keeping no state
 * between calls. A request id read by setRichText is what the caller passes to sendReply later.
 * Lengths are limited in different units: the id and singer in UTF-8 bytes, replies and quotations
 * in UTF-16 units.
 */
#include "app/dialogs/guesttext.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QMimeData>
#include <QScreen>
#include <QTextBlock>
#include <QToolButton>

#include "app/dialogs/dialogwidgets.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

GuestTextBox::GuestTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setAcceptDrops(false);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
}

void GuestTextBox::setBackColor(unsigned colorRef) {
  QPalette p = palette();
  // All three groups are set, so the box keeps its colours when its window loses focus or the box
  // is disabled.
  for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Base, dialogs::colorOf(colorRef));
    p.setColor(g, QPalette::Text, Qt::white);
  }
  setPalette(p);
}

bool GuestTextBox::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void GuestTextBox::insertFromMimeData(const QMimeData* source) {
  // Only the text: no pictures, no formatting.
  if (source && source->hasText()) insertPlainText(source->text());
}

const QStringList& EmojiPicker::emoji() {
  // Built on the first call and shared afterwards. Code points above 0xFFFF become two QChars, so
  // an entry's size() is usually 2, but 1 for 0x2764 and 0x2B50.
  static const QStringList e = [] {
    QStringList l;
    for (char32_t c : {0x1F600, 0x1F601, 0x1F602, 0x1F603, 0x1F604, 0x1F609, 0x1F60A, 0x1F60D,
                       0x1F618, 0x1F60E, 0x1F914, 0x1F644, 0x1F62E, 0x1F622, 0x1F62D, 0x1F621,
                       0x1F973, 0x1F929, 0x1F64F, 0x1F44D, 0x1F44E, 0x1F44F, 0x1F64C, 0x1F918,
                       0x1F3A4, 0x1F3B5, 0x1F3B6, 0x1F3B8, 0x1F389, 0x1F37B, 0x1F378, 0x2764,
                       0x1F525, 0x2B50, 0x1F31F, 0x1F4AF})
      l << QString::fromUcs4(&c, 1);
    return l;
  }();
  return e;
}

EmojiPicker::EmojiPicker(GuestTextBox* target) : QFrame(target, Qt::Popup), target_(target) {
  setObjectName(QStringLiteral("emojiPicker"));
  setAccessibleName(QStringLiteral("Emoji"));
  // The picker frees itself when it closes, whether by a choice or by a click outside, so nobody
  // should keep or delete the pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Box);
  auto* grid = new QGridLayout(this);
  grid->setSpacing(2);
  grid->setContentsMargins(4, 4, 4, 4);
  int i = 0;
  for (const QString& e : emoji()) {
    auto* b = new QToolButton(this);
    b->setText(e);
    b->setAutoRaise(true);
    b->setFont(dialogs::formFont(QStringLiteral("Noto Color Emoji"), 14, false));
    b->setAccessibleName(e);
    connect(b, &QToolButton::clicked, this, [this, e] { choose(e); });
    // Nine to a row: entry 10 goes to row 1, column 1, and the 36 entries fill four rows.
    grid->addWidget(b, i / 9, i % 9);
    ++i;
  }
}

void EmojiPicker::choose(const QString& e) {
  if (target_) {
    target_->setFocus();
    target_->insertPlainText(e);
  }
  // Deletion on close is deferred to the event loop, so the button whose click led here is still
  // alive when its handler returns.
  close();
}

namespace guesttext {

namespace {

// At most `maxBytes` of the text's UTF-8, cut at a whole character.
QString cutUtf8(const QString& text, int maxBytes) {
  QByteArray u = text.toUtf8();
  if (u.size() <= maxBytes) return text;
  // If the first byte to be dropped is a continuation byte, the cut would split a character, so it
  // moves back to that character's start. With a limit of 16, fifteen ASCII letters and a two-byte
  // "é" make 17 bytes; byte 16 is a continuation, so the cut falls at 15 and the whole "é" goes.
  int n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  return QString::fromUtf8(u.left(n));
}

QString field(const char16_t* f, int units) {
  int n = 0;
  while (n < units && f[n]) ++n;
  return QString::fromUtf16(f, n);
}

std::string encode(const QString& text) { return m::UrlEncode(text).toStdString(); }

}  // namespace

int32_t subclassTxtBox(GuestTextBox* box) {
  if (!box) return -1;
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setAcceptDrops(false);
  box->setBackColor(0x404040);
  return 0;
}

int32_t setRichText(GuestTextBox* box, int32_t list, int32_t index, QString* uid, QString* singer) {
  // The buffers start zeroed, and field() also stops at the given size, so a text that fills its
  // buffer without a NUL is still read within bounds.
  char16_t name[kZelQueueSingerUnits] = {}, message[kZelQueueMessageUnits] = {};
  char16_t id[kZelQueueUidUnits + 1] = {};
  const bool found = queGetSong(list, index, nullptr, nullptr, name, message, nullptr, nullptr, nullptr,
                                nullptr, id, nullptr) == 0;
  if (uid) *uid = found ? cutUtf8(field(id, kZelQueueUidUnits), kMaxUidBytes) : QString();
  if (singer) *singer = found ? cutUtf8(field(name, kZelQueueSingerUnits), kMaxSingerBytes) : QString();
  const QString text = found ? field(message, kZelQueueMessageUnits) : QString();
  if (box) box->setPlainText(text);
  // An entry that exists but has no message also gives -1, though its id and singer have been
  // filled in. Without an entry, both are emptied.
  return text.isEmpty() ? -1 : 0;
}

std::string replyAction(const QString& text, const QString& uid) {
  // Cut before the replacements, which swap one character for one and so keep the length; "a<b"
  // becomes "a b". Encoding comes last, so the action text itself can be longer than the limit.
  QString t = text.left(kMaxReplyChars);
  t.replace(u'<', u' ');
  t.replace(u'>', u' ');
  // The id comes from the service: encoded, it can only ever be one field's value.
  return "reply&uid=" + encode(uid) + "&msg=" + encode(t);
}

int32_t sendReply(const GuestTextBox* box, const QString& uid) {
  if (!box) return -1;
  const std::string action = replyAction(box->toPlainText(), uid);
  return zelSendAction(action.c_str()) == 0 ? 0 : -1;
}

void quote(GuestTextBox* source, GuestTextBox* target) {
  if (!source || !target) return;
  // Qt returns line breaks in a selection as U+2029, so they are turned back into newlines.
  const QString selected = source->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
  QTextCursor c = target->textCursor();
  const int at = c.selectionStart();
  QString q;
  if (at > 0) q += u'\n';
  q += u'\t' + (u'"' + selected + u'"') + u'\n';
  // Inserting replaces what is selected in the target, so the quotation begins at the selection's
  // start. With "Hi" in the target, the caret at 2 and "ok" quoted, seven characters go in and the
  // caret ends at 9.
  c.insertText(q);
  int caret = at + int(q.size());
  QString all = target->toPlainText();
  if (all.size() > kMaxQuotedChars) {
    // The end of the whole text is cut, including anything that stood after the quotation. If
    // character 259 is the first half of a surrogate pair, 259 are kept instead of 260.
    int n = kMaxQuotedChars;
    if (all.at(n - 1).isHighSurrogate()) --n;
    all.truncate(n);
    target->setPlainText(all);
    // Setting the text resets the cursor, so the position is limited to the new length and a fresh
    // cursor is taken below.
    caret = qMin(caret, int(all.size()));
  }
  QTextCursor after = target->textCursor();
  after.setPosition(caret);
  target->setTextCursor(after);
}

void copy(GuestTextBox* source) {
  if (!source) return;
  const QString selected = source->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
  if (QClipboard* cb = QApplication::clipboard()) cb->setText(selected);
}

EmojiPicker* showEmojiPicker(GuestTextBox* box) {
  if (!box) return nullptr;
  auto* p = new EmojiPicker(box);
  // The popup needs its real size before it is placed, since the clamping below uses its width and
  // height.
  p->adjustSize();
  QPoint at = box->mapToGlobal(QPoint(0, box->height()));
  if (QScreen* s = box->screen()) {
    const QRect area = s->availableGeometry();
    at.setX(qBound(area.left(), at.x(), area.right() - p->width()));
    // Moved above the box when it would pass the bottom edge: with the area ending at 1079, a box
    // ending at 1000 and a picker 200 high, 1200 is too low, so it goes 200 above the box's top.
    if (at.y() + p->height() > area.bottom()) at.setY(box->mapToGlobal(QPoint(0, 0)).y() - p->height());
  }
  p->move(at);
  p->show();
  return p;
}

}  // namespace guesttext

}  // namespace zel::app
