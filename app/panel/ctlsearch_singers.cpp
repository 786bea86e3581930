// The "Saved Singers" tab: the singers list, the selected singer's songs, their status line and
// the commands on both. Rows map to the singers store: a singers row is its store index, a song
// row carries its song index (songRowNumbers), since a filtered list is not store order.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/panelrules.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Reads one singer's name, blanks trimmed, and passes the pin and the store's answer on through
// the optional pointers. The buffer is one unit longer than the view taken from it and starts
// zeroed. A negative answer means the name must not be used, so LoadSingers checks it for each
// row.
QString singerName(int32_t singer, int32_t* pinned = nullptr, int32_t* answer = nullptr) {
  char16_t name[kZelSingerNameUnits + 1] = {};
  int32_t pin = 0;
  const int32_t r = sngGetSinger(singer, name, &pin, 0);
  if (pinned) *pinned = pin;
  if (answer) *answer = r;
  QString s = QString::fromStdU16String(std::u16string(plat::u16view(name, kZelSingerNameUnits)));
  s = m::TrimBlanks(s);
  return s;
}

}  // namespace

QString ctlSearch::singerPicturePath(int32_t singer) {
  // The store names the thumbnail only into a buffer that already holds text: 260 blanks.
  char16_t path[kZelPicturePathUnits + 1] = {};
  std::fill(path, path + kZelPicturePathUnits, u' ');
  // A refused picture gives an empty path, which ShowSingerSongs turns into a cleared thumbnail.
  if (sngLoadPic(singer, 0, path) < 0) return {};
  return m::TrimBlanks(QString::fromStdU16String(std::u16string(plat::u16view(path, kZelPicturePathUnits))));
}

