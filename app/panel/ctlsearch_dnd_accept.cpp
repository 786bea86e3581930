// Drops on the panel's lists and the moves that share their code: a drop on the karaoke queue,
// the request list, a saved singer's songs or a saved singer; Up and Down; and the transfers
// between the queue and the request list. Around them the hover feedback during a drag and the
// lists' registration as drop targets again once a drag is over.
#include <QApplication>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/panelrules.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

const char* const kTagProperty = "Tag";
const char* const kDropHighlightProperty = "DropHighlight";
constexpr int kTwips = 15;

bool contiguous(const QWidget* list) { return list->property(kTagProperty).toString() == QStringLiteral("cont"); }

// The 1-based row a drag hovers over, 0 for none.
int32_t dropHighlight(const widgets::EngineListView* list) {
  const int32_t row = list->property(kDropHighlightProperty).toInt();
  return row >= 1 && row <= list->cells()->rowCount() ? row : 0;
}

void selectOnly(widgets::EngineListView* list, int32_t first, int32_t count, int32_t focusRow) {
  QItemSelectionModel* sel = list->selectionModel();
  const int32_t rows = list->cells()->rowCount();
  const QSignalBlocker block(sel);
  sel->clearSelection();
  for (int32_t r = std::max(0, first); r < std::min(rows, first + count); ++r)
    sel->select(list->cells()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  if (focusRow >= 0 && focusRow < rows) {
    sel->setCurrentIndex(list->cells()->index(focusRow, 0), QItemSelectionModel::NoUpdate);
    list->scrollTo(list->cells()->index(focusRow, 0));
  }
  list->viewport()->update();
}

// The first run of selected rows, 0-based; false when none is selected.
bool firstBlock(const widgets::EngineListView* list, int32_t& first, int32_t& last) {
  const int32_t rows = list->cells()->rowCount();
  first = last = -1;
  for (int32_t r = 0; r < rows; ++r) {
    const bool on = list->selectionModel()->isRowSelected(r, list->rootIndex());
    if (on && first < 0) first = r;
    if (!on && first >= 0) {
      last = r - 1;
      break;
    }
  }
  if (first < 0) return false;
  if (last < 0) last = rows - 1;
  return true;
}

QString pathAt(const char16_t* paths, int32_t k) {
  char16_t buffer[kZelQueuePathUnits] = {};
  if (zelGrabFileFromPointer(paths, k, buffer) != 0) return {};
  return m::TrimBlanks(QString::fromStdU16String(std::u16string(plat::u16view(buffer, kZelQueuePathUnits - 1))));
}

}  // namespace

// --- hover feedback and registration ---

int32_t ctlSearch::DoHitTest(int32_t ww, int32_t x, int32_t y) {
  int32_t result = -1;
  widgets::EngineListView* list = nullptr;
  if (m::MessageDragFlag != 1 || ww == kRequestsListId) {
    switch (ww) {
      case kSongsListId: list = lstSongs; break;
      case kSingersListId: list = lstSingers; break;
      case kQueueListId: list = lstQueue; break;
      case kRequestsListId: list = lstRequests; break;
      default: break;
    }
  }
  if (list) {
    // The point comes in the drop target's pixels (the list's container); rows are found in the
    // view's own.
    QPoint at(x / kTwips, y / kTwips);
    if (QWidget* container = list->parentWidget()) at = list->viewport()->mapFrom(container, at);
    result = m::ListViewHitTest(list, at.x() * kTwips, at.y() * kTwips);
    if (result > 0 && !list->isDropHighlighted(result - 1)) {
      list->clearDropHighlight();
      list->setDropHighlighted(result - 1, true);
    }
  }
  if (result <= 0) ClearDH();
  return result;
}

void ctlSearch::ClearDH() {
  for (widgets::EngineListView* list : {lstQueue, lstSingers, lstSongs, lstRequests}) {
    if (!list) continue;
    if (list->property(kDropHighlightProperty).toInt() != 0) list->setProperty(kDropHighlightProperty, 0);
    list->clearDropHighlight();
  }
}

