#pragma once
// Opening an address (a web page, an app's URL scheme) with the desktop's handler.
#include <chrono>
#include <string>

namespace plat {

// Runs "xdg-open URL" (an argument vector, never a shell) and waits up to `wait` for it to end:
// true when it started and did not report a failure (a handler still starting after the wait
// counts as started). Otherwise `why`, when given, says what went wrong, in words for the user.
bool openUrl(const std::string& url, std::chrono::milliseconds wait = std::chrono::seconds(5),
             std::string* why = nullptr);

}  // namespace plat
