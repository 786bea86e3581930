// The request service client against the local HTTPS double: log-in, the poll cycle, requests and
// pictures, actions, stopping, certificates and where the credentials may go.
#include <sys/stat.h>

#include <thread>

#include "platform/core/fileio.h"
#include "tests/engine/weblink/weblink_fixture.h"

namespace linktest {

namespace {

using Reply = RequestServiceDouble::Reply;

// The double records a request before it waits, so a test can see the request in `count` while the
// client is still held up by the delay.
Reply delayed(std::string body, int ms) {
  Reply r = RequestServiceDouble::text(std::move(body));
  r.delayMs = ms;
  return r;
}

// No address ever names the credentials; a GET never has a body; only the request endpoint and
// the upload host ever see the password.
void expectCredentialsPlacedSafely(const std::vector<RequestServiceDouble::Request>& all,
                                   const std::string& password) {
  for (const auto& r : all) {
    // The check is for "username=" and not for the user's name, because the change flag's own
    // path, /fwro/alice.txt.<n>, rightly contains the name.
    EXPECT_EQ(r.target.find("password"), std::string::npos) << r.target;
    EXPECT_EQ(r.target.find("username="), std::string::npos) << r.target;
    EXPECT_EQ(r.target.find(password), std::string::npos) << r.target;
    EXPECT_FALSE(r.headers.count("authorization")) << r.target;
    EXPECT_FALSE(r.headers.count("cookie")) << r.target;
    if (r.method == "GET") {
      EXPECT_TRUE(r.body.empty()) << r.target;
      // A GET may carry "content-length: 0". The `count` comes first because `at` throws for a
      // header that is not there.
      EXPECT_FALSE(r.headers.count("content-length") && r.headers.at("content-length") != "0");
    }
    // The colon ends the host name, so "svc.test.evil.test:443" does not match the prefix. The
    // port is left out of the check, as it belongs to the double and not to the rule.
    bool mayKnow = r.host.rfind("svc.test:", 0) == 0 && r.path == "/zelrequest";
    bool upload = r.path == "/dj/zel9upload.php";
    if (!mayKnow && !upload) {
      EXPECT_EQ(r.body.find(password), std::string::npos) << r.target;
    }
  }
}

}  // namespace

TEST_F(LinkTest, LogsInPollsAndResetsWithTheCredentialsOnlyInBodies) {
  // An action is refused and not kept for later: before a start there is no link to queue it on.
  EXPECT_EQ(zelSendAction("singerlist&singers=A"), -1);  // not running yet
  startAndLogIn();
  std::vector<std::string> s = statuses();
  // ASSERT and not EXPECT, since the lines below index the first three entries.
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0], "PROGRESS: Starting Server Process...");
  EXPECT_EQ(s[1], "PROGRESS: Logging In to Server");
  EXPECT_EQ(s[2], "(1,0)");

  auto all = svc.requests();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].route, "getrequests");
  EXPECT_EQ(all[0].method, "POST");
  EXPECT_EQ(all[0].target, "/zelrequest");
  EXPECT_EQ(all[0].headers["content-type"], "application/x-www-form-urlencoded");
  // Pins the field order as well as the values: login fields first, then the action, with an empty
  // `np`. The prefix stops at "rnd=" because what follows it is not fixed by this test.
  EXPECT_EQ(all[0].body.rfind("username=alice&password=s3cret-pw&VER=9100&action=getrequests&np=&kp=0&rnd=", 0), 0u)
      << all[0].body;
  // The reset comes straight after the log-in poll, before any change-flag check.
  EXPECT_EQ(all[1].route, "resetkupdate");
  EXPECT_EQ(all[1].form["password"], "s3cret-pw");

  // A quiet link checks the change flag and polls again after the counter runs out.
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("getrequests") >= 2; }));
  auto flags = svc.requests("flag");
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags[0].method, "GET");
  EXPECT_EQ(flags[0].host, svc.authority("svc.test"));
  // Only the start of the path is compared; the part after "alice.txt." is left open.
  EXPECT_EQ(flags[0].path.rfind("/fwro/alice.txt.", 0), 0u) << flags[0].path;
  // The caller encodes the values itself: "A%2CB" goes out as given, and the double's form
  // decoding turns it into "A,B" below.
  EXPECT_EQ(zelSendAction("singerlist&singers=A%2CB"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("singerlist") == 1; }));
  EXPECT_EQ(svc.requests("singerlist")[0].form["singers"], "A,B");
  expectCredentialsPlacedSafely(svc.requests(), "s3cret-pw");
}

