// Uploads to the request service against the local HTTPS double: the credentials check, the song
// list export, the karaoke stream, and the temporary files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "engine/core/atomics.h"
#include "engine/core/enginehooks.h"
#include "engine/core/options.h"
#include "engine/index/indexer.h"
#include "engine/index/songindex.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/weblink/cdgstream.h"
#include "engine/weblink/karaokeupload.h"
#include "engine/weblink/uploads.h"
#include "platform/core/fileio.h"
#include "tests/engine/weblink/weblink_fixture.h"
#include "tests/support/cdgstream.h"

namespace linktest {

namespace {

using Reply = RequestServiceDouble::Reply;

// The progress callback has no context argument, so the calls are gathered in a static list. It
// outlives a test, which is why SetUp clears it.
struct Progress {
  static std::vector<std::pair<int32_t, int32_t>>& calls() {
    static std::vector<std::pair<int32_t, int32_t>> c;
    return c;
  }
  static void record(int32_t code, int32_t value) { calls().emplace_back(code, value); }
};

// 300 is the size of the buffers the tests hand to zelCreateServerDB and bounds the read.
std::u16string replyText(const char16_t* buf) { return std::u16string(plat::u16view(buf, 300)); }

// Unpacks with the external unzip command, so the archive is checked by something other than the
// engine. If the command fails the result is a readable marker, which then shows up in the failed
// comparison. The name is put in single quotes for the shell and must not contain one itself.
std::string member(const zeltest::TempDir& dir, const std::string& zipBytes, const std::string& name) {
  zeltest::writeFile(dir.file("got.zip"), zipBytes);
  std::string cmd = "cd '" + dir.path() + "' && rm -f got.out && unzip -p got.zip '" + name +
                    "' > got.out 2>/dev/null";
  if (zeltest::run(cmd) != 0) return "<no member " + name + ">";
  return zeltest::readFile(dir.file("got.out"));
}

// Returns -1 when the statement cannot be prepared or gives no row, so a broken query cannot pass
// for an expected count of 0. Finalizing a null statement does nothing, so the failure path needs
// no check.
int64_t queryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int64_t v = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

}  // namespace

// Adds to LinkTest what an upload touches: the options, the indexer, the upload timing and the
// recorded progress. These are process-wide, so they are reset both before and after each test.
class UploadTest : public LinkTest {
 protected:
  void SetUp() override {
    // Must come first: it registers the window whose handle is passed to setMessageWindow below.
    LinkTest::SetUp();
    Progress::calls().clear();
    zel::resetOptionsForTesting();
    zel::setMessageWindow(window);
    zel::Indexer::global().resetForTesting();
    zel::RequestUploads::Timing t;
    t.busyWait = std::chrono::milliseconds(2000);
    t.connectTimeout = std::chrono::milliseconds(3000);
    t.transferTimeout = std::chrono::milliseconds(8000);
    zel::RequestUploads::global().setTimingForTesting(t);
  }
  void TearDown() override {
    // The karaoke thread is ended before the options, the transport overrides and the temporary
    // folder are reset, so that it cannot still be working with them.
    zel::KaraokeUpload::global().shutdown();
    zel::Indexer::global().resetForTesting();
    zel::resetOptionsForTesting();
    zel::RequestUploads::global().setTimingForTesting({});
    LinkTest::TearDown();
  }

