// The "Request List" tab: the requests' rows with their file-type icons, what a selection shows,
// the keys, the strip, and where new requests go.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/panelrules.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xC0C0C0;

}  // namespace

// Reads only the type of the request at this 0-based index, with null for the fields it has no use
// for, and maps it to an icon number. An entry that can't be read (negative result) gets icon 0,
// so the result can index typeIcons_ either way.
int32_t ctlSearch::RequestEntryIcon(int32_t index) {
  int16_t type = 0;
  if (queGetSong(1, index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &type, nullptr, nullptr, nullptr) < 0)
    return 0;
  return panel::TypeToIcon(type);
}

// Adds the row for a request that the engine's list already holds, since the icon is read back
// from that entry. With 5 rows, at = 2 inserts above row 2, while at = -1 or at = 5 appends row 5
// with the icon of entry 5.
void ctlSearch::addRequestRow(int32_t at) {
  const QStringList cells = {QStringLiteral("RS") + m::ItemPadding, QStringLiteral("RT"), QStringLiteral("RD"),
                             QStringLiteral("RK"), QStringLiteral("RC")};
  const int32_t rows = lstRequests->cells()->rowCount();
  if (at < 0 || at >= rows) {
    lstRequests->cells()->addRow(cells, typeIcons_[static_cast<size_t>(RequestEntryIcon(rows))]);
    return;
  }
  // The rows below move down with their icons, as their entries did in the list.
  lstRequests->cells()->insertRow(at, cells, typeIcons_[static_cast<size_t>(RequestEntryIcon(at))]);
}

void ctlSearch::flashNewRequest() { ctlTabStrip1->FlashRed(1); }

// Reads the list again and rebuilds the rows so that row i stands for entry i, which the handlers
// below count on when they turn a row into an engine index. The wait cursor and the painting lock
// set here are undone at the end, and each needs its counterpart.
void ctlSearch::LoadRequests() {
  const char* const proc = "LoadRequests";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lstRequests->setUpdatesEnabled(false);
  s([&] {
    // Clearing the rows would otherwise report a selection change while the table is half rebuilt.
    const QSignalBlocker block(lstRequests->selectionModel());
    lstRequests->cells()->clear();
  });
  s([&] {
    m::LoadList(1);
    const int32_t n = queGetCount(1);
    // Appending takes the icon of the entry numbered by the present row count, so the rows must
    // have been cleared first: at i = 2 there are two rows and entry 2 is read.
    for (int32_t i = 0; i < n; ++i) addRequestRow(-1);
  });
  s([&] { chkRemove->setEnabled(currentTab() == 3 && lstRequests->cells()->rowCount() > 0); });
  s([&] { UpdateButtons(); });
  QApplication::restoreOverrideCursor();
  lstRequests->setUpdatesEnabled(true);
  lstRequests->viewport()->update();
}

// Repaints the rows as they stand, without reading the list again. The check covers a call made
// before the list exists.
void ctlSearch::RefreshReqList() {
  if (lstRequests) lstRequests->viewport()->update();
}

// Brings the strip, the uid label and the singer buttons in line with the selection: a total for
// none, the details for one, a count for several. The single-entry extras are switched off first,
// and only the n == 1 branch brings them back.
void ctlSearch::lstRequests_ItemClick() {
  const char* const proc = "lstRequests.itemClick";
  auto s = [&](const std::function<void()>& step) { trapStep(proc, __LINE__, step); };
  s([&] {
    ctlTabStrip1->FlashRed(0);
    preStop();
  });
  s([&] {
    lblUID1->hide();
    cmdSaveSinger->setEnabled(false);
  });
  // Stays -1 unless exactly one entry turns out to be selected, so a row from an earlier click
  // doesn't linger. Slot 1 belongs to the request list.
  itemClickRows[1] = -1;
  const int32_t n = m::AreMultipleSelected(lstRequests, 0);
  const bool onTab = currentTab() == 3;
  if (onTab) m::SelectedSingerIndex = -1;
  const QModelIndex current = lstRequests->currentIndex();
  s([&] {
    if (!current.isValid() || n == 0) {
      if (lstRequests->cells()->rowCount() > 0) {
        lstRequests->selectionModel()->clearSelection();
        lstRequests->setCurrentIndex(QModelIndex());
      }
      showCountText(lStatusR, QString::number(lstRequests->cells()->rowCount()) + QStringLiteral(" Songs Requested"));
    } else if (n == 1) {
      // Two numberings meet here: DrawEntryStatus gets the row counted from 1, while the engine
      // reads and itemClickRows use it counted from 0. Row 4 is passed as 5 and read as 4.
      const int32_t index = current.row() + 1;
      stripState(lStatusR) = -1;
      DrawEntryStatus(index, lStatusR, 1);
      const QueueEntryText e = readQueueEntry(1, index - 1);
      showUidLabel(lblUID1, e.uid, 3);
      setSingerButtons(1, index - 1, e.path, onTab);
      itemClickRows[1] = index - 1;
    } else {
      showCountText(lStatusR, QString::number(n) + QStringLiteral(" Item(s) Selected"));
    }
  });
  s([&] { UpdateButtons(); });
}