TEST_F(LinkTest, ARefusalArrivesVerbatimWithoutThePasswordAndEndsTheLink) {
  // The service echoes the password in its refusal. The status must show eight asterisks for these
  // nine characters, so the mask is not one star per character.
  svc.script("getrequests", RequestServiceDouble::text("error: account s3cret-pw expired"));
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return sawStatus("error: account ******** expired"); }))
      << joinedStatuses();
  ASSERT_TRUE(pumpUntil([&] { return linkStopped(); }));
  // The reset follows only a log-in that worked, so a refused one leaves the count at zero.
  EXPECT_EQ(svc.count("resetkupdate"), 0u);
  EXPECT_EQ(zelSendAction("x&y=1"), -1);
  EXPECT_EQ(goodPolls(), 0);
}

// A password standing across the cut of a long status text is hidden, not left standing in part.
TEST(LinkStatusText, ThePasswordIsHiddenBeforeTheCut) {
  const size_t cut = zel::RequestLink::kMaxStatusBytes;
  // The password starts four bytes before the limit. Cutting first would leave "s3cr", which no
  // longer matches the password; masking first leaves the first four asterisks.
  const std::string text = std::string(cut - 4, 'x') + "s3cret-pw and more";
  const std::string shown = zel::RequestLink::statusText(text, "s3cret-pw", "s3cret-pw");
  EXPECT_EQ(shown, std::string(cut - 4, 'x') + "****");
  // A two-byte UTF-8 character in a short text passes through unchanged.
  EXPECT_EQ(zel::RequestLink::statusText("ERROR \xC3\xA9", "pw", "pw"), "ERROR \xC3\xA9");
  // The text is one byte over the limit, and a cut at the limit would split the two-byte
  // character. The whole character is dropped instead, which leaves cut - 1 bytes.
  EXPECT_EQ(zel::RequestLink::statusText(std::string(cut - 1, 'a') + "\xC3\xA9", "", "").size(), cut - 1);
}

TEST_F(LinkTest, StartIsRefusedWithoutCredentials) {
  // The first address has no password field and the second an empty one; both count as missing
  // credentials.
  EXPECT_EQ(zelStartServer((svc.endpoint() + "?username=alice&VER=9100").c_str()), -1);
  EXPECT_EQ(zelStartServer((svc.endpoint() + "?username=alice&password=&VER=9100").c_str()), -1);
  // Now only the value stored under `kUserKey` is emptied, and that alone must be enough for a
  // refusal.
  setSetting(zel::RequestLink::kUserKey, "");
  EXPECT_EQ(zelStartServer(address().c_str()), -1);
  // The refusals come before any traffic: not even a change-flag check reached the double.
  EXPECT_EQ(svc.requests().size(), 0u);
}

constexpr const char* kMalformedNoReplyAtLogin =
    "ERROR 7: An error occurred while logging in; please try again later";

// One kind of bad poll reply with what the client must report for it, used by two tests: as the
// answer to the log-in poll, which ends the link, and as the answer to a later poll, which does
// not.
struct Malformed {
  const char* name;
  Reply reply;
  // Only the start of the status, up to the code; the sentence after it is the same for every row
  // and is added by the log-in test.
  const char* atLogin;
  const char* later;
  size_t flagsBeforeNextPoll;  // after a failed poll the next one comes sooner
};

Reply withStatus(int status, std::string body) {
  Reply r = RequestServiceDouble::text(std::move(body));
  r.status = status;
  return r;
}
// The body can stay empty: the flag makes the double promise a body and drop the connection
// partway.
Reply cutOff() {
  Reply r;
  r.closeAbruptly = true;
  return r;
}

