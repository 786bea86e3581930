// Deleting the selected entries of the karaoke queue and the request list.
#include <QApplication>
#include <QPushButton>
#include <stdexcept>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

// Tabs 1 and 3 map to engine lists 0 and 1; a singer's songs have their own removal, and the
// search tab deletes nothing.
void ctlSearch::cmdDelete_Click() {
  // The menu item and the Del key obey the button's state.
  if (!cmdDelete->isEnabled()) return;
  preStop();
  switch (currentTab()) {
    case 1: DeleteQueItems(0); break;
    case 2: RemoveSingerSongs(); break;
    case 3: DeleteQueItems(1); break;
    default: break;
  }
}

// Refills the view with one row per engine entry. Selection signals are held back so that no
// handler sees a half-filled list, and no selection is restored: a caller that needs one sets it
// afterwards, as DeleteQueItems does.
void ctlSearch::rebuildShowListRows(int32_t list) {
  widgets::EngineListView* view = list == 0 ? lstQueue : lstRequests;
  const QSignalBlocker block(view->selectionModel());
  view->setUpdatesEnabled(false);
  view->cells()->clear();
  const int32_t n = queGetCount(list);
  for (int32_t i = 0; i < n; ++i) {
    if (list == 0)
      view->cells()->addRow({QStringLiteral("QS") + m::ItemPadding, QStringLiteral("QT"), QStringLiteral("QD"),
                             QStringLiteral("QK"), QStringLiteral("QC")});
    else
      addRequestRow(-1);
  }
  view->setUpdatesEnabled(true);
}

void ctlSearch::DeleteQueItems(int32_t Req) {
  if (Req != 0 && Req != 1) return;
  widgets::EngineListView* view = Req == 0 ? lstQueue : lstRequests;
  const QString word = Req == 0 ? QStringLiteral("Queue Items") : QStringLiteral("Requests");
  // Records that the wait cursor was set, so the end of the method restores it once, after an
  // exception too. The early returns above that point have nothing to restore.
  bool waiting = false;
  try {
    ctlTabStrip1->FlashRed(0);
    const int rows = view->cells()->rowCount();
    if (rows == 0) return;
    int remembered = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
    const int32_t n = m::AreMultipleSelected(view, 0);
    if (n == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting = true;
    if (n > 1) {
      const QString text = QStringLiteral("Are you sure you wish to delete All ") + QString::number(n) +
                           QStringLiteral(" Selected ") + word + u'?';
      const QByteArray key = (QStringLiteral("Delete ") + word + QStringLiteral(" Mulitiple")).toUtf8();
      // Only an answer of 1 goes on. Any other leaves before an entry is touched and restores the
      // cursor itself, since it bypasses the end of the method.
      if (zelMessage(FormHandle::of(window()), text.toUtf8().constData(), "Multiple Request Delete", 0,
                     "Confirm Multiple Delete", key.constData(), 1, "", 0) != 1) {
        QApplication::restoreOverrideCursor();
        return;
      }
    }
    if (n == rows) {
      queDeleteAll(Req);
    } else {
      // From the bottom, so the entries still to go keep their numbers.
      const std::vector<int> chosen = m::SelectedRows(view);
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const int r = *it;
        queDeleteSong(Req, r);
        // Keeps the current place as rows above it go: with row 5 current and 2, 5, 7 deleted,
        // only row 2 lowers it, to 4, where the old row 6 now stands.
        if (r < remembered) --remembered;
      }
      queSave(Req);
    }
    // One rebuild of the view, not a removal per row.
    rebuildShowListRows(Req);
    const int left = view->cells()->rowCount();
    if (left == 0) {
      UpdateButtons();
    } else {
      // Clamped for deletions at the bottom: of 10 rows with 9 current, deleting 8 and 9 leaves
      // remembered at 8, but the last row is 7.
      const int at = std::min(remembered, left - 1);
      view->selectionModel()->setCurrentIndex(view->cells()->index(at, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      // The click handler is called directly, so the panel follows the newly chosen entry as it
      // would after a click.
      if (Req == 0) lstQueue_ItemClick();
      else lstRequests_ItemClick();
    }
    if (Req == 0) UpdateList(1);
    view->viewport()->update();
    view->setFocus();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("DeleteQueItems Error: ") + QString::fromUtf8(e.what()));
  }
  if (waiting) QApplication::restoreOverrideCursor();
}

}  // namespace zel::app