  // Index rows of each type: `valid` with a length, `invalid` with none.
  void fillIndex(int valid, int invalid) {
    // Writes valid + invalid rows for each of the types 1 to 5: fillIndex(40, 60) makes 500 rows,
    // of which 200 have a length of 200. The invalid ones alternate between 0 and -1, so a filter
    // that looks for only one of the two values is caught. n runs on across the types and keeps
    // the file names distinct.
    ASSERT_EQ(sqlInitialize(), 0);
    auto lease = zel::SongIndex::global().lease();
    ASSERT_TRUE(lease);
    sqlite3_exec(lease.db(), "BEGIN;", nullptr, nullptr, nullptr);
    int n = 0;
    for (int type = 1; type <= 5; ++type)
      for (int i = 0; i < valid + invalid; ++i) {
        std::string sql = "INSERT INTO songs (artist, title, kw_file, kw_path, kw_xtra, raw_path, "
                          "raw_file, ftype, len, mtime, last_seen) VALUES ('Artist " +
                          std::to_string(n) + "', 'A fairly long song title number " +
                          std::to_string(n) + "', 'kw file words " + std::to_string(n) +
                          "', 'kw path words', 'extra', '/music/t" + std::to_string(type) +
                          "', 'song" + std::to_string(n) + ".mp3', " + std::to_string(type) + ", " +
                          (i < valid ? "200" : (i % 2 ? "0" : "-1")) + ", 1, 1);";
        ASSERT_EQ(sqlite3_exec(lease.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ++n;
      }
    sqlite3_exec(lease.db(), "COMMIT;", nullptr, nullptr, nullptr);
  }

  std::vector<std::string> errorTexts() {
    std::vector<std::string> out;
    // The payload is read as an ErrorNotice only if it is large enough to hold one. The notices
    // arrive as window messages, so a test pumps the queue before it relies on this list.
    for (const Received& r : messages())
      if (r.msg == ZM_ERROR_TEXT && r.payload.size() >= sizeof(ErrorNotice))
        out.push_back(reinterpret_cast<const ErrorNotice*>(r.payload.data())->text);
    return out;
  }

  std::string tempRoot() { return zel::LinkTempFolder::global().root(); }

  zeltest::TempDir scratch;
  IndexStatus status{};  // the indexer keeps a pointer to it until its reset in TearDown
};

TEST_F(UploadTest, TheCredentialsCheckPassesOnlyOnAReplyBeginningOk) {
  char16_t buf[300] = u"checkfirst";
  // The text "checkfirst" in the buffer asks for the check alone. The same buffer then receives
  // the reply.
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), -1);  // not logged in
  EXPECT_EQ(svc.count("upload"), 0u);
  startAndLogIn();

  struct Case {
    const char* name;
    Reply reply;
    int32_t want;
    std::u16string text;
  };
  Reply pieces = RequestServiceDouble::text("OK, 30 days left on this account");
  // The reply arrives in six parts with 15 ms between them and must be put together before it is
  // judged and copied out.
  pieces.chunks = 6;
  pieces.chunkPauseMs = 15;
  Reply error = RequestServiceDouble::text("");
  // A status of 500 with an empty body counts as no reply, so the caller sees the connection text
  // and not an empty string.
  error.status = 500;
  std::vector<Case> cases = {
      {"OK", RequestServiceDouble::text("OK"), 0, u"OK"},
      {"refused", RequestServiceDouble::text("NO: wrong password"), -1, u"NO: wrong password"},
      {"in pieces", pieces, 0, u"OK, 30 days left on this account"},
      {"no reply at all", error, -1, u"Connection Failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svc.script("upload", c.reply);
    // The previous round left its reply in the buffer, so the request for a check is written
    // again: ten letters and the terminator make 11.
    std::copy_n(u"checkfirst", 11, buf);
    EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), c.want);
    EXPECT_EQ(replyText(buf), c.text);
  }
  auto uploads = svc.requests("upload");
  ASSERT_EQ(uploads.size(), cases.size());
  // The upload goes to a host formed from the user name and the service host: alice in front of
  // svc.test.
  EXPECT_EQ(uploads[0].host, svc.authority("alice.svc.test"));
  EXPECT_EQ(uploads[0].target, "/dj/zel9upload.php");
  ASSERT_NE(uploads[0].part("password"), nullptr);
  EXPECT_EQ(uploads[0].part("password")->data, "s3cret-pw");
  // A check sends the password but no file.
  EXPECT_EQ(uploads[0].part("File1"), nullptr);
  EXPECT_TRUE(Progress::calls().empty());  // a check reports no progress
}