// Formats seconds as m:ss, and as h:mm:ss from one hour on. 125 gives 2:05, and 3725 gives
// 1:02:05. A negative length counts as zero, so a failed lookup shows 0:00.
QString ctlSearch::SongDuration(int32_t l) {
  if (l < 0) l = 0;
  auto two = [](int32_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (l >= 3600) return QString::number((l / 3600) % 10) + u':' + two((l / 60) % 60) + u':' + two(l % 60);
  return QString::number((l / 60) % 60) + u':' + two(l % 60);
}

// Gives the current row only if it is also selected, since Qt keeps the two apart and a row can be
// current without being selected. A null list, an empty list or no such row gives -1, which
// callers must test before using the row as a store index.
int32_t ctlSearch::selectedRow(const widgets::EngineListView* list) {
  if (!list || list->cells()->rowCount() == 0) return -1;
  const QModelIndex i = list->currentIndex();
  if (!i.isValid() || !list->selectionModel()->isRowSelected(i.row(), {})) return -1;
  return i.row();
}

QString ctlSearch::songsContextText() const {
  const QString f = txtSearchSaved->toPlainText();
  if (f.isEmpty()) return QStringLiteral("Songs for This Singer");
  return QStringLiteral("Results Matching \"") + f + u'"';
}

// --- filling the singers list ---

void ctlSearch::LoadSingers() {
  trapStep("LoadSingers", 1, [&] {
    // The singer is remembered by name, because the sort below can give the same singer another
    // index. If no row is selected, the current row's name serves instead.
    const int32_t prev = selectedRow(lstSingers) >= 0 ? selectedRow(lstSingers) : lstSingers->currentIndex().row();
    const QString previous = prev >= 0 && prev < lstSingers->cells()->rowCount()
                                 ? lstSingers->cells()->cellText(prev, 0)
                                 : QString();
    // Sort before counting and reading, so that the row numbers filled in below equal the store's
    // indexes.
    sngSortSingers();
    const int32_t count = std::max(0, sngGetSingerCount());
    // Read every row first: while the store repairs paths it answers -1, and nameless rows that
    // still map to store indexes could be renamed or deleted. The old rows stay, disabled.
    QStringList names;
    std::vector<int32_t> pins;
    for (int32_t i = 0; i < count; ++i) {
      int32_t pin = 0, answer = 0;
      names << singerName(i, &pin, &answer);
      // Kept as exactly 0 or 1, because the pin command toggles with 1 - value and the menu
      // compares with 1.
      pins.push_back(pin ? 1 : 0);
      if (answer < 0) {
        singersStoreBusy = true;
        lstSingers->setEnabled(false);
        lstSongs->setEnabled(false);
        // The timer calls LoadSingers again once the store answers. The members holding the old
        // rows and pins are still untouched at this point.
        if (!tmrSingersBusy.isActive()) tmrSingersBusy.start();
        return;
      }
    }
    singersStoreBusy = false;
    tmrSingersBusy.stop();
    lstSingers->setEnabled(true);
    // Selection changes are wired to lstSingers_ItemClick, which would clear the songs' filter and
    // load songs while the list is half filled. With the signals blocked, the songs are shown by a
    // direct call and the viewport is updated by hand below.
    const QSignalBlocker block(lstSingers->selectionModel());
    lstSingers->cells()->clear();
    lstSongs->cells()->clear();
    songRowNumbers.clear();
    songMissing.clear();
    // Holds the shown row plus one, so 0 means that no singer's songs are shown.
    shownSingerRow = 0;
    singerPinned = pins;
    for (const QString& n : names) lstSingers->cells()->addRow({n});
    if (!names.isEmpty()) {
      // Exact first; then regardless of case, so a respelling elsewhere keeps the same singer.
      int32_t pick = 0;
      if (!previous.isEmpty()) {
        int32_t exact = -1, folded = -1;
        for (int32_t i = 0; i < names.size(); ++i) {
          if (exact < 0 && names[i] == previous) exact = i;
          if (folded < 0 && names[i].compare(previous, Qt::CaseInsensitive) == 0) folded = i;
        }
        // With "ann" remembered and the rows "Ann", "ann", exact is 1 and folded is 0, so row 1 is
        // picked. With "Ann" alone, folded picks row 0. A name that is gone falls back to the
        // first row.
        pick = exact >= 0 ? exact : folded >= 0 ? folded : 0;
      }
      const QModelIndex idx = lstSingers->cells()->index(pick, 0);
      lstSingers->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      ShowSingerSongs(1);
      lstSingers->scrollTo(idx);
      cmdSingerProp->setEnabled(true);
    } else {
      ShowSingerSongs(0);
      cmdSingerProp->setEnabled(false);
      // With -1 the properties command and the thumbnail's double click do nothing but log.
      m::SelectedSingerIndex = -1;
    }
    lstSingers->viewport()->update();
    UpdateButtons();
  });
}

// Takes a store index. An empty list is loaded whole; otherwise the songs are rebuilt only if that
// singer is the current row on tab 2. The rebuild is forced, because the row number has not
// changed although its songs may have.
void ctlSearch::updateSingersIfVisible(int32_t singer) {
  if (lstSingers->cells()->rowCount() == 0) {
    LoadSingers();
    return;
  }
  if (currentTab() == 2 && lstSingers->currentIndex().isValid() && lstSingers->currentIndex().row() == singer)
    ShowSingerSongs(1);
}

// --- the selected singer's songs ---

void ctlSearch::ShowSingerSongs(int32_t force) {
  trapStep("ShowSingerSongs", 0, [&] {
    // This step comes before the early return for an unchanged row, so the web picture mark is
    // refreshed on each call.
    const int32_t row = selectedRow(lstSingers);
    Shape1->setVisible(row >= 0 && m::WebPictureExists(lstSingers->cells()->cellText(row, 0)) != 0);
  });
  trapStep("ShowSingerSongs", 1, [&] {
    if (lstSingers->cells()->rowCount() == 0) {
      pThumbnail->setPixmap(QPixmap(singerPicturePath(0)));
      txtSearchSaved->hide();
      shSearch->hide();
      ShowSingerStatus();
      return;
    }
    const int32_t row = selectedRow(lstSingers);
    // Rows without a selection leave the previous songs and thumbnail as they are.
    if (row < 0) return;
    ShowSingerStatus();
    // A plain click on the singer already shown stops here with only the status renewed. Callers
    // that changed the songs, their order or the filter must pass a nonzero force.
    if (row + 1 == shownSingerRow && !force) return;
    shownSingerRow = row + 1;
    const int32_t s = row;
    const int32_t count = std::max(0, sngLoadSingerSongs(s, 0));
    // The store starts each run with its own order: the first singer with songs hands it the
    // stored one, which later loads then keep.
    if (!songsOrderGiven && count > 0 && sngSortSongs(s, songsSortKey, songsSortOrder) >= 0) songsOrderGiven = true;
    cmdFixPaths->hide();

    // The label has no buddy, so an ampersand shows as it is.
    lSingerLabel->setText(lstSingers->cells()->cellText(row, 0) + QStringLiteral("'s Songs:"));
    // The label needs its new width before the filter box is placed beside it. With a list 400
    // wide and a label 120 wide, the box gets 400 - 120 - 9 = 271.
    lSingerLabel->adjustSize();
    txtSearchSaved->setGeometry(lSingerLabel->x() + lSingerLabel->width() + 4, txtSearchSaved->y(),
                                std::max(0, lstSongs->width() - lSingerLabel->width() - 9), 14);
    txtSearchSaved->show();
    // The frame stands one pixel outside the box on each side, hence the 2 added to both sizes.
    shSearch->setGeometry(txtSearchSaved->x() - 1, txtSearchSaved->y() - 1, txtSearchSaved->width() + 2,
                          txtSearchSaved->height() + 2);
    shSearch->show();

    const QString pic = singerPicturePath(s);
    if (!pic.isEmpty()) {
      pThumbnail->setPixmap(QPixmap(pic));
    } else {
      pThumbnail->clear();
    }

    const QString filter = txtSearchSaved->toPlainText();
    lstSongs->setUpdatesEnabled(false);
    lstSongs->cells()->clear();
    songRowNumbers.clear();
    songMissing.clear();
    for (int32_t n = 0; n < count; ++n) {
      char16_t path[261] = {};
      int32_t type = 0;
      int16_t key = 0;
      const int32_t answer = sngGetSong(s, n, path, nullptr, &type, &key);
      const bool missing = answer == 2;
      if (!filter.isEmpty()) {
        QString p = QString::fromStdU16String(std::u16string(plat::u16view(path, 260)));
        p = m::TrimBlanks(p);
        // A song that fails the filter is skipped before any row or vector entry is added, so
        // rows, songRowNumbers and songMissing stay parallel. If only songs 1 and 3 match,
        // songRowNumbers holds 2 and 4, and row 1 leads back to song 4 - 1 = 3.
        if (!p.contains(filter, Qt::CaseInsensitive)) continue;
      }
      char16_t added[kZelDateTextUnits] = {}, sung[kZelDateTextUnits] = {};
      int32_t times = 0;
      const int32_t length = sngGetLastPerformed(s, n, added, sung, &times);
      const QString tag = QStringLiteral("SI: %1 SN: %2").arg(s).arg(n) + m::ItemPadding;
      if (missing) {
        // A missing file keeps its row, so it can be selected and removed, but shows no details.
        lstSongs->cells()->addRow({tag, {}, {}, {}, {}, {}});
      } else {
        QString a = QString::fromStdU16String(std::u16string(plat::u16view(added, kZelDateTextUnits)));
        QString l = QString::fromStdU16String(std::u16string(plat::u16view(sung, kZelDateTextUnits)));
        a = m::TrimBlanks(a);
        l = m::TrimBlanks(l);
        // The key sits in cell 2, where lstSongs_KeyDown reads and writes it.
        lstSongs->cells()->addRow(
            {tag, SongDuration(length), QString::number(key), a, l, QString::number(times)},
            typeIcons_[static_cast<size_t>(panel::TypeToIcon(type))]);
      }
      // Stored counting from one; each reader subtracts 1 before asking the store.
      songRowNumbers.push_back(n + 1);
      songMissing.push_back(missing ? 1 : 0);
    }
    if (lstSongs->cells()->rowCount() == 0) {
      cmdFixPaths->hide();
      UpdateButtons();
    }
    lstSongs->setUpdatesEnabled(true);
    const bool any = lstSongs->cells()->rowCount() > 0;
    // This also enables the songs again after LoadSingers disabled them for a busy store.
    if (lstSongs->isEnabled() != any) lstSongs->setEnabled(any);
    lstSongs->viewport()->update();
  });
}

void ctlSearch::ShowSingerStatus() {
  drawStatus(lStatusS, {}, 0xFFFFFF);
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) return;
  // Called without buffers, sngGetSinger is used for its answer alone, the singer's number of
  // songs. One gives "1 Song", none gives "0 Songs".
  const int32_t n = std::max(0, sngGetSinger(row, nullptr, nullptr, 0));
  const QString text = QString::number(n) + QStringLiteral(" Song") + (n == 1 ? QString() : QStringLiteral("s")) +
                       QStringLiteral(" - Singer First Added: ") + m::FormatUnixTime(sngGetSingerDate(row));
  drawStatus(lStatusS, text, 0xEEEEEE, lstSingers->cells()->cellText(row, 0));
}

