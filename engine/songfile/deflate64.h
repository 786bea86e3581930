#pragma once
// Our own inflater for zip method 9, Deflate64: deflate with a 64 KiB window, length symbol 285
// carrying 16 extra bits (lengths 3..65,538) and distance symbols 30 and 31 (up to 65,536).
//
// It pulls input through one callback and pushes output through another, holding the history in
// a 64 KiB window that the caller supplies. It uses zlib's stream record for the allocator, the
// error message and the unused input, but none of zlib's decoding.
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace zel {

constexpr size_t kDeflate64Window = 65536;

// Results, zlib's numbers.
constexpr int kD64Ok = 0;
constexpr int kD64StreamEnd = 1;
constexpr int kD64StreamError = -2;
constexpr int kD64DataError = -3;
constexpr int kD64MemError = -4;
constexpr int kD64BufError = -5;
constexpr int kD64VersionError = -6;

// Input: sets *data and returns how many bytes are there; 0 for no more.
using Deflate64In = unsigned (*)(void* context, const uint8_t** data);
// Output: takes `count` bytes; returns 0 to go on, anything else to stop.
using Deflate64Out = int (*)(void* context, const uint8_t* data, unsigned count);

// Sets up the decoder state in `stream` (allocated through its zalloc, or calloc when none).
// 0; -6 for a version text not beginning with '1' or a record size that is not sizeof(z_stream);
// -2 without a stream or a window (kDeflate64Window bytes); -4 when the state cannot be allocated.
int deflate64Init(z_stream* stream, uint8_t* window, const char* version, int streamSize);

// Decodes the whole stream: 1 when the final block was decoded and all of it handed over; -3 for
// invalid data (stream->msg says why); -5 when input ran out before the end or the output
// callback asked to stop; -2 for a stream without state. Output leaves in whole windows and one
// last shorter piece. On return stream->next_in/avail_in hold the input that was not used.
int deflate64Inflate(z_stream* stream, Deflate64In in, void* inContext, Deflate64Out out,
                     void* outContext);

// Decodes the whole stream at stream->next_in (avail_in bytes) straight into `out`, which must
// take all of it: the output is its own history, with no window between. 1 when the final block
// was decoded, -3 for invalid data (stream->msg says why), -5 when the input ends first or the
// stream holds more than `outSize` bytes, -2 for a stream without state. *written (when given)
// is what was decoded; stream->next_in/avail_in hold the input that was not used.
int deflate64InflateInto(z_stream* stream, uint8_t* out, size_t outSize, size_t* written);

// Frees the state: 0, or -2 when there is none.
int deflate64End(z_stream* stream);

// One decoding table entry: a literal, a base value with its extra bits, the end of a block, an
// invalid code, or a link to a second-level table.
struct Deflate64Code {
  uint8_t op;    // kind in the high bits, extra bits or second-level width in the low five
  uint8_t bits;  // code bits this entry consumes
  uint16_t val;  // literal, base value, or offset of the second-level table
};

enum class Deflate64Table { CodeLengths, LiteralLengths, Distances };

// Builds a canonical prefix-code table from `count` code lengths (0..15) with a first level of
// `rootBits`. `table` must hold the kind's maximum (deflate64TableSize); `work` 320 entries.
// Returns 0 for a usable code (also an empty one, or a single code of length 1 for literal/length
// and distance codes), non-zero when the lengths are over-subscribed or leave the code incomplete.
int deflate64BuildTable(Deflate64Table kind, const uint16_t* lengths, unsigned count,
                        Deflate64Code* table, unsigned rootBits, uint16_t* work);
size_t deflate64TableSize(Deflate64Table kind, unsigned rootBits);

}  // namespace zel
