// Stepping to the previous or next entry (a cut while a song plays), and the transport's press and
// release of play/pause and stop with the fade-out and the two cut commands.
#include <QGuiApplication>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

void ctlPlaylist::StepToTrack(int32_t button) {
  PlaylistCalls& c = playlistCalls();
  // 2.
  int32_t playing = c.zelGetPlayingIndex();
  if (playing < 0 && selectedRow() > 0) playing = selectedRow() - 1;
  // 3.
  const int32_t n = c.queGetPlayable(2, playing, 6 - button, loopOn);
  if (n >= 0) {
    // 4.1
    scrollToRow(n + 1);
    if (selectedRow() > 0 && selectedRow() == c.zelGetPlayingIndex() + 1) {
      selCount = m::AreMultipleSelected(lstPlaylist, 1);
      if (selCount < 2) selectRow(n + 1);
    }
    // 4.2
    c.zelSetPlayingIndex(n);
    lstPlaylist->viewport()->update();
    // 4.3
    if (rd(cur().state) == 2 && rd(cur().paused) == 0) {
      cutPending = -1;
    } else {
      c.zelClose(&slot(0));
      c.zelClose(&slot(1));
      cutPending = 0;
    }
    // 4.4 - 4.6: the user chose this entry, so the engine reports a failure of its open.
    const int o = 1 - curSlot;
    const bool opened = loadEntry(o, n, 0);
    // 4.7
    if (opened && cutPending == -1) {
      swapWhenReady = true;
    } else if (opened) {
      swapWhenReady = false;
      SwapSlots();
    } else {
      cancelCut();
    }
  }
  // 5.
  btn[5]->setEnabled(true);
  btn[6]->setEnabled(true);
  setEnabled(true);
  lstPlaylist->setFocus();
}

void ctlPlaylist::Btn_MouseDown(int index, int button, int shift, double x, double y) {
  (void)shift;
  (void)x;
  (void)y;
  PlaylistCalls& c = playlistCalls();
  // A click that closes a menu is no press.
  if (m::MenuOpen == 1) {
    c.ClickMainWindow();
    return;
  }
  setFocus();
  if ((button & 1) == 0) return;
  c.ClickMainWindow();
  auto sideLine = [&] { return c.deckCount(); };  // the player's index after the decks
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
      preStop();
      btnTag[static_cast<size_t>(index)] = QStringLiteral("1");
      SetButtonState(index, 2);
      break;
    case 3: {  // CUE
      if (rd(slot(0).cue) == 1) {
        for (int i = 0; i < 2; ++i) wr(slot(i).cue, 0);
        cueOn = 0;
      } else {
        for (int i = 0; i < 2; ++i) wr(slot(i).cue, 1);
        cueOn = 1;
        preStop();
      }
      const int32_t mutes = m::Options.PreviewMutesMain;
      if (mutes == 1 || (mutes == 2 && (rd(cur().state) != 2 || rd(cur().paused) == 1))) {
        if (rd(cur().cue) == 1 && xfState_ != 0) {
          xfState_ = 0;
          SetVal(0);
        } else if (rd(cur().cue) == 0 && xfState_ == 0) {
          xfState_ = 3;
          SetVal(0);
        }
      }
      c.zelSetPreview(&cur());
      if (c.zelAmIOnTV(&cur()) == 1) c.zelSetPlayingAlbum(&cur(), 1);
      UpdateButtons();
      break;
    }
    case 4:  // duck
      wr(slot(0).duck, 1 - rd(slot(0).duck));
      wr(slot(1).duck, rd(slot(0).duck));
      SetButtonState(4, rd(cur().duck) + 1);
      break;
    case 7:  // repeat
      loopOn = 1 - loopOn;
      c.zelSetRegInt("Playlist Loop", loopOn);
      UpdateButtons();
      break;
    case 8:  // shuffle
      shuffleOn = 1 - shuffleOn;
      c.queSetShuffle(shuffleOn);
      UpdateButtons();
      UpdateIcon(0);
      if (selectedRow() > 0) {
        c.queShowPlaylistInfo(selectedRow() - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height());
        pInfo->update();
      }
      setEnabled(true);
      unsetCursor();
      lstPlaylist->setFocus();
      break;
    case 9:  // the highlighted entry on the preview device
      previewSelected();
      break;
    case 10:
      popListOptions();
      break;
    case 19:
    case 20: {  // crossfader side A or B; the own side again switches the player off
      const int32_t side = index == 19 ? 1 : 2, otherSide = 3 - side;
      int32_t& sideOwner = side == 1 ? m::XFaderLeftLine : m::XFaderRightLine;
      if (xfState_ == side) {
        c.ClearXF(side);
        xfState_ = 0;
        XFValue = 0;
        sideOwner = -1;
      } else {
        if (xfState_ == otherSide) {
          (otherSide == 1 ? m::XFaderLeftLine : m::XFaderRightLine) = -1;
          c.ClearXF(otherSide);
        }
        c.ClearXF(side);
        xfState_ = side;
        XFValue = side == 1 ? c.ValueLeft() : c.ValueRight();
        sideOwner = sideLine();
      }
      SetVal(0);
      UpdateButtons();
      break;
    }
    case 23:  // channel on or off
      if (xfState_ == 1 || xfState_ == 2) {
        c.ClearXF(xfState_);
        xfState_ = 3;
      } else {
        xfState_ = xfState_ == 3 ? 0 : 3;
      }
      UpdateButtons();
      SetVal(0);
      break;
    case 24:
      DoSettingsMenu(0);
      break;
    default:
      break;
  }
}