// The first two replies arrive whole but cannot be read, and each has its own pair of codes. The
// other three give no usable reply and share 7 at log-in and 8 later. The oversize row is a good
// reply followed by 5 << 20 = 5,242,880 spaces, so its size is the only thing wrong with it.
const Malformed kMalformed[] = {
    {"no line feed", RequestServiceDouble::text("DAYSLEFT: 30"), "ERROR 1: ", "ERROR 2: Invalid Response from Server", 3},
    {"header", RequestServiceDouble::text("DAYSLEFT: soon\nREQUESTS: 0"), "ERROR 5: ",
     "ERROR 6: Invalid Response from Server", 3},
    {"empty 500", withStatus(500, ""), "ERROR 7: ", "ERROR 8: Timeout Waiting for Server", 1},
    {"cut off", cutOff(), "ERROR 7: ", "ERROR 8: Timeout Waiting for Server", 1},
    {"oversize", RequestServiceDouble::text("DAYSLEFT: 30\nREQUESTS: 0" + std::string(5 << 20, ' ')),
     "ERROR 7: ", "ERROR 8: Timeout Waiting for Server", 1},
};

TEST_F(LinkTest, MalformedRepliesAtLoginEndTheLink) {
  for (const Malformed& c : kMalformed) {
    SCOPED_TRACE(c.name);
    // The last three rows expect the same "ERROR 7: ", so a status left from the row before would
    // end the wait below too early.
    got.clear();
    svc.script("getrequests", c.reply);
    ASSERT_EQ(zelStartServer(address().c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] {
      for (const std::string& s : statuses())
        if (s.rfind(c.atLogin, 0) == 0) return true;
      return false;
    })) << joinedStatuses();
    // The wait matched only the code; this pass compares the whole text.
    for (const std::string& s : statuses())
      if (s.rfind(c.atLogin, 0) == 0) {
        EXPECT_EQ(s, std::string(c.atLogin) +
                         "An error occurred while logging in; please try again later");
      }
    // The next row starts the link again, so this one must have ended first.
    ASSERT_TRUE(pumpUntil([&] { return linkStopped(); }));
    EXPECT_EQ(goodPolls(), 0);
  }
}

TEST_F(LinkTest, MalformedRepliesLaterKeepTheLinkAndPollSooner) {
  startAndLogIn();
  // An index into the double's full request list, which keeps growing over all rows.
  size_t before = 0;  // past the poll that got the last case's reply
  for (const Malformed& c : kMalformed) {
    SCOPED_TRACE(c.name);
    // A scripted reply is used once. The poll after it gets the good default again, so each row
    // sees exactly one failure.
    svc.script("getrequests", c.reply);
    ASSERT_TRUE(pumpUntil([&] { return sawStatus(c.later); }, std::chrono::seconds(15)))
        << joinedStatuses();
    // The poll that got the bad reply, and the one after it.
    size_t bad = 0, next = 0;
    // The indexes are worked out afresh at each check because the list grows while waiting. Zero
    // means "not found", which works because request 0 is the log-in poll, sent before any row
    // scripted its reply.
    ASSERT_TRUE(svc.waitFor([&] {
      auto all = svc.requests();
      bad = next = 0;
      // Starting at 0 would find the first row's bad poll again and take the poll after it as
      // `next`, a request older than this row's own bad poll.
      for (size_t i = before; i < all.size(); ++i) {
        if (all[i].route != "getrequests") continue;
        if (all[i].scripted) bad = i;
        else if (bad && !next) next = i;
      }
      return next != 0;
    }));
    before = bad + 1;
    auto all = svc.requests();
    size_t flags = 0;
    // Counts the change-flag checks between the two polls. An unreadable reply is followed by
    // three of them, no usable reply by one.
    for (size_t i = bad + 1; i < next; ++i) flags += all[i].route == "flag";
    EXPECT_EQ(flags, c.flagsBeforeNextPoll);
    EXPECT_EQ(zel::RequestLink::global().state(), 1);
    // Rows three to five expect the same later status, so the old one must not be there for the
    // next row to find.
    got.clear();
  }
}

