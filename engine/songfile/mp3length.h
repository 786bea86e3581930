#pragma once
// An MP3 stream's length read from its frame headers, without decoding: the size of a leading
// ID3v2 tag, one MPEG audio frame header, and the Xing/Info header of variable-bit-rate files.
#include <cstddef>
#include <cstdint>

namespace zel {

// Bytes to skip for an ID3v2 tag at `head` (its size + 10), or 0 when `head` starts none.
// `head` must hold 10 bytes. Sizes of 2^24 or more are not plausible and give 0.
uint32_t id3v2TagSize(const uint8_t* head);

// Bit rate in kbit/s of a 32-bit frame header (big-endian bytes as one integer), 0 when the
// header is not valid. `samplesPerFrame` (optional) receives 384 or 1152 or 576, else 0.
uint32_t mp3FrameInfo(uint32_t header, uint32_t* samplesPerFrame);

// Length in whole seconds (at least 1) of the stream whose frame header starts at `frame`, or 0
// when no valid frame starts there. `audioBytes` is the number of audio bytes from `frame` to the
// end of the file; `available` is how many bytes at `frame` may be read: a Xing header or a
// second frame header that lies beyond them does not count.
uint32_t mp3XingDuration(const uint8_t* frame, uint64_t audioBytes, size_t available);

// The first offset in [0, maxOffset) of `buf` at which mp3XingDuration finds a frame, with the
// length it gave (0 and no offset when none does). Byte counts shrink by the offset.
struct Mp3Scan {
  uint32_t seconds = 0;
  size_t offset = 0;
};
Mp3Scan scanForMp3Frame(const uint8_t* buf, size_t size, size_t maxOffset, uint64_t audioBytes);

// Where a song's first frame is looked for, by the loader and the tag reader alike: the offsets
// 0 .. kFirstFrameSearch - 1 of its audio (what follows the leading tag blocks), each judged on at
// most kFrameLookahead bytes from it, so the answer never depends on how much a caller read.
constexpr size_t kFirstFrameSearch = 65536;
// More than any check looks ahead: the next frame of MPEG-2.5 layer II at 160 kbit/s and 8 kHz
// begins 2,881 bytes on.
constexpr size_t kFrameLookahead = 3072;
// What a caller must have read of `audioBytes` for a final answer.
inline uint64_t firstFrameBytes(uint64_t audioBytes) {
  return audioBytes < kFirstFrameSearch + kFrameLookahead ? audioBytes
                                                          : kFirstFrameSearch + kFrameLookahead;
}
// The first frame in `buf`, which holds the first `size` bytes of the audio. With `complete`
// false more bytes may follow: offsets whose look-ahead is not all at hand are not judged, and
// `next` tells where a later call (with more bytes) goes on.
struct FirstFrame {
  uint32_t seconds = 0;  // 0: none found (yet)
  size_t offset = 0;
  size_t next = 0;
};
FirstFrame findFirstMp3Frame(const uint8_t* buf, size_t size, uint64_t audioBytes, size_t from = 0,
                             bool complete = true);

}  // namespace zel
