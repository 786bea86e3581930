// Linked into every fuzz program. The fuzz programs hold only the engine areas their readers
// reach, so the engine's top, which ties every area together through their hooks, is not among
// them: starting the engine there wires nothing.
#include "engine/core/enginehooks.h"

namespace zel {
void installEngineHooks() {}
}  // namespace zel
