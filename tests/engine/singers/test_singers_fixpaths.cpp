// The path repair: the relocation rule, a tree moved to another mount point, songs measured
// again, songs reported and removed, progress events, the one-singer request, a cancel that
// returns within its bound even when the thread hangs, and the UI thread changing the store
// while the thread runs.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/singers/pathrelocator.h"
#include "engine/singers/singerfile.h"
#include "tests/engine/lists/test_lists_fixture.h"

using namespace liststest;
using zel::FixPaths;
using zel::PathRelocator;

namespace {

// Five of the eight entries survive: the proc, tmpfs and squashfs ones drop out, while the nfs4
// share stays beside the local disks.
TEST(PathRelocation, MountPointsFromMountinfo) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 0:20 / /run rw shared:5 - tmpfs tmpfs rw\n"
      "25 24 8:17 / /run/media/ann/MUSIC\\040DISK rw shared:9 - vfat /dev/sdb1 rw\n"
      "26 22 8:33 / /mnt/karaoke rw - ext4 /dev/sdc1 rw\n"
      "27 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
      "28 22 0:40 / /srv/nas rw - nfs4 nas:/music rw\n"
      "29 22 8:49 / /media/ann/KARAOKE/ rw - exfat /dev/sdd1 rw\n";
  // The order is sorted, not that of the text. The octal escape \040 has become a space, and the
  // slash after KARAOKE is gone.
  EXPECT_EQ(PathRelocator::mountRoots(text),
            (std::vector<std::u16string>{u"/", u"/media/ann/KARAOKE", u"/mnt/karaoke",
                                         u"/run/media/ann/MUSIC DISK", u"/srv/nas"}));
}

// The candidates are the tails of the lost path, longest first, each looked for below the roots.
// The same three files serve all the cases, so another file added here could change which tail
// matches.
TEST(PathRelocation, LongestRestFirstBelowEachRoot) {
  zeltest::TempDir a, b;
  auto make = [](const std::string& p) {
    plat::makeDirectories(plat::parentPath(p));
    zeltest::writeFile(p, "x");
  };
  make(b.file("Karaoke/Pop/song.zip"));
  make(a.file("Pop/song.zip"));
  make(a.file("song.zip"));
  // The slash added to b has to disappear here, or the results built on that root would not equal
  // the plain b.file paths expected below.
  std::vector<std::u16string> roots = PathRelocator::normaliseRoots({w(a.path()), w(b.path() + "/")});
  // The disk that held Karaoke/ now mounts at b.
  EXPECT_EQ(PathRelocator::relocate(u"/media/ann/OLD/Karaoke/Pop/song.zip", roots),
            w(b.file("Karaoke/Pop/song.zip")));
  // Only the folder below the tree matches at a: the longer rest wins.
  EXPECT_EQ(PathRelocator::relocate(u"/gone/Other/Pop/song.zip", roots), w(a.file("Pop/song.zip")));
  // The song's own folder always goes with its name: a bare "song.zip" elsewhere is another song.
  EXPECT_EQ(PathRelocator::relocate(u"/gone/song.zip", roots), std::nullopt);
  // The shortest tail tried is Other/song.zip, which neither root has. The song.zip directly in a
  // must not be returned for it.
  EXPECT_EQ(PathRelocator::relocate(u"/gone/Other/song.zip", roots), std::nullopt);
  // What the caller does not accept is passed over for the next candidate.
  std::vector<std::u16string> offered;
  // The empty third argument is the cancel check, and the fourth decides on each candidate.
  // Refusing Karaoke/Pop/song.zip at b makes the search go on to the shorter tail Pop/song.zip,
  // which exists at a.
  EXPECT_EQ(PathRelocator::relocate(u"/x/Karaoke/Pop/song.zip", roots, {},
                                    [&](const std::u16string& c) {
                                      offered.push_back(c);
                                      return c != w(b.file("Karaoke/Pop/song.zip"));
                                    }),
            w(a.file("Pop/song.zip")));
  // Tails without a file, such as x/Karaoke/Pop/song.zip, are not offered, and neither is the bare
  // song.zip in a.
  EXPECT_EQ(offered, (std::vector<std::u16string>{w(b.file("Karaoke/Pop/song.zip")),
                                                  w(a.file("Pop/song.zip"))}));
  // A path written on another system is looked for the same way.
  EXPECT_EQ(PathRelocator::relocate(u"E:/Karaoke/Pop/song.zip", roots),
            w(b.file("Karaoke/Pop/song.zip")));
  EXPECT_EQ(PathRelocator::relocate(u"/gone/none.zip", roots), std::nullopt);
  // The path itself comes first; a cancel stops between two tries.
  EXPECT_EQ(PathRelocator::relocate(w(a.file("song.zip")), roots), w(a.file("song.zip")));
  // The same path was found at b above, so the empty result comes from the cancel and not from a
  // missing file.
  EXPECT_EQ(PathRelocator::relocate(u"/media/ann/OLD/Karaoke/Pop/song.zip", roots, [] { return true; }),
            std::nullopt);
}