TEST_F(LinkTest, RequestsAreForwardedInOrderAndThenDeletedInOrder) {
  // The third line has "x" in place of a number as its id and no link; it must be forwarded like
  // the others but cause no delete.
  std::vector<std::string> lines = {requestLine("11", "/music/a.zip", "Ann"),
                                    requestLine("12", "/music/b.zip", "Bob"),
                                    requestLine("x", "", "Server Message")};
  svc.script("getrequests", RequestServiceDouble::text(pollReply(lines)));
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return requestLines().size() == 3; }));
  EXPECT_EQ(requestLines(), lines);
  for (const Received& r : messages()) {
    if (r.msg == ZM_WEB_REQUEST) {
      // The message's `lParam` carries the payload's length in bytes.
      EXPECT_EQ(static_cast<size_t>(r.lParam), r.payload.size());
    }
  }
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("deleterequest") == 2; }));
  auto deletes = svc.requests("deleterequest");
  EXPECT_EQ(deletes[0].form["rid"], "11");
  EXPECT_EQ(deletes[1].form["rid"], "12");
  // The wait above ends as soon as two deletes are there; this pause gives a wrong third one time
  // to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(svc.count("deleterequest"), 2u);  // the line without an id is never deleted
}

TEST_F(LinkTest, AMalformedLineIsSkippedAndTheOthersStillGoThrough) {
  // Ten fields beside twelve make the right number of tabs in all: each line counts on its own.
  std::string ten = requestLine("21", "/music/t.zip", "Ten");
  // Cutting at the last tab takes one of the eleven fields away. The two bad lines then hold 9 +
  // 11 = 20 tabs, the same as two good lines with 10 each, so a check on the total would miss
  // them.
  ten.erase(ten.rfind('\t'));
  std::string twelve = requestLine("22", "/music/w.zip", "Twelve") + "\textra";
  std::vector<std::string> good = {requestLine("23", "/music/a.zip", "Ann"),
                                   requestLine("24", "/music/b.zip", "Bob")};
  svc.script("getrequests", RequestServiceDouble::text(
                                pollReply({good[0], ten, twelve, good[1]})));
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return requestLines().size() == 2; })) << joinedStatuses();
  // The good lines stand on both sides of the bad ones, so this also shows that reading goes on
  // after a bad line and keeps the order.
  EXPECT_EQ(requestLines(), good);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("deleterequest") == 2; }));
  auto deletes = svc.requests("deleterequest");
  EXPECT_EQ(deletes[0].form["rid"], "23");
  EXPECT_EQ(deletes[1].form["rid"], "24");
  // The same two bad lines again in the next poll are not told of again.
  svc.script("getrequests", RequestServiceDouble::text(pollReply({ten, twelve})));
  ASSERT_TRUE(svc.waitFor([&] {
    // Adds the `scripted` flags as 0 or 1. Two means that the reply with the good lines and the
    // one with only the bad lines have both been fetched.
    size_t n = 0;
    for (const auto& r : svc.requests("getrequests")) n += r.scripted;
    return n == 2;
  }));
  // Past the poll that got it: the next one has begun.
  size_t polls = svc.count("getrequests");
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("getrequests") > polls; }));
  // The condition never holds, so this simply handles messages for 30 ms and lets a repeated
  // notice come in before they are counted.
  pumpUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(svc.count("deleterequest"), 2u) << "what the program never got stays on the service";
  // A payload is cut at its first NUL; without one, `find` gives npos and `substr` keeps the whole
  // text.
  std::vector<std::string> notices;
  for (const Received& r : messages())
    if (r.msg == ZM_ERROR_TEXT) notices.push_back(r.payload.substr(0, r.payload.find('\0')));
  EXPECT_EQ(notices,
            (std::vector<std::string>{
                "A request from the request service was skipped: it has 10 fields, not 11 (request 21)",
                "A request from the request service was skipped: it has 12 fields, not 11 (request 22)"}));
  EXPECT_EQ(zel::RequestLink::global().state(), 1);
}

