// The program's intake of request lines: song requests into the request list, repeats answered,
// guests' messages, pictures and malformed lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/requestintake.h"
#include "engine/core/engine.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace {

// Builds a well-formed request line with defaults for what a test does not care about. Two values
// come out under other names in the queue: the note argument is read back as the entry's message,
// and the fixed "terms" as its note.
std::string line(const std::string& file, const std::string& singer, const std::string& note = "",
                 const std::string& key = "2", const std::string& uid = "u7",
                 const std::string& time = "1700000000") {
  return zeltest::requestLine("101", time, uid, "terms", file, singer, key, note);
}

class RequestIntakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by a pointer that is not deleted, so the folder lasts as long as the process: the
    // engine is shared by the tests here and keeps its files in it.
    static zeltest::TempDir* dir = new zeltest::TempDir;
    std::u16string prog = u"/nonexistent", data = plat::utf8ToUtf16(dir->file("data"));
    zel::engine().resetForTesting();  // an engine another suite started keeps its own folders
    zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
    music() = dir->file("music");
    plat::makeDirectories(music());
    zeltest::writeFile(music() + "/Artist - Song.mp3", std::string(5000, 'x'));
    const std::u16string folders = plat::utf8ToUtf16(music()) + u"\n";
    // The length goes in as bytes and not characters, hence the factor of sizeof(char16_t); the
    // closing zero is not counted.
    zelSetReg(u"Files", u"Search Folders", folders.data(),
              static_cast<int32_t>(folders.size() * sizeof(char16_t)));
  }
  // The request list lives in the engine and outlasts a test, so it is emptied first. The options
  // are reset before the intake is built on them; the tests change them afterwards and the intake
  // follows, so it works on this very object and not on a copy.
  void SetUp() override {
    queDeleteAll(1);
    options = {};
    RequestIntake::Hooks h;
    h.log = [this](const std::string& l) { logged.push_back(l); };
    h.flashNewRequest = [this] { ++flashes; };
    h.reviewPicture = [this](const std::u16string& s) { reviews.push_back(plat::utf16ToUtf8(s)); };
    h.requestRowAdded = [this](int32_t) { ++rows; };
    h.updateButtons = [this] { ++buttons; };
    // Counts the save and does it for real, so a test can look at the number of saves and also
    // load the file back.
    h.saveRequestList = [this] {
      ++saves;
      queSave(1);
    };
    h.sendAction = [this](const std::string& a) {
      actions.push_back(a);
      return 0;
    };
    // The test's songs stand for the index; the real one is asked in the tool's test.
    h.knownSong = [](const std::u16string& p) { return plat::utf16ToUtf8(p).rfind(music() + "/", 0) == 0; };
    intake = std::make_unique<RequestIntake>(options, zel::engine().dataFolder(), h);
  }
  static std::string& music() {
    static std::string m;
    return m;
  }
  // Reads back just the path of entry i. A null for an output means that value is not wanted, and
  // the zeroed buffer gives an empty string if the engine writes nothing.
  std::string entryPath(int i) {
    char16_t path[kZelQueuePathUnits] = {};
    queGetSong(1, i, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return plat::utf16ToUtf8(plat::u16view(path, kZelQueuePathUnits));
  }

  using RequestIntake = zel::app::RequestIntake;
  zel::app::ProgramOptions options{};
  std::unique_ptr<RequestIntake> intake;
  std::vector<std::string> logged, reviews, actions;
  int flashes = 0, rows = 0, buttons = 0, saves = 0;
};

TEST_F(RequestIntakeTest, ASongRequestIsAddedOnceAndAskingAgainIsAnswered) {
  const std::string song = music() + "/Artist - Song.mp3";
  intake->addWebRequest(line(song, " Ann ", "for my sister"));
  ASSERT_EQ(queGetCount(1), 1);
  EXPECT_EQ(entryPath(0), song);
  char16_t singer[kZelQueueSingerUnits] = {}, message[kZelQueueMessageUnits] = {},
           uid[kZelQueueUidUnits] = {}, note[kZelQueueNoteUnits] = {};
  int16_t key = 0;
  int32_t added = 0;
  queGetSong(1, 0, nullptr, nullptr, singer, message, nullptr, &key, nullptr, &added, uid, note);
  EXPECT_EQ(plat::u16view(singer, kZelQueueSingerUnits), u"Ann");
  EXPECT_EQ(plat::u16view(message, kZelQueueMessageUnits), u"for my sister");
  EXPECT_EQ(plat::u16view(uid, kZelQueueUidUnits), u"u7");
  EXPECT_EQ(plat::u16view(note, kZelQueueNoteUnits), u"terms");
  EXPECT_EQ(key, 2);
  EXPECT_EQ(added, 1700000000);
  EXPECT_EQ(flashes, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(logged, std::vector<std::string>{"Search Terms: |terms|"});
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(plat::fileExists(zel::engine().dataFolder() + "/requests.dat")) << "saved at once";

  // The same song again, from a guest whose id would add form fields if it were not encoded.
  intake->addWebRequest(line(song, "Bob", "", "0", "u8&action=x"));
  // Bob's request changes nothing in the list and raises no flash; he gets a reply instead. In it
  // "<b>Artist - Song</b>" appears URL-encoded, and the & and = of his id become %26 and %3D, so
  // his id cannot bring in an action field.
  EXPECT_EQ(queGetCount(1), 1);
  EXPECT_EQ(flashes, 1);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].rfind("reply&msg=", 0), 0u) << actions[0];
  EXPECT_NE(actions[0].find("%3Cb%3EArtist+%2D+Song%3C%2Fb%3E"), std::string::npos) << actions[0];
  EXPECT_NE(actions[0].find("&uid=u8%26action%3Dx"), std::string::npos) << actions[0];
  EXPECT_EQ(actions[0].find("&action="), std::string::npos);
}

