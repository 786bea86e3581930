#pragma once
// What the request list tab's service line shows for a state of the request link and the text
// that came with it: one table, kept apart from the panel so that it can be read and tested whole.
#include <cstdint>
#include <string>

namespace zel::app {

struct LinkStatusLook {
  bool draw = true;          // false: the previous text stays
  std::u16string text;       // what is drawn
  int32_t kind = 0;          // the pictogram: 0 none, 1 globe, 2 hourglass, 3 bust, 4 no entry, 5 warning
  uint32_t colour = 0;       // 0xRRGGBB
  bool setTag = true;        // false: the strip's click text stays
  std::u16string tag;        // what a click on the strip shows; empty: nothing
  enum Button { kHidden, kConnect, kReconnect } button = kHidden;
  bool log = false;          // the text is worth a log line
};

// onOff: 1 the link is up, 0 down, -1 connecting. Line feeds in the text count as blanks.
LinkStatusLook linkStatusLook(int32_t onOff, std::u16string text);

// The "Request List" tab's status icon: 2 online, else 1 while the service is switched on.
constexpr int32_t requestTabIcon(int32_t onOff, bool serviceEnabled) {
  return onOff == 1 ? 2 : serviceEnabled ? 1 : 0;
}

}  // namespace zel::app
