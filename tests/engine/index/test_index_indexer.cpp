#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "engine/core/messages.h"
#include "engine/index/folderpresence.h"
#include "engine/index/indexreport.h"
#include "engine/index/keepalive.h"
#include "engine/index/rowtags.h"
#include "engine/index/songnames.h"
#include "engine/index/songrowwriter.h"
#include "tests/engine/index/test_index_fixture.h"

using indextest::fake;
using indextest::IndexTest;
using indextest::notices;
using indextest::recordNotice;
using indextest::tagsOf;

namespace {

// Sets access and modification time alike. The modification time is what decides whether a later
// run reads the file again.
void setMtime(const std::string& path, time_t t) {
  utimbuf b{t, t};
  ASSERT_EQ(::utime(path.c_str(), &b), 0);
}

// Polls each millisecond and gives up with false after the limit, so a run that never gets there
// fails the test and does not hang it. The condition is checked before the clock, so it gets at
// least one try even with a limit of zero.
template <class F>
bool waitFor(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}


}  // namespace

TEST_F(IndexTest, IndexesAGeneratedTreeInTwoStages) {
  zeltest::RecordingWindow window;
  zel::setMessageWindow(window.handle());
  std::string mp3 = song("Karaoke/SC8125-05 - Artist - Title.mp3");
  // The .cdg of the same name turns the .mp3 into type 3 and gets no row itself.
  song("Karaoke/SC8125-05 - Artist - Title.cdg");
  std::string zip = song("Karaoke/Zips/CB40103 - Abba - Waterloo.Zip");
  song("Karaoke/Zips/Other - Pack.7z");
  song("Karaoke/Zips/Third - Pack.KZ");
  std::string upper = song("Music/Queen - Bohemian Rhapsody.MP3");
  std::string caseA = song("Music/Same - Name.mp3"), caseB = song("Music/same - name.mp3");
  song("Videos/Clip - One.mkv");
  song("Videos/Clip - Two.MP4");
  song("Videos/Clip - Three.ts");
  std::string tagged = song("Music/07 - Dupe - Track.mp3");
  fake().tags["07 - Dupe - Track.mp3"] =
      tagsOf("Sinatra, Frank", "Mighty Waltz", "Nothing Else", "Swing", 2001, 9);
  std::string http = song("Music/Web - Tagged.mp3");
  fake().tags["Web - Tagged.mp3"] = tagsOf("http://spam.example", "Real Title", "https://x", "Pop");
  // Left out: small files, other extensions, short names, no extension, pipes, dates before 1970.
  song("Music/Tiny - Song.mp3", 4095);
  // Neither this file nor the ones around it may add to the 13 rows below. The 4095-byte song
  // above is one byte shorter than the 4096 that song() makes by default.
  song("Music/Notes - List.txt");
  song("Music/a.ts");
  song("Music/NoExtension");
  std::string pre1970 = song("Music/Old - Date.mp3");
  setMtime(pre1970, -100);
  ASSERT_EQ(::mkfifo(dir("Music/Pipe - Song.mp3").c_str(), 0600), 0);
  // A folder link that loops is not followed; a linked file is indexed.
  ASSERT_EQ(::symlink(dir("Music").c_str(), dir("Music/Loop").c_str()), 0);
  ASSERT_EQ(::symlink(upper.c_str(), dir("Music/Linked - Song.mp3").c_str()), 0);

  setSearchFolders({music.path()});
  indexAll();
  // One .mp3 with its .cdg, three archives, the Queen song, two names that differ only in case,
  // three videos, the two tagged songs and the linked file: 1 + 3 + 1 + 2 + 3 + 2 + 1 = 13.
  EXPECT_EQ(rows(), 13);
  EXPECT_EQ(column(mp3, "ftype"), "3");
  // The dash inside the disc id has no blanks around it, so it does not split the name; " - "
  // does.
  EXPECT_EQ(column(mp3, "discid"), "SC8125-05");
  EXPECT_EQ(column(zip, "ftype"), "4");
  EXPECT_EQ(column(upper, "ftype"), "2");
  EXPECT_EQ(column(caseA, "id") != column(caseB, "id"), true);
  EXPECT_EQ(column(dir("Music/Linked - Song.mp3"), "ftype"), "2");
  EXPECT_EQ(column(pre1970, "id"), "<none>");
  EXPECT_EQ(get_pending_count(), 0);
  EXPECT_EQ(zel::ald(status.fileCount), 13);
  // Karaoke is the .mp3 with its .cdg and the three archives, whose endings are matched in any
  // case.
  EXPECT_EQ(zel::ald(status.karaokeCount), 4);
  EXPECT_EQ(zel::ald(status.videoCount), 3);
  EXPECT_EQ(zel::ald(status.active), 0);
  EXPECT_EQ(zel::ald(status.mode), 0);

  // Stage 2: lengths, tag names (reordered) and tag words the names do not hold.
  EXPECT_EQ(column(tagged, "len"), "200");
  EXPECT_EQ(column(tagged, "artist"), "Frank Sinatra");
  EXPECT_EQ(column(tagged, "title"), "Mighty Waltz");
  // The tag's track number wins over the 07 at the front of the file name.
  EXPECT_EQ(column(tagged, "track"), "9");
  // The order is genre, year, title, artist, album. The artist's words keep the order of the tag,
  // "sinatra frank", although the artist column was turned round.
  EXPECT_EQ(column(tagged, "kw_xtra"), "swing 2001 mighty waltz sinatra frank nothing else");
  // The web addresses in artist and album add no words, which leaves genre and title.
  EXPECT_EQ(column(http, "kw_xtra"), "pop real title");
  EXPECT_EQ(column(http, "artist"), "http://spam.example");  // the name stays, it is no keyword
  // Empty and not "<null>": the file was read and had nothing to add, whereas NULL would mean that
  // it is still waiting.
  EXPECT_EQ(column(upper, "kw_xtra"), "");

  // Stage 2 began with a notice and the run's end was posted.
  window.pumpUntil([&] { return window.count() >= 2; }, std::chrono::seconds(5));
  int statusMessages = 0;
  for (const auto& m : window.received()) statusMessages += m.msg == ZM_INDEX_STATUS;
  EXPECT_EQ(statusMessages, 2);
  // The window is local to this test, so the engine must let go of its handle before it is
  // destroyed.
  zel::setMessageWindow(0);
}

