// The playlist's rows: the click, the double click (and the wheel's font size), Ctrl+A and
// Delete, the item menu and its commands, friendly titles and the list information box.
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <exception>

#include "app/lines/deckmenus.h"
#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Wraps playlistCalls() so the methods below reach the engine, the queue, the message boxes and
// the popups through one short name.
PlaylistCalls& calls() { return playlistCalls(); }

// Runs one step; a failing step is skipped and the next one runs.
template <class F>
void skipOnError(F&& f) {
  // Only std::exception and types derived from it are caught here; anything else thrown goes on to
  // the caller.
  try {
    f();
  } catch (const std::exception&) {
  }
}

// Holds the wait cursor for a scope. Qt keeps override cursors on a stack, so the one set here
// needs exactly one restore; the destructor gives it on early returns and exceptions too.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Takes the last three characters without looking for a dot, so "SONG.MP3" gives "mp3"; a shorter
// path comes back whole, in lower case.
QString lower3(const QString& path) { return path.right(3).toLower(); }

}  // namespace

// Needs mnuPreviewSel2 and mnuCancelRC to exist already, which is why buildMenus() creates both
// before it calls this. Entries are appended in display order, so moving a line here moves the
// entry in the menu.
void ctlPlaylist::buildItemMenu() {
  mnuQue = new QMenu(this);
  mnuQue->setObjectName(QStringLiteral("mnuQue"));
  // The menu's own action gets the same name because menuEntry() searches actions by object name
  // before it searches menus.
  mnuQue->menuAction()->setObjectName(QStringLiteral("mnuQue"));
  watchMenu(mnuQue);
  // Names the action as well as adding it, since lookups go by object name and not by caption.
  auto entry = [this](const char* name, const char* caption) {
    QAction* a = mnuQue->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  auto sep = [this](const char* name) {
    QAction* a = mnuQue->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  mnuStopAfter = entry("mnuStopAfter", "Stop After This Track");
  mnuSkipTrack = entry("mnuSkipTrack", "Skip This Track");
  mnuTrackTrigger = entry("mnuTrackTrigger", "Trigger Player Line...");
  mnuTriggerExt = entry("mnuTriggerExt", "Trigger External App");
  mnuSkipSep1 = sep("mnuSkipSep1");
  // Hidden entries are still created and named, so menuEntry() can find them although the user
  // does not see them.
  mnuSkipSep1->setVisible(false);
  mnuPlayNormal = entry("mnuPlayNormal", "Play Normal");
  // These four show a state through a check mark, which lstPlaylist_MouseUp() sets from the
  // entry's flags and trigger just before the menu opens.
  for (QAction* a : {mnuStopAfter, mnuSkipTrack, mnuTrackTrigger, mnuPlayNormal}) a->setCheckable(true);
  sep("mnuTrigSep1");
  mnuSetNext = entry("mnuSetNext", "Set as Next Track");
  mnuQue->addAction(mnuPreviewSel2);
  sep("mnuSNSep");
  mnuShowInFolder = entry("mnuShowInFolder", "Open File Location...");
  mnuPLDoID3 = entry("mnuPLDoID3", "View/Edit ID3 Tag...");
  sep("mnuSIFSep1")->setVisible(false);
  mnuQueDelete = entry("mnuQueDelete", "Remove File(s) from List");
  // The widget context set next narrows Qt's default, which is the whole window; with the default,
  // this entry would claim the Delete key while another control in the window has the focus.
  mnuQueDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  mnuQueDelete->setShortcutContext(Qt::WidgetShortcut);
  sep("mnuReloadSep")->setVisible(false);
  entry("mnuQueReload", "Reload List from Disk")->setVisible(false);
  sep("mnuDelAllSep");
  mnuQueDeleteAll = entry("mnuQueDeleteAll", "Clear Playlist (Delete All)");
  sep("mnuPTotalsSep2");
  mnuPTotals2 = entry("mnuPTotals2", "List Information");
  sep("mnuCancelSep");
  mnuCancelRC->setObjectName(QStringLiteral("mnuCancelRC"));
  mnuCancelRC->setText(QStringLiteral("Cancel"));
  mnuQue->addAction(mnuCancelRC);

  // The commands carry no row. Their handlers ask for the selected row when they run, so the
  // selection has to be still in place when the menu closes.
  connect(mnuStopAfter, &QAction::triggered, this, [this] { mnuStopAfter_Click(); });
  connect(mnuSkipTrack, &QAction::triggered, this, [this] { mnuSkipTrack_Click(); });
  connect(mnuTrackTrigger, &QAction::triggered, this, [this] { mnuTrackTrigger_Click(); });
  connect(mnuTriggerExt, &QAction::triggered, this, [this] { mnuTriggerExt_Click(); });
  connect(mnuPlayNormal, &QAction::triggered, this, [this] { mnuPlayNormal_Click(); });
  connect(mnuSetNext, &QAction::triggered, this, [this] { mnuSetNext_Click(); });
  connect(mnuShowInFolder, &QAction::triggered, this, [this] { mnuShowInFolder_Click(); });
  connect(mnuPLDoID3, &QAction::triggered, this, [this] { mnuPLDoID3_Click(); });
  connect(mnuQueDelete, &QAction::triggered, this, [this] { mnuQueDelete_Click(); });
  connect(mnuQueDeleteAll, &QAction::triggered, this, [this] { mnuQueDeleteAll_Click(); });
  connect(mnuPTotals2, &QAction::triggered, this, [this] { ShowListInfo(); });

  // Qt counts rows from 0, while the row methods of this control count from 1 and use 0 for "no
  // row".
  connect(lstPlaylist, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    lstPlaylist_ItemClick(i.row() + 1);
  });
  // The index is dropped because the handler works on the selected row; mark 0 tells it that this
  // is a real double click and not a font size step.
  connect(lstPlaylist, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex&) { lstPlaylist_DblClick(0); });
}

