// The item menu over the lists and the side buttons, fitted to the tab and the selection: which
// items show, which are enabled, their captions and check marks; Up and Down, the preview button
// and the tab's captions; the key items and the file's folder; the menu of a right click and the
// UID labels.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/common/picturebutton.h"
#include "app/shell/panels.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Stands in for the window that holds the request link. The panel reads the link as up or down
// from `running`, which a test sets directly between two openings of the menu.
class LinkDouble : public zel::app::RequestServiceWindow {
 public:
  QWidget* widget() override { return nullptr; }
  int32_t webAppRunning() override { return running; }
  void setWebAppRunning(int32_t v) override { running = v; }
  void updateServerString(const QString&, bool) override {}
  int32_t running = 0;
};

// A test fills the queue (list 0), the request list (list 1) or the singers first, then calls
// startOn, and only then selects rows and opens the menu with doNewRC or refreshes the buttons
// with UpdateButtons. Menus are recorded instead of shown, so the checks read the actions as the
// last doNewRC left them.
class ItemMenu : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    // Deleting from the last index down keeps the indexes still to be visited valid, since
    // removing a singer moves the ones behind it.
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    // With the device off, the preview button depends on the file kind alone until a test turns
    // the device on.
    m::Options.PreviewDeviceEnabled = 0;
    m::SelectedSingerIndex = -1;
    // Four kinds of file, mp3 twice. All five names contain "Queen", so a search for it gives five
    // hits.
    for (const char* f : {"Queen - One.mp3", "Queen - Two.mp4", "Queen - Three.wav", "Queen - Four.zip",
                          "Queen - Five.mp3"})
      song(f);
  }
  // Lists, singers, options and the deck count hook are global and outlive the fixture, so what a
  // test left in them is cleared here for the next one.
  void TearDown() override {
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    m::Options.PreviewDeviceEnabled = 1;
    m::Panels.deckCount = nullptr;
  }
  // Tabs are 0 search, 1 queue, 2 singers and 3 requests. The lists are saved before the panel
  // starts, so entries must be queued before this call to be in the files. Only the list of the
  // chosen tab is loaded; a test that needs another one loads it itself. The hooks are set anew on
  // each call, so a test with its own popupMenu has to set it afterwards.
  void startOn(int tab) {
    for (int l : {0, 1}) queSave(l);
    start();
    panel->requestService = [this] { return &link; };
    // The menu is read while it is up: what the tag command would edit is only set then.
    panel->popupMenu = [this](QMenu* menu) {
      popups.push_back(menu);
      tagFileDuringPopup = m::TagEditState.fileName;
    };
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    if (tab == 1) panel->LoadQueue();
    if (tab == 2) panel->LoadSingers();
    if (tab == 3) panel->LoadRequests();
  }
  // Each entry is for the singer Ann at a fixed time. `uid` marks it as a guest's, and `note`
  // holds the search terms the request came from. A failed ASSERT leaves only this helper, not the
  // test that called it.
  void queue(int list, const std::string& rel, const std::u16string& message = u"", int32_t key = 0,
             const char16_t* uid = nullptr, const char16_t* note = nullptr) {
    const std::u16string p = plat::utf8ToUtf16(music.file(rel));
    ASSERT_GE(queAddSong(list, p.c_str(), u"Ann", message.c_str(), key, 1700000000, -1, uid, note), 0) << rel;
  }
  // The first row replaces the selection and the later ones extend it, and each becomes the
  // current row in turn: {0, 2} selects both and leaves row 2 current. An empty list changes
  // nothing. The selection model is set directly, without a click, so a test that depends on the
  // item click handler calls it by itself.
  static void select(widgets::EngineListView* list, std::initializer_list<int> rows) {
    bool first = true;
    for (int r : rows) {
      list->selectionModel()->setCurrentIndex(list->cells()->index(r, 0),
                                              (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                                  QItemSelectionModel::Rows);
      first = false;
    }
  }
  // The hit of the file whose name ends with `name`.
  int hitRow(const QString& name) const {
    // Looking the row up by file name keeps the tests independent of the order of the hits. The
    // result is -1 when no hit matches.
    for (int r = 0; r < rows(); ++r)
      if (resultPath(r).endsWith(name)) return r;
    return -1;
  }
  QAction* item(const char* name) const {
    // findChild only sees actions that have the menu as an ancestor. One that is listed in the
    // menu but has another parent is found by the loop over actions().
    QAction* a = panel->nmListRC->findChild<QAction*>(QString::fromUtf8(name));
    if (!a)
      for (QAction* b : panel->nmListRC->actions())
        if (b->objectName() == QString::fromUtf8(name)) a = b;
    EXPECT_NE(a, nullptr) << name;
    return a;
  }
  bool on(const char* name) const { return item(name)->isEnabled(); }
  bool shown(const char* name) const { return item(name)->isVisible(); }
  QString caption(const char* name) const { return item(name)->text(); }
  // The items run from high to low with zero in the middle, so the key is 5 minus the index: index
  // 3 is "+2", 5 is no change and 8 is "-3". Without a check mark the result is -1.
  int checkedKey() const {
    for (int i = 0; i < 11; ++i)
      if (panel->nmSetKey[static_cast<size_t>(i)]->isChecked()) return i;
    return -1;
  }

  LinkDouble link;
  QString tagFileDuringPopup;
};

