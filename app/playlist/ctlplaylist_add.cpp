// Songs entering the playlist in batches: the list panel's "Add to Playlist...", Add Files and Add
// Folder. Each addition keeps one row per entry; list 2 is written once when the batch ends
// (AddDone, or the caller's own save), since a save after every song makes a large folder take
// many times as long and writes the same file in the end.
#include <QItemSelectionModel>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

PlaylistCalls& calls() { return playlistCalls(); }

// Runs one step; a failing step is logged with the procedure's name and the next one runs.
template <class F>
void trapped(const char* procedure, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    calls().LogInfo(QStringLiteral("Error 0 (%1) in procedure %2 of User Control ctlPlaylist")
                        .arg(QString::fromUtf8(e.what()), QString::fromLatin1(procedure)));
  }
}

}  // namespace

int32_t ctlPlaylist::AddStart() {
  int32_t result = -1;
  trapped("AddStart", [&] {
    if (!listHasRows()) return;
    QItemSelectionModel* sel = lstPlaylist->selectionModel();
    int32_t last = 0;
    for (int32_t r = rowCount(); r >= 1 && sel; --r) {
      if (!sel->isRowSelected(r - 1, {})) continue;
      if (last == 0) last = r;
    }
    if (sel) sel->clearSelection();
    if (last == 0) last = std::max(calls().zelGetPlayingIndex(), -1) + 1;
    result = last + 1;
  });
  return result;
}

void ctlPlaylist::AddToPlaylist(const QString& fName, const QString& tSinger, int16_t tkey, int32_t insPos) {
  PlaylistCalls& c = calls();
  bool wasEmpty = false;
  int32_t playRow = 0, added = 0;
  trapped("AddToPlaylist", [&] {
    wasEmpty = !listHasRows();
    playRow = std::max(c.zelGetPlayingIndex(), -1) + 1;
  });
  trapped("AddToPlaylist", [&] {
    const int32_t count = rowCount();
    if (insPos == 0) insPos = playRow + 1;
    else if (insPos == -1) insPos = count + 1;
    insPos = std::clamp(insPos, 1, count + 1);
  });
  trapped("AddToPlaylist", [&] {
    // What the store gained is what was added: one song, or a list file's entries.
    const int32_t before = c.queGetCount(2);
    c.queAddSong(2, fName, tSinger, tkey, insPos - 1);
    added = std::max(c.queGetCount(2) - before, 0);
  });
  if (added > 0 && !addSavePending) {
    addSavePending = true;
    // A caller that never ends its batch still gets the list written, once.
    QTimer::singleShot(0, this, [this] { saveAdded(); });
  }
  trapped("AddToPlaylist", [&] {
    QItemSelectionModel* sel = lstPlaylist->selectionModel();
    for (int32_t i = 0; i < added; ++i) {
      const int32_t at = insPos - 1 + i;
      lstPlaylist->cells()->insertRow(at, {QStringLiteral("PD") + m::ItemPadding, QStringLiteral("PT")});
      if (sel) sel->select(lstPlaylist->cells()->index(at, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  });
  trapped("AddToPlaylist", [&] {
    if (added > 0 && playRow > 0 && playRow >= insPos) c.zelSetPlayingIndex(playRow - 1 + added);
  });
  trapped("AddToPlaylist", [&] {
    for (int32_t i = 0; i < added; ++i) UpdateOneIcon(insPos + i, 1);
  });
  trapped("AddToPlaylist", [&] {
    if (wasEmpty && added > 0) SetCI(c.queGetPlayable(2, -1, 0, 0));
  });
}

void ctlPlaylist::saveAdded() {
  if (!addSavePending) return;
  addSavePending = false;
  calls().queSave(2);
}

void ctlPlaylist::AddDone() {
  trapped("AddDone", [&] {
    addSavePending = false;
    calls().queSave(2);
  });
  trapped("AddDone", [&] {
    const auto rows = lstPlaylist->selectionModel() ? lstPlaylist->selectionModel()->selectedRows() : QModelIndexList();
    int32_t first = 0;
    for (const QModelIndex& i : rows)
      if (first == 0 || i.row() + 1 < first) first = i.row() + 1;
    if (first == 0) return;
    lstPlaylist->selectionModel()->setCurrentIndex(lstPlaylist->cells()->index(first - 1, 0),
                                                   QItemSelectionModel::NoUpdate);
    scrollToRow(first);
    lstPlaylist_ItemClick(first);
  });
  trapped("AddDone", [&] { lstPlaylist->viewport()->update(); });
}

}  // namespace zel::app
