#pragma once
// The deck area's scroll controls: the horizontal scroll bar reports wheel notches and the release
// of its thumb to the program's main window (ZM_HSCROLL), and the two caption boxes at the ends of
// the deck area tell how many lines are scrolled out of view on their side.
//
// The widgets are the program's; it hooks them (zelSetScrollHooks) and hands their events and
// pictures back here, where the rules and the painting live. UI thread only, except the counts.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/zel_displays.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr uint32_t kScrollTrough = 0x161616;    // COLORREF of the scroll bar's trough
constexpr uint32_t kCaptionColour = 0x808080;   // the caption text (grey either way)
constexpr int kCaptionFontPixels = 16;
constexpr int kCaptionCentreY = 174;            // both captions are centred on this row

class DeckScroll {
 public:
  static DeckScroll& global();

  int32_t setHScrollProc(ZelWindow scrollBar);
  int32_t setNumLines(int32_t count0, int32_t count1);
  int32_t setSBProc(ZelWindow box, int32_t index);
  int32_t setHooks(const ZelScrollHooks* hooks);

  int32_t wheel(ZelWindow window, int32_t delta);
  int32_t thumbReleased(ZelWindow scrollBar);
  // 1 painted, 0 nothing to paint (count 0), -1 not a caption box.
  int32_t paintCaption(ZelWindow box, plat::Surface& picture);

  int32_t count(int index) const { return counts_[index & 1].load(); }
  // "▲ 2 Lines ▲", "▲ 1 Line ▲"; empty for a count of 0.
  static std::u16string captionText(int32_t count);
  // How many caption fonts were made (one per index, however often a box is hooked).
  int fontsMade() const;
  void resetForTesting();

 private:
  DeckScroll() = default;
  void hookBox(ZelWindow box);

  mutable std::mutex m_;
  ZelScrollHooks hooks_{};
  ZelWindow scrollBar_ = 0;
  std::atomic<int32_t> counts_[2]{};
  std::optional<plat::FontStyle> fonts_[2];
  int fontsMade_ = 0;
  std::map<ZelWindow, int> boxes_;  // caption box -> its index
};

}  // namespace zel
