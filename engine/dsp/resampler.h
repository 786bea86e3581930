#pragma once
// Linear interpolation of interleaved stereo float frames.
//
// Both forms delay the signal by one input frame: output position 0 lies on the last input frame
// of the previous call (kept in a memory), so consecutive calls join without a seam.
#include <cstdint>

#include "engine/core/slotstate.h"

namespace zel {

// Memories 0..127: 26 + line number for the feed thread's rate converter, 98 and 99 for the
// main and preview mix at 48 kHz. (The mixer's per-line speed resampler keeps its memory in the
// line's slot.)
constexpr int32_t kResamplerMemories = 128;
constexpr int32_t kResamplerMainMix48k = 98;
constexpr int32_t kResamplerPreviewMix48k = 99;

// Converts `m` frames of `in` to exactly `n` frames of `out` with a 17.15 fixed-point step, the
// same for every call (the step and its rounding are the converter's timing). Keeps full float
// precision and range. m = 0 gives silence, and no input frame past m - 1 is ever read.
// A null `in` or `out` only clears the memory. Returns n (0 after a clear).
int32_t resampleLinear(ResamplerMemory& mem, const float* in, float* out, int32_t m, int32_t n);

// The same with memory number k (0..127); -1 for another k.
int32_t ResampleLinear(int32_t k, const float* in, float* out, int32_t m, int32_t n);

// Converts `m` frames at `inRate` to as many frames at `outRate` as fall within them, keeping the
// fractional position across calls, so the long-run rate is exact: 1,024 frames at 44,100 Hz give
// 1,114 or 1,115 frames at 48,000 Hz, 163,840 frames every 147 blocks. `capacity` bounds the
// output; returns the frames written (-1 for bad arguments). A null `in` or `out` clears.
int32_t resampleLinearStream(ResamplerMemory& mem, const float* in, int32_t m, float* out,
                             int32_t capacity, int32_t inRate, int32_t outRate);
int32_t ResampleLinearStream(int32_t k, const float* in, int32_t m, float* out, int32_t capacity,
                             int32_t inRate, int32_t outRate);
// resampleLinearStream on `m` frames of +0 silence in `in`: while the memory is silent too, the
// output (+0 silence) is written without interpolating.
int32_t resampleSilenceStream(ResamplerMemory& mem, const float* in, int32_t m, float* out,
                              int32_t capacity, int32_t inRate, int32_t outRate);
int32_t ResampleSilenceStream(int32_t k, const float* in, int32_t m, float* out, int32_t capacity,
                              int32_t inRate, int32_t outRate);

// Most frames resampleLinearStream can give for m input frames (the buffer size to provide).
int32_t resampleStreamMaxOut(int32_t m, int32_t inRate, int32_t outRate);

// The memory behind number k (tests and the mixer's reset), or null.
ResamplerMemory* resamplerMemory(int32_t k);

}  // namespace zel
