// Opening the selected entry on a deck, and Remove on Use: the deck hands back only after its
// open succeeded, and only the entry that was handed over leaves its list.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <stdexcept>

#include "app/panel/ctlsearch.h"
#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

DeckLine* mainWindowDeck(int32_t index) {
  frmMain* f = frmMain::instance();
  return f ? f->deck(index) : nullptr;
}

}  // namespace

void ctlSearch::rebuildOpenInMenu() {
  nmOpenIn->clear();
  nmOpenInItems.clear();
  const int32_t decks = m::Panels.deckCount ? m::Panels.deckCount() : 0;
  for (int32_t i = 0; i < decks; ++i) {
    QAction* a = nmOpenIn->addAction(QStringLiteral("Player Line #%1").arg(i + 1));
    a->setObjectName(QStringLiteral("nmOpenIn_%1").arg(i));
    connect(a, &QAction::triggered, this, [this, i] { nmOpenIn_Click(i); });
    nmOpenInItems.push_back(a);
  }
}

void ctlSearch::cmdOpenInPlayer_Click() {
  rebuildOpenInMenu();
  if (popupMenu) popupMenu(nmOpenIn);
}

void ctlSearch::noteUsedEntry(int32_t list, int32_t index, const QString& path) {
  usedEntry = UsedEntry{list, index, path};
}

void ctlSearch::nmOpenIn_Click(int32_t Index) {
  auto trap = [](int line, const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("nmOpenIn_Click Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(" Line: ") +
                 QString::number(line));
    }
  };
  int32_t startNow = 0;
  if (Index == -1) {
    startNow = 1;
    Index = 0;
  }
  DeckLine* deck = deckLine ? deckLine(Index) : mainWindowDeck(Index);
  if (!deck) return;

  // A deck that only cues in the headphones does not count as playing.
  if (deck->AreYouPlaying() > 0) {
    const QString n = QString::number(Index + 1);
    const QString text = QStringLiteral("This will stop the Track currently playing in Player Line #") + n +
                         QStringLiteral(" AND immediately start playing the new Track!\r\n\r\nDo you wish to continue?");
    const QByteArray caption = (QStringLiteral("Take Over Player Line #") + n).toUtf8();
    const QByteArray heading = (QStringLiteral("Take Over Line #") + n).toUtf8();
    if (zelMessage(FormHandle::of(window()), text.toUtf8().constData(), caption.constData(), 1, heading.constData(),
                   "Take Over Playing File", 1, "Use Caution when Checking the \"Don't Ask\" Box here...", 0) != 1)
      return;
    startNow = 1;
  }

  trap(3, [&] { preStop(); });
  trap(4, [&] {
    if (stopPlaylistPreview && m::Options.PlaylistPlayerShown == 1) stopPlaylistPreview();
  });

  QString path;
  usedEntry = UsedEntry{};
  trap(5, [&] {
    const int32_t tab = currentTab();
    switch (tab) {
      case 0: {
        m::ClearCurrentSinger();
        path = selectedEntryPath(0, nullptr);
        break;
      }
      case 1:
      case 3: {
        const int32_t list = tab == 1 ? 0 : 1;
        const int32_t row = selectedRow(list == 0 ? lstQueue : lstRequests);
        if (row < 0) return;
        if (list == 0) m::QueueSourceCount = 1;
        else m::RequestSourceCount = 1;
        m::LoadSingerFromQueue(list, row);
        // A message without a song opens nothing.
        if (queIsFile(list, row) == 1) path = readQueueEntry(list, row).path;
        if (!path.isEmpty()) noteUsedEntry(list, row, path);
        break;
      }
      case 2: {
        const int32_t singer = selectedRow(lstSingers), song = selectedRow(lstSongs);
        if (singer < 0 || song < 0 || song >= static_cast<int32_t>(songRowNumbers.size())) return;
        const int32_t number = songRowNumbers[static_cast<size_t>(song)] - 1;
        path = selectedEntryPath(2, nullptr);
        m::LoadSingerFromStore(singer, number);
        break;
      }
      default:
        break;
    }
  });

  if (path.isEmpty()) {
    // No later open on a deck may remove an entry in this one's name.
    m::QueueSourceCount = 0;
    m::RequestSourceCount = 0;
    m::ClearCurrentSinger();
    usedEntry = UsedEntry{};
    return;
  }
  int32_t opened = 0;
  trap(7, [&] { deck->setDoStart(startNow); });
  trap(8, [&] { opened = deck->OpenFile(path); });
  usedEntry = UsedEntry{};
  // A failed open leaves the deck empty: it must not start the next file it is given.
  trap(9, [&] {
    if (startNow == 1 && opened == 1) deck->setDoStart(1);
  });
}

namespace {

// Remove on Use for list 0 or 1: the handed-over entry goes when it is still that file; the
// selection stays on its entry, or moves to the one that followed the removed one.
bool removeHandedOver(ctlSearch& p, int32_t list) {
  const ctlSearch::UsedEntry used = p.usedEntry;
  if (used.list != list || used.index < 0) return false;
  p.usedEntry = ctlSearch::UsedEntry{};
  widgets::EngineListView* view = list == 0 ? p.lstQueue : p.lstRequests;
  if (used.index >= view->cells()->rowCount() || queIsFile(list, used.index) != 1 ||
      ctlSearch::readQueueEntry(list, used.index).path != used.path)
    return false;
  p.preStop();
  int current = ctlSearch::selectedRow(view);
  queDeleteSong(list, used.index);
  queSave(list);
  view->cells()->removeRowAt(used.index);
  if (current > used.index) --current;
  const int left = view->cells()->rowCount();
  if (current >= left) current = left - 1;
  if (current >= 0)
    view->selectionModel()->setCurrentIndex(view->cells()->index(current, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

}  // namespace

void ctlSearch::RemoveSelectedQueue() {
  if (removeHandedOver(*this, 0)) UpdateList(1);
}

void ctlSearch::RemoveSelectedRequest() { removeHandedOver(*this, 1); }

}  // namespace zel::app
