#pragma once
// The engine's random values in 0..32767: the karaoke screen's formulas (the album disc's
// colours, the collage's places) are written for that range. One generator for the engine,
// seeded from the clock at first use; tests seed it to get the same values every run.
#include <cstdint>

namespace zel {

constexpr int32_t kRandomValueMax = 32767;

// 0..32767; any thread.
int32_t randomValue();
void seedRandomValues(uint32_t seed);

}  // namespace zel
