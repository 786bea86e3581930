// Drops on the playlist and drags out of it. The engine reports drags over the list's panel
// (104) and the control (122); files dropped land before the highlighted row, rows dragged
// inside move as one block, and rows dragged out carry their files to decks and lists.
#include <QApplication>
#include <QItemSelectionModel>
#include <algorithm>
#include <exception>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/widgetwindows.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

PlaylistCalls& calls() { return playlistCalls(); }

constexpr const char* kDropHighlight = "DropHighlight";
constexpr const char* kMarker = "Tag";

// Qt keeps override cursors on a stack, so this can nest inside the one AcceptDnD sets; the
// destructor takes it off even when the load throws.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The stored row counts from 1. It holds only if it still lies in the list and the view still
// highlights it; otherwise the answer is 0, which AcceptDnD takes as no target row.
int32_t ctlPlaylist::dropHighlightRow() const {
  const int32_t row = lstPlaylist->property(kDropHighlight).toInt();
  return row >= 1 && row <= rowCount() && lstPlaylist->isDropHighlighted(row - 1) ? row : 0;
}

QString ctlPlaylist::listMarker() const { return lstPlaylist->property(kMarker).toString(); }

// Returns the row under the point, counted from 1. Twips are 15 to the pixel, so 300 become 20
// pixels for the mapping and are scaled back afterwards. Zero or less means no row was hit, and
// the highlight is removed.
int32_t ctlPlaylist::DoHitTest(int32_t xTwips, int32_t yTwips) {
  int32_t row = -1;
  try {
    // Request messages alone may only go to the karaoke queue.
    if (m::MessageDragFlag != 1) {
      // The point is the panel's; the rows are counted from the list's own top.
      const QPoint at = lstPlaylist->viewport()->mapFrom(pDND, QPoint(xTwips / 15, yTwips / 15));
      row = m::ListViewHitTest(lstPlaylist, at.x() * 15, at.y() * 15);
      // The highlight changes only when the pointer reaches another row, and the old one goes
      // first so that a single row stays marked.
      if (row > 0 && !lstPlaylist->isDropHighlighted(row - 1)) {
        lstPlaylist->clearDropHighlight();
        lstPlaylist->setDropHighlighted(row - 1, true);
      }
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("ctlPlaylist.DoHitTest(): ") + QString::fromUtf8(e.what()));
    row = -1;
  }
  if (row <= 0) ClearDH();
  return row;
}

void ctlPlaylist::ClearDH() {
  lstPlaylist->setProperty(kDropHighlight, 0);
  lstPlaylist->clearDropHighlight();
}

