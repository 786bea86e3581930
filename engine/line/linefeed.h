#pragma once
// The feed thread of an open line: it waits until the line's media player slot has opened the
// song, keeps the line's ring filled with 44.1 kHz stereo float frames from the slot's decoded
// audio, skips the song's leading silence and fades it in, tells the program when the line is
// ready, credits the singer once 15 seconds were heard, and at the end of the decoded audio finds
// where the song really ends (its quiet tail), so that the program can start the next one in time.
//
// Everything it tells the program is queued (it never waits for the UI thread), so a transport
// call on the UI thread that waits for this thread to end can never wait for a report instead.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/zel_types.h"

struct LineSlot;

namespace zel {

constexpr int32_t kLineRate = 44100;
constexpr int32_t kFeedStepFrames = 4096;         // 44.1 kHz frames per decoding step
constexpr int32_t kFeedMinFreeFrames = 16384;     // free ring space a step needs
constexpr int32_t kFadeInFrames = 1024;
constexpr int32_t kMaxSilenceSkip = 352800;       // 8 s
constexpr int32_t kShortestSkippedSong = 220500;  // 5 s
constexpr int32_t kSingerCreditFrames = 661500;   // 15 s
constexpr int32_t kEndScanRemaining = 705600;     // the scan waits until less than 16 s remain
constexpr int32_t kEndScanMinRemaining = 44100;   // and is not worth it for less than 1 s
constexpr int32_t kEndScanPauseFrames = 44100;    // the scans rest 1 ms after this many frames
constexpr int32_t kFeedResamplerBase = 26;        // resampler memory 26 + line number

// The thread's buffers, made once when it starts (at the player's rate; 44.1 kHz when unknown).
struct FeedBuffers {
  std::vector<int16_t> values;   // interleaved stereo from the player slot
  std::vector<float> frames;     // the same as floats at the source rate
  std::vector<float> resampled;  // converted to 44.1 kHz
  // The song was decoded to its end before its line started: its tail is scanned at the start.
  bool endScanPending = false;
  bool allocate(int32_t rate, int32_t channels);
  // The values one step asks the player for, at this rate.
  static int32_t stepValues(int32_t rate);
};

class LineFeed {
 public:
  // LineFeedThread: the thread procedure, started by the transport with the record. 0; 1 when
  // another feed thread already ran for the line.
  static int32_t run(LineRecord* record);

  // ScanSongEnd: one decoding step including the end handling. 1 frames written or the end
  // handled, 0 nothing to do, -1 null or torn-down record or no slot, -2 the end of the song was
  // already reached, -3 the player slot is not playing, paused or stopped.
  static int32_t scanSongEnd(LineRecord* record, FeedBuffers& buffers);

  // The conversion of one step: `count` interleaved 16-bit values at `rate` into the ring,
  // through the line's own rate converter when the rate is not 44.1 kHz. Returns the frames
  // written (what does not fit is dropped).
  static int32_t writeValues(LineSlot& slot, int32_t line, const int16_t* values, int32_t count,
                             int32_t rate, FeedBuffers& buffers);

  // The backward scan of the end: going back from the newest of `buffered` frames (j = 1 for the
  // frame just before writeIndex, up to buffered - 1), the j of the first frame whose left or
  // right value exceeds `threshold` in magnitude; 0 when none does or when `keepGoing`, asked
  // every 44,100 frames, answers false.
  static int32_t loudFrameFromEnd(const LineSlot& slot, int32_t buffered, float threshold,
                                  const std::function<bool()>& keepGoing);

  // The threshold of the end scan for TriggerLevelDb: 2^(db / 6) in single precision.
  static float endThreshold(int32_t db);

  // Feed threads alive in the process: a closed line leaves none behind.
  static int32_t threadsRunning();
  // Tests: called when a feed thread has started and on every pass of its loop, with the line.
  static void setPassHookForTesting(std::function<void(int32_t line)> hook);
};

}  // namespace zel
