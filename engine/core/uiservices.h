#pragma once
// The program's widget services (message boxes, the colour dialog, window geometry), installed
// with zelSetUiServices, and the way engine code reaches them: always on the UI thread.
#include <chrono>
#include <functional>
#include <optional>

#include "engine/zel_ui.h"

namespace zel {

void setUiServices(const ZelUiServices* services);
// A copy of the installed table (all null when none is installed).
ZelUiServices uiServices();

// Runs `fn` on the UI thread and returns its result: at once when this is the UI thread or when
// no UI queue exists (a tool or test without one). From another thread the call is queued and
// the caller waits until it ran, `giveUp` answers true or the timeout passes (nullopt then).
std::optional<intptr_t> runOnUiThread(std::function<intptr_t()> fn,
                                      std::function<bool()> giveUp = {},
                                      std::chrono::milliseconds timeout = std::chrono::hours(24));
// Queued to the UI thread without waiting (run now on the UI thread or without a queue).
void postToUiThread(std::function<void()> fn);

}  // namespace zel
