// Who sings next: the karaoke screen's text and names and the request service's string, built
// from the queue's singers and titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/upcominglists.h"
#include "platform/core/text.h"

namespace {

using zel::app::UpcomingEntry;
using zel::app::UpcomingLayout;

// Keeps the rows in the order given, each pair being singer then title; the tests write them in
// UTF-8 and the functions under test take UTF-16.
std::vector<UpcomingEntry> queueOf(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<UpcomingEntry> q;
  for (const auto& [s, t] : rows) q.push_back({plat::utf8ToUtf16(s), plat::utf8ToUtf16(t)});
  return q;
}

// Counts from 1, so numbered(3) gives S1/T1 to S3/T3 and the entry at index 29 is S30.
std::vector<UpcomingEntry> numbered(int count) {
  std::vector<UpcomingEntry> q;
  for (int i = 1; i <= count; ++i)
    q.push_back({plat::utf8ToUtf16("S" + std::to_string(i)), plat::utf8ToUtf16("T" + std::to_string(i))});
  return q;
}

// Fixes the header to kUpcomingHeader, so a case varies only the queue and the layout.
std::string text(const std::vector<UpcomingEntry>& q, UpcomingLayout l) {
  return plat::utf16ToUtf8(zel::app::upcomingSingersText(q, zel::app::kUpcomingHeader, l));
}

std::string serviceString(const std::vector<UpcomingEntry>& q) {
  return plat::utf16ToUtf8(zel::app::upcomingSingersString(q));
}

// In the layouts below the values are text list on, song titles shown, and the count that the case
// names call C.
struct TextCase {
  const char* what;
  std::vector<UpcomingEntry> queue;
  UpcomingLayout layout;
  std::string text;
};

TEST(UpcomingLists, TextFollowsTheLayoutAndTheQueue) {
  const std::string h = "Upcoming Singers\r\n";
  std::vector<UpcomingEntry> breakAt30 = numbered(30);
  // Index 29 is the thirtieth entry. With C = 3 the break still gets a line after S3 although it
  // lies far beyond the third singer, and it carries no number.
  breakAt30[29].singer = u"- BREAK -";
  const TextCase cases[] = {
      {"empty queue", {}, {true, true, 3}, ""},
      {"one entry: no number, no mark", queueOf({{"Ann", "Hello"}}), {true, true, 1},
       h + "    Ann - Hello\r\n"},
      {"one entry, no songs", queueOf({{"Ann", "Hello"}}), {true, false, 5}, h + "    Ann\r\n"},
      {"C = 1 with three", queueOf({{"A", "a"}, {"B", "b"}, {"C", "c"}}), {true, false, 1},
       h + "    A\r\n   ..."},
      {"C = 5 with a break",
       queueOf({{"A", ""}, {"- BREAK -", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}}),
       {true, false, 5},
       h + "    1: A\r\n    - BREAK -\r\n    2: B\r\n    3: C\r\n    4: D\r\n   ..."},
      {"a break at 30 with C = 3", breakAt30, {true, false, 3},
       h + "    1: S1\r\n    2: S2\r\n    3: S3\r\n    - BREAK -\r\n   ..."},
      {"empty singer and title", queueOf({{"  ", ""}, {"B", "b"}}), {true, true, 2},
       h + "    1: Unknown - Unknown\r\n    2: B - b\r\n"},
      {"text list off: header and mark", numbered(4), {false, true, 2}, h + "   ..."},
  };
  for (const TextCase& c : cases) EXPECT_EQ(text(c.queue, c.layout), c.text) << c.what;
}

// Twenty-five singers with a count of 10 stop after the tenth line, and unlike the smaller counts
// above leave no trailing mark.
TEST(UpcomingLists, TenNumberedLinesAndNoMarkForTenSingers) {
  const std::string t = text(numbered(25), {true, false, 10});
  EXPECT_NE(t.find("    10: S10\r\n"), std::string::npos);
  EXPECT_EQ(t.find("S11"), std::string::npos);
  EXPECT_FALSE(t.ends_with("..."));
}

TEST(UpcomingLists, ServiceStringPairsBarsAndCut) {
  EXPECT_EQ(serviceString({}), "");
  // One bar parts singer from title and two part entries, so a bar inside a name or title has to
  // become a slash.
  EXPECT_EQ(serviceString(queueOf({{"Ann", "Africa"}, {"- BREAK -", "Abba - Hello"}, {"Bob", "a|b"}})),
            "Ann|Africa||- BREAK -|Abba - Hello||Bob|a/b");
  EXPECT_EQ(serviceString(queueOf({{"A|B", " "}})), "A/B|Unknown");

  const std::string s = serviceString(numbered(51));
  size_t seps = 0;
  // Stepping by 2 goes past the pair just found. Of 51 entries 50 are kept, which makes 49
  // separators.
  for (size_t at = s.find("||"); at != std::string::npos; at = s.find("||", at + 2)) ++seps;
  EXPECT_EQ(seps, 49u);
  EXPECT_NE(s.find("S50|T50"), std::string::npos);
  EXPECT_EQ(s.find("S51"), std::string::npos);

  // Titles are cut at 100 units; a surrogate pair at the cut goes whole.
  std::u16string longTitle(99, u'x');
  // The microphone sign takes units 100 and 101, so a plain cut at 100 would keep half of it; 99
  // units remain.
  longTitle += u"\U0001F3A4tail";
  const std::u16string cut = zel::app::upcomingSingersString({{u"A", longTitle}});
  EXPECT_EQ(cut, u"A|" + std::u16string(99, u'x'));
  // Two units for "A|" and 100 for the cut title.
  EXPECT_EQ(zel::app::upcomingSingersString({{u"A", std::u16string(150, u'y')}}).size(), 2u + 100u);
}

TEST(UpcomingLists, NamesForTheThreeSlots) {
  // Spaces around a name are trimmed, an empty name becomes Unknown, and a slot past the queue's
  // end stays empty.
  const auto two = zel::app::upcomingNames(queueOf({{" Ann ", "x"}, {"", "y"}}));
  EXPECT_EQ(two[0], u"Ann");
  EXPECT_EQ(two[1], u"Unknown");
  EXPECT_EQ(two[2], u"");
  EXPECT_EQ(zel::app::upcomingNames(numbered(5))[2], u"S3");
}

// Counting from 1, the first flag adds 2 and the second adds 1.
TEST(UpcomingLists, RowIcons) {
  EXPECT_EQ(zel::app::queueRowIcon(false, false), 1);
  EXPECT_EQ(zel::app::queueRowIcon(false, true), 2);
  EXPECT_EQ(zel::app::queueRowIcon(true, false), 3);
  EXPECT_EQ(zel::app::queueRowIcon(true, true), 4);
}

}  // namespace