// Shows the total when the press hit no row or the list has no current row. It runs after the list
// has handled the press (see requestsEvent), so currentIndex is already the new one.
void ctlSearch::lstRequests_MouseDown(Qt::MouseButton, QPoint at) {
  ctlTabStrip1->FlashRed(0);
  const int32_t rows = lstRequests->cells()->rowCount();
  const QModelIndex hit = lstRequests->indexAt(at);
  if (rows > 0 && hit.isValid() && lstRequests->currentIndex().isValid()) return;
  stripState(lStatusR) = -1;
  if (rows == 0) drawEntryText(lStatusR, QStringLiteral("0 Songs Requested"), {}, kGrey, 0, nullptr);
  else drawEntryText(lStatusR, QString::number(rows) + QStringLiteral(" Songs Requested"), {}, kWhite, 0, nullptr);
  // A press on the empty space below the rows leaves no row current, so a later action can't pick
  // up the old one.
  if (!hit.isValid()) lstRequests->setCurrentIndex(QModelIndex());
}

// A left release settles the selection and then updates what depends on it. A right release goes
// on to doNewRC, but only when there are rows.
void ctlSearch::lstRequests_MouseUp(Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    m::SetSelItem(lstRequests);
    lstRequests_ItemClick();
  }
  if (lstRequests->cells()->rowCount() == 0 || button != Qt::RightButton) return;
  // With a single row selected, the right-clicked row is followed first. With several selected
  // this block is skipped, so the selection stays whole for doNewRC.
  if (m::AreMultipleSelected(lstRequests, 1) == 1) {
    m::SetSelItem(lstRequests);
    if (!lstRequests->currentIndex().isValid()) return;
    followRightClickedRow(1);
  }
  doNewRC();
}

void ctlSearch::lstRequests_MouseUp() { lstRequests_MouseUp(Qt::LeftButton); }

// F2 arrives from UserControl_KeyDown when this tab is shown, Delete from requestsEvent.
void ctlSearch::lstRequests_KeyDown(int key) {
  if (key == Qt::Key_F2) {
    nmEditSinger_Click();
  } else if (key == Qt::Key_Delete) {
    cmdDelete_Click();
  }
}

// Choices 0 and 1 are stored as the option's value itself and saved at once; they don't move
// existing rows. Choice 3 sorts the engine's list, and the rows must then be reloaded or they
// would stand for the wrong entries.
void ctlSearch::mnuRRSort_Click(int index) {
  if (index == 0 || index == 1) {
    m::Options.NewRequestsOnTop = index;
    const EngineOptions e = engineShare(m::Options);
    zelSaveOptions(&e);
  } else if (index == 3) {
    queSortRequests();
    LoadRequests();
  }
}

// --- submitter tools ---

void ctlSearch::nmSubmitterSelect_Click() {
  const int32_t tab = currentTab();
  if (tab != 1 && tab != 3) return;
  widgets::EngineListView* list = tab == 1 ? lstQueue : lstRequests;
  widgets::SurfaceWidget* strip = tab == 1 ? lStatusQ : lStatusR;
  const int32_t listNo = tab == 1 ? 0 : 1;
  const QModelIndex current = list->currentIndex();
  if (!current.isValid()) return;
  const QString uid = readQueueEntry(listNo, current.row()).uid;
  int32_t count = 0;
  QItemSelection selection;
  const int32_t rows = list->cells()->rowCount();
  for (int32_t r = 0; r < rows; ++r) {
    // Letter case matters: uids are the service's keys.
    if (readQueueEntry(listNo, r).uid != uid) continue;
    selection.select(list->cells()->index(r, 0), list->cells()->index(r, list->cells()->columnCount() - 1));
    ++count;
  }
  {
    // The selection is replaced in one go with its signals held back, so the usual selection
    // handlers don't overwrite the strip. The view isn't told either, which is why the repaint and
    // the strip's text follow by hand.
    const QSignalBlocker block(list->selectionModel());
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
  list->viewport()->update();
  stripState(strip) = -1;
  drawEntryText(strip, QStringLiteral("Entries Submitted by UID ") + uid, QString::number(count), kWhite, 0, nullptr);
  // The side buttons follow the new selection.
  UpdateButtons();
}

// Event filter for the request list and the uid labels. Returning true keeps the event from the
// widget; false lets the widget handle it as usual.
bool ctlSearch::requestsEvent(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (watched == lstRequests && type == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_A) {
      // Only Ctrl+A is taken, with the keypad flag ignored. A plain A or Ctrl+Shift+A goes on to
      // the list.
      if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
      lstRequests->selectAll();
      return true;
    }
    if (k->key() == Qt::Key_Delete) {
      lstRequests_KeyDown(k->key());
      return true;
    }
    return false;
  }
  if (watched == lstRequests->viewport() && type == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    ctlTabStrip1->FlashRed(0);
    // The zero timer delays the handler until the list has processed this press and moved its
    // current row. Button and position are copied now because the event object is gone by then.
    QTimer::singleShot(0, this, [this, b = me->button(), at = me->position().toPoint()] { lstRequests_MouseDown(b, at); });
    return false;
  }
  if (watched == lstRequests->viewport() && type == QEvent::MouseButtonRelease) {
    // Delayed like the press, so that the handler sees the selection the release leaves behind.
    QTimer::singleShot(0, this, [this, b = static_cast<QMouseEvent*>(e)->button()] { lstRequests_MouseUp(b); });
    return false;
  }
  if ((watched == lblUID1 || watched == lblUID2) && type == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    nmSubmitterSelect_Click();
    return false;
  }
  return false;
}

void ctlSearch::buildRequests() {
  lstRequests->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Index 2 has no handler here; mnuRRSort_Click does nothing for it either.
  for (int i : {0, 1, 3})
    connect(mnuRRSort[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { mnuRRSort_Click(i); });
}

}  // namespace zel::app