// Two temporary folders play the disk a tree leaves and the disk it arrives on, and a third
// receives the report. Tests start a repair through the public calls and then read the counters it
// left in the request, the store and the window's events.
class FixPathsTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // The search covers these two folders instead of the machine's own mount points, so the
    // outcome does not depend on where the test runs.
    FixPaths::global().setRootsForTesting([this] {
      return std::vector<std::u16string>{w(oldDisk.path()), w(newDisk.path())};
    });
    FixPaths::global().setReportFolderForTesting(docs.path());
  }
  // The length is registered under the bare file name. It therefore still applies after the file
  // is moved to another folder, but two files of the same name share one length and the later call
  // sets it.
  std::u16string onDisk(zeltest::TempDir& disk, const std::string& rel, int32_t seconds = 200) {
    std::string p = disk.file(rel);
    plat::makeDirectories(plat::parentPath(p));
    zeltest::writeFile(p, "song");
    std::lock_guard lk(lengths().m);
    lengths().byName[plat::fileName(p)] = seconds;
    return w(p);
  }
  // Runs a repair to its end; the events it sent.
  std::vector<zeltest::RecordingWindow::Received> repair(int32_t singer, bool remove) {
    // A fresh request clears the counters of an earlier run, so the checks after a second repair
    // see that run's numbers alone.
    request = FixPathsRequest{};
    request.window = window.handle();
    request.singer = singer;
    request.reportAndRemove = remove ? 1 : 0;
    // Messages still queued from earlier calls are taken in first. Otherwise they would land after
    // the mark and be counted as events of this run.
    window.pump();
    size_t before = window.count();
    EXPECT_EQ(sngFixPaths(&request), 0);
    EXPECT_TRUE(window.pumpUntil([&] { return finished(before); }));
    // The closing event does not prove that the thread has ended, so the join comes before the
    // caller reads the store or starts another repair.
    EXPECT_TRUE(FixPaths::global().joinForTesting(std::chrono::seconds(5)));
    auto all = window.received();
    return std::vector<zeltest::RecordingWindow::Received>(all.begin() + static_cast<long>(before),
                                                           all.end());
  }
  // A run ends with wParam 0 and lParam 1. Looking from an index onwards keeps the closing event
  // of an earlier run from ending the wait at once.
  bool finished(size_t from) {
    auto all = window.received();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].msg == ZM_FIXPATHS_PROGRESS && all[i].wParam == 0 && all[i].lParam == 1) return true;
    return false;
  }
  // The result is sorted, so tests compare which paths a singer has and not the order of the
  // songs.
  std::vector<std::u16string> paths(int singer) {
    std::vector<std::u16string> out;
    int n = s.loadSingerSongs(singer, true);
    for (int i = 0; i < n; ++i) {
      zel::SingerStore::SongOut o;
      s.getSong(singer, i, &o, false);
      out.push_back(o.path);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The request is plain memory that the repair thread writes, so its counters are read with an
  // atomic load.
  int32_t field(int32_t& f) { return std::atomic_ref<int32_t>(f).load(); }

  // The request is a member because the thread goes on using it through the pointer after
  // sngFixPaths has returned, so it must outlive the call that started the run.
  FixPathsRequest request{};
  zeltest::TempDir oldDisk, newDisk, docs;
};

TEST_F(FixPathsTest, ATreeMovedToAnotherMountPointIsFoundAgain) {
  int ann = s.addSinger(u"Ann");
  std::u16string x = onDisk(oldDisk, "Karaoke/Pop/x.mp3");
  std::u16string y = onDisk(oldDisk, "Karaoke/y.zip");
  std::u16string stays = onDisk(newDisk, "Other/stays.mp3");
  s.addSong(ann, -1, x, 0);
  s.addSong(ann, -1, y, 0);
  s.addSong(ann, -1, stays, 0);
  // rename does not work across file systems, so both temporary folders have to be on the same
  // one. This holds for the other tests that move a tree as well.
  ASSERT_EQ(std::rename(oldDisk.file("Karaoke").c_str(), newDisk.file("Karaoke").c_str()), 0);

  auto events = repair(-1, false);
  EXPECT_EQ(paths(ann), (std::vector<std::u16string>{w(newDisk.file("Karaoke/Pop/x.mp3")),
                                                     w(newDisk.file("Karaoke/y.zip")), stays}));
  EXPECT_EQ(field(request.singersToDo), 1);
  EXPECT_EQ(field(request.currentSinger), 1);
  EXPECT_EQ(field(request.songs), 3);
  EXPECT_EQ(field(request.songsDone), 3);
  // Only x and y count as missing. The song that stayed is among the three done but needed no
  // search.
  EXPECT_EQ(field(request.missingChecked), 2);
  EXPECT_EQ(field(request.found), 2);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().msg, ZM_FIXPATHS_PROGRESS);
  EXPECT_EQ(events.front().lParam, 8) << "the name's byte length with its NUL";
  // The name travels as little-endian UTF-16: three letters and the NUL make 4 units, or 8 bytes.
  // The explicit length keeps the string from ending at the first zero byte.
  EXPECT_EQ(events.front().payload, std::string("A\0n\0n\0\0\0", 8));
  // The last two events are told apart by lParam alone, 0 and then 1, and only the second one
  // counts as the end.
  EXPECT_EQ(events[events.size() - 2].lParam, 0);
  EXPECT_EQ(events.back().lParam, 1);
  // Readers are refused during a repair, so a 0 for each song shows that the store is open again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sngGetSong(ann, i, nullptr, nullptr, nullptr, nullptr), 0);
  // The store was saved: a new load finds the songs where they are now.
  s.load({});
  EXPECT_EQ(paths(0).front(), w(newDisk.file("Karaoke/Pop/x.mp3")));
  EXPECT_FALSE(s.fixing());
}

