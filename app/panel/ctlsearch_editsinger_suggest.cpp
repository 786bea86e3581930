// The saved singers offered under the inline singer-name editor: those whose names hold the typed
// text, with their song counts and thumbnails, made again only when the matches change.
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

// The typed text is trimmed and then looked for anywhere in the name, ignoring case, so " ann "
// finds "Joanna". Blank text and the placeholder "unknown singer" set no filter, and every singer
// then matches.
bool ctlSearch::singerSuggestionMatches(const QString& name, const QString& typed) {
  const QString t = m::TrimBlanks(typed);
  if (t.isEmpty() || t.compare(QStringLiteral("unknown singer"), Qt::CaseInsensitive) == 0) return true;
  return name.contains(t, Qt::CaseInsensitive);
}

// For the name "Ann", a count of 1 gives "Ann  (1 Saved Song)", while 0 and 2 both take the
// plural. Since the count is part of the text, the row keeps its plain name separately under
// Qt::UserRole.
QString ctlSearch::singerSuggestionText(const QString& name, int32_t songs) {
  return name + QStringLiteral("  (") + QString::number(songs) + QStringLiteral(" Saved Song") +
         (songs == 1 ? QString() : QStringLiteral("s")) + u')';
}

namespace {

// Stands in for a singer without a picture when the store's stock thumbnail cannot be read.
QIcon noPicture() {
  // Built at the first call rather than at load time, because a QPixmap needs the application
  // object to exist.
  static const QIcon icon = [] {
    QPixmap pm(68, 50);
    pm.fill(QColor(0xC0, 0xC0, 0xC0));
    return QIcon(pm);
  }();
  return icon;
}

}  // namespace

QIcon ctlSearch::suggestionPicture(int32_t singer) {
  // The store names the stock thumbnail for a singer without a picture.
  const QString path = singerPicturePath(singer);
  if (path.isEmpty()) return noPicture();
  const QFileInfo info(path);
  // A missing file gets the stamp -1, so its cached entry stays good while the file is absent and
  // is replaced once the file appears.
  const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
  auto it = thumbCache_.find(path);
  if (it != thumbCache_.end() && it->stamp == stamp) return it->icon;
  ++suggestionPictureLoads;
  QPixmap pm(path);
  // A failed load is cached too, as the grey icon; the same unreadable file is not tried again
  // until its modification time changes.
  CachedThumb c{stamp, pm.isNull() ? noPicture() : QIcon(pm)};
  thumbCache_.insert(path, c);
  return c.icon;
}

void ctlSearch::BuildSingerSuggestions() {
  if (editRow < 0) return;
  const QString typed = txtEditSinger->text();
  struct Match {
    int32_t singer, songs;
    QString name;
  };
  std::vector<Match> matches;
  trapStep("BuildSingerSuggestions", 0, [&] {
    const int32_t n = sngGetSingerCount();
    char16_t buf[kZelSingerNameUnits] = {};
    // The limit counts matches, not singers examined: the scan goes on past names that don't match
    // until enough are found.
    for (int32_t i = 0; i < n && static_cast<int>(matches.size()) < kMostSuggestions; ++i) {
      // The buffer is shared by all passes; emptying it keeps the previous singer's name from
      // being read again.
      buf[0] = 0;
      const int32_t songs = sngGetSinger(i, buf, nullptr, 0);
      if (songs < 0) continue;
      const QString name = m::TrimBlanks(QString::fromStdU16String(
          std::u16string(plat::u16view(buf, kZelSingerNameUnits))));
      if (singerSuggestionMatches(name, typed)) matches.push_back({i, songs, name});
    }
  });
  // Rows are compared by name and position. A song count that changes while the names stay the
  // same does not cause a rebuild.
  bool same = lstEditSinger->count() == static_cast<int>(matches.size());
  for (int i = 0; same && i < lstEditSinger->count(); ++i)
    same = lstEditSinger->item(i)->data(Qt::UserRole).toString() == matches[static_cast<size_t>(i)].name;
  if (same) {
    // Rows a hiding left behind show again while an edit is open.
    if (!matches.empty() && lstEditSinger->isHidden() && txtEditSinger->isVisible() &&
        m::Options.SuggestionsOnQueueAdd != 0 && editList && editList->cells()->rowCount() > 0)
      trapStep("BuildSingerSuggestions", 0, [&] { placeSuggestions(); });
    return;
  }
  ++suggestionRebuilds;
  lstEditSinger->hide();
  lstEditSinger->clear();
  // The list is already empty here, so a later call that finds matches sees a different count and
  // builds the rows.
  if (txtEditSinger->isHidden() || m::Options.SuggestionsOnQueueAdd == 0) return;
  const bool pictures = m::Options.SuggestionThumbnails == 1;
  for (const Match& s : matches) {
    trapStep("BuildSingerSuggestions", 0, [&] {
      auto* it = new QListWidgetItem(singerSuggestionText(s.name, s.songs));
      it->setData(Qt::UserRole, s.name);
      it->setForeground(Qt::black);
      if (pictures) it->setIcon(suggestionPicture(s.singer));
      lstEditSinger->addItem(it);
    });
  }
  // The list being edited decides, not the queue alone.
  if (lstEditSinger->count() > 0 && editList && editList->cells()->rowCount() > 0) {
    trapStep("BuildSingerSuggestions", 0, [&] { placeSuggestions(); });
  } else {
    lstEditSinger->clear();
    lstEditSinger->hide();
  }
}

void ctlSearch::placeSuggestions() {
  const QRect e = txtEditSinger->geometry();
  const int n = std::min(lstEditSinger->count(), 6), shown = std::min(n, 3);
  // At least 1, because sizeHintForRow can return -1 and the shrinking loop below must make
  // progress with each step.
  const int h = std::max(1, lstEditSinger->sizeHintForRow(0));
  const int inner = height();
  const int below = inner - (e.top() + e.height());
  // With a panel 400 high, an editor at 300 that is 20 high and rows of 20, there are 80 left
  // below. Three rows need 62, so the list still opens downward; its six-row height of 122 then
  // shrinks by whole rows to 62.
  const bool down = e.top() < inner / 2 || shown * h + 2 <= below;
  const int room = down ? below : e.top();
  int listHeight = n * h + 2;
  while (listHeight > room && listHeight > h) listHeight -= h;
  const int w = lstEditSinger->width();
  if (down) lstEditSinger->setGeometry(e.left(), e.top() + e.height(), w, listHeight);
  else lstEditSinger->setGeometry(e.left(), e.top() - listHeight, w, listHeight);
  lstEditSinger->show();
  lstEditSinger->raise();
  lstEditSinger->update();
}

}  // namespace zel::app
