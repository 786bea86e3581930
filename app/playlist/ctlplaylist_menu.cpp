// The settings menu and the list options menu, the item preview on line 24, the TV and
// channel-mode buttons, the hidden background-player entries, and the delayed trigger popup.
#include <QMenu>

#include "app/lines/deckmenus.h"
#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Gives the menu and its action the same object name, so both menuEntry() and a search for the
// menu itself find it.
QMenu* menu(QWidget* parent, const char* name, const QString& title = {}) {
  auto* mn = new QMenu(title, parent);
  mn->setObjectName(QString::fromLatin1(name));
  mn->menuAction()->setObjectName(QString::fromLatin1(name));
  watchMenu(mn);
  return mn;
}

QAction* separator(QMenu* mn, const char* name) {
  QAction* a = mn->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

// Builds the control's menus in an order that matters: the shared actions come first, and
// mnuPreviewSel2 and mnuWTT must exist before buildItemMenu() and buildTriggerMenu() use them.
void ctlPlaylist::buildMenus() {
  // The cancel actions are made ahead of their menus because other build methods name them and put
  // them in place.
  mnuSCancel = new QAction(this);
  mnuCancelRC = new QAction(this);
  mnuShuffleCancel = new QAction(this);
  mnuTrackTrig20 = new QAction(this);
  // An entry whose work is the list's: it reaches the list work by its name.
  auto listEntry = [this](QMenu* mn, const char* name, const char* caption) {
    QAction* a = mn->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    // The name is copied into the handler, so listCommand() receives exactly the text it compares
    // with; a new entry needs a matching line there.
    const QString n = a->objectName();
    connect(a, &QAction::triggered, this, [this, n] { listCommand(n); });
    return a;
  };
  // For entries that are connected one by one to a method of their own.
  auto own = [](QMenu* mn, const char* name, const char* caption) {
    QAction* a = mn->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  // The list options, popped up alone by the list options button (and the list's right click).
  mnuListOpts = menu(this, "mnuListOpts", QStringLiteral("Playlist..."));
  listEntry(mnuListOpts, "mnuAddFiles", "Add &Files...");
  listEntry(mnuListOpts, "mnuAddFolder", "Add Fol&der...");
  // Hidden but named and connected, so making one visible is enough to bring it into use.
  separator(mnuListOpts, "mnuRRSEP")->setVisible(false);
  listEntry(mnuListOpts, "mnuDupeCheck", "Remove Duplicate Song Entries")->setVisible(false);
  listEntry(mnuListOpts, "mnuRemoveBad", "Remove Bad/Invalid/Missing Files")->setVisible(false);
  separator(mnuListOpts, "sepListOpts1");
  mnuSaveList = listEntry(mnuListOpts, "mnuSaveList", "Save &Playlist to File...");
  listEntry(mnuListOpts, "mnuOpenList", "&Open Existing Playlist...");
  separator(mnuListOpts, "sepListOpt2");
  mnuSort = menu(mnuListOpts, "mnuSort", QStringLiteral("Sort List..."));
  listEntry(mnuSort, "mnuSortAsc", "Sort &Ascending (A-Z)");
  listEntry(mnuSort, "mnuSortDesc", "Sort &Descending (Z-A)");
  listEntry(mnuSort, "mnuSortRnd", "&Randomize List");
  mnuListOpts->addMenu(mnuSort);
  separator(mnuListOpts, "sepListMenu1");
  mnuShowTitles = listEntry(mnuListOpts, "mnuShowTitles", "Show Friendly Titles");
  mnuShowTitles->setCheckable(true);

  // The settings menu.
  mnuRC = menu(this, "mnuRC");
  own(mnuRC, "mnuPID3", "ID3 Tag...")->setVisible(false);
  separator(mnuRC, "mnuClearSep")->setVisible(false);
  mnuListOpts2 = menu(mnuRC, "mnuListOpts2", QStringLiteral("Playlist File Options"));
  mnuSavePlaylist2 = listEntry(mnuListOpts2, "mnuSavePlaylist2", "Save Playlist to File...");
  QAction* open = own(mnuListOpts2, "mnuOpen", "Open Playlist File...");
  connect(open, &QAction::triggered, this, [this] { mnuOpen_Click(); });
  mnuRC->addMenu(mnuListOpts2);
  separator(mnuRC, "mnuPreSep1");
  // The background player's entries stay hidden: nothing shows them.
  mnuPBRC = menu(mnuRC, "mnuPBRC", QStringLiteral("Playlist-as-Background Player..."));
  pbEnable = own(mnuPBRC, "pbEnable", "Use as Background Payer (Auto-Pause-Resume)");
  pbEnable->setCheckable(true);
  pbToggle = own(mnuPBRC, "pbToggle", "");
  connect(pbEnable, &QAction::triggered, this, [this] { pbEnable_Click(); });
  connect(pbToggle, &QAction::triggered, this, [this] { pbToggle_Click(); });
  mnuRC->addMenu(mnuPBRC)->setVisible(false);
  separator(mnuRC, "mnuPBSep")->setVisible(false);
  mnuAutoCrossfade = own(mnuRC, "mnuAutoCrossfade", "Auto-Crossfade Playlist");
  mnuAutoCrossfade->setCheckable(true);
  connect(mnuAutoCrossfade, &QAction::triggered, this, [this] { mnuAutoCrossfade_Click(); });
  separator(mnuRC, "mnuCFSep");
  mnuCutNext = own(mnuRC, "mnuCutNext", "Cut to Next Song");
  mnuCutSelected = own(mnuRC, "mnuCutSelected", "Cut to Selected Song");
  connect(mnuCutNext, &QAction::triggered, this, [this] { mnuCutNext_Click(); });
  connect(mnuCutSelected, &QAction::triggered, this, [this] { mnuCutSelected_Click(); });
  mnuSep33 = separator(mnuRC, "mnuSep33");
  // The same menu object also hangs here as a submenu, hidden, while popListOptions() and the
  // right click open it on its own.
  mnuRC->addMenu(mnuListOpts)->setVisible(false);
  mnuShowTitles2 = listEntry(mnuRC, "mnuShowTitles2", "Show Friendly Titles");
  mnuShowTitles2->setCheckable(true);
  separator(mnuRC, "mnuPTotalsSep0");
  listEntry(mnuRC, "mnuPTotals1", "List Information");
  separator(mnuRC, "mnuPTotalsSep1");
  mnuAbout = own(mnuRC, "mnuAbout", "About Zel Studio...");
  connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });
  separator(mnuRC, "mnuSCancelSep");
  mnuSCancel->setObjectName(QStringLiteral("mnuSCancel"));
  mnuSCancel->setText(QStringLiteral("Cancel"));
  mnuRC->addAction(mnuSCancel);

  // The list item menu's "Preview Track" (the menu itself is the list work's).
  mnuPreviewSel2 = new QAction(QStringLiteral("Preview Track"), this);
  mnuPreviewSel2->setObjectName(QStringLiteral("mnuPreviewSel2"));
  // Sends a left press of button 9, so the menu entry takes the same path as that button.
  connect(mnuPreviewSel2, &QAction::triggered, this, [this] { Btn_MouseDown(9, 1, 0, 1, 1); });
  // The line menu of the trigger command; its entries are the marks work's.
  mnuWTT = menu(this, "mnuWTT", QStringLiteral("mnuWhichTrackToTrigger"));
  buildTriggerMenu();
  buildItemMenu();
  // The first tick stops the timer, so this is a delay of about 100 ms and not an interval.
  tmrTriggerPopup.setInterval(100);
  connect(&tmrTriggerPopup, &QTimer::timeout, this, [this] { tmrTriggerPopup_Timer(); });

  mnuPitchMode = menu(this, "mnuPitchMode");
  QAction* heading = mnuPitchMode->addAction(QStringLiteral("\"Pitch\" Slider Adjusts:"));
  // Disabled, so it reads as a caption and cannot be chosen.
  heading->setEnabled(false);
  mnuPitchMode->addSeparator();
  mnuPadj1 = own(mnuPitchMode, "mnuPadj1", "Speed (Pitch)");
  mnuPadj2 = own(mnuPitchMode, "mnuPadj2", "Tempo");
  mnuPadj3 = own(mnuPitchMode, "mnuPadj3", "Key");
  for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setCheckable(true);
  connect(mnuPadj1, &QAction::triggered, this, [this] { mnuPadj1_Click(); });
  connect(mnuPadj2, &QAction::triggered, this, [this] { mnuPadj2_Click(); });
  connect(mnuPadj3, &QAction::triggered, this, [this] { mnuPadj3_Click(); });
}

