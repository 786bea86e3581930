// The queue store: adding and editing entries, titles, the playing mark through every reorder,
// the next playable entry, shuffle, renaming singers, guests' paths and the playlist panel.
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/engine/lists/test_lists_fixture.h"
// After the engine's headers: Qt's keyword macros clash with their names.
#include "engine/lists/playlistinfo.h"
#include "engine/picture/targetcanvas.h"

using namespace liststest;
using zel::QueueStore;

namespace {

// Works on the one global QueueStore, which the fixture resets before and after each test, partly
// through its methods and partly through the exported que functions, and reads results back from
// the entries. List 0 is the queue, 1 the requests and 2 the playlist, which the playing mark
// refers to. The helpers fill lists with small files whose lengths come from the fixture's table,
// and reduce entries to file names so that an order can be compared as strings. Steps within a
// test build on each other: later indexes, settings and recorded messages count on what earlier
// steps left.
class QueueTest : public ListsTest {
 protected:
  // Position -1 appends, and a time added of 0 makes the store use the current time. The result is
  // the new entry's index, or -1 when the entry is refused.
  int add(int list, const std::u16string& path, const std::u16string& singer = u"",
          int32_t key = 0, int32_t position = -1) {
    return q.addSong(list, path, singer, {}, key, 0, position, {}, {});
  }
  std::vector<std::string> names(int list) {
    std::vector<std::string> out;
    for (int i = 0; i < q.count(list); ++i) out.push_back(n(zel::songFileName(q.entry(list, i)->path)));
    return out;
  }
  // A playlist of songs a.mp3 .. e.mp3.
  void fivePlaylist() {
    // The songs land at indexes 0 to 4 in this order, each 200 s long, so none of them is marked
    // missing.
    for (const char* f : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) add(2, song(f));
  }
  std::string playingName() {
    // Relies on entry() giving null when the mark points at no entry.
    const zel::QueueEntry* e = q.entry(2, q.playingIndex());
    return e ? n(zel::songFileName(e->path)) : "none";
  }
};

TEST_F(QueueTest, AddFillsTheEntryAndEditChangesIt) {
  std::u16string path = song("Artist - Title.mp3");
  std::u16string note(40, u'n');
  std::u16string uid = u"abcdefghijklmnopqrst";  // 20 bytes, the field holds 15
  ASSERT_EQ(q.addSong(1, path, u"", u"hi", 6, 0, -1, uid, note), 0);
  // The pointer is kept across the edits below, so they must change the entry in place. No entry
  // is added or removed while it is in use.
  const zel::QueueEntry* e = q.entry(1, 0);
  EXPECT_EQ(e->singer, u"Unknown Singer");
  EXPECT_EQ(e->note.size(), 30u);
  EXPECT_EQ(e->raw.noteLength, 30);
  EXPECT_EQ(std::string(e->raw.uid), "abcdefghijklmno");
  EXPECT_EQ(e->raw.uid[15], 0);
  EXPECT_EQ(e->raw.key, 0) << "a key outside -5..5 is ignored";
  EXPECT_EQ(e->raw.length, 200);
  EXPECT_EQ(e->raw.fileType, zel::kFileMp3);
  EXPECT_EQ(e->raw.flags, 0);
  EXPECT_GT(e->timeAdded(), 1600000000);
  ASSERT_TRUE(e->message);
  EXPECT_EQ(*e->message, u"hi");

  using E = QueueStore::MessageEdit;
  // -5 is the lowest key allowed, so it is stored, unlike the 6 given when the entry was added.
  EXPECT_EQ(q.editSong(1, 0, {}, u"Ann", E::Keep, {}, -5, 0), 0);
  EXPECT_EQ(e->singer, u"Ann");
  EXPECT_EQ(e->raw.key, -5);
  ASSERT_TRUE(e->message) << "an empty message keeps the old one";
  EXPECT_EQ(q.editSong(1, 0, {}, {}, E::Delete, {}, 99, 0), 0);
  EXPECT_FALSE(e->message);
  EXPECT_EQ(q.editSong(1, 5, {}, {}, E::Keep, {}, 0, 0), -1);

  // Through the export the sentinel pointer deletes the message.
  ASSERT_EQ(queEditSong(1, 0, nullptr, nullptr, u"again", 0, 0), 0);
  // The message was deleted above and is put back first, so that its absence below is the work of
  // the sentinel.
  ASSERT_TRUE(e->message);
  ASSERT_EQ(queEditSong(1, 0, nullptr, nullptr, ZEL_QUE_DELETE_MESSAGE, 0, 0), 0);
  EXPECT_FALSE(e->message);
}

TEST_F(QueueTest, MissingAndUnreadableSongsAreMarked) {
  // This file is never created. The fixture's length reader would still answer 200 for an unknown
  // name, so the length of 0 expected below shows that a missing file does not get its length from
  // there.
  add(2, w(music.file("gone.mp3")));
  // This file exists but reads as 0 s long, and that alone earns the same flag as a missing one.
  add(2, song("silent.mp3", 0));
  EXPECT_EQ(q.entry(2, 0)->raw.flags, zel::kQueueMissing);
  EXPECT_EQ(q.entry(2, 0)->raw.length, 0);
  EXPECT_EQ(q.entry(2, 1)->raw.flags, zel::kQueueMissing);
  EXPECT_EQ(q.addSong(0, {}, {}, {}, 0, 0, -1, {}, {}), 0) << "an empty path is still a path here";
  EXPECT_EQ(queAddSong(0, nullptr, nullptr, nullptr, 0, 0, -1, nullptr, nullptr), -1);
}

TEST_F(QueueTest, TitlesFollowTheListAndTheCleanupLevel) {
  std::u16string path = song("SC8125-05 - Artist - Title.zip");
  add(2, path);
  EXPECT_EQ(q.entry(2, 0)->title, u"SC8125-05: Artist - Title");
  add(0, path);
  EXPECT_EQ(q.entry(0, 0)->title, u"Artist - Title") << "the queue shows plain names";

  // The level applies to entries added from here on. At level 2 the queue shows the file name
  // whole, disc number included.
  zel::SettingsStore::global().setRegInt("Queue Auto Cleanup", 2);
  add(0, path);
  EXPECT_EQ(q.entry(0, 1)->title, u"SC8125-05 - Artist - Title");
  add(1, path);
  EXPECT_EQ(q.entry(1, 0)->title, u"SC8125-05: Artist - Title") << "only the queue cleans up";

  // Level 1 passes the name through the title finder, once the transport registers it.
  zel::SettingsStore::global().setRegInt("Queue Auto Cleanup", 1);
  // The cleaner returns the offset at which the title starts. "SC8125-05 - " is 12 units long, so
  // 12 leaves "Artist - Title".
  QueueStore::setTitleCleaner([](const char16_t*) -> int32_t { return 12; });
  add(0, path);
  EXPECT_EQ(q.entry(0, 2)->title, u"Artist - Title");
  // The cleaner is registered on the class and not on this test, so it is taken out again once
  // used.
  QueueStore::setTitleCleaner(nullptr);

  // A given title wins; a refresh of 1 rebuilds from the file name in the queue.
  using E = QueueStore::MessageEdit;
  q.editSong(0, 0, u"Mine", {}, E::Keep, {}, 0, 0);
  EXPECT_EQ(q.entry(0, 0)->title, u"Mine");
  q.editSong(0, 0, {}, {}, E::Keep, {}, 0, 1);
  EXPECT_EQ(q.entry(0, 0)->title, u"SC8125-05 - Artist - Title");

  // A message entry's title is its message, else its path text.
  q.addSong(1, u"[Message]", u"Bob", u"Play it again", 0, 0, -1, {}, {});
  // Index 1, because the requests already hold the song added for the cleanup check.
  EXPECT_EQ(q.entry(1, 1)->title, u"Play it again");
  q.addSong(1, u"[Message]", u"Bob", {}, 0, 0, -1, {}, {});
  EXPECT_EQ(q.entry(1, 2)->title, u"[Message]");
}

TEST_F(QueueTest, QueuePositionsSkipDashSingers) {
  add(0, song("a.mp3"), u"-Host");
  add(0, song("b.mp3"), u"Ann");
  add(0, song("c.mp3"), u"Bob");
  ASSERT_EQ(q.save(0), 0);
  // A singer whose name starts with a dash gets position 0 and uses up no number, so Ann, second
  // in the list, is 1 and Bob is 2.
  EXPECT_EQ(q.entry(0, 0)->position, 0);
  EXPECT_EQ(q.entry(0, 1)->position, 1);
  EXPECT_EQ(q.entry(0, 2)->position, 2);
}

TEST_F(QueueTest, PlayingMarkFollowsItsEntryThroughEveryReorder) {
  struct Row {
    const char* what;
    std::function<void(QueueStore&)> op;
    std::vector<std::string> order;
    std::string playing;  // "none" when the mark is off the list
    // The mark is an index and has to be shifted with the list: deleting a.mp3 takes it from 2 to
    // 1. Deleting c.mp3 itself leaves it at 2, where d.mp3 has moved up.
    int32_t index;
  };
  // The two moves read their target differently. moveSong takes the index the entry ends at: c.mp3
  // moved from 2 to 4 becomes the last. moveMultiple takes the place in the old order before which
  // the block goes: rows 0 to 1 with target 3 land before d.mp3, giving c, a, b, d, e, and target
  // 5 means the end. A single row sent to the index right after it is the exception: by that rule
  // it would stay put, but it swaps with its neighbour.
  const std::vector<Row> rows = {
      {"delete below", [](QueueStore& s) { s.deleteSong(2, 0); },
       {"b.mp3", "c.mp3", "d.mp3", "e.mp3"}, "c.mp3", 1},
      {"delete the playing one", [](QueueStore& s) { s.deleteSong(2, 2); },
       {"a.mp3", "b.mp3", "d.mp3", "e.mp3"}, "d.mp3", 2},
      {"delete above", [](QueueStore& s) { s.deleteSong(2, 4); },
       {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}, "c.mp3", 2},
      {"move it down", [](QueueStore& s) { s.moveSong(2, 2, 4); },
       {"a.mp3", "b.mp3", "d.mp3", "e.mp3", "c.mp3"}, "c.mp3", 4},
      {"move one over it", [](QueueStore& s) { s.moveSong(2, 4, 0); },
       {"e.mp3", "a.mp3", "b.mp3", "c.mp3", "d.mp3"}, "c.mp3", 3},
      {"block up before it", [](QueueStore& s) { s.moveMultiple(2, 3, 4, 0); },
       {"d.mp3", "e.mp3", "a.mp3", "b.mp3", "c.mp3"}, "c.mp3", 4},
      {"block onto its place", [](QueueStore& s) { s.moveMultiple(2, 0, 1, 3); },
       {"c.mp3", "a.mp3", "b.mp3", "d.mp3", "e.mp3"}, "c.mp3", 0},
      {"block holding it", [](QueueStore& s) { s.moveMultiple(2, 1, 2, 5); },
       {"a.mp3", "d.mp3", "e.mp3", "b.mp3", "c.mp3"}, "c.mp3", 4},
      {"swap with the next", [](QueueStore& s) { s.moveMultiple(2, 2, 2, 3); },
       {"a.mp3", "b.mp3", "d.mp3", "c.mp3", "e.mp3"}, "c.mp3", 3},
      {"sort descending", [](QueueStore& s) { s.sortPlaylist(1); },
       {"e.mp3", "d.mp3", "c.mp3", "b.mp3", "a.mp3"}, "c.mp3", 2},
      {"remove the bad", [](QueueStore& s) {
         // A length of 0 is enough to make an entry bad, without the missing flag. Both entries
         // removed lie before the mark, which therefore drops from 2 to 0.
         s.entry(2, 0)->raw.length = 0;
         s.entry(2, 1)->raw.length = 0;
         EXPECT_EQ(s.removeBad(2), 2);
       }, {"c.mp3", "d.mp3", "e.mp3"}, "c.mp3", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without the reset each row would append five more songs to those of the row before.
    q.resetForTesting();
    fivePlaylist();
    q.setPlayingIndex(2);
    r.op(q);
    EXPECT_EQ(names(2), r.order);
    EXPECT_EQ(q.playingIndex(), r.index);
    EXPECT_EQ(playingName(), r.playing);
  }
  // A shuffle keeps the mark on its song too.
  q.resetForTesting(7);
  fivePlaylist();
  q.setPlayingIndex(2);
  // Mode 5 shuffles, so the resulting order is not checked, only that the mark is still on the
  // same song.
  q.sortPlaylist(5);
  EXPECT_EQ(playingName(), "c.mp3");
}

TEST_F(QueueTest, BlockMovesThatMoveNothing) {
  fivePlaylist();
  // A block move returns 0 when it leaves the list as it was and 1 when it changed something. The
  // calls up to the first order check must all leave a to e untouched.
  EXPECT_EQ(q.moveMultiple(2, 3, 5, 4), 0) << "last beyond the list";
  EXPECT_EQ(q.moveMultiple(2, 1, 3, 2), 0) << "a target inside the block";
  EXPECT_EQ(q.moveMultiple(2, 3, 3, 3), 0);
  // Target -1 stands for the end of the list, where rows 3 to 4 already are. The next call says
  // the same for the last row with target 5, the list's count.
  EXPECT_EQ(q.moveMultiple(2, 3, 4, -1), 0) << "already at the end";
  EXPECT_EQ(q.moveMultiple(2, 4, 4, 5), 0);
  EXPECT_EQ(names(2), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}));
  EXPECT_EQ(q.moveMultiple(2, 3, 3, 4), 1);
  EXPECT_EQ(names(2), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "e.mp3", "d.mp3"}));
  EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(2))) << "a block move saves";
  EXPECT_EQ(q.moveSong(2, 9, 0), 0);
  // The result is the index the entry ended at: 99 lies past the end and is cut to the last index,
  // 4.
  EXPECT_EQ(q.moveSong(2, 1, 99), 4);
}

