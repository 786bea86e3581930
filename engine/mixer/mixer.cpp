/*
 * Runs the thread that mixes blocks straight into the primary device's buffers and passes each one
 * on to the preview. start and kill are serialised by `control_` and talk to the thread through
 * two atomics: `state_` asks it to run or stop, and `ended_` says that it can be joined without
 * waiting for audio work. run chooses and opens the devices, loops over mix, write, preview and
 * wait, then closes everything and calls finish. Failures to open or write end the thread and
 * reach the program as posted notices.
 */
#include "engine/mixer/mixer.h"

#include <algorithm>
#include <cfenv>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/lineslot.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/mixer/blockmixer.h"
#include "engine/mixer/previewoutput.h"
#include "engine/zel_messages.h"
#include "platform/audio/devicelist.h"
#include "platform/audio/outputdevice.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel {

namespace {

using plat::audio::DeviceChoice;
using plat::audio::DeviceRole;
using plat::audio::kBlockCount;
using plat::audio::kDeviceOk;

// At most 500 x 10 ms, so 5 s.
constexpr int32_t kStartPollRounds = 500;   // zelStartAudio: 10 ms each
constexpr int32_t kStartPollMs = 10;
// The sleeps add up to 1 + 2 + ... + 100 = 5,050 ms.
constexpr int32_t kKillWaitRounds = 100;    // zelKillAudio: sleeps of 1 .. 100 ms
constexpr int32_t kPriorityDelayMs = 10;
constexpr int kAboveNormalNice = -4;        // what the system lets us have; refused quietly
constexpr std::chrono::milliseconds kBlockWaitBound{25};  // about one block of sound

// An error box of the mixer, as a notice the program shows: the mixer never waits for a box.
void postErrorNotice(const std::string& text) {
  ErrorNotice n{};
  plat::copyToField(n.text, sizeof n.text, text);
  n.kind = 2;
  n.reserved = 0;
  postMessage(plat::WindowEvent::withBytes(
      ZM_ERROR_TEXT, std::string_view(reinterpret_cast<const char*>(&n), sizeof n),
      plat::PayloadAt::WParam, 0));
}

// A setting that is not stored reads as the empty name, the system's default device.
std::string storedDevice(const char16_t* key) {
  auto v = SettingsStore::global().getText(u"Settings", key);
  return v ? plat::utf16ToUtf8(*v) : std::string();
}

// These names are matched by their form alone and need no entry in the system's device list.
bool ownDevice(std::string_view name) {
  return name == "null" || name.starts_with("null:") || name.starts_with("wav:") ||
         name.starts_with("wavlive:");
}

// "" is the system's default device, which the list may also name.
bool sameDevice(const std::string& a, const std::string& b, const std::vector<plat::audio::DeviceInfo>& list) {
  // If the list marks no default device, the empty name stays empty and equals only another empty
  // name.
  auto resolved = [&](const std::string& name) {
    if (!name.empty()) return name;
    for (const plat::audio::DeviceInfo& d : list)
      if (d.isDefault) return d.name;
    return name;
  };
  return resolved(a) == resolved(b);
}

struct Outputs {
  DeviceChoice primary;
  std::optional<DeviceChoice> preview;
};

// The stored names as the devices to open. With exactly one output device in the system, it is
// the primary and there is no preview (our own devices are always taken as named).
Outputs chooseOutputs(const std::string& pri, const std::string& sec) {
  std::vector<plat::audio::DeviceInfo> list;
  // The system is asked for its devices only when a name depends on the list: an empty primary
  // name, one of our own devices or "no preview" does not.
  const bool listed = (!pri.empty() && !ownDevice(pri)) ||
                      (sec != plat::audio::kNoPreviewDevice && !ownDevice(sec));
  if (listed) list = plat::audio::listOutputDevices();
  Outputs o;
  o.primary = *plat::audio::chooseDevice(pri, DeviceRole::Primary, list);
  o.preview = plat::audio::chooseDevice(sec, DeviceRole::Preview, list);
  if (listed && list.size() == 1) {
    if (!ownDevice(pri)) o.primary = DeviceChoice{list[0].name, 0, false};
    if (!ownDevice(sec)) o.preview.reset();
  }
  // One device is never both outputs: the preview would take the main output's place (a WAV file
  // would be overwritten, a card would play both mixes at once).
  if (o.preview && sameDevice(o.primary.name, o.preview->name, list)) o.preview.reset();
  return o;
}

// On Linux a thread id given here changes that one thread, not the process. The result is ignored,
// as the mixer also works at normal priority.
void raisePriority() {
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kAboveNormalNice);
}

}  // namespace