TEST_F(LinkTest, AGuestPictureIsFetchedBeforeItsLineIsForwarded) {
  std::string picture = "https://" + svc.authority("pics.svc.test") + "/p/alice.jpg";
  std::string file = data.file("Profiles/WebTemp/Alice Jones.jpg");
  // The delay leaves 150 ms in which a line forwarded too early would be seen without its file.
  Reply jpeg = delayed("\xFF\xD8\xFF\xE0 picture", 150);
  svc.script("GET /p/alice.jpg", jpeg);
  svc.script("getrequests",
             RequestServiceDouble::text(pollReply({requestLine("5", picture, "Alice Jones")})));
  // Set before the start so that it covers every message; its answer is kept with each message
  // received and checked below.
  probe = [&] { return plat::fileExists(file); };
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return requestLines().size() == 1; }));
  for (const Received& r : messages()) {
    if (r.msg == ZM_WEB_REQUEST) {
      EXPECT_TRUE(r.probe) << "forwarded before its picture was there";
    }
  }
  EXPECT_EQ(zeltest::readFile(file), "\xFF\xD8\xFF\xE0 picture");
  auto gets = svc.requests("GET /p/alice.jpg");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_TRUE(gets[0].body.empty());
  expectCredentialsPlacedSafely(svc.requests(), "s3cret-pw");
}

// What the program asks of a line: whether the link took it for a picture, and the file's name.
TEST(GuestPictureName, TheLinksReadingOfALine) {
  // `result` is the length of the file name in UTF-16 units ("Eve.jpg" is 7, "Alice Jones.jpg" is
  // 15), 0 when the link is not an https address, and -1 when it is one but the singer gives no
  // usable file name. The scheme may be in capitals, and spaces around the singer are dropped.
  struct Case {
    std::string link, singer;
    int32_t result;
    std::u16string name;
  } cases[] = {
      {"https://pics.svc.test/x.jpg", "Eve", 7, u"Eve.jpg"},
      {"HTTPS://pics.svc.test/x.jpg", "  Eve ", 7, u"Eve.jpg"},
      {"https://pics.svc.test/x.jpg", "Alice Jones", 15, u"Alice Jones.jpg"},
      {"http://pics.svc.test/x.jpg", "Eve", 0, u""},
      {"/music/a.mp3", "Eve", 0, u""},
      {"", "Eve", 0, u""},
      {"https://pics.svc.test/x.jpg", "../x", -1, u""},
      {"https://pics.svc.test/x.jpg", "   ", -1, u""},
  };
  for (const Case& c : cases) {
    // Filled with zeros so that the comparison below reads an empty name when the call returns 0
    // or -1.
    char16_t name[64] = {};
    const std::string line = requestLine("1", c.link, c.singer);
    EXPECT_EQ(zelGuestPictureName(line.c_str(), name, 64), c.result) << c.link << " " << c.singer;
    EXPECT_EQ(std::u16string(name), c.name) << c.link << " " << c.singer;
  }
  // Four units cannot hold the seven of "Eve.jpg", and the call fails instead of returning a
  // shortened name.
  char16_t small[4] = {};
  EXPECT_EQ(zelGuestPictureName(requestLine("1", "https://pics.svc.test/x.jpg", "Eve").c_str(), small, 4), -1);
}

TEST_F(LinkTest, HostileNamesAndAddressesFetchNothing) {
  const std::string pics = svc.authority("pics.svc.test");
  // The first five have an allowed host and a singer that must not become a file name. The last
  // five have a plain singer and a refused address: another host, a bare IP address, user data
  // before the host, plain http, and a host that only begins with "svc.test".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://" + pics + "/p/x.jpg", "a/b"},
      {"https://" + pics + "/p/x.jpg", "a\\b"},
      {"https://" + pics + "/p/x.jpg", ".."},
      {"https://" + pics + "/p/x.jpg", "x..y"},
      {"https://" + pics + "/p/x.jpg", "what?"},
      {"https://" + svc.authority("evil.test") + "/p/x.jpg", "Eve"},
      {"https://127.0.0.1:" + std::to_string(svc.port()) + "/p/x.jpg", "Eve"},
      {"https://alice:pw@" + pics + "/p/x.jpg", "Eve"},
      {"http://" + pics + "/p/x.jpg", "Eve"},
      {"https://" + svc.authority("svc.test.evil.test") + "/p/x.jpg", "Eve"},
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < cases.size(); ++i)
    lines.push_back(requestLine(std::to_string(i + 1), cases[i].first, cases[i].second));
  // Any fetch would succeed, so an empty folder cannot be the result of a 404.
  svc.setDefault("GET /p/x.jpg", RequestServiceDouble::text("picture"));
  svc.script("getrequests", RequestServiceDouble::text(pollReply(lines)));
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  // A refused picture does not hold back its request: every line still reaches the program.
  ASSERT_TRUE(pumpUntil([&] { return requestLines().size() == cases.size(); }));
  EXPECT_EQ(svc.count("GET /p/x.jpg"), 0u);
  EXPECT_TRUE(zeltest::listFolder(data.file("Profiles/WebTemp")).empty());
}