TEST_F(QueueTest, NextPlayableEntry) {
  fivePlaylist();
  // b.mp3 and d.mp3 are passed over for different reasons, which leaves 0, 2 and 4 as possible
  // answers. The search starts at the neighbour of the given index, so -1 forwards begins at 0.
  // From 0 backwards there is nothing left without wrap, and 4 with it.
  q.entry(2, 1)->raw.flags = zel::kQueueSkip;
  q.entry(2, 3)->raw.flags = zel::kQueueMissing;
  struct Row {
    int32_t index;
    bool backwards, wrap;
    int32_t want;
  } rows[] = {
      {-1, false, false, 0}, {0, false, false, 2}, {2, false, false, 4}, {4, false, false, -1},
      {4, false, true, 0},   {0, false, true, 2},  {2, true, false, 0},  {0, true, false, -1},
      {0, true, true, 4},    {4, true, false, 2},  {1, true, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.index << " back " << r.backwards << " wrap " << r.wrap);
    EXPECT_EQ(q.getPlayable(2, r.index, r.backwards, r.wrap), r.want);
  }
  // With nothing playable, a wrapping search must stop after going round instead of circling for
  // ever.
  for (int i = 0; i < 5; ++i) q.entry(2, i)->raw.flags = zel::kQueueSkip;
  EXPECT_EQ(queGetPlayable(2, -1, 0, 1), -1);
  EXPECT_EQ(queGetPlayable(2, 3, 1, 1), -1);
  q.setShuffle(true);
  EXPECT_EQ(queGetPlayable(2, 0, 0, 0), -1) << "shuffle finds nothing either, and returns";
  EXPECT_EQ(queGetPlayable(0, 0, 0, 0), -1) << "an empty list";
}

