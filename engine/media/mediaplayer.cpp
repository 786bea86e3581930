/*
 * Plays one slot's song, video or camera through a media pipeline and keeps the slot's state in
 * step with it. openMedia builds the pipeline; its events are posted to a registered window and
 * come back to handleSessionEvent, where the ready topology moves the player to Stopped, from
 * which play can start it. Commands mostly just ask the pipeline, and the state follows when the
 * matching event arrives. One mutex guards the session, and methods ending in Locked expect it to
 * be held; the atomics can be read without it.
 */
#include "engine/media/mediaplayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/messages.h"
#include "engine/media/playerslots.h"
#include "engine/media/videorouting.h"
#include "engine/songfile/mp3length.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/media/cameras.h"

namespace zel {

using plat::media::Event;
using plat::media::EventType;
using plat::media::Status;
using plat::media::Time100ns;

namespace {

constexpr const char* kUnknownError = "An Unknown Error Has Occurred in the Playback Topology";
constexpr size_t kMaxPathChars = 260;
constexpr int64_t kPreviewCopyIntervalMs = 60;
constexpr plat::media::Rect kPreviewDest{0, 0, 390, 220};

int64_t nowMs() {
  return plat::media::PresentationClock::steadyNanos() / 1'000'000;
}

// Finished pictures go to whatever sink the slot has at that moment.
class SlotSink : public plat::media::VideoFrameSink {
 public:
  explicit SlotSink(int32_t slot) : slot_(slot) {}
  void presentFrame(uint32_t window, const plat::media::Rect& dest,
                    std::shared_ptr<const plat::media::Picture> picture,
                    Time100ns time) override {
    if (auto s = videoFrameSink(slot_)) s->presentFrame(window, dest, std::move(picture), time);
  }
  void clearFrame(uint32_t window) override {
    if (auto s = videoFrameSink(slot_)) s->clearFrame(window);
  }

