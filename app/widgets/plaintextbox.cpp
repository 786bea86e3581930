/*
 * Connects the engine's text box hooks to PlainTextBox widgets, the clipboard and an emoji popup.
 * The hooks turn a window handle into its box and exchange text in UTF-16 units; a box keeps a
 * line break as one character, so texts set by the engine are converted on the way in. Until
 * prepare has run, a box handles its keys as QPlainTextEdit does; afterwards the engine gets the
 * paste keys first. EmojiPicker uses no handles: it remembers the focused widget and writes the
 * chosen emoji there.
 */
#include "app/widgets/plaintextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

#include "engine/zel_listview.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

constexpr int kPickerColumns = 8;

// Null also for a widget of another kind, which is why the hooks test the result before using it.
PlainTextBox* boxOf(ZelWindow w) { return qobject_cast<PlainTextBox*>(widgetFor(w)); }

QString fromUnits(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// At most `max` units of the text and a NUL, never ending inside a surrogate pair.
int32_t copyOut(const QString& t, char16_t* out, int32_t max) {
  // A negative `max` counts as 0. The NUL comes on top of `max`, so `out` needs room for max + 1
  // units.
  qsizetype n = std::min<qsizetype>(t.size(), std::max(0, max));
  // An emoji may take two units: "a😀" has three, so with max 2 the cut would fall inside the pair
  // and only "a" is copied, returning 1.
  if (n > 0 && n < t.size() && t[n - 1].isHighSurrogate()) --n;
  std::copy_n(reinterpret_cast<const char16_t*>(t.utf16()), n, out);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t prepare(ZelWindow w, int32_t kind) {
  PlainTextBox* b = boxOf(w);
  if (!b) return -1;
  b->prepare(kind);
  return 0;
}

int32_t getText(ZelWindow w, char16_t* out, int32_t max) {
  PlainTextBox* b = boxOf(w);
  if (!b || !out) return -1;
  return copyOut(b->toPlainText(), out, max);
}

// Returns 1 when the text was set and 0 when there is no such box, unlike the hooks that report a
// missing box with -1. A negative caret means the end of the text.
int32_t setText(ZelWindow w, const char16_t* text, int32_t caret) {
  PlainTextBox* b = boxOf(w);
  if (!b) return 0;
  // Line breaks come as CR LF from the engine's texts; the box keeps one character for each.
  QString t = fromUnits(text);
  // The caret counts units of the text as passed in, so this must run before the replacements. For
  // "a\r\nb" and caret 3, one pair lies before it and the caret becomes 2, still in front of the
  // b. A lone CR is replaced one for one and moves nothing.
  if (caret >= 0) caret -= static_cast<int32_t>(t.left(caret).count(QStringLiteral("\r\n")));
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  b->setPlainText(t);
  QTextCursor c = b->textCursor();
  // A caret past the end is held at the end, because setPosition refuses a position outside the
  // document.
  c.setPosition(caret < 0 ? static_cast<int>(t.size()) : std::min<int>(caret, static_cast<int>(t.size())));
  b->setTextCursor(c);
  return 1;
}

int32_t getSelection(ZelWindow w, int32_t* start, int32_t* end) {
  PlainTextBox* b = boxOf(w);
  if (!b) return -1;
  // Positions count the box's own text, with one unit per line break. Without a selection both
  // ends are the caret.
  const QTextCursor c = b->textCursor();
  if (start) *start = c.selectionStart();
  if (end) *end = c.selectionEnd();
  return 0;
}

int32_t clipboardText(char16_t* out, int32_t max) {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m || !m->hasText() || !out) return -1;
  return copyOut(m->text(), out, max);
}

void setClipboardText(const char16_t* text) { QGuiApplication::clipboard()->setText(fromUnits(text)); }

void showEmojiPicker() { EmojiPicker::showForFocus(); }

int32_t windowFont(ZelWindow w, ZelFontSpec* font, char* family, int32_t familySize) {
  QWidget* widget = widgetFor(w);
  if (!widget || !font) return -1;
  // QFontInfo tells the font really in use, with a pixel size even where the widget's font was set
  // in points.
  const QFontInfo info(widget->font());
  if (family && familySize > 0) {
    const QByteArray f = info.family().toUtf8();
    // One byte is kept back for the NUL: a familySize of 8 takes at most 7 bytes of the name.
    const int n = std::min<int>(static_cast<int>(f.size()), familySize - 1);
    std::copy_n(f.constData(), n, family);
    family[n] = 0;
  }
  // The spec points into the caller's buffer, so the name lasts only as long as that buffer does.
  font->family = family;
  font->pixelSize = info.pixelSize();
  font->bold = info.bold() ? 1 : 0;
  font->italic = info.italic() ? 1 : 0;
  return 0;
}

}  // namespace

PlainTextBox::PlainTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

ZelWindow PlainTextBox::handle() { return windowOf(this); }

// Takes the same steps for either kind. Text already in the box is lost, so it has to be set
// afterwards.
void PlainTextBox::prepare(int) {
  prepared_ = true;
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  clear();
  QPalette p = palette();
  for (auto g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, Qt::white);
  setPalette(p);
  // A box that takes no drop still holds on to it, so that its parent never gets one.
  setAcceptDrops(true);
}

