// Adding the selected entries of a tab to the karaoke queue, the request list and the playlist:
// order, fields, the selected block, the tab switch and the singer editor; the add buttons'
// menus and the two options; guests' messages on the entries.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/shell/panels.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Answers whether the web app runs from a plain field that starts at 1; GuestMessages sets it to 0
// to see the reply button go off although the selected entry has a message.
class LinkUp : public zel::app::RequestServiceWindow {
 public:
  QWidget* widget() override { return nullptr; }
  int32_t webAppRunning() override { return running; }
  void setWebAppRunning(int32_t v) override { running = v; }
  void updateServerString(const QString&, bool) override {}
  int32_t running = 1;
};

// A playlist that keeps what it is handed: AddStart gives the row after its last selected row
// (from 1), else after the playing entry, -1 when empty; positions from 1 insert in front of
// that row, 0 after the playing entry, -1 at the end.
class ListPlaylist : public zel::app::PlaylistPlayer {
 public:
  struct Entry {
    QString path, singer;
    int key;
  };
  std::vector<Entry> entries;
  std::vector<int> selected;  // rows from 1
  int playing = 0;            // row from 1, 0 none
  std::vector<int32_t> positions;
  int starts = 0, dones = 0, previewStops = 0;

  QWidget* widget() override { return nullptr; }
  QString FileName() override { return {}; }
  int32_t xfState() override { return 3; }
  void setXfState(int32_t) override {}
  void SetXFValue(int32_t) override {}
  void ClearXF(int32_t) override {}
  void Init(int32_t) override {}
  void Update() override {}
  void UpdateButtons() override {}
  void cList() override {}
  void checkSize() override {}
  int32_t DoHitTest(int32_t, int32_t) override { return -1; }
  void ClearDH() override {}
  int32_t AcceptDnD(const char16_t*) override { return 0; }
  void ReRegList() override {}
  void killAcceptDnD() override {}
  void lineDead(int32_t) override {}
  void StopPlayback(int32_t) override {}
  void Enable(int32_t) override {}
  void EnablePitch(int32_t) override {}
  void DoLineText(QPainter&) override {}
  int32_t AreYouPlaying() override { return 0; }
  void ClearingAll() override {}
  void preStop() override { ++previewStops; }
  void CleanUp() override {}
  void Uninit() override {}

  // The highest selected row decides, in whatever order the rows are listed: {4, 7} gives 8, and
  // with nothing selected and playing at 2 the answer is 3. The selection is used up here, so a
  // second call would count from the playing entry. An empty list answers first and leaves the
  // selection as it is.
  int32_t AddStart() override {
    ++starts;
    if (entries.empty()) return -1;
    const int after = selected.empty() ? playing : *std::max_element(selected.begin(), selected.end());
    selected.clear();
    return after + 1;
  }
  // Rows count from 1 and the vector from 0: position 8 becomes index 7, while 0 with playing at 2
  // becomes index 2, just behind the second entry. A position past the end is cut to the end, but
  // playing is not, so it must not exceed the number of entries. Entries sent one by one to the
  // same position from 0 up end in reverse order of the calls; -1 keeps their order.
  void AddToPlaylist(const QString& f, const QString& s, int16_t k, int32_t pos) override {
    positions.push_back(pos);
    size_t at = entries.size();
    if (pos == 0) at = static_cast<size_t>(playing);
    else if (pos > 0) at = std::min(entries.size(), static_cast<size_t>(pos - 1));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{f.mid(f.lastIndexOf(u'/') + 1), s, k});
  }
  void AddDone() override { ++dones; }
  QStringList names() const {
    QStringList out;
    for (const Entry& e : entries) out << e.path;
    return out;
  }
};

