/*
 * Carries engine events to the program's message window, whose handle is kept in an atomic so that
 * any thread may set or read it. The post functions only queue, notifyProgram() delivers at once
 * on the UI thread and queues elsewhere, and askProgram() waits for an answer.
 */
#include "engine/core/messages.h"

#include <atomic>

namespace zel {

namespace {
std::atomic<ZelWindow> g_messageWindow{0};
}

void setMessageWindow(ZelWindow window) { g_messageWindow.store(window); }
ZelWindow messageWindow() { return g_messageWindow.load(); }

bool postMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  return postMessage(plat::WindowEvent::simple(msg, wParam, lParam));
}

bool postMessage(plat::WindowEvent ev) { return postMessageTo(messageWindow(), std::move(ev)); }

bool postMessageTo(ZelWindow window, plat::WindowEvent ev) {
  if (window == 0) return false;
  return plat::post(window, std::move(ev));
}

intptr_t notifyProgram(plat::WindowEvent ev) {
  // Read once, so the test and the delivery use the same window even if another thread changes it
  // in between.
  ZelWindow w = messageWindow();
  if (w == 0) return 0;
  if (plat::onUiThread()) return plat::send(w, std::move(ev)).value_or(0);
  plat::post(w, std::move(ev));
  return 0;
}

intptr_t notifyProgram(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  return notifyProgram(plat::WindowEvent::simple(msg, wParam, lParam));
}

std::optional<intptr_t> askProgram(plat::WindowEvent ev, std::function<bool()> giveUp) {
  ZelWindow w = messageWindow();
  if (w == 0) return std::nullopt;
  return plat::send(w, std::move(ev), std::move(giveUp));
}

}  // namespace zel
