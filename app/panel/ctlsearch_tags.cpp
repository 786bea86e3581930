// The tag editors for the selected entry's file, and its title brought up to date afterwards.
#include <QAction>
#include <stdexcept>

#include "app/mixer/tageditors.h"
#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Selects `row` alone, as the current item, and shows it.
void reselect(widgets::EngineListView* view, int row) {
  if (row < 0 || row >= view->cells()->rowCount()) return;
  const QModelIndex at = view->cells()->index(row, 0);
  view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(at);
}

}  // namespace

void ctlSearch::nmID3Tag_Click() {
  int line = 0;
  auto step = [&](int n, const std::function<void()>& f) {
    line = n;
    try {
      f();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("nmID3Tag_Click(): Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(" line#: ") +
                 QString::number(line));
    }
  };
  const QString file = m::TagEditState.fileName;
  if (file.isEmpty()) {
    nmID3Tag->setEnabled(false);
    return;
  }
  const int32_t tab = currentTab();
  // What the title refresh needs, taken before the editor runs.
  const int32_t queueRow = tab == 1 ? selectedRow(lstQueue) : tab == 3 ? selectedRow(lstRequests) : -1;
  const int32_t songRow = tab == 2 ? selectedRow(lstSongs) : -1;
  const int32_t songNumber = songRow >= 0 && songRow < static_cast<int32_t>(songRowNumbers.size())
                                 ? songRowNumbers[static_cast<size_t>(songRow)]
                                 : 0;
  step(2, [&] { preStop(); });

  auto show = [&](LineRecord* onLine) {
    return showTagEditor ? showTagEditor(window(), file, onLine, nullptr)
                         : ShowTagEditor(window(), file, onLine, nullptr);
  };
  int32_t changed = 0;
  if (IsMp4Name(file)) {
    // The display title is read and written by its editor: the preview line is not needed.
    step(3, [&] { changed = show(nullptr); });
  } else {
    step(4, [&] { m::OpenOnLine(&previewLine, file, 1, 1); });
    step(5, [&] { changed = show(&previewLine); });
    step(6, [&] { zelClose(&previewLine); });
  }
  if (changed != 1) return;

  step(7, [&] {
    switch (tab) {
      case 1:
        if (queueRow < 0) return;
        // 255 keeps the singer's key; the title comes again from the file's display title.
        queEditSong(0, queueRow, nullptr, nullptr, nullptr, 255, 2);
        queSave(0);
        UpdateList(1);
        break;
      case 2: {
        if (songNumber <= 0) return;
        ShowSingerSongs(2);
        lstSongs->selectionModel()->clearSelection();
        for (size_t r = 0; r < songRowNumbers.size(); ++r)
          if (songRowNumbers[r] == songNumber) reselect(lstSongs, static_cast<int>(r));
        break;
      }
      case 3:
        if (queueRow < 0) return;
        queEditSong(1, queueRow, nullptr, nullptr, nullptr, 255, 1);
        queSave(1);
        LoadRequests();
        lstRequests->selectionModel()->clearSelection();
        reselect(lstRequests, queueRow);
        break;
      default:
        break;
    }
  });
}

}  // namespace zel::app
