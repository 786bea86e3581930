// Drag and drop between the panel's lists on the real stores: what each drag start carries and
// records (the engine's drag faked), the drop acceptor over its cases, Up and Down, and a file
// manager's drop reaching the queue through the main window's dispatch.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "tests/app/dispatch_host.h"
#include "engine/core/messages.h"
#include "app/widgets/droptargets.h"
#include "platform/window/window.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

using Ids = zel::app::ctlSearch;

using Host = apptest::DispatchHost;

// Each test fills the stores first, with add, addMessage or the sng calls, and then calls
// startWith, which builds the panel over them. Until then panel is null, so hover, select and
// accepts can't be used. Drops are tested by calling AcceptDnD directly or by sending Qt events to
// a list's parent widget.
class PanelDnD : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    host = std::make_unique<Host>();
    clearStores();
    m::Options.PreviewDeviceEnabled = 0;
    // Both options start on, so an entry moved between queue and requests leaves its source list.
    // A case that needs the source kept turns one off itself.
    m::Options.RemoveOnUseQueue = 1;
    m::Options.RemoveOnUseOther = 1;
    m::SelectedSingerIndex = -1;
    m::ResetDragState();
    m::ClearCurrentSinger();
    for (const char* f : {"Ann.zip", "Bob.zip", "Cat.zip", "Dan.zip", "Eve.zip", "Fay.zip"}) song(f);
  }
  void TearDown() override {
    // The engine's target slots outlive the panel: none may point at its windows.
    if (panel)
      for (auto [list, index] : targets()) zelInitListDnD(list->handle(), index, 1);
    PanelTest::TearDown();
    host.reset();
    clearStores();
    m::ResetDragState();
    m::ClearCurrentSinger();
    m::Options.PreviewDeviceEnabled = 1;
  }
  // Empties both lists and the saved singers in memory. The list files keep their old content
  // until queSave writes them.
  static void clearStores() {
    for (int l : {0, 1}) queDeleteAll(l);
    // Deleting from the highest index down keeps the indexes still to come valid: with three
    // singers it takes 2, 1, 0. Going upwards, each deletion would shift the rest and every second
    // singer would be skipped.
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  std::u16string w(const std::string& rel) { return plat::utf8ToUtf16(music.file(rel)); }
  // Appends one entry to list 0 (queue) or 1 (requests) and fails the test on a negative result.
  // The file itself need not exist, which is how a test gets an entry whose song is missing.
  void add(int list, const std::string& rel, const char16_t* singer, int16_t key = 0, const char16_t* msg = u"") {
    ASSERT_GE(queAddSong(list, w(rel).c_str(), singer, msg, key, 1700000000, -1, nullptr, nullptr), 0) << rel;
    queSave(list);  // the views load their lists from the files
  }
  // A guest's message in the request list.
  void addMessage(const char16_t* text, const char16_t* singer) {
    // The message text goes where add passes a path; nothing else in the call marks it as a
    // message.
    ASSERT_GE(queAddSong(1, text, singer, u"", 0, 1700000000, -1, nullptr, nullptr), 0);
    queSave(1);
  }
  // Ann, Bob and Cat queued; the panel started on `tab`, with every list shown.
  void startWith(int tab) {
    // Both lists are written even if a test filled just one, so the other loads as empty and not
    // from what an earlier test left in its file.
    for (int l : {0, 1}) queSave(l);
    start();
    // Stands in for the engine's drag. The state has to be copied inside the call, because the
    // drag start handlers withdraw targets and set the counts before it, and the end of a drag
    // undoes both. A handler that decides against a drag doesn't get here, so drags.size() also
    // tells whether one began.
    panel->startDrag = [this](const char16_t* list) {
      drags.push_back(split(list));
      // The singer's name is recorded only while CurrentSinger is valid; otherwise it is empty, so
      // a stale name can't pass for a current one. The values must follow the field order of
      // During.
      during.push_back({m::QueueSourceCount, m::RequestSourceCount, m::SongSourceSinger, m::SongSourceSong,
                        m::MessageDragFlag, m::CurrentSinger.valid == 1 ? m::CurrentSinger.name : QString(),
                        m::CurrentSinger.key, accepts(panel->lstQueue), accepts(panel->lstRequests),
                        accepts(panel->lstSongs), accepts(panel->lstSingers), m::DragEntries});
      return 1;
    };
    for (auto [list, index] : targets()) {
      // A third argument of 1 withdraws a list as drop target and 0 registers it. Withdrawing
      // first gives this panel's windows a fresh registration in slots that outlive any one panel.
      zelInitListDnD(list->handle(), index, 1);
      zelInitListDnD(list->handle(), index, 0);
    }
    // Connects the dispatch to this panel, so that dragReset and ZM_FILES_DROPPED act on its
    // lists.
    host->panel = panel.get();
    panel->ctlTabStrip1->SetCurTab(tab, false, true);
    panel->LoadQueue();
    panel->LoadRequests();
    panel->LoadSingers();
  }
  // Takes a list apart in which each item ends with a NUL and one more NUL ends the list: "a",
  // NUL, "b", NUL, NUL gives a and b. The inner loop stops at an item's NUL, the step after it
  // skips that NUL, and a second NUL there ends the outer loop. Without the double ending it would
  // read past the buffer.
  static std::vector<QString> split(const char16_t* list) {
    std::vector<QString> items;
    for (size_t i = 0; list[i] != 0;) {
      std::u16string item;
      while (list[i] != 0) item.push_back(list[i++]);
      ++i;
      items.push_back(QString::fromStdU16String(item));
    }
    return items;
  }
  // Each list with its slot number in the engine. The numbers must be the same when registering
  // and withdrawing, or a list would stay a target after its panel is gone.
  std::vector<std::pair<widgets::EngineListView*, int32_t>> targets() const {
    return {{panel->lstSongs, 1}, {panel->lstSingers, 2}, {panel->lstQueue, 3}, {panel->lstRequests, 5}};
  }
  // The drop target is the list's parent widget, not the view, so registration shows in the
  // parent's acceptDrops.
  static bool accepts(widgets::EngineListView* list) { return list->parentWidget()->acceptDrops(); }
  // Selects exactly the given 0-based rows. The first replaces the selection and the others add to
  // it, but each one also becomes current, so the last row given ends as the current one: {0, 1}
  // leaves row 1 current.
  static void select(widgets::EngineListView* list, std::initializer_list<int> rows) {
    list->selectionModel()->clearSelection();
    bool first = true;
    for (int r : rows) {
      list->selectionModel()->setCurrentIndex(list->cells()->index(r, 0),
                                              (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                                  QItemSelectionModel::Rows);
      first = false;
    }
  }
  // Rows come out in ascending order, whatever order they were selected in, so the expected
  // vectors are sorted.
  static std::vector<int> selected(widgets::EngineListView* list) {
    std::vector<int> rows;
    for (int r = 0; r < list->cells()->rowCount(); ++r)
      if (list->selectionModel()->isRowSelected(r, {})) rows.push_back(r);
    return rows;
  }
  // "Singer file" per entry, e.g. "Ann Ann.zip"; a message shows as its text.
  static QString entries(int list) {
    QStringList out;
    for (int32_t i = 0; i < queGetCount(list); ++i) {
      // Reads the store and not the view, so a view that fell out of step has to be caught by a
      // separate check on its row count.
      const auto e = zel::app::ctlSearch::readQueueEntry(list, i);
      out << e.singer + u' ' + m::FileNameOfPath(e.path);
    }
    return out.join(QStringLiteral(", "));
  }
  // The hover the engine reports just before a drop: the 1-based row under the point.
  void hover(widgets::EngineListView* list, int32_t id, int row) {
    // DoHitTest takes a point relative to the list's parent widget in fifteenths of a pixel, hence
    // the mapping from the viewport and the factor: pixel 10 is passed as 150. The panel keeps the
    // row it found, and a following AcceptDnD with index -1 inserts there; with no hover before
    // it, such a drop goes to the end.
    const QRect r = list->visualRect(list->cells()->index(row - 1, 0));
    const QPoint at = list->viewport()->mapTo(list->parentWidget(), r.center());
    ASSERT_EQ(panel->DoHitTest(id, at.x() * 15, at.y() * 15), row);
  }
  // The reverse of split. Callers pass c_str() of the temporary, which stays alive until the
  // AcceptDnD call has returned.
  std::u16string paths(std::initializer_list<std::u16string> items) {
    std::u16string list;
    for (const auto& i : items) {
      list += i;
      list.push_back(u'\0');
    }
    list.push_back(u'\0');
    return list;
  }

  // The drag state as it stood while one drag was running. It is filled by position in startWith,
  // so reordering fields here means reordering the values there.
  struct During {
    int32_t queueCount, requestCount, songSinger, songSong, messageFlag;
    QString singer;
    int16_t key;
    bool queueTarget, requestsTarget, songsTarget, singersTarget;
    std::vector<m::DragEntryRecord> entries;
  };
  // Entry i of drags and entry i of during belong to the same drag.
  std::vector<std::vector<QString>> drags;
  std::vector<During> during;
  std::unique_ptr<Host> host;
};

// --- drag starts ---

TEST_F(PanelDnD, QueueDragCarriesTheBlockInOrder) {
  add(0, "Ann.zip", u"Ann");
  add(0, "Bob.zip", u"Bob");
  add(0, "Cat.zip", u"Cat");
  add(0, "Dan.zip", u"Dan");
  startWith(1);
  select(panel->lstQueue, {1, 2, 3});
  panel->lstQueue_OLEStartDrag();
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], (std::vector<QString>{QString::fromStdU16String(w("Bob.zip")),
                                             QString::fromStdU16String(w("Cat.zip")),
                                             QString::fromStdU16String(w("Dan.zip"))}));
  const During& d = during[0];
  EXPECT_EQ(d.queueCount, 3);
  // Three entries of different singers are carried, so no single name can stand for them and no
  // current singer is set. A drag carrying one entry does set it.
  EXPECT_TRUE(d.singer.isEmpty());
  EXPECT_TRUE(d.queueTarget);
  // "cont" marks a selection without gaps. Such a block may be dropped within its own list, so the
  // queue stays a target; with a gap the tag is empty and the queue is withdrawn.
  EXPECT_EQ(panel->lstQueue->property("Tag").toString(), QStringLiteral("cont"));
  ASSERT_EQ(d.entries.size(), 3u);
  EXPECT_EQ(d.entries[0].list, 0);
  // Index is the 0-based place in the store: selected rows 1, 2 and 3 give 1 at the front and 3 at
  // the back.
  EXPECT_EQ(d.entries[0].index, 1);
  EXPECT_EQ(d.entries[2].index, 3);
  EXPECT_EQ(d.entries[2].path, QString::fromStdU16String(w("Dan.zip")));
}