// Maps the object name of a menu entry to its work. Two names can lead to the same method because
// the titles and save entries exist in both the list menu and the settings menu. An unknown name
// does nothing, so a renamed entry goes dead without a message.
void ctlPlaylist::listCommand(const QString& entry) {
  if (entry == QLatin1String("mnuShowTitles") || entry == QLatin1String("mnuShowTitles2")) return mnuShowTitles_Click();
  if (entry == QLatin1String("mnuPTotals1")) return ShowListInfo();
  if (entry == QLatin1String("mnuRemoveBad")) return mnuRemoveBad_Click();
  if (entry == QLatin1String("mnuDupeCheck")) return mnuDupeCheck_Click();
  // The sort modes are 0 for ascending, 1 for descending and 2 for random.
  if (entry == QLatin1String("mnuSortAsc")) return SortList(0);
  if (entry == QLatin1String("mnuSortDesc")) return SortList(1);
  if (entry == QLatin1String("mnuSortRnd")) return SortList(2);
  if (entry == QLatin1String("mnuAddFiles")) return mnuAddFiles_Click();
  if (entry == QLatin1String("mnuAddFolder")) return mnuAddFolder_Click();
  if (entry == QLatin1String("mnuOpenList")) return mnuOpenList_Click();
  if (entry == QLatin1String("mnuSaveList") || entry == QLatin1String("mnuSavePlaylist2")) return mnuSaveList_Click();
}

// Gives the 1-based number of the topmost visible row by asking what lies one pixel inside the
// viewport. An empty list, or no row at that point, gives 1.
int32_t ctlPlaylist::GetListStart() {
  if (!listHasRows()) return 1;
  const QModelIndex top = lstPlaylist->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() + 1 : 1;
}

// Asks for a repaint only; neither the rows nor the queue change.
void ctlPlaylist::cList() {
  skipOnError([&] { lstPlaylist->viewport()->update(); });
}

