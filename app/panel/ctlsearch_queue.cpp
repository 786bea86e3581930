// The "Karaoke Queue" tab: the queue's rows, what a selection shows on the status strip (shared
// with the request list), the key steps, and "Save Singer/Song".
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/common/frmgetinput.h"
#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Fills the queue list from the store, shows the selected entry on a status strip and turns keys
// and mouse presses into queue commands. A list row's number is the entry's index in the store,
// and readQueueEntry fetches the entry's texts by it. Both strips draw through drawEntryText and
// keep a fold state in stripStates, but they share one statusEntry. lstQueue_ItemClick is the
// central refresh after a selection, and queueEvent feeds the handlers, putting off those for the
// list's mouse events until the view has dealt with them.
constexpr uint32_t kWhite = 0xFFFFFF;

// The buffer's size goes along as the limit for the read. Outer blanks are trimmed, so that
// callers can test for a missing text with isEmpty().
QString fromUnits(const char16_t* s, size_t units) {
  return m::TrimBlanks(QString::fromStdU16String(std::u16string(plat::u16view(s, units))));
}

}  // namespace

// The index counts from zero. When the store has no such entry, found is false and the texts stay
// empty, so callers check found before they rely on the rest.
ctlSearch::QueueEntryText ctlSearch::readQueueEntry(int32_t list, int32_t index) {
  QueueEntryText e;
  char16_t path[kZelQueuePathUnits] = {}, title[kZelQueuePathUnits] = {}, singer[kZelQueueSingerUnits] = {},
           message[kZelQueueMessageUnits] = {}, uid[kZelQueueUidUnits] = {};
  // The uid buffer is cleared here: the store leaves it untouched for an entry without one.
  e.found = queGetSong(list, index, path, title, singer, message, nullptr, &e.key, nullptr, nullptr, uid, nullptr) >= 0;
  if (!e.found) return e;
  e.path = fromUnits(path, kZelQueuePathUnits);
  e.title = fromUnits(title, kZelQueuePathUnits);
  e.singer = fromUnits(singer, kZelQueueSingerUnits);
  e.message = fromUnits(message, kZelQueueMessageUnits);
  e.uid = fromUnits(uid, kZelQueueUidUnits);
  return e;
}

// Adds one row per stored entry with the same fixed cell texts in each. Count and order must match
// the store, because the other methods use the row number as the entry's index.
void ctlSearch::LoadQueue() {
  // The karaoke queue only: the playlist holds marks (stop after, skip) not saved yet.
  m::LoadList(0);
  {
    // Clearing the rows would otherwise send selection signals while the list is half filled. The
    // block ends with this scope, before UpdateList runs.
    const QSignalBlocker block(lstQueue->selectionModel());
    lstQueue->cells()->clear();
    const int32_t n = queGetCount(0);
    for (int32_t i = 0; i < n; ++i)
      lstQueue->cells()->addRow({QStringLiteral("QS") + m::ItemPadding, QStringLiteral("QT"), QStringLiteral("QD"),
                                 QStringLiteral("QK"), QStringLiteral("QC")});
  }
  UpdateList(1);
  lstQueue->viewport()->update();
}

