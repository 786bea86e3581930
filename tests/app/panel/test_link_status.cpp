// The request service line: what each link state and text draws, keeps for a click and shows of
// the connect button, and the tab's status icon.
#include <gtest/gtest.h>

#include "app/panel/linkstatus.h"

namespace {

using zel::app::LinkStatusLook;

// One case: the link state and its text, then the expected look. `drawn`, `kind` and `colour` are
// compared only when `draw` is set and `tag` only when `setTag` is, so in other rows they are mere
// fillers.
struct Row {
  int32_t onOff;
  std::u16string text;
  bool draw;
  std::u16string drawn;
  int32_t kind;
  uint32_t colour;
  bool setTag;
  std::u16string tag;
  LinkStatusLook::Button button;
  bool log;
};

TEST(LinkStatus, TheTable) {
  using B = LinkStatusLook;
  // The near misses matter most. "offline" in small letters and "Late ERROR" are drawn as they
  // come with kind 0, since only the exact "Offline" and a leading "ERROR" are special. A line
  // break becomes a space in the drawn text and in the tag.
  const Row rows[] = {
      {1, u"", true, u"Requests Online", 1, 0x40FF40, true, u"", B::kHidden, false},
      {1, u"anything", false, u"", 0, 0, false, u"", B::kHidden, true},
      {-1, u"PROGRESS: Logging In to Server", true, u"Connecting...", 2, 0xCCCC00, true,
       u"PROGRESS: Logging In to Server", B::kHidden, false},
      {-1, u"", true, u"Not Enabled", 3, 0xFFEE20, true, u"", B::kHidden, false},
      {0, u"Not Enabled", true, u"Not Enabled", 3, 0xFFEE20, true, u"", B::kHidden, false},
      {0, u"Offline", true, u"Offline", 4, 0xFFEE20, true, u"", B::kConnect, false},
      {0, u"offline", true, u"offline", 0, 0xFF6060, true, u"offline", B::kHidden, true},
      {0, u"ERROR 8: Timeout Waiting for Server", true, u"Error (Click)", 5, 0xFF6060, true,
       u"ERROR 8: Timeout Waiting for Server", B::kReconnect, false},
      {0, u"Late ERROR", true, u"Late ERROR", 0, 0xFF6060, true, u"Late ERROR", B::kHidden, true},
      {0, u"two\nlines", true, u"two lines", 0, 0xFF6060, true, u"two lines", B::kHidden, true},
      {0, u"ERROR\nmore", true, u"Error (Click)", 5, 0xFF6060, true, u"ERROR more", B::kReconnect, false},
  };
  for (const Row& r : rows) {
    const LinkStatusLook l = zel::app::linkStatusLook(r.onOff, r.text);
    // Only a label for failures; narrowing each character works because the texts in the table are
    // ASCII.
    const std::string what = std::to_string(r.onOff) + " " + std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(l.draw, r.draw) << what;
    if (r.draw) {
      EXPECT_EQ(l.text, r.drawn) << what;
      EXPECT_EQ(l.kind, r.kind) << what;
      EXPECT_EQ(l.colour, r.colour) << what;
    }
    EXPECT_EQ(l.setTag, r.setTag) << what;
    if (r.setTag) EXPECT_EQ(l.tag, r.tag) << what;
    EXPECT_EQ(l.button, r.button) << what;
    EXPECT_EQ(l.log, r.log) << what;
  }
}

// A state of 1 gives icon 2 whatever the flag says. For other states the flag decides, 1 with it
// and 0 without, and -1 counts like 0.
TEST(LinkStatus, TabIcon) {
  EXPECT_EQ(zel::app::requestTabIcon(1, false), 2);
  EXPECT_EQ(zel::app::requestTabIcon(1, true), 2);
  EXPECT_EQ(zel::app::requestTabIcon(0, true), 1);
  EXPECT_EQ(zel::app::requestTabIcon(-1, true), 1);
  EXPECT_EQ(zel::app::requestTabIcon(0, false), 0);
}

}  // namespace
