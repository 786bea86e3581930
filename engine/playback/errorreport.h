#pragma once
// How the engine reports problems it cannot return as a result.
#include <string_view>

namespace zel {

// A state the engine cannot go on from: the user is told, then the process ends with code 1.
[[noreturn]] void FatalErrorBox(std::u16string_view text);

}  // namespace zel
