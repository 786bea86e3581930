// The inline singer-name editor over a queue or request row: opening by F2, by the menu or by
// itself after an add or a drop, the character filter and its tip, the keys, the closing paths
// and the focus check.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Must match, character for character, the name acceptOnShowList gives a file dropped on the queue
// without a singer; the comparisons below decide by it whether an entry is still unnamed.
const QString kNoSinger = QStringLiteral("Unknown Singer");

// The box sees each key before the line edit takes it; the panel decides.
class SingerNameBox : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<bool(QKeyEvent*)> keyDown;  // true: the key is used up

 protected:
  // A key the panel uses up is accepted here and never reaches QLineEdit, so it neither changes
  // the text nor travels on to the parent widget. With no handler set, the box acts as a plain
  // line edit.
  void keyPressEvent(QKeyEvent* e) override {
    if (keyDown && keyDown(e)) {
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

// The suggestion list reports its own keys and releases.
class SuggestionList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::function<bool(int)> keyDown;
  std::function<void(Qt::MouseButton, QPoint)> mouseUp;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (keyDown && keyDown(e->key())) {
      e->accept();
      return;
    }
    QListWidget::keyPressEvent(e);
  }
  // The base class goes first so that the list has finished with the release before the handler
  // reads the current item. The point is in viewport coordinates, which is what itemAt expects.
  void mouseReleaseEvent(QMouseEvent* e) override {
    QListWidget::mouseReleaseEvent(e);
    if (mouseUp) mouseUp(e->button(), e->position().toPoint());
  }
};

// The tip gives the focus back to the editor on a key or a press.
class AllowedTip : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> touched;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (touched) touched();
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (touched) touched();
    e->accept();
  }
};

// A bracketed singer is a placeholder such as "[Added by DJ]", which acceptOnShowList gives to
// files dropped on the request list.
bool isBracketed(const QString& s) { return s.startsWith(u'['); }

}  // namespace