TEST_F(LinkTest, RedirectsAreNeverFollowedAndPicturesHaveASizeCap) {
  Reply away = RequestServiceDouble::text("");
  away.status = 302;
  // evil.test also resolves to this double, so a client that followed the redirect would be
  // recorded under that host and found by the last check.
  away.headers = "Location: https://" + svc.authority("evil.test") + "/steal\r\n";
  svc.script("getrequests", away);
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  // A redirect at log-in counts as no usable reply and gives the same status as an empty 500.
  ASSERT_TRUE(pumpUntil([&] { return sawStatus(kMalformedNoReplyAtLogin); })) << joinedStatuses();
  ASSERT_TRUE(pumpUntil([&] { return linkStopped(); }));

  std::string pics = "https://" + svc.authority("pics.svc.test");
  // 9 << 20 is 9,437,184 bytes, which is over the client's limit for a picture.
  svc.script("GET /p/big.jpg", RequestServiceDouble::text(std::string(9 << 20, 'x')));
  svc.script("GET /p/moved.jpg", away);
  svc.script("getrequests", RequestServiceDouble::text(pollReply(
                                {requestLine("1", pics + "/p/big.jpg", "Big"),
                                 requestLine("2", pics + "/p/moved.jpg", "Moved")})));
  got.clear();
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return requestLines().size() == 2; }));
  EXPECT_TRUE(zeltest::listFolder(data.file("Profiles/WebTemp")).empty());
  for (const auto& r : svc.requests()) EXPECT_NE(r.host, svc.authority("evil.test"));
}

TEST_F(LinkTest, FlagOkPollsAtTheNextCycleAndNowPlayingForcesAPoll) {
  startAndLogIn();
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("flag") >= 1; }));
  svc.script("flag", RequestServiceDouble::text("OK"));
  // Waits for a request after the scripted flag answer, not just for the answer, so that index i +
  // 1 exists in the loop below.
  ASSERT_TRUE(svc.waitFor([&] {
    auto all = svc.requests();
    for (size_t i = 0; i + 1 < all.size(); ++i)
      if (all[i].route == "flag" && all[i].scripted) return true;
    return false;
  }));
  // The change flag said "OK": the very next request is a poll.
  auto all = svc.requests();
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i].route == "flag" && all[i].scripted) {
      EXPECT_EQ(all[i + 1].route, "getrequests");
    }
  }

  // Taken before the update, so that the wait can only be ended by a poll that came after it.
  size_t polls = svc.count("getrequests");
  ASSERT_EQ(zelUpdateNowPlaying(u"Ann+-+Song"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("getrequests") > polls; }));
  auto last = svc.requests("getrequests").back();
  // Looks at the raw body: the caller's text is already form-encoded and must go out as it is, not
  // encoded a second time.
  EXPECT_NE(last.body.find("&np=Ann+-+Song&kp=0&"), std::string::npos) << last.body;
}