TEST_F(ItemMenu, TheTagItemFollowsTheFileKindAndTheIndex) {
  index();
  startOn(0);
  type(QStringLiteral("queen"));
  ASSERT_EQ(rows(), 5);
  // A null caption goes with the disabled case: there the caption is not compared, as only the
  // enabled state matters.
  const struct {
    const char* file;
    bool enabled;
    const char* caption;
  } cases[] = {{"One.mp3", true, "View/Edit ID3 Tag..."},         {"Two.mp4", true, "View/Edit MP4 Display Title..."},
               {"Four.zip", true, "View/Edit ID3 Tag..."},        {"Three.wav", false, nullptr}};
  for (const auto& c : cases) {
    const int r = hitRow(QString::fromUtf8(c.file));
    ASSERT_GE(r, 0) << c.file;
    select(panel->lstSearch, {r});
    panel->doNewRC();
    ASSERT_EQ(popups.back(), panel->nmListRC);
    EXPECT_EQ(on("nmID3Tag"), c.enabled) << c.file;
    if (c.caption) EXPECT_EQ(caption("nmID3Tag"), QString::fromUtf8(c.caption)) << c.file;
    // Compares the copy made by the popupMenu hook while the menu was up; for the wav file it has
    // to be empty, not the path of the case before.
    EXPECT_EQ(tagFileDuringPopup, c.enabled ? resultPath(r) : QString()) << c.file;
    // Once doNewRC has returned, the file to edit must be forgotten again, for enabled and
    // disabled items alike.
    EXPECT_TRUE(m::TagEditState.fileName.isEmpty());
  }
  // While the index is being built no file is offered, and the caption stays.
  testStatus().active = 1;
  // One.mp3 was enabled in the first case, so only the active index can turn the item off here.
  select(panel->lstSearch, {hitRow(QStringLiteral("One.mp3"))});
  panel->doNewRC();
  testStatus().active = 0;
  EXPECT_FALSE(on("nmID3Tag"));
  EXPECT_TRUE(tagFileDuringPopup.isEmpty());
}