TEST_F(QueueTest, ShufflePlaysEachOnceBeforeAnyAgain) {
  for (const char* f : {"a.mp3", "b.mp3", "c.mp3"}) add(2, song(f));
  q.entry(2, 1)->raw.flags = zel::kQueueSkip;
  add(2, song("d.mp3"));
  q.setShuffle(true);
  std::vector<int> seen(4, 0);
  // Asking for the next entry counts as a pick by itself, so three calls use up the three playable
  // entries. Their order is random, so only the totals are compared, with the skipped entry at 0.
  for (int i = 0; i < 3; ++i) ++seen[static_cast<size_t>(q.getPlayable(2, 0, false, false))];
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(q.shuffleCeiling(), 1);
  // Every playable entry has played once: the ceiling rises and picks go on.
  EXPECT_NE(q.getPlayable(2, 0, false, false), 1);
  EXPECT_EQ(q.shuffleCeiling(), 2);
  q.resetPlayCount(2);
  EXPECT_EQ(q.shuffleCeiling(), 2) << "the ceiling never falls";
  EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(2)));
  auto stored = zel::SettingsStore::global().getText(u"Settings", u"Playlist Shuffle");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, u"1");
}

TEST_F(QueueTest, FirstPlayableDrawsNothingAndWritesNothing) {
  fivePlaylist();
  q.entry(2, 0)->raw.flags = zel::kQueueSkip;
  q.entry(2, 1)->raw.flags = zel::kQueueMissing;
  // Shuffle is on because getPlayable would then draw at random and count the pick. The first
  // playable entry must stay 2 on each call, after the skipped 0 and the missing 1.
  q.setShuffle(true);
  const std::string file = QueueStore::listFilePath(2);
  // Any file left by the set-up goes first, so that one found later could only come from the calls
  // being tested.
  std::remove(file.c_str());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(queFirstPlayable(2), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q.entry(2, i)->raw.playCount, 0) << i;
  EXPECT_FALSE(plat::fileExists(file)) << "nothing saved";
  for (int i = 2; i < 5; ++i) q.entry(2, i)->raw.flags = zel::kQueueSkip;
  EXPECT_EQ(queFirstPlayable(2), -1);
  EXPECT_EQ(queFirstPlayable(0), -1) << "an empty list";
  EXPECT_EQ(queFirstPlayable(7), -1) << "no such list";
}