TEST_F(LinkTest, QueuedActionsGoInOrderAndOnlyConsecutiveSingerListsMerge) {
  startAndLogIn();
  // Hold the thread in a slow change-flag check while the actions are queued.
  svc.setDefault("flag", delayed("NO", 300));
  size_t flags = svc.count("flag");
  // The count rises when the check arrives, 300 ms before its answer, so the four actions below
  // are queued while the client's thread is still waiting.
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("flag") > flags; }));
  EXPECT_EQ(zelSendAction("reply&msg=hi&uid=u1"), 0);
  // The three lists stand next to each other in the queue, so only the last one, C, is sent; a
  // newer list replaces an older one.
  EXPECT_EQ(zelSendAction("singerlist&singers=A"), 0);
  EXPECT_EQ(zelSendAction("singerlist&singers=B"), 0);
  EXPECT_EQ(zelSendAction("singerlist&singers=C"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("singerlist") >= 1; }));
  // One more poll after the copy: nothing else was queued behind it.
  const size_t polls = svc.count("getrequests");
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("getrequests") > polls; }));
  EXPECT_EQ(svc.count("reply"), 1u);
  ASSERT_EQ(svc.count("singerlist"), 1u);
  EXPECT_EQ(svc.requests("singerlist")[0].form["singers"], "C");
  EXPECT_EQ(svc.requests("reply")[0].form["password"], "s3cret-pw");
  auto all = svc.requests();
  size_t reply = 0, list = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].route == "reply") reply = i;
    if (all[i].route == "singerlist") list = i;
  }
  EXPECT_LT(reply, list) << "the reply goes first";
}

TEST_F(LinkTest, ANowPlayingUpdateDuringAnActionStillGetsItsPoll) {
  startAndLogIn();
  svc.setDefault("singerlist", delayed("OK", 200));
  ASSERT_EQ(zelSendAction("singerlist&singers=A"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("singerlist") == 1; }));
  // The update arrives while the thread waits 200 ms for the action's answer. Ending the action
  // must not clear the wish for a poll that was set meanwhile.
  ASSERT_EQ(zelUpdateNowPlaying(u"New+Song"), 0);  // while the action is on its way
  ASSERT_TRUE(svc.waitFor([&] {
    // The form is decoded, so the plus sign sent has become a space.
    for (auto& p : svc.requests("getrequests"))
      if (p.form["np"] == "New Song") return true;
    return false;
  }));
  auto all = svc.requests();
  // The search ends because the action was recorded above, and the entry after it exists because
  // the poll just waited for came later.
  size_t action = 0;
  while (all[action].route != "singerlist") ++action;
  EXPECT_EQ(all[action + 1].route, "getrequests");
  EXPECT_EQ(all[action + 1].form["np"], "New Song");
}

TEST_F(LinkTest, StopSendsOneResetAndThenReportsStopped) {
  startAndLogIn();
  // The log-in has already sent a reset, so the stop is measured by the difference.
  size_t resets = svc.count("resetkupdate");
  EXPECT_EQ(zelStopServer(1), 0);
  // Read without waiting: the stop may return 0 only after its reset has reached the service.
  EXPECT_EQ(svc.count("resetkupdate"), resets + 1);
  EXPECT_TRUE(linkStopped());
  ASSERT_TRUE(pumpUntil([&] { return statuses().back() == "(0,0)"; }));
  // Time for a late message from the ended link; one would take the place of "(0,0)" as the last
  // status.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  pumpUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(statuses().back(), "(0,0)");
  EXPECT_EQ(zelStopServer(1), -1);  // no thread any more
  EXPECT_EQ(zelSendAction("x&y=1"), -1);
}

TEST_F(LinkTest, StopDuringAHangingPollReturnsAtOnceWithoutAnErrorStatus) {
  startAndLogIn();
  // Only the poll route hangs. The reset sent by the stop is another route and is answered at
  // once.
  svc.setDefault("getrequests", delayed("DAYSLEFT: 30\nREQUESTS: 0", 60000));
  size_t polls = svc.count("getrequests");
  // Forces a poll now, so the test need not wait for the regular one to run into the delay.
  ASSERT_EQ(zelUpdateNowPlaying(u"x"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("getrequests") > polls; }));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(zelStopServer(1), 0);
  // The limit leaves room for a slow machine but is far below the 60 seconds of the reply, so it
  // passes only if the poll is broken off.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  pumpUntil([] { return false; }, std::chrono::milliseconds(50));
  for (const std::string& s : statuses()) EXPECT_EQ(s.find("ERROR"), std::string::npos) << s;
  EXPECT_EQ(statuses().back(), "(0,0)");
  // One reset from the log-in and one from the stop.
  EXPECT_GE(svc.count("resetkupdate"), 2u);
}