// Finds an entry by object name at any depth below this control. Actions are searched first, then
// menus, whose action is returned; an unknown name gives nullptr, which the caller has to expect.
QAction* ctlPlaylist::menuEntry(const QString& name) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->objectName() == name) return a;
  for (QMenu* mn : findChildren<QMenu*>())
    if (mn->objectName() == name) return mn->menuAction();
  return nullptr;
}

void ctlPlaylist::DoRC() { unsetCursor(); }

// Refreshes the settings menu and opens it. With 0 it opens below button 24; any other value puts
// it at a fixed place in the control and leaves out the About entry. A failed step is logged and
// the next one still runs.
void ctlPlaylist::DoSettingsMenu(int32_t alignToTop) {
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QStringLiteral("ctlPlaylist: ") + QString::fromUtf8(e.what()));
    }
  };
  // 1.
  if (m::MenuOpen == 1) return;
  // 2.
  step([&] {
    UpdateButtons();
    DoRC();
  });
  // 3.
  step([&] {
    // The separator shows only in the button's version of the menu, with a file loaded that has
    // not finished.
    mnuSep33->setVisible(!FileName_.isEmpty() && alignToTop == 0 && rd(cur().finished) == 0);
    mnuAbout->setVisible(alignToTop == 0);
  });
  // 4.
  step([&] {
    mnuAutoCrossfade->setChecked(rd(cur().fadeTail) == 1);
    mnuSaveList->setEnabled(rowCount() >= 1);
    mnuSavePlaylist2->setEnabled(rowCount() >= 1);
    // Read from the stored setting, so both check marks agree whichever menu changed it last.
    const bool friendly = playlistCalls().zelGetRegInt("Show Friendly Titles Playlist", 1) != 0;
    mnuShowTitles->setChecked(friendly);
    mnuShowTitles2->setChecked(friendly);
    UpdateBGMenu();
  });
  // 5.
  if (m::MenuOpen == 1) return;
  step([&] {
    const QPoint at = alignToTop != 0 ? mapToGlobal(QPoint(1, 70))
                                      : btn[24]->mapToGlobal(QPoint(0, btn[24]->height()));
    playlistCalls().popup(mnuRC, at);
  });
}