TEST_F(ItemMenu, SearchTabWithOneAndTwoHits) {
  index();
  // Three decks give three submenu items. Object names count from 0 and captions from 1, so the
  // item at index 2 is nmOpenIn_2 with the text "Player Line #3".
  m::Panels.deckCount = [] { return 3; };
  startOn(0);
  type(QStringLiteral("queen"));
  select(panel->lstSearch, {0});
  panel->doNewRC();
  for (const char* n : {"nmLaunchNow", "nmOpenInPlayer", "nmOpenFolder", "nmFindSimilar", "nmAddQueue", "nmAddRequest"})
    EXPECT_TRUE(on(n)) << n;
  EXPECT_FALSE(on("nmDelete"));
  EXPECT_FALSE(on("nmAddPlaylist"));  // no playlist player
  // Qt menus draw what follows the tab character in the shortcut column, so the key is part of the
  // caption that is compared.
  EXPECT_EQ(caption("nmDelete"), QStringLiteral("Delete\tDEL"));
  EXPECT_EQ(caption("nmCancel"), QStringLiteral("Cancel\tESC"));
  // These must be hidden on the search tab, not merely greyed out, which is why the check uses
  // shown() and not on().
  for (const char* n : {"nmEditSinger", "nmSetKeyAdjust", "nmSaveSingerSong", "nmSingerProps", "nmMessageReply",
                        "nmSearchTerms", "nmQueEditTitle", "nmQueOnAdd", "nmSubmitterSelect", "nmFontOptions"})
    EXPECT_FALSE(shown(n)) << n;
  ASSERT_EQ(panel->nmOpenInItems.size(), 3u);
  EXPECT_EQ(panel->nmOpenInItems[2]->text(), QStringLiteral("Player Line #3"));
  EXPECT_EQ(panel->nmOpenInItems[2]->objectName(), QStringLiteral("nmOpenIn_2"));

  // TearDown does not restore this option, so it is set back as soon as the menu has been built.
  m::Options.PlaylistPlayerShown = 1;
  select(panel->lstSearch, {0, 2});
  panel->doNewRC();
  m::Options.PlaylistPlayerShown = 0;
  // These act on one file and go off with two hits, while the three add items below accept
  // several.
  for (const char* n : {"nmLaunchNow", "nmOpenInPlayer", "nmOpenFolder", "nmFindSimilar", "nmDelete", "nmID3Tag"})
    EXPECT_FALSE(on(n)) << n;
  for (const char* n : {"nmAddQueue", "nmAddRequest", "nmAddPlaylist"}) EXPECT_TRUE(on(n)) << n;
}

TEST_F(ItemMenu, QueueTabCaptionsAndMessagesByTheLink) {
  // The three entries differ in what the message items look at: row 0 has a message but no UID,
  // row 1 a UID but no message, row 2 neither. Row 0 also carries key +2 for the check mark.
  queue(0, "Queen - One.mp3", u"Happy birthday", 2);
  queue(0, "Queen - Two.mp4", u"", 0, u"G123");
  queue(0, "Queen - Three.wav");
  startOn(1);
  // Remove on Use turns the "Add to" captions into "Move to", so it has to be ticked before the
  // menu is built.
  panel->chkRemove->setChecked(true);
  select(panel->lstQueue, {0});
  panel->doNewRC();
  EXPECT_EQ(caption("nmAddQueue"), QStringLiteral("Move to Karaoke Queue..."));
  EXPECT_EQ(caption("nmAddRequest"), QStringLiteral("Move to Request List..."));
  EXPECT_EQ(caption("nmAddPlaylist"), QStringLiteral("Move to Playlist..."));
  // An entry of the queue cannot go to the queue again: the item stays visible but is disabled.
  EXPECT_FALSE(on("nmAddQueue"));
  EXPECT_TRUE(shown("nmAddQueue"));
  for (const char* n : {"nmEditSinger", "nmQueEditTitle", "nmQueCleanUp", "nmQueReset", "nmQueReset2", "nmQueOnAdd",
                        "nmSetKeyAdjust", "nmDelete"})
    EXPECT_TRUE(shown(n) && on(n)) << n;
  EXPECT_EQ(checkedKey(), 3);  // "+2"
  EXPECT_EQ(caption("nmMessageReply"), QStringLiteral("View / Reply to User Message..."));
  EXPECT_TRUE(shown("nmMessageReply"));
  // `running` is still 0 here, so the message of row 0 can be neither answered nor deleted on this
  // tab.
  EXPECT_FALSE(on("nmMessageReply"));
  EXPECT_FALSE(on("nmMessageDelete"));
  // The entry was queued without a note, so there are no terms to repeat and the caption stays the
  // general one.
  EXPECT_FALSE(on("nmSearchTerms"));
  EXPECT_EQ(caption("nmSearchTerms"), QStringLiteral("Repeat Search..."));

  // Only the link changes and the row stays selected, so the second doNewRC proves that the link
  // is asked at each opening.
  link.running = 1;
  panel->doNewRC();
  EXPECT_TRUE(on("nmMessageReply"));
  EXPECT_TRUE(on("nmMessageDelete"));
  // No message: one can be sent to a guest's entry while the link is up.
  const struct {
    int row;
    int32_t link;
    bool reply;
  } cases[] = {{1, 1, true}, {1, 0, false}, {2, 1, false}};
  for (const auto& c : cases) {
    link.running = c.link;
    select(panel->lstQueue, {c.row});
    panel->doNewRC();
    EXPECT_EQ(caption("nmMessageReply"), QStringLiteral("Send Message to User...")) << c.row;
    EXPECT_EQ(on("nmMessageReply"), c.reply) << c.row << c.link;
    EXPECT_FALSE(on("nmMessageDelete"));
  }
  // Two rows: the title and singer items go off.
  select(panel->lstQueue, {0, 1});
  panel->doNewRC();
  for (const char* n : {"nmEditSinger", "nmQueEditTitle", "nmSetKeyAdjust", "nmLaunchNow"}) EXPECT_FALSE(on(n)) << n;
  // Deleting works on several rows, so it stays on where the single-entry items go off.
  EXPECT_TRUE(on("nmDelete"));
}

