#pragma once
// An MP3 stream's length read from its frame headers, without decoding: the size of a leading
// ID3v2 tag, one MPEG audio frame header, and the Xing/Info header of variable-bit-rate files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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

// A stream's length, exact to the frame: in units of 1/14,112,000 s, a whole number of units
// for a frame at any MPEG sample rate.
struct Mp3Length {
  static constexpr uint64_t kUnitsPerSecond = 14112000;
  uint64_t units = 0;  // 0: no audio found
  // Whole seconds, at least 1 for any audio.
  uint32_t seconds() const;
  // 100-nanosecond ticks, as the media player counts.
  int64_t ticks() const;
};

// The length that the header of a stream's first frame states (a Xing or Info header, or a
// VBRI header), when its own frame and byte counts and the `audioBytes` from the frame to the end
// of the song agree with it. False when there is no such header or it cannot be trusted: a byte
// count the song's size contradicts (streams joined behind one stale header, a file cut short),
// no counts, or a frame count the bytes cannot hold.
bool mp3StatedLength(const uint8_t* frame, size_t available, uint64_t audioBytes, Mp3Length* out);

// Counts the frames of a stream fed in order from its first frame on. A header that is not
// where the last frame ended is lost sync: the count goes on at the next frame that two more
// confirm (a tag or junk between joined streams, a damaged frame). Frames that carry a Xing,
// Info or VBRI header hold no audio and are not counted.
class Mp3FrameCounter {
 public:
  void feed(const uint8_t* data, size_t size);
  // The stream has ended: what is still held is judged on the bytes there are.
  void finish();
  uint64_t frames() const { return frames_; }
  Mp3Length length() const { return Mp3Length{units_}; }

 private:
  void walk(bool final);
  std::vector<uint8_t> buf_;
  size_t at_ = 0;        // where the next frame (or the search for one) starts in buf_
  bool synced_ = false;  // at_ is where the last counted frame ended
  uint32_t shape_ = 0;   // version, layer and sample rate bits of the last counted frame
  uint64_t frames_ = 0, units_ = 0;
};

// Random access to a stream's bytes by their offset from its first frame: up to `max` bytes from
// `at` into `dest`; how many came.
using Mp3ReadAt = std::function<size_t(uint64_t at, uint8_t* dest, size_t max)>;

// The length of a stream of one constant bit rate, from its size, without reading it all: frames
// are sampled at its start (kRateHeadWindow bytes), in short windows at a quarter, half and three
// quarters of it, and at its end (behind an ID3v1 and an APE tag). Each window must be frames in
// a row of the first frame's bit rate, sample rate, channel mode and layer, lying where whole
// frames of that size from the start put them (padded as the start is padded, or never); the
// place of the last frame gives the count, to the frame. False when anything differs (variable
// bit rate, streams of other rates joined, a tag or junk inside or at the end, a damaged or
// unreadable stretch): its frames must be counted. A Xing, Info or VBRI frame at the start is not
// audio; one inside (of a second song joined on) is taken for a frame, as a decoder plays it.
// Only bytes in the windows mp3RateWindows names are read.
bool mp3ConstantRateLength(uint64_t audioBytes, const Mp3ReadAt& readAt, Mp3Length* out);
constexpr size_t kRateHeadWindow = 32 * 1024;
constexpr size_t kRateWindow = 12 * 1024;
constexpr size_t kRateTrailingTags = 32 * 1024;  // at most this much tag behind the audio
// The stretches [at, at + size) of a stream of `audioBytes` that mp3ConstantRateLength may read:
// its start, the three windows inside, and its last kRateWindow + kRateTrailingTags bytes.
struct Mp3Window {
  uint64_t at = 0, size = 0;
};
std::vector<Mp3Window> mp3RateWindows(uint64_t audioBytes);

// The length of the stream whose first frame begins `first` (with `have` bytes of it at hand and
// `audioBytes` to the end of the song): what its header states when that can be trusted, else
// its size at a constant bit rate, else its frames counted. The rest is read through `more`
// (bytes into the buffer in order, 0 at the end), and through `readAt` where the source allows
// random access (a plain file, a stored archive member): then a constant-rate stream is read
// only in its sample windows. Without `readAt` the windows are kept as the bytes go by, so that
// either way the same bytes give the same length.
using Mp3More = std::function<size_t(uint8_t* dest, size_t max)>;
Mp3Length mp3StreamLength(const uint8_t* first, size_t have, uint64_t audioBytes, const Mp3More& more,
                          const Mp3ReadAt& readAt = {});

// The same for a song's audio held whole in memory (what follows its leading tags): the first
// frame searched as the loader and the tag reader search it. No audio: units 0.
Mp3Length mp3AudioLength(const uint8_t* audio, size_t size);

// Where the audio begins behind the leading tag blocks of an MP3's bytes. A block that claims more
// than the song holds, or a size no tag has, cannot be what its header says: the audio then
// resumes at the first frame that two more confirm, searched from behind that block's header.
struct Mp3Start {
  size_t audio = 0;           // offset of the audio: the leading blocks end here
  uint32_t firstTagSize = 0;  // bytes of the first leading block (0: none)
  bool resynced = false;      // a block could not fit: the audio was found by its frames
};
Mp3Start findMp3Start(const uint8_t* data, size_t size);
// True when `head` (10 bytes) starts a tag block that cannot fit in the `left` bytes from it.
bool id3v2TagCannotFit(const uint8_t* head, uint64_t left);

}  // namespace zel
