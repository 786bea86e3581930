// The main window's layout: the set of deck lines, the size limits and where every block goes.
#include <QLabel>
#include <QScrollBar>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {
// Upper bound for visible and extra lines together. Update clamps their sum to it, whatever the
// options hold.
constexpr int kMaxLines = 20;
constexpr int kMixerPlace = 179;     // the mixer's width where another block follows it
constexpr int kBandHeight = 378;     // lines and crossfader
constexpr int kPreviewMargin = 6;
constexpr int kPlaylistExtra = 609;  // the playlist player's least width with the mixer's
}  // namespace

bool frmMain::listsHidden() const { return m::SeparateWindows == 0 && m::Options.SearchPanelShown != 1; }

// Counts the visible lines only, with a sidebar at each side. Extra lines add nothing to the
// width; they are reached by scrolling inside this block.
int frmMain::linesBlockWidth() const {
  return m::Options.VisibleLines * kLineWidth + 2 * kSidebarWidth + 1;
}

// Works out positions without touching a widget, from the two stored positions, the window width W
// and the width L of the lines block. Form_Resize applies the result.
frmMain::Placement frmMain::placeBlocks(int posMain, int posPlaylist, int W, int L) {
  Placement p;
  // A mixer "in the middle" with no playlist player between: the mixer goes far right.
  if (posMain == 1 && posPlaylist == 2) posMain = 0;
  // An out-of-range setting returns with placed still unset, and the caller then leaves every
  // block where it stands.
  if (posMain < 0 || posMain > 2 || posPlaylist < 0 || posPlaylist > 2) return p;
  p.placed = true;
  p.hasPlaylist = posPlaylist != 2;
  using B = Block;
  // Each pair of settings gets its own number: main 2 with playlist 1 gives 7. The pair 1 and 2
  // was turned into 0 and 2 above, so it arrives here as 2.
  switch (posMain * 3 + posPlaylist) {
    case 0:  // lines, playlist, mixer
      p.linesLeft = 0;
      p.playlistLeft = L;
      p.playlistWidth = W - kMixerPlace - L;
      p.mixerLeft = W - kMixerWidth;
      p.raised = {B::Playlist, B::Mixer};
      break;
    case 1:  // playlist, lines, mixer
      p.playlistLeft = 0;
      p.playlistWidth = W - kMixerWidth - L;
      // The lines start one pixel inside the player's right edge, so they are raised to cover the
      // shared border.
      p.linesLeft = p.playlistWidth - 1;
      p.mixerLeft = W - kMixerWidth;
      p.raised = {B::Lines};
      break;
    case 2:  // lines, mixer
      p.linesLeft = 0;
      p.mixerLeft = L - 1;
      p.raised = {B::Mixer};
      break;
    case 3:  // lines, mixer, playlist
      p.raised = {B::Mixer};
      p.linesLeft = 0;
      p.mixerLeft = L;
      // With W 1400 and L 1000 the mixer starts at 1000 and the player at 1178. The player is 221
      // wide and ends at 1399.
      p.playlistLeft = L - 1 + kMixerPlace;
      p.playlistWidth = W - kMixerPlace - L;
      break;
    case 4:  // playlist, mixer, lines
      p.raised = {B::Mixer};
      p.playlistLeft = 0;
      p.playlistWidth = W - kMixerPlace - L;
      p.mixerLeft = p.playlistWidth - 1;
      // With W 1400 and L 1000 the player is 221 wide, the mixer starts at 220 and the lines at
      // 399. Each block overlaps the one before it by a pixel.
      p.linesLeft = p.playlistWidth + kMixerPlace - 1;
      break;
    case 6:  // mixer, lines, playlist
      p.mixerLeft = 0;
      p.linesLeft = kMixerPlace;
      p.playlistLeft = L + kMixerPlace - 1;
      p.playlistWidth = W - kMixerPlace - L;
      p.raised = {B::Mixer, B::Playlist};
      break;
    case 7:  // mixer, playlist, lines
      p.mixerLeft = 0;
      p.playlistLeft = kMixerPlace;
      p.playlistWidth = W - kMixerPlace - L;
      p.linesLeft = p.playlistWidth + kMixerPlace - 1;
      p.raised = {B::Mixer, B::Playlist};
      break;
    case 8:  // mixer, lines
      p.mixerLeft = 0;
      p.linesLeft = kMixerPlace;
      p.raised = {B::Mixer};
      break;
    default:
      p.placed = false;
      break;
  }
  return p;
}

// Only a stored 2 turns the player off. Text that is no number converts to 0 and so leaves it
// shown.
void frmMain::followPlaylistSetting() {
  const QString pos = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Interface - Pos Playlist"),
                                    QStringLiteral("0"));
  m::Options.PlaylistPlayerShown = m::TrimBlanks(pos).toInt() == 2 ? 0 : 1;
}