TEST_F(ItemMenu, RequestTabTermsKeyAndMessageState) {
  queue(1, "Queen - One.mp3", u"", -3, nullptr, u"abba");
  queue(1, "Queen - Two.mp4", u"Play it loud");
  // These two files come on top of the five from SetUp, to cover kinds the others lack: the kz
  // file gets the ID3 caption like a zip, the avi file no tag item.
  song("Queen - Six.kz");
  song("Queen - Seven.avi");
  queue(1, "Queen - Six.kz");
  queue(1, "Queen - Seven.avi");
  startOn(3);
  select(panel->lstRequests, {0});
  panel->doNewRC();
  EXPECT_EQ(caption("nmSearchTerms"), QStringLiteral("Repeat Search for \"abba\""));
  EXPECT_TRUE(on("nmSearchTerms"));
  // The action carries the bare terms as data, so whoever handles it need not cut them out of the
  // quoted caption.
  EXPECT_EQ(item("nmSearchTerms")->data().toString(), QStringLiteral("abba"));
  // Key -3 sits at index 8, because 5 - (-3) = 8.
  EXPECT_EQ(checkedKey(), 8);  // "-3"
  EXPECT_FALSE(on("nmAddRequest"));
  EXPECT_FALSE(on("nmEditSinger"));
  EXPECT_FALSE(shown("nmQueEditTitle"));
  // A message on a song can be deleted while the link is down.
  select(panel->lstRequests, {1});
  panel->doNewRC();
  EXPECT_FALSE(on("nmMessageReply"));
  EXPECT_TRUE(on("nmMessageDelete"));
  EXPECT_FALSE(on("nmSearchTerms"));
  // This entry has key 0, so the mark must move from "-3" to the middle item at index 5.
  EXPECT_EQ(checkedKey(), 5);
  select(panel->lstRequests, {2});
  panel->doNewRC();
  EXPECT_TRUE(on("nmID3Tag"));
  EXPECT_EQ(caption("nmID3Tag"), QStringLiteral("View/Edit ID3 Tag..."));
  select(panel->lstRequests, {3});
  panel->doNewRC();
  EXPECT_FALSE(on("nmID3Tag"));
  // The kz row before it had an enabled tag item; an empty name here shows that its file was not
  // carried over.
  EXPECT_TRUE(tagFileDuringPopup.isEmpty());
}

