// Songs added to the playlist in batches: where a batch starts, where each song lands, the
// playing entry following its row, the first entry of an empty list becoming current, and the
// list written once per batch.
#include <QCoreApplication>
#include <QItemSelectionModel>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Drives the playlist's batch calls against the shared fake engine e and checks the engine's list,
// the table's rows and the selection together. A batch runs AddStart for a position, AddToPlaylist
// per song, and AddDone to focus the first added row and write the list. Rows and insert positions
// count from 1, while e.playing and the table's own indexes count from 0, so the helpers convert
// between them. takeCalls empties the engine's call record, which makes saves() a count since the
// last takeCalls.
class PlaylistAddTest : public PlaylistTest {
 protected:
  void select(const std::vector<int>& rows) {
    auto* sel = p->lstPlaylist->selectionModel();
    sel->clearSelection();
    for (int r : rows) sel->select(p->lstPlaylist->cells()->index(r - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  std::vector<int> selectedRows() {
    std::vector<int> out;
    for (int r = 0; r < p->lstPlaylist->cells()->rowCount(); ++r)
      if (p->lstPlaylist->selectionModel()->isRowSelected(r, {})) out.push_back(r + 1);
    return out;
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& x : e.list) out.push_back(x.file);
    return out;
  }
  int saves() {
    return static_cast<int>(std::count(e.calls.begin(), e.calls.end(), std::string("save")));
  }
  int rows() { return p->lstPlaylist->cells()->rowCount(); }
};

using S = std::vector<std::string>;
using R = std::vector<int>;

// The result is a position counted from 1 that goes straight to AddToPlaylist. Rows 2 and 4
// selected give 5, the playing index 2 is row 3 and gives 4, and an empty list gives -1, which
// appends.
TEST_F(PlaylistAddTest, AddStartGivesTheRowAfterTheSelectionOrThePlayingEntry) {
  struct Case {
    const char* name;
    int count, playing;
    R selected;
    int result;
  };
  const std::vector<Case> cases = {
      {"an empty list", 0, -1, {}, -1},
      {"no selection, no current entry: the top", 3, -1, {}, 1},
      {"no selection: after the playing entry", 4, 2, {}, 4},
      {"after the last selected row", 5, 0, {2, 4}, 5},
      {"the last row selected", 3, 0, {3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old playlist goes first, so anything its teardown records in the engine is wiped by the
    // next line.
    p.reset();
    e = FakeEngine{};
    for (int i = 0; i < c.count; ++i) songs({"s" + std::to_string(i)});
    start();
    // Set after start(), so the case's value stands whatever entry start() made current.
    e.playing = c.playing;
    select(c.selected);
    takeCalls();
    EXPECT_EQ(p->AddStart(), c.result);
    EXPECT_EQ(selectedRows(), R{}) << "the batch's rows are the only ones selected later";
    EXPECT_EQ(static_cast<int>(e.list.size()), c.count) << "nothing added";
    EXPECT_EQ(saves(), 0);
  }
}

// A position n within the list puts the song at index n - 1, and the playing index grows by one
// when that index is at or before it. With index 1 playing, position 2 inserts at index 1 and the
// playing entry moves to 2; position 0 inserts at index 2 and it stays at 1.
TEST_F(PlaylistAddTest, EachSongLandsWhereItsPositionSays) {
  struct Case {
    const char* name;
    int playing, insPos;
    S list;
    int playingAfter;
    R selected;
  };
  const std::vector<Case> cases = {
      {"0 without a current entry: the top", -1, 0, {"new", "s0", "s1", "s2"}, -1, {1}},
      {"0: right after the playing entry", 1, 0, {"s0", "s1", "new", "s2"}, 1, {3}},
      {"-1: the end", 0, -1, {"s0", "s1", "s2", "new"}, 0, {4}},
      {"beyond the end: appended", 0, 99, {"s0", "s1", "s2", "new"}, 0, {4}},
      {"below 0 other than -1: the top", 2, -5, {"new", "s0", "s1", "s2"}, 3, {1}},
      {"before the playing entry: it moves down", 2, 2, {"s0", "new", "s1", "s2"}, 3, {2}},
      {"at the playing entry's row: it moves down", 1, 2, {"s0", "new", "s1", "s2"}, 2, {2}},
      {"after the playing entry: it stays", 0, 3, {"s0", "s1", "new", "s2"}, 0, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.reset();
    e = FakeEngine{};
    songs({"s0", "s1", "s2"});
    start();
    e.playing = c.playing;
    select({});
    takeCalls();
    p->AddToPlaylist(QStringLiteral("new"), QStringLiteral("Ann"), 2, c.insPos);
    EXPECT_EQ(files(), c.list);
    EXPECT_EQ(rows(), 4) << "one row per entry";
    EXPECT_EQ(e.playing, c.playingAfter);
    EXPECT_EQ(selectedRows(), c.selected);
    for (const Entry& x : e.list)
      if (x.file == "new") {
        EXPECT_EQ(x.singer, "Ann");
        EXPECT_EQ(x.key, 2);
      }
  }
}

TEST_F(PlaylistAddTest, TheFirstEntryOfAnEmptyListBecomesCurrent) {
  start();
  ASSERT_EQ(rows(), 0);
  takeCalls();
  p->AddToPlaylist(QStringLiteral("a.mp3"), QString(), 0, -1);
  EXPECT_EQ(e.playing, 0);
  EXPECT_EQ(rows(), 1);
  const auto got = takeCalls();
  EXPECT_NE(std::find(got.begin(), got.end(), "open 21 a.mp3"), got.end()) << "loaded on the current slot";
  // The next addition finds a list with an entry: the current entry stays.
  p->AddToPlaylist(QStringLiteral("b.mp3"), QString(), 0, 1);
  // Position 1 put b.mp3 at index 0, so a.mp3 is still the current entry, now at index 1.
  EXPECT_EQ(files(), (S{"b.mp3", "a.mp3"}));
  EXPECT_EQ(e.playing, 1);
}

TEST_F(PlaylistAddTest, AMissingFirstSongLeavesTheFirstPlayableCurrent) {
  start();
  // The song still gets its entry and row, but a missing file cannot become current, so playing
  // stays -1.
  e.missing = {"gone.mp3"};
  p->AddToPlaylist(QStringLiteral("gone.mp3"), QString(), 0, -1);
  EXPECT_EQ(e.playing, -1) << "nothing playable yet";
  EXPECT_EQ(p->rowIcon(1), 3) << "its row shows it missing";
}

TEST_F(PlaylistAddTest, ABatchKeepsItsOrderAndWritesTheListOnce) {
  songs({"s0", "s1", "s2"});
  start();
  e.playing = 0;
  select({2});
  takeCalls();
  // "After Selected Item(s)": the panel walks its rows from the last, all at one position.
  const int32_t at = p->AddStart();
  ASSERT_EQ(at, 3);
  // Each insertion at position 3 pushes the earlier ones down: s0 s1 c s2, then s0 s1 b c s2, then
  // s0 s1 a b c s2. Going from the last song to the first is what keeps the order.
  for (const char* f : {"c", "b", "a"}) p->AddToPlaylist(QString::fromLatin1(f), QString(), 0, at);
  EXPECT_EQ(saves(), 0) << "nothing written per song";
  p->AddDone();
  EXPECT_EQ(files(), (S{"s0", "s1", "a", "b", "c", "s2"}));
  EXPECT_EQ(rows(), 6);
  EXPECT_EQ(selectedRows(), (R{3, 4, 5}));
  EXPECT_EQ(p->lstPlaylist->currentIndex().row(), 2) << "the first added row is the focused one";
  const auto got = takeCalls();
  EXPECT_EQ(std::count(got.begin(), got.end(), "save"), 1);
  EXPECT_NE(std::find(got.begin(), got.end(), "info -1 3 Files Selected"), got.end()) << "the row's click ran";
  // Lets the event loop run deferred work, so a write still queued by the additions would show up
  // here as a second save.
  QCoreApplication::processEvents();
  EXPECT_EQ(saves(), 0) << "the batch's end wrote it; nothing more";
}

// Without AddDone the write waits for the event loop, and the three additions share a single one.
TEST_F(PlaylistAddTest, ABatchNeverEndedIsStillWrittenOnce) {
  songs({"s0"});
  start();
  takeCalls();
  for (const char* f : {"a", "b", "c"}) p->AddToPlaylist(QString::fromLatin1(f), QString(), 0, -1);
  EXPECT_EQ(saves(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(saves(), 1);
}

TEST_F(PlaylistAddTest, AListFileAddsARowPerEntry) {
  songs({"s0", "s1"});
  start();
  e.playing = 1;
  e.m3u["/m/party.m3u"] = {"x", "y", "z"};
  select({});
  p->AddToPlaylist(QStringLiteral("/m/party.m3u"), QString(), 0, 1);
  // The entries keep the list file's order from position 1 on, although the call carries just one
  // position.
  EXPECT_EQ(files(), (S{"x", "y", "z", "s0", "s1"}));
  EXPECT_EQ(rows(), 5);
  EXPECT_EQ(selectedRows(), (R{1, 2, 3}));
  EXPECT_EQ(e.playing, 4) << "moved down by the three entries";
  // A list file that cannot be read adds no row.
  e.m3u.erase("/m/party.m3u");
  e.m3u["/m/bad.m3u"] = {};
  p->AddToPlaylist(QStringLiteral("/m/bad.m3u"), QString(), 0, 1);
  EXPECT_EQ(rows(), 5);
}

TEST_F(PlaylistAddTest, ADropWritesTheListOnceAndANullListAddsNothing) {
  songs({"s0"});
  start();
  takeCalls();
  // A NUL ends each name, and the literal's own terminator adds the second NUL that ends the list.
  const char16_t three[] = u"/m/a.mp3\0/m/b.mp3\0/m/c.mp3\0";
  EXPECT_EQ(p->AcceptDnD(three), 0);
  EXPECT_EQ(files(), (S{"s0", "/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
  EXPECT_EQ(saves(), 1);
  takeCalls();
  EXPECT_EQ(p->AcceptDnD(nullptr), 0);
  EXPECT_EQ(rows(), 4);
  EXPECT_EQ(saves(), 1) << "the drop still ends as every drop does";
  // A name that is not an absolute path is no file of this machine.
  const char16_t relative[] = u"c:/x.mp3\0";
  p->AcceptDnD(relative);
  EXPECT_EQ(rows(), 4);
}

}  // namespace