// Lists and tabs are numbered differently: list 0 is the queue and 1 the requests, while tab 0 is
// the search, 1 the queue, 2 the saved singers and 3 the requests. A test calls startOn, selects
// rows and triggers an add, then compares the store, the view and what the members at the end have
// recorded.
class AddEntries : public PanelTest {
 protected:
  // The base comes first, as it brings up the engine that the list calls need. Singers are deleted
  // from the last index down, so a deletion does not shift those still to come. The three files
  // must be on disk before startOn indexes the folder.
  void SetUp() override {
    PanelTest::SetUp();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"), QStringLiteral("0"));
    m::Options.RemoveOnUseQueue = 1;
    m::Options.RemoveOnUseOther = 1;
    for (const char* f : {"Abba - A.mp3", "Abba - B.mp3", "Abba - C.mp3"}) song(f);
  }
  // The base takes the panel down first, so the lists are emptied with no view left on them. The
  // settings outlive the test and are put back for the next one.
  void TearDown() override {
    PanelTest::TearDown();
    for (int l : {0, 1}) queDeleteAll(l);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
    m::Options.PlaylistPlayerShown = 0;
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"), QStringLiteral("0"));
  }
  // Existing entries "old0.mp3" .. of each list, then the panel on `tab`.
  void startOn(int tab, int existing = 0) {
    // Both lists get the same old entries and are saved before the panel exists, so loading them
    // finds them. Their files land in the indexed folder too; the search for "abba" leaves them
    // out, hence 3 rows whatever `existing` is.
    for (int l : {0, 1}) {
      for (int i = 0; i < existing; ++i) entry(l, "old" + std::to_string(i) + ".mp3");
      queSave(l);
    }
    if (tab == 0) index();
    start();
    panel->requestService = [this] { return &link; };
    panel->playlistPlayer = [this] { return &playlist; };
    panel->popupMenuAt = [this](QMenu* menu, QPoint at) { pops.emplace_back(menu, at); };
    panel->replyMessage = [this](int32_t list, int32_t index) { replies.emplace_back(list, index); };
    panel->LoadQueue();
    panel->LoadRequests();
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    if (tab == 0) {
      type(QStringLiteral("abba"));
      ASSERT_EQ(rows(), 3);
    }
  }
  void entry(int list, const std::string& rel, const char16_t* singer = u"Ann", const char16_t* message = u"",
             int key = 0) {
    const std::u16string p = plat::utf8ToUtf16(song(rel));
    ASSERT_GE(queAddSong(list, p.c_str(), singer, message, key, 1700000000, -1, nullptr, nullptr), 0);
  }
  // The saved singer "Bea" with songs (file, key), shown on the saved singers tab.
  void savedSongs(std::initializer_list<std::pair<const char*, int>> songs) {
    ASSERT_GE(sngAddSinger(u"Bea"), 0);
    for (const auto& [f, k] : songs) {
      const std::u16string p = plat::utf8ToUtf16(song(f));
      ASSERT_GE(sngAddSong(sngGetSingerID(u"Bea"), -1, p.c_str(), k), 0) << f;
    }
  }
  void showSavedSongs(int count) {
    // Selecting a row from code is no click, so the handler that fills lstSongs is called by hand.
    // Row 0 is Bea, the one singer stored.
    panel->ctlTabStrip1->SetCurTab(2, false, true);
    panel->LoadSingers();
    select(panel->lstSingers, {0});
    panel->lstSingers_ItemClick();
    ASSERT_EQ(panel->lstSongs->cells()->rowCount(), count);
  }
  // The hits in the search list's order, selected by their files' letters ("A", "C").
  void selectHits(std::initializer_list<const char*> letters) {
    std::vector<int> r;
    for (const char* l : letters)
      for (int i = 0; i < rows(); ++i)
        if (resultPath(i).endsWith(QStringLiteral(" - ") + QString::fromUtf8(l) + QStringLiteral(".mp3"))) r.push_back(i);
    std::sort(r.begin(), r.end());
    select(panel->lstSearch, r);
  }
  static void select(widgets::EngineListView* list, const std::vector<int>& rows) {
    auto* sel = list->selectionModel();
    sel->clearSelection();
    for (int r : rows) sel->select(list->cells()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the focus to the first row and leaves the selection just made as it is;
    // ClearAndSelect would shrink a block of three to one row.
    if (!rows.empty()) sel->setCurrentIndex(list->cells()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
  }
  // The file names of a list without their extension, and the hits' names in search order.
  static QStringList names(int list) {
    QStringList out;
    for (int i = 0; i < queGetCount(list); ++i) {
      // chopped(4) takes off ".mp3", and four characters from anything else: an entry whose path
      // is "[Message]" reads "[Mess", the form one test expects.
      const QString p = zel::app::ctlSearch::readQueueEntry(list, i).path;
      out << p.mid(p.lastIndexOf(u'/') + 1).chopped(4);
    }
    return out;
  }
  QStringList hitNames(const std::vector<int>& hitRows) const {
    QStringList out;
    for (int r : hitRows) {
      const QString p = resultPath(r);
      out << p.mid(p.lastIndexOf(u'/') + 1).chopped(4);
    }
    return out;
  }
  static std::vector<int> selectedRows(const widgets::EngineListView* list) {
    std::vector<int> out;
    for (int r = 0; r < list->cells()->rowCount(); ++r)
      if (list->selectionModel()->isRowSelected(r, list->rootIndex())) out.push_back(r);
    return out;
  }
  int tab() const { return panel->currentTab(); }
  bool editorArmed() const { return panel->tmrDoEdit.isActive(); }

  LinkUp link;
  ListPlaylist playlist;
  std::vector<std::pair<QMenu*, QPoint>> pops;
  std::vector<std::pair<int32_t, int32_t>> replies;
};

// Index 0 adds through the menu in front of the two old entries, index 1 with F4 behind them, so
// three at the top take rows 0 to 2 and one at the end takes row 2. The singer editor is armed
// only in the case that adds a single entry and also switches to the queue tab.
TEST_F(AddEntries, SearchHitsToTheQueue) {
  const struct {
    const char* name;
    std::vector<const char*> hits;
    int index;
    bool stay;
    std::vector<int> block;  // selected rows of lstQueue afterwards
    int tab;
    bool armed;
  } cases[] = {
      {"three at the top keep their order", {"A", "B", "C"}, 0, false, {0, 1, 2}, 1, false},
      {"one at the end arms the editor", {"B"}, 1, false, {2}, 1, true},
      {"stay in this tab", {"B"}, 1, true, {2}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // startOn adds old0 and old1 again each time round, so the lists must be empty first or the
    // row numbers would shift.
    for (int l : {0, 1}) queDeleteAll(l);
    startOn(0, 2);
    panel->chkNoSwitchonAdd->setChecked(c.stay);
    // setChecked emits no clicked signal, so the handler is called by hand to take the choice
    // over.
    panel->chkNoSwitchonAdd_Click();
    std::vector<int> hitRows;
    for (int i = 0; i < rows(); ++i)
      for (const char* h : c.hits)
        if (resultPath(i).endsWith(QStringLiteral(" - ") + QString::fromUtf8(h) + QStringLiteral(".mp3"))) hitRows.push_back(i);
    select(panel->lstSearch, hitRows);
    panel->UpdateButtons();
    if (c.index == 1) panel->UserControl_KeyDown(Qt::Key_F4, Qt::NoModifier);
    else panel->nmAddToQueue[0]->trigger();
    QStringList expected = hitNames(hitRows);
    QStringList all = names(0);
    ASSERT_EQ(all.size(), 2 + static_cast<int>(hitRows.size()));
    EXPECT_EQ(c.index == 0 ? all.mid(0, expected.size()) : all.mid(2), expected);
    for (int r : c.block) {
      const auto e = zel::app::ctlSearch::readQueueEntry(0, r);
      EXPECT_EQ(e.singer, QStringLiteral("Unknown Singer"));
      EXPECT_EQ(e.key, 0);
    }
    EXPECT_EQ(selectedRows(panel->lstQueue), c.block);
    EXPECT_EQ(panel->lstQueue->currentIndex().row(), c.block.front());
    EXPECT_EQ(tab(), c.tab);
    EXPECT_EQ(editorArmed(), c.armed);
    if (c.armed) {
      EXPECT_EQ(panel->tmrDoEdit.interval(), 300);
      EXPECT_EQ(panel->editRow, 2);
      EXPECT_EQ(panel->editListNo, 0);
      EXPECT_EQ(panel->editList, panel->lstQueue);
      // An added entry opens the editor whatever its name.
      EXPECT_TRUE(panel->tmrDoEditTag.isEmpty());
    }
    // What was saved holds them.
    m::LoadList(0);
    EXPECT_EQ(names(0), all);
    panel->Uninit();
    panel.reset();
  }
}

// List 2 is loaded at the start, and the flags are then set in the store without a save. Were an
// add to load that list again from its file, both marks would be gone. One hit is added at the end
// and one at the top, to cover both ways.
TEST_F(AddEntries, AddingToTheQueueKeepsThePlaylistsUnsavedMarks) {
  queDeleteAll(2);
  entry(2, "pl0.mp3");
  entry(2, "pl1.mp3");
  queSave(2);
  startOn(0);
  EXPECT_EQ(m::ListLoaded[2], 1) << "the start loaded the playlist: shut-down saves it";
  // "Stop After This Track" on the first entry and "Skip" on the second, not saved yet.
  constexpr int32_t kStopAfter = 1, kSkip = 2;
  ASSERT_EQ(queSetFlags(2, 0, kStopAfter), 0);
  ASSERT_EQ(queSetFlags(2, 1, kSkip), 0);
  selectHits({"B"});
  panel->UpdateButtons();
  panel->UserControl_KeyDown(Qt::Key_F4, Qt::NoModifier);
  panel->ctlTabStrip1->SetCurTab(0, false, true);
  selectHits({"A"});
  panel->nmAddToQueue[0]->trigger();
  ASSERT_EQ(queGetCount(0), 2);
  ASSERT_EQ(queGetCount(2), 2);
  EXPECT_EQ(queGetFlags(2, 0) & kStopAfter, kStopAfter);
  EXPECT_EQ(queGetFlags(2, 1) & kSkip, kSkip);
  // The fixture empties lists 0 and 1 only, so this one is emptied here.
  queDeleteAll(2);
}

TEST_F(AddEntries, SearchHitsToTheRequests) {
  startOn(0, 2);
  selectHits({"A", "C"});
  panel->nmAddToRequest[0]->trigger();
  QStringList all = names(1);
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all.mid(0, 2), (QStringList{QStringLiteral("Abba - A"), QStringLiteral("Abba - C")}));
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(1, 0).singer, QStringLiteral("[Added by DJ]"));
  EXPECT_EQ(selectedRows(panel->lstRequests), (std::vector<int>{0, 1}));
  EXPECT_EQ(tab(), 3);
  EXPECT_FALSE(editorArmed());
  EXPECT_EQ(panel->lstRequests->cells()->rowCount(), 4);

  // One at the bottom arms the editor on the request list.
  panel->ctlTabStrip1->SetCurTab(0, false, true);
  selectHits({"B"});
  panel->nmAddToRequest[1]->trigger();
  EXPECT_EQ(names(1).back(), QStringLiteral("Abba - B"));
  EXPECT_EQ(selectedRows(panel->lstRequests), (std::vector<int>{4}));
  EXPECT_TRUE(editorArmed());
  EXPECT_EQ(panel->editListNo, 1);
  EXPECT_EQ(panel->editRow, 4);
}

// Saved songs bring their singer's name and their own key along, unlike search hits. The option to
// stay is on, yet the tab changes, to 1 for the queue and 3 for the requests. Behind one old entry
// the two songs take rows 1 and 2. Bea survives both rounds, since only the lists are emptied
// between them.
TEST_F(AddEntries, SavedSongsKeepTheirKeysAndAlwaysSwitch) {
  savedSongs({{"Bea - X.mp3", 2}, {"Bea - Y.mp3", 0}});
  for (int target : {0, 1}) {
    SCOPED_TRACE(target);
    for (int l : {0, 1}) queDeleteAll(l);
    startOn(0, 1);
    panel->chkNoSwitchonAdd->setChecked(true);
    panel->chkNoSwitchonAdd_Click();
    showSavedSongs(2);
    select(panel->lstSongs, {0, 1});
    if (target == 0) panel->nmAddToQueue[1]->trigger();
    else panel->nmAddToRequest[1]->trigger();
    EXPECT_EQ(names(target), (QStringList{QStringLiteral("old0"), QStringLiteral("Bea - X"), QStringLiteral("Bea - Y")}));
    for (int i : {1, 2}) EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(target, i).singer, QStringLiteral("Bea"));
    EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(target, 1).key, 2);
    EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(target, 2).key, 0);
    EXPECT_EQ(selectedRows(target == 0 ? panel->lstQueue : panel->lstRequests), (std::vector<int>{1, 2}));
    EXPECT_EQ(tab(), target == 0 ? 1 : 3);
    EXPECT_FALSE(editorArmed());
    panel->Uninit();
    panel.reset();
  }
}