// Makes the rows match the queue again, one row for each entry queGetCount() reports. The cells
// get the same fixed texts in every row, so nothing about a song can be read back from them; row
// position is the link to the queue entry.
void ctlPlaylist::rebuildRows() {
  lstPlaylist->cells()->clear();
  const int32_t n = calls().queGetCount(2);
  for (int32_t i = 0; i < n; ++i) {
    lstPlaylist->cells()->addRow({QStringLiteral("PD") + m::ItemPadding, QStringLiteral("PT")});
    // The row must be added first, since UpdateOneIcon() ignores numbers beyond rowCount(). The 1
    // holds back the repaint, so the list is redrawn once after the loop.
    UpdateOneIcon(i + 1, 1);
  }
  lstPlaylist->viewport()->update();
}

// Takes a 1-based row. With fewer than two rows selected it scrolls to the row and draws that
// entry's details in the info area; with more it draws the count instead, such as "3 Files
// Selected".
void ctlPlaylist::lstPlaylist_ItemClick(int32_t row) {
  preStop();
  selCount = m::AreMultipleSelected(lstPlaylist, 0);
  if (selCount < 2) {
    scrollToRow(row);
    // Queue entries count from 0, so a click on row 3 asks for entry 2.
    calls().queShowPlaylistInfo(row - 1, pInfo->drawTarget(), pInfo->width(), pInfo->height());
    lstPlaylist->viewport()->update();
  } else {
    calls().queShowPlaylistNote(-1, pInfo->drawTarget(), pInfo->width(), pInfo->height(),
                                QString::number(selCount) + QStringLiteral(" Files Selected"));
  }
  UpdateButtons();
}

// Does two jobs, split by mark. From 1 up it is a font size step, 1 for larger and 2 for smaller,
// and counts only with Ctrl held. With 0 it starts the selected row, either by resuming the
// current song or by loading another one.
void ctlPlaylist::lstPlaylist_DblClick(int mark, Qt::KeyboardModifiers modifiers) {
  PlaylistCalls& c = calls();
  if (mark >= 1) {
    lstPlaylist->setFocus();
    if (!(modifiers & Qt::ControlModifier)) return;
    // Sizes move in steps of two and the limit is tested before the step: 16 becomes 18 and stays
    // there, 10 becomes 8 and stays there. At a limit the method returns without saving or
    // repainting.
    if (mark == 1 && fontSize < 18) {
      fontSize += 2;
    } else if (mark == 2 && fontSize >= 9) {
      fontSize -= 2;
    } else {
      return;
    }
    ShowFontSize();
    c.zelSetPlaylistFontSize(fontSize);
    applyListFont();
    lstPlaylist->viewport()->update();
    c.zelSetRegInt("Playlist Font Size", fontSize);
    return;
  }
  // Row 0 means that nothing is selected. The option blocks the double click only while the
  // current slot plays, so a stopped player can still be started this way.
  const int32_t row = selectedRow();
  const bool playing = rd(cur().state) == 2;
  if (row == 0 || (playing && m::Options.NoDoubleClickWhilePlaying == 1)) return;
  // The playing index counts from 0 and is compared as a row: index 4 is row 5.
  const bool isPlayingRow = row == c.zelGetPlayingIndex() + 1;
  // Fading the playing song out only to start it again would end it: nothing to do.
  if (playing && isPlayingRow && rd(cur().paused) == 0) return;
  WaitCursor wait;
  skipOnError([&] {
    // This has to come before the next step, which closes and reloads whatever cur() refers to by
    // then. The playing song is ended and the slots are swapped first; with nothing playing, the
    // other slot is simply closed.
    if (playing && !isPlayingRow) {
      c.zelEndSong(&cur(), 1, 1);
      SwapSlots();
    } else if (!playing) {
      c.zelClose(&other());
    }
  });
  skipOnError([&] {
    // The row is already the current entry, so it is not loaded again: a song that is stopped or
    // paused is set going by lifting the pause.
    if (isPlayingRow) {
      playOnReady = 0;
      if (rd(cur().state) != 2 || rd(cur().paused) == 1) {
        SetVal(0);
        c.zelPause(&cur(), 0);
      }
    } else {
      c.zelClose(&cur());
      FileName_.clear();
      // Set before SetCI() so the wish to play is already in place while the entry loads. A result
      // of 0 takes it back, or a later load would start by itself.
      playOnReady = 1;
      if (SetCI(row - 1) == 0) playOnReady = 0;
    }
  });
  setEnabled(true);
  lstPlaylist->setFocus();
}