 private:
  int32_t slot_;
};

// Status and value travel as raw bytes in the window event, the type beside them in wParam. The
// receiver checks the size before copying them back.
struct PackedEvent {
  uint32_t status;
  uint32_t value;
};

}  // namespace

// --- rules of the fade, the crop, the caption and camera addresses ---

int32_t nextFadeLevel(int32_t direction, int32_t level, int32_t floor, int64_t elapsedMs) {
  if (direction == 0) {
    // Rises from the floor by one for every 20 ms: from a floor of 30, after 400 ms the level is
    // 50. The sum can pass 100, so the next line caps it.
    if (level < 100) level = static_cast<int32_t>(floor + std::min<int64_t>(elapsedMs, 2000) / 20);
    level = std::min(level, 100);
  } else if (direction == 1) {
    // Falls from 100 whatever the level was before: 75 after 250 ms. With a floor of 30 it comes
    // to rest at 700 ms.
    if (level != floor) level = elapsedMs <= 1000 ? static_cast<int32_t>((1000 - elapsedMs) / 10) : 0;
  } else {
    return level;
  }
  return std::max(level, floor);
}

// Maps level 0 to the range's minimum and 100 to its default, then rounds to a whole step. With a
// minimum of 0, a default of 100 and a step of 10, level 47 gives 4.7 steps, rounded to 5, so 50.
// The step must not be zero.
int32_t procAmpValue(const plat::media::ProcAmpRange& r, int32_t level) {
  double v = r.minimum + (static_cast<double>(r.defaultValue) - r.minimum) * level * 0.01;
  double steps = std::round((v - r.minimum) / r.step);
  return std::clamp(static_cast<int32_t>(r.minimum + steps * r.step), r.minimum, r.maximum);
}

// Gives the share to cut from each of two opposite sides to reach 16:9. A 1440 by 1080 picture has
// 0.75 of the 1920 it would need, so the result is 0.125. An unknown size gives no crop.
float backgroundCrop(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return 0.0f;
  double w = width, h = height;
  if (w < h * 16.0 / 9.0) return static_cast<float>((1.0 - w / (h * 16.0 / 9.0)) * 0.5);
  if (h < w * 9.0 / 16.0) return static_cast<float>((1.0 - h / (w * 9.0 / 16.0)) * 0.5);
  return 0.0f;
}

std::u16string previewCaption(int32_t slot) {
  if (slot == 21 || slot == 22) return u"Preview Playlist Entry";
  if (slot == 23 || slot == 24) return u"Preview File";
  return plat::utf8ToUtf16("Preview Line " + std::to_string(slot + 1));
}

int32_t mixerDriftResult(bool rateServices, bool hasVideo, float minRate, float maxRate,
                         int32_t d) {
  // Without rate services the drift is handed back for the mixer, and no drift comes out as 1; 0
  // is kept for the two cases below.
  if (!rateServices) return d != 0 ? d : 1;
  if (!hasVideo) return 0;
  if (minRate < 1.0f && maxRate > 1.0f) return 0;  // the session's rate absorbs the drift
  // The session corrects the drift it can reach, the mixer only one it cannot: a session that
  // can slow down (the probe leaves it at most 0.9) takes a negative drift itself.
  if (d > 0) return maxRate < 1.01f ? d : 1;
  // For a session that ranges from 0.5 to 1.0, a drift of 30 comes back as 30 but a drift of -30
  // as 1.
  if (d < 0) return minRate > 0.99f ? d : 1;
  return 1;
}

RateProbe probeRateSupport(bool hasGrabber, bool rateServices, float slowest, float fastest) {
  if (!hasGrabber) return {kZelPitchNoGrabber, 0.0f, 0.0f, false};
  if (!rateServices) return {0, 0.0f, 0.0f, false};
  // A limit that is zero or negative counts as normal speed.
  float maxRate = fastest > 0.0f ? fastest : 1.0f;
  float minRate = slowest > 0.0f ? slowest : 1.0f;
  if (minRate > 0.9f) return {0, 1.0f, 1.0f, true};  // too little room to slow down
  // A range of 0.5 to 2.0 reports 1. With a fastest rate of 1.0 it reports 0, but the services
  // stay, since the session can still slow down.
  return {maxRate > 1.01f ? 1 : 0, minRate, maxRate, false};
}

int64_t cameraIndexOfPath(std::u16string_view path) {
  constexpr std::u16string_view kPrefix = u"webcam://cam";
  if (path.substr(0, kPrefix.size()) != kPrefix) return -1;
  std::u16string_view rest = path.substr(kPrefix.size());
  uint64_t n = 0;
  size_t i = 0;
  while (i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9') {
    n = n * 10 + static_cast<uint64_t>(rest[i] - u'0');
    // Tested after every digit, so a long run of digits cannot overflow the 64-bit value.
    if (n > UINT32_MAX) return -2;
    ++i;
  }
  if (i == 0) return -2;  // no number: a sign or nothing at all is refused
  return static_cast<int64_t>(n);
}

// --- the player ---

MediaPlayer::MediaPlayer(int32_t slot, ZelWindow slotWindow) : slot_(slot), slotWindow_(slotWindow) {}

std::shared_ptr<MediaPlayer> MediaPlayer::create(int32_t slot, ZelWindow slotWindow) {
  std::shared_ptr<MediaPlayer> p(new MediaPlayer(slot, slotWindow));
  // The window's handler holds only a weak pointer. A strong one would keep the player alive for
  // as long as the window is registered, and its own destructor is one of the places that
  // unregister it.
  std::weak_ptr<MediaPlayer> weak = p;
  p->eventWindow_ = plat::registerWindow([weak](const plat::WindowEvent& ev) -> intptr_t {
    if (ev.msg != ZM_PLAYER_EVENT) return 0;
    auto player = weak.lock();
    if (!player || ev.payload.size() != sizeof(PackedEvent)) return 0;
    PackedEvent pe;
    std::memcpy(&pe, ev.payload.data(), sizeof pe);
    player->handleSessionEvent(
        Event{static_cast<EventType>(ev.wParam), static_cast<Status>(pe.status), pe.value});
    return 0;
  });
  return p;
}

MediaPlayer::~MediaPlayer() {
  std::unique_lock<std::mutex> lk(m_);
  if (pipeline_) closeSessionLocked(lk);
  // Still set only when no session was closed before, because closeSessionLocked unregisters the
  // window and clears the handle.
  if (eventWindow_) plat::unregisterWindow(eventWindow_);
}

std::u16string MediaPlayer::path() const {
  std::lock_guard<std::mutex> lk(m_);
  return path_;
}

Time100ns MediaPlayer::clockTime() {
  // Reads the atomic pointer instead of taking m_, as the grabber uses this player as its clock.
  // Without a session the time is 0, and the rate below is 1.0.
  plat::media::Pipeline* p = services_.load();
  return p ? p->time() : 0;
}

float MediaPlayer::currentRate() {
  plat::media::Pipeline* p = services_.load();
  return p ? p->rate() : 1.0f;
}

void MediaPlayer::requestRate(float rate) {
  if (plat::media::Pipeline* p = services_.load()) p->setRate(rate);
}

int32_t MediaPlayer::createSessionLocked() {
  plat::media::PipelineOptions o;  // 18 s lead, rates 0.5 to 2.0
  pipeline_ = std::make_shared<plat::media::Pipeline>(o);
  plat::WindowHandle win = eventWindow_;
  int32_t slot = slot_;
  // Captures the window handle and the slot, not the player, so an event that comes late cannot
  // reach a destroyed object.
  pipeline_->setEventHandler([win, slot](const Event& e) {
    PackedEvent pe{static_cast<uint32_t>(e.status), e.value};
    plat::WindowEvent ev = plat::WindowEvent::withBytes(
        ZM_PLAYER_EVENT, std::string_view(reinterpret_cast<const char*>(&pe), sizeof pe),
        plat::PayloadAt::None, 0);
    ev.wParam = static_cast<intptr_t>(e.type);
    ev.lParam = slot;
    plat::post(win, std::move(ev));
  });
  pipeline_->renderer().setSink(std::make_shared<SlotSink>(slot_));
  setState(PlayerState::Opening);
  return 0;
}

// Returns 0 when the media is open, or -1. A camera address takes precedence over bytes in memory,
// and those over the path as a file. The player is not startable yet on return; that needs the
// topology event.
int32_t MediaPlayer::openMedia(std::u16string_view path, LineSlot* lineSlot, SongBytes memory,
                               std::string* why) {
  std::unique_lock<std::mutex> lk(m_);
  path_.clear();
  sharedFile_ = -1;
  if (path.empty()) return -1;
  if (pipeline_) closeSessionLocked(lk);
  createSessionLocked();
  if (slot_ == kZelBackgroundSlot) errorReported_.store(1);  // the background never reports
  isCamera_.store(0);

  // Once the session exists, failures leave through here, so that the half-built session is closed
  // again. The empty path above returns without filling why.
  auto fail = [&](const char* reason = "it cannot be read") {
    if (why) *why = reason;
    if (memoryStream_) memoryStream_->detach();
    memoryStream_.reset();
    closeSessionLocked(lk);
    return -1;
  };

  plat::media::OpenRequest req;
  bool fromMemory = false;
  int64_t camera = cameraIndexOfPath(path);
  if (camera == -2) return fail();
  if (camera >= 0) {
    auto cams = plat::media::listCameras(cameraFolder());
    // The number is an index into the cameras listed at this moment, so one past the end is
    // refused.
    if (static_cast<uint64_t>(camera) >= cams.size()) return fail();
    req.camera = true;
    req.url = cams[static_cast<size_t>(camera)].device;
    isCamera_.store(1);
  } else if (memory.data && memory.size > 0) {
    auto src = createMemoryMp3Source(memory.data, memory.size);
    if (!src) return fail("no audio found");
    memoryStream_ = src->stream;
    req = src->request;
    fromMemory = true;
  } else {
    req.url = plat::utf16ToUtf8(path);
  }

  plat::media::StreamInfo info;
  switch (pipeline_->open(req, &info)) {
    case Status::Ok: break;
    case Status::CodecNotFound: return fail("its streams are in a format that cannot be decoded");
    case Status::InvalidMediaType: return fail(fromMemory ? "no audio found" : "no audio or video found");
    case Status::NotFound: return fail("the file cannot be found");
    case Status::OutOfMemory: return fail("out of memory");
    default: return fail(fromMemory ? "no audio found" : "it is not a media file that can be read");
  }

  // Stream formats: audio below 8 kHz or without channels is not taken.
  uint32_t rate = info.hasAudio ? info.audioRate : 0, channels = info.hasAudio ? info.audioChannels : 0;
  uint32_t bits = info.hasAudio ? 16 : 0;
  // All three are cleared together, so below a rate other than 0 is enough to mean usable audio.
  if (channels == 0 || rate < 8000) rate = channels = bits = 0;
  audioRate_.store(rate);
  audioChannels_.store(channels);
  audioBits_ = bits;
  videoWidth_ = info.width;
  videoHeight_ = info.height;
  videoRotation_ = info.rotation;

  // Branches: the audio one ends in a sample grabber (never for the background).
  std::shared_ptr<SampleGrabber> grabber;
  if (rate != 0 && slot_ != kZelBackgroundSlot) {
    grabber = std::make_shared<SampleGrabber>();
    pipeline_->setAudioSink(grabber);
  } else {
    pipeline_->disableAudio();
  }
  bool video = info.hasVideo;
  // Either branch is enough to go on. The background never has a grabber, so it needs a picture.
  if (!grabber && !video) return fail(info.hasAudio ? "its audio cannot be played (below 8 kHz)" : "no audio found");

  // Published only after the open succeeded; from here on clockTime and currentRate answer from
  // the pipeline.
  services_.store(pipeline_.get());
  rateServices_ = slot_ != kZelBackgroundSlot && pipeline_->hasRateControl();
  duration_ = info.duration;
  // A song's MP3 is measured as the index and the tag reader measure it: the decoder's idea of a
  // stale or damaged header would make the line tell another length.
  if (fromMemory) {
    Mp3Length measured = mp3AudioLength(memory.data.get(), memory.size);
    // When nothing could be measured, the pipeline's own duration stays.
    if (measured.units != 0) duration_ = measured.ticks();
  }
  if (grabber) {
    SampleGrabber::Setup s;
    s.slotIndex = slot_;
    s.duration = duration_;
    s.hasVideo = video;
    s.rate = rate;
    s.channels = channels;
    s.bits = bits;
    s.lineSlot = lineSlot;
    s.playerState = &state_;
    grabber->configure(s);
    grabber->setClock(this);
    // The bounds stay 0 until reportRateSupportLocked has asked the running session for its range.
    grabber->setRateServices(rateServices_ ? this : nullptr, 0.0f, 0.0f);
    grabber_.store(grabber);
  }
  hasVideo_.store(video ? 1 : 0);
  hasAudioCapture_.store(grabber ? 1 : 0);
  int32_t opening = static_cast<int32_t>(PlayerState::Opening);
  // Moves on only from Opening, so a state set by someone else in the meantime is not overwritten.
  state_.compare_exchange_strong(opening, static_cast<int32_t>(PlayerState::Opened));
  if (!fromMemory && !isCamera()) {
    if (auto open = mediaHooks().openSharedFile.load()) {
      std::u16string p(path);
      int32_t fd = -1, mode = 0;
      // A hook that fails does not fail the open; the file just has no entry to close later.
      if (open(p.c_str(), &fd, &mode) == 1) sharedFile_ = fd;
    }
  }
  // Stored last, so path() stays empty after a failed open.
  path_ = std::u16string(path.substr(0, kMaxPathChars));
  return 0;
}

void MediaPlayer::closeSession() {
  std::unique_lock<std::mutex> lk(m_);
  closeSessionLocked(lk);
}

// Enters and returns with the lock held but gives it up in between, so callers must not rely on
// session fields they read before. A second call during that gap sees Closing and returns at once.
void MediaPlayer::closeSessionLocked(std::unique_lock<std::mutex>& lk) {
  if (state() == PlayerState::Closing) return;
  setState(PlayerState::Closing);
  // Moved out before the lock is released, so other methods find no pipeline during the gap. The
  // local pointer keeps the pipeline alive until this function ends, after services_ has stopped
  // pointing to it.
  std::shared_ptr<plat::media::Pipeline> p = std::move(pipeline_);
  std::shared_ptr<MemoryStream> ms = std::move(memoryStream_);
  // The pipeline's threads are stopped without the lock, so that the screen and feed threads
  // that ask this player something meanwhile get a closing player's answer instead of waiting.
  lk.unlock();
  if (p) {
    p->close(kCloseBound);
    p->renderer().setParams(plat::media::RenderParams{});  // the picture leaves its window
  }
  lk.lock();
  services_.store(nullptr);
  if (ms) ms->detach();
  if (sharedFile_ >= 0) {
    if (auto close = mediaHooks().closeSharedFile.load()) close(path_.c_str(), sharedFile_);
    sharedFile_ = -1;
  }
  if (auto g = grabber_.exchange(nullptr)) {
    g->setClock(nullptr);
    g->dropRateServices();
  }
  displayControl_ = false;
  rateServices_ = false;
  currentWindow_ = 0;
  hasAudioCapture_.store(0);
  hasVideo_.store(0);
  onPreview_.store(0);
  videoWidth_ = videoHeight_ = videoRotation_ = 0;
  audioRate_.store(0);
  audioChannels_.store(0);
  audioBits_ = 0;
  setState(PlayerState::Closed);
  if (eventWindow_) {
    plat::unregisterWindow(eventWindow_);  // events still queued for this player are dropped
    eventWindow_ = 0;
  }
}

int32_t MediaPlayer::play() {
  std::lock_guard<std::mutex> lk(m_);
  if (!pipeline_) return statusCode(Status::Unexpected);
  PlayerState s = state();
  if (s != PlayerState::Paused && s != PlayerState::Stopped)
    return statusCode(Status::InvalidRequest);
  if (displayControl_ && windowChanged_) {
    // Moved while not playing: start again from the beginning through a stop.
    pipeline_->renderer().updateParams([](plat::media::RenderParams& p) { p.dest = {}; });
    // The Started event sees this flag and stops the pipeline at once; the Stopped event then
    // clears it together with windowChanged_ and starts again from the beginning.
    restartPending_ = 1;
    return statusCode(pipeline_->start(0));
  }
  return s == PlayerState::Paused ? togglePauseLocked() : startFromStartLocked();
}

int32_t MediaPlayer::togglePause() {
  std::lock_guard<std::mutex> lk(m_);
  return togglePauseLocked();
}

// Sets no state itself: Paused or Playing is set when the pipeline's event comes in, so until then
// a second call still acts on the old state.
int32_t MediaPlayer::togglePauseLocked() {
  if (!pipeline_) return statusCode(Status::Unexpected);
  switch (state()) {
    case PlayerState::Playing: return statusCode(pipeline_->pause());
    case PlayerState::Paused: return statusCode(pipeline_->start(plat::media::kCurrentPosition));
    default: return statusCode(Status::InvalidRequest);
  }
}

int32_t MediaPlayer::startFromStart() {
  std::lock_guard<std::mutex> lk(m_);
  return startFromStartLocked();
}

int32_t MediaPlayer::startFromStartLocked() {
  if (!pipeline_) return statusCode(Status::Unexpected);
  // Audio captured before the restart is dropped, so it cannot be read as part of the new start.
  if (auto g = grabber_.load()) g->empty();
  return statusCode(pipeline_->start(0));
}

int32_t MediaPlayer::seek(int32_t percent) {
  std::lock_guard<std::mutex> lk(m_);
  if (!pipeline_) return statusCode(Status::Unexpected);
  if (duration_ <= 0) return 0;
  bool wasPaused = state() == PlayerState::Paused;
  // Multiplies before dividing to keep the precision: 25 percent of three minutes, 1,800,000,000
  // units of 100 ns, is 450,000,000.
  Status s = pipeline_->start(static_cast<Time100ns>(percent) * duration_ / 100);
  // Seeking works by starting at the new place, so a paused player has to be paused again.
  if (wasPaused && s == Status::Ok) s = pipeline_->pause();
  return statusCode(s);
}

int32_t MediaPlayer::stop() {
  std::lock_guard<std::mutex> lk(m_);
  return stopLocked();
}

int32_t MediaPlayer::stopLocked() {
  if (!pipeline_) return statusCode(Status::Unexpected);
  // Set at once, unlike the other commands, so play refuses until the Stopped event has arrived.
  setState(PlayerState::Stopping);
  return statusCode(pipeline_->stop());
}

int32_t MediaPlayer::position() {
  std::lock_guard<std::mutex> lk(m_);
  if (!pipeline_) return 0;
  Time100ns t = pipeline_->time();
  if (t < 0) return -1;
  // Converts units of 100 ns to frames at 44,100 a second: one second is 10,000,000 units, times
  // 441 and divided by 100,000 gives 44,100.
  return static_cast<int32_t>(t * 441 / 100000);
}

int32_t MediaPlayer::durationFrames() {
  std::lock_guard<std::mutex> lk(m_);
  if (!pipeline_ || duration_ <= 0) return 0;
  // A length beyond what the 32-bit frame count holds (13 hours) is not believed in full.
  return static_cast<int32_t>(std::min<int64_t>(duration_ * 441 / 100000, INT32_MAX));
}

int32_t MediaPlayer::setVideoWindow(ZelWindow window) {
  std::lock_guard<std::mutex> lk(m_);
  return setVideoWindowLocked(window);
}

int32_t MediaPlayer::setVideoWindowLocked(ZelWindow window) {
  // Display control begins with the ready topology of a media with video; before that the call is
  // refused.
  if (!displayControl_ || !pipeline_) return -1;
  plat::media::VideoRenderer& r = pipeline_->renderer();
  if (window != 0) {
    currentWindow_ = r.params().window;
    if (window != currentWindow_) {
      currentWindow_ = window;
      r.updateParams([window](plat::media::RenderParams& p) {
        p.overlay = nullptr;
        // The empty rectangle keeps the picture hidden in the new window until applyVideoFade
        // gives it a place.
        p.dest = {};
        p.window = window;
      });
      overlayState_ = -1;
      overlaySettle_ = kOverlaySettle;
      // Makes the next play() go through a stop and a fresh start.
      windowChanged_ = 1;
    }
  } else {
    r.updateParams([](plat::media::RenderParams& p) {
      p.overlay = nullptr;
      p.dest = {};
    });
    overlayState_ = 0;
    VideoRouting& route = videoRouting();
    int32_t me = slot_;
    // Gives up the TV if this slot holds it, otherwise the preview. A failed exchange writes the
    // actual holder into me, so me must be set again before the second try.
    if (!route.tvSlot.compare_exchange_strong(me, -1)) {
      me = slot_;
      route.previewSlot.compare_exchange_strong(me, -1);
    }
    currentWindow_ = 0;
  }
  return 0;
}

void MediaPlayer::hideVideo() {
  std::lock_guard<std::mutex> lk(m_);
  if (pipeline_)
    pipeline_->renderer().updateParams([](plat::media::RenderParams& p) { p.dest = {}; });
}

int32_t MediaPlayer::applyVideoFade(int32_t direction, const VideoScreenInputs& in) {
  std::lock_guard<std::mutex> lk(m_);
  if (!displayControl_ || !pipeline_ || currentWindow_ == 0) return -1;
  VideoRouting& route = videoRouting();
  if (overlayState_ == -1) {
    // After a window change a few calls are turned away first: a count of 3 refuses two calls and
    // lets the third through.
    if (--overlaySettle_ > 0) return -1;
    overlayState_ = 0;
  }
  ZelWindow tv = route.tvWindow.load(), preview = route.previewWindow.load();
  uint32_t background = in.emptyColour & 0xFFFFFF;
  // A line's video on the TV gets black around it instead of the screen's empty colour.
  if (slot_ != kZelBackgroundSlot && currentWindow_ == tv) background = 0;

  plat::media::VideoRenderer& r = pipeline_->renderer();
  // The background always follows the fade. A line's video does so with the test pattern on, or
  // while the shared level is below 100 and the slot is not on the preview.
  bool fade = slot_ == kZelBackgroundSlot || videoSetting(&VideoSettings::showTestPattern) != 0 ||
              (route.videoFadeLevel.load() < 100 && onPreview_.load() == 0);
  if (fade) {
    int64_t now = nowMs();
    // A change of direction restarts the clock that nextFadeLevel measures from.
    if (direction != fadeDirection_) {
      fadeDirection_ = direction;
      fadeStartMs_ = now;
    }
    int32_t level =
        nextFadeLevel(direction, route.videoFadeLevel.load(), in.dimLevel, now - fadeStartMs_);
    route.videoFadeLevel.store(level);
    int32_t contrast = procAmpValue(plat::media::kContrastRange, level);
    int32_t saturation = procAmpValue(plat::media::kSaturationRange, level);
    // Dims one colour byte: at level 50, 0x80 becomes 0x40.
    auto scale = [level](uint32_t c) { return (c * static_cast<uint32_t>(level) / 100) & 0xFF; };
    uint32_t bg = (scale(background >> 16) << 16) | (scale(background >> 8 & 0xFF) << 8) |
                  scale(background & 0xFF);
    r.updateParams([&](plat::media::RenderParams& p) {
      p.contrast = contrast;
      p.saturation = saturation;
      p.background = bg;
    });
  }

  if (currentWindow_ == tv) {
    plat::media::NormalizedRect src;
    if (slot_ == kZelBackgroundSlot && in.cropBackground) {
      // The same share comes off all four sides, so the cut-out keeps the video's own proportions:
      // 0.125 leaves the middle three quarters in each direction.
      float c = backgroundCrop(videoWidth_, videoHeight_);
      src = {c, c, 1 - c, 1 - c};
    }
    bool noOverlay = slot_ != kZelBackgroundSlot && videoSetting(&VideoSettings::noOverlayOnVideo);
    r.updateParams([&](plat::media::RenderParams& p) {
      p.source = src;
      // Sent on every call, because the place, the layer frame and its size come from the caller
      // and may change each time.
      p.dest = in.tvDest;
      if (noOverlay) {
        p.overlay = nullptr;
      } else {
        p.overlay = in.layerFrame;
        p.overlayArea = {0, 0, in.layerWidth, in.layerHeight};
      }
    });
    overlayState_ = noOverlay ? 0 : 1;
  } else if (currentWindow_ == preview && overlayState_ != 2) {
    r.updateParams([&](plat::media::RenderParams& p) {
      p.dest = kPreviewDest;
      p.overlay = in.previewBitmap;
      p.overlayArea = kPreviewDest;
    });
    // Marks the preview placement as done, so later calls skip it until the overlay state is
    // reset.
    overlayState_ = 2;
  }
  return 0;
}

int32_t MediaPlayer::copyFrameToPreview(bool previewLineSet) {
  std::lock_guard<std::mutex> lk(m_);
  if (!displayControl_ || !pipeline_ || previewLineSet ||
      videoSetting(&VideoSettings::showTestPattern) != 0)
    return 0;
  int64_t now = nowMs();
  if (now - lastPreviewCopyMs_ < kPreviewCopyIntervalMs) return 0;
  // Noted before the picture is fetched, so a try that finds none also waits 60 ms for the next.
  lastPreviewCopyMs_ = now;
  auto pic = pipeline_->renderer().currentImage(kPreviewDest.width(), kPreviewDest.height());
  if (!pic) return 0;
  if (auto sink = videoFrameSink(slot_))
    sink->presentFrame(videoRouting().previewWindow.load(), kPreviewDest, std::move(pic),
                       pipeline_->time());
  return 0;
}

int32_t MediaPlayer::drawPreviewCaption() {
  // path() takes and releases the lock, so the drawing hook runs without it.
  std::u16string p = path();
  size_t cut = p.find_last_of(u'/');
  std::u16string name = cut == std::u16string::npos ? p : p.substr(cut + 1);
  if (auto draw = mediaHooks().drawPreviewCaption.load()) draw(previewCaption(slot_), name);
  return 0;
}

void MediaPlayer::reportRateSupport() {
  std::lock_guard<std::mutex> lk(m_);
  reportRateSupportLocked();
}

void MediaPlayer::reportRateSupportLocked() {
  std::shared_ptr<SampleGrabber> g = grabber_.load();
  float slowest = 1.0f, fastest = 1.0f;
  bool services = rateServices_ && pipeline_;
  if (services) pipeline_->rateRange(&slowest, &fastest);
  RateProbe probe = probeRateSupport(g != nullptr, services, slowest, fastest);
  if (g && services) {
    if (probe.dropServices) {
      g->dropRateServices();
      rateServices_ = false;
    }
    g->setRateBounds(probe.minRate, probe.maxRate);
  }
  // Posted in every case, also without a grabber, when the value is the probe's no-grabber code.
  postMessage(ZM_LINE_PITCH_ENABLE, slot_, probe.lParam);
}

int32_t MediaPlayer::setPlayerRate(int32_t perMille) {
  std::shared_ptr<SampleGrabber> g = grabber_.load();
  if (!g) return 0;
  // Zero is a question: it returns the drift while playing, otherwise 0, and leaves the rate as it
  // is.
  if (perMille == 0) return state() == PlayerState::Playing ? g->driftMs() : 0;
  // 1000 becomes 1.0 and 1050 becomes 1.05. The result then tells how much of the drift is left to
  // the mixer.
  g->setBaseRate(static_cast<float>(perMille * 0.001));
  return mixerDriftResult(g->hasRateServices(), hasVideo(), g->minRate(), g->maxRate(),
                          g->driftMs());
}

void MediaPlayer::handleTopologyStatusLocked(const Event& ev) {
  // Only the first ready topology counts; a later one would throw a playing slot back to Stopped.
  if (ev.value != plat::media::kTopologyReady || topologyReady_.load()) return;
  if (hasVideo() && !displayControl_ && pipeline_) {
    displayControl_ = true;
    ZelWindow tv = videoRouting().tvWindow.load();
    pipeline_->renderer().updateParams([tv](plat::media::RenderParams& p) { p.window = tv; });
  }
  setState(PlayerState::Stopped);
  topologyReady_.store(1);
  if (auto g = grabber_.load()) g->setClock(this);
  if (slot_ == kZelBackgroundSlot) {
    currentWindow_ = videoRouting().tvWindow.load();
    // The background starts by itself; the other slots stay in Stopped until play() is called.
    startFromStartLocked();
  } else {
    reportRateSupportLocked();
  }
}

void MediaPlayer::reportFailureLocked(const char* text, std::unique_lock<std::mutex>& lk) {
  // The exchange lets a player report once, however many failures follow. The session is closed
  // every time.
  if (!errorReported_.exchange(1)) {
    if (auto report = mediaHooks().reportError.load()) {
      std::string msg =
          "An Error has Occurred:\n\n" + plat::utf16ToUtf8(path_) + ":\n\n" + std::string(text);
      // Runs with m_ held, and the mutex is not recursive, so the hook must not call this player's
      // locking methods on the same thread.
      report(msg);
    }
    postMessage(ZM_LINE_FAILED, slot_, 0);
  }
  closeSessionLocked(lk);
}

int32_t MediaPlayer::handleSessionEvent(const Event& ev) {
  std::unique_lock<std::mutex> lk(m_);
  PlayerState st = state();
  // Events queued before a close can still arrive here and must not change the closed state.
  if (st == PlayerState::Closing || st == PlayerState::Closed || !pipeline_) return 0;
  VideoRouting& route = videoRouting();
  const bool background = slot_ == kZelBackgroundSlot;
  const char* text = nullptr;
  Status result = ev.status;

  switch (ev.type) {
    case EventType::Error:
      text = kUnknownError;
      result = Status::Failed;
      break;
    case EventType::Started:
      if (restartPending_) {
        // First half of the restart after a window change; the flag stays set for the Stopped
        // event.
        pipeline_->stop();
        setState(PlayerState::Stopped);
      } else {
        setState(PlayerState::Playing);
        if (!background) {
          reportRateSupportLocked();
          if (hasVideo()) route.videoPlayState.store(3);
        }
      }
      break;
    case EventType::Paused:
      setState(PlayerState::Paused);
      if (background) {
        // The background loops while no line video is on the TV or asked for.
        if (!(route.tvRequestSlot.load() >= 0 || route.tvSlot.load() >= 0)) startFromStartLocked();
        return 0;
      }
      break;
    case EventType::Stopped:
      if (background) {
        setState(PlayerState::Stopped);
        return 0;
      }
      if (restartPending_) {
        restartPending_ = 0;
        windowChanged_ = 0;
        // Second half of the restart: both flags are cleared first, so the next Started event
        // counts as real playing.
        startFromStartLocked();
      } else {
        setState(PlayerState::Stopped);
        if (hasVideo()) {
          if (auto g = grabber_.load()) g->empty();
          // The line hears of the stop only when it has video. Like the error hook, this one runs
          // with m_ held.
          if (auto stopLine = mediaHooks().requestLineStop.load()) stopLine(slot_);
          route.videoPlayState.store(2);
        }
      }
      break;
    case EventType::RateChanged:
    case EventType::SourceRateChanged:
      if (auto g = grabber_.load()) g->clearRatePending();
      break;
    case EventType::TopologyStatus:
      handleTopologyStatusLocked(ev);
      break;
    case EventType::StreamSinkFormatChanged:
      // Makes the next applyVideoFade place the preview picture again, without the settling wait.
      overlayState_ = 0;
      overlaySettle_ = 0;
      break;
    case EventType::EndOfPresentation:
      if (background) {
        // The background loops through this pause: the Paused event it causes starts the video
        // again if no line video is shown or requested.
        pipeline_->pause();
        return 0;
      }
      // A line with video is stopped here, and the Stopped event then tells the line. Without
      // video nothing is done at the end.
      if (hasVideo()) stopLocked();
      break;
    default:
      break;
  }

  if (!text) {
    // Reached by events that set no text themselves; a status that is no failure ends the handling
    // here.
    if (!plat::media::failed(ev.status)) return 0;
    switch (ev.status) {
      case Status::UnsupportedRate:
        // The session refused a rate: back to normal speed, and no more correction.
        pipeline_->setRate(1.0f);
        if (auto g = grabber_.load()) {
          // With the services gone and the bounds at 0, setPlayerRate hands later drift to the
          // mixer instead of the session.
          g->dropRateServices();
          g->setBaseRate(1.0f);
          g->setRateBounds(0.0f, 0.0f);
        }
        rateServices_ = false;
        postMessage(ZM_LINE_PITCH_ENABLE, slot_, 0);
        return 0;
      case Status::InvalidRequest:
      case Status::PauseWhileStopped:
        // A command the session refused because of its state is not fatal; the session stays open.
        return 0;
      case Status::UnsupportedMediaType: text = "Unsupported Media Type"; break;
      case Status::InvalidMediaType: text = "Invalid or Unknown Media Type"; break;
      case Status::CodecNotFound:
        text = "The system could not find a suitable CODEC for this file";
        break;
      default:
        // Every other failure is fatal for the player too: the line must hear of it.
        text = kUnknownError;
        break;
    }
  }
  reportFailureLocked(text, lk);
  return statusCode(result);
}

int32_t MediaPlayer::overlayState() const {
  std::lock_guard<std::mutex> lk(m_);
  return overlayState_;
}

plat::media::RenderParams MediaPlayer::renderParams() const {
  std::lock_guard<std::mutex> lk(m_);
  // A closed player answers with default parameters.
  return pipeline_ ? pipeline_->renderer().params() : plat::media::RenderParams{};
}

plat::media::Pipeline* MediaPlayer::pipelineForTesting() {
  std::lock_guard<std::mutex> lk(m_);
  return pipeline_.get();
}

}  // namespace zel