TEST_F(UploadTest, TheCheckFailsWhenTheUploadHostCannotBeReached) {
  // A port nobody listens on.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back. Closing the socket
  // afterwards leaves a port that refuses connections.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int closed = ntohs(a.sin_port);
  ::close(fd);
  // Only the upload host is built from this setting. The log-in uses the address of the running
  // double, so it succeeds and the failure belongs to the upload alone.
  setSetting(zel::RequestLink::kServiceHostKey, "svc.test:" + std::to_string(closed));
  // A resolve entry holds for one host and port together, so the closed port needs its own. The
  // double's list stays in front of it for the log-in.
  zelSetLinkTransport(svc.caFile().c_str(),
                      (svc.resolveList() + "alice.svc.test:" + std::to_string(closed) + ":127.0.0.1")
                          .c_str());
  startAndLogIn();
  char16_t buf[300] = u"checkfirst";
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), -1);
  EXPECT_EQ(replyText(buf), u"Connection Failure");
}

TEST_F(UploadTest, AUserNameThatIsNoHostLabelIsRefused) {
  // Each name breaks the host label rule in its own way: an underscore, a dot that would add a
  // label, a leading hyphen and a percent sign.
  for (const char* name : {"al_ice", "al.ice", "-alice", "al%ice"}) {
    SCOPED_TRACE(name);
    // Each round needs a link that is not running, and the short waits are set again after the
    // reset.
    zel::RequestLink::global().resetForTesting();
    zel::RequestLink::Timing t;
    t.step = std::chrono::milliseconds(1);
    t.stepsPerWait = 3;
    zel::RequestLink::global().setTimingForTesting(t);
    setSetting(zel::RequestLink::kUserKey, name);
    // startAndLogIn looks for a good poll among the recorded messages, so one left from the round
    // before would end its wait too early.
    got.clear();
    startAndLogIn();
    char16_t buf[300] = u"checkfirst";
    EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), -1);
    EXPECT_NE(replyText(buf).find(u"letters, digits and inner hyphens"), std::u16string::npos);
  }
  // The name is refused before anything is sent to an upload host.
  EXPECT_EQ(svc.count("upload"), 0u);
}

