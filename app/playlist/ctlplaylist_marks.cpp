// The entries' marks: stop after, skip, a deck line or the outside app to start when the entry
// ends; the line menu, and the small icon that shows each row's mark.
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <exception>

#include "app/lines/deckmenus.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace {

// Gives this file's methods the same short way to the engine and queue calls.
PlaylistCalls& calls() { return playlistCalls(); }

// Trigger values share one number: 0 is none, 1 to 17 name a deck, and this one is the outside
// app. It has to stay above the deck range.
constexpr int32_t kExternalApp = 99;
// Matches the deck entries 0 to 16 that buildTriggerMenu() creates; raising it alone would make
// mnuTrackTrigger_Click() count decks that have no entry.
constexpr int32_t kMaxDeckItems = 17;

// Paints one 16 by 16 mark on black. The image numbers are the ones iconOf() returns.
QIcon drawIcon(int image) {
  QPixmap px(16, 16);
  px.fill(Qt::black);
  QPainter g(&px);
  g.setRenderHint(QPainter::Antialiasing);
  auto downArrow = [&](QColor c) {
    g.setPen(Qt::NoPen);
    g.setBrush(c);
    g.drawRect(6, 2, 4, 6);
    const QPointF head[] = {{2, 8}, {14, 8}, {8, 14}};
    g.drawPolygon(head, 3);
  };
  switch (image) {
    case 1:  // stop after
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(210, 20, 20));
      g.drawEllipse(QRectF(1, 1, 14, 14));
      g.setBrush(Qt::white);
      g.drawRect(4, 7, 8, 2);
      break;
    // Blue arrow: the entry is skipped.
    case 2:
      downArrow(QColor(40, 110, 240));
      break;
    // Grey arrow: the entry has flag 4.
    case 3:
      downArrow(QColor(90, 90, 90));
      break;
    case 4: {  // a deck line
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(240, 210, 30));
      g.drawRect(2, 6, 6, 4);
      const QPointF head[] = {{8, 2}, {8, 14}, {14, 8}};
      g.drawPolygon(head, 3);
      break;
    }
    case 5:  // the outside app: a small window
      g.setPen(QColor(200, 200, 200));
      g.setBrush(QColor(30, 30, 30));
      g.drawRect(QRectF(1.5, 2.5, 13, 11));
      g.fillRect(QRectF(2, 3, 12, 3), QColor(60, 120, 220));
      break;
    // Image 6 lands here and stays a plain black square, which means no mark.
    default:
      break;
  }
  // The painter has to let go of the pixmap before the icon is made from it.
  g.end();
  return QIcon(px);
}

}  // namespace

// Needs mnuWTT and mnuTrackTrig20, which buildMenus() creates first. Entries 0 to 16 are decks, 17
// and 19 separators, 18 "No Trigger" and 20 "Cancel"; mnuTrackTrig_Click() relies on these
// positions.
void ctlPlaylist::buildTriggerMenu() {
  // The icons are drawn once and then shared by the rows. rowIcon() recognises them by their cache
  // key, so a freshly drawn copy would not be matched.
  for (int k = 1; k <= 6; ++k) ilPlaylist[static_cast<size_t>(k)] = drawIcon(k);
  for (int k = 0; k < 21; ++k) {
    QAction* a = nullptr;
    if (k == 17 || k == 19) {
      a = mnuWTT->addSeparator();
    } else if (k == 20) {
      a = mnuTrackTrig20;
      a->setText(QStringLiteral("Cancel"));
      mnuWTT->addAction(a);
    } else {
      a = mnuWTT->addAction(k == 0 ? QStringLiteral("placeholder") : k == 18 ? QStringLiteral("No Trigger") : QString());
      if (k <= 16) a->setCheckable(true);
    }
    a->setObjectName(QStringLiteral("mnuTrackTrig_%1").arg(k));
    connect(a, &QAction::triggered, this, [this, k] { mnuTrackTrig_Click(k); });
    mnuTrackTrig[static_cast<size_t>(k)] = a;
  }
}

// Picks the image for a 1-based row; the first rule that fits wins. Flags 5 give image 3, because
// bit 4 is tested before bit 1. While shuffle is on, stop after and triggers show no mark, but
// skip still does.
int32_t ctlPlaylist::iconOf(int32_t index) {
  PlaylistCalls& c = calls();
  const int32_t flags = c.queGetFlags(2, index - 1);
  // A negative result would have the tested bits set, so it is treated as no flags.
  const int32_t f = flags < 0 ? 0 : flags;
  if (f & 4) return 3;
  if (f & 2) return 2;
  if (shuffleOn == 1) return 6;
  if (f & 1) return 1;
  const int32_t t = c.queGetTrigger(2, index - 1);
  if (t == kExternalApp) return 5;
  if (t < 1) return 6;
  return 4;
}

// Finds out which image a row shows now by comparing cache keys, which copies of one QIcon share.
// 0 means the row does not exist or has none of the six.
int32_t ctlPlaylist::rowIcon(int32_t row) const {
  if (row < 1 || row > rowCount()) return 0;
  const qint64 key = lstPlaylist->cells()->rowIcon(row - 1).cacheKey();
  for (int k = 1; k <= 6; ++k)
    if (ilPlaylist[static_cast<size_t>(k)].cacheKey() == key) return k;
  return 0;
}

