// The playlist player's spine: its records and pieces, its start (Init), loading an entry as the
// current item (SetCI), the change of slots, the reactions to the engine's line reports, the
// entry preview on line 24, the start by a deck, and its release (CleanUp, Uninit).
#include "app/playlist/ctlplaylist.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>
#include <vector>

#include "app/lines/recordfield.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/widgetwindows.h"
#include "app/common/quietly.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

PlaylistCalls& calls() { return playlistCalls(); }

// The remainder of a negative number is negative in C++, so 2 is added before the second one: a
// setting stored as -1 gives 1, as 1 does, and 2 gives 0.
int32_t mod2(int32_t v) { return ((v % 2) + 2) % 2; }

// The vector is allocated once and never deleted. A static object would be destroyed at exit and
// free records that an engine thread may still be reading.
std::vector<std::unique_ptr<LineRecord>>& keptRecords() {
  static auto* v = new std::vector<std::unique_ptr<LineRecord>>;
  return *v;
}

}  // namespace

PlaylistSeams& playlistSeams() {
  static PlaylistSeams s;
  return s;
}

// The preview record and both slots exist before build(), because the focus handler connected
// there writes into the slots. The timers get their intervals here but stay stopped; Init starts
// the display tick once the lines are registered.
ctlPlaylist::ctlPlaylist(QWidget* parent) : QWidget(parent), previewRec(std::make_unique<LineRecord>()) {
  for (auto& s : slots_) s = std::make_unique<LineRecord>();
  setObjectName(QStringLiteral("ctlPlaylist1"));
  setAccessibleName(QStringLiteral("Playlist player"));
  setFocusPolicy(Qt::StrongFocus);
  build();
  tmrDisplay.setInterval(100);
  tmrPreCheck.setInterval(100);
  tmrSaveSongSettings.setInterval(500);
  tmrSaveSongSettings.setSingleShot(true);
  connect(&tmrSaveSongSettings, &QTimer::timeout, this, [this] { tmrSaveSongSettings_Timer(); });
  tmrScrub.setInterval(250);
  tmrScrub.setSingleShot(true);
  connect(&tmrScrub, &QTimer::timeout, this, [this] { tmrScrub_Timer(); });
  connect(&tmrDisplay, &QTimer::timeout, this, [this] { tmrDisplay_Timer(); });
  connect(&tmrPreCheck, &QTimer::timeout, this, [this] { tmrPreCheck_Timer(); });
  number = kFirstLine;
  faderLevel = 100;
  pitchValue = 1000;
  wr(slot(0).lineNumber, kFirstLine);
  wr(slot(1).lineNumber, kSecondLine);
  // -1 hides the pitch controls and disables the three pitch modes of the menu.
  EnablePitch(-1);
}

ctlPlaylist::~ctlPlaylist() {
  // The children's focus moves while they go must not reach a player half taken down.
  QObject::disconnect(focusWatch_);
  tmrDisplay.stop();
  tmrPreCheck.stop();
  // A player that goes without its clean-up releases its lines here; a record whose line hung
  // (or would not let go) must outlive the engine's last look at it, so it is kept to the end.
  if (linesRegistered) {
    // Settles who owns a record afterwards. A dead line is not called again, and a clean-up that
    // returns non-zero or throws counts as not released; in these cases the record moves to
    // keptRecords, otherwise it is freed along with the player.
    auto release = [](std::unique_ptr<LineRecord>& r) {
      bool keep = rd(r->state) == kDead;
      if (!keep) {
        try {
          keep = calls().zelCleanUp(r.get()) != 0;
        } catch (...) {
          keep = true;
        }
      }
      if (keep) keptRecords().push_back(std::move(r));
    };
    for (auto& s : slots_) release(s);
    release(previewRec);
  }
}

void ctlPlaylist::build() {
  pDND = new QWidget(this);
  pDND->setObjectName(QStringLiteral("pDND"));
  pDND->setAccessibleName(QStringLiteral("Playlist drop place"));
  lstPlaylist = new widgets::EngineListView(pDND);
  lstPlaylist->setObjectName(QStringLiteral("lstPlaylist"));
  lstPlaylist->setAccessibleName(QStringLiteral("Playlist"));
  lstPlaylist->cells()->setColumns({QStringLiteral("Dur"), QStringLiteral("Song Title")});
  // The title column's width is the layout's, not a stretch.
  lstPlaylist->header()->setStretchLastSection(false);
  // A drag of the column divider refits the title column.
  connect(lstPlaylist->header(), &QHeaderView::sectionResized, this, [this](int section, int, int) {
    // Just the first column counts. The title column is the one being refitted, and answering its
    // own resize would start the refit again.
    if (section == 0) checkSize();
  });
  // Rows dragged with the mouse leave through the engine's drag.
  lstPlaylist->setDragEnabled(true);
  connect(lstPlaylist, &widgets::EngineListView::dragStartRequested, this, [this] { lstPlaylist_OLEStartDrag(); });
  pInfo = new DeckSurface(this, QStringLiteral("pInfo"), QStringLiteral("Playlist information"));
  buildPlayerArea();
  buildMenus();

  // Keys reach the player before its children; the focus ring counts the children as the player.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  lstPlaylist->viewport()->installEventFilter(this);
  // Focus that moves from one child to another gives wasIn == isIn and is not reported.
  // focusChanged therefore runs once when focus enters the player and once when it leaves, not at
  // each step between its buttons.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* was, QWidget* now) {
    const bool wasIn = was && (was == this || isAncestorOf(was));
    const bool isIn = now && (now == this || isAncestorOf(now));
    if (wasIn != isIn) focusChanged(isIn);
  });
}

