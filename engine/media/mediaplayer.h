#pragma once
// The player of one media slot: opens a file, a song in memory or a camera on a pipeline, drives
// it through its states from the session events (handled on the UI thread), reports errors once,
// feeds the audio to its sample grabber and moves its video between the karaoke (TV) and the
// preview windows with fades and overlays.
//
// Players are shared: the slot table, the screen thread and the feed thread each hold a
// reference, and a player that was closed answers every operation as a closed one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/media/mediahooks.h"
#include "engine/media/memorystream.h"
#include "engine/media/samplegrabber.h"
#include "engine/media/sharedref.h"
#include "engine/zel_types.h"
#include "platform/media/pipeline.h"
#include "platform/window/window.h"

struct LineSlot;

namespace zel {

enum class PlayerState : int32_t {
  Closed = 0,
  Opening = 1,   // session created
  Opened = 2,    // source opened, topology queued
  Playing = 3,
  Paused = 4,
  Stopped = 5,   // also the ready state once the topology resolved
  Closing = 6,
  Stopping = 7,  // stop asked, not yet confirmed
};

// Statuses as the exports return them: 0 success, a negative code for a failure.
inline int32_t statusCode(plat::media::Status s) { return static_cast<int32_t>(s); }

// What the karaoke screen hands to the fade step of each of its frames.
struct VideoScreenInputs {
  uint32_t emptyColour = 0;    // 0x00RRGGBB of the layout's empty colour
  int32_t dimLevel = 0;        // the layout's floor for the fade, 0..100
  bool cropBackground = false;
  plat::media::Rect tvDest;    // where the video goes in the karaoke window
  // The overlay over a video on the TV (its 480s x 270s area is used) and the preview picture
  // (its 390 x 220 area). Handed over finished: they are not changed afterwards.
  std::shared_ptr<const plat::media::Picture> layerFrame;
  int32_t layerWidth = 0, layerHeight = 0;
  std::shared_ptr<const plat::media::Picture> previewBitmap;
};

// The fade's next level: direction 0 in, 1 out, any other holds.
int32_t nextFadeLevel(int32_t direction, int32_t level, int32_t floor, int64_t elapsedMs);
// A renderer's contrast or saturation for a fade level, 16.16, rounded to the range's step.
int32_t procAmpValue(const plat::media::ProcAmpRange& range, int32_t level);
// Margin cut from each side of a background frame to fill 16:9.
float backgroundCrop(uint32_t width, uint32_t height);
// The caption of the preview picture for a slot.
std::u16string previewCaption(int32_t slot);
// What SetPlayerRate tells the mixer: 0 follow nothing, 1 follow the video clock without a
// correction, any other value the drift (ms) the mixer must absorb itself.
int32_t mixerDriftResult(bool rateServices, bool hasVideo, float minRate, float maxRate,
                         int32_t driftMs);
// The rate probe: ZM_LINE_PITCH_ENABLE's lParam from what the grabber and the session offer.
// `minRate` and `maxRate` receive the bounds the correction keeps to; `dropServices` is set when
// the media gets no correction.
struct RateProbe {
  intptr_t lParam;
  float minRate, maxRate;
  bool dropServices;
};
RateProbe probeRateSupport(bool hasGrabber, bool rateServices, float slowest, float fastest);
// Camera index in "webcam://camN" (trailing text after the digits ignored); -1 when the path is
// not a camera address, -2 when it is one without a usable number.
int64_t cameraIndexOfPath(std::u16string_view path);

class MediaPlayer : public std::enable_shared_from_this<MediaPlayer>,
                    private GrabberClock,
                    private GrabberRateControl {
 public:
  // CreatePlayer
  static std::shared_ptr<MediaPlayer> create(int32_t slot, ZelWindow slotWindow);
  ~MediaPlayer() override;

  // OpenMedia: 0 opened, -1 failed (the player is then closed).
  // `why` (when given) receives, on failure, what was wrong in words for the host.
  int32_t openMedia(std::u16string_view path, LineSlot* lineSlot, SongBytes memory,
                    std::string* why = nullptr);

  int32_t slot() const { return slot_; }
  ZelWindow slotWindow() const { return slotWindow_; }  // the line's window it was opened for
  PlayerState state() const { return static_cast<PlayerState>(state_.load()); }
  const std::atomic<int32_t>& stateWord() const { return state_; }
  bool hasVideo() const { return hasVideo_.load() != 0; }
  bool hasAudioCapture() const { return hasAudioCapture_.load() != 0; }
  bool topologyReady() const { return topologyReady_.load() != 0; }
  bool isCamera() const { return isCamera_.load() != 0; }
  int32_t onPreview() const { return onPreview_.load(); }
  void setOnPreview(int32_t v) { onPreview_.store(v); }
  uint32_t audioRate() const { return audioRate_.load(); }
  uint32_t audioChannels() const { return audioChannels_.load(); }
  std::u16string path() const;
  std::shared_ptr<SampleGrabber> grabber() const { return grabber_.load(); }

  // Per-player operations: 0 on success or a negative status.
  int32_t play();                 // PlayPlayer
  int32_t togglePause();          // TogglePlayerPause
  int32_t startFromStart();       // StartPlayerFromStart
  int32_t seek(int32_t percent);  // SeekPlayer
  int32_t stop();                 // StopPlayer
  int32_t position();             // GetPlayerPosition: 44.1 kHz frames, -1 unreadable
  int32_t durationFrames();       // GetPlayerDurationFrames
  int32_t setVideoWindow(ZelWindow window);  // SetPlayerVideoWindow
  int32_t applyVideoFade(int32_t direction, const VideoScreenInputs& in);  // ApplyVideoFade
  void hideVideo();               // empty destination: the picture is not shown
  // The current frame for the preview window (at most every 60 ms); 0 also when nothing was done.
  int32_t copyFrameToPreview(bool previewLineSet);
  int32_t drawPreviewCaption();
  // ReportRateSupport: probes the rate range and posts ZM_LINE_PITCH_ENABLE.
  void reportRateSupport();
  // SetPlayerRate: the base rate for the drift correction, and what the mixer must absorb.
  int32_t setPlayerRate(int32_t perMille);

  // HandleSessionEvent (UI thread).
  int32_t handleSessionEvent(const plat::media::Event& ev);
  // ClosePlayerSession: stops the pipeline's threads (within a bound, never pumping messages)
  // and releases everything; events still queued for this player are dropped.
  void closeSession();

  // The overlay state the fade step works with (for tests).
  int32_t overlayState() const;
  plat::media::RenderParams renderParams() const;
  plat::media::Pipeline* pipelineForTesting();

  static constexpr int32_t kOverlaySettle = 12;
  static constexpr std::chrono::milliseconds kCloseBound{5000};

 private:
  MediaPlayer(int32_t slot, ZelWindow slotWindow);
  // GrabberClock, GrabberRateControl over the pipeline (used on its threads only).
  plat::media::Time100ns clockTime() override;
  float currentRate() override;
  void requestRate(float rate) override;

  int32_t createSessionLocked();
  void closeSessionLocked(std::unique_lock<std::mutex>& lk);
  int32_t startFromStartLocked();
  int32_t togglePauseLocked();
  int32_t stopLocked();
  int32_t setVideoWindowLocked(ZelWindow window);
  void handleTopologyStatusLocked(const plat::media::Event& ev);
  void reportRateSupportLocked();
  void reportFailureLocked(const char* text, std::unique_lock<std::mutex>& lk);
  void setState(PlayerState s) { state_.store(static_cast<int32_t>(s)); }

  const int32_t slot_;
  const ZelWindow slotWindow_;
  mutable std::mutex m_;

  std::atomic<int32_t> state_{0};
  std::atomic<int32_t> errorReported_{0};
  SharedRef<SampleGrabber> grabber_;
  uint32_t videoWidth_ = 0, videoHeight_ = 0, videoRotation_ = 0;
  std::atomic<uint32_t> audioRate_{0}, audioChannels_{0};
  uint32_t audioBits_ = 0;
  int32_t windowChanged_ = 0;
  bool displayControl_ = false;  // the video branch's renderer is ready
  std::atomic<int32_t> hasAudioCapture_{0};
  std::atomic<int32_t> hasVideo_{0};
  std::atomic<int32_t> onPreview_{0};
  int32_t overlayState_ = 0;   // -1 settling after a move, 0 none, 1 karaoke on TV, 2 preview
  int32_t overlaySettle_ = 0;
  int32_t restartPending_ = 0;
  std::atomic<int32_t> topologyReady_{0};
  std::atomic<int32_t> isCamera_{0};
  ZelWindow currentWindow_ = 0;
  int32_t sharedFile_ = -1;
  std::u16string path_;
  std::shared_ptr<MemoryStream> memoryStream_;
  std::shared_ptr<plat::media::Pipeline> pipeline_;
  std::atomic<plat::media::Pipeline*> services_{nullptr};  // what the grabber's clock reads
  bool rateServices_ = false;
  plat::media::Time100ns duration_ = 0;
  plat::WindowHandle eventWindow_ = 0;  // the player's own window: session events arrive there

  // Fade state of ApplyVideoFade.
  int32_t fadeDirection_ = -1;
  int64_t fadeStartMs_ = 0;
  int64_t lastPreviewCopyMs_ = -1000000;
};

}  // namespace zel
