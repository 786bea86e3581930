#pragma once
// The program's message and text boxes: plain text only (no pictures, no formatting), shown with
// its colour emoji. Once the engine prepares a box (zelSubclassRTF, zelSubclassTxtBox) it wraps to
// its width, shows white text, refuses drops, and its paste keys (Ctrl+V, Shift+Insert) paste
// only text, through the engine (zelTextBoxPaste).
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>

#include "engine/zel_types.h"

namespace widgets {

class PlainTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit PlainTextBox(QWidget* parent = nullptr);
  // 0 a message box, 1 a text box that shows guests' text.
  void prepare(int kind);
  bool prepared() const { return prepared_; }
  ZelWindow handle();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  bool prepared_ = false;
};

// What stands in for the desktop's emoji panel: a small popup of emoji; the one clicked goes into
// the box that had the focus, at its caret.
class EmojiPicker : public QFrame {
  Q_OBJECT
 public:
  explicit EmojiPicker(QWidget* target);
  static const QStringList& emoji();
  // Opens the picker for the focused widget (nothing when no text box has the focus).
  static EmojiPicker* showForFocus();
  void choose(const QString& e);

 private:
  QPointer<QWidget> target_;
};

}  // namespace widgets
