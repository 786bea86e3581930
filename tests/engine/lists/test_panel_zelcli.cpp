// The list panel's Qt-free work through the developer tool: request lines taken in as the program
// takes them, and who sings next as it is handed over.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/fileio.h"
#include "tests/support/testsupport.h"

using zeltest::TempDir;

namespace {

using zeltest::zelcli;

// Four lines take four routes: Dan's text is filed in list 1, the server line becomes a notice,
// Eve's picture line goes to review, and the line with two fields is only logged. One run takes
// all four, so a malformed line must not stop the run or change its exit status.
TEST(PanelZelcli, RequestLinesFileMessagesNoticesAndPictures) {
  TempDir dir;
  // The later checks depend on these fields: the first line has a user and a text, the second has
  // no user and the name "Server Message", and the third has a picture address with the text
  // "FROMDJ".
  const std::string lines = zeltest::requestLine("1", "1700000000", "u9", "", "", "Dan", "0", "hello there") + "\n" +
                            zeltest::requestLine("2", "0", "", "", "", "Server Message", "0", "Maintenance at 2") +
                            "\n" +
                            zeltest::requestLine("3", "0", "u11", "", "https://pics.svc.test/eve.jpg", "Eve", "0",
                                                 "FROMDJ") +
                            "\n" + "too\tfew\n";
  zeltest::writeFile(dir.file("lines.txt"), lines);
  zeltest::ToolRun r = zelcli(dir, "request-line", "cat " + dir.file("lines.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("notice: Maintenance at 2 ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("review: Eve\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("log: Invaid Request (too\tfew)\n"), std::string::npos) << r.out;
  // A second run over the same folder reads what the first one stored, so this checks what was
  // filed and not just what was printed.
  r = zelcli(dir, "queue list 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Dan"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Server Message"), std::string::npos) << r.out;
}

// Whether a request's path is filed as a song depends on the indexed folder it lies in: "lib" is
// indexed and "other" is not, though both hold copies of the same playable file.
TEST(PanelZelcli, OnlyASongOfTheIndexIsFiledAsASong) {
  TempDir dir;
  const std::string mp3 = zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  plat::makeDirectories(dir.file("lib"));
  plat::makeDirectories(dir.file("other"));
  zeltest::writeFile(dir.file("lib/Queen - Africa.mp3"), mp3);
  zeltest::writeFile(dir.file("other/Abba - Hello.mp3"), mp3);
  // The index has to run before the Blur file is written; otherwise Blur would simply be found by
  // the run and the case of a later file would go untested.
  ASSERT_EQ(zelcli(dir, "index '" + dir.file("lib") + "'").status, 0);
  // A file that came after the index's run, in a folder it indexes, is a song too.
  zeltest::writeFile(dir.file("lib/Blur - Parklife.mp3"), mp3);
  const std::string lines =
      zeltest::requestLine("1", "0", "u9", "queen", dir.file("lib/Queen - Africa.mp3"), "Cat", "0", "") + "\n" +
      zeltest::requestLine("2", "0", "u9", "abba", dir.file("other/Abba - Hello.mp3"), "Cat", "0", "please") + "\n" +
      zeltest::requestLine("3", "0", "u9", "abba", dir.file("lib/../other/Abba - Hello.mp3"), "Cat", "0", "") + "\n" +
      zeltest::requestLine("4", "0", "u9", "blur", dir.file("lib/Blur - Parklife.mp3"), "Cat", "0", "") + "\n";
  zeltest::writeFile(dir.file("lines.txt"), lines);
  zeltest::ToolRun r = zelcli(dir, "request-line", "cat " + dir.file("lines.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("is no song of the index; filed as a message"), std::string::npos) << r.out;
  r = zelcli(dir, "queue list 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Queen - Africa.mp3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Blur - Parklife.mp3"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Abba - Hello.mp3"), std::string::npos) << "outside the indexed folders: " << r.out;
  // A refused path does not lose the request: it stays in the list as a message entry.
  EXPECT_NE(r.out.find("[Message]"), std::string::npos) << r.out;
}

// Three entries go into list 0 by separate runs, and a fourth run reads them back in stored order.
// The names cover a plain singer, a break and a name holding the separator character.
TEST(PanelZelcli, UpcomingListsOfTheStoredQueue) {
  TempDir dir;
  const std::string mp3 = zeltest::readFile(std::string(ZEL_TEST_DATA_DIR) + "/songfile/cbr64_info.mp3");
  for (const char* f : {"Queen - Africa.mp3", "Abba - Hello.mp3", "Blur - Parklife.mp3"})
    zeltest::writeFile(dir.file(f), mp3);
  ASSERT_EQ(zelcli(dir, "queue add 0 '" + dir.file("Queen - Africa.mp3") + "' --singer Ann").status, 0);
  ASSERT_EQ(zelcli(dir, "queue add 0 '" + dir.file("Abba - Hello.mp3") + "' --singer '- BREAK -'").status, 0);
  ASSERT_EQ(zelcli(dir, "queue add 0 '" + dir.file("Blur - Parklife.mp3") + "' --singer 'B|ob'").status, 0);
  const zeltest::ToolRun r = zelcli(dir, "upcoming-lists");
  ASSERT_EQ(r.status, 0) << r.err;
  // The "name" lines count from 0 and give each name unchanged, so the bar in "B|ob" survives
  // here.
  EXPECT_NE(r.out.find("name 0 Ann\nname 1 - BREAK -\nname 2 B|ob\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nstring Ann|"), std::string::npos) << r.out;
  // In the joined string one bar follows a name and two bars come before the next entry. That is
  // why "B|ob" has to turn into "B/ob" there.
  EXPECT_NE(r.out.find("||- BREAK -|"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("||B/ob|"), std::string::npos) << "a bar inside a name cannot split the pair: " << r.out;
}

}  // namespace