// Returns true when the key was dealt with, also when that meant doing nothing, such as Delete
// without a selection. With no rows every key is left to the caller.
bool ctlPlaylist::lstPlaylist_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (!listHasRows()) return false;
  // Masks out other modifier bits, such as the keypad's, so that they do not spoil the exact
  // comparison with Ctrl below.
  const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (key == Qt::Key_A && held == Qt::ControlModifier) {
    lstPlaylist->selectAll();
    lstPlaylist->setFocus();
    return true;
  }
  if (key != Qt::Key_Delete) return false;
  if (selectedRow() == 0) return true;
  PlaylistCalls& c = calls();
  WaitCursor wait;
  try {
    int32_t p = c.zelGetPlayingIndex();
    selCount = m::AreMultipleSelected(lstPlaylist, 0);
    int32_t keepPlaying = -1;
    const bool playing = rd(cur().state) == 2;
    auto* sel = lstPlaylist->selectionModel();
    // Takes a 1-based row and asks the live selection, so the answers shift when rows are removed
    // above the one asked for.
    auto isSelected = [&](int32_t row) { return sel->isRowSelected(row - 1, {}); };
    if (playing && p >= 0 && isSelected(p + 1)) {
      // The playing entry is not removed. Selected alone, it leaves nothing to do; selected with
      // others, it is remembered in keepPlaying and passed over in the loop.
      if (selCount == 1) return true;
      keepPlaying = p;
    }
    // Deleting the whole list takes a shorter way: the queue is emptied in one call and both slots
    // are closed. It is limited to a stopped player, because otherwise the playing entry has to
    // stay.
    if (!playing && selCount == rowCount()) {
      if (c.zelMessage("Are you sure you wish to delete your entire Playlist?", "Delete Entire Playlist?", 0,
                       "Confirm Multiple Delete", "", 1) != 1) {
        lstPlaylist->setFocus();
        return true;
      }
      c.queDeleteAll(2);
      lstPlaylist->cells()->clear();
      c.zelClose(&slot(0));
      c.zelClose(&slot(1));
      singerName.clear();
      FileName_.clear();
      UpdateLabel({});
      return true;
    }
    // Only a multiple selection is confirmed; a single row goes at once. An answer other than 1
    // counts as no.
    if (selCount > 1 && c.zelMessage("Do you want to delete all Selected entries?", "Delete Multiple Playlist", 1,
                                     "Confirm Multiple Delete", "Delete Playlist Multiple", 1) != 1) {
      lstPlaylist->setFocus();
      return true;
    }
    int32_t lowest = 0;
    // Runs from the bottom up, so removing a row does not change the numbers of the rows still to
    // be looked at. From the top down, the row after a removed one would be missed.
    for (int32_t r = rowCount(); r >= 1; --r) {
      if (!isSelected(r)) continue;
      // The loop counts down, so the last value stored here is the topmost selected row.
      lowest = r;
      if (r - 1 == p && playing) continue;
      // Keeps p on the same song as entries above it vanish. With p at 4 and rows 2 and 6
      // selected, removing row 6 leaves p alone, and removing row 2 makes it 3.
      if (p > r - 1) --p;
      // The queue entry and the visible row go together, because the two are matched by position
      // alone.
      c.queDeleteSong(2, r - 1);
      lstPlaylist->cells()->removeRowAt(r - 1);
    }
    // Hands over the corrected index, as the old one may now point to a different entry.
    SetCI(p);
    if (listHasRows()) {
      sel->clearSelection();
      if (keepPlaying != -1) {
        selectRow(p + 1);
      } else {
        if (lowest == 0) lowest = 1;
        // Selects the row that moved up into the gap, or the last one if the gap was at the end.
        // With rows 3 and 5 of five removed, row 3 is selected, which was row 4 before.
        selectRow(std::min(lowest, rowCount()));
      }
    } else {
      // No rows are left, so the full clear also resets the playing index, the slots and the
      // label.
      mnuClearList_Click();
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("lstPlaylist_KeyDown(): ") + QString::fromUtf8(e.what()));
  }
  setEnabled(true);
  lstPlaylist->setFocus();
  return true;
}