TEST_F(QueueTest, MessagesAndSavedSingers) {
  std::u16string path = song("a.mp3");
  // Ann is the only saved singer and so has index 0, which isSingerSaved returns below for the
  // entry spelled "ann".
  s.addSinger(u"Ann");
  q.addSong(0, path, u"ann", u"for you", 0, 0, -1, {}, {});  // a song with a message
  q.addSong(0, u"[Message]", u"Bob", u"hello", 0, 0, -1, {}, {});
  q.addSong(1, u"[Message]", u"[Server Message]", u"notice", 0, 0, -1, {}, {});
  q.addSong(1, path, u"Unknown singer", {}, 0, 0, -1, {}, {});
  q.addSong(0, path, u"Bad*Name", {}, 0, 0, -1, {}, {});
  EXPECT_EQ(q.isMessage(0, 0), 1);
  EXPECT_EQ(q.isMessage(0, 1), 1);
  // The result tells the kinds apart: 1 for a singer's message, 2 for one under the server's name,
  // 0 for none or for an index with no entry.
  EXPECT_EQ(q.isMessage(1, 0), 2);
  EXPECT_EQ(q.isMessage(1, 1), 0);
  EXPECT_EQ(q.isMessage(2, 0), 0);
  // A song that carries a message counts as both a message and a file, so neither answer can be
  // worked out from the other.
  EXPECT_EQ(q.isFile(0, 0), 1);
  EXPECT_EQ(q.isFile(0, 1), 0);
  EXPECT_EQ(q.isSingerSaved(0, 0), 0);
  EXPECT_EQ(q.isSingerSaved(0, 1), -1) << "valid but not saved";
  // -2 covers names that cannot be saved at all: the server's name, the unknown singer in any of
  // these spellings, a name with an asterisk, and an entry that does not exist.
  EXPECT_EQ(q.isSingerSaved(1, 0), -2);
  EXPECT_EQ(q.isSingerSaved(1, 1), -2);
  EXPECT_EQ(q.isSingerSaved(0, 2), -2);
  EXPECT_EQ(q.isSingerSaved(0, 9), -2);
}