bool ctlPlaylist::eventFilter(QObject* watched, QEvent* e) {
  // A menu's own keys (Left and Right open and close its submenus) stay the menu's.
  if (qobject_cast<QMenu*>(watched)) return QWidget::eventFilter(watched, e);
  // The release has to fall inside the label: pressing it, dragging away and letting go is no
  // click.
  if (watched == lKey && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && lKey->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
    lKey_Click(0);
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // The player's own keys come first and the list's handler sees what they leave. Returning true
    // ends the event, so a handled key does not also move the list's selection.
    if (KeyDown(k->key(), k->modifiers())) return true;
    if (watched == lstPlaylist && lstPlaylist_KeyDown(k->key(), k->modifiers())) return true;
  }
  if (watched == lstPlaylist->viewport()) {
    if (e->type() == widgets::MarkedClickEvent::eventType()) {
      auto* mc = static_cast<widgets::MarkedClickEvent*>(e);
      if (mc->mark() == widgets::MarkedClickEvent::kWheelForward || mc->mark() == widgets::MarkedClickEvent::kWheelBack) {
        lstPlaylist_DblClick(mc->mark(), QGuiApplication::keyboardModifiers());
        e->accept();
        return true;
      }
    }
    if (e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::RightButton) {
        const QPointF at = me->position();
        lstPlaylist_MouseUp(2, 0, at.x(), at.y());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

void ctlPlaylist::keyPressEvent(QKeyEvent* e) {
  if (!KeyDown(e->key(), e->modifiers())) QWidget::keyPressEvent(e);
}

// Both slots carry the flag, so a later swap needs no update. Losing the focus leaves FocusedLine
// as it is, and gaining it sets the number deckCount(), which Init also uses to enter the player
// as the crossfader's left or right line.
void ctlPlaylist::focusChanged(bool in) {
  for (int i = 0; i < 2; ++i) wr(slot(i).focused, in ? 1 : 0);
  if (in) m::FocusedLine = static_cast<int16_t>(calls().deckCount());
  UpdateButtons();
}

void ctlPlaylist::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layOut();
}

void ctlPlaylist::log(const QString& text) { calls().LogInfo(text); }

// --- the list ---

int32_t ctlPlaylist::rowCount() const { return lstPlaylist->cells()->rowCount(); }
bool ctlPlaylist::listHasRows() const { return rowCount() > 0; }

// Rows are 1-based here and 0 means none, while the queue's indexes start at 0. Qt's current index
// can rest on a row that has been deselected, so it counts only while its row is selected;
// otherwise the first selected row is taken.
int32_t ctlPlaylist::selectedRow() const {
  const QModelIndex i = lstPlaylist->selectionModel() ? lstPlaylist->selectionModel()->currentIndex() : QModelIndex();
  if (!i.isValid() || !lstPlaylist->selectionModel()->isRowSelected(i.row(), {})) {
    const auto rows = lstPlaylist->selectionModel() ? lstPlaylist->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
  }
  return i.row() + 1;
}

void ctlPlaylist::selectRow(int32_t row) {
  if (!lstPlaylist->selectionModel() || row < 1 || row > rowCount()) return;
  const QModelIndex i = lstPlaylist->cells()->index(row - 1, 0);
  lstPlaylist->selectionModel()->setCurrentIndex(
      i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ctlPlaylist::scrollToRow(int32_t row) {
  if (row < 1 || row > rowCount()) return;
  lstPlaylist->scrollTo(lstPlaylist->cells()->index(row - 1, 0));
}

// --- displays ---

void ctlPlaylist::giveDisplays(LineRecord& r) {
  // The engine's threads may read the record at the same moment, so each handle is stored
  // atomically. Window and context receive the same draw target, for the timer, the line number
  // and the level meter in this order.
  std::atomic_ref<ZelWindow>(r.lcdWindows[0]).store(pTimer->drawTarget());
  std::atomic_ref<ZelWindow>(r.lcdWindows[1]).store(imgLNum->drawTarget());
  std::atomic_ref<ZelWindow>(r.lcdWindows[2]).store(pVU->drawTarget());
  std::atomic_ref<ZelDC>(r.lcdContexts[0]).store(pTimer->drawTarget());
  std::atomic_ref<ZelDC>(r.lcdContexts[1]).store(imgLNum->drawTarget());
  std::atomic_ref<ZelDC>(r.lcdContexts[2]).store(pVU->drawTarget());
}

// Zero leaves the slot nothing to draw on. The fourth window, set when the lines are registered,
// is not touched, so the slot still belongs to this control.
void ctlPlaylist::takeDisplays(LineRecord& r) {
  for (int i = 0; i < 3; ++i) {
    std::atomic_ref<ZelWindow>(r.lcdWindows[i]).store(0);
    std::atomic_ref<ZelDC>(r.lcdContexts[i]).store(0);
  }
}

// --- start-up ---

void ctlPlaylist::Init(int32_t noLoad) {
  // Each numbered step runs under its own guard: an exception is logged and the next step still
  // runs. A registry value that can't be read therefore does not keep the lines from being
  // registered or the list from being filled.
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QStringLiteral("Playlist Init: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      log(QStringLiteral("Playlist Init: unknown error"));
    }
  };
  // 1.
  if (initDone == 1) return;
  // Set before the work begins, so a second call returns at once even when some steps failed.
  // Uninit puts it back to 0.
  initDone = 1;
  cutPending = 0;
  swapWhenReady = false;
  // 2.
  step([&] {
    for (QAction* a : {mnuSCancel, mnuCancelRC, mnuShuffleCancel, mnuTrackTrig20})
      a->setText(QStringLiteral("Cancel\tESC"));
  });
  // 3.
  step([&] { UseAsBG = calls().zelGetRegInt("Use Playlist as Background Player", 0); });
  // 4. The engine paints the rows and reports what is dragged over the list and the control.
  step([&] {
    const ZelWindow list = lstPlaylist->handle();
    calls().zelSetListViewProc(list, 0, 1);
    calls().zelInitListDnD(list, 4, 0);
    calls().zelInitCtrlDnD(widgets::windowOf(this), 22, 0);
    calls().zelInitDnD(widgets::windowOf(this), 22, 0);
  });
  // 6.
  step([&] {
    fontSize = calls().zelGetRegInt("Playlist Font Size", 12);
    applyListFont();
    calls().zelSetPlaylistFontSize(fontSize);
  });
  // 7.
  step([&] {
    number = kFirstLine;
    curSlot = 0;
    // This is the mode for plain songs, 1 or 0. Karaoke songs use mode 2, which keyFromEntry sets
    // for each entry, so a PitchMode option other than 1 counts as 0 here.
    hostPitchMode_ = m::Options.PitchMode == 1 ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
      LineRecord& r = slot(i);
      wr(r.quietErrors, 1);
      wr(r.endScanBlock, 0);
      wr(r.endScanForce, 1);
      // Slot i always answers to line kFirstLine + i. Enable and StopPlayback rely on this to turn
      // a line number in a report back into a slot, so the two numbers must stay consecutive.
      wr(r.lineNumber, kFirstLine + i);
      r.lineWindow = widgets::windowOf(pEvent[static_cast<size_t>(i)]);
      wr(r.processingMode, m::Options.PitchMode);
    }
    wr(previewRec->lineNumber, kPreviewLine);
    wr(previewRec->quietErrors, 1);
    wr(previewRec->endScanBlock, 0);
    previewRec->lineWindow = widgets::windowOf(pEvent[2]);
  });
  // 8.
  step([&] {
    shuffleOn = mod2(calls().zelGetRegInt("Playlist Shuffle", 0));
    loopOn = mod2(calls().zelGetRegInt("Playlist Loop", 1));
    calls().queSetShuffle(shuffleOn);
  });
  // 9.
  step([&] {
    wr(slot(0).cue, mod2(calls().zelGetRegInt("Playlist CUE", 0)));
    wr(slot(1).cue, rd(slot(0).cue));
    cueOn = rd(cur().cue);
  });
  // 10.
  step([&] {
    // 1 and 2 tie the player to the left or right side of the crossfader, 3 to neither, and 0 sets
    // noSingerCredit on both slots. The step after next reads this value to take up its side.
    xfState_ = calls().zelGetRegInt("Playlist XFState", 3);
    for (int i = 0; i < 2; ++i) wr(slot(i).noSingerCredit, xfState_ == 0 ? 1 : 0);
    SetButtonState(3, rd(cur().cue) == 0 ? 1 : 2);
  });
  // 11.
  step([&] { faderTop_ = calls().zelGetRegInt("Playlist Fader", kFaderUnity); });
  // 12.
  step([&] {
    if (xfState_ == 1) {
      SetXFValue(calls().ValueLeft());
      m::XFaderLeftLine = calls().deckCount();
    } else if (xfState_ == 2) {
      SetXFValue(calls().ValueRight());
      m::XFaderRightLine = calls().deckCount();
    }
    SetVal(0);
  });
  // 13.
  step([&] {
    // A stored value outside the knob's travel is pulled to the nearer end before SetPVal uses it.
    pitchTop_ = std::clamp(calls().zelGetRegInt("Playlist Pitch", kPitchNeutral), kPitchTop, kPitchBottom);
    SetPVal();
    // The first open's choice of mode keeps the speed restored here.
    pitchRestored_ = true;
  });
  // 14.
  step([&] {
    const int32_t x = calls().zelGetRegInt("Playlist AutoXFade", 1);
    for (int i = 0; i < 2; ++i) wr(slot(i).fadeTail, x);
  });
  // 15. Registered once; after an Uninit the displays go back to slot 0, the current slot.
  step([&] {
    // The flag goes back to 0 in CleanUp, and only when all three records were released. After an
    // Uninit alone it is still 1, so the lines are not registered a second time.
    if (linesRegistered == 0) {
      linesRegistered = 1;
      for (int i = 0; i < 2; ++i) {
        slot(i).lcdWindows[3] = widgets::windowOf(this);
        slot(i).lcdControlDC = widgets::windowOf(this);
        giveDisplays(slot(i));
      }
      const ZelWindow w = calls().messageWindow();
      for (LineRecord* r : {&slot(0), &slot(1), previewRec.get()})
        if (calls().zelInitLine(r, w) != 0)
          log(QStringLiteral("Playlist Init: line %1 could not be registered").arg(rd(r->lineNumber)));
    }
    // Both slots may hold the displays while they are registered, but from here on just the
    // current one does; otherwise two lines would paint over the same timer and meter.
    giveDisplays(slot(0));
    takeDisplays(slot(1));
  });
  // 16.
  step([&] { calls().queLoad(2); });
  // 17.
  step([&] {
    const bool friendly = calls().zelGetRegInt("Show Friendly Titles Playlist", 1) == 1;
    calls().zelSetColText(lstPlaylist->handle(), 1, friendly ? "Song Title" : "Filename");
    calls().zelSetPTitles(friendly ? 1 : 0);
  });
  // 18. One placeholder row per entry; the engine paints the cells.
  step([&] {
    lstPlaylist->cells()->clear();
    // The rows must match the queue one for one, since row r stands for entry r - 1 throughout the
    // player. The texts are fillers, and the queue has to be loaded before this count is taken.
    const int32_t n = calls().queGetCount(2);
    for (int32_t i = 0; i < n; ++i) lstPlaylist->cells()->addRow({QStringLiteral("PD") + m::ItemPadding, QStringLiteral("PT")});
    UpdateIcon(0);
  });
  // 19. The saved row (1-based, 0 none); a start without reopening files only selects it.
  step([&] {
    if (!listHasRows()) return;
    // CleanUp stores 0 for an empty list. That 0, or a row past the end of a list that has become
    // shorter, falls back to row 1.
    int32_t row = calls().zelGetRegInt("Playlist Selected", 1);
    if (row < 1 || row > rowCount()) row = 1;
    selectRow(row);
    if (noLoad == 1)
      calls().zelSetPlayingIndex(row - 1);
    else
      SetCI(row - 1);
  });
  // 20.
  step([&] {
    UpdateButtons();
    tmrDisplay.start();
    setEnabled(true);
    scrollToRow(selectedRow());
  });
}

// --- the current item ---

// Each entry plays at its own tone, whichever slot held what before: a karaoke song at the key
// its entry carries, any other song at the knob the host set. The knob shows the current slot's.
void ctlPlaylist::keyFromEntry(int s, int16_t key) {
  // Call this after a successful open, because the record's packet count is what tells karaoke
  // from a plain song. A key of 2 puts the knob at kPitchNeutral - 2 * kKeyStep, so a higher key
  // means a smaller position.
  LineRecord& r = slot(s);
  const bool karaoke = rd(r.cdgPackets) > 0;
  wr(r.processingMode, karaoke ? 2 : hostPitchMode_);
  wr(r.keyShift, karaoke ? key : 0);
  // A preloaded entry gets its tone in the record alone; moving the knob now would show the wrong
  // value for the song still playing.
  if (s != curSlot) return;
  pitchTop_ = karaoke ? kPitchNeutral - kKeyStep * key : hostPitchTop_;
  SetPVal();
}

// True means the open was accepted, not that the song is ready: Enable reports readiness later,
// and checkOpenFailures finds an open that fails after this return. An empty path gives false
// without marking the entry as failed.
bool ctlPlaylist::loadEntry(int s, int32_t index, int32_t quietOpen) {
  QString path, singer;
  int16_t key = 0;
  calls().queGetSong(2, index, path, singer, key);
  path = m::TrimAtNul(path);
  singer = m::TrimAtNul(singer);
  FileName_ = path;
  singerName = singer;
  LineRecord& r = slot(s);
  // Entry and path are noted before the open because openFailed reads them to mark the row and to
  // name the file in the log.
  slotEntry_[static_cast<size_t>(s)] = index;
  slotPath_[static_cast<size_t>(s)] = path;
  failSeen_[static_cast<size_t>(s)] = false;
  wr(r.quietErrors, quietOpen);
  const int32_t opened = path.isEmpty() ? -1 : calls().OpenOnLine(&r, path, 0, 0);
  wr(r.quietErrors, 1);
  if (opened != 0) {
    if (!path.isEmpty()) {
      // The failure is handled right here, so checkOpenFailures must not find it a second time.
      failSeen_[static_cast<size_t>(s)] = true;
      openFailed(s);
    }
    return false;
  }
  keyFromEntry(s, key);
  return true;
}

// Makes a queue entry (0-based) the current item and returns 1 when it was loaded. The playing
// index is set first, so the list marks the entry even when nothing is loaded after that.
int32_t ctlPlaylist::SetCI(int32_t index) {
  int32_t result = 0;
  auto guarded = [&](int line, auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QStringLiteral("Error 0 (%1) line %2 in procedure SetCI of User Control ctlPlaylist")
              .arg(QString::fromUtf8(e.what()))
              .arg(line));
    }
  };
  // 1., 2.
  calls().zelSetPlayingIndex(index);
  // A song that is playing is not replaced: its slot stays open and the call ends with 0.
  if (rd(cur().state) == 2) return 0;
  // 3.
  QString path, singer;
  int16_t key = 0;
  guarded(3, [&] {
    calls().queGetSong(2, index, path, singer, key);
    path = m::TrimAtNul(path);
    singer = m::TrimAtNul(singer);
  });
  // 4.
  guarded(4, [&] {
    if (selectedRow() == index + 1) selCount = m::AreMultipleSelected(lstPlaylist, 1);
    lstPlaylist->viewport()->update();
  });
  // 5. A refused open reports 0: nothing was loaded.
  guarded(5, [&] {
    // The same path is not opened again, and that also returns 0, so 0 alone does not prove a
    // failure. openFailed clears FileName_ for the current slot, which lets the same entry be
    // tried again.
    if (FileName_ == path) return;
    result = loadEntry(curSlot, index, 1) ? 1 : 0;
    singerName = singer;
  });
  // 6.
  guarded(6, [&] {
    lstPlaylist->setEnabled(true);
    if (m::MainWindowLoaded && m::Options.PlaylistPlayerShown == 1 && isVisible()) lstPlaylist->setFocus();
  });
  return result;
}

