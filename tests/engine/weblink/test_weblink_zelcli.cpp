// zelcli link against the local HTTPS double: log-in with the password on standard input, the
// requests printed as they come, a reply, a now-playing update, the song list upload, and a
// clean stop at the end of input.
#include <sqlite3.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/datafolderlock.h"
#include "engine/index/indexer.h"
#include "engine/index/songindex.h"
#include "tests/engine/weblink/weblink_fixture.h"

namespace linktest {

namespace {

struct Result {
  int status;
  std::string out, err;
};

// The lines of `out` that start with `prefix`, in order. The tool prints from more than one
// thread (the link's events, the commands it reads), so lines of different kinds may interleave.
std::vector<std::string> linesOf(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

class ZelcliLinkTest : public LinkTest {
 protected:
  Result link(const std::string& input, const std::string& user = "alice") {
    zeltest::writeFile(work.file("in.txt"), input);
    // The settings were written here; the tool is the one copy at work on the folder now.
    zel::DataFolderLock::global().releaseAll();
    std::string cmd = "cd '" + work.path() + "' && '" + std::string(ZEL_BIN_DIR) +
                      "/zelcli' --data '" + data.path() + "' link --service '" + svc.endpoint() +
                      "' --user " + user + " --ca '" + svc.caFile() + "'";
    for (const char* host : {"svc.test", "alice.svc.test"})
      cmd += " --resolve " + svc.authority(host) + ":127.0.0.1";
    cmd += " < in.txt > out.txt 2> err.txt";
    int rc = zeltest::run("env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR sh -c \"" + cmd + "\"");
    return {rc, zeltest::readFile(work.file("out.txt")), zeltest::readFile(work.file("err.txt"))};
  }

  // A song index in the data folder for the upload, made through the engine and closed again.
  void makeIndex() {
    ASSERT_EQ(sqlInitialize(), 0);
    {
      auto lease = zel::SongIndex::global().lease();
      for (int i = 0; i < 5; ++i) {
        std::string sql = "INSERT INTO songs (raw_path, raw_file, ftype, len, kw_file) VALUES "
                          "('/music', 'song" + std::to_string(i) + ".zip', 4, 180, 'song');";
        ASSERT_EQ(sqlite3_exec(lease.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      }
    }
    ASSERT_EQ(sqlCleanup(), 0);
  }

  zeltest::TempDir work;
};

}  // namespace

TEST_F(ZelcliLinkTest, LogsInPrintsRequestsRepliesUploadsAndStops) {
  makeIndex();
  std::vector<std::string> lines = {requestLine("21", "/music/a.zip", "Ann"),
                                    requestLine("22", "/music/b.zip", "Bob")};
  svc.script("getrequests", RequestServiceDouble::text(pollReply(lines)));
  Result r = link("pass word&1\nreply u1 Thanks <3 & see you\nnp Ann - Song\nupload\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  EXPECT_NE(r.out.find("status: PROGRESS: Starting Server Process..."), std::string::npos) << r.out;
  const auto status = linesOf(r.out, "status: ");
  auto login = std::find(status.begin(), status.end(), "status: PROGRESS: Logging In to Server");
  ASSERT_NE(login, status.end()) << r.out;
  ASSERT_NE(login + 1, status.end()) << r.out;
  EXPECT_EQ(login[1], "status: polled") << r.out;
  EXPECT_EQ(linesOf(r.out, "request: "),
            (std::vector<std::string>{"request: " + lines[0], "request: " + lines[1]}))
      << r.out;
  EXPECT_EQ(linesOf(r.out, "reply: "), std::vector<std::string>{"reply: 0"}) << r.out;
  const auto uploads = linesOf(r.out, "upload: ");
  ASSERT_GE(uploads.size(), 4u) << r.out;
  EXPECT_EQ(std::vector<std::string>(uploads.begin(), uploads.begin() + 3),
            (std::vector<std::string>{"upload: 1 0", "upload: 2 0", "upload: 3 0"}))
      << r.out;
  EXPECT_NE(r.out.find("upload: done 0 OK"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 16), "status: stopped\n") << r.out;
  EXPECT_EQ((r.out + r.err).find("pass word"), std::string::npos);

  auto polls = svc.requests("getrequests");
  ASSERT_FALSE(polls.empty());
  EXPECT_EQ(polls[0].form["password"], "pass word&1");
  EXPECT_EQ(polls[0].form["username"], "alice");
  EXPECT_EQ(polls[0].form["VER"], "9100");
  // The update goes with the next poll, or with the reply when it left after the update.
  bool sawNowPlaying = false;
  for (const auto& p : svc.requests())
    sawNowPlaying |= p.form.count("np") && p.form.at("np") == "Ann - Song";
  EXPECT_TRUE(sawNowPlaying);
  ASSERT_EQ(svc.count("reply"), 1u);
  EXPECT_EQ(svc.requests("reply")[0].form["uid"], "u1");
  EXPECT_EQ(svc.requests("reply")[0].form["msg"], "Thanks  3 & see you");
  ASSERT_EQ(svc.count("deleterequest"), 2u);
  ASSERT_EQ(svc.count("upload"), 1u);
  EXPECT_EQ(svc.requests("upload")[0].part("File1")->filename, "zelsonglist.zip");
  EXPECT_EQ(svc.count("resetkupdate"), 2u);  // after the log-in and at the stop
  for (const auto& q : svc.requests()) EXPECT_EQ(q.target.find("pass"), std::string::npos);
}

TEST_F(ZelcliLinkTest, ARefusedLogInEndsTheToolWithAFailure) {
  svc.script("getrequests", RequestServiceDouble::text("ERROR: Invalid login"));
  Result r = link("wrong\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("status: ERROR: Invalid login\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zelcli: the link ended"), std::string::npos) << r.err;
}

}  // namespace linktest