TEST_F(IndexTest, ARerunChangesOnlyWhatChanged) {
  std::string keep = song("A/Keep - This.mp3");
  std::string touch = song("A/Touch - This.mp3");
  std::string gone = song("A/Sub/Gone - Soon.mp3");
  setSearchFolders({music.path()});
  indexAll();
  ASSERT_EQ(rows(), 3);
  std::string keepId = column(keep, "id"), touchId = column(touch, "id");
  // Reset between the runs, so that the count below is that of the second run alone.
  fake().reads = 0;

  setMtime(touch, 2000000000);
  ASSERT_TRUE(plat::removeFile(gone));
  std::string added = song("A/New - Song.mp3");
  indexAll();
  // One file removed and one added leave the count at 3; the ids and names checked next show which
  // rows they are.
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(column(keep, "id"), keepId);
  EXPECT_EQ(column(touch, "id"), touchId);
  EXPECT_EQ(column(touch, "mtime"), "2000000000");
  EXPECT_EQ(column(gone, "id"), "<none>");  // gone from a subfolder: the full run's sweep
  EXPECT_NE(column(added, "id"), "<none>");
  EXPECT_EQ(fake().reads.load(), 2);  // only the touched file and the new one were opened

  // A date past 2038 is a date like any other.
  setMtime(keep, static_cast<time_t>(4102444800));  // 2100-01-01
  // 4102444800 is beyond 2147483647, the largest signed 32-bit value, so the date must pass
  // through 64 bits on its way into the row.
  indexAll();
  EXPECT_EQ(column(keep, "mtime"), "4102444800");
}

TEST_F(IndexTest, AFolderInsideAnotherIsScannedOnce) {
  song("Music/Pop/One - Song.mp3");
  song("Music/Two - Song.mp3");
  song("Music2/Three - Song.mp3");
  // The list holds a folder inside another and one folder twice. "Music2" begins with the text
  // "Music" but lies beside it, so a plain prefix test would wrongly drop it.
  setSearchFolders({dir("Music"), dir("Music/Pop"), dir("Music2"), dir("Music")});
  fake().classifies = 0;
  indexAll();
  EXPECT_EQ(rows(), 3);
  // The row count alone could not show a double scan, since a second pass meets the UNIQUE path
  // and file name and adds no row. The number of classifications does show it.
  EXPECT_EQ(fake().classifies.load(), 3);
}