TEST_F(PanelDnD, QueueDragWithAGapOrAMissingFile) {
  add(0, "Ann.zip", u"Ann", 2, u"hello");
  add(0, "Bob.zip", u"Bob");
  // The entry is in the queue but has no file on disk, so it can be selected but not carried.
  add(0, "Gone.zip", u"Gus");  // never written
  startWith(1);
  // A gap: the queue refuses the drag until it is over.
  select(panel->lstQueue, {0, 2});
  panel->lstQueue_OLEStartDrag();
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_FALSE(during[0].queueTarget);
  // The gap concerns order within the queue alone, so the request list still takes the drag.
  EXPECT_TRUE(during[0].requestsTarget);
  EXPECT_TRUE(panel->lstQueue->property("Tag").toString().isEmpty());
  // Only the carried entry counts, and it names the current singer.
  EXPECT_EQ(drags[0].size(), 1u);
  EXPECT_EQ(during[0].queueCount, 1);
  EXPECT_EQ(during[0].singer, QStringLiteral("Ann"));
  EXPECT_EQ(during[0].key, 2);
  ASSERT_EQ(during[0].entries.size(), 1u);
  EXPECT_EQ(during[0].entries[0].index, 0);
  // What a deck's Remove on Use takes: the entry of the path it opens.
  EXPECT_EQ(panel->usedEntry.list, 0);
  EXPECT_EQ(panel->usedEntry.index, 0);
  EXPECT_EQ(panel->usedEntry.path, QString::fromStdU16String(w("Ann.zip")));
  // The end of the drag registers every list again.
  panel->ReRegLists();
  // ReRegLists restores the targets but the counts and recorded entries are cleared separately;
  // both are needed before the next drag start is checked.
  m::ResetDragState();
  EXPECT_TRUE(accepts(panel->lstQueue));
  // The missing file alone: no drag, nothing withdrawn, nothing recorded.
  select(panel->lstQueue, {2});
  panel->lstQueue_OLEStartDrag();
  EXPECT_EQ(drags.size(), 1u);
  EXPECT_EQ(m::QueueSourceCount, 0);
  EXPECT_TRUE(m::DragEntries.empty());
  EXPECT_TRUE(accepts(panel->lstQueue));
  EXPECT_EQ(m::CurrentSinger.valid, 0);
}