void ctlPlaylist::btn_MouseMove(int index, int button, int, double x, double y) {
  if ((button & 1) == 0 || index < 0 || index >= static_cast<int>(btn.size())) return;
  DeckPart* b = btn[static_cast<size_t>(index)];
  if (!b || btnTag[static_cast<size_t>(index)] != QStringLiteral("1")) return;
  // Both edges count as inside.
  const bool inside = x >= 0 && y >= 0 && x <= b->width() && y <= b->height();
  SetButtonState(index, inside ? 2 : 1);
}

void ctlPlaylist::btn_MouseUp(int index, int button, int shift, double x, double y) {
  PlaylistCalls& c = playlistCalls();
  if (m::MenuOpen == 1 || (button & 1) == 0) return;
  if (index < 0 || index >= static_cast<int>(btn.size())) return;
  DeckPart* b = btn[static_cast<size_t>(index)];
  if (btnTag[static_cast<size_t>(index)] != QStringLiteral("1")) {
    UpdateButtons();
    return;
  }
  SetButtonState(index, 1);
  btnTag[static_cast<size_t>(index)].clear();
  // A release outside the button does nothing; both edges count as inside.
  if (b && (x < 0 || y < 0 || x > b->width() || y > b->height())) return;
  switch (index) {
    case 0:
      if (shift == 2) {
        mnuFadeOut_Click();
        break;
      }
      SetVal(0);
      SetPVal();
      if (rd(other().state) != 0) c.zelClose(&other());
      SetVal(0);
      c.zelPause(&cur(), shift / 100);
      c.zelSetPreview(&cur());
      c.zelSetPlayingAlbum(&cur(), 1);
      if (c.zelGetPlayingIndex() < 0 && selectedRow() > 0) c.zelSetPlayingIndex(selectedRow() - 1);
      if (xfState_ != 0 && faderLevel > 10 && (isKaraoke() || isVideo()))
        if (frmMain* f = frmMain::instance()) f->LastPlaying = number;
      scrollToRow(c.zelGetPlayingIndex() + 1);
      break;
    case 1:
      cutPending = 0;
      swapWhenReady = false;
      if (shift == 2) {
        mnuFadeOut_Click();
      } else {
        for (int i = 0; i < 2; ++i) wr(slot(i).fadeOutStop, 0);
        c.zelStop(&cur(), 0, 0);
        if (rd(other().state) != 0) c.zelClose(&other());
      }
      cutPending = 0;
      scrollToRow(c.zelGetPlayingIndex() + 1);
      break;
    case 2:
      mnuOpen_Click();
      break;
    case 5:
    case 6:
      btn[5]->setEnabled(false);
      btn[6]->setEnabled(false);
      StepToTrack(index);
      break;
    default:
      break;
  }
  UpdateButtons();
}

// Pauses a playing song or starts a loaded one; a paused one stays paused.
void ctlPlaylist::Pause() {
  if (!btn[0] || btn[0]->isHidden()) return;
  PlaylistCalls& c = playlistCalls();
  SetVal(0);
  SetPVal();
  if (rd(cur().paused) == 0) c.zelPause(&cur(), 0);
  c.zelSetPreview(&cur());
  UpdateButtons();
}

void ctlPlaylist::DoStop() {
  if (!btn[1] || btn[1]->isHidden()) return;
  PlaylistCalls& c = playlistCalls();
  // A stop ends a cut that waits for its song.
  swapWhenReady = false;
  cutPending = 0;
  c.zelStop(&slot(0), 0, 0);
  c.zelStop(&slot(1), 0, 0);
  UpdateButtons();
}

// Fades the song out and stops there: nothing follows it.
void ctlPlaylist::mnuFadeOut_Click() {
  PlaylistCalls& c = playlistCalls();
  swapWhenReady = false;
  cutPending = 0;
  if (rd(cur().state) != 2) return;
  wr(cur().fadeOutStop, 2);
  if (rd(other().state) != 0) c.zelClose(&other());
  c.zelEndSong(&cur(), 0, 0);
  UpdateButtons();
}

void ctlPlaylist::mnuCutNext_Click() {
  if (rd(cur().state) != 2) return;
  StepToTrack(6);
}

// Opens the selected row on the other slot; the tick swaps to it as soon as it is open.
void ctlPlaylist::mnuCutSelected_Click() {
  PlaylistCalls& c = playlistCalls();
  const int32_t row = selectedRow();
  if (row < 1 || rd(cur().state) != 2) return;
  c.zelSetPlayingIndex(row - 1);
  cutPending = -1;
  if (loadEntry(1 - curSlot, row - 1, 0))
    swapWhenReady = true;
  else
    cancelCut();
}

}  // namespace zel::app