TEST_F(UploadTest, TheSongListIsFilteredCompactedZippedAndUploadedWithProgress) {
  // Of the 500 rows, the 200 with a length pass the first filter. Switching off "FWRO CDG" then
  // drops types 3 and 4, which leaves 200 - 80 = 120, the 3 * 40 checked below.
  fillIndex(40, 60);
  zelSetRegInt("FWRO CDG", 0);
  startAndLogIn();
  svc.setDefault("upload", RequestServiceDouble::text("OK 200 songs received"));
  char16_t buf[300] = {};
  ASSERT_EQ(zelCreateServerDB(&Progress::record, buf), 0);
  EXPECT_EQ(replyText(buf), u"OK 200 songs received");

  // The progress: the steps in order, the upload's percentages never going back, the end last.
  auto& calls = Progress::calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], std::make_pair(1, 0));
  EXPECT_EQ(calls[1], std::make_pair(2, 0));
  EXPECT_EQ(calls[2], std::make_pair(3, 0));
  EXPECT_EQ(calls.back(), std::make_pair(5, 0));
  int32_t last = 0;
  bool sawEnd = false;
  // Starts after the three opening steps and stops before the closing (5, 0). In between, stage 3
  // may repeat with rising percentages, then stage 4 takes over at 99 or more.
  for (size_t i = 3; i + 1 < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].first == 3 || calls[i].first == 4) << calls[i].first;
    EXPECT_GE(calls[i].second, last);
    if (calls[i].first == 4) {
      EXPECT_GE(calls[i].second, 99);
      sawEnd = true;
    } else {
      EXPECT_FALSE(sawEnd) << "back to stage 3 after stage 4";
    }
    last = calls[i].second;
  }
  EXPECT_TRUE(sawEnd);

  auto uploads = svc.requests("upload");
  ASSERT_EQ(uploads.size(), 1u);
  const auto* file = uploads[0].part("File1");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "zelsonglist.zip");
  EXPECT_EQ(uploads[0].part("password")->data, "s3cret-pw");
  std::string db = member(scratch, file->data, "zelsonglist.db");
  // The length 16 is given because the header text ends in a zero byte, which belongs to the
  // comparison.
  ASSERT_EQ(db.compare(0, 16, std::string("SQLite format 3\0", 16)), 0) << db.substr(0, 40);
  EXPECT_EQ(db[18], 1);  // a rollback-journal file: no log file belongs to it
  EXPECT_EQ(db[19], 1);
  zeltest::writeFile(scratch.file("copy.db"), db);
  sqlite3* out = nullptr;
  ASSERT_EQ(sqlite3_open_v2(scratch.file("copy.db").c_str(), &out, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  EXPECT_EQ(queryInt(out, "SELECT COUNT(*) FROM songs;"), 3 * 40);
  EXPECT_EQ(queryInt(out, "SELECT COUNT(*) FROM songs WHERE len <= 0;"), 0);
  EXPECT_EQ(queryInt(out, "SELECT COUNT(*) FROM songs WHERE ftype = 3 OR ftype = 4;"), 0);
  EXPECT_EQ(queryInt(out, "SELECT COUNT(*) FROM songs WHERE ftype = 5;"), 40);
  // The search table has to follow the deletes too. The word stands in the keywords of each
  // inserted row, so the count equals that of the remaining songs.
  EXPECT_EQ(queryInt(out, "SELECT COUNT(*) FROM songs_search WHERE songs_search MATCH 'words';"),
            3 * 40);
  // Compacted: no free pages left behind by the deletes, 4,096-byte pages.
  EXPECT_EQ(queryInt(out, "PRAGMA freelist_count;"), 0);
  EXPECT_EQ(queryInt(out, "PRAGMA page_size;"), 4096);
  sqlite3_close(out);

  // Nothing is left in the temporary folder.
  EXPECT_FALSE(plat::fileExists(plat::joinPath(tempRoot(), "zelsrv1.tmd")));
}

TEST_F(UploadTest, AFailedUploadStillEndsTheExportAndCleansUp) {
  fillIndex(3, 0);
  startAndLogIn();
  Reply broken;
  broken.closeAbruptly = true;
  svc.script("upload", broken);
  char16_t buf[300] = {};
  // The 0 says that the export ran to its end, not that the service took the file: the connection
  // was cut, yet the closing progress call and the clean-up still happen.
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), 0);
  EXPECT_EQ(Progress::calls().back(), std::make_pair(5, 0));
  EXPECT_FALSE(plat::fileExists(plat::joinPath(tempRoot(), "zelsrv1.tmd")));
}

TEST_F(UploadTest, TheExportIsRefusedWithoutTypesAndDuringAFolderScanOnly) {
  fillIndex(2, 0);
  startAndLogIn();
  // With the three groups off no type is left to export, which is refused with -2, unlike the -1
  // of a failed check.
  for (const char* key : {"FWRO AUD", "FWRO CDG", "FWRO VID"}) zelSetRegInt(key, 0);
  char16_t buf[300] = {};
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), -2);
  ASSERT_TRUE(pumpUntil([&] { return !errorTexts().empty(); }));
  EXPECT_EQ(errorTexts().back(), "Invalid File Types - No Types Selected are In the Database!");
  EXPECT_FALSE(plat::fileExists(plat::joinPath(tempRoot(), "zelsrv1.tmd")));
  for (const char* key : {"FWRO AUD", "FWRO CDG", "FWRO VID"}) zelSetRegInt(key, 1);

  // Loading hands the indexer a pointer to status, so the test can play the part of a running
  // indexer by setting active.
  ASSERT_EQ(zelLoadDB(&status), 0);
  zel::ast(status.active, 1);
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), -2);
  // The notice about the types is still in the list, so the new one makes it two.
  ASSERT_TRUE(pumpUntil([&] { return errorTexts().size() == 2; }));
  EXPECT_EQ(errorTexts().back(), "Please wait for all Indexing processes to complete!");
  zel::ast(status.active, 2);  // reading lengths and tags does not hold the export back
  EXPECT_EQ(zelCreateServerDB(&Progress::record, buf), 0);
  // Neither refused call reached the service; this single upload is the one made with active at 2.
  EXPECT_EQ(svc.count("upload"), 1u);
  zel::ast(status.active, 0);
}