// Draws lead and main on the strip and records them as properties. The drawing call's return value
// goes to result when the caller passes one, and DrawEntryStatus uses it as the strip's next
// state.
void ctlSearch::drawEntryText(widgets::SurfaceWidget* box, const QString& main, const QString& lead, uint32_t rgb,
                              int32_t whole, int32_t* result) {
  box->setProperty("StatusText", main);
  box->setProperty("StatusLabel", lead);
  box->setProperty("StatusColour", static_cast<uint>(rgb));
  // Named copies, because the pointers from c_str() must stay valid throughout the drawing call.
  const std::u16string t = main.toStdU16String(), l = lead.toStdU16String();
  const int32_t r = zelDrawStatusText(box->drawTarget(), t.c_str(), l.c_str(), static_cast<int32_t>(rgb), whole, 0);
  if (result) *result = r;
  // What the strip shows, as the check aid and a screen reader read it.
  QString shown = lead;
  // A result of 1 is treated as a shortened lead: the readable value gets its first 33 units and
  // "...(more)", without the main text.
  if (r == 1 && !main.isEmpty()) {
    std::u16string cutLead = lead.toStdU16String();
    size_t keep = 33;
    // A cut must not split a surrogate pair. With a lead of 40 units whose 33rd is a high
    // surrogate, keep drops to 32; a lead of 20 units is kept whole.
    if (keep > 0 && keep < cutLead.size() && cutLead[keep - 1] >= 0xD800 && cutLead[keep - 1] <= 0xDBFF) --keep;
    cutLead.resize(std::min(keep, cutLead.size()));
    shown = QString::fromStdU16String(cutLead) + QStringLiteral("...(more)");
  }
  // Lead and main are joined by one blank only when both have text: "Hi" and "a.mp3" give "Hi
  // a.mp3".
  const QString value = shown.isEmpty() ? main : main.isEmpty() ? shown : shown + u' ' + main;
  box->setProperty("uiValue", value);
  box->setAccessibleDescription(value);
}

// Returns a reference, so callers change the stored state through it. -1 stands for a fresh strip,
// 0 for nothing to unfold, and 1 to 3 are the steps that DrawEntryStatus goes through.
int32_t& ctlSearch::stripState(widgets::SurfaceWidget* box) { return box == lStatusR ? stripStates[1] : stripStates[0]; }

// A positive index counts from one and names an entry to show; 0 means the next fold step of the
// entry already in statusEntry, and then the list argument has no effect.
void ctlSearch::DrawEntryStatus(int32_t index, widgets::SurfaceWidget* box, int32_t list) {
  if (!box) return;
  int32_t& tag = stripState(box);
  const int32_t t = tag;
  // State 0 has nothing further to show, so neither a step nor the same entry again causes a
  // redraw.
  if (t == 0 && (index == 0 || (list == statusEntry.list && index == statusEntry.entry))) return;
  // Another entry starts folded. Since statusEntry serves both strips, the list is compared as
  // well as the number.
  if (index > 0 && (list != statusEntry.list || index != statusEntry.entry)) {
    statusEntry = {list, index};
    tag = -1;
  }
  const QueueEntryText e = readQueueEntry(statusEntry.list, statusEntry.entry - 1);
  // An entry that is gone blanks the strip, and -1 keeps later presses on it from doing anything.
  if (!e.found) {
    drawEntryText(box, {}, {}, kWhite, 0, nullptr);
    tag = -1;
    return;
  }
  int32_t result = 0;
  if (queIsFile(statusEntry.list, statusEntry.entry - 1) == 0) {
    drawEntryText(box, {}, e.message, kWhite, 0, &result);
    // A message-only entry has nothing to unfold.
    tag = 0;
    return;
  }
  // State 1 draws the message whole, 2 shows the path behind "[...]", and 3 or -1 draws the folded
  // view. The drawing result picks the next state, except that 2 leads to 3. If the results are 1
  // folded and 2 whole, presses run folded, whole, path, folded.
  switch (tag) {
    case 1:
      drawEntryText(box, e.path, e.message, kWhite, 1, &result);
      tag = result;
      break;
    case 2:
      drawEntryText(box, e.path, QStringLiteral("[...]"), kWhite, 0, &result);
      tag = 3;
      break;
    case 3:
    case -1:
      drawEntryText(box, e.path, e.message, kWhite, 0, &result);
      tag = result;
      break;
    default:
      break;
  }
}

void ctlSearch::showCountText(widgets::SurfaceWidget* box, const QString& text) {
  // With -1 a press on the strip is ignored, so a count text is never replaced by the entry shown
  // earlier.
  stripState(box) = -1;
  drawEntryText(box, text, {}, kWhite, 0, nullptr);
}