TEST_F(PanelDnD, RequestDragsOfMessagesAndFiles) {
  addMessage(u"Happy birthday", u"Eve");
  add(1, "Dan.zip", u"Dan", -1);
  addMessage(u"Play it again", u"Fay");
  startWith(3);
  // Messages alone: markers only, and only the request list takes them.
  select(panel->lstRequests, {0});
  // Adds row 2 to the selection without making it current, leaving rows 0 and 2 selected with the
  // file in row 1 between them.
  panel->lstRequests->selectionModel()->select(panel->lstRequests->cells()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  panel->lstRequests_OLEStartDrag();
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], (std::vector<QString>{QStringLiteral("[MSG]"), QStringLiteral("[MSG]")}));
  EXPECT_EQ(during[0].messageFlag, 1);
  // -1 stands for a request drag of messages alone and goes with the message flag. A positive
  // count means that files are carried.
  EXPECT_EQ(during[0].requestCount, -1);
  EXPECT_FALSE(during[0].queueTarget);
  EXPECT_FALSE(during[0].songsTarget);
  EXPECT_FALSE(during[0].singersTarget);
  EXPECT_FALSE(during[0].requestsTarget);  // the selection has a gap
  panel->ReRegLists();
  m::ResetDragState();
  // A file and a message: the marker is an item of its own after the path, and the uri-list
  // carries the path alone.
  select(panel->lstRequests, {0, 1});
  panel->lstRequests_OLEStartDrag();
  ASSERT_EQ(drags.size(), 2u);
  // The message is in row 0 and the file in row 1, yet the path comes first: files lead and
  // markers follow, whatever the row order.
  EXPECT_EQ(drags[1], (std::vector<QString>{QString::fromStdU16String(w("Dan.zip")), QStringLiteral("[MSG]")}));
  // The message is not counted, and because a file is carried as well the message flag stays 0 and
  // the queue remains a target.
  EXPECT_EQ(during[1].requestCount, 1);
  EXPECT_EQ(during[1].messageFlag, 0);
  EXPECT_EQ(during[1].singer, QStringLiteral("Dan"));
  EXPECT_EQ(during[1].key, -1);
  EXPECT_TRUE(during[1].queueTarget);
  ASSERT_EQ(during[1].entries.size(), 1u);
  EXPECT_EQ(during[1].entries[0].list, 1);
  // Entries describe files only, and the index is the row in the request list, 1 for Dan, not the
  // position among the carried items, which is 0.
  EXPECT_EQ(during[1].entries[0].index, 1);
  std::u16string list;
  // Adding the character u'\0' really appends a NUL; an empty string literal would append nothing
  // and run the items together.
  for (const QString& i : drags[1]) list += i.toStdU16String() + u'\0';
  list.push_back(u'\0');
  // The length passed covers both closing NULs. The unique_ptr takes ownership of the returned
  // object.
  std::unique_ptr<QMimeData> mime(widgets::mimeForPathList(list.c_str(), static_cast<int32_t>(list.size())));
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls()[0].toLocalFile(), QString::fromStdU16String(w("Dan.zip")));
}