// Opens the list options below button 10. Sorting needs at least two rows and saving at least one,
// the same limits as for the right click on the list.
void ctlPlaylist::popListOptions() {
  const bool friendly = playlistCalls().zelGetRegInt("Show Friendly Titles Playlist", 1) != 0;
  mnuShowTitles->setChecked(friendly);
  mnuShowTitles2->setChecked(friendly);
  mnuSort->menuAction()->setEnabled(rowCount() > 1);
  mnuSaveList->setEnabled(rowCount() >= 1);
  mnuSavePlaylist2->setEnabled(rowCount() >= 1);
  playlistCalls().popup(mnuListOpts, btn[10]->mapToGlobal(QPoint(0, btn[10]->height())));
}

void ctlPlaylist::mnuAutoCrossfade_Click() {
  // The new value comes from slot 0 and goes to both slots, so the setting stays the same when the
  // slots change places.
  const int32_t v = rd(slot(0).fadeTail) == 0 ? 1 : 0;
  for (int i = 0; i < 2; ++i) wr(slot(i).fadeTail, v);
  playlistCalls().zelSetRegInt("Playlist AutoXFade", rd(cur().fadeTail));
}

void ctlPlaylist::mnuAbout_Click() { playlistCalls().ShowAbout(); }

// Sets the background entries from the current song. The toggle is offered when a file is loaded
// and not running; its caption names the mode the click leads to, "Stopped" for a paused song and
// "Paused" otherwise.
void ctlPlaylist::UpdateBGMenu() {
  LineRecord& r = cur();
  // State 2 also covers a paused song, so the paused field has to be asked as well.
  const bool playing = rd(r.state) == 2;
  const QString paused = QStringLiteral("Set Player to \"Paused\" Mode");
  if (UseAsBG != 0) {
    pbToggle->setEnabled(!FileName_.isEmpty() && !(playing && rd(r.paused) == 0));
    pbToggle->setText(playing && rd(r.paused) == 1 ? QStringLiteral("Set Player to \"Stopped\" Mode (Stop Button)") : paused);
    pbEnable->setChecked(true);
  } else {
    pbEnable->setChecked(false);
    pbToggle->setEnabled(false);
    pbToggle->setText(paused);
  }
}

