/*
 * Copies the karaoke queue into plain entries and formats that copy for its readers: a block of
 * text for the screen, one joined string for the request service and three names for the screen's
 * slots. readUpcomingQueue is the one place that asks the store; the formatters take the copied
 * list and keep no state, so one reading can feed them in whatever order. Each of them passes its
 * fields through upcomingField, which gives a blank singer the same wording everywhere.
 */
#include "app/panel/upcominglists.h"

#include "engine/zel.h"
#include "platform/core/text.h"

namespace zel::app {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";
constexpr std::u16string_view kIndent = u"    ";
constexpr std::u16string_view kClosingMark = u"   ...";
constexpr int32_t kMostNumbered = 10;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string noBars(std::u16string s) {
  for (char16_t& c : s)
    if (c == u'|') c = u'/';
  return s;
}

std::u16string cut(std::u16string s, size_t units) {
  // The last unit kept is s[units - 1]: with units 100 and a lead surrogate at index 99, the
  // result has 99 units.
  if (s.size() <= units) return s;
  // A lead surrogate at the cut would leave half a character.
  if (units > 0 && s[units - 1] >= 0xD800 && s[units - 1] <= 0xDBFF) --units;
  s.resize(units);
  return s;
}

}  // namespace

UpcomingLayout upcomingLayoutOf(const KScreenLayout& layout) {
  // Flags count when not zero: the layout editor stores true as 1 or as -1.
  return {layout.showList != 0, layout.listWithSongs != 0, layout.listLength};
}

std::vector<UpcomingEntry> readUpcomingQueue() {
  std::vector<UpcomingEntry> queue;
  const int32_t count = queGetCount(0);
  queue.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) {
    char16_t title[kZelQueuePathUnits] = {}, singer[kZelQueueSingerUnits] = {};
    // An entry the store cannot give reads as empty: "Unknown" in the lists.
    queGetSong(0, i, nullptr, title, singer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    queue.push_back({std::u16string(plat::u16view(singer, kZelQueueSingerUnits)),
                     std::u16string(plat::u16view(title, kZelQueuePathUnits))});
  }
  return queue;
}

std::u16string upcomingField(std::u16string_view raw) {
  size_t a = 0, b = raw.size();
  while (a < b && isSpace(raw[a])) ++a;
  while (b > a && isSpace(raw[b - 1])) --b;
  if (a == b) return u"Unknown";
  return std::u16string(raw.substr(a, b - a));
}

std::u16string upcomingSingersText(const std::vector<UpcomingEntry>& queue, std::u16string_view header,
                                   const UpcomingLayout& layout) {
  if (queue.empty()) return {};
  const int32_t total = static_cast<int32_t>(queue.size());
  const int32_t c = layout.count;
  std::u16string text(header);
  text += kLineEnd;
  int32_t n = 0;
  for (int32_t p = 1; p <= total; ++p) {
    const std::u16string singer = upcomingField(queue[p - 1].singer);
    // An unnumbered entry is listed even past the count and uses up no number, though it does use
    // up a position. With count 3 and the singers A, -Break, B, C, the lines are "1: A", "-Break"
    // and "2: B"; C stands at position 4 and is left out.
    const bool unnumbered = total == 1 || (p == 1 && c == 1) || singer.starts_with(u'-');
    const bool numbered = !unnumbered && p <= c && p <= kMostNumbered;
    if (!layout.showList || (!unnumbered && !numbered)) continue;
    text += kIndent;
    if (numbered) {
      const std::string number = std::to_string(++n);
      text.append(number.begin(), number.end());
      text += u": ";
    }
    text += singer;
    if (layout.withSongs) text += u" - " + upcomingField(queue[p - 1].title);
    text += kLineEnd;
  }
  // Positions decide here, not printed lines: count 3 with 4 entries gets the mark, while a count
  // of 10 never does.
  if (c >= 1 && c <= 9 && total > c) text += kClosingMark;
  return text;
}

std::u16string upcomingSingersString(const std::vector<UpcomingEntry>& queue) {
  std::u16string s;
  for (size_t p = 0; p < queue.size() && p < kServiceEntries; ++p) {
    if (p > 0) s += u"||";
    s += noBars(upcomingField(queue[p].singer));
    s += u'|';
    s += noBars(cut(upcomingField(queue[p].title), kServiceTitleUnits));
  }
  return s;
}

std::array<std::u16string, 3> upcomingNames(const std::vector<UpcomingEntry>& queue) {
  std::array<std::u16string, 3> names;
  for (size_t p = 0; p < names.size() && p < queue.size(); ++p) names[p] = upcomingField(queue[p].singer);
  return names;
}

}  // namespace zel::app