// Hands the player over to the other slot. The displays leave the old slot before curSlot flips,
// because cur() means a different record afterwards; the knobs and the pan are then set from the
// new one.
void ctlPlaylist::SwapSlots() {
  takeDisplays(cur());
  curSlot = 1 - curSlot;
  giveDisplays(cur());
  // The mode has to be right first, since the next step reads it to choose between the song's key
  // and the host's knob.
  if (rd(cur().cdgPackets) > 0) wr(cur().processingMode, 2);
  // The knobs show what the new slot plays with: its key, or the host's knob for a plain song.
  pitchTop_ = rd(cur().processingMode) == 2 ? kPitchNeutral - kKeyStep * rd(cur().keyShift) : hostPitchTop_;
  SetPVal();
  sendPan();
  showSongTone();
}

// Both slots get the pan, so the song preloaded in the other one comes in at the same place when
// they swap.
void ctlPlaylist::sendPan() {
  for (int i = 0; i < 2; ++i) calls().zelSetPan(&slot(i), pan);
}

// --- failed opens and the cut ---

void ctlPlaylist::openFailed(int s) {
  LineRecord& r = slot(s);
  const int32_t index = slotEntry_[static_cast<size_t>(s)];
  // Read before the requests are cleared just below: this remembers whether somebody was waiting
  // for the song, which decides at the end if another entry is tried.
  const bool startAsked = rd(r.startWhenReady) == 1 || (s == curSlot && playOnReady == 1);
  for (int i = 0; i < 2; ++i) wr(slot(i).startWhenReady, 0);
  playOnReady = 0;
  wr(r.preloaded, 0);
  log(QStringLiteral("Playlist: unable to open ") + slotPath_[static_cast<size_t>(s)]);
  if (index >= 0 && index < rowCount()) {
    // Keeps the low eight bits of the flags and adds the failure mark 4, so 0x103 becomes 0x07.
    // The index starts at 0 and the icon's row at 1.
    calls().queSetFlags(2, index, (calls().queGetFlags(2, index) & 0xFF) | 4);
    UpdateIcon(index + 1);
  }
  if (s != curSlot) {
    // A cut to this entry is off; the preload picks the next playable entry at the next tick.
    if (swapWhenReady)
      cancelCut();
    else
      calls().zelClose(&r);
    return;
  }
  // With the name still set, SetCI would take the entry for loaded and skip the open.
  if (FileName_ == slotPath_[static_cast<size_t>(s)]) FileName_.clear();
  if (!startAsked) return;
  // The song before has handed over already: go on with the entry after the unreadable one.
  const int32_t n = calls().queGetPlayable(2, index, 0, loopOn);
  // Without loop and shuffle the list runs forward only, so a result at or before the failed entry
  // would be a wrap to the start: from entry 5, an answer of 2 stops here. With either one on, an
  // earlier index is a valid next song.
  if (n < 0 || (loopOn == 0 && shuffleOn == 0 && n <= index)) {
    log(QStringLiteral("Stopping (no playable song after an unreadable one)"));
    return;
  }
  calls().zelSetPlayingIndex(n);
  // The start is asked for once the open has been accepted; Enable finds the request when the line
  // reports ready and plays the song.
  if (loadEntry(s, n, 1)) wr(r.startWhenReady, 1);
}