void ctlPlaylist::pbEnable_Click() {
  // Flips between 0 and 1.
  UseAsBG = 1 - UseAsBG;
  playlistCalls().zelSetRegInt("Use Playlist as Background Player", UseAsBG);
}

// Moves between paused and stopped. A song that is running unpaused fits neither branch and is
// left alone.
void ctlPlaylist::pbToggle_Click() {
  if (UseAsBG == 0 || !pbToggle->isEnabled() || FileName_.isEmpty()) return;
  LineRecord& r = cur();
  if (rd(r.state) == 2 && rd(r.paused) == 1) {
    if (!btn[1]->isHidden()) {
      // Cleared before the press is sent, as mouse handlers such as tvBtn_MouseDown() ignore
      // clicks while a menu counts as open.
      m::MenuOpen = 0;
      // Sends press and release together, like a real click on button 1; a hidden button is not
      // pressed.
      Btn_MouseDown(1, 1, 0, 1, 1);
      btn_MouseUp(1, 1, 0, 1, 1);
    }
  } else if (rd(r.state) != 2) {
    SetVal(0);
    playlistCalls().zelPlay(&r, 1);
  }
}

// Starts a preview of the selected entry, or stops it when that entry is already being previewed.
// Without a selection the path stays empty: a running preview is stopped and none is started.
void ctlPlaylist::previewSelected() {
  PlaylistCalls& c = playlistCalls();
  // 1.
  const int32_t row = selectedRow();
  QString path, singer;
  int16_t key = 0;
  if (row > 0) c.queGetSong(2, row - 1, path, singer, key);
  path = m::TrimAtNul(path);
  log(QStringLiteral("Playlist Preview Clicked: ") + path);
  // 2. A second press on the entry that is previewed stops it.
  if (rd(previewRec->state) == 2) {
    // Compared before preStop(), so the answer cannot depend on what that call does to
    // previewFile.
    const bool same = previewFile == path;
    preStop();
    if (same) {
      unsetCursor();
      return;
    }
  }
  // 3. The song that plays is not previewed.
  if (row > 0 && row == c.zelGetPlayingIndex() + 1 && rd(cur().state) == 2) return;
  // 4.
  if (m::SearchPanel) m::SearchPanel->preStop();
  // 5. It plays once line 24 reports ready.
  if (!path.isEmpty() && rd(previewRec->state) != kDead && c.OpenOnLine(previewRec.get(), path, 1, 0) == 0) {
    previewFile = path;
    Previewing = true;
    return;
  }
  previewFile.clear();
  unsetCursor();
}