// Uses the key handler, so the menu command and the Delete key share the same questions and the
// same care for the playing entry.
void ctlPlaylist::mnuQueDelete_Click() { lstPlaylist_KeyDown(Qt::Key_Delete, {}); }

// Right button only. Without a selected row it opens the list options; with one it sets up the
// item menu from the entry's flags, trigger and file type, then opens it. The steps are guarded
// one by one, so a failure in one is logged and the menu still opens.
void ctlPlaylist::lstPlaylist_MouseUp(int button, int, double, double) {
  if (button != 2) return;
  PlaylistCalls& c = calls();
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QString::fromUtf8(e.what()) + QStringLiteral(") in procedure lstPlaylist_MouseUp of User Control ctlPlaylist"));
    }
  };
  const int32_t i = selectedRow();
  if (i == 0) {
    step([&] {
      const bool friendly = c.zelGetRegInt("Show Friendly Titles Playlist", 1) != 0;
      mnuShowTitles->setChecked(friendly);
      mnuShowTitles2->setChecked(friendly);
      mnuSort->menuAction()->setEnabled(rowCount() > 1);
      mnuSaveList->setEnabled(rowCount() >= 1);
      mnuSavePlaylist2->setEnabled(rowCount() >= 1);
      c.popup(mnuListOpts, QCursor::pos());
    });
    return;
  }
  int32_t f = 0, t = 0;
  QString path;
  step([&] {
    // Of these three bits, 1 is stop after and 2 is skip; 4 means that the entry cannot hold a
    // trigger.
    f = c.queGetFlags(2, i - 1) & 7;
    t = c.queGetTrigger(2, i - 1);
    QString singer;
    int16_t key = 0;
    c.queGetSong(2, i - 1, path, singer, key);
  });
  step([&] {
    const QString end = lower3(path);
    // Besides setting the caption, this stores the path that mnuPLDoID3_Click() works on. For
    // other file types the path is cleared, and the click handler then returns at once.
    if (c.iszip(path) > 0 || end == QLatin1String("mp3")) {
      mnuPLDoID3->setEnabled(true);
      mnuPLDoID3->setText(QStringLiteral("View/Edit ID3 Tag..."));
      m::TagEditState.fileName = path;
    } else if (end == QLatin1String("mp4")) {
      mnuPLDoID3->setEnabled(true);
      mnuPLDoID3->setText(QStringLiteral("View/Edit MP4 Display Title..."));
      m::TagEditState.fileName = path;
    } else {
      mnuPLDoID3->setEnabled(false);
      m::TagEditState.fileName.clear();
    }
  });
  step([&] {
    mnuStopAfter->setEnabled(true);
    mnuSkipTrack->setEnabled(true);
    mnuPlayNormal->setEnabled(true);
    mnuStopAfter->setChecked((f & 1) != 0);
    mnuSkipTrack->setChecked((f & 2) != 0);
    // Bit 4 does not count as a mark here: an entry with flags 4 and trigger 0 still shows as
    // normal.
    mnuPlayNormal->setChecked(t == 0 && f != 1 && f != 2);
    bool anyDeck = false;
    // One usable deck is enough to offer the trigger command; which decks may be picked is settled
    // in the line menu.
    for (int32_t k = 0; k < c.deckCount(); ++k) anyDeck = anyDeck || c.deckTriggerable(k);
    mnuTrackTrigger->setEnabled(anyDeck && (f & 4) == 0);
    // 99 stands for the outside app and not for a deck, so it gets the same plain caption as no
    // trigger. A value of 3 reads "Trigger Player #3" with a check mark.
    if (t < 1 || t == 99) {
      mnuTrackTrigger->setText(QStringLiteral("Trigger Player Line..."));
      mnuTrackTrigger->setChecked(false);
    } else {
      mnuTrackTrigger->setText(QStringLiteral("Trigger Player #") + QString::number(t));
      mnuTrackTrigger->setChecked(true);
    }
    // The setting is text and is compared as a number, so " 1 " counts as on, and text that is not
    // a number becomes 0 and counts as off.
    mnuTriggerExt->setEnabled(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("External App Enabled"),
                                            QStringLiteral("0")).trimmed().toDouble() == 1.0);
  });
  int32_t rowBottom = 0;
  step([&] {
    const QRect r = lstPlaylist->visualRect(lstPlaylist->cells()->index(i - 1, 0));
    // QRect's bottom is the last pixel inside it, hence the 1: a row at y 40 with height 16 ends
    // at 55 and the menu opens at 56. The value is also kept for the line menu, which opens later
    // at the same height.
    rowBottom = lstPlaylist->viewport()->mapTo(this, r.bottomLeft()).y() + 1;
    triggerPopupTag = rowBottom;
  });
  step([&] {
    mnuSetNext->setEnabled(i != c.zelGetPlayingIndex() + 1);
    // The caption follows the same test as mnuSetNext_Click(): while either slot plays, the
    // command takes over at once instead of only preparing the entry.
    const bool eitherPlays = rd(slot(0).state) == 2 || rd(slot(1).state) == 2;
    mnuSetNext->setText(eitherPlays ? QStringLiteral("Start This Track NOW") : QStringLiteral("Set as Next Track"));
  });
  step([&] {
    mnuSaveList->setEnabled(rowCount() >= 1);
    mnuSavePlaylist2->setEnabled(rowCount() >= 1);
  });
  step([&] { c.popup(mnuQue, mapToGlobal(QPoint(182, rowBottom))); });
}