bool stopLineInMixer(LineSlot& slot, int32_t maxWaitMs) {
  // This store and the load below must both be sequentially consistent. With weaker ordering the
  // mixer could still see the line playing while this thread sees `mixerInside` at 0, and both
  // would use the ring.
  slot.playing.store(0, std::memory_order_seq_cst);
  int32_t waited = 0;
  for (int32_t sleep = 1;; ++sleep) {
    // Tested before the time limit, so a `maxWaitMs` of 0 still gets one look and the last sleep
    // is followed by another.
    if (slot.mixerInside.load(std::memory_order_seq_cst) == 0) return true;
    if (waited >= maxWaitMs) return false;
    // Cuts the last sleep to what is left: with 500 ms, the sleeps 1 to 31 make 496, and the next
    // is 4 instead of 32.
    const int32_t ms = std::min(sleep, maxWaitMs - waited);
    plat::sleepMs(ms);
    waited += ms;
  }
}

Mixer& Mixer::instance() {
  static Mixer* m = new Mixer;  // never destroyed: its thread may outlive static teardown
  return *m;
}

int32_t Mixer::start() {
  std::lock_guard<std::mutex> lk(control_);
  fedisableexcept(FE_ALL_EXCEPT);  // audio code runs with every exception masked
  if (state_.load() == 1) return 0;
  // A thread that ended by itself is still joinable, and assigning a new one over it would
  // terminate the process, so it is joined first.
  if (thread_.joinable()) {
    if (!ended_.load()) return -1;
    thread_.join();
  }
  // Both flags are set before the thread exists; set afterwards, they could overwrite what run has
  // already stored.
  state_.store(0);
  ended_.store(false);
  blocksMixed_ = primaryWrites_ = primaryBlocks_ = previewBlocks_ = underrun_ = 0;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    ended_.store(true);
    return -1;
  }
  // Watching `ended_` too stops the wait when the thread came and went between two polls. run
  // reports 1 before it opens a device, so a return of 0 does not mean that sound is playing.
  for (int32_t i = 0; i < kStartPollRounds && state_.load() != 1 && !ended_.load(); ++i)
    plat::sleepMs(kStartPollMs);
  return 0;
}

int32_t Mixer::kill() {
  std::lock_guard<std::mutex> lk(control_);
  // Clearing the state ends both loops in run. If it was -1 the thread is already finishing, and
  // no wait is needed.
  const int32_t was = state_.exchange(0);
  if (was == 1) {
    for (int32_t i = 1; i <= kKillWaitRounds && !ended_.load(); ++i) plat::sleepMs(i);
  }
  // Joins only a thread that has ended, so the call stays within its time bound. One that is still
  // busy stays joinable, and start refuses with -1 until it ends.
  if (thread_.joinable() && ended_.load()) thread_.join();
  // finish may have stored -1 during the wait; after a kill the state reads 0.
  state_.store(0);
  return 0;
}

int32_t Mixer::playingLines() const {
  int32_t n = 0;
  for (int32_t i = 0; i < kZelMixedLines; ++i)
    if (engine().slot(i).playing.load(std::memory_order_relaxed)) ++n;
  return n;
}

MixerCounters Mixer::counters() const {
  MixerCounters c;
  c.audioState = audioState();
  c.sampleRate = sampleRate_.load();
  c.previewOpen = previewOpen_.load();
  // Pairs with the release increment at the end of each loop pass: the device counters loaded
  // after it are at least as recent as the block count.
  c.blocksMixed = blocksMixed_.load(std::memory_order_acquire);
  c.primaryWrites = primaryWrites_.load();
  c.primaryBlocks = primaryBlocks_.load();
  c.previewBlocks = previewBlocks_.load();
  c.primaryUnderrunFrames = underrun_.load();
  return c;
}

void Mixer::finish() {
  previewOpen_.store(false);
  state_.store(-1, std::memory_order_release);
  // Stored last, because start and kill take it as leave to join and then set `state_` themselves;
  // a later -1 would overwrite theirs.
  ended_.store(true, std::memory_order_release);
}