// --- the singers list's handling ---

void ctlSearch::lstSingers_ItemClick() {
  // Clearing the text fires txtSearchSaved_Change, which already loads the selected singer's songs
  // unfiltered. The unforced ShowSingerSongs at the end then finds the row shown and renews only
  // the status.
  if (!txtSearchSaved->toPlainText().isEmpty()) txtSearchSaved->setPlainText({});
  const int32_t row = selectedRow(lstSingers);
  if (row < 0) {
    ShowSingerStatus();
    return;
  }
  if (currentTab() == 2) m::SelectedSingerIndex = row;
  ShowSingerSongs(0);
}

// --- the songs' filter ---

void ctlSearch::txtSearchSaved_Change() {
  if (selectedRow(lstSingers) < 0) return;
  const bool filtered = !txtSearchSaved->toPlainText().isEmpty();
  zelInitListDnD(lstSongs->handle(), 1, filtered ? 1 : 0);
  ShowSingerSongs(1);
  // The point lies outside the list, so the handler takes its empty-area path: singer status
  // shown, repair button hidden, no current song left over from the old rows.
  lstSongs_MouseDown(Qt::LeftButton, QPoint(-1000, -1000));
}

void ctlSearch::txtSearchSaved_KeyDown(int key) {
  if (key == Qt::Key_Escape && !txtSearchSaved->toPlainText().isEmpty()) txtSearchSaved->setPlainText({});
}

}  // namespace zel::app