// Only ever enables the save button, so the caller must have disabled it beforehand. With
// setSelected false the shared SelectedSingerIndex is left alone, as for a queue refresh while
// another tab is in front.
void ctlSearch::setSingerButtons(int32_t list, int32_t index, const QString& path, bool setSelected) {
  const int32_t s = queIsSingerSaved(list, index);
  if (setSelected) m::SelectedSingerIndex = s;
  // -2: a name the store can never save ("Unknown Singer", "[...]"); the command would store
  // nothing.
  if (s == -1) {
    cmdSaveSinger->setEnabled(true);
  } else if (s >= 0) {
    // The menu item holds the singer's number counted from one: saved singer 0 is stored as 1.
    nmSingerProps->setData(s + 1);
    const std::u16string p = path.toStdU16String();
    // For a saved singer the button is worth enabling only while this song is not yet among the
    // singer's songs.
    if (sngIsSongSaved(s, p.c_str()) == 0) cmdSaveSinger->setEnabled(true);
  }
}

void ctlSearch::lstQueue_ItemClick() {
  const char* const proc = "lstQueue.itemClick";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  // Label and button are switched off first, because the branches below only switch them on; a
  // count text then leaves both off.
  s([&] {
    preStop();
    lblUID2->hide();
    cmdSaveSinger->setEnabled(false);
  });
  // Stays -1 unless a single entry gets shown, so a later right click on one row counts as new.
  itemClickRows[0] = -1;
  const bool onTab = currentTab() == 1;
  if (onTab) m::SelectedSingerIndex = -1;
  const int32_t n = m::AreMultipleSelected(lstQueue, 0);
  const QModelIndex current = lstQueue->currentIndex();
  s([&] {
    // Several selected rows show their number, no current row shows the queue's length, and
    // otherwise the current entry is shown.
    if (n >= 2) {
      showCountText(lStatusQ, QString::number(n) + QStringLiteral(" Item(s) Selected"));
    } else if (!current.isValid() || lstQueue->cells()->rowCount() == 0) {
      showCountText(lStatusQ, QString::number(lstQueue->cells()->rowCount()) + QStringLiteral(" Songs in the Queue"));
    } else {
      const int32_t index = current.row() + 1;
      // Forces the folded view even for the entry already shown. Without it, state 1 would make
      // DrawEntryStatus unfold the message on a repeated click.
      stripState(lStatusQ) = -1;
      DrawEntryStatus(index, lStatusQ, 0);
      const QueueEntryText e = readQueueEntry(0, index - 1);
      showUidLabel(lblUID2, e.uid, 1);
      setSingerButtons(0, index - 1, e.path, onTab);
      itemClickRows[0] = index - 1;
    }
  });
  s([&] { UpdateButtons(); });
}

void ctlSearch::lstQueue_MouseDown(Qt::MouseButton button, QPoint at) {
  if (button != Qt::LeftButton) return;
  const QModelIndex hit = lstQueue->indexAt(at);
  // A press on a row needs nothing here while there is a current row; the release handler does the
  // refresh.
  if (hit.isValid() && lstQueue->currentIndex().isValid()) return;
  showCountText(lStatusQ, QString::number(lstQueue->cells()->rowCount()) + QStringLiteral(" Songs in the Queue"));
  if (!hit.isValid()) {
    // A press below the rows deselects.
    lstQueue->selectionModel()->clear();
    lstQueue->setCurrentIndex(QModelIndex());
  }
}

// A left release refreshes for the new selection. A right release first brings the strip and
// buttons to the clicked row, then calls doNewRC, and needs a current row for it.
void ctlSearch::lstQueue_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    m::SetSelItem(lstQueue);
    lstQueue_ItemClick();
  }
  if (lstQueue->cells()->rowCount() > 0 && lstQueue->currentIndex().isValid() && button == Qt::RightButton) {
    followRightClickedRow(0);
    doNewRC();
  }
}

