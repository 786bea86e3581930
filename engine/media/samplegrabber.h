#pragma once
// The audio of a media player slot on its way into a line: every decoded sample is folded to
// stereo and kept in a ring that the line's feed thread drains; each sample also measures how
// far the sound that will be heard is from the picture on screen, and asks the player for a
// faster or slower rate to close that gap.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/media/pipeline.h"

struct LineSlot;

namespace zel {

// The presentation clock the drift is measured against.
class GrabberClock {
 public:
  virtual ~GrabberClock() = default;
  virtual plat::media::Time100ns clockTime() = 0;
};

// The player's rate services.
class GrabberRateControl {
 public:
  virtual ~GrabberRateControl() = default;
  virtual float currentRate() = 0;
  virtual void requestRate(float rate) = 0;
};

// The karaoke sync value (CD+G packets of 1/300 s) that the drift allows for.
void setKaraokeSyncOffset(int32_t packets);
int32_t karaokeSyncOffset();

// Frames waiting in a line's ring (44.1 kHz).
int32_t lineBufferFill(const LineSlot* slot);

class SampleGrabber : public plat::media::AudioSink {
 public:
  static constexpr uint32_t kRingValues = 1u << 21;  // interleaved L, R: 1,048,576 frames
  static constexpr uint32_t kFullGap = 8;            // values kept free between writer and reader
  static constexpr uint32_t kBalanceFill = (1u << 20) + 1;

  SampleGrabber();
  ~SampleGrabber() override;
  SampleGrabber(const SampleGrabber&) = delete;
  SampleGrabber& operator=(const SampleGrabber&) = delete;

  // What the player hands over once its media has opened.
  struct Setup {
    int32_t slotIndex = 0;
    plat::media::Time100ns duration = 0;
    bool hasVideo = false;
    uint32_t rate = 0, channels = 0, bits = 16;
    LineSlot* lineSlot = nullptr;
    const std::atomic<int32_t>* playerState = nullptr;  // PlayerState of the player
  };
  // Also arms nothing, sets the base rate to 1.0 and clears a pending rate change.
  void configure(const Setup& s);
  void setClock(GrabberClock* clock);
  // Null drops the rate services: no correction.
  void setRateServices(GrabberRateControl* rate, float minRate, float maxRate);
  void dropRateServices();
  bool hasRateServices() const { return rateControl_.load() != nullptr; }
  float minRate() const { return minRate_.load(); }
  float maxRate() const { return maxRate_.load(); }
  void setRateBounds(float minRate, float maxRate);

  // --- the pipeline's side ---
  void onSamples(const int16_t* values, size_t bytes, plat::media::Time100ns time,
                 plat::media::Time100ns duration) override;
  void onClockStart(plat::media::Time100ns offset) override;
  void onClockStop() override;
  void onClockRestart() override;
  void onEndOfStream() override;

  // --- the line's side (one reader thread) ---
  // Copies up to `count` values (whole stereo pairs) into `out`: the number copied; 0 when the
  // ring is empty; -1 once when the media has ended and everything was read.
  int32_t read(int32_t count, int16_t* out);
  // Values waiting, as the reader sees them.
  uint32_t readerFill();

  // Empties the ring and the end state (a start at a new position, a stop of a video).
  void empty();
  // Drops what is left from before the player's latest start or stop (the feed thread does this
  // when it starts); what the player delivered since is kept.
  void dropStale();

  // --- rate and drift ---
  int32_t driftMs() const { return driftMs_.load(); }
  float baseRate() const { return baseRate_.load(); }
  void setBaseRate(float r) { baseRate_.store(r); }
  bool ratePending() const { return ratePending_.load() != 0; }
  void clearRatePending() { ratePending_.store(0); }
  bool hasVideo() const { return hasVideo_.load(); }

  // The stereo pair of one frame of `channels` values.
  static void downmix(const int16_t* s, uint32_t channels, int16_t* left, int16_t* right);
  // The session rate the drift asks for (0 for none).
  static float correctedRate(int32_t driftMs, float baseRate, float minRate, float maxRate);
  // The drift of a sample, from the parts of the formula.
  static int32_t driftFormula(int64_t sampleMs, int64_t clockMs, int64_t grabberMs, int64_t lineMs,
                              int32_t syncOffset);

 private:
  uint64_t effectiveReadForWriter();
  void applyReset();
  void requestReset(uint64_t mark);

  std::unique_ptr<int16_t[]> ring_;
  std::atomic<uint64_t> write_{0};  // values ever written; the ring index is this modulo its size
  std::atomic<uint64_t> read_{0};

  // Resets from other threads: the reader applies the latest one.
  std::mutex resetMutex_;
  uint64_t resetMark_ = 0;              // what lies before this is dropped
  std::atomic<uint32_t> resetGen_{0};
  std::atomic<uint32_t> appliedGen_{0};
  std::atomic<uint64_t> epochMark_{0};  // write count at the latest start or stop
  std::atomic<uint32_t> epoch_{0};      // counts the emptyings

  // The end: the decoder's end of stream, or the clock stopping while Playing, each belonging to
  // the epoch it happened in; the reader reports it once.
  static constexpr uint32_t kNoEpoch = UINT32_MAX;
  std::atomic<uint32_t> eosEpoch_{kNoEpoch};
  std::atomic<uint32_t> stopEpoch_{kNoEpoch};
  uint32_t endedEpoch_ = kNoEpoch;  // reader only

  std::atomic<int32_t> slotIndex_{0};
  std::atomic<int64_t> duration_{0};
  std::atomic<bool> hasVideo_{false};
  std::atomic<uint32_t> rate_{0}, channels_{0}, bits_{0};
  std::atomic<LineSlot*> lineSlot_{nullptr};
  std::atomic<const std::atomic<int32_t>*> playerState_{nullptr};
  std::atomic<GrabberClock*> clock_{nullptr};
  std::atomic<GrabberRateControl*> rateControl_{nullptr};
  std::atomic<float> maxRate_{0.0f}, minRate_{0.0f};
  std::atomic<int32_t> driftMs_{0};
  std::atomic<float> baseRate_{1.0f};
  std::atomic<int32_t> ratePending_{0};
};

}  // namespace zel
