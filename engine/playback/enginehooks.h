#pragma once
// Connects the parts of the engine that reach each other through hooks (so each can be tested
// alone): called once by the engine's start.
namespace zel {
void installEngineHooks();
}
