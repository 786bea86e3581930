/*
 * Keeps the custom colours in the settings store and answers two window questions, which colour
 * the user picks and where the mouse is, with callbacks from uiServices() that run on the UI
 * thread. getColor loads the stored colours, lets the picker change them in shared state and saves
 * them afterwards. If a callback is missing or the UI call gives no result, the caller gets a
 * plain fallback: the initial colour, or false.
 */
#include "engine/core/windowservices.h"

#include <cstring>

#include "engine/core/settingsstore.h"
#include "engine/core/uiservices.h"

namespace zel {

CustomColours loadCustomColours() {
  CustomColours c;
  c.fill(0x00FFFFFFu);
  auto raw = SettingsStore::global().getRaw(u"Data", u"zelcustcol", 4096);
  if (raw && raw->size() == sizeof c) {
    for (int i = 0; i < kCustomColours; ++i) {
      // Lowest byte first, whatever the machine's own order: stored bytes 11 22 33 00 (hex) become
      // 0x00332211. saveCustomColours writes the same layout.
      const uint8_t* b = raw->data() + i * 4;
      c[static_cast<size_t>(i)] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                  uint32_t(b[3]) << 24;
    }
  }
  return c;
}

bool saveCustomColours(const CustomColours& c) {
  uint8_t raw[kCustomColours * 4];
  for (int i = 0; i < kCustomColours; ++i) {
    uint32_t v = c[static_cast<size_t>(i)];
    for (int k = 0; k < 4; ++k) raw[i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return SettingsStore::global().setRaw(u"Data", u"zelcustcol", raw, sizeof raw);
}

uint32_t getColor(ZelWindow owner, uint32_t initial) {
  struct State {
    CustomColours custom;
    uint32_t chosen;
  };
  // Shared with the UI thread's call, which may outlive a wait that gave up.
  auto st = std::make_shared<State>(State{loadCustomColours(), initial & 0x00FFFFFFu});
  auto r = runOnUiThread([owner, st]() -> intptr_t {
    ZelUiServices s = uiServices();
    if (!s.pickColor) return -1;
    return s.pickColor(owner, &st->chosen, st->custom.data());
  });
  // An empty r means the UI call may still be using the shared state, so it is not read. After a
  // cancel the custom colours are still saved.
  if (r && *r != -1) saveCustomColours(st->custom);
  return (r && *r == 1) ? (st->chosen & 0x00FFFFFFu) : initial;
}

bool isMouseOverWindow(ZelWindow window) {
  if (window == 0) return false;
  // The window is captured by value and the buffers are local to the call, so it touches nothing
  // of this frame if it runs after the two-second wait.
  auto r = runOnUiThread(
      [window]() -> intptr_t {
        ZelUiServices s = uiServices();
        int32_t rect[4], pt[2];
        if (!s.windowScreenRect || !s.cursorPos) return 0;
        if (!s.windowScreenRect(window, rect) || !s.cursorPos(pt)) return 0;
        // With left 100 and right 200, x counts as inside from 102 to 198.
        return pt[0] >= rect[0] + 2 && pt[0] <= rect[2] - 2 && pt[1] >= rect[1] + 2 &&
               pt[1] <= rect[3] - 2;
      },
      {}, std::chrono::seconds(2));
  return r && *r != 0;
}

std::unique_ptr<plat::Surface> CreateMemoryDC() { return std::make_unique<plat::Surface>(); }

}  // namespace zel
