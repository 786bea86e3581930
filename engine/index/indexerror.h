#pragma once
// Error notices of the song index to the program (ZM_ERROR_TEXT with its own copy of the
// notice), through the engine's error report.
#include <string_view>

namespace zel {

// Posts `text` (cut to 255 bytes) as an error notice; returns -1 so callers can return it.
int postIndexError(std::string_view text);

}  // namespace zel