// Loads the selected entry into the player. With both slots idle it is only made ready; if either
// one plays, the user is asked first and the new entry starts as soon as it can. The entry that is
// already current is left alone.
void ctlPlaylist::mnuSetNext_Click() {
  PlaylistCalls& c = calls();
  const int32_t i = selectedRow();
  if (i == 0 || i == c.zelGetPlayingIndex() + 1) return;
  playOnReady = 0;
  if (rd(slot(0).state) == 2 || rd(slot(1).state) == 2) {
    if (c.zelMessage("Stop Currently Playing Track and Play Selected NOW?", "Confirm Take Over Playlist Player", 0,
                     "Confirm Playback Change", "Take Over Playlist", 1) != 1)
      return;
    playOnReady = 1;
  }
  // Both slots are closed, since after a swap either of them may hold the song that is running.
  c.zelClose(&slot(0));
  c.zelClose(&slot(1));
  FileName_.clear();
  if (SetCI(i - 1) == 0) playOnReady = 0;
}

// Works for exactly one selected row. A failed lookup or an empty path ends it without a message.
void ctlPlaylist::mnuShowInFolder_Click() {
  selCount = m::AreMultipleSelected(lstPlaylist, 1);
  if (selCount != 1) return;
  const int32_t i = selectedRow();
  QString path, singer;
  int16_t key = 0;
  if (i == 0 || !calls().queGetSong(2, i - 1, path, singer, key) || path.isEmpty()) return;
  // The path goes as one argument: a name with quotes or shell characters stays a name.
  calls().showInFolder(path);
}