// Catches opens that the engine accepted and then gave up, which it shows by an openStatus of -1.
// A slot that holds neither an entry nor a path had nothing to open and is passed over.
void ctlPlaylist::checkOpenFailures() {
  for (int s = 0; s < 2; ++s) {
    if (failSeen_[static_cast<size_t>(s)] || rd(slot(s).openStatus) != -1 || rd(slot(s).state) == kDead) continue;
    if (slotEntry_[static_cast<size_t>(s)] < 0 && slotPath_[static_cast<size_t>(s)].isEmpty()) continue;
    // Set before the call, not after it: openFailed may load the next entry into this same slot,
    // and loadEntry then clears the mark for the new file. Setting it afterwards would hide a
    // failure of that file.
    failSeen_[static_cast<size_t>(s)] = true;
    openFailed(s);
  }
}

// Drops the prepared song and gives the previous and next buttons back. The current slot is not
// touched, so what plays there goes on.
void ctlPlaylist::cancelCut() {
  swapWhenReady = false;
  cutPending = 0;
  if (rd(other().state) != kDead) calls().zelClose(&other());
  if (btn[5]) btn[5]->setEnabled(true);
  if (btn[6]) btn[6]->setEnabled(true);
}

// --- the engine's reports ---

void ctlPlaylist::Enable(int32_t whichOne) {
  // 1.
  quietly([&] {
    btn[5]->setEnabled(true);
    btn[6]->setEnabled(true);
  });
  // 2. The tag editors open the file on line 24 for their own use.
  if (whichOne == kPreviewLine) {
    quietly([&] {
      if (m::IsFormLoaded(QStringLiteral("frmID3")) || m::IsFormLoaded(QStringLiteral("frmMP4"))) return;
      wr(previewRec->cue, 1);
      calls().zelSetVolume(previewRec.get(), 0.0f, 1.0f);
      calls().zelPlay(previewRec.get(), 0);
      calls().zelSetPreview(previewRec.get());
      tmrPreCheck.start();
      UpdateButtons();
    });
    return;
  }
  // A report about the other slot concerns a preloaded song, which must not move the knobs or
  // start by itself. With curSlot 0, just kFirstLine gets past this point.
  if (whichOne != curSlot + kFirstLine) return;
  LineRecord& r = cur();
  // 3.1
  quietly([&] {
    if (rd(r.cdgPackets) <= 0) return;
    // Takes the lowest channel from 1 to 15 that the engine names as a karaoke channel; if there
    // is none, the record keeps the channel it had.
    for (int c = 1; c <= 15; ++c)
      if (calls().zelIsKChannel(&r, c) == 1) {
        wr(r.cdgChannel, c);
        break;
      }
  });
  // 3.2 The speed Init restored survives the first open's choice of mode.
  quietly([&] {
    if (rd(r.cdgPackets) > 0) {
      wr(r.processingMode, 2);
      SetPVal();
    } else if (pitchRestored_) {
      // The mark serves once, for the first plain song. A karaoke song opened before it leaves the
      // mark set, so the restored speed still reaches the plain song that follows.
      pitchRestored_ = false;
      wr(r.processingMode, m::Options.PitchMode == 1 ? 1 : 0);
      SetPVal();
    } else if (m::Options.PitchMode == 1) {
      mnuPadj2_Click();
    } else {
      mnuPadj1_Click();
    }
  });
  // 3.3 The knobs show the tone the engine loaded with the song.
  quietly([&] {
    showSongTone();
    calls().zelSetAlbumInfo(&r);
    UpdateButtons();
  });
  // 3.4
  quietly([&] {
    // Draws at once instead of waiting up to 100 ms for the next tick. A player that is dead by
    // then does not get its timer back.
    tmrDisplay.stop();
    tmrDisplay_Timer();
    if (!dead) tmrDisplay.start();
  });
  // 3.5
  quietly([&] {
    if (rd(r.startWhenReady) == 1 || playOnReady == 1) {
      // Both forms of the request are cleared before the start, so that another ready report does
      // not start the song again.
      playOnReady = 0;
      for (int i = 0; i < 2; ++i) wr(slot(i).startWhenReady, 0);
      SetVal(0);
      calls().zelPlay(&r, 0);
      calls().zelSetPreview(&r);
      scrollToRow(calls().zelGetPlayingIndex() + 1);
      UpdateButtons();
    }
  });
  // 3.6
  setEnabled(true);
}