TEST_F(ItemMenu, SavedSongKeyAndSingerProperties) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  const std::u16string p = plat::utf8ToUtf16(music.file("Queen - One.mp3"));
  ASSERT_GE(sngAddSong(sngGetSingerID(u"Ann"), -1, p.c_str(), 2), 0);
  startOn(2);
  select(panel->lstSingers, {0});
  // Selecting the singer does not stand for the click, and it is the item click that fills the
  // songs list. The row count is asserted before a song is selected.
  panel->lstSingers_ItemClick();
  ASSERT_EQ(panel->lstSongs->cells()->rowCount(), 1);
  select(panel->lstSongs, {0});
  panel->lstSongs_ItemClick();
  panel->doNewRC();
  EXPECT_EQ(checkedKey(), 3);  // "+2"
  EXPECT_TRUE(on("nmSetKeyAdjust"));
  EXPECT_FALSE(on("nmEditSinger"));
  EXPECT_FALSE(shown("nmMessageReply"));
  // Ties the item to the selected singer's state instead of to a fixed value: whichever way the
  // click leaves the index, the two have to agree.
  EXPECT_EQ(on("nmSingerProps"), m::SelectedSingerIndex >= 0);
  EXPECT_EQ(tagFileDuringPopup, QString::fromStdU16String(p));
}

TEST_F(ItemMenu, UpAndDownFollowTheBlock) {
  for (const char* f : {"Queen - One.mp3", "Queen - Two.mp4", "Queen - Three.wav", "Queen - Four.zip", "Queen - Five.mp3"})
    queue(0, f);
  startOn(1);
  // Five rows, 0 to 4. {0, 2} has a gap and is no block, so neither way is open; {1, 2} has room
  // on both sides; {3, 4} touches the end and can only go up; {0} is at the top and can only go
  // down.
  const struct {
    std::initializer_list<int> rows;
    bool up, down;
  } cases[] = {{{0, 2}, false, false}, {{1, 2}, true, true}, {{3, 4}, true, false}, {{0}, false, true}};
  for (const auto& c : cases) {
    select(panel->lstQueue, c.rows);
    panel->UpdateButtons();
    EXPECT_EQ(panel->cmdUp->isEnabled(), c.up) << *c.rows.begin();
    EXPECT_EQ(panel->cmdDown->isEnabled(), c.down) << *c.rows.begin();
    EXPECT_TRUE(panel->cmdDelete->isEnabled());
    EXPECT_EQ(panel->cmdOpenInPlayer->isEnabled(), c.rows.size() == 1);
    // On the queue tab this button starts the entry on the first deck, so it needs exactly one
    // row.
    EXPECT_EQ(panel->cmdAddQueue->isEnabled(), c.rows.size() == 1);
  }
  EXPECT_EQ(panel->cmdAddQueue->text(), QStringLiteral("Start Now on #1"));
  // select() with no rows would leave the selection as it is, so it is cleared on the model.
  panel->lstQueue->selectionModel()->clearSelection();
  panel->UpdateButtons();
  for (QPushButton* b : {panel->cmdUp, panel->cmdDown, panel->cmdDelete, panel->cmdOpenInPlayer, panel->cmdAddQueue,
                         panel->cmdAddToRequests})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(panel->cmdPreview->isHidden());
}