TEST_F(FixPathsTest, ASongIsNeverTakenForAnotherOfTheSameName) {
  int ann = s.addSinger(u"Ann");
  // Every disc has its Track01: only the one in a folder of the song's name, as long as the
  // song the singer sang, is that song.
  std::u16string track = onDisk(oldDisk, "old/Disc7/Track01.mp3", 200);
  std::u16string other = onDisk(oldDisk, "old/Disc9/Other.mp3", 200);
  s.addSong(ann, -1, track, 0);
  s.addSong(ann, -1, other, 0);
  // This file has the right name and the right length of 200 s but lies in music instead of Disc7,
  // so the folder alone rules it out.
  onDisk(newDisk, "music/Track01.mp3", 200);
  // Here the folder and the name do match, as Disc9/Other.mp3, so only the length can rule the
  // file out: 150 s against the stored 200 s.
  ASSERT_EQ(std::rename(oldDisk.file("old/Disc9").c_str(), newDisk.file("Disc9").c_str()), 0);
  plat::removeFile(n(track));
  // The moved disc's song now measures 150 s: a file that merely has its name and folder.
  {
    std::lock_guard lk(lengths().m);
    lengths().byName["Other.mp3"] = 150;
  }
  repair(-1, true);
  EXPECT_EQ(field(request.missingChecked), 2);
  EXPECT_EQ(field(request.found), 0);
  EXPECT_EQ(s.songCount(ann), 0) << "both were reported and removed, neither re-pointed";

  // Within a second of the stored length it is the same song.
  int bob = s.addSinger(u"Bob");
  std::u16string again = onDisk(oldDisk, "old/Disc5/Again.mp3", 200);
  s.addSong(bob, -1, again, 0);
  ASSERT_EQ(std::rename(oldDisk.file("old/Disc5").c_str(), newDisk.file("Disc5").c_str()), 0);
  {
    // The difference is 1 s, from 200 to 201, which is still accepted.
    std::lock_guard lk(lengths().m);
    lengths().byName["Again.mp3"] = 201;
  }
  repair(bob, false);
  EXPECT_EQ(field(request.found), 1);
  EXPECT_EQ(paths(bob), (std::vector<std::u16string>{w(newDisk.file("Disc5/Again.mp3"))}));
  // The return value is the stored length, so the repair saved the new measurement along with the
  // new path.
  EXPECT_EQ(s.lastPerformed(bob, 0, nullptr, nullptr, nullptr), 201);
}