// -1 hides the controls, 0 leaves only the key mode (2) selectable and switches to it if needed,
// and any other value makes all three modes available.
void ctlPlaylist::EnablePitch(int32_t yesNo) {
  const bool show = yesNo != -1;
  for (QWidget* w : {static_cast<QWidget*>(Slider), static_cast<QWidget*>(pSlider), static_cast<QWidget*>(lKey),
                     static_cast<QWidget*>(iFaderBG), static_cast<QWidget*>(iPitchBG)})
    if (w) w->setVisible(show);
  for (ctlKnob* k : {kEQ[0], kEQ[1], kEQ[2], ctlKnob1})
    if (k) k->setEnabled(show);
  if (!show) {
    for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setEnabled(false);
    return;
  }
  if (yesNo == 0) {
    mnuPadj1->setEnabled(false);
    mnuPadj2->setEnabled(false);
    mnuPadj3->setEnabled(true);
    if (rd(cur().processingMode) != 2) mnuPadj3_Click();
    return;
  }
  for (QAction* a : {mnuPadj1, mnuPadj2, mnuPadj3}) a->setEnabled(true);
}

// ww is the line that stops: one of the two slots, the preview's line, or 1 for the player and the
// preview together. A line number that matches none of these just has the buttons and the control
// enabled again.
void ctlPlaylist::StopPlayback(int32_t ww) {
  quietly([&] {
    btn[5]->setEnabled(true);
    btn[6]->setEnabled(true);
  });
  // A failed cut to another song only cancels the cut: the song that plays goes on.
  if ((ww == kFirstLine || ww == kSecondLine) && ww == kFirstLine + (1 - curSlot) && swapWhenReady) {
    cancelCut();
    setEnabled(true);
    return;
  }
  // Stopping goes through the stop button's own press and release, so it does the same as a click
  // by the host. A button that has been hidden means there is nothing to stop; isHidden does not
  // count a button whose window merely is not on screen.
  if ((ww == 1 || ww == kFirstLine || ww == kSecondLine) && btn[1] && !btn[1]->isHidden()) {
    quietly([&] {
      Btn_MouseDown(1, 1, 0, 1, 1);
      btn_MouseUp(1, 1, 0, 1, 1);
    });
  }
  if (ww == kPreviewLine || ww == 1) {
    quietly([&] {
      preStop();
      UpdateButtons();
    });
  }
  setEnabled(true);
}

