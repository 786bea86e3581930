#pragma once
// Sending engine messages to the program.
//
// The program names one message window (zelLoadOptions). Events raised on engine threads are
// queued to the program's UI thread with their own copy of any text; an event raised on the UI
// thread itself is handled at once. Only a caller that needs the program's answer waits for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/zel_types.h"
#include "platform/window/window.h"

namespace zel {

void setMessageWindow(ZelWindow window);
ZelWindow messageWindow();

// Queued to the message window.
bool postMessage(uint32_t msg, intptr_t wParam, intptr_t lParam);
bool postMessage(plat::WindowEvent ev);
bool postMessageTo(ZelWindow window, plat::WindowEvent ev);

// What the table calls "sent": on the UI thread the handler runs now and its result is returned;
// on an engine thread the event is queued and 0 is returned, so that no engine thread ever waits
// for a UI thread that may itself be waiting for it.
intptr_t notifyProgram(plat::WindowEvent ev);
intptr_t notifyProgram(uint32_t msg, intptr_t wParam, intptr_t lParam);

// Waits for the program's answer (from any thread) until `giveUp` says so; nullopt then.
std::optional<intptr_t> askProgram(plat::WindowEvent ev, std::function<bool()> giveUp);

}  // namespace zel