TEST_F(IndexTest, AMissingDiskKeepsEveryRowOfEveryFolder) {
  song("Here/Stays - Here.mp3");
  std::string stale = song("Here/Old/Stale - Song.mp3");
  song("Disk/Away/Songs/Away - Song.mp3");
  song("Mount/Point/Song - There.mp3");
  song("Mounted/Empty/Song - Here.mp3");
  setSearchFolders({dir("Here"), dir("Disk/Away"), dir("Mount/Point"), dir("Mounted/Empty")});
  indexAll();
  ASSERT_EQ(rows(), 5);

  // "Disk/Away" is gone with its disk; "Mount/Point" is a mount point the system knows of with
  // nothing mounted on it; on "Mounted/Empty" a disk is mounted that holds nothing. No row may go.
  ASSERT_EQ(zeltest::run("rm -rf '" + dir("Disk/Away") + "' '" + dir("Mount/Point") + "'/* '" +
                         dir("Mounted/Empty") + "'/*"),
            0);
  // The first text has the form of /etc/fstab, the second that of /proc/self/mountinfo.
  // "Mount/Point" is only in the first, so it is known but not mounted; "Mounted/Empty" is only in
  // the second, so it is mounted, and it holds nothing.
  zel::FolderPresence::setTablesForTesting(
      "# the system's mount points\n/dev/sdb1 " + dir("Mount/Point") + " ext4 defaults 0 2\n"
      "UUID=0 none swap sw 0 0\n",
      "36 22 8:17 / " + dir("Mounted/Empty") + " rw,relatime shared:9 - ext4 /dev/sdc1 rw\n");
  EXPECT_FALSE(zel::FolderPresence::present(dir("Mount/Point")));
  EXPECT_FALSE(zel::FolderPresence::present(dir("Mounted/Empty")));
  EXPECT_FALSE(zel::FolderPresence::present(dir("Disk/Away")));
  EXPECT_TRUE(zel::FolderPresence::present(dir("Here")));
  // This file is really gone, and its own search folder is there.
  ASSERT_TRUE(plat::removeFile(stale));
  indexAll();
  // Even the stale row stays: one absent folder holds back the sweep for the whole index, not just
  // for the rows below it.
  EXPECT_EQ(rows(), 5);

  // A disk mounted there again with songs on it is there.
  song("Mounted/Empty/Back - Again.mp3");
  EXPECT_TRUE(zel::FolderPresence::present(dir("Mounted/Empty")));

  // With every disk back, the sweep removes what is gone.
  setSearchFolders({dir("Here")});
  // With only "Here" in the list nothing is absent and the sweep runs. It takes the stale row and
  // also those of folders no longer listed, so 5 rows become 1.
  indexAll();
  EXPECT_EQ(column(stale, "id"), "<none>");
  EXPECT_EQ(rows(), 1);
}