// Switches the current song between showing on the TV and sound only. The main window is told of
// the click before any test, so that happens even when a menu is open; after that only the left
// button counts.
void ctlPlaylist::tvBtn_MouseDown(int button, int, double, double) {
  PlaylistCalls& c = playlistCalls();
  c.ClickMainWindow();
  if (m::MenuOpen == 1) return;
  setFocus();
  if ((button & 1) == 0) return;
  LineRecord& r = cur();
  const int32_t kind = rd(r.fileType);
  // Songs of this kind, or with graphics packets, have a picture of their own; the branch for
  // kinds 1 and 2 switches the album display instead.
  if (kind == 5 || rd(r.cdgPackets) > 0) {
    // A song that is not playing, or has either of these two fields set, only gets its flag
    // flipped, 0 to 1 or back; the TV is not touched.
    if (rd(r.state) != 2 || rd(r.noSingerCredit) != 0 || rd(r.cue) != 0) {
      wr(r.audioOnly, 1 - rd(r.audioOnly));
    } else if (c.zelAmIOnTV(&r) != 0 && rd(r.audioOnly) != 1) {
      // Only the result 1 also mutes the video; other nonzero results change just the flag.
      if (c.zelAmIOnTV(&r) == 1) {
        wr(r.audioOnly, 1);
        c.zelMuteVideo();
      } else {
        wr(r.audioOnly, 1 - rd(r.audioOnly));
      }
    } else {
      wr(r.audioOnly, 0);
      c.zelSetPreview(&r);
    }
  } else if ((kind == 1 || kind == 2) && rd(r.noSingerCredit) == 0) {
    if (c.zelAmIOnTV(&r) != 0 && rd(r.audioOnly) != 1) {
      wr(r.audioOnly, 1);
      c.zelSetPlayingAlbum(&r, 0);
    } else {
      wr(r.audioOnly, 0);
      // The album is put up only for a song that is playing and not on cue; otherwise the flag
      // alone is changed.
      if (rd(r.state) == 2 && rd(r.cue) == 0) c.zelSetPlayingAlbum(&r, 1);
    }
  }
  // Runs after the branches, so the button shows the flag as it now stands.
  UpdateTvButton();
  c.zelSongSettings(&r, 1);
}

void ctlPlaylist::mpx_MouseDown(int button, int, double, double) {
  PlaylistCalls& c = playlistCalls();
  c.ClickMainWindow();
  if (m::MenuOpen == 1 || (button & 1) == 0) return;
  LineRecord& r = cur();
  // Goes round 0, 1, 2, 3 and back to 0. The pictures count from 1, so mode 3 shows "mpx4" and the
  // next click gives mode 0 and "mpx1".
  const int32_t mode = (rd(r.channelMode) + 1) % 4;
  wr(r.channelMode, mode);
  mpx->setPicture(mpxPicture[static_cast<size_t>(mode + 1)], QStringLiteral("mpx%1").arg(mode + 1));
  c.zelSongSettings(&r, 1);
}

// A right click on the file area opens the settings menu in its fixed position.
void ctlPlaylist::pFile_MouseUp(int button, int, double, double) {
  if (button & 2) DoSettingsMenu(1);
}

// Keeps the height for the timer and returns at once, so the line menu does not open inside the
// click handler of the item menu. A second call before the tick starts the wait anew.
void ctlPlaylist::startTriggerPopup(int32_t rowBottom) {
  triggerPopupTag = rowBottom;
  tmrTriggerPopup.start();
}

void ctlPlaylist::tmrTriggerPopup_Timer() {
  // Stopped before the popup, because the timer repeats and could otherwise fire again while the
  // menu is open.
  tmrTriggerPopup.stop();
  // Uses the same left offset as the item menu, so the line menu appears where that one was.
  playlistCalls().popup(mnuWTT, mapToGlobal(QPoint(182, triggerPopupTag)));
}

}  // namespace zel::app