TEST_F(RequestIntakeTest, PlacementMessagesAndMalformedLines) {
  const std::string song = music() + "/Artist - Song.mp3";
  intake->addWebRequest(line("", "Cat", "Happy birthday!"));  // a guest's message
  options.NewRequestsOnTop = 1;
  intake->addWebRequest(line(song, "Ann"));
  ASSERT_EQ(queGetCount(1), 2);
  EXPECT_EQ(entryPath(0), song) << "newest first";
  EXPECT_EQ(entryPath(1), "[Message]");
  EXPECT_EQ(queIsMessage(1, 1), 2) << "a guest's message without a song";
  EXPECT_EQ(flashes, 2);

  struct Case {
    std::string line, why;
  } bad[] = {
      {line(song, "Dan") + "\textra", "twelve fields"},
      {line(song, "Dan").substr(0, line(song, "Dan").rfind('\t')), "ten fields"},
  };
  // A line needs eleven fields. One more or one less is logged and dropped, and the list stays at
  // two entries.
  for (const Case& c : bad) {
    logged.clear();
    intake->addWebRequest(c.line);
    EXPECT_EQ(queGetCount(1), 2) << c.why;
    EXPECT_FALSE(logged.empty()) << c.why;
  }
  // The link has deleted a request at the service once it came: a field that is no number is
  // logged, counts as 0, and the request stays.
  zeltest::writeFile(music() + "/Other.mp3", std::string(5000, 'x'));
  // Back to adding at the end, so the two new entries take indexes 2 and 3 and the read below
  // finds Dan's.
  options.NewRequestsOnTop = 0;
  logged.clear();
  // "two" is no key and, in the next line, "soon" is no time. Each costs one log line; the third
  // comes from Dan's search terms, as Eve's message without a song logs none.
  intake->addWebRequest(line(music() + "/Other.mp3", "Dan", "", "two"));
  intake->addWebRequest(line("", "Eve", "hi", "0", "u7", "soon"));
  ASSERT_EQ(queGetCount(1), 4);
  EXPECT_EQ(logged.size(), 3u) << "two notes and the search terms";
  int16_t key = 9;
  int32_t added = -1;
  queGetSong(1, 2, nullptr, nullptr, nullptr, nullptr, nullptr, &key, nullptr, &added, nullptr, nullptr);
  EXPECT_EQ(key, 0);
  logged.clear();
  intake->addWebRequest(line(song, "Dan") + "\textra");
  EXPECT_EQ(logged, (std::vector<std::string>{"Invaid Request (" + line(song, "Dan") + "\textra)", "11"}));
  EXPECT_TRUE(actions.empty());
}

TEST_F(RequestIntakeTest, FromDjSkipsTheReviewOnlyWhileTheHostDoesNotVerify) {
  const std::string temp = zel::engine().dataFolder() + "/Profiles/WebTemp";
  plat::makeDirectories(temp);
  struct Case {
    std::string note;
    int32_t noVerify;
    bool reviewed;
  } cases[] = {{"", 0, true}, {"FROMDJ", 0, true}, {"", 1, false}, {"FROMDJ", 1, false}};
  // The outcome in the table follows noVerify alone: 0 sends the picture to review with or without
  // FROMDJ in the note, and 1 takes it with or without. The note is part of the request line, so
  // it must not switch the review off.
  for (const Case& c : cases) {
    const std::string why = "note \"" + c.note + "\", no verify " + std::to_string(c.noVerify);
    reviews.clear();
    flashes = 0;
    options.RequestAppNoVerify = c.noVerify;
    zeltest::writeFile(temp + "/Eve.jpg", "not really a picture");
    intake->addWebRequest(line("https://pics.svc.test/eve.jpg", "Eve", c.note));
    EXPECT_EQ(reviews, c.reviewed ? std::vector<std::string>{"Eve"} : std::vector<std::string>{}) << why;
    EXPECT_EQ(flashes, c.reviewed ? 1 : 0) << why;
    EXPECT_EQ(plat::fileExists(temp + "/Eve.jpg"), c.reviewed) << why << ": a taken picture is deleted";
    EXPECT_EQ(sngGetSingerID(u"Eve") >= 0, !c.reviewed) << why;
    EXPECT_EQ(queGetCount(1), 0) << why;
    // Taking a picture makes the singer, and a negative id means there is none. She is removed
    // again so the next case starts without her.
    if (int32_t id = sngGetSingerID(u"Eve"); id >= 0) sngDeleteSinger(id);
  }
}