// Brings the window in line with the options. The order matters: the lines and the player setting
// come first, then the size limits, the window size and the layout, and last the Init of the
// lines. noLoad is handed on to the player and the lines.
void frmMain::Update(int32_t noLoad) {
  const QString prefix = QStringLiteral("frmmain.update(): ");
  ProgramOptions& o = m::Options;
  int old = deckCount();
  bool added = false;

  // The layout setting governs whether the player is shown, also when the options were just reset
  // to their defaults: the limits and the player below must not go by the default.
  step(prefix, [&] { followPlaylistSetting(); });

  // 1.
  step(prefix, [&] {
    XFader->resize(kCrossFaderWidth, kCrossFaderHeight);
    if (mixer_) mixer_->ShowLock(o.ShowLockButton == 1 ? 1 : 0);
  });
  // 2 and 3: the lines wanted; line 0 is always there.
  step(prefix, [&] {
    decks_[0].widget->resize(kLineWidth, kLineHeight);
    if (decks_[0].deck) decks_[0].deck->setNumber(0);
    old = deckCount();
    const int wanted = std::clamp(o.VisibleLines + o.ExtraLines, 1, kMaxLines);
    // An unchanged count also takes this branch, and its loop then runs zero times. With six
    // wanted, old 6 adds nothing, while old 7 goes to the other branch and removes one.
    if (old - 1 < wanted) {
      for (int i = old; i < wanted; ++i) {
        DeckSlot s = makeDeck(i);
        s.widget->hide();  // shown by the resize
        // decks_ and ctlLine must hold the same lines in the same order, so they grow and shrink
        // together.
        decks_.push_back(s);
        ctlLine.push_back(s.widget);
        added = true;
      }
    } else {
      // Lines go from the end, so the remaining ones keep their numbers.
      for (int i = old - 1; i >= wanted; --i) {
        DeckSlot s = decks_.back();
        s.widget->hide();
        if (s.deck) {
          // Caught here so that a failing CleanUp doesn't keep the line from leaving both lists
          // and being deleted.
          try {
            s.deck->CleanUp();
          } catch (const std::exception& e) {
            m::LogInfo(prefix + QString::fromUtf8(e.what()));
          }
        }
        decks_.pop_back();
        ctlLine.pop_back();
        // Deleted only after both lists have let go of it, so neither is left with a dangling
        // pointer.
        delete s.widget;
      }
    }
  });
  // 4.
  step(prefix, [&] {
    for (DeckSlot& s : decks_)
      if (s.deck) s.deck->UpdateButtons();
    if (playlist_) playlist_->UpdateButtons();
  });
  // 5.
  step(prefix, [&] {
    XFader->setVisible(o.ShowCrossfader == 1);
    pContainer->move(0, XFader->y() + XFader->height());
    pContainer->resize(width(), pContainer->height());
  });
  // 6 to 8: the limits, without the frame (the toolkit's limits are the client's).
  step(prefix, [&] {
    // This is the lines block's width plus 609 or 179. With the player on, the least width leaves
    // it 609 - 179 = 430 pixels in the orders that reserve the mixer's place.
    minX = o.VisibleLines * kLineWidth + (o.PlaylistPlayerShown == 1 ? kPlaylistExtra : kMixerPlace) +
           2 * kSidebarWidth + 1;
    // The preview adds to the least height only when it shares this window with the lists.
    const bool withPreview = m::SeparateWindows != 1 && o.SearchPanelShown == 1;
    const int preview = withPreview ? ctlKaraoke1->y() + ctlKaraoke1->height() + kPreviewMargin : 0;
    minY = preview + kBandHeight;
    if (o.ExtraLines > 0) {
      minY += kScrollBarHeight;
    } else {
      for (int i = 0; i < 2; ++i) showSidebarLook(i, 2);
    }
    // Without lists in this window the least and greatest heights are equal, so the height is
    // fixed. The width is likewise fixed at minX when there is no player to stretch.
    maxY = (m::SeparateWindows == 1 || o.SearchPanelShown != 1) ? minY : 2 * m::PrimaryMonitorHeight();
    maxX = o.PlaylistPlayerShown == 1 ? 4 * m::PrimaryMonitorWidth() : minX;
    // The lists going: the window's height with them is kept for their return.
    if (listsHidden() && isVisible() && windowState() == Qt::WindowNoState && heightWithLists == 0 &&
        height() > maxY)
      heightWithLists = height();
    // Comes after the height is kept: a lower maximum may shrink the window at once, and the old
    // height would be lost.
    applySizeLimits();
  });
  // 9.
  step(prefix, [&] {
    if (windowState() != Qt::WindowNoState) return;
    int h = std::max(height(), minY);
    if (!listsHidden() && heightWithLists > 0) {
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires.
      h = std::clamp(heightWithLists, minY, std::max(maxY, minY));
      // Zero means nothing is kept, so the next time the lists go a new height can be stored.
      heightWithLists = 0;
    }
    if (width() < minX || h != height()) resize(std::max(width(), minX), h);
  });
  // 10.
  step(prefix, [&] { pContainer->setVisible(o.SearchPanelShown == 1 && m::SeparateWindows == 0); });
  // 11.
  step(prefix, [&] {
    const bool showKaraoke =
        m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Show Karaoke"), QStringLiteral("1")) ==
        QStringLiteral("1");
    if (m::SeparateWindows == 1) {
      // A separate window is shown only while this one is visible. The Update during loading
      // therefore leaves them hidden, and the one at the layout tick can show them.
      auto follow = [this](SeparateWindow* sw, bool shown) {
        if (!sw) return;
        QWidget* w = sw->widget();
        if (shown && isVisible()) {
          if (!w->isVisible()) w->show();
        } else if (w->isVisible()) {
          w->hide();
        }
      };
      follow(separateKaraoke_, showKaraoke);
      follow(separateSearch_, o.SearchPanelShown == 1);
      ctlKaraoke1->hide();
      lPreviewScreen->hide();
      ctlSearch1->hide();
    } else {
      ctlKaraoke1->setVisible(showKaraoke);
      lPreviewScreen->setVisible(showKaraoke);
      ctlSearch1->setVisible(o.SearchPanelShown == 1);
    }
  });
  // 12.
  step(prefix, [&] {
    if (o.PlaylistPlayerShown == 1) {
      // Init runs only when the player goes from hidden to shown, so this is tested before show().
      // isHidden() reads the widget's own state, while isVisible() would also be false whenever
      // the main window is hidden.
      if (ctlPlaylist1->isHidden() && playlist_) playlist_->Init(noLoad);
      ctlPlaylist1->show();
      ctlPlaylist1->resize(ctlPlaylist1->width(), kLineHeight);
      if (playlist_) playlist_->Update();
    } else if (!ctlPlaylist1->isHidden()) {
      if (playlist_) {
        playlist_->StopPlayback(1);
        playlist_->Uninit();
      }
      ctlPlaylist1->hide();
    }
  });
  // 13.
  step(prefix, [&] {
    if (mixer_) mixer_->UpdateButtons();
    if (crossFader_) crossFader_->Update();
  });
  // 14 has nothing to do: the new limits apply at once. 15.
  step(prefix, [&] {
    // Called directly because the steps above may change the layout without changing the window's
    // size, and then no resize event comes.
    Form_Resize();
    if (isVisible()) m::KeepFormOnScreen(this);
  });
  // 16: only new lines open their files; the others ignore it.
  step(prefix, [&] {
    if (decks_[0].deck) decks_[0].deck->Init(noLoad);
    if (added)
      for (int i = std::max(old - 1, 1); i < deckCount(); ++i)
        if (DeckLine* d = deck(i)) d->Init(noLoad);
  });
}