TEST_F(UploadTest, AnUploadedFileIsRemovedOnlyFromTheTemporaryFolder) {
  startAndLogIn();
  // The two files hold the same bytes and are sent the same way, so just the place of the path
  // decides which one is removed.
  std::string inside = plat::joinPath(zel::LinkTempFolder::global().makeUploadFolder(), "a.zip");
  zeltest::writeFile(inside, "zip bytes");
  std::string outside = scratch.file("mine.zip");
  zeltest::writeFile(outside, "zip bytes");
  for (const std::string& p : {inside, outside}) {
    std::u16string w = plat::utf8ToUtf16(p);
    EXPECT_EQ(zelSendKarFile(w.c_str(), nullptr, nullptr), 0);
  }
  EXPECT_FALSE(plat::fileExists(inside));
  EXPECT_TRUE(plat::fileExists(outside));
  EXPECT_EQ(svc.count("upload"), 2u);
  // A file that does not exist is reported as -1.
  EXPECT_EQ(zelSendKarFile(u"/no/such/file.zip", nullptr, nullptr), -1);
}

// Switches the karaoke upload on and shortens its step to 20 ms. The hooks must be installed
// before handOver, which calls through one of them.
class KaraokeUploadTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    EngineOptions o{};
    o.RequestAppKaraokeScreen = 1;
    zel::saveOptions(&o);
    zel::KaraokeUpload::global().setStepForTesting(std::chrono::milliseconds(20));
    zel::installEngineHooks();
  }
  void TearDown() override {
    // The step belongs to a global object, so it is put back for the tests that follow.
    zel::KaraokeUpload::global().setStepForTesting(std::chrono::milliseconds(100));
    UploadTest::TearDown();
  }

  std::unique_ptr<LineRecord> line(const zeltest::CdgStream& s, const char16_t* path,
                                   int channel) {
    // The path and the channel are what the upload goes by to recognise a song it has already
    // sent, so the tests vary these.
    auto l = zeltest::cdgLine(s, channel);
    l->slot = &zel::engine().slot(1);
    plat::copyToField(l->path, 260, path);
    return l;
  }
  void handOver(LineRecord* l) { zel::kscreenHooks().karaokeUploadHandOver.load()(l); }
  // Gives a marker when there is no such upload or no file in it, so the comparison fails with a
  // readable value.
  std::string uploadedStream(size_t i) {
    auto u = svc.requests("upload");
    if (i >= u.size() || !u[i].part("File1")) return "<none>";
    EXPECT_EQ(u[i].part("File1")->filename, "karaoke.zip");
    return member(scratch, u[i].part("File1")->data, "karaoke.dat");
  }
};