// Called when a line no longer answers. The loss of one playing slot takes the whole player down,
// since the two hand songs to each other and neither can do the work alone.
void ctlPlaylist::lineDead(int32_t ww) {
  // The preview's line alone: the preview ends and is never called again; the player plays on.
  if (ww == kPreviewLine) {
    tmrPreCheck.stop();
    wr(previewRec->state, kDead);
    Previewing = false;
    previewFile.clear();
    quietly([&] { UpdateButtons(); });
    return;
  }
  // Slot 0 is marked dead together with the others below, so a second report finds the work done.
  if (rd(slot(0).state) == kDead) return;
  quietly([&] {
    // The lines that still answer are closed first. Once the records are marked dead, the rest of
    // the player no longer calls the engine for them.
    if (ww == kSecondLine && rd(slot(0).state) != 0) calls().zelClose(&slot(0));
    if (ww == kFirstLine && rd(slot(1).state) != 0 && rd(slot(1).state) != kDead) calls().zelClose(&slot(1));
    if (ww != kPreviewLine && rd(previewRec->state) != 0 && rd(previewRec->state) != kDead)
      calls().zelClose(previewRec.get());
  });
  // The mark also steers the release: the destructor keeps dead records instead of freeing them.
  for (LineRecord* r : {&slot(0), &slot(1), previewRec.get()}) wr(r->state, kDead);
  dead = true;
  swapWhenReady = false;
  quietly([&] {
    for (QObject* o : children())
      if (auto* w = qobject_cast<QWidget*>(o)) w->hide();
    tmrDisplay.stop();
    tmrPreCheck.stop();
    setEnabled(false);
  });
}

// Starts the playlist on behalf of a deck. A slot that is already playing and not paused makes it
// do nothing, while a paused one does not prevent the start.
void ctlPlaylist::Trigger() {
  for (int i = 0; i < 2; ++i)
    if (rd(slot(i).state) == 2 && rd(slot(i).paused) == 0) return;
  if (!btn[0] || btn[0]->isHidden()) return;
  if (m::Options.TriggerEnsureAudible == 1) {
    for (int i = 0; i < 2; ++i) wr(slot(i).cue, 0);
    cueOn = 0;
    xfState_ = 3;
    // A fader at 280 goes back to unity and one at 279 stays where the host put it.
    if (faderTop_ > 279) faderTop_ = kFaderUnity;
  }
  SetVal(0);
  // The tag "1" is the pressed state, which a real click would have set before the release that
  // follows.
  btnTag[0] = QStringLiteral("1");
  btn_MouseUp(0, 1, 100, 1, 1);
}

// Stops before closing, and does both only for a preview in a state above 1. The file name and the
// buttons are reset in any case, so calling it with no preview running does no harm.
void ctlPlaylist::preStop() {
  tmrPreCheck.stop();
  Previewing = false;
  if (rd(previewRec->state) > 1 && rd(previewRec->state) != kDead) {
    calls().zelStop(previewRec.get(), 0, 1);
    calls().zelClose(previewRec.get());
  }
  previewFile.clear();
  UpdateButtons();
}

// Runs every 100 ms while a preview plays. A preview that has ended, or has been asked to stop, is
// taken down here.
void ctlPlaylist::tmrPreCheck_Timer() {
  quietly([&] {
    if (rd(previewRec->state) == 2 && rd(previewRec->stopRequest) == 0) return;
    tmrPreCheck.stop();
    preStop();
  });
}

// Closes both slots and takes over the file's name; no line is opened here.
void ctlPlaylist::OpenFile(const QString& fName) {
  FileName_.clear();
  for (int i = 0; i < 2; ++i)
    if (rd(slot(i).state) > 0 && rd(slot(i).state) != kDead) calls().zelClose(&slot(i));
  // Checked after the name was cleared and the live slots were closed, so a dead player is left
  // with no file.
  if (rd(slot(0).state) == kDead || rd(slot(1).state) == kDead) return;
  openKind = m::GetFileKind(fName);
  for (int i = 0; i < 2; ++i) wr(slot(i).cdgChannel, 0);
  if (openKind <= 0) {
    // Reported with the file's name; the playlist keeps its entries.
    m::ShowMessage(QStringLiteral("Unable to Open File\r\n\r\n") + fName, 2);
    setEnabled(true);
    return;
  }
  // Files of kind 256 and 512 are accepted without a message but do not become the player's song;
  // FileName_ stays empty for them.
  if (openKind != 256 && openKind != 512) FileName_ = fName;
}

// Closes what is open and leaves the queue, the file name and the settings alone. Lines in state 0
// have nothing to close, and dead ones are not called.
void ctlPlaylist::KillAllPlayback() {
  for (LineRecord* r : {&slot(0), &slot(1), previewRec.get()})
    if (rd(r->state) != 0 && rd(r->state) != kDead) calls().zelClose(r);
}

// Returns 1 while a slot is playing and not paused. The preview line is not counted.
int32_t ctlPlaylist::AreYouPlaying() {
  for (int i = 0; i < 2; ++i)
    if (rd(slot(i).state) == 2 && rd(slot(i).paused) == 0) return 1;
  return 0;
}

// --- the crossfader ---