void ctlSearch::ReRegLists() {
  zelInitListDnD(lstRequests->handle(), 5, 0);
  zelInitListDnD(lstQueue->handle(), 3, 0);
  // A filtered songs list shows rows that are not the singer's song indexes.
  if (txtSearchSaved->toPlainText().isEmpty()) zelInitListDnD(lstSongs->handle(), 1, 0);
  zelInitListDnD(lstSingers->handle(), 2, 0);
  for (widgets::EngineListView* list : {lstRequests, lstQueue, lstSongs}) list->setProperty(kTagProperty, QString());
}

// --- Up and Down ---

void ctlSearch::cmdMove_Click(int Index) {
  preStop();
  int32_t target = 0;
  switch (ctlTabStrip1->CurTab) {
    case 1:
      m::QueueSourceCount = 1;
      target = kQueueListId;
      break;
    case 2:
      m::SongSourceSong = 1;
      m::SongSourceSinger = selectedRow(lstSingers) + 1;
      target = kSongsListId;
      break;
    case 3:
      m::RequestSourceCount = 1;
      target = kRequestsListId;
      break;
    default: return;
  }
  AcceptDnD(target, nullptr, 1 - 2 * Index, -1);
}

// --- the drop acceptor ---

int32_t ctlSearch::AcceptDnD(int32_t ww, const char16_t* ptrFile, int32_t DoMove, int32_t InsertPos) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int32_t taken = 0;
  int32_t kind = 0;
  QString singerGiven;
  try {
    if (ww == kQueueListId || ww == kRequestsListId)
      kind = acceptOnShowList(ww, ptrFile, DoMove, InsertPos, taken, singerGiven);
    else if (ww == kSongsListId || ww == kSingersListId)
      kind = acceptOnSingers(ww, ptrFile, DoMove, InsertPos, taken);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral(">>>>>>>>>> ctlSearch.AcceptDnD(): ") + QString::fromUtf8(e.what()) +
               QStringLiteral(" line# ") + QString::number(kind));
  } catch (...) {
    m::LogInfo(QStringLiteral(">>>>>>>>>> ctlSearch.AcceptDnD(): unknown error line# ") + QString::number(kind));
  }
  // The end, whatever happened: the drag is used up.
  try {
    m::ResetDragState();
    m::ClearCurrentSinger();
    usedEntry = UsedEntry{};
    ClearDH();
  } catch (...) {
  }
  QApplication::restoreOverrideCursor();
  try {
    UpdateButtons();
    // One new entry still without a name: the singer editor opens for it.
    if ((kind == 1 || kind == 3) && taken == 1 &&
        (singerGiven.isEmpty() || singerGiven == QStringLiteral("Unknown Singer"))) {
      widgets::EngineListView* list = kind == 1 ? lstQueue : lstRequests;
      armSingerEdit(list->currentIndex().isValid() ? list->currentIndex().row() : -1, kind == 1 ? 0 : 1, true);
    }
  } catch (...) {
  }
  return taken;
}