// Relies on lstPlaylist_MouseUp() having stored the path. An MP4 goes straight to the editor;
// other files are opened on the preview line first so that their tag can be read.
void ctlPlaylist::mnuPLDoID3_Click() {
  auto& state = m::TagEditState;
  if (state.fileName.isEmpty()) return;
  // The preview line is borrowed below to open the file, so a running preview has to end first.
  preStop();
  const bool mp4 = lower3(state.fileName) == QLatin1String("mp4");
  if (!mp4) {
    PlaylistCalls& c = calls();
    // OpenOnLine() returns 0 on success. The line is closed again only after the editor call has
    // returned.
    if (c.OpenOnLine(previewRec.get(), state.fileName, 1, 1) == 0) {
      state.loadFrom(*previewRec);
      c.zelSetAlbumInfo(&state.editRecord);
      if (auto& f = playlistSeams().showTagEditor) f(false);
      c.zelClose(previewRec.get());
    }
  } else if (auto& f = playlistSeams().showTagEditor) {
    f(true);
  }
  // Once a change has been taken note of, both the mark and the path are cleared, so the command
  // does nothing more until another right click stores a path.
  if (state.tagChanged != 0) {
    state.tagChanged = 0;
    state.fileName.clear();
  }
}

// Asks first and leaves the work to mnuClearList_Click(), which asks a second time if a song is
// playing.
void ctlPlaylist::mnuQueDeleteAll_Click() {
  if (calls().zelMessage("Are you sure you wish to delete your entire Playlist?", "Delete Entire Playlist?", 0,
                         "Confirm Multiple Delete", "", 1) == 1) {
    mnuClearList_Click();
    return;
  }
  setEnabled(true);
  lstPlaylist->setFocus();
}

// The queue drops its bad entries itself and reports how many. The rows no longer match it after
// that, so they are cleared and rebuilt, and the shortened list is saved in between.
void ctlPlaylist::mnuRemoveBad_Click() {
  PlaylistCalls& c = calls();
  int32_t n = 0;
  skipOnError([&] { n = c.queRemoveBad(2); });
  if (n < 1) {
    c.zelMessage("No Invalid Entries found in the Playlist", "Bad Files Checker", 0, "", "", 0);
    return;
  }
  skipOnError([&] { lstPlaylist->cells()->clear(); });
  skipOnError([&] { c.queSave(2); });
  skipOnError([&] { rebuildRows(); });
  const QByteArray text = (QStringLiteral("Removed ") + QString::number(n) +
                           QStringLiteral(" Invalid Entries from the Playlist")).toUtf8();
  c.zelMessage(text.constData(), "Bad Files Checker", 0, "", "", 0);
}

void ctlPlaylist::mnuShowTitles_Click() {
  PlaylistCalls& c = calls();
  const bool on = !mnuShowTitles->isChecked();
  mnuShowTitles->setChecked(on);
  mnuShowTitles2->setChecked(on);
  c.zelSetColText(lstPlaylist->handle(), 1, on ? "Song Title" : "Filename");
  // The list and settings menus read this value again before they open, so it is the lasting
  // record of the choice and the check marks only mirror it.
  c.zelSetRegInt("Show Friendly Titles Playlist", on ? 1 : 0);
  c.zelSetPTitles(on ? 1 : 0);
  lstPlaylist->viewport()->update();
}

// Sorts the queue, then selects the current entry again. The old selection is dropped first
// because it belongs to row positions, and after the sort those hold other songs.
void ctlPlaylist::SortList(int32_t mode) {
  if (!listHasRows()) return;
  PlaylistCalls& c = calls();
  skipOnError([&] { lstPlaylist->selectionModel()->clearSelection(); });
  skipOnError([&] { c.queSortPlaylist(mode); });
  skipOnError([&] {
    // Read after the sort, since the current entry may have moved. A negative index means there is
    // no current entry, and nothing is selected.
    const int32_t p = c.zelGetPlayingIndex();
    if (p >= 0) {
      selectRow(p + 1);
      scrollToRow(p + 1);
    }
  });
  lstPlaylist->viewport()->update();
}

