// The item menu over the lists (nmListRC) and the side buttons: both are fitted afresh to the tab
// and the selection before use, so nothing of an earlier showing lingers.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <stdexcept>

#include "app/common/picturebutton.h"
#include "app/panel/ctlsearch.h"
#include "app/shell/mdlapi.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// The engine buffers have a fixed size and their text ends at the first zero unit. When there is
// no zero, find returns npos and std::min cuts it back to the buffer size, so a completely filled
// buffer is read whole and not past its end. Blanks around the text are trimmed, so a field of
// spaces counts as empty in doNewRC.
QString fromUnits(const char16_t* units, int32_t size) {
  std::u16string_view v(units, static_cast<size_t>(size));
  v = v.substr(0, std::min(v.size(), v.find(u'\0')));
  return m::TrimBlanks(QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size())));
}

// The caption of a side button changes with the tab, so the accessible name is set along with it;
// otherwise a screen reader would announce the wording of an earlier tab.
void setCaption(QPushButton* b, const QString& caption) {
  b->setText(caption);
  b->setAccessibleName(caption);
}

}  // namespace

// Builds the menu and connects its actions; doNewRC later changes just visibility, enabled state,
// ticks and text. The order of the calls here is the order on screen. Actions that are added but
// not created here, such as nmFindSimilar, nmSearchTerms and nmQueCleanUp, must exist beforehand,
// and so must the side buttons connected below. A second run would connect those buttons twice,
// and one click would then act twice.
void ctlSearch::buildItemMenu() {
  nmListRC = new QMenu(this);
  nmListRC->setObjectName(QStringLiteral("nmListRC"));
  auto named = [](QAction* a, const QString& name) {
    a->setObjectName(name);
    return a;
  };
  auto item = [&](QMenu* menu, const char* name, const QString& caption) {
    return named(menu->addAction(caption), QString::fromUtf8(name));
  };
  auto sep = [&](const char* name) { return named(nmListRC->addSeparator(), QString::fromUtf8(name)); };
  // Returns the entry in the parent menu, which is what doNewRC shows, hides and enables, while
  // the submenu itself comes back through out so that it can be filled. The submenu belongs to
  // nmListRC and is destroyed with it.
  auto sub = [&](const char* name, const char* menuName, const QString& caption, QMenu** out) {
    auto* menu = new QMenu(caption, nmListRC);
    menu->setObjectName(QString::fromUtf8(menuName));
    if (out) *out = menu;
    return named(nmListRC->addMenu(menu), QString::fromUtf8(name));
  };
  // Fills out from index 0 and names the actions by position, for example nmAddToQueue_0 and
  // nmAddToQueue_1. The comma makes the assignment finish before i moves on. The array behind out
  // needs at least as many places as there are captions, as nothing here checks it.
  auto array = [&](QMenu* menu, const char* name, std::initializer_list<const char*> captions, QAction** out) {
    int i = 0;
    for (const char* c : captions) out[i] = item(menu, QStringLiteral("%1_%2").arg(QString::fromUtf8(name)).arg(i).toUtf8().constData(),
                                                 QString::fromUtf8(c)), ++i;
  };

  nmLaunchNow = item(nmListRC, "nmLaunchNow", QStringLiteral("Start on Player #1 NOW"));
  sep("sepLaunch");
  QMenu* menu = nullptr;
  nmAddQueue = sub("nmAddQueue", "nmAddToQueue", QStringLiteral("Add to Karaoke Queue..."), &menu);
  array(menu, "nmAddToQueue", {"As Next Song (Top of List)", "As Last Song (End of List)"}, nmAddToQueue.data());
  nmAddToQueue[1]->setShortcut(QKeySequence(Qt::Key_F4));
  // The widget-only context lets the menu show F4 beside the caption without claiming the key for
  // the whole window.
  nmAddToQueue[1]->setShortcutContext(Qt::WidgetShortcut);
  nmAddRequest = sub("nmAddRequest", "nmAddToRequest", QStringLiteral("Add to Request List..."), &menu);
  array(menu, "nmAddToRequest", {"Top of List", "Bottom of List"}, nmAddToRequest.data());
  nmAddPlaylist = sub("nmAddPlaylist", "nmAddToPlaylist", QStringLiteral("Add to Playlist..."), &menu);
  array(menu, "nmAddToPlaylist", {"After Currently Playing (Green)", "After Selected Item(s)", "At End of List"},
        nmAddToPlaylist.data());
  sep("sepAdd");
  // The submenu stays empty here and its pointer is kept in nmOpenIn; doNewRC calls
  // rebuildOpenInMenu before a showing with exactly one selected row.
  nmOpenInPlayer = sub("nmOpenInPlayer", "nmOpenIn", QStringLiteral("Open in Line..."), &nmOpenIn);
  sep("sepOpenIn");
  nmOpenFolder = item(nmListRC, "nmOpenFolder", QStringLiteral("Open File Location..."));
  nmListRC->addAction(nmFindSimilar);
  nmID3Tag = item(nmListRC, "nmID3Tag", QStringLiteral("View / Edit ID3 Tag..."));
  nmID3Tag->setEnabled(false);
  sep("sepFileStuff");
  nmDelete = item(nmListRC, "nmDelete", QStringLiteral("Delete"));
  sep("sepDelete");
  nmSubmitterSelect = item(nmListRC, "nmSubmitterSelect", QStringLiteral("Select All from This Submitter"));
  nmSubmitterBan = item(nmListRC, "nmSubmitterBan", QStringLiteral("Ban Requests from This Submitter"));
  nmSubmitterUnBan = item(nmListRC, "nmSubmitterUnBan", QStringLiteral("Remove Ban from This Submitter"));
  // Separators that have to vanish together with their group are kept in members, because doNewRC
  // hides them by pointer. The others stay in the menu on each tab.
  sepSubmitter = sep("sepSubmitter");
  nmMessageReply = item(nmListRC, "nmMessageReply", QStringLiteral("View / Reply to User Message..."));
  nmMessageDelete = item(nmListRC, "nmMessageDelete", QStringLiteral("Delete User Message"));
  nmSearchTerms->setText(QStringLiteral("Repeat Search..."));
  nmListRC->addAction(nmSearchTerms);
  sepMessage = sep("sepMessage");
  nmEditSinger = item(nmListRC, "nmEditSinger", QStringLiteral("Edit Singer Name"));
  // Shown beside the item; the lists' key handlers act on the key.
  nmEditSinger->setShortcut(QKeySequence(Qt::Key_F2));
  nmEditSinger->setShortcutContext(Qt::WidgetShortcut);
  nmListRC->addAction(nmQueEditTitle);
  nmQueSep1 = sep("nmQueSep1");
  nmListRC->addAction(nmQueCleanUp);
  nmListRC->addAction(nmQueReset);
  nmListRC->addAction(nmQueReset2);
  nmQueSep2 = sep("nmQueSep2");
  nmQueOnAdd = sub("nmQueOnAdd", "nmQueAutoClean", QStringLiteral("On Add to Queue..."), &menu);
  for (QAction* a : nmQueAutoClean) menu->addAction(a);
  nmSetKeySep = sep("nmSetKeySep");
  nmSetKeyAdjust = sub("nmSetKeyAdjust", "nmSetKey", QStringLiteral("Set Key Adjustment..."), &menu);
  // The order of these captions is a rule: index i stands for an adjustment of 5 - i, so index 0
  // is +5, index 5 is none and index 10 is -5. nmSetKey_Click and the ticks in doNewRC both
  // calculate with it, so a caption moved or added here needs a change in both.
  array(menu, "nmSetKey", {"+5", "+4", "+3", "+2", "+1", "0 (No Adjust)", "-1", "-2", "-3", "-4", "-5"},
        nmSetKey.data());
  for (QAction* a : nmSetKey) a->setCheckable(true);
  sepKey = sep("sepKey");
  nmSaveSingerSong = item(nmListRC, "nmSaveSingerSong", QStringLiteral("Save Singer / Song"));
  nmListRC->addAction(nmSingerProps);
  sepSinger = sep("sepSinger");
  nmListRC->addAction(nmResetColumns);
  // A doubled ampersand shows as one; a single one would be taken as the mark of a keyboard
  // mnemonic.
  nmFontOptions = item(nmListRC, "nmFontOptions", QStringLiteral("Column && Font Options..."));
  nmFontOptions->setVisible(false);
  sep("sepColumn");
  nmCancel = item(nmListRC, "nmCancel", QStringLiteral("Cancel"));

  connect(nmDelete, &QAction::triggered, this, [this] { cmdDelete_Click(); });
  // The side button's enabled state decides whether saving is possible, and the item asks it again
  // at the click instead of keeping a rule of its own.
  connect(nmSaveSingerSong, &QAction::triggered, this, [this] {
    if (cmdSaveSinger->isEnabled()) cmdSaveSinger_Click();
  });
  // Two conditions must hold here: doNewRC enables the item by selection and SelectedSingerIndex,
  // and the click still does nothing while cmdSingerProp is disabled.
  connect(nmSingerProps, &QAction::triggered, this, [this] {
    if (cmdSingerProp->isEnabled()) cmdSingerProp_Click();
  });
  connect(nmEditSinger, &QAction::triggered, this, [this] {
    nmEditSinger_Click();
  });
  // The index is captured by value, so each action keeps its own number after the loop has ended.
  // The bounds match the eleven captions above.
  for (int i = 0; i <= 10; ++i)
    connect(nmSetKey[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { nmSetKey_Click(i); });
  connect(nmOpenFolder, &QAction::triggered, this, [this] { nmOpenFolder_Click(); });
  connect(cmdOpenInFolder, &QPushButton::clicked, this, [this] { cmdOpenInFolder_Click(); });
  connect(nmSubmitterSelect, &QAction::triggered, this, [this] { nmSubmitterSelect_Click(); });
  connect(nmLaunchNow, &QAction::triggered, this, [this] { nmLaunchNow_Click(); });
  connect(cmdOpenInPlayer, &QPushButton::clicked, this, [this] { cmdOpenInPlayer_Click(); });
  connect(nmID3Tag, &QAction::triggered, this, [this] { nmID3Tag_Click(); });
}

// Reads the tab and selection first, then sets the entries in groups, and shows the menu at the
// end. n, row, path, hasFile and key carry what was read from the early steps to the later ones.
void ctlSearch::doNewRC() {
  // Holds the number of the step in progress, so that the log entry in the catch block tells how
  // far the fitting got. The numbers have gaps and serve no other purpose.
  int line = 0;
  try {
    line = 1;
    const int32_t t = currentTab();
    for (QAction* a : {nmAddQueue, nmAddRequest, nmAddPlaylist, nmOpenInPlayer}) a->setVisible(true);
    for (QAction* a : {nmQueEditTitle, nmQueSep1, nmQueCleanUp, nmQueReset, nmQueReset2, nmQueSep2, nmQueOnAdd})
      a->setVisible(t == 1);
    // These start disabled, and only a successful read of a queue or request entry further down
    // enables them. A failed read or a multiple selection therefore leaves them off.
    for (QAction* a : {nmMessageReply, nmMessageDelete, nmSearchTerms}) a->setEnabled(false);
    nmSearchTerms->setText(QStringLiteral("Repeat Search..."));

    line = 2;
    // The order of the array is the tab numbering. For a tab outside 0 to 3 the list is null, n
    // becomes 0 and row -1, and the entries that need a selection end up disabled.
    widgets::EngineListView* lists[4] = {lstSearch, lstQueue, lstSongs, lstRequests};
    widgets::EngineListView* list = (t >= 0 && t <= 3) ? lists[t] : nullptr;
    const int32_t n = list ? m::AreMultipleSelected(list, 1) : 0;
    const int32_t row = list ? selectedRow(list) : -1;
    QString path;
    bool hasFile = false;
    int32_t key = 0;
    const RequestServiceWindow* server = requestServiceWindow();
    const bool linkUp = server && const_cast<RequestServiceWindow*>(server)->webAppRunning() == 1;
    if (t == 0 && n == 1 && row >= 0) {
      path = selectedEntryPath(0, nullptr);
      hasFile = true;
    } else if ((t == 1 || t == 3) && n == 1 && row >= 0) {
      const int32_t listNo = t == 1 ? 0 : 1;
      // The buffers are zeroed so that a field the call leaves untouched reads as empty text in
      // fromUnits. Null is passed for the fields that the menu does not need.
      char16_t p[kZelQueuePathUnits] = {}, message[kZelQueueMessageUnits] = {}, uid[kZelQueueUidUnits] = {},
               note[kZelQueueNoteUnits] = {};
      int16_t k = 0;
      if (queGetSong(listNo, row, p, nullptr, nullptr, message, nullptr, &k, nullptr, nullptr, uid, note) >= 0) {
        path = fromUnits(p, kZelQueuePathUnits);
        // A guest's message alone names no file.
        hasFile = queIsFile(listNo, row) == 1;
        key = k;
        const QString msg = fromUnits(message, kZelQueueMessageUnits), id = fromUnits(uid, kZelQueueUidUnits),
                      terms = fromUnits(note, kZelQueueNoteUnits);
        // With a message, replying and deleting both depend on the link. Without one the same
        // entry turns into sending a message, which also needs a user id to address, and there is
        // nothing to delete.
        if (!msg.isEmpty()) {
          nmMessageReply->setText(QStringLiteral("View / Reply to User Message..."));
          nmMessageReply->setEnabled(linkUp);
          nmMessageDelete->setEnabled(linkUp);
        } else {
          nmMessageReply->setText(QStringLiteral("Send Message to User..."));
          nmMessageReply->setEnabled(!id.isEmpty() && linkUp);
          nmMessageDelete->setEnabled(false);
        }
        // On the request list this replaces the value set just above: what counts is whether the
        // entry is a message, whatever the state of the link.
        if (t == 3) nmMessageDelete->setEnabled(queIsMessage(1, row) == 1);
        if (!terms.isEmpty()) {
          // The bare search terms travel in the action's data, while the caption wraps them in
          // words and quotation marks for display.
          nmSearchTerms->setData(terms);
          nmSearchTerms->setText(QStringLiteral("Repeat Search for \"") + terms + u'"');
          nmSearchTerms->setEnabled(true);
        }
      }
    } else if (t == 2 && lstSingers->cells()->rowCount() > 0) {
      const int32_t singer = selectedRow(lstSingers);
      const int32_t song = selectedRow(lstSongs);
      if (singer >= 0 && song >= 0 && song < static_cast<int32_t>(songRowNumbers.size())) {
        char16_t p[kZelSongTextUnits] = {};
        int16_t k = 0;
        // songRowNumbers translates a visible row into a song number that counts from 1, whereas
        // the call counts from 0. If visible row 2 holds number 7, song 6 is read. Without the
        // translation a filtered list would give the wrong song.
        if (sngGetSong(singer, songRowNumbers[static_cast<size_t>(song)] - 1, p, nullptr, nullptr, &k) >= 0) {
          path = fromUnits(p, kZelSongTextUnits);
          hasFile = true;
          key = k;
        }
      }
    }
    if (t == 1)
      for (QAction* a : {nmQueEditTitle, nmQueCleanUp, nmQueReset, nmQueReset2, nmQueOnAdd}) a->setEnabled(n == 1);

    line = 4;
    for (QAction* a : {nmEditSinger, nmSetKeySep, nmSetKeyAdjust, sepKey, nmSaveSingerSong, nmSingerProps, sepSinger})
      a->setVisible(t > 0);
    nmSingerProps->setEnabled(false);
    for (QAction* a : {nmMessageReply, nmMessageDelete, nmSearchTerms, sepMessage}) a->setVisible(t == 1 || t == 3);

    line = 5;
    if (t == 0) {
      nmSetKeyAdjust->setEnabled(false);
    } else {
      nmEditSinger->setEnabled(t == 1 && n == 1);
      nmSetKeyAdjust->setEnabled(n == 1);
      if (n == 1) nmSingerProps->setEnabled(m::SelectedSingerIndex >= 0);
      // With a key of 2 the test holds for i = 3, the "+2" entry. For none or several selected
      // rows key is still 0, so "0 (No Adjust)" is ticked while the submenu is disabled. A key
      // beyond 5 in either direction ticks nothing.
      for (int i = 0; i <= 10; ++i) nmSetKey[static_cast<size_t>(i)]->setChecked(i == 5 - key);
    }

    line = 6;
    // The wording follows chkRemove on the queue and request tabs; on the search and singer tabs
    // entries are described as added, whatever the box says.
    const bool move = (t == 1 || t == 3) && chkRemove->isChecked();
    nmAddQueue->setText(move ? QStringLiteral("Move to Karaoke Queue...") : QStringLiteral("Add to Karaoke Queue..."));
    nmAddRequest->setText(move ? QStringLiteral("Move to Request List...") : QStringLiteral("Add to Request List..."));
    nmAddPlaylist->setText(move ? QStringLiteral("Move to Playlist...") : QStringLiteral("Add to Playlist..."));

    line = 7;
    nmAddQueue->setEnabled(t != 1 && n >= 1);
    nmAddRequest->setEnabled(t != 3 && n >= 1);
    nmAddPlaylist->setEnabled(n >= 1 && m::Options.PlaylistPlayerShown == 1);
    for (QAction* a : {nmLaunchNow, nmOpenInPlayer, nmFindSimilar}) a->setEnabled(n == 1);
    // A single selected row is not enough, since an entry made up of a message has no file whose
    // folder could be opened.
    nmOpenFolder->setEnabled(n == 1 && hasFile);

    line = 8;
    if (indexField(indexStatus->active) != 1 && n == 1) {
      const QString lower = path.right(3).toLower();
      // Kept in a named variable so that the pointer handed to iszip stays valid during the call.
      const std::u16string p = path.toStdU16String();
      if (lower == QStringLiteral("mp3") || iszip(p.c_str()) == 1) {
        nmID3Tag->setEnabled(true);
        nmID3Tag->setText(QStringLiteral("View/Edit ID3 Tag..."));
        // The path is handed over through shared state that is emptied again at the end of this
        // method, so a handler that needs it has to read it before popupMenu returns.
        m::TagEditState.fileName = path;
      } else if (lower == QStringLiteral("mp4")) {
        nmID3Tag->setEnabled(true);
        nmID3Tag->setText(QStringLiteral("View/Edit MP4 Display Title..."));
        m::TagEditState.fileName = path;
      } else {
        nmID3Tag->setEnabled(false);
        m::TagEditState.fileName.clear();
      }
    } else {
      nmID3Tag->setEnabled(false);
    }

    line = 9;
    nmDelete->setEnabled(t > 0 && n >= 1);
    // The text after the tab character is drawn in the shortcut column but registers no key.
    nmDelete->setText(QStringLiteral("Delete\tDEL"));
    nmCancel->setText(QStringLiteral("Cancel\tESC"));
    for (QAction* a : {nmSubmitterSelect, nmSubmitterBan, nmSubmitterUnBan, sepSubmitter}) a->setVisible(false);

    line = 11;
    if (n == 1) rebuildOpenInMenu();

    line = 12;
    // At listFontSize 0 the columns are refitted automatically after a resize, so resetting them
    // by hand is offered just for a fixed font size.
    nmResetColumns->setEnabled(listFontSize != 0);
    nmSaveSingerSong->setEnabled(cmdSaveSinger->isEnabled());
  } catch (const std::exception& e) {
    // The method returns after logging, so a menu that was fitted halfway is not shown.
    m::LogInfo(QStringLiteral("doNewRC() Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(" Line: ") +
               QString::number(line));
    return;
  }
  if (popupMenu) popupMenu(nmListRC);
  m::TagEditState.fileName.clear();
}

// Sets the buttons by rules common to the four lists and returns the number of selected rows.
// UpdateButtons calls it first and then refines the add buttons with that number, so the order
// matters. An error also returns 0, which callers treat as nothing selected.
int32_t ctlSearch::UpdateBtnsForList(widgets::EngineListView* list, bool isMedia) {
  try {
    if (!list) throw std::runtime_error("no list");
    const int32_t n = m::AreMultipleSelected(list, 0);
    if (n == 0) {
      for (QPushButton* b : {cmdUp, cmdDown, cmdDelete, cmdOpenInPlayer, cmdOpenInFolder, cmdSaveSinger, cmdAddQueue,
                             cmdAddPlaylist, cmdAddToRequests})
        b->setEnabled(false);
      cmdPreview->hide();
      return 0;
    }
    if (list->property("Tag").toString() != QStringLiteral("cont")) {
      cmdUp->setEnabled(false);
      cmdDown->setEnabled(false);
    } else {
      const int rows = list->cells()->rowCount();
      const QItemSelectionModel* sel = list->selectionModel();
      // A block that touches an edge cannot move past it. With five rows and rows 1 to 4 selected,
      // Up is enabled because row 0 is free, and Down is disabled because row 4 is the last.
      cmdUp->setEnabled(!sel->isRowSelected(0, list->rootIndex()));
      cmdDown->setEnabled(!sel->isRowSelected(rows - 1, list->rootIndex()));
    }
    cmdAddPlaylist->setEnabled(m::Options.PlaylistPlayerShown == 1);
    cmdDelete->setEnabled(true);
    if (n == 1) {
      cmdOpenInFolder->setEnabled(true);
      cmdOpenInPlayer->setEnabled(true);
      if (isMedia || m::Options.PreviewDeviceEnabled == 1) {
        cmdPreview->show();
        cmdPreview->raise();
      } else {
        cmdPreview->hide();
      }
    } else {
      cmdOpenInFolder->setEnabled(false);
      cmdOpenInPlayer->setEnabled(false);
      cmdPreview->hide();
    }
    return n;
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("UpdateBtnsForList error: ") + QString::fromUtf8(e.what()));
    return 0;
  }
}

// Fits the side buttons to the current tab. Captions and visibility are set again in each case,
// because the buttons are shared and would otherwise keep what the previous tab gave them.
void ctlSearch::UpdateButtons() {
  int line = 0;
  try {
    const int32_t tab = currentTab();
    if (tab < 0 || tab > 3) return;
    const bool playlist = m::Options.PlaylistPlayerShown == 1;
    const bool remove = chkRemove->isChecked();
    line = tab + 1;
    auto plainCaptions = [&] {
      setCaption(cmdAddQueue, QStringLiteral("Add to Queue"));
      setCaption(cmdAddPlaylist, QStringLiteral("Add to Playlist"));
      setCaption(cmdAddToRequests, QStringLiteral("Add to Requests"));
    };
    auto reply = [&](int i, widgets::EngineListView*, int32_t) { updateReplyButton(i); };
    switch (tab) {
      case 0: {
        const int32_t row = selectedRow(lstSearch);
        // The row is checked against searchIcons before it is used as an index, which covers both
        // no selection (-1) and a row that has no icon entry.
        const bool isMedia = row >= 0 && row < static_cast<int32_t>(searchIcons.size()) &&
                             searchIcons[static_cast<size_t>(row)] > 1;
        const int32_t n = UpdateBtnsForList(lstSearch, isMedia);
        cmdAddToRequests->show();
        cmdAddQueue->setEnabled(n >= 1);
        cmdAddToRequests->setEnabled(n >= 1);
        cmdAddPlaylist->setEnabled(n >= 1 && playlist);
        plainCaptions();
        break;
      }
      case 1: {
        const int32_t row = selectedRow(lstQueue);
        const int32_t n = UpdateBtnsForList(lstQueue, row >= 0 && queGetFType(0, row) > 1);
        // On this tab the button starts the song instead of adding it, so it needs exactly one row
        // where the other tabs accept several.
        cmdAddQueue->setEnabled(n == 1);
        setCaption(cmdAddQueue, QStringLiteral("Start Now on #1"));
        reply(0, lstQueue, 0);
        cmdAddToRequests->show();
        cmdAddPlaylist->setEnabled(n >= 1 && playlist);
        cmdAddToRequests->setEnabled(n >= 1);
        setCaption(cmdAddPlaylist, remove ? QStringLiteral("Move to Playlist") : QStringLiteral("Add to Playlist"));
        setCaption(cmdAddToRequests, remove ? QStringLiteral("Move to Requests") : QStringLiteral("Add to Requests"));
        chkRemove->setEnabled(queGetCount(0) > 0);
        break;
      }
      case 2: {
        const int32_t singer = selectedRow(lstSingers), song = selectedRow(lstSongs);
        const bool isMedia = singer >= 0 && song >= 0 && song < static_cast<int32_t>(songRowNumbers.size()) &&
                             sngGetSongType(singer, songRowNumbers[static_cast<size_t>(song)] - 1) > 1;
        const int32_t n = UpdateBtnsForList(lstSongs, isMedia);
        cmdAddToRequests->show();
        cmdAddQueue->setEnabled(n >= 1);
        cmdAddToRequests->setEnabled(n >= 1);
        cmdAddPlaylist->setEnabled(n >= 1 && playlist);
        plainCaptions();
        break;
      }
      case 3: {
        const int32_t row = selectedRow(lstRequests);
        const int32_t n = UpdateBtnsForList(lstRequests, row >= 0 && queGetFType(1, row) > 1);
        // Entries here are already requests, so the button is hidden; this is why the other three
        // cases show it again.
        cmdAddToRequests->hide();
        cmdAddQueue->setEnabled(n >= 1);
        cmdAddPlaylist->setEnabled(n >= 1 && playlist);
        setCaption(cmdAddQueue, remove ? QStringLiteral("Move to Queue") : QStringLiteral("Add to Queue"));
        setCaption(cmdAddPlaylist, remove ? QStringLiteral("Move to Playlist") : QStringLiteral("Add to Playlist"));
        reply(1, lstRequests, 1);
        chkRemove->setEnabled(queGetCount(1) > 0);
        break;
      }
    }
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("ctlSearch UpdateButtons(): ") + QString::fromUtf8(e.what()) + QStringLiteral(" - Line: ") +
               QString::number(line));
  }
}

}  // namespace zel::app