int32_t ctlSearch::acceptOnShowList(int32_t ww, const char16_t* ptrFile, int32_t DoMove, int32_t InsertPos,
                                    int32_t& taken, QString& singerGiven) {
  const bool toQueue = ww == kQueueListId;
  const int32_t kind = toQueue ? 1 : 3;
  const int32_t list = toQueue ? 0 : 1, source = toQueue ? 1 : 0;
  widgets::EngineListView* view = toQueue ? lstQueue : lstRequests;
  widgets::EngineListView* sourceView = toQueue ? lstRequests : lstQueue;
  int32_t& ownCount = toQueue ? m::QueueSourceCount : m::RequestSourceCount;
  int32_t& otherCount = toQueue ? m::RequestSourceCount : m::QueueSourceCount;

  const int32_t rows = view->cells()->rowCount();
  int32_t insert = rows;
  if (const int32_t h = dropHighlight(view); h > 0)
    insert = h - 1;
  else if (InsertPos >= 0)
    insert = std::min(InsertPos, rows);

  // Request messages dragged alone move as a block within the request list.
  const bool messagesOnly = !toQueue && DoMove == 0 && m::RequestSourceCount == -1;
  int32_t n = 0;
  if (DoMove != 0) {
    ownCount = m::AreMultipleSelected(view, 0);
    if (!contiguous(view)) return kind;
  } else if (otherCount > 0) {
    otherCount = n = m::AreMultipleSelected(sourceView, 0);
  } else if (!messagesOnly && ptrFile) {
    n = zelGrabFileFromPointer(ptrFile, -1, nullptr);
  }

  if (ownCount > 0 || messagesOnly) {
    if (DoMove == 0) {
      // A drop of the list's own rows: a reorder, only of one unbroken block.
      m::AreMultipleSelected(view, 0);
      if (!contiguous(view)) return kind;
    }
    moveBlock(list, DoMove, insert);
    return kind;
  }

  if (otherCount > 0) {
    // Transfer, bottom row first, so the entries land together in their order at the insert
    // position; guest messages stay in the request list.
    const int32_t removeOnUse = toQueue ? m::Options.RemoveOnUseOther : m::Options.RemoveOnUseQueue;
    for (int32_t r = sourceView->cells()->rowCount() - 1; r >= 0; --r) {
      if (otherCount <= 0) break;
      if (!sourceView->selectionModel()->isRowSelected(r, sourceView->rootIndex())) continue;
      if (source == 1 && queIsFile(1, r) == 0) continue;
      --otherCount;
      if (queQ2Q(source, r, list, insert, removeOnUse == 1 ? 1 : 0) < 0) continue;
      if (toQueue)
        view->cells()->addRow({QStringLiteral("QS") + m::ItemPadding, QStringLiteral("QT"), QStringLiteral("QD"),
                               QStringLiteral("QK"), QStringLiteral("QC")});
      else
        addRequestRow(-1);
      if (removeOnUse == 1) sourceView->cells()->removeRowAt(r);
      ++taken;
    }
    if (removeOnUse == 1) queSave(source);
    if (!toQueue) UpdateList(0);
    // The entry keeps its singer; the editor opens only for one still unnamed.
  } else if (n > 0) {
    // Files: only playable ones, and a row only for an entry the store added.
    QString singer = toQueue ? QStringLiteral("Unknown Singer") : QStringLiteral("[Added by DJ]");
    QString message;
    int16_t key = 0;
    if ((n == 1 || m::SongSourceSong > 0) && m::CurrentSinger.valid == 1) {
      singer = m::TrimAtNul(m::CurrentSinger.name);
      if (n == 1) {
        key = m::CurrentSinger.key;
        message = m::TrimAtNul(m::CurrentSinger.message);
      }
    }
    singerGiven = singer;
    const std::u16string s = singer.toStdU16String(), msg = message.toStdU16String();
    for (int32_t k = 0; k < n; ++k) {
      const QString p = pathAt(ptrFile, k);
      if (p.isEmpty() || m::IsPlayableCached(p) == 0) continue;
      const std::u16string w = p.toStdU16String();
      if (queAddSong(list, w.c_str(), s.c_str(), msg.c_str(), key, 0, insert + taken, nullptr, nullptr) < 0) continue;
      if (toQueue)
        view->cells()->addRow({QStringLiteral("QS") + m::ItemPadding, QStringLiteral("QT"), QStringLiteral("QD"),
                               QStringLiteral("QK"), QStringLiteral("QC")});
      else
        addRequestRow(-1);
      ++taken;
    }
  }

  if (taken > 0) selectOnly(view, insert, taken, insert);
  if (toQueue) {
    queSave(0);
    UpdateList(1);
  } else {
    if (taken > 0 || messagesOnly) queSave(1);
    for (int32_t r = 0; r < lstRequests->cells()->rowCount(); ++r)
      lstRequests->cells()->setRowIcon(r, typeIcons_[static_cast<size_t>(RequestEntryIcon(r))]);
  }
  return kind;
}