TEST_F(KaraokeUploadTest, TheSongOnTheScreenGoesUpOncePerSongAndChannel) {
  startAndLogIn();
  zeltest::CdgStream cdg;
  // For channel 1 this is r1, g10, r3, g63, g8: the tile on channel 2 joins the 70 empty packets
  // to make 71. For channel 2 it is r1, g11, r3, g63, g7. Both cover 83 packets.
  cdg.memoryPreset(1).empty(10).solidTile(2, 1, 1, 1).solidTile(3, 1, 2, 2).empty(70);
  auto expect = [&](int channel) {
    auto v = zel::CdgStreamEncoder::encode(cdg.data(), static_cast<size_t>(cdg.count()), channel);
    return std::string(v.begin(), v.end());
  };
  // The thread must work from its own copy: the line's buffer goes before the stream is built.
  auto packets = std::make_unique<std::vector<uint8_t>>(cdg.bytes());
  auto l = line(cdg, u"/music/song.zip", 1);
  l->cdgData = packets->data();
  handOver(l.get());
  // Overwriting before freeing makes a late read show: a stream built from the old buffer would no
  // longer match the expected one.
  std::fill(packets->begin(), packets->end(), 0xAA);
  packets.reset();
  l->cdgData = nullptr;
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("upload") == 1; }));
  EXPECT_EQ(uploadedStream(0), expect(1));

  l->cdgData = cdg.data();
  handOver(l.get());  // the same song again
  // Six steps of 20 ms give a wrong second upload time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(svc.count("upload"), 1u);

  l->cdgChannel = 2;  // the channel changed: built and uploaded again
  handOver(l.get());
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("upload") == 2; }));
  EXPECT_EQ(uploadedStream(1), expect(2));
  EXPECT_NE(expect(1), expect(2));

  // Switching the option off ends the thread, which takes its folder with it.
  EngineOptions off{};
  zel::saveOptions(&off);
  // Saving the options does not wait for the thread, so its end is polled for.
  ASSERT_TRUE(svc.waitFor([&] { return !zel::KaraokeUpload::global().running(); }));
  EXPECT_TRUE(zeltest::listFolder(tempRoot()).empty());
}

TEST_F(KaraokeUploadTest, NothingGoesUpWhileTheOptionIsOffOrTheLinkIsDown) {
  zeltest::CdgStream cdg;
  cdg.memoryPreset(1).empty(5);
  auto l = line(cdg, u"/music/a.zip", 0);
  handOver(l.get());  // not logged in: the thread ends at its first look
  ASSERT_TRUE(svc.waitFor([&] { return !zel::KaraokeUpload::global().running(); }));
  startAndLogIn();
  EngineOptions off{};
  zel::saveOptions(&off);
  handOver(l.get());
  // With the option off the hand-over starts no thread at all, even though the link is up.
  EXPECT_FALSE(zel::KaraokeUpload::global().running());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(svc.count("upload"), 0u);
}

TEST(WeblinkTempFolder, PrivateAndEveryDeleteStaysInside) {
  zeltest::TempDir outside;
  zeltest::writeFile(outside.file("keep.txt"), "mine");
  auto& t = zel::LinkTempFolder::global();
  // This test has no fixture, so it resets the global folder itself, here and at its end.
  t.resetForTesting();
  std::string root = t.root();
  ASSERT_FALSE(root.empty());
  struct stat st {};
  // lstat does not follow a link, so the mode read is that of the folder itself.
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string upload = t.makeUploadFolder();
  ASSERT_FALSE(upload.empty());
  EXPECT_EQ(plat::fileName(upload).substr(0, 3), "zel");
  zeltest::writeFile(upload + "/karaoke.zip", "x");
  // A link planted inside points out of the folder: removing it must not follow it.
  ASSERT_EQ(::symlink(outside.path().c_str(), (root + "/zel99.tmx").c_str()), 0);
  // Three paths are refused: one outside the root, one that starts inside and leads out through
  // "..", and the root itself.
  EXPECT_EQ(t.deleteSubfolder(outside.file("keep.txt")), -1);
  EXPECT_EQ(t.deleteSubfolder(root + "/../" + plat::fileName(outside.path()) + "/keep.txt"), -1);
  EXPECT_EQ(t.deleteSubfolder(root), -1);
  // Given a file, the call removes the whole subfolder that holds it, as the next check shows.
  EXPECT_EQ(t.deleteSubfolder(upload + "/karaoke.zip"), 0);
  EXPECT_FALSE(plat::fileExists(upload));
  // Gives the full clean-up a fresh subfolder to remove besides the planted link.
  t.makeUploadFolder();
  EXPECT_EQ(zelDeleteTempFiles(), 0);
  EXPECT_EQ(zeltest::readFile(outside.file("keep.txt")), "mine");
  EXPECT_FALSE(plat::fileExists(root));  // nothing was left, so the folder went too
  t.resetForTesting();
}

}  // namespace linktest