TEST_F(QueueTest, RenamingASingerSavesChangedListsAndTellsTheProgram) {
  // Spelled in lower case to show that the rename finds its singer regardless of case.
  add(0, song("a.mp3"), u"ann");
  add(2, song("b.mp3"), u"Ann");
  add(1, song("c.mp3"), u"Bob");
  q.renameSingerInLists(u"Ann", u"ANN");
  EXPECT_EQ(q.entry(0, 0)->singer, u"ANN");
  EXPECT_EQ(q.entry(2, 0)->singer, u"ANN");
  EXPECT_EQ(q.entry(1, 0)->singer, u"Bob");
  EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(0)));
  EXPECT_TRUE(plat::fileExists(QueueStore::listFilePath(2)));
  EXPECT_FALSE(plat::fileExists(QueueStore::listFilePath(1)));
  // One rename that changes both the queue and the playlist sends two messages in all, the rename
  // itself last.
  auto got = window.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, ZM_KSCREEN_MODE);
  EXPECT_EQ(got[0].wParam, -1);
  EXPECT_EQ(got[0].lParam, -1);
  EXPECT_EQ(got[1].msg, ZM_SINGER_RENAMED);
  // The payload is bytes holding both names in UTF-16, each with its closing zero: 3 + 1 + 3 + 1 =
  // 8 units. The 8 is given in the comparison because the literal would otherwise end at its first
  // zero.
  std::u16string both(reinterpret_cast<const char16_t*>(got[1].payload.data()),
                      got[1].payload.size() / 2);
  EXPECT_EQ(both, std::u16string(u"Ann\0ANN\0", 8));

  q.renameSingerInLists(u"Bob", u"Robert");
  got = window.received();
  // The window keeps what it recorded, so the counts run on: two messages from the first rename
  // and two from this one, which changed the requests.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2].msg, ZM_REQUESTS_CHANGED);
  q.renameSingerInLists(u"Nobody", u"Somebody");
  ASSERT_EQ(window.count(), 5u) << "the rename itself is told also when nothing changed";
  EXPECT_EQ(window.received()[4].msg, ZM_SINGER_RENAMED);
}