int32_t ctlSearch::moveBlock(int32_t list, int32_t DoMove, int32_t InsertPos) {
  widgets::EngineListView* view = list == 0 ? lstQueue : list == 1 ? lstRequests : lstSongs;
  int32_t first = -1, last = -1;
  if (!firstBlock(view, first, last)) return 0;
  int32_t target = DoMove == 1 ? last + 2 : DoMove == -1 ? first - 1 : InsertPos;
  if ((first == last && last == target) || target < 0) return 0;
  const int32_t singer = selectedRow(lstSingers);
  if (list == 2) selectOnly(view, first, 1, first);
  const int32_t moved =
      list == 2 ? sngMoveMultiple(singer, first, last, target) : queMoveMultiple(list, first, last, target);
  if (moved == 0) return 0;
  if (first == last && target == first + 1) ++target;
  const int32_t span = last - first;
  const int32_t newFirst = target < first ? target : target - span - 1;
  if (list == 2) ShowSingerSongs(1);
  if (view->cells()->rowCount() > 0) selectOnly(view, newFirst, span + 1, newFirst);
  if (list == 1) {
    // The rows between the block's old and new places stand for other entries now.
    const int32_t from = std::min(first, newFirst), to = std::max(last, newFirst + span);
    for (int32_t r = from; r <= to && r < lstRequests->cells()->rowCount(); ++r)
      lstRequests->cells()->setRowIcon(r, typeIcons_[static_cast<size_t>(RequestEntryIcon(r))]);
  }
  if (list == 0) UpdateList(1);
  return moved;
}

int32_t ctlSearch::acceptOnSingers(int32_t ww, const char16_t* ptrFile, int32_t DoMove, int32_t InsertPos,
                                   int32_t& taken) {
  if (lstSingers->cells()->rowCount() == 0 || selectedRow(lstSingers) < 0) return 0;
  int32_t insert = 0;
  if (ww == kSongsListId) {
    const int32_t rows = lstSongs->cells()->rowCount();
    if (const int32_t h = dropHighlight(lstSongs);
        h > 0 && static_cast<size_t>(h) <= songRowNumbers.size())
      insert = songRowNumbers[static_cast<size_t>(h - 1)] - 1;
    else if (InsertPos >= 0)
      insert = InsertPos;
    else
      insert = rows;
  } else {
    const int32_t h = dropHighlight(lstSingers);
    if (h <= 0) return 0;
    selectOnly(lstSingers, h - 1, 1, h - 1);
    lstSingers_ItemClick();
    m::SongSourceSinger = 0;
    m::SongSourceSong = 0;
    insert = lstSongs->cells()->rowCount();
  }
  const int32_t singerRow = selectedRow(lstSingers);
  if (m::SongSourceSinger == singerRow + 1 && m::SongSourceSong > 0) {
    m::SongSourceSong = m::AreMultipleSelected(lstSongs, 0);
    // Filtered rows are no song indexes.
    if (!contiguous(lstSongs) || !txtSearchSaved->toPlainText().isEmpty()) return 2;
    moveBlock(2, DoMove, insert);
    return 2;
  }
  const int32_t n = ptrFile ? zelGrabFileFromPointer(ptrFile, -1, nullptr) : 0;
  for (int32_t k = 0; k < n; ++k) {
    const QString p = pathAt(ptrFile, k);
    if (p.isEmpty() || m::IsPlayableCached(p) == 0) continue;
    const std::u16string w = p.toStdU16String();
    if (sngAddSong(singerRow, insert, w.c_str(), 0) < 0) continue;
    ++insert;
    ++taken;
  }
  if (taken > 0) {
    ShowSingerSongs(1);
    selectOnly(lstSongs, insert - taken, taken, insert - taken);
  }
  return 2;
}

}  // namespace zel::app