TEST_F(IndexTest, AnEmptySearchFolderIsNoMissingDisk) {
  std::string keep = song("Music/Keep - This.mp3");
  std::string gone = song("Music/Sub/Gone - Soon.mp3");
  setSearchFolders({dir("Music")});
  indexAll();
  ASSERT_EQ(rows(), 2);
  ASSERT_TRUE(plat::removeFile(gone));
  // Exists, holds nothing and is in neither mount table, so it counts as present and the sweep
  // goes ahead. An empty folder holds the sweep back only where a disk is expected.
  ASSERT_TRUE(plat::makeDirectories(dir("Empty")));
  setSearchFolders({dir("Music"), dir("Empty")});
  indexAll();
  EXPECT_EQ(column(gone, "id"), "<none>");
  EXPECT_NE(column(keep, "id"), "<none>");
  // The search goes through the full-text index, so this also shows that the removed row took its
  // keywords along.
  EXPECT_EQ(zelFindSong(u"gone ", 100, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(zelFindSong(u"keep ", 100, 0, nullptr, 0, 0), 1);
}

TEST_F(IndexTest, OneFileRunsNeverSweepTheIndex) {
  song("A/One - Song.mp3");
  song("A/Two - Song.mp3");
  std::string flac = song("A/Three - Song.flac");
  std::string dotted = song("Karaoke.zip-collection/Four - Song.mp3");
  setSearchFolders({dir("A"), dir("Karaoke.zip-collection")});
  indexAll();
  ASSERT_EQ(rows(), 4);  // a folder with an archive's extension in its name is a folder

  // One file given where a folder list is expected, in a full run's mode; also files that are
  // gone, with a song's extension or without.
  for (const std::string& one : {flac, dir("A/Gone - Song.mp3"), dir("A/Gone - Song.cdg")}) {
    // Set anew for each file, because mode 0 is the one that sweeps. A single file taken for a
    // folder list would make the other rows look gone.
    zel::ast(status.mode, 0);
    EXPECT_EQ(zelCreateDB(plat::utf8ToUtf16(one).c_str()), 0) << one;
    EXPECT_EQ(rows(), 4) << one;
  }

  // A tag edit re-indexes its file only; other pending rows wait for the next run.
  std::string changed = dir("A/One - Song.mp3");
  setMtime(changed, 1900000000);
  {
    auto l = zel::SongIndex::global().lease();
    // Makes a second row pending by hand, to show that the reindex of one file leaves it alone.
    zel::execSql(l.db(), "UPDATE songs SET len = -1 WHERE raw_file = 'Two - Song.mp3';");
  }
  fake().reads = 0;
  zel::Indexer::global().reindexSongFile(plat::utf8ToUtf16(changed));
  ASSERT_TRUE(zel::Indexer::global().waitForQueuedFiles(std::chrono::seconds(10)));
  // One read for the edited file. The row made pending above is still the only one waiting
  // afterwards.
  EXPECT_EQ(fake().reads.load(), 1);
  EXPECT_EQ(column(changed, "mtime"), "1900000000");
  EXPECT_EQ(column(changed, "len"), "200");
  EXPECT_EQ(get_pending_count(), 1);
  EXPECT_EQ(rows(), 4);
  EXPECT_EQ(zel::ald(status.active), 0);
  EXPECT_EQ(zel::ald(status.mode), 0);
}

TEST_F(IndexTest, AFilesOwnReindexWaitsForARunningRunAndReturnsAtOnce) {
  for (int i = 0; i < 4; ++i) song("S/Song - " + std::to_string(i) + ".mp3");
  std::string tagged = dir("S/Song - 2.mp3");
  setSearchFolders({music.path()});
  indexAll();
  for (int i = 0; i < 3; ++i) song("S/New - " + std::to_string(i) + ".mp3");
  // A full run reads the new files in stage 2 and is held there.
  fake().blockReads = true;
  fake().reads = 0;
  zel::ast(status.mode, 0);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(waitFor([&] { return fake().reads.load() > 0; }));
  ASSERT_EQ(zel::ald(status.active), 2);

  // A tag edit saved meanwhile: the caller's thread only hands the file over.
  setMtime(tagged, 1900000000);
  // The run is blocked until this thread lets it go, so a call that waited for it here would never
  // return. The time limit only has to tell handing over from working.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(zel::Indexer::global().reindexSongFile(plat::utf8ToUtf16(tagged)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  // Gives the queue a moment in which it could wrongly stop the run or start beside it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(zel::ald(status.stopRequest), 0) << "the running run is not asked to stop";
  EXPECT_EQ(zel::ald(status.active), 2);

  fake().blockReads = false;
  // The order matters: the queued file gets its turn only after the run has ended.
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  ASSERT_TRUE(zel::Indexer::global().waitForQueuedFiles(std::chrono::seconds(10)));
  EXPECT_EQ(get_pending_count(), 0) << "the full run read all it had to";
  EXPECT_EQ(column(tagged, "mtime"), "1900000000") << "then the edited file was read again";
  // The run had passed the edited file before its date changed, so it read just the three new
  // ones. The fourth read is the queued file.
  EXPECT_EQ(fake().reads.load(), 3 + 1);
  EXPECT_EQ(zel::ald(status.active), 0);
  EXPECT_EQ(zel::ald(status.mode), 0);
}

TEST_F(IndexTest, ClosingTheIndexEndsTheFilesOwnReindexFirst) {
  for (int i = 0; i < 3; ++i) song("S/Song - " + std::to_string(i) + ".mp3");
  setSearchFolders({music.path()});
  indexAll();

  // A file saved just before the close is read into the index before it closes.
  std::string saved = dir("S/Song - 0.mp3");
  setMtime(saved, 1900000000);
  fake().reads = 0;
  ASSERT_EQ(zel::Indexer::global().reindexSongFile(plat::utf8ToUtf16(saved)), 0);
  // No wait for the queue comes before the close, so the close itself has to let the file finish.
  // The single read and the new mtime after the reopen prove it.
  ASSERT_EQ(sqlCleanup(), 0);
  // With a limit of 0 this only asks whether the queue is empty now.
  EXPECT_TRUE(zel::Indexer::global().waitForQueuedFiles(std::chrono::milliseconds(0)));
  EXPECT_EQ(fake().reads.load(), 1);
  ASSERT_EQ(sqlInitialize(), 0);
  EXPECT_EQ(column(saved, "mtime"), "1900000000");

  // One queued behind a full run that the close stops is dropped with it, and the index still
  // closes: nothing is left to write into it afterwards.
  song("S/New - 0.mp3");
  fake().blockReads = true;
  fake().reads = 0;
  zel::ast(status.mode, 0);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(waitFor([&] { return fake().reads.load() > 0; }));
  std::string waiting = dir("S/Song - 1.mp3");
  setMtime(waiting, 1900000000);
  ASSERT_EQ(zel::Indexer::global().reindexSongFile(plat::utf8ToUtf16(waiting)), 0);
  // The run is let go once the close asks it to stop, when the queue has already ended.
  std::thread release([&] {
    // Keeps the read blocked until the close has asked the run to stop. Released any earlier, the
    // run could end by itself and the queued file would be read after all.
    waitFor([&] { return zel::ald(status.stopRequest) == 2; });
    fake().blockReads = false;
  });
  // The result is kept and checked only after the join. A failed ASSERT returns from the test, and
  // destroying a thread that was not joined ends the process.
  const int32_t closed = sqlCleanup();
  release.join();
  ASSERT_EQ(closed, 0);
  EXPECT_TRUE(zel::Indexer::global().waitForQueuedFiles(std::chrono::milliseconds(0)));
  EXPECT_FALSE(zel::SongIndex::global().isOpen());
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  ASSERT_EQ(sqlInitialize(), 0);
  // The old mtime is still stored, so the dropped file counts as changed in a later full run and
  // nothing is lost.
  EXPECT_NE(column(waiting, "mtime"), "1900000000");
}

TEST_F(IndexTest, StoppingStageOneEndsTheRunWithoutStageTwo) {
  zeltest::RecordingWindow window;
  zel::setMessageWindow(window.handle());
  for (int i = 0; i < 20; ++i) song("S/Song - " + std::to_string(i) + ".mp3");
  setSearchFolders({music.path()});
  // Holds the run at its first classification, which is in stage 1, before any length is read.
  fake().blockClassify = true;
  zel::ast(status.mode, 0);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(waitFor([&] { return fake().classifies.load() > 0; }));
  EXPECT_EQ(zel::ald(status.active), 1);
  // The search is refused while stage 1 writes.
  EXPECT_EQ(zelFindSong(u"song", 100, 0, nullptr, 0, 0), 0);

  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fake().blockClassify = false;
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(zelStopStage2(), 0);
  auto took = std::chrono::steady_clock::now() - t0;
  releaser.join();
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_EQ(zel::ald(status.active), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  EXPECT_EQ(fake().reads.load(), 0);  // stage 2 never began
  // At most the file that was being classified when the stop came may have got its row.
  EXPECT_LE(rows(), 1);
  // The request must be taken back once the run has ended, or the next run would stop as soon as
  // it began.
  EXPECT_EQ(zel::ald(status.stopRequest), 0);
  window.pumpUntil([&] { return window.count() >= 1; }, std::chrono::seconds(5));
  // A stopped run also posts its end, so a window that follows the status is not left waiting.
  ASSERT_GE(window.count(), 1u);
  EXPECT_EQ(window.received()[0].msg, static_cast<uint32_t>(ZM_INDEX_STATUS));
  zel::setMessageWindow(0);
}

TEST_F(IndexTest, StoppingStageTwoLeavesRowsPendingForTheNextRun) {
  for (int i = 0; i < 40; ++i) song("S/Song - " + std::to_string(i) + ".mp3");
  setSearchFolders({music.path()});
  // Slows each read down, so that the stop below comes while some files are read and others are
  // not.
  fake().delayMs = 10;
  zel::ast(status.mode, 0);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(waitFor([&] { return fake().reads.load() >= 3; }));
  EXPECT_EQ(zel::ald(status.active), 2);
  // Searching goes on in stage 2 and finds rows still pending.
  EXPECT_GT(zelFindSong(u"song", 100, 0, nullptr, 0, 0), 20);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(zelStopStage2(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(zel::ald(status.active), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  int32_t pending = get_pending_count();
  // Both bounds matter: some rows are left for the next run, and those already read were kept.
  EXPECT_GT(pending, 0);
  EXPECT_LT(pending, 40);
  // The list of unreadable files belongs to a completed run; a stopped one writes none.
  EXPECT_FALSE(plat::fileExists(docs.file("ZEL Index Log.txt")));

  fake().delayMs = 0;
  // Mode 2 takes up the rows that still have length -1, so the work goes on where it was stopped.
  zel::ast(status.mode, 2);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  EXPECT_EQ(get_pending_count(), 0);
}

TEST_F(IndexTest, ANewRunReplacesARunningOne) {
  for (int i = 0; i < 10; ++i) song("S/Song - " + std::to_string(i) + ".mp3");
  setSearchFolders({music.path()});
  fake().blockReads = true;
  zel::ast(status.mode, 0);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(waitFor([&] { return fake().reads.load() > 0; }));
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fake().blockReads = false;
  });
  // The second run asks the first to stop, waits for it, and then does its whole work.
  EXPECT_EQ(zelCreateDB(plat::utf8ToUtf16(music.path()).c_str()), 0);
  releaser.join();
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  EXPECT_EQ(rows(), 10);
  // The stop meant for the first run must not reach the second: no row may be left pending.
  EXPECT_EQ(get_pending_count(), 0);
}

TEST_F(IndexTest, UnreadableFilesAreReportedAndLongSongsStayValid) {
  // The recorder is shared by the whole process, so notices from earlier tests are dropped first.
  notices().clear();
  zel::IndexReport::setMessageBox(recordNotice);
  std::string bad1 = song("Bad/Broken - One.zip"), bad2 = song("Bad/Broken - Two.mp3");
  std::string longSong = song("Good/Long - Mix.mp3");
  fake().lengths["Broken - One.zip"] = 0;
  fake().lengths["Broken - Two.mp3"] = -1;
  fake().lengths["Long - Mix.mp3"] = 40000;  // longer than a 16-bit count holds
  fake().tags["Broken - Two.mp3"] = tagsOf("Tag", "Name");
  setSearchFolders({music.path()});
  indexAll();
  // Both 0 and -1 from the reader mean unreadable, and 0 is stored. That is different from the -1
  // of a row still waiting, so the file no longer counts as pending.
  EXPECT_EQ(column(bad2, "len"), "0");
  EXPECT_EQ(column(bad2, "ftype"), "0");
  // The reader did supply tags for this file, but an unreadable file keeps neither artist nor
  // title.
  EXPECT_EQ(column(bad2, "artist"), "");
  EXPECT_EQ(column(bad2, "title"), "");
  EXPECT_EQ(column(longSong, "len"), "40000");
  EXPECT_EQ(zel::ald(status.fileCount), 1);
  std::string report = zeltest::readFile(docs.file("ZEL Index Log.txt"));
  EXPECT_EQ(report.find("Below are Files that Quintaro Studio's Indexer was unable to open.\r\n"
                        "2 Total Files could not be read by Quintaro Studio.\r\nIndex Updated: "),
            0u);
  // The paths start after the first blank line; the 4 skips its two line ends of two characters
  // each.
  size_t list = report.find("\r\n\r\n");
  ASSERT_NE(list, std::string::npos);
  std::string paths = report.substr(list + 4);
  // The order in which the files are read is not promised, so either order of the two paths will
  // do.
  EXPECT_TRUE(paths == bad1 + "\r\n" + bad2 + "\r\n\r\n\r\nEND OF LIST\r\n" ||
              paths == bad2 + "\r\n" + bad1 + "\r\n\r\n\r\nEND OF LIST\r\n")
      << report;
  auto got = notices().get();
  // One notice for the run, not one for each file.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0],
            "ZEL Indexer - Invalid Files Found|Invalid Files Found (Non-Critical)|Invalid Indexed "
            "Files|0099|Index Completed - 2 Invalid Files found.\n\nThis can just be .ZIP files "
            "that do not contain music or karaoke, or files in formats that ZEL does not know how "
            "to interpret.\n\nThis is usually normal with a larger collection, but you might want "
            "to look over the list.\n\nYou can find the list of Invalid Files in a file in your "
            "\"My Documents\" folder, named:\n\n\tZEL Index Log.txt");

  // The next full run tries them again.
  fake().lengths["Broken - One.zip"] = 150;
  // The file's date has not changed, yet it is read again. Valid rows with an unchanged date are
  // not.
  indexAll();
  EXPECT_EQ(column(bad1, "len"), "150");
  zel::IndexReport::setMessageBox(nullptr);
}

TEST_F(IndexTest, WithoutASongFileReaderTheIndexerRefusesToGuess) {
  zeltest::RecordingWindow window;
  zel::setMessageWindow(window.handle());
  // Takes away the reader that SetUp put in place.
  zel::setSongFileProbe({});
  song("A/One - Song.mp3");
  EXPECT_EQ(zelCreateDB(plat::utf8ToUtf16(music.path()).c_str()), -1);
  EXPECT_EQ(rows(), 0);
  // A refused run must not leave the indexer marked as busy, or later runs would wait for nothing.
  EXPECT_FALSE(zel::Indexer::global().busy());
  window.pumpUntil([&] { return window.count() >= 1; }, std::chrono::seconds(5));
  ASSERT_EQ(window.count(), 1u);
  auto m = window.received()[0];
  EXPECT_EQ(m.msg, static_cast<uint32_t>(ZM_ERROR_TEXT));
  ASSERT_EQ(m.payload.size(), sizeof(ErrorNotice));
  // The payload is the raw ErrorNotice; the size check before this makes sure that it may be read
  // as one.
  const auto* n = reinterpret_cast<const ErrorNotice*>(m.payload.data());
  EXPECT_NE(std::string(n->text).find("no reader of song file types"), std::string::npos);
  EXPECT_EQ(n->kind, 2);
  EXPECT_EQ(zelCreateDB(nullptr), -1);
  zel::setMessageWindow(0);
}

TEST_F(IndexTest, ReindexThreadReadsThePartialFolderList) {
  song("A/One - Song.mp3");
  song("B/Two - Song.mp3");
  song("C/Three - Song.mp3");
  setSearchFolders({dir("A")});
  indexAll();
  ASSERT_EQ(rows(), 1);
  auto& store = zel::SettingsStore::global();
  store.setText(u"Settings", u"Search Reindex Count", u"2");
  for (auto [key, folder] : {std::pair{u"Search Reindex 1", dir("B")}, {u"Search Reindex 2", dir("C")}}) {
    std::u16string f = plat::utf8ToUtf16(folder);
    // Stored as bare UTF-16 without an end mark, so the length is given in bytes: two for each
    // unit.
    store.setRaw(u"Files", key, f.data(), f.size() * 2);
  }
  zel::ast(status.mode, 1);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  // The row from "A" stays although that folder is not in the partial list: 1 + 2 = 3, so mode 1
  // adds and does not sweep.
  EXPECT_EQ(rows(), 3);
  // Nothing indexed yet: a partial run does nothing.
  ASSERT_EQ(zelDeleteIndex(kZelDeleteIndexGuard), 0);
  // Recounts the bound record after the reset, so that the run sees a file count of 0.
  zelLoadDB(nullptr);
  zel::ast(status.mode, 1);
  ASSERT_EQ(zelReIndex(), 0);
  ASSERT_TRUE(zel::Indexer::global().joinThread(std::chrono::seconds(10)));
  EXPECT_EQ(rows(), 0);
}

TEST(IndexStage2, EstimateOfTheSecondsLeft) {
  struct Case {
    int64_t ms, share;
    int32_t want;
  } cases[] = {{1000, 100, 99}, {5000, 5000, 5}, {100, 9999, 0}, {60000, 46, 12980}, {10, 0, 0}};
  // The share is in ten-thousandths, and the cases fit a division that comes first and drops its
  // remainder. For 60000 ms at 46, 60000 / 46 gives 1304, times the 9954 still to do is 12980016
  // ms, or 12980 s; multiplying first would give 12983. A share of 0 gives 0 and no division by
  // zero.
  for (const Case& c : cases)
    EXPECT_EQ(zel::Indexer::estimateSecondsLeft(c.ms, c.share), c.want) << c.ms << " " << c.share;
}

TEST(IndexStage2, ExtraKeywordsAreNewWordsWithinTheirLimit) {
  zel::IndexRow row;
  row.kwFile = u"/ artist song 2001";
  row.kwPath = u"/ music";
  zel::AddExtraKeywords(row, "2001");
  EXPECT_EQ(row.kwXtra, u"");  // the name already holds it
  zel::AddExtraKeywords(row, "Rock/Pop");
  EXPECT_EQ(row.kwXtra, u"rock pop");
  // Words are compared whole: "art" is not known from "artist", nor "rocks" from "rock".
  zel::AddExtraKeywords(row, "Pop Music Rocks Art");
  EXPECT_EQ(row.kwXtra, u"rock pop rocks art");
  // A text that begins with a blank adds nothing.
  zel::AddExtraKeywords(row, " leading blank");
  EXPECT_EQ(row.kwXtra, u"rock pop rocks art");
  EXPECT_TRUE(zel::containsWord(u"/ a / testing sting", u"sting"));
  EXPECT_FALSE(zel::containsWord(u"/ a / testing stingray", u"sting"));
  EXPECT_FALSE(zel::containsWord(u"", u"sting"));
  std::string many;
  for (int i = 0; i < 80; ++i) many += "w" + std::to_string(100 + i) + " ";
  // Each word takes five characters with its blank, so a slice of 60 holds twelve whole words and
  // never starts with a blank. Five slices offer 300 characters in all.
  for (int i = 0; i < 5; ++i) zel::AddExtraKeywords(row, many.substr(i * 60, 60));
  EXPECT_LE(row.kwXtra.size(), zel::kMaxExtraKeywords);
  // Tag texts are cut at a character boundary.
  EXPECT_EQ(zel::trimTagText("abc\xC3\xA9xyz", 4), "abc");
  // Blanks and control characters at the end are cut off.
  EXPECT_EQ(zel::trimTagText("Name   \x01", 40), "Name");
  // The last byte of this text is above 0x7F; it belongs to a letter and must not be cut off as a
  // control character.
  EXPECT_EQ(zel::trimTagText("\xC3\xA9t\xC3\xA9", 40), "\xC3\xA9t\xC3\xA9");
}

TEST(IndexKeepAlive, WritesBesideTheFolderOrInThePrivateTemporaryFolder) {
  zeltest::TempDir d, run;
  ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
  EXPECT_EQ(zelKeepAlive(d.path().c_str()), 0);
  std::string text = zeltest::readFile(d.file(".keepalive.zel"));
  // The file holds UTF-16, so two bytes make one unit. Copying them avoids reading the byte buffer
  // through a wider type.
  std::u16string wide(text.size() / 2, u'\0');
  std::memcpy(wide.data(), text.data(), wide.size() * 2);
  EXPECT_EQ(plat::utf16ToUtf8(wide).substr(0, 20), "ZEL Keepalive File: ");
  EXPECT_EQ(plat::utf16ToUtf8(wide).substr(plat::utf16ToUtf8(wide).size() - 2), "\r\n");
  // The system's own disk: never its root.
  EXPECT_EQ(zelKeepAlive("/"), 0);
  // XDG_RUNTIME_DIR points at the second temporary folder, so the file for "/" can be looked for
  // there.
  EXPECT_TRUE(plat::fileExists(run.file(".keepalive.zel")));
  EXPECT_EQ(zelKeepAlive("C"), -1);
  EXPECT_EQ(zelKeepAlive(""), -1);
  EXPECT_EQ(zelKeepAlive(nullptr), -1);
  // A folder that does not exist is an error; it is not created.
  EXPECT_EQ(zelKeepAlive((d.path() + "/missing").c_str()), -1);
}

TEST_F(IndexTest, ATagWordInsideAWordOfThePathIsStillFound) {
  std::string hit = song("Testing/Track - 01.mp3");
  fake().tags["Track - 01.mp3"] = tagsOf("Sting", "Fields of Gold");
  setSearchFolders({music.path()});
  indexAll();
  // "sting" occurs inside "testing" in the path. Compared as a piece of text it would count as
  // known and be left out, and since the full-text index matches from the start of a word, the
  // search would then miss the song.
  EXPECT_EQ(column(hit, "kw_xtra"), "fields of gold sting");
  ASSERT_EQ(zelFindSong(u"sting ", 100, 0, nullptr, 0, 0), 1);
  char16_t path[520] = {};
  ASSERT_GE(zelGetResultByIndex(0, path, nullptr, nullptr), 0);
  EXPECT_EQ(plat::utf16ToUtf8(plat::u16view(path, 520)), hit);
}

TEST_F(IndexTest, IndexingAFolderPrunesTheSettingsOfSongsMovedAway) {
  std::string stays = song("K/Stays - Here.mp3");
  std::string moves = song("K/Moves - Away.mp3");
  zeltest::writeFile(dir("K/ZEL_Song_Settings.txt"),
                     "[Stays - Here.mp3]\r\nEQ0=10\r\n[Moves - Away.mp3]\r\nEQ0=20\r\n");
  setSearchFolders({music.path()});
  indexAll();
  // Both songs are still in the folder, so the first run leaves the settings file exactly as it
  // was.
  EXPECT_EQ(zeltest::readFile(dir("K/ZEL_Song_Settings.txt")),
            "[Stays - Here.mp3]\r\nEQ0=10\r\n[Moves - Away.mp3]\r\nEQ0=20\r\n");
  plat::makeDirectories(dir("Elsewhere"));
  // The song stays below the search folder and is indexed at its new place, but its section in the
  // old folder's settings has no file any more.
  ASSERT_EQ(::rename(moves.c_str(), dir("Elsewhere/Moves - Away.mp3").c_str()), 0);
  indexAll();
  EXPECT_EQ(zeltest::readFile(dir("K/ZEL_Song_Settings.txt")), "[Stays - Here.mp3]\r\nEQ0=10\r\n");
}

TEST_F(IndexTest, BatchesOfRowsKeepEveryRowAndItsIdAcrossRuns) {
  // Two full batches and a remainder of 37, so both the flush of a full batch and that of a partly
  // filled one are needed to reach the count.
  const int kSongs = static_cast<int>(zel::SongRowWriter::kBatchRows) * 2 + 37;
  for (int i = 0; i < kSongs; ++i) song("Big/Artist " + std::to_string(i) + " - Song.mp3");
  setSearchFolders({dir("Big")});
  indexAll();
  ASSERT_EQ(rows(), kSongs);
  std::string first = column(dir("Big/Artist 0 - Song.mp3"), "id");
  std::string last = column(dir("Big/Artist " + std::to_string(kSongs - 1) + " - Song.mp3"), "id");
  ASSERT_TRUE(plat::removeFile(dir("Big/Artist 5 - Song.mp3")));
  indexAll();  // the folder's own sweep runs after its last rows were written
  // Unchanged rows only get a new last_seen from the writer. Any still held in a batch when the
  // sweep ran would look like files that are gone, and more than one row would be missing here.
  EXPECT_EQ(rows(), kSongs - 1);
  EXPECT_EQ(column(dir("Big/Artist 0 - Song.mp3"), "id"), first);
  EXPECT_EQ(column(dir("Big/Artist " + std::to_string(kSongs - 1) + " - Song.mp3"), "id"), last);
  EXPECT_EQ(get_pending_count(), 0);
}
