#pragma once
// One line's block for the mixer: the speed, tempo and key modes are three implementations of
// one "process a block" interface, picked per block from the slot's processingMode.
#include <cstdint>

struct LineSlot;

namespace zel {

constexpr int32_t kBlockFrames = 1024;
// Most frames one block reads from a line (pitch 2,000, or the video-clock block of 2,048).
constexpr int32_t kMaxBlockInput = 2048;
// Scratch a block needs: its input, then the resampled block the key vocoder takes.
constexpr int32_t kLineWorkFrames = kMaxBlockInput + kBlockFrames;

struct LineBlock {
  int32_t overlap;  // vocoder hops per 1,024 frames (4, 8, 16, 32 or 64), from FftOverlap
  float* work;      // kLineWorkFrames interleaved stereo frames of scratch
};

class LineProcessor {
 public:
  virtual ~LineProcessor() = default;
  // Reads this block's input from the line's ring (missing frames as silence) and writes
  // kBlockFrames interleaved stereo frames to `out`. Returns the frames taken from the ring, -1
  // for a torn-down record or no ring (out is then silence).
  virtual int32_t processBlock(LineSlot& slot, const LineBlock& block, float* out) const = 0;
};

// Frames a block at this pitch (per mille, 0..2,000) reads: pitch x 1,024 / 1,000, in tempo mode
// rounded down to a multiple of the overlap.
int32_t blockInputFrames(int32_t pitch, int32_t processingMode, int32_t overlap);

// 1 tempo, 2 key, anything else speed.
const LineProcessor& lineProcessorFor(int32_t processingMode);

// The mixer's call per playing line and block (not while it follows a video clock): runs the
// processor of the slot's processingMode. A line whose mode changed since its last block starts
// its vocoders afresh, so no stale window is ever heard.
int32_t processLineBlock(LineSlot& slot, const LineBlock& block, float* out);

// The transport's "clear the tempo state" (open, seek, stop, resume): both vocoders' windows,
// accumulators, counters and phases, and the speed resampler's memory.
void clearTempoState(LineSlot& slot);

}  // namespace zel
