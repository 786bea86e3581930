#pragma once
// The line ring: the feed thread writes decoded frames, the mixer reads them.
//
// The ring holds interleaved stereo float frames and is never filled completely, so
// readIndex == writeIndex always means empty. The feed thread alone moves writeIndex and the
// mixer alone moves readIndex; a fade-out never moves writeIndex back (a write in flight would
// undo it), it limits what the mixer still reads instead.
#include <cstdint>

struct LineSlot;

namespace zel {

// Frames buffered; while a fade-out drains, only what is left of it. -1 for a torn-down record,
// 0 for a null slot or one without a ring.
int32_t LineBufferFill(LineSlot* slot);
// Frames that can still be written plus one: an empty ring reports its full size.
int32_t LineBufferSpace(LineSlot* slot);
// Writes min(count, space - 1) frames at writeIndex, wrapping; returns the number written, -1 for
// a torn-down record or no ring.
int32_t LineBufferWrite(LineSlot* slot, const float* frames, int32_t count);
// The mixer's read of up to count frames into `out`: applies a pending fade-out, the fade of the
// quiet end the feed thread found (tailFadeEnd, tailFadeCount), ducking, the soft start after a
// pause, the channel mode and the line equaliser; advances the position.
// Returns the frames read (0 when none), -1 for a torn-down record or no ring.
int32_t LineBufferRead(LineSlot* slot, float* out, int32_t count);
// Fades the next n buffered frames out with ((n - i) / n)^4 and drops the rest: the mixer reads
// only those n frames (fewer when less is buffered), then the line stops. Mixer thread only.
int32_t LineBufferFlush(LineSlot* slot, int32_t n);
// 1 while a fade-out is pending or draining.
int32_t LineBufferFlushPending(LineSlot* slot);

// Reads count frames for the mixer, the ones the ring lacks as silence. Returns the frames that
// came from the ring, -1 for a torn-down record or no ring (out is then all silence).
int32_t LineBufferReadPadded(LineSlot* slot, float* out, int32_t count);

}  // namespace zel