void PlainTextBox::keyPressEvent(QKeyEvent* e) {
  const bool ctrlV = e->key() == Qt::Key_V && (e->modifiers() & Qt::ControlModifier);
  const bool shiftInsert = e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier);
  // A result of 0 means the engine did not take the paste; the key then goes on to the base class,
  // whose own paste ends in insertFromMimeData and so stays plain text.
  if (prepared_ && (ctrlV || shiftInsert) && zelTextBoxPaste(handle()) != 0) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

bool PlainTextBox::canInsertFromMimeData(const QMimeData* source) const {
  return source && source->hasText();
}

void PlainTextBox::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) insertPlainText(source->text());
}

void PlainTextBox::dragEnterEvent(QDragEnterEvent* e) {
  if (prepared_) e->ignore();
  else QPlainTextEdit::dragEnterEvent(e);
}

void PlainTextBox::dragMoveEvent(QDragMoveEvent* e) {
  if (prepared_) e->ignore();
  else QPlainTextEdit::dragMoveEvent(e);
}

void PlainTextBox::dropEvent(QDropEvent* e) {
  if (prepared_) e->ignore();
  else QPlainTextEdit::dropEvent(e);
}

// --- the emoji picker ---

EmojiPicker::EmojiPicker(QWidget* target) : QFrame(nullptr, Qt::Popup), target_(target) {
  setObjectName(QStringLiteral("emojiPicker"));
  setAccessibleName(QStringLiteral("Emoji"));
  // The popup has no parent to delete it, so closing it must.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Box);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(2);
  const QStringList& all = emoji();
  for (int i = 0; i < all.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("emoji_%1").arg(i));
    b->setText(all[i]);
    b->setAccessibleName(all[i]);
    b->setAutoRaise(true);
    QFont f = b->font();
    f.setPixelSize(20);
    b->setFont(f);
    const QString e = all[i];
    connect(b, &QToolButton::clicked, this, [this, e] { choose(e); });
    // Fills row by row: entry 9 lands in row 1, column 1, both counted from 0.
    grid->addWidget(b, i / kPickerColumns, i % kPickerColumns);
  }
}

// An entry's place here gives its button's grid cell and its object name, so reordering changes
// both. Entries are strings because one emoji can take several units.
const QStringList& EmojiPicker::emoji() {
  static const QStringList e = {
      QStringLiteral("😀"), QStringLiteral("😂"), QStringLiteral("😊"), QStringLiteral("😍"),
      QStringLiteral("😎"), QStringLiteral("😉"), QStringLiteral("😢"), QStringLiteral("😮"),
      QStringLiteral("🤔"), QStringLiteral("🙌"), QStringLiteral("👏"), QStringLiteral("👍"),
      QStringLiteral("👎"), QStringLiteral("🙏"), QStringLiteral("💪"), QStringLiteral("✌️"),
      QStringLiteral("❤️"), QStringLiteral("💔"), QStringLiteral("🔥"), QStringLiteral("⭐"),
      QStringLiteral("🎉"), QStringLiteral("🎂"), QStringLiteral("🍻"), QStringLiteral("🍷"),
      QStringLiteral("🎤"), QStringLiteral("🎵"), QStringLiteral("🎶"), QStringLiteral("🎸"),
      QStringLiteral("🥁"), QStringLiteral("🎹"), QStringLiteral("💃"), QStringLiteral("🕺"),
  };
  return e;
}

EmojiPicker* EmojiPicker::showForFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (!qobject_cast<QPlainTextEdit*>(focus) && !qobject_cast<QTextEdit*>(focus) &&
      !qobject_cast<QLineEdit*>(focus))
    return nullptr;
  auto* p = new EmojiPicker(focus);
  // Only a QPlainTextEdit gets the popup at its caret. Other boxes get it at their lower left
  // corner: with a height of 24, bottomLeft is (0, 23).
  const QRect caret = qobject_cast<QPlainTextEdit*>(focus) ? qobject_cast<QPlainTextEdit*>(focus)->cursorRect()
                                                           : QRect(0, focus->height(), 0, 0);
  p->move(focus->mapToGlobal(caret.bottomLeft()));
  p->show();
  return p;
}

void EmojiPicker::choose(const QString& e) {
  // The target may have been destroyed while the popup was open; target_ is then null, every cast
  // fails and the popup just closes. Inserting replaces what is selected in the box.
  if (auto* t = qobject_cast<QPlainTextEdit*>(target_.data())) t->insertPlainText(e);
  else if (auto* r = qobject_cast<QTextEdit*>(target_.data())) r->insertPlainText(e);
  else if (auto* l = qobject_cast<QLineEdit*>(target_.data())) l->insert(e);
  if (target_) target_->setFocus();
  close();
}

void installTextBoxHooks() {
  // Zeroed first, so that a hook not set below stays null.
  ZelTextBoxHooks h{};
  h.prepare = &prepare;
  h.getText = &getText;
  h.setText = &setText;
  h.getSelection = &getSelection;
  h.clipboardText = &clipboardText;
  h.setClipboardText = &setClipboardText;
  h.showEmojiPicker = &showEmojiPicker;
  h.windowFont = &windowFont;
  zelSetTextBoxHooks(&h);
}

}  // namespace widgets