TEST_F(QueueTest, GuestsNameLocalSongsOnlyInsideTheSearchFolders) {
  std::u16string inside = song("library/Artist - Song.mp3");
  std::u16string outside = song("private/secret.mp3");
  std::u16string folders = w(music.file("library")) + u"\n";
  // The setting is stored as raw bytes, hence two for each UTF-16 unit, with a newline after the
  // folder.
  zel::SettingsStore::global().setRaw(u"Files", u"Search Folders", folders.data(),
                                      folders.size() * 2);
  // A request id is what marks an entry as a guest's, and this song lies outside the one search
  // folder.
  EXPECT_EQ(queAddSong(1, outside.c_str(), u"Ann", nullptr, 0, 0, -1, u"g-1", nullptr), -1);
  // As text this path begins with the search folder, but ".." leads out of it, so comparing
  // beginnings alone would let it in.
  std::u16string sneaky = w(music.file("library/../private/secret.mp3"));
  EXPECT_EQ(queAddSong(1, sneaky.c_str(), u"Ann", nullptr, 0, 0, -1, u"g-2", nullptr), -1);
  // Index 0 shows that the two refused calls added nothing.
  EXPECT_EQ(queAddSong(1, inside.c_str(), u"Ann", nullptr, 0, 0, -1, u"g-3", nullptr), 0);
  EXPECT_EQ(queAddSong(1, u"[Message]", u"Ann", u"hi", 0, 0, -1, u"g-4", nullptr), 1);
  EXPECT_EQ(queAddSong(1, outside.c_str(), u"Ann", nullptr, 0, 0, -1, nullptr, nullptr), 2)
      << "the host's own entries are not a guest's";
  EXPECT_EQ(queGetCount(1), 3);
}