void ctlPlaylist::SetXFValue(int32_t value) {
  XFValue = value;
  SetVal(0);
  UpdateButtons();
}

// Gives up a side only if the player holds it: side 1 with xfState_ 2 changes nothing.
void ctlPlaylist::ClearXF(int32_t side) {
  if ((side == 1 && xfState_ != 1) || (side == 2 && xfState_ != 2)) return;
  xfState_ = 3;
  UpdateButtons();
  SetVal(0);
}

// --- the look of the buttons (what the display work refines) ---

void ctlPlaylist::UpdateButtons() {
  // Works out the look of the buttons from the records, the queue and the options. What play,
  // stop, pause and cue may show is gathered early and applied further down; each step has its own
  // guard, so an exception in one leaves its values at their defaults and the others still run.
  PlaylistCalls& c = calls();
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QStringLiteral("Playlist UpdateButtons() Error: ") + QString::fromUtf8(e.what()));
    }
  };
  auto state = [this](int i, int look) { SetButtonState(i, look); };
  // Look 0 takes the button away, 1 is normal and 2 pressed.
  auto pressedLook = [this](int i) { return btnTag[static_cast<size_t>(i)] == QStringLiteral("1") ? 2 : 1; };
  LineRecord& r = cur();
  LineRecord& o = other();
  // 1.
  step([&] { showFocusFrames(); });
  // 2.
  if (rd(slot(0).state) == kDead || rd(slot(1).state) == kDead) return;
  const int32_t rs = rd(r.state);
  const bool preloaded = rd(o.preloaded) == 1;
  const bool rows = listHasRows();
  bool show0 = false, show1 = false, show2 = false, show3 = false;
  // 3.
  step([&] {
    // Play needs a named file, a line in state 1 or 2 and working audio. It is also withheld while
    // the other slot holds a preloaded song.
    show0 = !FileName_.isEmpty() && rd(r.fileType) != 0 && (rs == 1 || rs == 2) && c.zelCheckAudio() == 1 && !preloaded;
    show1 = rs == 2;
    show2 = rs < 2;
    show3 = c.zelCanIPreview(&r) > 0;
  });
  // 4.
  step([&] {
    if (!rows) {
      state(7, 0);
      state(8, 0);
    } else if (shuffleOn == 1) {
      state(7, 0);
      state(8, 2);
    } else {
      // loopOn 0 gives the normal look and 1 the pressed one. Shuffle takes the loop button away
      // instead, as the branch above shows.
      state(7, loopOn + 1);
      state(8, 1);
    }
  });
  // 5.
  step([&] {
    const int32_t sel = selectedRow();
    int look = 0;
    // The order matters: a running preview keeps its button pressed even when the selection has
    // moved to the playing row, because that test comes after it. Otherwise exactly one selected
    // row is required.
    if (!rows || m::Options.PreviewDeviceEnabled < 1 || sel == 0 || cueOn == 1)
      look = 0;
    else if (rd(previewRec->state) == 2)
      look = 2;
    else if (sel == c.zelGetPlayingIndex() + 1 && rs == 2)
      look = 0;
    else
      look = selCount == 1 ? 1 : 0;
    state(9, look);
    mnuPreviewSel2->setEnabled(look != 0);
  });
  // 6.
  step([&] {
    if (FileName_.isEmpty()) {
      state(24, 1);
      state(4, 0);
      mpx->hide();
    } else {
      state(24, 2);
      state(4, rd(r.duck) == 1 ? 2 : 1);
      const int mode = std::clamp<int>(rd(r.channelMode), 0, 3);
      // Modes 0 to 3 use pictures 1 to 4, so mode 0 shows "mpx1"; the clamp keeps any other value
      // inside the array.
      mpx->setPicture(mpxPicture[static_cast<size_t>(mode + 1)], QStringLiteral("mpx%1").arg(mode + 1));
      mpx->show();
    }
  });
  // 7.
  step([&] {
    tvBtn->setVisible(!FileName_.isEmpty());
    UpdateTvButton();
  });
  // 8.
  step([&] { btn[10]->setVisible(rowCount() > 1); });
  // 9. Under shuffle the next entry is a draw: nothing is asked of the store here.
  step([&] {
    if (!rows) {
      btn[5]->hide();
      btn[6]->hide();
    } else if (shuffleOn == 1) {
      btn[5]->hide();
      btn[6]->show();
    } else {
      const int32_t pi = c.zelGetPlayingIndex();
      // The third argument is the direction, 1 for backward and 0 for forward. A negative answer
      // means no playable entry that way, and a preloaded song hides both buttons.
      btn[5]->setVisible(!preloaded && c.queGetPlayable(2, pi, 1, loopOn) >= 0);
      btn[6]->setVisible(!preloaded && c.queGetPlayable(2, pi, 0, loopOn) >= 0);
    }
  });
  // 10.
  step([&] {
    if (!FileName_.isEmpty()) return;
    for (ctlKnob* k : {kEQ[0], kEQ[1], kEQ[2], ctlKnob1}) {
      k->setEnabled(false);
      k->setValue(0);
    }
  });
  // 11.
  step([&] {
    const bool xf = m::Options.ShowCrossfader == 1;
    btn[19]->setVisible(xf);
    btn[20]->setVisible(xf);
    btn[23]->show();
    // Without a crossfader on screen the player can't stay tied to a side, so 1 and 2 become 3
    // while 0 is kept. This has to come before the steps below that draw from xfState_.
    if (!xf && xfState_ != 0) xfState_ = 3;
  });
  // 12., 13.
  step([&] {
    state(0, show0 ? pressedLook(0) : 0);
    state(1, show1 ? pressedLook(1) : 0);
    state(2, show2 ? pressedLook(2) : 0);
    if (show3) state(3, rd(r.cue) + 1);
    else state(3, 0);
  });
  // 14.
  step([&] {
    for (int i = 0; i < 2; ++i) wr(slot(i).noSingerCredit, xfState_ == 0 ? 1 : 0);
    // State 0 gives picture 2, state 3 picture 1, and a side taken (1 or 2) picture 0; the look is
    // one more than the picture.
    const int p = xfState_ == 0 ? 2 : xfState_ == 3 ? 1 : 0;
    btn[23]->setPicture(bPunch[static_cast<size_t>(p)], QStringLiteral("punch%1").arg(p));
    btn[23]->setLook(p + 1);
  });
  // 15.
  step([&] {
    const bool xf = m::Options.ShowCrossfader == 1;
    state(19, xf ? (xfState_ == 1 ? 2 : 1) : 0);
    state(20, xf ? (xfState_ == 2 ? 2 : 1) : 0);
  });
  // 16.
  step([&] {
    pTracker->setVisible(rs == 2 && !preloaded);
    pTrackerBG->setVisible(rs == 2 && !preloaded);
  });
  // 17.
  UpdateLabel(FileName_);
}