TEST_F(PanelDnD, SavedSongsAndSearchHitsDrag) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  const int32_t ann = sngGetSingerID(u"Ann");
  ASSERT_GE(sngAddSong(ann, -1, w("Bob.zip").c_str(), 3), 0);
  ASSERT_GE(sngAddSong(ann, -1, w("Cat.zip").c_str(), 0), 0);
  // The search needs its index built while Dan.zip is still on disk, since the last part of the
  // test relies on a hit whose file has gone.
  index();
  startWith(2);
  select(panel->lstSingers, {0});
  // Changing the selection through the model doesn't stand in for a click, so the handler is
  // called to load Ann's songs into lstSongs.
  panel->lstSingers_ItemClick();
  ASSERT_EQ(panel->lstSongs->cells()->rowCount(), 2);
  select(panel->lstSongs, {0, 1});
  // select left row 1 current. NoUpdate moves the current row to 0 while both rows stay selected,
  // and row 0's number is what the drag is expected to record.
  panel->lstSongs->selectionModel()->setCurrentIndex(panel->lstSongs->cells()->index(0, 0), QItemSelectionModel::NoUpdate);
  panel->lstSongs_OLEStartDrag();
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].size(), 2u);
  // The source singer is 1-based: Ann is the first singer, index 0, and is recorded as 1. That
  // leaves 0 free to mean no source.
  EXPECT_EQ(during[0].songSinger, 1);
  EXPECT_EQ(during[0].songSong, panel->songRowNumbers[0]);
  EXPECT_EQ(during[0].singer, QStringLiteral("Ann"));
  // Search hits whose files went since indexing are left out; none left, no drag.
  panel->ctlTabStrip1->SetCurTab(0, false, true);
  type(QStringLiteral("Dan"));
  ASSERT_EQ(rows(), 1);
  select(panel->lstSearch, {0});
  panel->lstSearch_OLEStartDrag();
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[1], (std::vector<QString>{QString::fromStdU16String(w("Dan.zip"))}));
  // A search hit belongs to no singer, so even a single one sets no current singer.
  EXPECT_TRUE(during[1].singer.isEmpty());
  // The hit stays listed and selected; only its file is gone, so the second start finds nothing to
  // carry and makes no drag.
  plat::removeFile(music.file("Dan.zip"));
  panel->lstSearch_OLEStartDrag();
  EXPECT_EQ(drags.size(), 2u);
}

// --- the drop acceptor ---