// The ranges follow the character codes: & to ) covers & ' ( ) and comma to period covers , - .
// while * + and / fall between them and are refused. Letters are the unaccented ones only, so é is
// refused. The text of the tip built in buildEditSinger lists the same set and has to change with
// it.
bool ctlSearch::singerNameCharAllowed(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || (u >= u'&' && u <= u')') || (u >= u',' && u <= u'.') || (u >= u'0' && u <= u'9') ||
         (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

void ctlSearch::buildEditSinger() {
  auto* box = new SingerNameBox(this);
  box->setObjectName(QStringLiteral("txtEditSinger"));
  box->setAccessibleName(QStringLiteral("Singer name"));
  box->setFrame(false);
  box->setMaxLength(kEditSingerLength);
  box->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  box->setFont(f);
  box->keyDown = [this](QKeyEvent* k) { return editSingerKeyDown(k); };
  box->hide();
  txtEditSinger = box;
  // textEdited comes only from the user's changes, textChanged from setText as well. The filter
  // can therefore call setText without running itself again, while the suggestions still follow
  // each change.
  connect(box, &QLineEdit::textEdited, this, &ctlSearch::txtEditSinger_Edited);
  connect(box, &QLineEdit::textChanged, this, [this] { txtEditSinger_Change(); });

  auto* list = new SuggestionList(this);
  list->setObjectName(QStringLiteral("lstEditSinger"));
  list->setAccessibleName(QStringLiteral("Singer name suggestions"));
  list->setIconSize(QSize(68, 50));
  list->setUniformItemSizes(true);
  list->setFocusPolicy(Qt::StrongFocus);
  list->resize(kSuggestionWidth, 100);
  list->keyDown = [this](int key) { return lstEditSinger_KeyDown(key); };
  list->mouseUp = [this](Qt::MouseButton b, QPoint at) { lstEditSinger_MouseUp(b, at); };
  list->hide();
  lstEditSinger = list;

  // The tip the frame made as a plain box becomes one that hands the focus back.
  auto* tip = new AllowedTip(this);
  tip->setObjectName(QStringLiteral("pAllowed"));
  tip->setAccessibleName(QStringLiteral("Allowed characters"));
  tip->setAutoFillBackground(true);
  tip->setFocusPolicy(Qt::ClickFocus);
  // The focus goes back before the tip is hidden, so the hiding does not have to pick a new focus
  // widget.
  tip->touched = [this] {
    txtEditSinger->setFocus();
    hideAllowedTip();
  };
  const char* const kNames[3] = {"Label7", "Label8", "Label9"};
  const QString kTexts[3] = {QStringLiteral("Singer Names may contain Letters, Numbers, Spaces, and any of:"),
                             QStringLiteral("( ' , - . & )"),
                             QStringLiteral("Parenthesis, Apostrophe, Comma, Hyphen, Period, and Ampersand")};
  int y = 4, w = 0;
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(kTexts[i], tip);
    l->setObjectName(QString::fromLatin1(kNames[i]));
    l->setAccessibleName(kTexts[i]);
    l->setTextFormat(Qt::PlainText);
    if (i == 1) {
      QFont mono(QStringLiteral("Courier New"));
      mono.setPointSizeF(9.75);
      mono.setBold(true);
      l->setFont(mono);
    }
    l->setAttribute(Qt::WA_TransparentForMouseEvents);  // a press reaches the tip
    l->adjustSize();
    l->move(6, y);
    y += l->height() + 2;
    w = std::max(w, l->width());
    pAllowedLabels[static_cast<size_t>(i)] = l;
  }
  tip->resize(w + 12, y + 2);
  tip->hide();
  if (pAllowed) pAllowed->deleteLater();
  pAllowed = tip;

  tmrDoEdit.setObjectName(QStringLiteral("tmrDoEdit"));
  tmrDoEdit.setInterval(kDoEditMs);
  connect(&tmrDoEdit, &QTimer::timeout, this, &ctlSearch::tmrDoEdit_Timer);
  tmrAllowedTimer.setObjectName(QStringLiteral("tmrAllowedTimer"));
  tmrAllowedTimer.setInterval(kAllowedTipMs);
  // The timer repeats by default; stopping it here makes each showing of the tip end once.
  connect(&tmrAllowedTimer, &QTimer::timeout, this, [this] {
    tmrAllowedTimer.stop();
    pAllowed->hide();
  });
  // This signal reports every focus change in the application; editFocusChanged picks out those
  // that leave the box or the suggestion list.
  connect(qApp, &QApplication::focusChanged, this, &ctlSearch::editFocusChanged);
}

// Records the target and leaves the opening to tmrDoEdit_Timer. A second call before the timer
// fires replaces the first and restarts the wait. A row of -1, or a list number other than 0 or 1,
// is accepted here and dropped when the timer fires. While the timer runs, tmrCheckFocus_Timer
// leaves the target alone.
void ctlSearch::armSingerEdit(int32_t row, int32_t listNo, bool onlyUnnamed) {
  editRow = row;
  editListNo = listNo;
  editList = listNo == 0 ? lstQueue : listNo == 1 ? lstRequests : nullptr;
  tmrDoEditTag = onlyUnnamed ? QStringLiteral("1") : QString();
  tmrDoEdit.start();
}

int ctlSearch::editPrefixWidth(int32_t row) const {
  // The painted number is the entry's running position, which "-" singers do not take; an entry
  // of theirs is as wide as the numbered one above it.
  int32_t position = 0;
  // For the singers "Ann", "-break", "Bob", row 2 gives position 2, and row 1 gives position 1,
  // the same as row 0.
  for (int32_t i = 0; i <= row; ++i) {
    const QString s = readQueueEntry(0, i).singer;
    if (!s.startsWith(u'-')) ++position;
  }
  return zelGetIndexOffset(position);
}

// Opens the box over the selected row. The target fields are set before the text goes in, because
// setText triggers txtEditSinger_Change, which does nothing while editRow is negative.
void ctlSearch::nmEditSinger_Click() {
  const int32_t tab = currentTab();
  // The other tabs have no entry to name.
  if (tab != 1 && tab != 3) return;
  widgets::EngineListView* list = tab == 1 ? lstQueue : lstRequests;
  const int32_t row = selectedRow(list);
  if (row < 0) return;
  editAutoCommit = 0;
  editRow = row;
  editList = list;
  editListNo = tab == 1 ? 0 : 1;
  trapStep("nmEditSinger_Click", __LINE__, [&] {
    // Over the singer cell, after the painted number and the text's inset.
    constexpr int kTextInset = 2;
    // visualRect answers in the viewport's coordinates, but the box is a child of the panel, so
    // the corner has to be mapped.
    QRect cell = list->visualRect(list->cells()->index(row, 0));
    cell.moveTopLeft(list->viewport()->mapTo(this, cell.topLeft()));
    const int prefix = editListNo == 0 ? editPrefixWidth(row) : 0;
    QFont f = txtEditSinger->font();
    // pointSize is -1 for a font sized in pixels; 12 stands in then.
    f.setPointSize(list->font().pointSize() > 0 ? list->font().pointSize() : 12);
    txtEditSinger->setFont(f);
    // The box may be taller than the row and is then centred on it: a cell 20 high with a font 24
    // high gives h = 26, and the box starts 3 above the cell.
    const int h = std::max(cell.height(), QFontMetrics(f).height() + 2);
    txtEditSinger->setGeometry(cell.left() + kTextInset + prefix, cell.top() + (cell.height() - h) / 2,
                               std::max(20, cell.width() - kTextInset - prefix), h);
  });
  QString singer;
  trapStep("nmEditSinger_Click", __LINE__, [&] {
    txtEditSinger->show();
    singer = readQueueEntry(editListNo, editRow).singer;
    txtEditSinger->setText(singer);
    txtEditSinger->selectAll();
    txtEditSinger->raise();
    txtEditSinger->setFocus();
  });
  // An unnamed queue entry is marked so that Escape, or leaving the box empty, goes through
  // DoQueueSingerRename instead of dropping the edit.
  if (singer == kNoSinger && editListNo == 0) editAutoCommit = 1;
  // Called directly because setText emits no textChanged when the box already held this name, and
  // the list would then not be built.
  trapStep("nmEditSinger_Click", __LINE__, [&] { BuildSingerSuggestions(); });
}

// Opens the edit that armSingerEdit asked for, at most once per request: each path stops the
// timer. With the tag "1" the edit opens only if AreMultipleSelected reports 1 and the entry is
// still unnamed.
void ctlSearch::tmrDoEdit_Timer() {
  if (txtEditSinger->isVisible()) {
    tmrDoEditTag.clear();
    tmrDoEdit.stop();
    return;
  }
  if (!editList || editRow < 0 || editListNo < 0) {
    resetEditTarget();
    editAutoCommit = 0;
    tmrDoEditTag.clear();
    tmrDoEdit.stop();
    return;
  }
  if (tmrDoEditTag == QStringLiteral("1")) {
    tmrDoEditTag.clear();
    if (m::AreMultipleSelected(editList, 1) != 1) {
      editAutoCommit = 0;
      tmrDoEdit.stop();
      return;
    }
    const QString singer = readQueueEntry(editListNo, editRow).singer;
    // "Ann" ends the request here; "Unknown Singer", an empty name and "[Added by DJ]" go on to
    // the editor.
    if (singer != kNoSinger && !singer.isEmpty() && !isBracketed(singer)) {
      tmrDoEdit.stop();
      return;
    }
  }
  tmrDoEdit.stop();
  trapStep("tmrDoEdit_Timer", __LINE__, [&] { nmEditSinger_Click(); });
  // Has to follow nmEditSinger_Click, which starts by setting the mark to 0. An edit that opened
  // by itself thus saves on Escape.
  editAutoCommit = 1;
}

// Returns true when the key is used up and false when the line edit should handle it. Any key
// first takes down a tip still showing; a refused character then brings it up again.
bool ctlSearch::editSingerKeyDown(QKeyEvent* k) {
  if (pAllowed->isVisible()) hideAllowedTip();
  const QString trimmed = m::TrimBlanks(txtEditSinger->text());
  switch (k->key()) {
    case Qt::Key_Escape:
      escapeInEditor();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      DoQueueSingerRename(trimmed, editRow, editListNo);
      return true;
    case Qt::Key_Down:
      if (lstEditSinger->isVisible() && lstEditSinger->count() > 0) {
        lstEditSinger->raise();
        lstEditSinger->setFocus();
        lstEditSinger->setCurrentRow(0);
      }
      // Down is used up even with no suggestions to go to.
      return true;
    case Qt::Key_Up:
      return true;
    // These keys can carry a control character as their text, which the filter below would refuse,
    // so they are let through first.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  // The editing shortcuts (select all, copy, paste, undo) stay the box's own: what they put in
  // is filtered on its way in, as a paste by the mouse is.
  if (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString text = k->text();
  // Arrows, Home, End and bare modifier keys carry no text and go to the box.
  if (text.isEmpty()) return false;
  // A character outside the basic plane arrives as two units and is refused by the size test.
  const bool ok = text.size() == 1 && singerNameCharAllowed(text[0]);
  if (ok) {
    tmrAllowedTimer.stop();
    if (pAllowed->isVisible()) {
      pAllowed->hide();
      if (lstEditSinger->isVisible()) lstEditSinger->raise();
    }
    return false;
  }
  showAllowedTip();
  return true;
}

void ctlSearch::txtEditSinger_Edited(const QString& text) {
  // What reached the box some other way (a paste, an input method) is filtered too.
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text)
    if (singerNameCharAllowed(c)) kept += c;
  if (kept == text) return;
  // setText puts the cursor at the end, so its place is taken before. Pasting "A/B*" leaves "AB",
  // and a cursor at 4 is held to 2.
  const int cursor = std::min<int>(static_cast<int>(kept.size()), txtEditSinger->cursorPosition());
  txtEditSinger->setText(kept);
  txtEditSinger->setCursorPosition(cursor);
  showAllowedTip();
}

// Puts the tip under the box, or above it when it would pass the panel's bottom edge. With a box
// at 380, 24 high, a tip 70 high and a panel of 450, 474 is too low and the tip goes to 310. A tip
// already up keeps its place and only has its time restarted.
void ctlSearch::showAllowedTip() {
  tmrAllowedTimer.stop();
  if (pAllowed->isHidden()) {
    const QRect e = txtEditSinger->geometry();
    int top = e.top() + e.height();
    if (e.top() + e.height() + pAllowed->height() > height()) top = e.top() - pAllowed->height();
    pAllowed->move(e.left(), top);
    pAllowed->show();
    txtEditSinger->setFocus();
  }
  pAllowed->raise();
  tmrAllowedTimer.start();
}

void ctlSearch::hideAllowedTip() {
  tmrAllowedTimer.stop();
  pAllowed->hide();
}

void ctlSearch::txtEditSinger_Change() {
  // A text change without an edit target builds no suggestions and takes no focus.
  if (editRow < 0) return;
  trapStep("txtEditSinger_Change", __LINE__, [&] { BuildSingerSuggestions(); });
  if (txtEditSinger->isVisible()) txtEditSinger->setFocus();
}

// A negative editRow is the sign that no edit is under way; the timers, the text change and the
// mouse release test for it.
void ctlSearch::resetEditTarget() {
  editRow = -1;
  editList = nullptr;
  editListNo = -1;
}

void ctlSearch::closeEditWithoutSaving(bool focusList) {
  lstEditSinger->clear();
  lstEditSinger->hide();
  txtEditSinger->hide();
  editAutoCommit = 0;
  if (focusList && editList) editList->setFocus();
  // The reset comes last because the line above still needs editList.
  resetEditTarget();
}

// Escape discards a rename the user opened on a named entry, but when editAutoCommit is set it
// hands the text as typed to DoQueueSingerRename.
void ctlSearch::escapeInEditor() {
  if (editAutoCommit == 0) closeEditWithoutSaving(true);
  else DoQueueSingerRename(m::TrimBlanks(txtEditSinger->text()), editRow, editListNo);
}

void ctlSearch::editFocusChanged(QWidget* old, QWidget* now) {
  if (editBoxes_ > 0) return;  // the edit's own box took the focus; it comes back
  if (old == txtEditSinger && now != txtEditSinger) {
    // After the change has settled: a box shown from inside it would take part in it.
    lostFocusPending_ = true;
    // The QPointer turns null if the widget is destroyed before the call runs. The separate flag
    // tells that case, which is skipped, from a focus that went to no widget at all.
    QTimer::singleShot(0, this, [this, to = QPointer<QWidget>(now), gone = now == nullptr] {
      lostFocusPending_ = false;
      if (gone || to) txtEditSinger_LostFocus(to.data());
    });
  } else if (old == lstEditSinger && now != lstEditSinger) {
    lstEditSinger_LostFocus(now);
  }
}

// Decides what a lost focus means: nothing if it went to the edit's own list or tip or has come
// back, otherwise a rename with the text, a return to the box if the name is refused, or a close
// when the box is empty and editAutoCommit is 0.
void ctlSearch::txtEditSinger_LostFocus(QWidget* now) {
  if (txtEditSinger->isHidden()) return;
  if (QApplication::focusWidget() == txtEditSinger) return;  // back already
  QWidget* f = QApplication::focusWidget();
  if (now == lstEditSinger || now == pAllowed || f == lstEditSinger || f == pAllowed) return;
  // The focus left the panel's window, for another program or window: the focus check closes
  // the edit without saving.
  if (!now || now->window() != window()) return;
  try {
    m::LogInfo(QStringLiteral("txtEditSinger Lost Focus ?"));
    if (pAllowed->isVisible()) hideAllowedTip();
    const QString text = m::TrimBlanks(txtEditSinger->text());
    if (text.isEmpty()) {
      if (editAutoCommit == 0) closeEditWithoutSaving(false);
      else DoQueueSingerRename(QString(), editRow, editListNo);
      return;
    }
    // The placeholder itself skips validation and goes straight to the rename.
    if (text != kNoSinger) {
      // While this count is above zero, editFocusChanged, lstEditSinger_LostFocus and
      // tmrCheckFocus_Timer ignore focus moves, so a box shown by the validation does not end the
      // edit.
      ++editBoxes_;
      const int32_t ok = m::ValidateSingerName(text, 0, -1);
      --editBoxes_;
      if (ok == 0) {
        txtEditSinger->selectAll();
        txtEditSinger->setFocus();
        return;
      }
    }
    DoQueueSingerRename(text, editRow, editListNo);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("txtEditSinger_LostFocus: ") + QString::fromUtf8(e.what()));
  }
}

// Clears up after an edit whose focus has gone elsewhere, for example to another program, and
// hides boxes left without a target. Nothing is saved here.
void ctlSearch::tmrCheckFocus_Timer() {
  if (editRow < 0) {
    if (txtEditSinger->isVisible()) txtEditSinger->hide();
    if (lstEditSinger->isVisible()) lstEditSinger->hide();
    editAutoCommit = 0;
    return;
  }
  QWidget* f = QApplication::focusWidget();
  // The edit is left alone while its own box is up, a lost focus is still to be handled, an
  // opening is armed, or the focus is in the editor or its list.
  if (editBoxes_ > 0 || lostFocusPending_ || tmrDoEdit.isActive() || f == txtEditSinger || f == lstEditSinger)
    return;
  txtEditSinger->hide();
  lstEditSinger->hide();
  resetEditTarget();
  editAutoCommit = 0;
}

bool ctlSearch::lstEditSinger_KeyDown(int key) {
  try {
    if (key == Qt::Key_Escape) {
      if (pAllowed->isVisible()) {
        hideAllowedTip();
        return true;
      }
      // Escape in the list discards the edit whatever editAutoCommit says, unlike Escape in the
      // box.
      closeEditWithoutSaving(true);
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      QListWidgetItem* it = lstEditSinger->currentItem();
      // Being current is not enough: the item must also be selected. Enter is used up even when
      // nothing is renamed.
      if (lstEditSinger->count() > 0 && editList && editList->cells()->rowCount() > 0 && it && it->isSelected())
        DoQueueSingerRename(it->data(Qt::UserRole).toString(), editRow, editListNo);
      return true;
    }
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("lstEditSinger_KeyDown: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

void ctlSearch::lstEditSinger_MouseUp(Qt::MouseButton button, QPoint at) {
  if (button != Qt::LeftButton || lstEditSinger->count() == 0 || !lstEditSinger->itemAt(at)) return;
  // Each step catches its own exception, so a failure in one is logged and the following ones
  // still run.
  auto step = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("lstEditSinger_MouseUp ERROR: ") + QString::fromUtf8(e.what()));
    }
  };
  // The name is copied out before the list is hidden and the rename runs, so nothing later depends
  // on the list's items.
  QString chosen;
  step([&] {
    QListWidgetItem* it = lstEditSinger->currentItem();
    if (it && it->isSelected()) chosen = it->data(Qt::UserRole).toString();
  });
  step([&] {
    // The editor first: the list's focus loss then finds no open edit to close.
    txtEditSinger->hide();
    lstEditSinger->hide();
  });
  if (editRow < 0) {
    lstQueue->setFocus();
    return;
  }
  if (!editList || editList->cells()->rowCount() < editRow) return;
  if (!chosen.isEmpty()) step([&] { DoQueueSingerRename(chosen, editRow, editListNo); });
}

// Moving from the list to the box or the tip keeps the edit open; any other move, even to no
// widget, closes it unsaved. Once the box is hidden, as after a mouse choice, this does nothing.
void ctlSearch::lstEditSinger_LostFocus(QWidget* now) {
  if (editBoxes_ > 0) return;
  if (txtEditSinger->isVisible() && now != txtEditSinger && now != pAllowed) closeEditWithoutSaving(false);
}

}  // namespace zel::app