TEST_F(RequestIntakeTest, PicturesAreTheLinksFilesAndNeverNameAnotherFolder) {
  const std::string temp = zel::engine().dataFolder() + "/Profiles/WebTemp";
  plat::makeDirectories(temp);
  // The link's reading of a picture address, whatever its letter case: never a request entry.
  intake->addWebRequest(line("HTTPS://pics.svc.test/ann.jpg", "Ann"));
  // The upper-case scheme is still read as a picture address. With the default options the picture
  // goes to review and not into the list.
  EXPECT_EQ(reviews, std::vector<std::string>{"Ann"});
  EXPECT_EQ(queGetCount(1), 0);

  options.RequestAppNoVerify = 1;
  // The link names the file after the name trimmed, as the intake reads it.
  zeltest::writeFile(temp + "/Eve.jpg", "not really a picture");
  intake->addWebRequest(line("https://pics.svc.test/eve.jpg", "  Eve "));
  EXPECT_GE(sngGetSingerID(u"Eve"), 0);
  EXPECT_FALSE(plat::fileExists(temp + "/Eve.jpg"));
  // Another spelling of a saved singer is that singer, and keeps her name.
  zeltest::writeFile(temp + "/EVE.jpg", "not really a picture");
  // The lookup ignores letter case, so EVE finds the saved Eve: her name is not replaced, and the
  // picture file is used up as before.
  intake->addWebRequest(line("https://pics.svc.test/eve.jpg", "EVE"));
  char16_t name[kZelSingerNameUnits] = {};
  sngGetSinger(sngGetSingerID(u"Eve"), name, nullptr, 0);
  EXPECT_EQ(plat::u16view(name, kZelSingerNameUnits), u"Eve");
  EXPECT_FALSE(plat::fileExists(temp + "/EVE.jpg"));

  // A name that would reach outside the folder touches no file and is not reviewed.
  const std::string outside = zel::engine().dataFolder() + "/Profiles/keep.jpg";
  // Joined to the WebTemp folder, "../keep" plus ".jpg" would be exactly this file.
  zeltest::writeFile(outside, "x");
  reviews.clear();
  // Both settings are tried because they treat a picture differently: with 1 it would be taken and
  // its file deleted, with 0 the name would be handed to the review.
  for (int32_t noVerify : {1, 0}) {
    options.RequestAppNoVerify = noVerify;
    intake->addWebRequest(line("https://pics.svc.test/x.jpg", "../keep"));
  }
  EXPECT_TRUE(plat::fileExists(outside));
  EXPECT_LT(sngGetSingerID(u"../keep"), 0);
  EXPECT_TRUE(reviews.empty());
  EXPECT_EQ(queGetCount(1), 0);
  sngDeleteSinger(sngGetSingerID(u"Eve"));
}

TEST_F(RequestIntakeTest, AGuestsPathOutsideTheIndexIsKeptAsAMessage) {
  struct Case {
    std::string file, why;
  } cases[] = {
      {"/etc/passwd", "a file the index does not know"},
      {"relative/Song.mp3", "no full path"},
      {"http://pics.svc.test/x.jpg", "no picture address the link fetches"},
  };
  for (const Case& c : cases) {
    queDeleteAll(1);
    logged.clear();
    flashes = 0;
    // None of the three paths gets into the list, yet the request is not lost: it becomes an entry
    // with "[Message]" as its path and flashes like any new one. The first log line holds the
    // refused path.
    intake->addWebRequest(line(c.file, "Ann", "play it"));
    ASSERT_EQ(queGetCount(1), 1) << c.why;
    EXPECT_EQ(entryPath(0), "[Message]") << c.why;
    EXPECT_EQ(queIsMessage(1, 0), 2) << c.why;
    EXPECT_EQ(flashes, 1) << c.why;
    ASSERT_FALSE(logged.empty()) << c.why;
    EXPECT_NE(logged[0].find(c.file), std::string::npos) << c.why;
  }
  EXPECT_TRUE(actions.empty());
}