TEST_F(ItemMenu, PreviewButtonByFileKindAndDevice) {
  index();
  startOn(0);
  type(QStringLiteral("queen"));
  const int wav = hitRow(QStringLiteral("Three.wav"));
  select(panel->lstSearch, {wav});
  panel->UpdateButtons();
  // isHidden tells whether the button itself was hidden, whether or not the window around it is on
  // screen.
  EXPECT_TRUE(panel->cmdPreview->isHidden());
  // The wav file stays selected and only the option changes, so the button's return is due to the
  // device alone.
  m::Options.PreviewDeviceEnabled = 1;
  panel->UpdateButtons();
  EXPECT_FALSE(panel->cmdPreview->isHidden());
  // Off again before the video is selected; otherwise the device could be what makes the button
  // show.
  m::Options.PreviewDeviceEnabled = 0;
  // A video needs no preview device.
  select(panel->lstSearch, {hitRow(QStringLiteral("Two.mp4"))});
  panel->UpdateButtons();
  EXPECT_FALSE(panel->cmdPreview->isHidden());
  EXPECT_TRUE(panel->cmdOpenInFolder->isEnabled());
  // With two hits the preview button is hidden, whereas the folder button stays in place and is
  // disabled.
  select(panel->lstSearch, {0, 1});
  panel->UpdateButtons();
  EXPECT_TRUE(panel->cmdPreview->isHidden());
  EXPECT_FALSE(panel->cmdOpenInFolder->isEnabled());
}

TEST_F(ItemMenu, CaptionsByTabAndRemoveOnUse) {
  queue(0, "Queen - One.mp3");
  queue(1, "Queen - Two.mp4");
  startOn(3);
  // startOn(3) loaded the request list only, and the second half of the test selects a row of the
  // queue.
  panel->LoadQueue();
  panel->chkRemove->setChecked(true);
  select(panel->lstRequests, {0});
  panel->UpdateButtons();
  // On the request tab, adding to the requests makes no sense, so the button is hidden there; it
  // returns on the queue tab below.
  EXPECT_TRUE(panel->cmdAddToRequests->isHidden());
  EXPECT_EQ(panel->cmdAddQueue->text(), QStringLiteral("Move to Queue"));
  EXPECT_EQ(panel->cmdAddPlaylist->text(), QStringLiteral("Move to Playlist"));
  // The accessible name has to change together with the text, or a screen reader would announce
  // the old action.
  EXPECT_EQ(panel->cmdAddQueue->accessibleName(), QStringLiteral("Move to Queue"));
  panel->chkRemove->setChecked(false);
  panel->UpdateButtons();
  EXPECT_EQ(panel->cmdAddQueue->text(), QStringLiteral("Add to Queue"));
  panel->ctlTabStrip1->SetCurTab(1, false, true);
  // It was unticked on the request tab, so it is ticked again for the queue's "Move to" caption.
  panel->chkRemove->setChecked(true);
  select(panel->lstQueue, {0});
  panel->UpdateButtons();
  EXPECT_FALSE(panel->cmdAddToRequests->isHidden());
  EXPECT_EQ(panel->cmdAddToRequests->text(), QStringLiteral("Move to Requests"));
  EXPECT_TRUE(panel->chkRemove->isEnabled());
}

TEST_F(ItemMenu, KeysReachTheQueueFileAndTheSingersSongs) {
  queue(0, "Queen - One.mp3");
  queue(0, "Queen - Two.mp4");
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  const std::u16string p = plat::utf8ToUtf16(music.file("Queen - One.mp3"));
  ASSERT_GE(sngAddSong(sngGetSingerID(u"Ann"), -1, p.c_str(), 0), 0);
  startOn(1);
  select(panel->lstQueue, {1});
  // Index 8 is 5 - 8 = -3. Triggering the action runs its handler without a menu having been
  // opened.
  panel->nmSetKey[8]->trigger();  // "-3"
  // What was saved holds it.
  m::LoadList(0);
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(0, 1).key, -3);
  // The neighbour's key must stay 0: the change goes to the selected row only.
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(0, 0).key, 0);
  panel->ctlTabStrip1->SetCurTab(2, false, true);
  panel->LoadSingers();
  select(panel->lstSingers, {0});
  panel->lstSingers_ItemClick();
  select(panel->lstSongs, {0});
  // Index 3 is 5 - 3 = +2, this time with a saved song as the target instead of a queue entry.
  panel->nmSetKey[3]->trigger();  // "+2"
  // Reloads the singers, so that the key checked below comes from what was saved. Ann is the only
  // singer and this her only song, hence 0, 0.
  sngLoad(nullptr);
  EXPECT_EQ(sngGetSingerKey(0, 0), 2);
}

