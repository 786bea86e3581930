#pragma once
// Why the last write of a store failed. A store that cannot save shows the engine's error box and
// keeps its text here as well, so that a caller that shows no boxes (the developer tool) can say
// why its command failed.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/wideformat.h"

namespace zel {

// Shows the engine's error box with the text and keeps it as the last failure; returns -1, for
// the store to return as its result.
int32_t StoreFailureText(std::u16string_view text);
template <typename... A>
int32_t StoreFailure(std::u16string_view format, const A&... args) {
  return StoreFailureText(formatWide(format, {FormatArg(args)...}));
}
// Keeps the text without a box (the failure is shown by whoever asked).
void noteStoreFailure(std::u16string_view text);

// The last failure's text (UTF-8), empty when no write has failed.
std::string lastStoreFailure();
void clearStoreFailure();

}  // namespace zel