TEST_F(RequestIntakeTest, TheReplyEscapesTheSongsNameAndKeysStayInRange) {
  const std::string odd = music() + "/A <b>&\"Song\".mp3";
  zeltest::writeFile(odd, std::string(5000, 'x'));
  // 65537 is 65536 + 1, so cut to 16 bits it would be a plausible key of 1. The number has to be
  // checked before it is narrowed.
  intake->addWebRequest(line(odd, "Ann", "", "65537"));
  ASSERT_EQ(queGetCount(1), 1);
  int16_t key = 9;
  queGetSong(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &key, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(key, 0) << "no wrap to 1";
  // An existing entry keeps its key for one out of range, takes one in range.
  intake->addRequest(u"Ann", u"", plat::utf8ToUtf16(odd), 3, u"", 0, u"u7", -1);
  // A direct addRequest for a song already listed updates its entry and sends no reply, so Bob's
  // request below accounts for the one action.
  intake->addRequest(u"Ann", u"", plat::utf8ToUtf16(odd), 99, u"", 0, u"u7", -1);
  queGetSong(1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &key, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(key, 3);

  intake->addWebRequest(line(odd, "Bob"));
  // The name is encoded twice: "<" becomes "&lt;" as HTML and then "%26lt%3B" in the URL.
  ASSERT_EQ(actions.size(), 1u);
  // "A <b>&"Song"" as HTML, then URL-encoded.
  EXPECT_NE(actions[0].find("A+%26lt%3Bb%26gt%3B%26amp%3B%26quot%3BSong%26quot%3B"), std::string::npos) << actions[0];
}

// A poll's lines, queued as they come: taken in slices, in order, each once, the list saved once
// when the last is in; a request the host adds between two slices is saved at once.
TEST_F(RequestIntakeTest, AQueuedPollIsTakenInSlicesWithOneSave) {
  const std::string song = music() + "/Artist - Song.mp3";
  // With slices of 500 this makes three: 500, 500 and 200.
  constexpr int kLines = 1200;
  intake->queueWebRequest(line(song, "Ann"));
  intake->queueWebRequest(line(song, "Bob"));  // the same song: answered, not filed
  for (int i = 2; i < kLines; ++i) intake->queueWebRequest(line("", "Guest " + std::to_string(i), "hi"));
  EXPECT_EQ(queGetCount(1), 0) << "nothing is taken in while the lines arrive";
  // An hour is far more than a slice takes, so the count of 500 ends it and the result does not
  // hang on the machine's speed. True means that lines are left, 700 of them.
  EXPECT_TRUE(intake->takeQueued(std::chrono::hours(1), 500));
  EXPECT_EQ(intake->queuedCount(), static_cast<size_t>(kLines - 500));
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(buttons, 1) << "the buttons follow each slice once";
  EXPECT_EQ(flashes, 1);
  intake->addRequest(u"[Added by DJ]", u"", u"[Message]", 0, u"", 0, u"", 1);
  EXPECT_EQ(saves, 1) << "the host's own request is saved at once";
  while (intake->takeQueued(std::chrono::hours(1), 500)) {
  }
  EXPECT_EQ(saves, 2) << "one save for the rest of the poll";
  EXPECT_EQ(actions.size(), 1u) << "the repeat was answered";
  // The 1200 lines less Bob's make 1199, and the host's entry brings the list back to 1200.
  ASSERT_EQ(queGetCount(1), kLines);  // every line but the repeat, and the host's
  EXPECT_EQ(entryPath(0), song);
  char16_t singer[kZelQueueSingerUnits] = {};
  // The first slice took 500 lines and filed 499 of them, at 0 to 498, so the host's entry, added
  // before the second slice, is at 499.
  queGetSong(1, 499, nullptr, nullptr, singer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plat::u16view(singer, kZelQueueSingerUnits), u"[Added by DJ]");
  queGetSong(1, kLines - 1, nullptr, nullptr, singer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plat::u16view(singer, kZelQueueSingerUnits), plat::utf8ToUtf16("Guest " + std::to_string(kLines - 1)));
  // Loads the list from the file again, so the count that follows is of what was saved and not of
  // what was in memory.
  ASSERT_EQ(queLoad(1), 0);
  EXPECT_EQ(queGetCount(1), kLines) << "the file holds them all";

  // At the close the rest goes into the list alone, with one save, the views untold.
  const int rowsBefore = rows, buttonsBefore = buttons;
  for (int i = 0; i < 50; ++i) intake->queueWebRequest(line("", "Late " + std::to_string(i), "hi"));
  intake->takeAllQueued(false);
  EXPECT_EQ(queGetCount(1), kLines + 50);
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(rows, rowsBefore);
  EXPECT_EQ(buttons, buttonsBefore);
  EXPECT_EQ(intake->queuedCount(), 0u);
}

}  // namespace