TEST_F(ItemMenu, TheFileLocationGetsTheArchivePathWhole) {
  // Spaces, an apostrophe and double quotes in one name: a path that was quoted or split on its
  // way to the file manager would arrive changed.
  song("Queen - Don't \"Stop\".zip");
  queue(1, "Queen - Don't \"Stop\".zip");
  queue(1, "Queen - One.mp3");
  startOn(3);
  QStringList shown;
  panel->showInFolder = [&](const QString& path) { shown << path; };
  select(panel->lstRequests, {0});
  panel->nmOpenFolder->trigger();
  // Asserted, since the next line reads the first element.
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], QString::fromStdString(music.file("Queen - Don't \"Stop\".zip")));
  // Two rows, or the button off the search tab: nothing.
  select(panel->lstRequests, {0, 1});
  panel->nmOpenFolder->trigger();
  select(panel->lstRequests, {1});
  panel->cmdOpenInFolder_Click();
  // Still the one path from the first trigger, so neither of the two later calls reached the hook.
  EXPECT_EQ(shown.size(), 1);
}

TEST_F(ItemMenu, AGuestsMessageAloneOpensNoFolderAndAMessageOnASongOpensTheSongs) {
  // Queued directly because the queue() helper would turn the text into a path in the music
  // folder, and this entry must not name a file.
  ASSERT_GE(queAddSong(1, u"[Message]", u"Ann", u"Hello DJ", 0, 1700000000, -1, u"G1", nullptr), 0);
  queue(1, "Queen - One.mp3", u"Play it loud");
  startOn(3);
  QStringList shown;
  panel->showInFolder = [&](const QString& path) { shown << path; };
  select(panel->lstRequests, {0});
  panel->doNewRC();
  EXPECT_FALSE(on("nmOpenFolder")) << "a message alone names no file";
  // Called directly because trigger() does nothing on a disabled QAction; the handler has to
  // refuse by itself as well.
  panel->nmOpenFolder_Click();
  EXPECT_TRUE(shown.isEmpty()) << "no folder stands in for the message's: " << shown.join(u',').toStdString();
  select(panel->lstRequests, {1});
  panel->doNewRC();
  EXPECT_TRUE(on("nmOpenFolder"));
  panel->nmOpenFolder->trigger();
  EXPECT_EQ(shown, QStringList{QString::fromStdString(music.file("Queen - One.mp3"))});
}