TEST_F(FixPathsTest, SongsAreMeasuredAgainReportedAndRemoved) {
  int ann = s.addSinger(u"Ann");
  int bob = s.addSinger(u"Bob");
  std::u16string here = onDisk(newDisk, "here.mp3", 150);
  std::u16string gone = onDisk(oldDisk, "gone.mp3");
  s.addSong(ann, -1, gone, 0);
  s.addSong(bob, -1, here, 0);
  // Bob's song exists but its stored length is 0: it is measured again where it is.
  zel::SingerSong song;
  song.path = here;
  song.raw.length = 0;
  song.raw.type = zel::kFileMp3;
  auto bytes = zel::SingerFile::serializeSongs({song});
  // The file is written behind the store's back and takes effect with the load that follows.
  // Adding the song in the usual way had already measured it at 150 s.
  zeltest::writeFile(data.file("Profiles/Bob.dat"), std::string(bytes.begin(), bytes.end()));
  s.load({});
  plat::removeFile(n(gone));

  repair(-1, false);
  // A stored length of 0 counts as missing even though the file exists, so Bob's song is checked
  // as well as Ann's lost one, and his is the one found.
  EXPECT_EQ(field(request.missingChecked), 2);
  EXPECT_EQ(field(request.found), 1);
  EXPECT_EQ(s.lastPerformed(bob, 0, nullptr, nullptr, nullptr), 150);
  EXPECT_EQ(s.songCount(ann), 1) << "without the flag an unfound song is only counted";
  EXPECT_FALSE(plat::fileExists(docs.file(FixPaths::kReportName)));

  repair(ann, true);
  EXPECT_EQ(field(request.singersToDo), 1);
  // This counts the singers of the run from 1 and is not an index into the store.
  EXPECT_EQ(field(request.currentSinger), 1);
  EXPECT_EQ(s.songCount(ann), 0);
  // Each report line holds the singer's name, a tab, the old path and a CR LF.
  EXPECT_EQ(zeltest::readFile(docs.file(FixPaths::kReportName)), "Ann\t" + n(gone) + "\r\n");
  s.load({});
  EXPECT_EQ(s.songCount(0), 0) << "the removal was saved";
}

TEST_F(FixPathsTest, OneSingerOfMany) {
  s.addSinger(u"Ann");
  int bob = s.addSinger(u"Bob");
  s.addSong(bob, -1, onDisk(oldDisk, "Kar/b.mp3"), 0);
  s.addSong(0, -1, onDisk(oldDisk, "Kar/a.mp3"), 0);
  ASSERT_EQ(std::rename(oldDisk.file("Kar").c_str(), newDisk.file("Kar").c_str()), 0);
  auto events = repair(bob, false);
  EXPECT_EQ(field(request.singersToDo), 1);
  EXPECT_EQ(field(request.currentSinger), 1);
  EXPECT_EQ(paths(bob), (std::vector<std::u16string>{w(newDisk.file("Kar/b.mp3"))}));
  // Ann's file moved in the same rename and could have been found, so her unchanged path shows
  // that the repair left other singers alone.
  EXPECT_EQ(paths(0), (std::vector<std::u16string>{w(oldDisk.file("Kar/a.mp3"))}));
  size_t names = std::count_if(events.begin(), events.end(),
                               [](auto& e) { return !e.payload.empty(); });
  // Only events that announce a singer carry a payload, so one name means one singer was visited.
  EXPECT_EQ(names, 1u);
}