// A drop while PlaylistSourceIndex is above 0 comes from this list and moves its selected rows;
// any other drop inserts the files named by paths. Both then run the same closing steps, and the
// result is 0 even after an exception.
int32_t ctlPlaylist::AcceptDnD(const char16_t* paths) {
  PlaylistCalls& c = calls();
  bool wasEmpty = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    int32_t ins = -1;
    if (!listHasRows()) {
      wasEmpty = true;
      ins = 0;
    } else {
      const int32_t h = dropHighlightRow();
      // From here ins counts from 0 and names the row to insert before: highlighted row 3 gives 2,
      // and -1 stands for the end of the list.
      ins = h > 0 ? h - 1 : -1;
    }
    QItemSelectionModel* sel = lstPlaylist->selectionModel();
    if (m::PlaylistSourceIndex > 0) {
      log(QStringLiteral("cont = ") + listMarker());
      // Only one unbroken run of rows moves; scattered rows are not taken back.
      if (listMarker() == QLatin1String("cont") && sel) {
        const int32_t n = rowCount();
        int32_t first = -1;
        for (int32_t r = 0; r < n && first < 0; ++r)
          if (sel->isRowSelected(r, {})) first = r;
        if (first >= 0) {
          int32_t last = first;
          while (last + 1 < n && sel->isRowSelected(last + 1, {})) ++last;
          if (c.queMoveMultiple(2, first, last, ins) != 0) {
            // A single row dropped before its direct successor would otherwise stay put, so the
            // target goes one further: row 2 with ins 3 becomes 4, and row 3 is selected below.
            if (first == last && ins == first + 1) ins = ins + 1;
            else if (ins == -1) ins = n;
            const int32_t span = last - first;
            sel->clearSelection();
            for (int32_t v = n - 1; v >= 0; --v) {
              // Selects the block where it now lies. With rows 2 to 4 and span 2, a move up to 0
              // selects 0 to 2. A move down to 8 selects 5 to 7, because the rows passed over
              // slide up by three.
              const bool on = ins < first ? (v >= ins && v <= ins + span) : (v >= ins - (span + 1) && v < ins);
              if (on) sel->select(lstPlaylist->cells()->index(v, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            // Rows between the old and new place have changed their entries, so their icons are
            // redone too. An ins equal to n lies past the last row, hence the limit of n - 1.
            const int32_t lo = std::min(first, ins), hi = std::min(std::max(last, ins), n - 1);
            for (int32_t v = lo; v <= hi; ++v) UpdateOneIcon(v + 1, 1);
            const int32_t top = ins < first ? ins : ins - (span + 1);
            // NoUpdate moves the current row without disturbing the selection just made.
            sel->setCurrentIndex(lstPlaylist->cells()->index(top, 0), QItemSelectionModel::NoUpdate);
          }
        }
      }
    } else {
      lstPlaylist->setEnabled(false);
      int32_t n = 0;
      // Index -1 fetches the number of files into n; the loop below then asks for each path by its
      // index.
      c.zelGrabFileFromPointer(paths, -1, &n);
      QString singer = QStringLiteral("Unknown Singer");
      int32_t key = 0;
      // The dragged singer and key apply to a lone file only; several files get the defaults.
      if (n == 1 && m::CurrentSinger.valid != 0) {
        singer = m::TrimBlanks(m::CurrentSinger.name);
        key = m::CurrentSinger.key;
      }
      if (ins == -1) ins = rowCount();
      if (sel) sel->clearSelection();
      // pos moves on with every addition so the files keep their dropped order, while ins stays at
      // the first new row for the final scroll.
      int32_t pos = ins;
      auto addRows = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
          lstPlaylist->cells()->insertRow(pos + i, {QStringLiteral("PD") + m::ItemPadding, QStringLiteral("PT")});
          if (sel) sel->select(lstPlaylist->cells()->index(pos + i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
          UpdateOneIcon(pos + i + 1, 1);
        }
        pos += count;
      };
      for (int32_t i = 0; i < n; ++i) {
        // Cut at its end already; only blanks come off.
        const QString path = m::TrimBlanks(c.zelGrabFileFromPointer(paths, i, nullptr));
        const int32_t kind = c.GetFileKind(path);
        // The gain in the store decides how many rows to insert. A list file taking it from 10 to
        // 14 adds four rows and moves pos by four; a song that adds nothing leaves both unchanged.
        const int32_t before = c.queGetCount(2);
        if (kind == 512) {
          WaitCursor wait;
          if (wasEmpty) UpdateLabel(QStringLiteral("Loading..."));
          c.queLoadM3U(path, pos);
        } else if (kind == 0 || kind == 256) {
          log(QStringLiteral("Invalid File: ") + path);
          continue;
        } else {
          c.queAddSong(2, path, singer, key, pos);
        }
        addRows(std::max(c.queGetCount(2) - before, 0));
      }
      c.queSave(2);
      lstPlaylist->setEnabled(true);
      scrollToRow(ins + 1);
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("ctlPlaylist.AcceptDnD(): ") + QString::fromUtf8(e.what()));
  }
  // Every drop, an ignored one too, ends the drag.
  try {
    m::ResetDragState();
    m::ClearCurrentSinger();
    // Only a list that was empty before the drop gets an entry set here, so adding to a filled
    // list leaves the current one alone.
    if (wasEmpty && listHasRows()) SetCI(c.queGetPlayable(2, -1, 0, 0));
    setEnabled(true);
    // Repeated here because an exception during the insertion skips the earlier call and would
    // leave the list disabled.
    lstPlaylist->setEnabled(true);
    ClearDH();
    lstPlaylist->viewport()->update();
    if (lstPlaylist->currentIndex().isValid()) lstPlaylist->scrollTo(lstPlaylist->currentIndex());
    lstPlaylist->setFocus();
  } catch (const std::exception& e) {
    log(QStringLiteral("ctlPlaylist.AcceptDnD(): ") + QString::fromUtf8(e.what()));
  }
  // Stands outside both try blocks so that it matches the override set at the top on every path.
  QApplication::restoreOverrideCursor();
  return 0;
}

void ctlPlaylist::lstPlaylist_OLEStartDrag() {
  PlaylistCalls& c = calls();
  try {
    QItemSelectionModel* sel = lstPlaylist->selectionModel();
    if (!sel) return;
    std::u16string list;
    int32_t count = 0;
    bool seen = false, gap = false, broken = false;
    QString singer;
    int16_t key = 0;
    for (int32_t r = 0; r < rowCount(); ++r) {
      // A selected row after a gap makes the selection broken: with rows 1, 2 and 5 selected, row
      // 3 sets gap and row 5 sets broken.
      if (!sel->isRowSelected(r, {})) {
        if (seen) gap = true;
        continue;
      }
      if (gap) broken = true;
      seen = true;
      ++count;
      QString path;
      // An unreadable entry or a missing file is left out of the list but still counts in count,
      // which therefore tells the selected rows, not the files carried.
      if (!c.queGetSong(2, r, path, singer, key)) continue;
      path = m::TrimBlanks(m::TrimAtNul(path));
      singer = m::TrimBlanks(m::TrimAtNul(singer));
      if (!path.isEmpty() && c.zelFileExists(path)) {
        list += path.toStdU16String();
        list.push_back(u'\0');
      }
    }
    if (count == 1) m::SetCurrentSinger(singer, key);
    const ZelWindow control = widgets::windowOf(this);
    if (!broken) {
      // AcceptDnD moves rows only when it finds this marker. A broken selection clears it and also
      // takes the list and control out of the drop targets.
      lstPlaylist->setProperty(kMarker, QStringLiteral("cont"));
    } else {
      lstPlaylist->setProperty(kMarker, QString());
      c.zelInitListDnD(lstPlaylist->handle(), 4, 1);
      c.zelInitCtrlDnD(control, 22, 1);
      c.zelInitDnD(control, 22, 1);
    }
    // The row counts from 1, falling back to the selected row when none is current; the queue call
    // below needs it from 0.
    const int32_t focused = sel->currentIndex().isValid() ? sel->currentIndex().row() + 1 : selectedRow();
    if (count < 2) {
      c.LoadSingerFromQueue(2, focused - 1);
    } else {
      m::ClearCurrentSinger();
    }
    if (list.empty()) {
      // No drag begins: the drop targets come back and nothing says a drag left the list.
      if (broken) ReRegList();
      return;
    }
    // Each path already ends in a NUL, so this second one closes the whole list.
    list.push_back(u'\0');
    // Only while the drag runs does a drop here count as rows of this list.
    m::PlaylistSourceIndex = focused;
    c.zelStartDrag(list);
    m::PlaylistSourceIndex = 0;
  } catch (const std::exception& e) {
    // Left above 0, this would make AcceptDnD treat the next files from outside as a move of rows.
    m::PlaylistSourceIndex = 0;
    log(QStringLiteral("ctlPlaylist.OLEStartDrag: ") + QString::fromUtf8(e.what()));
  }
}

// Undoes killAcceptDnD by making the same three calls with 0 instead of 1, and drops the marker so
// a finished drag's state isn't reused.
void ctlPlaylist::ReRegList() {
  PlaylistCalls& c = calls();
  const ZelWindow control = widgets::windowOf(this);
  c.zelInitListDnD(lstPlaylist->handle(), 4, 0);
  c.zelInitCtrlDnD(control, 22, 0);
  c.zelInitDnD(control, 22, 0);
  lstPlaylist->setProperty(kMarker, QString());
}

void ctlPlaylist::killAcceptDnD() {
  PlaylistCalls& c = calls();
  const ZelWindow control = widgets::windowOf(this);
  c.zelInitListDnD(lstPlaylist->handle(), 4, 1);
  c.zelInitCtrlDnD(control, 22, 1);
  c.zelInitDnD(control, 22, 1);
}

}  // namespace zel::app
