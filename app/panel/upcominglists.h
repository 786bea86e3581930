#pragma once
// Who sings next, as the karaoke screen shows it (the upcoming-singers text and the three names)
// and as the request service gets it (the singer list string). Built from the queue's entries
// alone, so that the panel, the tool and the tests share one rule.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct KScreenLayout;

namespace zel::app {

struct UpcomingEntry {
  std::u16string singer, title;  // as the queue store holds them
};

// The three fields of the current karaoke screen layout the text follows.
struct UpcomingLayout {
  bool showList = false;   // the layout's text list is shown
  bool withSongs = false;  // the lines carry " - " and the title
  int32_t count = 0;       // how many singers the list names (the layout offers 1 to 10)
};

inline constexpr std::u16string_view kUpcomingHeader = u"Upcoming Singers";
// The request service gets at most this many entries, each title at most kServiceTitleUnits.
inline constexpr size_t kServiceEntries = 50;
inline constexpr size_t kServiceTitleUnits = 100;

// The layout's text list flag, song names flag and number of singers.
UpcomingLayout upcomingLayoutOf(const KScreenLayout& layout);

// Singer and title of every entry of the karaoke queue (list 0), as the store gives them.
std::vector<UpcomingEntry> readUpcomingQueue();

// Trimmed, and "Unknown" for an empty field.
std::u16string upcomingField(std::u16string_view raw);

// The text the karaoke screen draws: empty for an empty queue, else the header line, one line per
// entry the layout names and "   ..." when the queue goes on past the named ones; lines end CR LF.
std::u16string upcomingSingersText(const std::vector<UpcomingEntry>& queue, std::u16string_view header,
                                   const UpcomingLayout& layout);

// The request service's copy: up to 50 "singer|title" pairs joined by "||". A "|" inside a
// field would split the pair at the service, so it becomes "/"; a title is cut at 100 units
// (never inside a surrogate pair) so that the encoded action stays within the link's limit.
std::u16string upcomingSingersString(const std::vector<UpcomingEntry>& queue);

// The names for the karaoke screen's three slots; an empty name clears the slot.
std::array<std::u16string, 3> upcomingNames(const std::vector<UpcomingEntry>& queue);

// The queue row's icon: 1 singer not saved, 3 saved singer; one more with a message.
constexpr int32_t queueRowIcon(bool singerSaved, bool hasMessage) {
  return (singerSaved ? 3 : 1) + (hasMessage ? 1 : 0);
}

}  // namespace zel::app