void Mixer::run() {
  // The floating-point mode belongs to a thread, so it has to be set on this one.
  plat::setAudioThreadFpMode();
  state_.store(1, std::memory_order_release);  // at once, so that zelStartAudio returns

  // Read once per thread: it decides the sample rate and block size the devices are opened with,
  // so a change takes effect at the next start.
  const bool upscale = option(&EngineOptions::Upscale48k) != 0;
  std::unique_ptr<BlockMixer> mixer;
  try {
    mixer = std::make_unique<BlockMixer>(upscale);
  } catch (const std::bad_alloc&) {
    FatalErrorBox(u"Out of Memory");
  }
  sampleRate_.store(mixer->sampleRate());
  const plat::audio::Format format{mixer->sampleRate(), mixer->maxOutputFrames()};

  const Outputs outputs = chooseOutputs(storedDevice(u"Audio Device Pri"),
                                        storedDevice(u"Audio Device Sec"));
  plat::audio::OpenResult opened = plat::audio::openDevice(outputs.primary.name, format);
  if (!opened.device) {
    if (opened.error == plat::audio::kDeviceNoMemory) FatalErrorBox(u"Out of Memory!");
    postErrorNotice("Can't open Primary wave device ID " + std::to_string(outputs.primary.index) +
                    "\nError Code: " + std::to_string(opened.error) +
                    "\n\nCheck the Audio Devices section in the Options dialog and make sure to "
                    "select a compatible sound card.");
    finish();
    return;
  }
  std::unique_ptr<plat::audio::OutputDevice> primary = std::move(opened.device);
  PreviewOutput preview;
  std::optional<std::string> previewName;
  if (outputs.preview) previewName = outputs.preview->name;
  // A preview that cannot be configured is replaced by none, and the main mix plays on without it.
  if (!preview.configure(previewName, format)) preview.configure(std::nullopt, format);

  mixer->reset();
  plat::sleepMs(kPriorityDelayMs);
  raisePriority();

  int32_t current = 0;
  int32_t failures = 0;
  bool failed = false;
  while (state_.load(std::memory_order_acquire) > 0) {
    // Read afresh for every block, so a changed option applies from the next block on.
    const MixSettings s = MixSettings::fromOptions();
    // How long the preview is to be kept: cue mode asks for the full keep, otherwise auto-off
    // continues its countdown, and without auto-off the idle value applies. mix gets a pointer and
    // may change it before endBlock takes it.
    int32_t keep = s.cueMode ? kPreviewKeep
                             : (s.previewDeviceAutoOff ? preview.countdown() : kPreviewKeepIdle);
    const PreviewTarget target{preview.haveDevice(), preview.active(), preview.stage()};
    const int32_t frames = mixer->mix(s, target, &keep, primary->block(current));

    const bool ok = primary->write(current, frames) == kDeviceOk;
    // A leaky count: a failed write adds its cost and a good one takes 1 off, so scattered
    // failures fade while repeated ones pass the limit and end the loop.
    if (!ok) failures += kWriteFailureCost;
    else if (failures > 0) --failures;
    primaryWrites_.fetch_add(1, std::memory_order_relaxed);
    if (ok) primaryBlocks_.fetch_add(1, std::memory_order_relaxed);

    preview.endBlock(keep, s.previewDeviceAutoOff, frames, *primary, current);
    previewBlocks_.store(preview.blocksWritten(), std::memory_order_relaxed);
    previewOpen_.store(preview.isOpen(), std::memory_order_relaxed);
    underrun_.store(primary->underrunFrames(), std::memory_order_relaxed);
    blocksMixed_.fetch_add(1, std::memory_order_release);

    if (failures > kWriteFailureLimit) {
      failed = true;
      break;
    }
    current = (current + 1) % kBlockCount;
    // The next block is free once the device has played it; a kill is seen within the bound.
    while (state_.load(std::memory_order_acquire) > 0 && !primary->done(current))
      primary->waitDone(current, kBlockWaitBound);
  }

  // The devices are released before the notice and before finish, so once `ended_` is seen a new
  // thread can open them again.
  primary->stop();
  primary.reset();
  preview.shutdown();
  if (failed)
    postErrorNotice(
        "Error playing audio.\n\nPlease visit the Options Dialog and choose a different audio "
        "device.");
  finish();
}

void Mixer::resetForTesting() {
  // Comes first, since the ramp levels set below are not atomic and belong to the mixer thread
  // while it runs.
  kill();
  MasterOutput& m = MasterOutput::global();
  m.setTargets(0.0f, 0.0f, 0.0f);
  m.setCurrent(0.0f, 0.0f);
  m.resetMeters();
  setPlayerRateFunction(nullptr);
  setInsideLineHook(nullptr, nullptr);
  blocksMixed_ = primaryWrites_ = primaryBlocks_ = previewBlocks_ = underrun_ = 0;
  sampleRate_ = 0;
}

}  // namespace zel
