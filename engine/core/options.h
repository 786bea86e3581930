#pragma once
// The engine's copy of the options (the first 884 bytes of the program's record), read by the
// mixer, feed, display and screen threads while the program's thread saves new values.
#include <cstdint>
#include <string>

#include "engine/zel_types.h"

namespace zel {

// One integer option, read whole (never torn by a concurrent save).
int32_t option(int32_t EngineOptions::*field);
// A copy of the whole record (texts included), consistent with one save.
EngineOptions optionsSnapshot();

// Derived from the options at every load and save; both 1 before any options were loaded.
bool skipZipTags();        // 1 - IndexZipId3
bool showSingerNumbers();  // 1 - HideSingerNumbers

int32_t loadOptions(EngineOptions* out, ZelWindow window);
int32_t saveOptions(const EngineOptions* in);

// Tests start from a fresh copy.
void resetOptionsForTesting();

}  // namespace zel