void ctlPlaylist::UpdateOneIcon(int32_t index, int32_t noRefresh) {
  if (index < 1 || index > rowCount()) return;
  const int32_t image = iconOf(index);
  // Leaves the row untouched when the right mark is already there, which saves needless model
  // changes.
  if (rowIcon(index) == image) return;
  lstPlaylist->cells()->setRowIcon(index - 1, ilPlaylist[static_cast<size_t>(image)]);
  if (noRefresh == 0) lstPlaylist->viewport()->update();
}

// Row 0 stands for the whole list: the rows are then updated without a repaint of their own, and
// one repaint follows.
void ctlPlaylist::UpdateIcon(int32_t index) {
  if (index != 0) return UpdateOneIcon(index, 0);
  for (int32_t n = 1; n <= rowCount(); ++n) UpdateOneIcon(n, 1);
  lstPlaylist->viewport()->update();
}

namespace {

// Runs every step; a failing one is skipped.
template <class... F>
void eachStep(F&&... f) {
  // The fold over the comma operator keeps the order of the arguments, so a later step can use
  // what an earlier one stored.
  auto one = [](auto&& g) {
    try {
      g();
    } catch (const std::exception&) {
    }
  };
  (one(f), ...);
}

}  // namespace

// Switches stop after on or off. Switching it on removes skip, and the trigger is cleared either
// way, so an entry has one kind of mark at a time. Flags 2 become 1, flags 1 become 0, and flags 5
// become 4.
void ctlPlaylist::mnuStopAfter_Click() {
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  int32_t f = 0;
  eachStep([&] { f = c.queGetFlags(2, i - 1); }, [&] { f = (f & 1) ? (f & ~1) : ((f | 1) & ~2); },
           [&] { c.queSetFlags(2, i - 1, f); }, [&] { c.queSetTrigger(2, i - 1, 0); }, [&] { UpdateIcon(i); },
           [&] { c.queShowPlaylistInfo(i - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height()); });
}

// The mirror image of mnuStopAfter_Click(): flags 1 become 2, and flags 2 become 0.
void ctlPlaylist::mnuSkipTrack_Click() {
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  int32_t f = 0;
  eachStep([&] { f = c.queGetFlags(2, i - 1); }, [&] { f = (f & 2) ? (f & ~2) : ((f | 2) & ~1); },
           [&] { c.queSetFlags(2, i - 1, f); }, [&] { c.queSetTrigger(2, i - 1, 0); }, [&] { UpdateIcon(i); },
           [&] { c.queShowPlaylistInfo(i - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height()); });
}

void ctlPlaylist::mnuPlayNormal_Click() {
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  // Clears stop after and skip but keeps bit 4, so flags 5 become 4.
  c.queSetFlags(2, i - 1, c.queGetFlags(2, i - 1) & 0xFC);
  c.queSetTrigger(2, i - 1, 0);
  UpdateIcon(i);
  c.queShowPlaylistInfo(i - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height());
}

// Prepares the line menu for the selected entry, then has it opened a moment later by the timer.
void ctlPlaylist::mnuTrackTrigger_Click() {
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  const int32_t t = c.queGetTrigger(2, i - 1);
  const int32_t lines = std::min(c.deckCount(), kMaxDeckItems);
  // Entries count from 0 and triggers from 1. With six decks, entries 0 to 5 show as players 1 to
  // 6 and the rest are hidden; trigger 3 puts the check on entry 2.
  for (int32_t k = 0; k <= 16; ++k) {
    QAction* a = mnuTrackTrig[static_cast<size_t>(k)];
    a->setVisible(k < lines);
    if (k >= lines) continue;
    a->setText(QStringLiteral("Trigger Player #") + QString::number(k + 1));
    const bool on = c.deckTriggerable(k);
    a->setEnabled(on);
    a->setChecked(on && t == k + 1);
  }
  startTriggerPopup(triggerPopupTag);
}

void ctlPlaylist::mnuTrackTrig_Click(int index) {
  // "No Trigger" also removes stop after and skip, since it runs the whole "Play Normal" command.
  if (index == 18) return mnuPlayNormal_Click();
  if (index < 0 || index > 16) return;
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  try {
    const int32_t f = c.queGetFlags(2, i - 1);
    // An entry with this flag keeps no trigger, whichever deck was picked.
    if (f & 4) {
      c.queSetTrigger(2, i - 1, 0);
    } else {
      const int32_t t = c.queGetTrigger(2, i - 1);
      // Picking the deck that is already set removes it: entry 2 turns trigger 3 into 0, and
      // trigger 5 into 3.
      c.queSetTrigger(2, i - 1, t != 0 && t == index + 1 ? 0 : index + 1);
      // A trigger replaces stop after and skip, just as those two clear the trigger.
      c.queSetFlags(2, i - 1, f & 0xFC);
    }
    UpdateIcon(i);
    c.queShowPlaylistInfo(i - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height());
  } catch (const std::exception& e) {
    log(QStringLiteral("mnuTrackTrig_Click - ") + QString::fromUtf8(e.what()));
  }
}

// Follows the same rules as a deck trigger, with the outside app's number in place of the deck's:
// a second click removes it.
void ctlPlaylist::mnuTriggerExt_Click() {
  const int32_t i = selectedRow();
  if (i == 0) return;
  PlaylistCalls& c = calls();
  const int32_t f = c.queGetFlags(2, i - 1);
  if (f & 4) {
    c.queSetTrigger(2, i - 1, 0);
  } else {
    c.queSetTrigger(2, i - 1, c.queGetTrigger(2, i - 1) == kExternalApp ? 0 : kExternalApp);
    c.queSetFlags(2, i - 1, f & 0xFC);
  }
  UpdateIcon(i);
  c.queShowPlaylistInfo(i - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height());
}

}  // namespace zel::app