TEST_F(PanelDnD, AcceptDnDCases) {
  // One drop or move. Every case starts from Ann, Bob and Cat in the queue and an empty request
  // list. The arrange step sets selection, hover and drag state, act runs the operation, and the
  // other fields give its return value, both lists afterwards, the rows left selected in
  // selectedList, and whether the singer editor's timer is running.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<int32_t()> act;
    int32_t result;
    const char* queue;
    const char* requests;
    int selectedList;  // 0 queue, 1 requests
    std::vector<int> selected;
    bool armed;
  };
  auto file = [this](const char* rel) { return w(rel); };
  const std::vector<Case> cases = {
      {"one outside file at the end",
       [] {},
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Dan.zip")}).c_str(), 0, -1); },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip, Unknown Singer Dan.zip", "", 0, {3}, true},
      {"on row 2", [this] { hover(panel->lstQueue, Ids::kQueueListId, 2); },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Dan.zip")}).c_str(), 0, -1); },
       1, "Ann Ann.zip, Unknown Singer Dan.zip, Bob Bob.zip, Cat Cat.zip", "", 0, {1}, true},
      {"three outside files",
       [] {},
       [&] {
         // The result counts added entries, 3 here. With more than one new row the editor isn't
         // armed, though all three lack a singer.
         return panel->AcceptDnD(
             Ids::kQueueListId, paths({file("Dan.zip"), file("Eve.zip"), file("Fay.zip")}).c_str(), 0, -1);
       },
       3,
       "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip, Unknown Singer Dan.zip, Unknown Singer Eve.zip, Unknown Singer "
       "Fay.zip",
       "", 0, {3, 4, 5}, false},
      {"relative, unplayable and list files are skipped",
       [this] {
         // The file is created so that it is passed over for its type and not because it is
         // missing.
         song("notes.txt");
         // The list names an existing, playable song, so Fay.zip turning up in the queue would
         // show that the list had been expanded.
         zeltest::writeFile(music.file("list.m3u"), "#EXTM3U\n" + music.file("Fay.zip") + "\n");
       },
       [&] {
         return panel->AcceptDnD(Ids::kQueueListId,
                                   paths({u"rel/Dan.zip", file("notes.txt"), file("list.m3u"), file("Eve.zip")}).c_str(), 0, -1);
       },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip, Unknown Singer Eve.zip", "", 0, {3}, true},
      {"one file on the request list",
       [] {},
       [&] { return panel->AcceptDnD(Ids::kRequestsListId, paths({file("Dan.zip")}).c_str(), 0, -1); },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "[Added by DJ] Dan.zip", 1, {0}, false},
      {"a queue row dropped on itself",
       [this] {
         select(panel->lstQueue, {1});
         // These lines set by hand what a real drag start leaves behind. A nonzero
         // QueueSourceCount makes the drop a move of the selected rows instead of an addition, so
         // the result is 0 and no entry is duplicated.
         m::QueueSourceCount = 1;
         panel->lstQueue->setProperty("Tag", QStringLiteral("cont"));
         hover(panel->lstQueue, Ids::kQueueListId, 2);
       },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Bob.zip")}).c_str(), 0, -1); },
       0, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "", 0, {1}, false},
      {"a queue row dropped on the row below swaps",
       [this] {
         select(panel->lstQueue, {0});
         m::QueueSourceCount = 1;
         // Inserting Ann in front of row 2 would put her back where she was. A row dropped on its
         // direct neighbour below therefore changes places with it, giving Bob, Ann, Cat.
         hover(panel->lstQueue, Ids::kQueueListId, 2);
       },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Ann.zip")}).c_str(), 0, -1); },
       0, "Bob Bob.zip, Ann Ann.zip, Cat Cat.zip", "", 0, {1}, false},
      {"the last row dropped on the first",
       [this] {
         select(panel->lstQueue, {2});
         m::QueueSourceCount = 1;
         // Upwards the plain rule holds: the row goes in front of the one it is dropped on, and
         // the selection follows it to row 0.
         hover(panel->lstQueue, Ids::kQueueListId, 1);
       },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Cat.zip")}).c_str(), 0, -1); },
       0, "Cat Cat.zip, Ann Ann.zip, Bob Bob.zip", "", 0, {0}, false},
      {"Up with rows 1 and 2", [this] { select(panel->lstQueue, {1, 2}); },
       [this] {
         // Argument 1 is Up and 0 is Down. The block moves as a whole and Ann, above it, ends up
         // below it.
         panel->cmdMove_Click(1);
         // The click handler gives no count, so 0 fills the result field.
         return 0;
       },
       0, "Bob Bob.zip, Cat Cat.zip, Ann Ann.zip", "", 0, {0, 1}, false},
      {"Down with rows 0 and 1", [this] { select(panel->lstQueue, {0, 1}); },
       [this] {
         panel->cmdMove_Click(0);
         return 0;
       },
       0, "Cat Cat.zip, Ann Ann.zip, Bob Bob.zip", "", 0, {1, 2}, false},
      {"Up with a gap moves nothing", [this] { select(panel->lstQueue, {0, 2}); },
       [this] {
         panel->cmdMove_Click(1);
         return 0;
       },
       0, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "", 0, {0, 2}, false},
      {"two requests onto queue row 3 with Remove on Use",
       [this] {
         add(1, "Dan.zip", u"Dan");
         add(1, "Eve.zip", u"Eve");
         // The requests were added behind the panel's back, so the view has to be reloaded before
         // its rows can be selected.
         panel->LoadRequests();
         select(panel->lstRequests, {0, 1});
         m::RequestSourceCount = 2;
         // Row 3 is Cat, so both requests land in front of her in their own order and keep their
         // singers, unlike files from outside, which become Unknown Singer.
         hover(panel->lstQueue, Ids::kQueueListId, 3);
       },
       [&] {
         return panel->AcceptDnD(Ids::kQueueListId, paths({file("Dan.zip"), file("Eve.zip")}).c_str(), 0,
                                   -1);
       },
       2, "Ann Ann.zip, Bob Bob.zip, Dan Dan.zip, Eve Eve.zip, Cat Cat.zip", "", 0, {2, 3}, false},
      {"messages stay behind (0-based file test)",
       [this] {
         add(1, "Dan.zip", u"Dan");
         addMessage(u"Happy birthday", u"Eve");
         add(1, "Fay.zip", u"Fay");
         panel->LoadRequests();
         // All three rows are selected while the source count is 1, and both files still move:
         // with no path list, the selection decides what goes. The result is 2 because the message
         // isn't counted.
         select(panel->lstRequests, {0, 1, 2});
         m::RequestSourceCount = 1;  // "Move to Queue", at the top
       },
       [this] { return panel->AcceptDnD(Ids::kQueueListId, nullptr, 0, 0); },
       2, "Dan Dan.zip, Fay Fay.zip, Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "Eve Happy birthday", 0, {0, 1}, false},
      {"a \"[\" singer moved alone",
       [this] {
         // A singer name starting with "[" isn't carried into the queue. The entry arrives as
         // Unknown Singer, which is why the editor is armed for it.
         add(1, "Dan.zip", u"[Web Guest]");
         panel->LoadRequests();
         select(panel->lstRequests, {0});
         m::RequestSourceCount = 1;
       },
       [this] { return panel->AcceptDnD(Ids::kQueueListId, nullptr, 0, -1); },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip, Unknown Singer Dan.zip", "", 0, {3}, true},
      {"Move to Requests keeps the queue with Remove on Use off",
       [this] {
         // With the option off Bob is copied, so he is in both lists afterwards. The loop turns it
         // on again before the next case.
         m::Options.RemoveOnUseQueue = 0;
         select(panel->lstQueue, {1});
         m::QueueSourceCount = 1;
       },
       [this] { return panel->AcceptDnD(Ids::kRequestsListId, nullptr, 0, -1); },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "Bob Bob.zip", 1, {0}, true},
      {"request messages alone move within the request list",
       [this] {
         add(1, "Dan.zip", u"Dan");
         addMessage(u"Happy birthday", u"Eve");
         panel->LoadRequests();
         select(panel->lstRequests, {1});
         // The same state that a drag of messages alone records. The path list holds just a
         // marker, so the message to move has to come from the selected row; dropped on row 1, it
         // goes in front of Dan.
         m::RequestSourceCount = -1;
         m::MessageDragFlag = 1;
         hover(panel->lstRequests, Ids::kRequestsListId, 1);
       },
       [&] { return panel->AcceptDnD(Ids::kRequestsListId, paths({u"[MSG]"}).c_str(), 0, -1); },
       0, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "Eve Happy birthday, Dan Dan.zip", 1, {0}, false},
      {"a cancelled queue drag, then a search drop, adds",
       [this] {
         select(panel->lstQueue, {0});
         panel->lstQueue_OLEStartDrag();
         // Without this reset the queue count left by the drag start would turn the following drop
         // into a move of Ann, and Fay.zip would not be added.
         host->dispatch.dragReset();  // what the end of the drag brings
       },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Fay.zip")}).c_str(), 0, -1); },
       1, "Ann Ann.zip, Bob Bob.zip, Cat Cat.zip, Unknown Singer Fay.zip", "", 0, {3}, true},
      {"a search hit with the current singer's name",
       [] { m::SetCurrentSinger(QStringLiteral("Zed"), 2); },
       [&] { return panel->AcceptDnD(Ids::kQueueListId, paths({file("Eve.zip")}).c_str(), 0, 0); },
       1, "Zed Eve.zip, Ann Ann.zip, Bob Bob.zip, Cat Cat.zip", "", 0, {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearStores();
    m::ResetDragState();
    m::ClearCurrentSinger();
    m::Options.RemoveOnUseQueue = 1;
    m::Options.RemoveOnUseOther = 1;
    add(0, "Ann.zip", u"Ann");
    add(0, "Bob.zip", u"Bob");
    add(0, "Cat.zip", u"Cat");
    // add saved the queue only. The emptied request list must be written too, or LoadRequests
    // would bring back the entries of the case before.
    queSave(1);
    // The panel is built in the first round, once the list files exist, and is shared by all later
    // cases. That makes the checks for leftover drag state below matter to the next case too.
    if (!panel) startWith(1);
    panel->LoadQueue();
    panel->LoadRequests();
    // Clears an editor left armed by loading or by the case before, so the check on the timer sees
    // the effect of this case alone.
    panel->tmrDoEdit.stop();
    panel->editRow = -1;
    c.arrange();
    const int32_t result = c.act();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(entries(0), QString::fromUtf8(c.queue));
    EXPECT_EQ(entries(1), QString::fromUtf8(c.requests));
    // View and store stay row for row.
    EXPECT_EQ(panel->lstQueue->cells()->rowCount(), queGetCount(0));
    EXPECT_EQ(panel->lstRequests->cells()->rowCount(), queGetCount(1));
    EXPECT_EQ(selected(c.selectedList == 0 ? panel->lstQueue : panel->lstRequests), c.selected);
    // The singer editor is armed for one new entry, the focused one.
    EXPECT_EQ(panel->tmrDoEdit.isActive(), c.armed);
    if (c.armed) {
      // Each armed case expects exactly one selected row, so front() is the new entry.
      EXPECT_EQ(panel->editRow, c.selected.front());
      EXPECT_EQ(panel->editListNo, c.selectedList);
      // After a drop the editor opens only for a single unnamed row.
      EXPECT_EQ(panel->tmrDoEditTag, QStringLiteral("1"));
    }
    panel->tmrDoEdit.stop();
    // The drag state is used up and no row stays highlighted.
    EXPECT_EQ(m::QueueSourceCount, 0);
    EXPECT_EQ(m::RequestSourceCount, 0);
    EXPECT_EQ(m::MessageDragFlag, 0);
    EXPECT_EQ(m::CurrentSinger.valid, 0);
    EXPECT_EQ(panel->lstQueue->property("DropHighlight").toInt(), 0);
  }
}

TEST_F(PanelDnD, SavedSingersTakeDropsAndMoveTheirSongs) {
  ASSERT_GE(sngAddSinger(u"Ann"), 0);
  ASSERT_GE(sngAddSinger(u"Bob"), 0);
  const int32_t ann = sngGetSingerID(u"Ann");
  for (const char* f : {"Ann.zip", "Bob.zip", "Cat.zip"}) ASSERT_GE(sngAddSong(ann, -1, w(f).c_str(), 0), 0);
  startWith(2);
  // Lists a singer's songs from the store as comma-separated file names. The outputs it doesn't
  // need are passed as null, and the zeroed buffer reads as empty text if nothing is written to
  // it.
  auto songs = [](int32_t singer) {
    QStringList out;
    for (int32_t i = 0; i < sngGetSongCount(singer); ++i) {
      char16_t p[kZelSongTextUnits] = {};
      sngGetSong(singer, i, p, nullptr, nullptr, nullptr);
      out << m::FileNameOfPath(QString::fromStdU16String(std::u16string(plat::u16view(p, kZelSongTextUnits))));
    }
    return out.join(u',');
  };
  // A singer's store index is used both as the row in lstSingers and as the argument of songs,
  // which works as long as no singer is added or removed below.
  const int annRow = sngGetSingerID(u"Ann"), bobRow = sngGetSingerID(u"Bob");
  // No singer selected: nothing.
  panel->lstSingers->selectionModel()->clearSelection();
  EXPECT_EQ(panel->AcceptDnD(Ids::kSingersListId, paths({w("Dan.zip")}).c_str(), 0, -1), 0);
  // Files on Bob's row: Bob is selected and gets the playable ones.
  select(panel->lstSingers, {annRow});
  panel->lstSingers_ItemClick();
  // The hover is 1-based and the row 0-based. It decides the receiving singer: Ann is selected,
  // but the songs go to Bob.
  hover(panel->lstSingers, Ids::kSingersListId, bobRow + 1);
  EXPECT_EQ(panel->AcceptDnD(Ids::kSingersListId, paths({w("Dan.zip"), u"rel/Eve.zip", w("Fay.zip")}).c_str(), 0, -1), 2);
  EXPECT_EQ(zel::app::ctlSearch::selectedRow(panel->lstSingers), bobRow);
  EXPECT_EQ(songs(bobRow), QStringLiteral("Dan.zip,Fay.zip"));
  EXPECT_EQ(selected(panel->lstSongs), (std::vector<int>{0, 1}));
  // A song Bob has already is not taken again, nor counted.
  hover(panel->lstSingers, Ids::kSingersListId, bobRow + 1);
  EXPECT_EQ(panel->AcceptDnD(Ids::kSingersListId, paths({w("Fay.zip"), w("Eve.zip")}).c_str(), 0, -1), 1);
  EXPECT_EQ(songs(bobRow), QStringLiteral("Dan.zip,Fay.zip,Eve.zip"));
  EXPECT_EQ(selected(panel->lstSongs), (std::vector<int>{2}));
  // Asks the store directly: a duplicate gives -2, while the panel just leaves it out of its
  // count.
  EXPECT_EQ(sngAddSong(bobRow, -1, w("Dan.zip").c_str(), 0), -2);
  // Takes Eve.zip, Bob's third song, out again, so that he has Dan and Fay for the copy at the end
  // of the test.
  ASSERT_EQ(sngDeleteSong(bobRow, 2, 0) >= 0, true);
  // Ann's first song dropped on her third row: moved in front of it.
  select(panel->lstSingers, {annRow});
  panel->lstSingers_ItemClick();
  ASSERT_EQ(panel->lstSongs->cells()->rowCount(), 3);
  select(panel->lstSongs, {0});
  // Source singer and song are 1-based, so Ann's first song is 1 while the selected row is 0.
  m::SongSourceSinger = annRow + 1;
  m::SongSourceSong = 1;
  // Row 3 is Cat.zip. Ann.zip is taken from the top and put in front of it, giving Bob, Ann, Cat;
  // nothing is new, so the drop returns 0.
  hover(panel->lstSongs, Ids::kSongsListId, 3);
  EXPECT_EQ(panel->AcceptDnD(Ids::kSongsListId, paths({w("Ann.zip")}).c_str(), 0, -1), 0);
  EXPECT_EQ(songs(annRow), QStringLiteral("Bob.zip,Ann.zip,Cat.zip"));
  EXPECT_EQ(selected(panel->lstSongs), (std::vector<int>{1}));
  // Down on the saved singers tab, the button found by its control name.
  ASSERT_EQ(panel->findChild<QPushButton*>(QStringLiteral("cmdMove_1")), panel->cmdUp);
  auto* down = panel->findChild<QPushButton*>(QStringLiteral("cmdMove_0"));
  ASSERT_EQ(down, panel->cmdDown);
  // click() does nothing on a disabled button, so it is enabled by hand. The song moved is the one
  // the drop before left selected, Ann.zip in row 1.
  down->setEnabled(true);
  down->click();
  EXPECT_EQ(songs(annRow), QStringLiteral("Bob.zip,Cat.zip,Ann.zip"));
  EXPECT_EQ(selected(panel->lstSongs), (std::vector<int>{2}));
  // Ann's songs dropped on Bob's row are copied to Bob.
  select(panel->lstSongs, {0});
  m::SongSourceSinger = annRow + 1;
  m::SongSourceSong = 1;
  hover(panel->lstSingers, Ids::kSingersListId, bobRow + 1);
  // Between two singers the song is copied and counts as new. Ann's list is the same afterwards,
  // while a drop within her own list reordered it.
  EXPECT_EQ(panel->AcceptDnD(Ids::kSingersListId, paths({w("Bob.zip")}).c_str(), 0, -1), 1);
  EXPECT_EQ(songs(bobRow), QStringLiteral("Dan.zip,Fay.zip,Bob.zip"));
  EXPECT_EQ(songs(annRow), QStringLiteral("Bob.zip,Cat.zip,Ann.zip"));
}

TEST_F(PanelDnD, HoverFeedbackAndRegistration) {
  add(0, "Ann.zip", u"Ann");
  add(0, "Bob.zip", u"Bob");
  startWith(1);
  hover(panel->lstQueue, Ids::kQueueListId, 2);
  // Hover rows are 1-based and highlight rows 0-based, so row 2 is highlighted as 1.
  EXPECT_TRUE(panel->lstQueue->isDropHighlighted(1));
  // Below the last row: no row, nothing highlighted.
  const QPoint below = panel->lstQueue->viewport()->mapTo(panel->lstQueue->parentWidget(),
                                                           QPoint(5, panel->lstQueue->viewport()->height() - 2));
  // Leaving the rows must also remove the earlier highlight. The point is two pixels above the
  // viewport's lower edge, well below the two rows.
  EXPECT_EQ(panel->DoHitTest(Ids::kQueueListId, below.x() * 15, below.y() * 15), -1);
  EXPECT_FALSE(panel->lstQueue->isDropHighlighted(1));
  // A drag of messages alone highlights nothing outside the request list.
  m::MessageDragFlag = 1;
  // The same kind of point that gave a row before, here over the first one, so the -1 comes from
  // the message flag and not from the position.
  const QRect r = panel->lstQueue->visualRect(panel->lstQueue->cells()->index(0, 0));
  const QPoint at = panel->lstQueue->viewport()->mapTo(panel->lstQueue->parentWidget(), r.center());
  EXPECT_EQ(panel->DoHitTest(Ids::kQueueListId, at.x() * 15, at.y() * 15), -1);
  EXPECT_EQ(panel->DoHitTest(Ids::kPlaylistListId, at.x() * 15, at.y() * 15), -1);
  m::MessageDragFlag = 0;
  // A filtered songs list stays withdrawn after a drag.
  panel->txtSearchSaved->setPlainText(QStringLiteral("x"));
  // Withdraws the songs list as a drag start does, so that a true result from accepts could come
  // only from ReRegLists.
  zelInitListDnD(panel->lstSongs->handle(), 1, 1);
  panel->ReRegLists();
  EXPECT_FALSE(accepts(panel->lstSongs));
  EXPECT_TRUE(accepts(panel->lstQueue));
  EXPECT_TRUE(accepts(panel->lstSingers));
  panel->txtSearchSaved->setPlainText({});
  // Once the filter is empty, ReRegLists registers the songs list again; with text in it, it had
  // left the list out.
  panel->ReRegLists();
  EXPECT_TRUE(accepts(panel->lstSongs));
}

TEST_F(PanelDnD, FilesFromAFileManagerLandAtTheRowUnderThePointer) {
  add(0, "Ann.zip", u"Ann");
  add(0, "Bob.zip", u"Bob");
  add(0, "Cat.zip", u"Cat");
  startWith(1);
  QWidget* target = panel->lstQueue->parentWidget();
  const QRect row2 = panel->lstQueue->visualRect(panel->lstQueue->cells()->index(1, 0));
  const QPointF at = panel->lstQueue->viewport()->mapTo(target, row2.center());
  // The events keep just a pointer to this object, so it has to outlive all three of them.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(w("Dan.zip"))),
                QUrl::fromLocalFile(QString::fromStdU16String(w("Eve.zip"))), QUrl(QStringLiteral("https://x/y.zip"))});
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // The move performs the hit test, which highlights Bob's row and fixes where the drop will
  // insert.
  QApplication::sendEvent(target, &move);
  EXPECT_TRUE(panel->lstQueue->isDropHighlighted(1));
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The web address is left out, and the two local files go in front of Bob in the order of the
  // URLs.
  EXPECT_EQ(entries(0),
            QStringLiteral("Ann Ann.zip, Unknown Singer Dan.zip, Unknown Singer Eve.zip, Bob Bob.zip, Cat Cat.zip"));
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 5);
  EXPECT_EQ(selected(panel->lstQueue), (std::vector<int>{1, 2}));
  EXPECT_FALSE(panel->lstQueue->isDropHighlighted(1));
  // A queue drag with a gap: its list refuses the drag until the drag is over.
  select(panel->lstQueue, {0, 2});
  panel->lstQueue_OLEStartDrag();
  EXPECT_FALSE(target->acceptDrops());
  // An empty message of this kind ends a drag: it registers the lists again and clears the drag
  // state, as a drop outside the program has to do.
  host->dispatch.handle(ZM_FILES_DROPPED, 0, 0, {});
  EXPECT_TRUE(target->acceptDrops());
  EXPECT_EQ(m::QueueSourceCount, 0);
  EXPECT_TRUE(m::DragEntries.empty());
}

TEST_F(PanelDnD, MoveToQueueAndToRequestsFromTheItemMenu) {
  add(0, "Ann.zip", u"Ann");
  add(1, "Dan.zip", u"Dan");
  addMessage(u"Happy birthday", u"Eve");
  startWith(3);
  // A file and a message are selected together; the file moves and the message stays in the
  // request list.
  select(panel->lstRequests, {0, 1});
  panel->nmAddToQueue_Click(1);  // "As Last Song (End of List)"
  EXPECT_EQ(entries(0), QStringLiteral("Ann Ann.zip, Dan Dan.zip"));
  EXPECT_EQ(entries(1), QStringLiteral("Eve Happy birthday"));
  EXPECT_EQ(panel->lstRequests->cells()->rowCount(), 1);
  // The panel goes from tab 3 to the queue's tab, with the moved entry selected there.
  EXPECT_EQ(panel->currentTab(), 1);
  EXPECT_EQ(selected(panel->lstQueue), (std::vector<int>{1}));
  // And back, to the top of the request list.
  select(panel->lstQueue, {1});
  // Argument 0 inserts at the top, so Dan lands in front of the message that stayed behind, and
  // leaves the queue because Remove on Use is on.
  panel->nmAddToRequest_Click(0);
  EXPECT_EQ(entries(0), QStringLiteral("Ann Ann.zip"));
  EXPECT_EQ(entries(1), QStringLiteral("Dan Dan.zip, Eve Happy birthday"));
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 1);
  EXPECT_EQ(m::QueueSourceCount, 0);
  EXPECT_EQ(m::RequestSourceCount, 0);
}

}  // namespace
}  // namespace paneltest