// --- options and "Clear All Files and Settings" ---

void ctlPlaylist::Update() {
  // A new pitch range keeps the pitch where it fits; a knob that already gives the pitch under
  // the range stays where it is (placing it again from the value would lose a pixel upward).
  quietly([&] {
    // A karaoke song's knob shows a key, to which the pitch range does not apply.
    if (rd(cur().processingMode) == 2) return;
    static constexpr int32_t kRange[] = {80, 160, 500, 1000};
    const int32_t range = m::Options.PitchRange;
    // With range 160 and the knob 7 above neutral, the value is 7 * 160 / 35 + 1000 = 1032. If the
    // range becomes 80, the same place gives 1016, so it no longer fits and SetPitch looks for a
    // new place for 1032. The bounds test comes first because it guards the table.
    const bool fits = range >= 0 && range <= 3 &&
                      vb::Round((kPitchNeutral - pitchTop_) * static_cast<double>(kRange[range]) / 35.0 + 1000.0) == pitchValue;
    if (fits)
      SetPVal();
    else
      SetPitch(pitchValue);
  });
  UpdateButtons();
}

// Puts the player back to its defaults and empties the list. The slots are closed first, so no
// song goes on playing from an entry that is about to vanish.
void ctlPlaylist::ClearingAll() {
  quietly([&] {
    for (int i = 0; i < 2; ++i)
      if (rd(slot(i).state) != kDead) calls().zelClose(&slot(i));
  });
  FileName_.clear();
  UpdateLabel(QString());
  shuffleOn = 0;
  calls().queSetShuffle(0);
  for (int i = 0; i < 2; ++i) wr(slot(i).cue, 0);
  cueOn = 0;
  faderTop_ = kFaderUnity;
  // Both positions are reset: the one on the knob and the host's own, which the next plain song
  // would otherwise bring back.
  pitchTop_ = kPitchNeutral;
  hostPitchTop_ = kPitchNeutral;
  xfState_ = 3;
  for (int i = 0; i < 2; ++i) wr(slot(i).noSingerCredit, 0);
  XFValue = 0;
  SetXFValue(0);
  SetPVal();
  loopOn = 0;
  SetButtonState(3, rd(cur().cue) == 1 ? 2 : 1);
  mnuClearList_Click();
  UpdateButtons();
}

// --- release ---

void ctlPlaylist::CleanUp() {
  // The settings are written before the check for dead lines, so they are kept even when a line
  // has hung. Call this while the list still has its rows, since the selected row is among them.
  quietly([&] {
    calls().zelSetRegInt("Playlist Shuffle", shuffleOn);
    calls().zelSetRegInt("Playlist Loop", loopOn);
    calls().zelSetRegInt("Playlist Fader", faderTop_);
    // The host's knob, not a karaoke entry's key that happens to be on it.
    const bool hostsKnob = rd(cur().cdgPackets) <= 0 && rd(cur().processingMode) != 2;
    // While a karaoke key is on the knob, the position set aside for plain songs is stored, so the
    // next start does not take a key for a speed.
    calls().zelSetRegInt("Playlist Pitch", hostsKnob ? pitchTop_ : hostPitchTop_);
    calls().zelSetRegInt("Playlist CUE", rd(cur().cue));
    calls().zelSetRegInt("Playlist XFState", xfState_);
    calls().zelSetRegInt("Playlist AutoXFade", rd(cur().fadeTail));
    calls().zelSetRegInt("Playlist Selected", listHasRows() ? selectedRow() : 0);
  });
  if (rd(slot(0).state) == kDead || rd(slot(1).state) == kDead) return;
  quietly([&] {
    calls().queSetShuffle(shuffleOn);
    bool released = true;
    // The call stands before "&& released" on purpose: the other way round, the first failure
    // would skip the clean-up of the remaining lines.
    for (LineRecord* r : {&slot(0), &slot(1), previewRec.get()}) released = calls().zelCleanUp(r) == 0 && released;
    // A line whose thread did not end may still read its record: keep them all.
    if (released) linesRegistered = 0;
  });
  quietly([&] { calls().zelInitDnD(widgets::windowOf(this), 22, 1); });
  killAcceptDnD();
}

// Undoes the parts of Init that hook into the list and the timers, but does not unregister the
// lines; that is CleanUp's work. A later Init can therefore start over with the same records.
void ctlPlaylist::Uninit() {
  quietly([&] { calls().zelRestoreListViewProc(lstPlaylist->handle()); });
  killAcceptDnD();
  tmrDisplay.stop();
  tmrPreCheck.stop();
  // The next Init starts from slot 0 with nothing loaded, whichever slot was current.
  quietly([&] {
    swapWhenReady = false;
    cutPending = 0;
    playOnReady = 0;
    // A dead player's lines are not called again. The displays go back to slot 0 because curSlot
    // is reset to it below.
    if (!dead) {
      for (int i = 0; i < 2; ++i)
        if (rd(slot(i).state) != 0) calls().zelClose(&slot(i));
      takeDisplays(slot(1));
      giveDisplays(slot(0));
    }
    for (int i = 0; i < 2; ++i) {
      wr(slot(i).startWhenReady, 0);
      wr(slot(i).preloaded, 0);
      // With -1 and an empty path, checkOpenFailures passes over the slot, so an old openStatus
      // does not count as a new failure.
      slotEntry_[static_cast<size_t>(i)] = -1;
      slotPath_[static_cast<size_t>(i)].clear();
    }
    curSlot = 0;
    FileName_.clear();
    singerName.clear();
  });
  // Allows Init to run again.
  initDone = 0;
}

}  // namespace zel::app