TEST_F(LinkTest, AStopThatDoesNotEndInTimeGivesUpAndTheLinkCanStartAgain) {
  zel::RequestLink::Timing t;
  t.step = std::chrono::milliseconds(1);
  t.stepsPerWait = 3;
  // Longer than the 100 ms that the stop waits below, so the stop is certain to give up while the
  // thread is still there.
  t.resetPause = std::chrono::milliseconds(400);  // the thread lingers after its reset call
  t.stopWaitWithReset = std::chrono::milliseconds(100);
  zel::RequestLink::global().setTimingForTesting(t);
  startAndLogIn();
  EXPECT_EQ(zelStopServer(1), -1);
  EXPECT_EQ(zel::RequestLink::global().state(), -1);
  got.clear();
  // The old thread can no longer reach the program.
  ASSERT_EQ(zelStartServer(address().c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return goodPolls() >= 1; }));
  // Longer than the old thread's pause of 400 ms, so it wakes up while this test is still taking
  // messages and would be noticed if it sent one.
  pumpUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(statuses().front(), "PROGRESS: Starting Server Process...");
  EXPECT_EQ(zel::RequestLink::global().state(), 1);
}

TEST_F(LinkTest, ACertificateFromAnotherAuthorityFailsTheLogin) {
  RequestServiceDouble foreign(RequestServiceDouble::Options{true});
  // Trusts the usual test CA but sends the test names to the port of the other double. The host
  // name is right, so the issuer is the only thing that can fail.
  zelSetLinkTransport(svc.caFile().c_str(), foreign.resolveList().c_str());
  std::string addr = "https://" + foreign.authority("svc.test") +
                     "/zelrequest?username=alice&password=pw&VER=9100";
  ASSERT_EQ(zelStartServer(addr.c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] {
    return sawStatus("ERROR 7: An error occurred while logging in; please try again later (the "
                     "service's certificate could not be verified)");
  })) << joinedStatuses();
  // The handshake fails before any HTTP is sent, so the body with the password never leaves the
  // client.
  EXPECT_EQ(foreign.requests().size(), 0u);
}

// Stands in for the program's reader of rich edit windows: window 7 has a text, the others are
// empty. `max` does not count the terminator, so the field passed on is one unit larger.
int32_t fakeRichEdit(ZelWindow w, char16_t* out, int32_t max) {
  std::u16string text = w == 7 ? u"Coming <b>up</b> next & soon" : u"";
  plat::copyToField(out, static_cast<size_t>(max) + 1, text);
  return 0;
}

TEST_F(LinkTest, ARepliesSubmitterIdCannotAddFormFields) {
  startAndLogIn();
  EXPECT_EQ(zelSendReply(7, "u1"), -1);  // no reader of rich edit windows yet
  zel::RequestLink::setRichEditTextReader(&fakeRichEdit);
  EXPECT_EQ(zelSendReply(7, "42&action=deleterequest&rid=1"), 0);
  ASSERT_TRUE(svc.waitFor([&] { return svc.count("reply") == 1; }));
  // The reader is set for the whole process, and the first check of this test relies on none being
  // set.
  zel::RequestLink::setRichEditTextReader(nullptr);
  auto r = svc.requests("reply")[0];
  // The id is encoded as one value, so its "&" and "=" come back as text and do not start new
  // fields.
  EXPECT_EQ(r.form["uid"], "42&action=deleterequest&rid=1");
  // Angle brackets become spaces, which gives the double spaces around the tags, while "&" is kept
  // and encoded.
  EXPECT_EQ(r.form["msg"], "Coming  b up /b  next & soon");
  EXPECT_EQ(r.form.count("rid"), 0u);
  EXPECT_EQ(svc.count("deleterequest"), 0u);
}

}  // namespace linktest
