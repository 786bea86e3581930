#pragma once
// One media presentation: a file, a song in memory or a camera, demuxed and decoded on threads of
// its own. Audio is converted to 16-bit interleaved samples at the stream's own rate and channel
// count and handed to an audio sink, up to `lead` ahead of the presentation clock; video frames
// are composed by the renderer when the clock reaches them. Operations report what happened as
// events (start, pause, stop, rate, end of presentation, errors) through the event handler.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/mediainput.h"
#include "platform/media/mediatypes.h"
#include "platform/media/presentationclock.h"
#include "platform/media/videorenderer.h"

namespace plat::media {

// Receives the decoded audio and the clock's state changes, on the pipeline's threads and on the
// threads that call the pipeline's operations; calls never overlap.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // `bytes` of interleaved 16-bit values; time and duration of the sample in 100-ns units.
  virtual void onSamples(const int16_t* values, size_t bytes, Time100ns time,
                         Time100ns duration) = 0;
  // The clock starts at `offset`, or at kCurrentPosition when it resumes where it stood.
  virtual void onClockStart(Time100ns offset) = 0;
  virtual void onClockStop() = 0;
  virtual void onClockPause() {}
  // The clock runs on from where it was paused.
  virtual void onClockRestart() = 0;
  virtual void onClockSetRate(float) {}
  // The decoder gave its last sample: nothing follows until the next start at a position.
  virtual void onEndOfStream() = 0;
};

struct StreamInfo {
  bool hasAudio = false;
  uint32_t audioRate = 0;
  uint32_t audioChannels = 0;
  bool hasVideo = false;
  uint32_t width = 0, height = 0;
  uint32_t rotation = 0;   // degrees, clockwise
  double frameRate = 0;
  Time100ns duration = 0;  // 0 when unknown
  bool live = false;
};

struct PipelineOptions {
  Time100ns lead = 18 * kTicksPerSecond;  // audio leaves this far ahead of the clock
  bool unpaced = false;                    // deliver audio as fast as it decodes
  float slowestRate = 0.5f, fastestRate = 2.0f;
  PresentationClock::TimeSource clockSource;  // system time in ns (tests replace it)
};

class Pipeline {
 public:
  using EventHandler = std::function<void(const Event&)>;
  enum class State { Idle, Stopped, Running, Paused, Failed, Closed };

  explicit Pipeline(PipelineOptions options = {});
  ~Pipeline();  // closes
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Set before open.
  void setEventHandler(EventHandler handler);
  void setAudioSink(std::shared_ptr<AudioSink> sink);

  // Opens the media and its decoders, then reports the topology as ready. A stream whose decoder
  // is missing is left out; CodecNotFound when none is left, InvalidMediaType without streams.
  Status open(const OpenRequest& request, StreamInfo* info);
  // Leaves a stream out (before the first start): audio of the background, low-rate audio.
  void disableAudio();
  void disableVideo();

  // Starts at `position` (100 ns from the start), or resumes with kCurrentPosition. From Stopped,
  // kCurrentPosition starts at 0.
  Status start(Time100ns position);
  Status pause();
  Status stop();
  Status setRate(float rate);
  float rate() const;
  bool hasRateControl() const;
  void rateRange(float* slowest, float* fastest) const;
  Time100ns time() const;
  Time100ns duration() const;
  State state() const;
  const StreamInfo& info() const;

  VideoRenderer& renderer();
  PresentationClock& clock();

  // Stops the threads and waits for them at most `bound`; a thread still stuck (a read on a dead
  // drive) is left to end on its own, and nothing is delivered or reported after this returns.
  // True when every thread ended within the bound.
  bool close(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace plat::media
