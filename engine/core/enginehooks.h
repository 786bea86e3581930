#pragma once
// Connects the parts of the engine that reach each other through hooks (so each can be tested
// alone): called once by the engine's start. It is defined at the engine's top
// (engine/enginehooks.cpp), the one place that sees every area; no area includes another above it.
namespace zel {
void installEngineHooks();
}
