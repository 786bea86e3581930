#pragma once
// The dark look the toolkit cannot give by itself: a window's dark palette and title bar hint,
// and the captions of option and check boxes painted light on a dark field. The program's side
// comes through the hooks it installs (zelSetDarkControlHooks). UI thread only.
#include <cstdint>
#include <set>

#include "engine/zel_listview.h"
#include "platform/gfx/surface.h"

namespace zel {

constexpr uint32_t kOptionField = 0x404040;
constexpr uint32_t kOptionFieldDarker = 0x202020;  // buttons whose user data is set
constexpr uint32_t kOptionText = 0xFFFFFF;
constexpr uint32_t kOptionTextDisabled = 0x808080;
constexpr int kOptionDefaultMargin = 6;
constexpr size_t kOptionTextChars = 99;

class DarkControls {
 public:
  static DarkControls& global();
  int32_t setHooks(const ZelDarkControlHooks* hooks);
  int32_t setDarkMode(ZelWindow window);
  int32_t subclassOption(ZelWindow button);
  int32_t paintLabel(ZelWindow button, plat::Surface& picture, const ZelOptionLabel& label);
  void resetForTesting();

 private:
  DarkControls() = default;
  ZelDarkControlHooks hooks_{};
  std::set<ZelWindow> buttons_;
};

}  // namespace zel