// A list file takes no place in the request list: it is not counted and gets no row, so the
// view stays in step with the store (the queue's side is the store's -2).
TEST_F(AddEntries, AListFileCountsNothing) {
  // The list file names a song that exists, so if its content were taken in, the count would rise
  // above 2.
  zeltest::writeFile(music.file("party.m3u"), "Abba - A.mp3\n");
  startOn(3, 2);
  EXPECT_EQ(panel->AddRequest(QStringLiteral("[Added by DJ]"), QString::fromStdString(music.file("party.m3u")), 0, 0), 0);
  EXPECT_EQ(names(1), (QStringList{QStringLiteral("old0"), QStringLiteral("old1")}));
  EXPECT_EQ(panel->lstRequests->cells()->rowCount(), 2);
  const std::u16string m3u = plat::utf8ToUtf16(music.file("party.m3u"));
  EXPECT_EQ(queAddSong(0, m3u.c_str(), u"Ann", nullptr, 0, 0, 0, nullptr, nullptr), -2);
  EXPECT_EQ(queGetCount(0), 2);
}

// Index 1 adds after the selected rows, index 0 after the playing entry or, in an empty list, at
// the end, and index 2 at the end. Both hits come with the same position, so for 8 or 0 the order
// A, C results only if C is handed over first and A then goes in front of it; for -1 A must come
// first.
TEST_F(AddEntries, ToThePlaylist) {
  m::Options.PlaylistPlayerShown = 1;
  const struct {
    const char* name;
    std::vector<std::string> before;
    std::vector<int> selected;
    int playing;
    int index;
    QStringList after;
    int32_t position;
  } cases[] = {
      {"after selected rows 4 and 7",
       {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"},
       {4, 7},
       1,
       1,
       {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "Abba - A.mp3", "Abba - C.mp3", "p8"},
       8},
      {"after the green entry", {"p1", "p2", "p3"}, {}, 2, 0, {"p1", "p2", "Abba - A.mp3", "Abba - C.mp3", "p3"}, 0},
      {"an empty playlist appends in order", {}, {}, 0, 0, {"Abba - A.mp3", "Abba - C.mp3"}, -1},
      {"at the end", {"p1"}, {}, 1, 2, {"p1", "Abba - A.mp3", "Abba - C.mp3"}, -1},
  };
  startOn(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    playlist.entries.clear();
    playlist.positions.clear();
    for (const std::string& b : c.before) playlist.entries.push_back({QString::fromStdString(b), {}, 0});
    playlist.selected = c.selected;
    playlist.playing = c.playing;
    // AddDone is due once for the whole batch, so the count taken here must rise by one although
    // two songs are added.
    const int dones = playlist.dones;
    selectHits({"A", "C"});
    panel->nmAddToPlaylist[static_cast<size_t>(c.index)]->trigger();
    EXPECT_EQ(playlist.names(), c.after);
    EXPECT_EQ(playlist.positions, (std::vector<int32_t>{c.position, c.position}));
    // Only AddStart empties this, so in the first case it also proves that the panel asked for the
    // start row.
    EXPECT_TRUE(playlist.selected.empty());
    for (const auto& e : playlist.entries)
      if (e.path.startsWith(QStringLiteral("Abba"))) EXPECT_TRUE(e.singer.isEmpty() && e.key == 0);
    EXPECT_EQ(playlist.dones, dones + 1);
    EXPECT_EQ(tab(), 0);
  }
  // The player off: nothing is asked of it.
  m::Options.PlaylistPlayerShown = 0;
  const int starts = playlist.starts;
  panel->nmAddToPlaylist[2]->trigger();
  panel->cmdAddPlaylist_Click();
  EXPECT_EQ(playlist.starts, starts);
  EXPECT_TRUE(pops.empty());
}

// The first three of four entries are selected: two songs and, between them, a guest's message
// that has no file. Only the songs reach the playlist and, with removal on, leave the list, so the
// message moves from row 1 to row 0. Singer and key go along, except for the DJ's placeholder
// name.
TEST_F(AddEntries, QueueAndRequestsToThePlaylistWithRemoveOnUse) {
  m::Options.PlaylistPlayerShown = 1;
  for (int list : {0, 1}) {
    for (bool remove : {true, false}) {
      SCOPED_TRACE(testing::Message() << "list " << list << " remove " << remove);
      for (int l : {0, 1}) queDeleteAll(l);
      entry(list, "Abba - A.mp3", u"[Added by DJ]", u"", 2);
      // Added straight to the store, as entry() would create a file of that name and put the
      // folder in front.
      ASSERT_GE(queAddSong(list, u"[Message]", u"Guest", u"hello there", 0, 1700000000, -1, nullptr, nullptr), 0);
      entry(list, "Abba - B.mp3", u"Cy", u"", -1);
      entry(list, "Abba - C.mp3");
      startOn(list == 0 ? 1 : 3);
      playlist.entries.clear();
      widgets::EngineListView* view = list == 0 ? panel->lstQueue : panel->lstRequests;
      select(view, {0, 1, 2});
      panel->chkRemove->setChecked(remove);
      panel->nmAddToPlaylist[2]->trigger();
      ASSERT_EQ(playlist.names(), (QStringList{QStringLiteral("Abba - A.mp3"), QStringLiteral("Abba - B.mp3")}));
      EXPECT_EQ(playlist.entries[0].singer, QString());  // "[Added by DJ]" goes empty
      EXPECT_EQ(playlist.entries[0].key, 2);
      EXPECT_EQ(playlist.entries[1].singer, QStringLiteral("Cy"));
      EXPECT_EQ(playlist.entries[1].key, -1);
      const QStringList left = remove ? QStringList{QStringLiteral("[Mess"), QStringLiteral("Abba - C")}
                                      : QStringList{QStringLiteral("Abba - A"), QStringLiteral("[Mess"),
                                                    QStringLiteral("Abba - B"), QStringLiteral("Abba - C")};
      EXPECT_EQ(names(list), left);
      EXPECT_EQ(view->cells()->rowCount(), left.size());
      m::LoadList(list);
      EXPECT_EQ(names(list), left);
      // The guest's message stays with its entry.
      EXPECT_GT(queIsMessage(list, remove ? 0 : 1), 0);
      EXPECT_EQ(tab(), list == 0 ? 1 : 3);
      panel->Uninit();
      panel.reset();
    }
  }
}

TEST_F(AddEntries, ButtonsPopTheirMenusUnderThemselves) {
  m::Options.PlaylistPlayerShown = 1;
  startOn(0);
  selectHits({"A"});
  panel->UpdateButtons();
  panel->cmdAddQueue_Click();
  panel->cmdAddPlaylist_Click();
  panel->cmdAddToRequests_Click();
  ASSERT_EQ(pops.size(), 3u);
  EXPECT_EQ(pops[0].first, panel->nmAddQueue->menu());
  // cmdAddQueue sits inside pMainButtons, so the frame's offset is added to reach the panel's
  // coordinates. QRect's bottom() is the last pixel row inside, y + height - 1: for a button at 10
  // with height 20 it is 29, and the menu opens at 30.
  EXPECT_EQ(pops[0].second, QPoint(panel->pMainButtons->x() + panel->cmdAddQueue->x(),
                                   panel->pMainButtons->y() + panel->cmdAddQueue->geometry().bottom() + 1));
  EXPECT_EQ(pops[1].first, panel->nmAddPlaylist->menu());
  EXPECT_EQ(playlist.previewStops, 1);
  EXPECT_EQ(pops[2].first, panel->nmAddRequest->menu());
  EXPECT_EQ(pops[2].second, panel->cmdAddToRequests->geometry().bottomLeft() + QPoint(0, 1));
  // On the queue tab the button starts the entry on line 1 instead, and adding to the queue adds nothing.
  entry(0, "Abba - B.mp3");
  queSave(0);
  panel->LoadQueue();
  panel->ctlTabStrip1->SetCurTab(1, false, true);
  std::vector<int32_t> decksAsked;
  panel->deckLine = [&](int32_t i) -> zel::app::DeckLine* {
    decksAsked.push_back(i);
    return nullptr;
  };
  select(panel->lstQueue, {0});
  panel->cmdAddQueue_Click();
  EXPECT_EQ(decksAsked, std::vector<int32_t>{0});
  EXPECT_EQ(pops.size(), 3u);
  panel->nmAddToQueue[0]->trigger();
  EXPECT_EQ(queGetCount(0), 1);
}

// One check box serves two options, both 1 at the start: on the queue tab it writes
// RemoveOnUseQueue, on the request tab RemoveOnUseOther. The queue's is clicked off and on again
// and ends at 1, while the other ends at 0. On the queue tab the request button's caption changes
// between Add and Move with it.
TEST_F(AddEntries, TheOptionsFollowTheTab) {
  startOn(1, 1);
  select(panel->lstQueue, {0});
  panel->UpdateButtons();
  panel->chkRemove->click();  // on to off
  EXPECT_EQ(m::Options.RemoveOnUseQueue, 0);
  EXPECT_EQ(m::Options.RemoveOnUseOther, 1);
  EXPECT_EQ(panel->cmdAddToRequests->text(), QStringLiteral("Add to Requests"));
  panel->chkRemove->click();
  EXPECT_EQ(panel->cmdAddToRequests->text(), QStringLiteral("Move to Requests"));
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  EXPECT_TRUE(panel->chkRemove->isChecked());
  panel->chkRemove->click();
  EXPECT_EQ(m::Options.RemoveOnUseQueue, 1);
  EXPECT_EQ(m::Options.RemoveOnUseOther, 0);
  // "Stay in This Tab", also through its label.
  panel->ctlTabStrip1->SetCurTab(0, false, true);
  panel->chkNoSwitchonAdd->click();
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"), QString()), QStringLiteral("1"));
  // Sent straight to the label, the release alone counts as the click there and turns the box off
  // again.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(panel->lblNoSwitchonAdd, &up);
  EXPECT_FALSE(panel->chkNoSwitchonAdd->isChecked());
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("No Switch Tab on Add"), QString()), QStringLiteral("0"));
}