// Empties the playlist and resets the player. It stops both slots before it takes away the index,
// the files and the entries they depend on, and asks first if a song is playing.
void ctlPlaylist::mnuClearList_Click() {
  PlaylistCalls& c = calls();
  if (rd(cur().state) == 2 &&
      c.zelMessage("Are you sure you wish to delete your entire Playlist?\r\n\r\nThis will stop the currently playing file!",
                   "Delete Entire Playlist?", 0, "Confirm Multiple Delete", "Delete Playlist While Playing", 1) != 1) {
    setEnabled(true);
    lstPlaylist->setFocus();
    return;
  }
  WaitCursor wait;
  int line = 0;
  auto step = [&](auto&& f) {
    ++line;
    try {
      f();
    } catch (const std::exception& e) {
      log(QString::fromUtf8(e.what()) + QStringLiteral(") line %1 in procedure mnuClearList_Click of User Control ctlPlaylist").arg(line));
    }
  };
  step([&] {
    c.zelStop(&slot(0), 0, 1);
    c.zelStop(&slot(1), 0, 1);
  });
  step([&] { c.zelSetPlayingIndex(-1); });
  step([&] {
    c.zelClose(&slot(0));
    c.zelClose(&slot(1));
  });
  step([&] { c.queDeleteAll(2); });
  step([&] {
    lstPlaylist->cells()->clear();
    singerName.clear();
    FileName_.clear();
    UpdateLabel({});
  });
  setEnabled(true);
}

// Formats seconds, naming days and hours only when there are some: 93784 gives "1 Days, 2 Hours,
// 03:04", and 59 gives "00:59".
QString ctlPlaylist::listDuration(int64_t s) {
  QString out;
  if (s >= 86400) {
    out += QString::number(s / 86400) + QStringLiteral(" Days, ");
    s %= 86400;
  }
  if (s >= 3600) out += QString::number(s / 3600) + QStringLiteral(" Hours, ");
  out += QStringLiteral("%1:%2").arg((s / 60) % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
  return out;
}

// Adds up the entry lengths in seconds. With lengths 200, 180, -1 and 240, index 1 current and 50
// seconds left in it, the total is 10:20, the remaining time 04:50, and one song is reported as
// not yet calculated.
QString ctlPlaylist::listInfoText() {
  PlaylistCalls& c = calls();
  const int32_t playing = c.zelGetPlayingIndex();
  int64_t total = 0, remaining = 0, unmeasured = 0;
  for (int32_t k = 0; k < rowCount(); ++k) {
    const int32_t len = c.queGetLength(2, k);
    if (len > 0) {
      total += len;
      // Counts only entries after the current one. With no current entry the index is -1, so the
      // whole list counts as remaining.
      if (k > playing) remaining += len;
    } else if (len < 0) {
      ++unmeasured;
    }
  }
  // Adds what is left of the current song; timeLeft is in hundredths of a second.
  remaining += rd(cur().timeLeft) / 100;
  const QString br = QStringLiteral("\r\n");
  QString text = br + QStringLiteral("Total Playlist Lenth: ") + listDuration(total) + br +
                 QStringLiteral("Remaining Length: ") + listDuration(remaining);
  if (unmeasured > 0) text += br + QString::number(unmeasured) + QStringLiteral(" Songs Still Need to be Calculated");
  text += br + br + QStringLiteral("Note: Playlist length does not take Crossfading into account, and may be approximate");
  return text;
}

void ctlPlaylist::ShowListInfo() {
  QByteArray text;
  // If the text cannot be built, it stays empty and the box still opens.
  skipOnError([&] { text = listInfoText().toUtf8(); });
  calls().zelMessage(text.constData(), "Playlist Information", 0, "Playlist Information", "", 0);
}

}  // namespace zel::app