void frmMain::Form_Resize() {
  // A hidden window is laid out only as it is about to be shown, so its first frame shows every
  // block in its place.
  if (!isVisible() && !layingOutForShow_) return;
  const QString prefix = QStringLiteral("frmMain.Resize(): ");
  ProgramOptions& o = m::Options;
  // Shared by the steps below: the top of the crossfader, lower by the scroll bar's height when
  // that bar is shown.
  int xfTop = kLineHeight;
  const int n = deckCount();

  // 1.
  step(prefix, [&] {
    const bool noBar = o.ExtraLines < 1 || o.HideHScroll != 0;
    HScroll->setGeometry(HScroll->x(), kLineHeight, HScroll->width(), kScrollBarHeight);
    HScroll->setVisible(!noBar);
    xfTop = noBar ? kLineHeight : kLineHeight + kScrollBarHeight;
    XFader->move(XFader->x(), xfTop);
  });
  // 2.
  step(prefix, [&] {
    pContainer->setGeometry(0, xfTop + XFader->height(), width(), pContainer->height());
    pLineContainer->resize(pLineContainer->width(), xfTop);
    pLines->resize(n * kLineWidth + 1, kLineHeight);
  });
  // 3.
  if (m::SeparateWindows == 0)
    step(prefix, [&] {
      const int previewLeft = pContainer->width() - ctlKaraoke1->width() - 4;
      ctlKaraoke1->move(previewLeft, ctlKaraoke1->y());
      lPreviewScreen->move(previewLeft, lPreviewScreen->y());
      ctlSearch1->setVisible(o.SearchPanelShown == 1);
      const bool showKaraoke = m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Show Karaoke"),
                                             QStringLiteral("1")) == QStringLiteral("1");
      int searchWidth = 0;
      if (showKaraoke) {
        ctlKaraoke1->setVisible(o.SearchPanelShown == 1);
        // In a container 1400 wide with a preview 320 wide, the preview starts at 1076 and the
        // search panel gets 1068.
        searchWidth = previewLeft - 8;
      } else {
        ctlKaraoke1->hide();
        searchWidth = pContainer->width() - 8;
      }
      lPreviewScreen->setVisible(!ctlKaraoke1->isHidden());
      // Width and height at once: the panel lays itself out once, at its new size.
      pContainer->resize(pContainer->width(), std::max(height() - pContainer->y(), 0));
      ctlSearch1->resize(std::max(searchWidth, 0), std::max(pContainer->height() - 8, 0));
      if (listPanel_ && m::SearchPanel == listPanel_) listPanel_->DoValidateColumns();
    });
  // 4.
  if (!isMinimized()) {
    const int L = linesBlockWidth();
    // Starts from the present position, so the crossfader is still centred on the lines when no
    // placement is applied.
    int linesLeft = pLineContainer->x();
    // a.
    step(prefix, [&] { followPlaylistSetting(); });
    // b.
    step(prefix, [&] {
      pLineContainer->resize(L, pLineContainer->height());
      pSidebar[0]->move(0, 0);
      pSidebar[1]->move(L - kSidebarWidth, 0);
      HScroll->setMinimum(-kSidebarWidth);
    });
    // c.
    step(prefix, [&] {
      if (o.ExtraLines < 1) {
        doHScroll(0, 2);
        engine_.setNumLines(0, 0);
        // setValue signals only a real change, so the handler is called by hand when the bar
        // already stands at its minimum.
        if (HScroll->value() != HScroll->minimum()) HScroll->setValue(HScroll->minimum());
        else HScroll_Change();
        HScroll->hide();
        setSidebarEnabled(0, false);
        setSidebarEnabled(1, false);
      } else {
        HScroll->setGeometry(0, kLineHeight, L, kScrollBarHeight);
        // From minimum to maximum this is exactly the width of the lines that don't fit: six lines
        // with four visible give two line widths. The max covers a line count cut by the limit,
        // which could otherwise put the maximum below the minimum.
        HScroll->setMaximum(std::max(n * kLineWidth - L + kSidebarWidth + 1, HScroll->minimum()));
        HScroll->setVisible(o.HideHScroll == 0);
        setSidebarEnabled(0, true);
        setSidebarEnabled(1, true);
        doHScroll(0, 2);
      }
    });
    // d.
    step(prefix, [&] {
      const int posMain = m::TrimBlanks(m::GetSetting(QStringLiteral("Settings"),
                                                      QStringLiteral("Interface - Pos Main Line"),
                                                      QStringLiteral("0"))).toInt();
      const int posPlaylist = m::TrimBlanks(m::GetSetting(QStringLiteral("Settings"),
                                                          QStringLiteral("Interface - Pos Playlist"),
                                                          QStringLiteral("0"))).toInt();
      const Placement p = placeBlocks(posMain, posPlaylist, width(), L);
      if (!p.placed) return;
      // Raised in list order, so the last one named ends on top where blocks overlap.
      for (Block b : p.raised) {
        if (b == Block::Mixer) ctlMain1->raise();
        else if (b == Block::Playlist) ctlPlaylist1->raise();
        else pLineContainer->raise();
      }
      pLineContainer->move(p.linesLeft, 0);
      ctlMain1->move(p.mixerLeft, 0);
      if (p.hasPlaylist) ctlPlaylist1->setGeometry(p.playlistLeft, 0, std::max(p.playlistWidth, 0),
                                                   ctlPlaylist1->height());
      linesLeft = p.linesLeft;
    });
    // e.
    step(prefix, [&] {
      for (int i = 0; i < n; ++i) {
        QWidget* w = decks_[static_cast<size_t>(i)].widget;
        w->move(i * kLineWidth, 0);
        // This is where lines that Update created hidden become visible, once they are in place.
        w->show();
      }
    });
    // f.
    step(prefix, [&] {
      // Centred on the lines block, not the window: L 1000, a crossfader 400 wide and lines at 399
      // give 699. A visible pExternal 100 wide shifts that to 749.
      const int centred = (L - XFader->width()) / 2 + linesLeft;
      if (!pExternal->isHidden()) {
        XFader->move(centred + pExternal->width() / 2, xfTop);
        pExternal->move(linesLeft, xfTop);
      } else {
        XFader->move(centred, xfTop);
      }
    });
  }
  // 5.
  step(prefix, [&] {
    // Without extra lines there is nothing to scroll, so the lines sit directly right of the left
    // sidebar.
    if (o.ExtraLines < 1) pLines->move(kSidebarWidth, pLines->y());
    else doHScroll(0, 1);
  });
}

}  // namespace zel::app
