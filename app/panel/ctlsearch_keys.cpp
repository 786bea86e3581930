// The key adjustment of the selected entry and showing its file in the file manager.
#include <QAction>
#include <QDir>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

void ctlSearch::nmSetKey_Click(int Index) {
  if (Index < 0 || Index > 10) return;
  const int32_t key = 5 - Index;
  switch (currentTab()) {
    case 1:
    case 3: {
      const int32_t list = currentTab() == 1 ? 0 : 1;
      widgets::EngineListView* view = list == 0 ? lstQueue : lstRequests;
      const int32_t row = selectedRow(view);
      if (row < 0) return;
      queEditSong(list, row, nullptr, nullptr, nullptr, key, 0);
      queSave(list);
      view->viewport()->update();
      break;
    }
    case 2: {
      const int32_t singer = selectedRow(lstSingers), song = selectedRow(lstSongs);
      if (singer < 0 || song < 0 || song >= static_cast<int32_t>(songRowNumbers.size())) return;
      sngSetSingerKey(singer, songRowNumbers[static_cast<size_t>(song)] - 1, key);
      lstSongs->viewport()->update();
      break;
    }
    default:
      break;
  }
}

void ctlSearch::nmOpenFolder_Click() {
  const int32_t tab = currentTab();
  widgets::EngineListView* lists[4] = {lstSearch, lstQueue, lstSongs, lstRequests};
  if (tab < 0 || tab > 3) return;
  widgets::EngineListView* list = lists[tab];
  if (selectedRow(list) < 0 || m::AreMultipleSelected(list, 1) != 1) return;
  const QString path = selectedEntryPath(tab, nullptr);
  // A guest's message alone ("[Message]") names no file, and no folder of ours stands in for it.
  if ((tab == 1 || tab == 3) && queIsFile(tab == 1 ? 0 : 1, selectedRow(list)) != 1) return;
  if (!QDir::isAbsolutePath(path)) return;
  // The path goes to the file manager as it stands, never through a command line.
  if (showInFolder) showInFolder(path);
}

void ctlSearch::cmdOpenInFolder_Click() {
  if (currentTab() != 0) return;
  nmOpenFolder_Click();
}

}  // namespace zel::app