void ctlSearch::followRightClickedRow(int32_t list) {
  widgets::EngineListView* view = list == 0 ? lstQueue : lstRequests;
  if (m::AreMultipleSelected(view, 1) != 1) return;
  const int32_t row = selectedRow(view);
  // If row 2 was shown last and row 4 is right-clicked, the click handler runs and records 4.
  // Another right click on row 4 stops here, so a message the user has unfolded stays unfolded.
  if (row < 0 || row == itemClickRows[static_cast<size_t>(list)]) return;
  if (list == 0) lstQueue_ItemClick();
  else lstRequests_ItemClick();
}

void ctlSearch::showUidLabel(QLabel* label, const QString& uid, int32_t tab) {
  // An empty uid leaves the label as it was, so the caller has to hide it first, as
  // lstQueue_ItemClick does.
  if (uid.isEmpty()) return;
  label->setText(QStringLiteral("UID: ") + uid);
  label->adjustSize();
  label->setVisible(currentTab() == tab);
}

void ctlSearch::lstQueue_MouseUp() { lstQueue_MouseUp(Qt::LeftButton); }

// Changes the key of the current row only, even when several rows are selected, and saves the
// queue at once.
void ctlSearch::queueKeyStep(int32_t step) {
  const QModelIndex current = lstQueue->currentIndex();
  if (!current.isValid() || lstQueue->cells()->rowCount() == 0) return;
  const int32_t index = current.row();
  const QueueEntryText e = readQueueEntry(0, index);
  if (!e.found) return;
  const int32_t key = e.key + step;
  // Keys run from -5 to 5. A step up from 5 would give 6, so the entry stays unchanged and nothing
  // is saved.
  if (key < -5 || key > 5) return;
  queEditSong(0, index, nullptr, nullptr, nullptr, key, 0);
  queSave(0);
  lstQueue->viewport()->update();
}

// The plus key arrives here as Key_Equal, since queueEvent translates it.
void ctlSearch::lstQueue_KeyDown(int key) {
  switch (key) {
    case Qt::Key_F2:
      nmEditSinger_Click();
      break;
    case Qt::Key_F3:
      nmQueEditTitle_Click();
      break;
    case Qt::Key_F7:
      nmQueCleanUp_Click();
      break;
    case Qt::Key_F8:
      nmQueReset_Click();
      break;
    case Qt::Key_F9:
      nmQueReset2_Click();
      break;
    case Qt::Key_Delete:
      cmdDelete_Click();
      break;
    case Qt::Key_Minus:
      queueKeyStep(-1);
      break;
    case Qt::Key_Equal:
      queueKeyStep(1);
      break;
    default:
      break;
  }
}

void ctlSearch::statusStrip_MouseDown(widgets::SurfaceWidget* box, Qt::MouseButton button) {
  // A press with any button on the request strip ends the flashing, so this precedes the test for
  // the left one.
  if (box == lStatusR) ctlTabStrip1->FlashRed(0);
  if (button != Qt::LeftButton) return;
  // Index 0 asks for the next fold step, so the 1 passed as the list plays no part for either
  // strip.
  if (stripState(box) >= 0) DrawEntryStatus(0, box, 1);
}

void ctlSearch::cmdSaveSinger_Click() {
  preStop();
  // Not enabled again here; setSingerButtons does that when a selected entry still has something
  // to save.
  cmdSaveSinger->setEnabled(false);
  const int32_t tab = currentTab();
  // Tab 1 works on list 0 and tab 3 on list 1; on other tabs there is no entry to save.
  widgets::EngineListView* list = tab == 1 ? lstQueue : tab == 3 ? lstRequests : nullptr;
  if (!list) return;
  const int32_t listNo = tab == 1 ? 0 : 1;
  m::LogInfo(QStringLiteral("BUTTON CLICKED: SAVE SINGER/SONG"));
  if (list->cells()->rowCount() == 0 || !list->currentIndex().isValid() || m::AreMultipleSelected(list, 1) > 1)
    return;
  const QueueEntryText e = readQueueEntry(listNo, list->currentIndex().row());
  if (e.found) {
    std::u16string singer = e.singer.toStdU16String();
    // A name that differs from a saved singer's only in letter case keeps the saved spelling.
    if (const int32_t id = sngGetSingerID(singer.c_str()); id >= 0) {
      char16_t saved[kZelSingerNameUnits] = {};
      // If the saved name can't be read, the entry's own spelling is used.
      if (sngGetSinger(id, saved, nullptr, 0) >= 0) singer = std::u16string(plat::u16view(saved, kZelSingerNameUnits));
    }
    m::LogInfo(QStringLiteral("Calling sngUpdateSingerSong..."));
    const std::u16string path = e.path.toStdU16String();
    // The entry's key goes along with the song.
    sngUpdateSingerSong(singer.c_str(), path.c_str(), e.key, 0);
  }
  LoadSingers();
  UpdateList(0);
}