TEST_F(FixPathsTest, CancelStopsBetweenSongsAndKeepsWhatWasDone) {
  int ann = s.addSinger(u"Ann");
  for (int i = 0; i < 30; ++i) s.addSong(ann, -1, onDisk(oldDisk, "g" + std::to_string(i) + ".mp3"), 0);
  // With the files gone from both disks no search can succeed, so every song the thread finishes
  // is removed and the number left shows how far it got.
  for (int i = 0; i < 30; ++i) plat::removeFile(oldDisk.file("g" + std::to_string(i) + ".mp3"));
  // The fifth song waits until the cancel has been asked for.
  std::atomic<int> seen{0};
  // The hook runs before each song is handled. Holding the fifth keeps the repair running for the
  // checks below, and the wait ends by itself once the cancel is requested.
  FixPaths::global().setBeforeSongForTesting([&] {
    if (++seen >= 5)
      while (!FixPaths::global().cancelRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  request = FixPathsRequest{};
  request.window = window.handle();
  request.singer = -1;
  request.reportAndRemove = 1;
  ASSERT_EQ(sngFixPaths(&request), 0);
  EXPECT_EQ(sngFixPaths(&request), -1) << "one repair at a time";
  while (seen.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(sngGetSinger(ann, nullptr, nullptr, 0), -1) << "readers wait while it runs";
  ASSERT_EQ(sngFixPathsCancel(), 0);
  EXPECT_FALSE(FixPaths::global().running());
  int left = s.songCount(ann);
  // Songs one to four were finished, and the fifth was let go only after the cancel, so it stays:
  // 30 - 4 = 26.
  EXPECT_EQ(left, 26) << "four songs were removed before the cancel, none after it";
  s.load({});
  EXPECT_EQ(s.songCount(0), left) << "the songs removed before the cancel stay removed";
  EXPECT_EQ(sngFixPathsCancel(), 0) << "nothing runs: at once";
}

TEST_F(FixPathsTest, CancelReturnsWithinItsBoundWhenTheThreadHangs) {
  int ann = s.addSinger(u"Ann");
  s.addSong(ann, -1, onDisk(oldDisk, "a.mp3"), 0);
  s.addSong(ann, -1, onDisk(oldDisk, "b.mp3"), 0);
  plat::removeFile(oldDisk.file("a.mp3"));
  plat::removeFile(oldDisk.file("b.mp3"));
  std::atomic<bool> release{false}, entered{false};
  // Unlike the hook in the test before, this one ignores the cancel and waits for the release
  // flag, so the thread cannot stop in time.
  FixPaths::global().setBeforeSongForTesting([&] {
    entered = true;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  FixPaths::global().setCancelBoundForTesting(std::chrono::milliseconds(100));
  // The request is on the heap so that it can be deleted while the thread is still alive. A later
  // write by the thread would then hit freed memory.
  auto* owned = new FixPathsRequest{};
  owned->window = window.handle();
  owned->singer = -1;
  ASSERT_EQ(sngFixPaths(owned), 0);
  while (!entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto t0 = std::chrono::steady_clock::now();
  // The cancel reports success although the thread is still held in the hook.
  ASSERT_EQ(sngFixPathsCancel(), 0);
  // The limit is far above the 100 ms bound, so a slow machine does not fail the test, yet a wait
  // for the thread itself would.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // The program may drop its request now: the thread writes it no more.
  delete owned;
  // The hook holds references to the two local flags, so the thread has to be released and joined
  // before this function returns.
  release = true;
  EXPECT_TRUE(FixPaths::global().joinForTesting(std::chrono::seconds(5)));
  EXPECT_FALSE(s.fixing());
}

TEST_F(FixPathsTest, TheStoreStaysUsableWhileTheThreadRuns) {
  int ann = s.addSinger(u"Ann");
  for (int i = 0; i < 40; ++i) s.addSong(ann, -1, onDisk(oldDisk, "Kar/s" + std::to_string(i) + ".mp3"), 0);
  ASSERT_EQ(std::rename(oldDisk.file("Kar").c_str(), newDisk.file("Kar").c_str()), 0);
  // At 300 microseconds a song the 40 songs take at least 12 ms, which gives the changes below
  // time to overlap with the repair.
  FixPaths::global().setBeforeSongForTesting(
      [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); });
  request = FixPathsRequest{};
  request.window = window.handle();
  request.singer = -1;
  ASSERT_EQ(sngFixPaths(&request), 0);
  // Meanwhile the show goes on: performances, new singers, new songs.
  std::u16string hit = song("hit.mp3");
  // The names and the song repeat on purpose: Carl gets the same path 20 times, and i % 3 yields
  // just Dora0, Dora1 and Dora2.
  for (int i = 0; i < 20; ++i) {
    s.updateSingerSong(u"Carl", hit, 1, true);
    s.addSinger(u"Dora" + plat::utf8ToUtf16(std::to_string(i % 3)));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(window.pumpUntil([&] { return finished(0); }));
  ASSERT_TRUE(FixPaths::global().joinForTesting(std::chrono::seconds(5)));
  // Ann is looked up by name again, because singers added meanwhile may have changed her index.
  int a = s.singerId(u"Ann");
  ASSERT_GE(a, 0);
  EXPECT_EQ(s.songCount(a), 40);
  EXPECT_EQ(field(request.found), 40);
  int c = s.singerId(u"Carl");
  ASSERT_GE(c, 0);
  EXPECT_EQ(s.songCount(c), 1);
  // Ann, Carl and the three Doras make five, so neither the repeated calls nor the repair created
  // a duplicate.
  EXPECT_EQ(s.singerCount(), 5);
}

}  // namespace