TEST_F(QueueTest, CopiesBetweenQueueAndRequests) {
  q.addSong(1, song("a.mp3"), u"[Server Message]", u"note", 3, 1650000000, -1, u"g-9", u"terms");
  // The last argument removes the source entry, which makes the copy a move and leaves the
  // requests empty.
  ASSERT_EQ(q.copyBetween(1, 0, 0, 0, true), 0);
  EXPECT_EQ(q.count(1), 0);
  const zel::QueueEntry* e = q.entry(0, 0);
  ASSERT_NE(e, nullptr);
  // The server's name belongs to messages in the requests and is replaced on the way, while key,
  // time, id and note come across unchanged.
  EXPECT_EQ(e->singer, u"Unknown Singer");
  EXPECT_EQ(e->raw.key, 3);
  EXPECT_EQ(e->timeAdded(), 1650000000);
  EXPECT_EQ(std::string(e->raw.uid), "g-9");
  EXPECT_EQ(e->note, u"terms");
  // The playlist is no valid target, and the call after it names an index the queue does not have.
  EXPECT_EQ(q.copyBetween(0, 0, 2, 0, false), -1);
  EXPECT_EQ(q.copyBetween(0, 4, 1, 0, false), -1);
}

TEST_F(QueueTest, RequestsSortByTimeAddedAndSettingsAreKept) {
  q.addSong(1, song("b.mp3"), u"B", {}, 0, 200, -1, {}, {});
  q.addSong(1, song("a.mp3"), u"A", {}, 0, 100, -1, {}, {});
  q.addSong(1, song("c.mp3"), u"C", {}, 0, 300, -1, {}, {});
  q.sortRequests();
  EXPECT_EQ(names(1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
  EngineOptions o{};
  o.NewRequestsOnTop = 1;
  zel::saveOptions(&o);
  q.sortRequests();
  EXPECT_EQ(names(1), (std::vector<std::string>{"c.mp3", "b.mp3", "a.mp3"}));

  q.setPlayingIndex(4);
  auto one = zel::SettingsStore::global().getText(u"Settings", u"Playlist Selected");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, u"5") << "stored as the 1-based row the player opens at its start";
  // A negative mark is stored as 0, not as -3 + 1 = -2, while the running program still reads back
  // -3.
  q.setPlayingIndex(-3);
  window.pump();
  auto stored = zel::SettingsStore::global().getText(u"Settings", u"Playlist Selected");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, u"0");
  // The exact list also shows that adding and sorting requests sent the window nothing.
  EXPECT_EQ(messages(), (std::vector<uint32_t>{ZM_PLAYING_INDEX, ZM_PLAYING_INDEX}) );
  EXPECT_EQ(zelGetPlayingIndex(), -3);
}