// A right click selects its row without an item click: the menu, the singer commands and the
// UID label follow the row it was made on, not the one clicked before.
TEST_F(ItemMenu, TheMenuOfARightClickIsTheRightClickedRows) {
  index();  // a guest's request names a file of the music folders
  const int32_t ann = sngAddSinger(u"Ann");
  ASSERT_GE(ann, 0);
  const std::u16string one = plat::utf8ToUtf16(music.file("Queen - One.mp3")),
                       two = plat::utf8ToUtf16(music.file("Queen - Five.mp3"));
  // Both lists get the same two rows: Bob with UID B1 in row 0 and Ann with A2 in row 1. Only Ann
  // is a saved singer, so the two rows differ in singer properties and in label.
  for (int list : {0, 1}) {
    ASSERT_GE(queAddSong(list, one.c_str(), u"Bob", u"", 0, 1700000000, -1, u"B1", nullptr), 0);
    ASSERT_GE(queAddSong(list, two.c_str(), u"Ann", u"", 0, 1700000000, -1, u"A2", nullptr), 0);
  }
  for (int tab : {1, 3}) {
    SCOPED_TRACE(tab);
    startOn(tab);
    widgets::EngineListView* view = tab == 1 ? panel->lstQueue : panel->lstRequests;
    QLabel* uid = tab == 1 ? panel->lblUID2 : panel->lblUID1;
    // The starting values match no expected result, so a hook that never ran fails the checks
    // below.
    bool propsDuringPopup = false;
    int32_t singerDuringPopup = -9;
    popups.clear();
    // Replaces the hook from startOn, so it has to come after that call. It reads the state while
    // the menu is up, which is when the user would see it.
    panel->popupMenu = [&](QMenu* menu) {
      popups.push_back(menu);
      propsDuringPopup = panel->nmSingerProps->isEnabled();
      singerDuringPopup = m::SelectedSingerIndex;
    };
    // Real mouse events are needed here, as select() would skip the press handling under test.
    // visualRect is in viewport coordinates, so the click goes to the viewport, and processEvents
    // lets queued work finish before the checks.
    auto clickRow = [&](int row, Qt::MouseButton button) {
      const QRect r = view->visualRect(view->cells()->index(row, 0));
      QTest::mouseClick(view->viewport(), button, {}, r.center());
      QCoreApplication::processEvents();
    };
    // Starting on Bob leaves the index at -1 and his UID in the label, so what is found after the
    // right click can only come from Ann's row.
    clickRow(0, Qt::LeftButton);
    EXPECT_EQ(m::SelectedSingerIndex, -1) << "Bob is no saved singer";
    EXPECT_EQ(uid->text(), QStringLiteral("UID: B1"));
    clickRow(1, Qt::RightButton);
    ASSERT_EQ(popups.size(), 1u) << "one click, one menu";
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(propsDuringPopup) << "\"Singer Properties...\" for the saved singer right-clicked";
    EXPECT_EQ(singerDuringPopup, sngGetSingerID(u"Ann"));
    EXPECT_EQ(uid->text(), QStringLiteral("UID: A2"));
    // A right click on the row already clicked changes nothing of the panel's state.
    clickRow(1, Qt::RightButton);
    EXPECT_EQ(popups.size(), 2u);
    EXPECT_TRUE(propsDuringPopup);
  }
}

// Each UID label shows on its own list's tab only.
TEST_F(ItemMenu, EachUidLabelShowsOnItsOwnTab) {
  index();
  queue(0, "Queen - One.mp3", u"", 0, u"Q7");
  queue(1, "Queen - Five.mp3", u"", 0, u"R9");
  startOn(1);
  // startOn(1) filled the queue only; the requests are loaded now so that the other label has an
  // entry to show later.
  panel->LoadRequests();
  select(panel->lstQueue, {0});
  panel->lstQueue_ItemClick();
  // isVisibleTo asks whether the label would show if the panel did, so the answer holds even while
  // the panel is not on screen.
  auto showing = [&](QLabel* l) { return l->isVisibleTo(panel.get()); };
  EXPECT_TRUE(showing(panel->lblUID2));
  EXPECT_EQ(panel->lblUID2->text(), QStringLiteral("UID: Q7"));
  EXPECT_FALSE(showing(panel->lblUID1));
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  select(panel->lstRequests, {0});
  panel->lstRequests_ItemClick();
  EXPECT_TRUE(showing(panel->lblUID1));
  EXPECT_EQ(panel->lblUID1->text(), QStringLiteral("UID: R9"));
  EXPECT_FALSE(showing(panel->lblUID2));
  // The queue's item click, which its refresh repeats on any tab, shows nothing off its tab.
  panel->lstQueue_ItemClick();
  EXPECT_FALSE(showing(panel->lblUID2));
  for (int tab : {0, 2}) {
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    EXPECT_FALSE(showing(panel->lblUID1)) << tab;
    EXPECT_FALSE(showing(panel->lblUID2)) << tab;
  }
  panel->ctlTabStrip1->SetCurTab(1, false, true);
  // Coming back to the tab is enough to show the label again, with no new click on the row.
  EXPECT_TRUE(showing(panel->lblUID2));
  EXPECT_FALSE(showing(panel->lblUID1));
}

}  // namespace
}  // namespace paneltest