// True swallows the event, false leaves it to the widget. Keys that are handled here must return
// true, or the list would act on them as well.
bool ctlSearch::queueEvent(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (watched == lstQueue && type == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    // The keypad flag is dropped so that the test below accepts exactly Ctrl+A; Ctrl+Shift+A and a
    // plain A go on to the list.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_A) {
      if (mods != Qt::ControlModifier) return false;
      lstQueue->selectAll();
      return true;
    }
    // The main keyboard's minus and equals: the keypad's are other keys.
    if ((key == Qt::Key_Minus || key == Qt::Key_Equal || key == Qt::Key_Plus) && (k->modifiers() & Qt::KeypadModifier))
      return false;
    if (key == Qt::Key_F3 || key == Qt::Key_F7 || key == Qt::Key_F8 || key == Qt::Key_F9 || key == Qt::Key_Delete ||
        key == Qt::Key_Minus || key == Qt::Key_Equal || key == Qt::Key_Plus) {
      // On keyboards where plus is the shifted equals key, this makes it raise the key with or
      // without Shift.
      lstQueue_KeyDown(key == Qt::Key_Plus ? Qt::Key_Equal : key);
      return true;
    }
    return false;
  }
  if (watched == lstQueue->viewport() && type == QEvent::MouseButtonPress) {
    // Button and position are copied into the lambda, because the event no longer exists when the
    // timer fires.
    auto* me = static_cast<QMouseEvent*>(e);
    // After the view has taken the press, as the list's own handlers come after its selection.
    QTimer::singleShot(0, this, [this, b = me->button(), at = me->position().toPoint()] { lstQueue_MouseDown(b, at); });
    return false;
  }
  if (watched == lstQueue->viewport() && type == QEvent::MouseButtonRelease) {
    QTimer::singleShot(0, this, [this, b = static_cast<QMouseEvent*>(e)->button()] { lstQueue_MouseUp(b); });
    return false;
  }
  if (watched == lStatusQ || watched == lStatusR) {
    auto* box = static_cast<widgets::SurfaceWidget*>(watched);
    // A quick second press is a press too, not a double-click.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      statusStrip_MouseDown(box, static_cast<QMouseEvent*>(e)->button());
      return true;
    }
    // A right release on a strip acts like one on its list, so the current entry's menu can be
    // reached from there too.
    if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      if (box == lStatusQ) lstQueue_MouseUp(Qt::RightButton);
      else lstRequests_MouseUp(Qt::RightButton);
      return false;
    }
  }
  return false;
}

void ctlSearch::buildQueue() {
  // The branches for several selected rows depend on this mode.
  lstQueue->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (QWidget* w : {static_cast<QWidget*>(lStatusQ), static_cast<QWidget*>(lStatusR)}) w->installEventFilter(this);
  lblUID1->installEventFilter(this);
  lblUID2->installEventFilter(this);
  connect(cmdSaveSinger, &QPushButton::clicked, this, [this] { cmdSaveSinger_Click(); });
  askTitle = [this](const QString& prompt, const QString& def, const QString& title) {
    // kTitleUnits is handed to the input dialog with the prompt and default text.
    return GetInput(window(), prompt, def, title, kTitleUnits);
  };
}

}  // namespace zel::app