// The same message stands on row 1 of the queue and on row 0 of the requests, as two separate
// copies. The reply button needs both a message on the selected entry and a running link. The last
// part deletes the queue's copy and looks for the other.
TEST_F(AddEntries, GuestMessages) {
  entry(0, "Abba - A.mp3");
  entry(0, "Abba - B.mp3", u"Guest", u"Happy birthday");
  entry(1, "Abba - B.mp3", u"Guest", u"Happy birthday");
  startOn(1);
  // The button and its frame follow the message and the link.
  const struct {
    int row;
    int32_t running;
    bool on;
  } states[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const auto& s : states) {
    link.running = s.running;
    select(panel->lstQueue, {s.row});
    panel->UpdateButtons();
    EXPECT_EQ(panel->cmdReplyMessage[0]->isEnabled(), s.on) << s.row << s.running;
    EXPECT_EQ(!panel->shMessage[0]->isHidden(), s.on) << s.row << s.running;
    EXPECT_EQ(panel->cmdReplyMessage[0]->property("Tag").toString(), QString::number(s.row + 1));
  }
  link.running = 1;
  select(panel->lstQueue, {1});
  panel->UpdateButtons();
  EXPECT_EQ(panel->cmdReplyMessage[0]->geometry(), panel->shMessage[0]->geometry().adjusted(2, 2, -2, -2));
  // The reply reads the selection as it is now, not the row the last update saw.
  select(panel->lstQueue, {0});
  // Row 0 was selected without UpdateButtons, so the button is still enabled from row 1, but the
  // reply has to name row 0.
  panel->cmdReplyMessage[0]->click();
  panel->nmMessageReply->trigger();
  // clear() drops the current row along with the selection, so the direct call that follows has no
  // entry to go by.
  panel->lstQueue->selectionModel()->clear();
  panel->nmMessageReply_Click();
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  select(panel->lstRequests, {0});
  panel->nmMessageReply->trigger();
  EXPECT_EQ(replies, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {1, 0}}));
  // Deleting on the queue leaves the request's own copy; it stays deleted after a reload.
  panel->ctlTabStrip1->SetCurTab(1, false, true);
  select(panel->lstQueue, {1});
  panel->nmMessageDelete->trigger();
  m::LoadList(0);
  EXPECT_EQ(queIsMessage(0, 1), 0);
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(0, 1).singer, QStringLiteral("Guest"));
  EXPECT_EQ(queIsMessage(1, 0), 1);
  // The link is still up here, so it is the missing message that turns the button off.
  EXPECT_FALSE(panel->cmdReplyMessage[0]->isEnabled());
}

}  // namespace
}  // namespace paneltest