TEST_F(QueueTest, QueGetSongCopiesFieldsOut) {
  q.addSong(1, song("a.mp3"), u"Ann", u"msg", 2, 1650000000, -1, u"u1", u"nt");
  char16_t path[kZelQueuePathUnits], title[kZelQueuePathUnits], singer[kZelQueueSingerUnits];
  char16_t message[kZelQueueMessageUnits], uid[kZelQueueUidUnits], note[kZelQueueNoteUnits];
  int32_t length = 0, added = 0;
  int16_t key = 0, type = 0;
  uid[0] = u'x';
  uid[1] = 0;
  ASSERT_EQ(queGetSong(1, 0, path, title, singer, message, &length, &key, &type, &added, uid, note), 0);
  EXPECT_EQ(n(plat::u16view(singer)), "Ann");
  EXPECT_EQ(n(plat::u16view(message)), "msg");
  EXPECT_EQ(n(plat::u16view(uid)), "u1");
  EXPECT_EQ(n(plat::u16view(note)), "nt");
  EXPECT_EQ(length, 200);
  EXPECT_EQ(key, 2);
  EXPECT_EQ(type, zel::kFileMp3);
  EXPECT_EQ(added, 1650000000);
  // A message longer than the output is cut to fit it.
  q.editSong(1, 0, {}, {}, QueueStore::MessageEdit::Replace, std::u16string(5000, u'm'), 0, 0);
  // Outputs passed as null are skipped. The 5000 units are cut to one less than the buffer holds,
  // which leaves room for the closing zero.
  ASSERT_EQ(queGetSong(1, 0, nullptr, nullptr, nullptr, message, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr), 0);
  EXPECT_EQ(plat::u16nlen(message, kZelQueueMessageUnits), size_t(kZelQueueMessageUnits - 1));
  // A uid that is empty leaves the caller's buffer alone.
  q.addSong(1, song("b.mp3"), u"Ann", {}, 0, 0, -1, {}, {});
  uid[0] = u'x';
  queGetSong(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, uid, nullptr);
  EXPECT_EQ(uid[0], u'x');
  EXPECT_EQ(queGetSong(1, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr), -1);
  EXPECT_EQ(queSetFlags(1, 0, 0xFF), 0);
  // Of 0xFF only the lowest three bits are kept, giving 7.
  EXPECT_EQ(queGetFlags(1, 0), 7) << "the marked-singer bit is not the program's to set";
  EXPECT_EQ(queSetTrigger(1, 0, 0x163), 0);
  // Only the low byte is kept: 0x163 becomes 0x63, which is 99.
  EXPECT_EQ(queGetTrigger(1, 0), 99);
  EXPECT_EQ(queGetTrigger(1, 9), -1);
}

TEST_F(QueueTest, PlaylistPanelLines) {
  zel::QueueEntry e;
  // describe() works from the entry and its arguments alone, so this entry is never put into a
  // list.
  e.path = u"/m/a.mp3";
  e.raw.length = 100;
  using P = zel::PlaylistInfo;
  struct Row {
    uint8_t flags;
    int8_t trigger;
    bool playing, last;
    const char16_t* second;
    uint32_t firstColour, secondColour;
  } rows[] = {
      {zel::kQueueStopAfter, 0, true, false, u"STOPPING AFTER PLAYING TRACK", P::kText, P::kStop},
      {zel::kQueueSkip, 0, false, false, u"SKIPPING SELECTED TRACK", P::kGrey, P::kGrey},
      {0, 99, false, false, u"TRIGGERING External App After SELECTED Track", P::kText, P::kOutsideApp},
      {0, 3, true, false, u"TRIGGERING Player 3 After PLAYING Track", P::kText, P::kLine},
      {0, 0, true, true, u"PLAYING is Last Track in Playlist", P::kText, P::kText},
      {zel::kQueueMissing, 0, false, false, u"Continuing Playback After SELECTED Track", P::kGrey, P::kGrey},
  };
  // Skipped and missing entries turn both lines grey, while a stop or a trigger colours only the
  // second. The wording follows whether the entry is playing or merely selected.
  for (const Row& r : rows) {
    e.raw.flags = r.flags;
    e.raw.trigger = r.trigger;
    P::Lines l = P::describe(e, r.playing, r.last, {});
    EXPECT_EQ(l.first, u"Filename: /m/a.mp3");
    EXPECT_EQ(l.second, r.second);
    EXPECT_EQ(l.firstColour, r.firstColour);
    EXPECT_EQ(l.secondColour, r.secondColour);
  }
  // A text passed in replaces the file name line.
  EXPECT_EQ(P::describe(e, true, false, u"3 Files Selected").first, u"3 Files Selected");

  // Without a playing entry the panel is only black.
  add(2, song("a.mp3"));
  // Index -1 names no entry although the playlist holds one, so the given text must not be drawn
  // either.
  ASSERT_EQ(queShowPlaylistInfo(-1, 77, 40, 20, "text"), 0);
  plat::Surface shown = zel::TargetCanvas::copyOf(77);
  ASSERT_EQ(shown.width(), 40);
  ASSERT_EQ(shown.height(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(shown.rgbAt(x, y), 0u);
  // The picture is kept under its target number outside the fixture, so it is dropped here.
  zel::TargetCanvas::forget(77);
}

}  // namespace
