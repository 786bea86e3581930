/*
 * An output device that makes no sound and plays its blocks either by the steady clock or at the
 * command of a named control. A name must be registered before "null:NAME" can be opened; plain
 * "null" has no control and runs on real time. The control's mutex guards its pointer to the open
 * device, so advancing, attaching and detaching exclude one another. The device shares ownership
 * of its control, while the control points back without owning and is cleared by the device's
 * destructor.
 */
#include "platform/audio/nulldevice.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace plat::audio {

namespace {

std::mutex g_registryMutex;
std::map<std::string, std::shared_ptr<NullDeviceControl>>& registry() {
  // Never deleted, so the map outlives every static object that might still use it at exit.
  static auto* r = new std::map<std::string, std::shared_ptr<NullDeviceControl>>;
  return *r;
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Registering a name again returns the same control, with its counts and switches; an empty name
// gives null.
std::shared_ptr<NullDeviceControl> registerNullDevice(const std::string& name) {
  if (name.empty()) return nullptr;
  std::lock_guard<std::mutex> lk(g_registryMutex);
  auto& c = registry()[name];
  if (!c) c = std::make_shared<NullDeviceControl>(name);
  return c;
}

// Drops only the registry's reference: an open device keeps its control, but a later registration
// of the name makes a new one.
void unregisterNullDevice(const std::string& name) {
  std::lock_guard<std::mutex> lk(g_registryMutex);
  registry().erase(name);
}

// --- control ---

int64_t NullDeviceControl::advanceFrames(int64_t frames) {
  std::lock_guard<std::mutex> lk(m_);
  if (!device_ || frames <= 0) return 0;
  if (!capture_) return device_->play(nullptr, frames);
  std::vector<int16_t> buf(static_cast<size_t>(frames) * kChannels);
  int64_t got = device_->play(buf.data(), frames);
  // The whole buffer is kept even if fewer frames were played; it starts zeroed, so whatever
  // play() leaves unwritten is captured as silence.
  captured_.insert(captured_.end(), buf.begin(), buf.end());
  return got;
}

int NullDeviceControl::advanceBlocks(int blocks) {
  std::lock_guard<std::mutex> lk(m_);
  if (!device_) return 0;
  int n = 0;
  auto sink = [this](const int16_t* s, int frames) {
    if (capture_) captured_.insert(captured_.end(), s, s + static_cast<size_t>(frames) * kChannels);
  };
  while (n < blocks && device_->playHeadBlock(sink)) ++n;
  return n;
}

void NullDeviceControl::setFailWrites(bool on) {
  std::lock_guard<std::mutex> lk(m_);
  failWrites_ = on;
  // An open device is told at once; a later one gets the remembered value in attach().
  if (device_) device_->failWrites_.store(on);
}

void NullDeviceControl::setFailOpen(bool on) {
  std::lock_guard<std::mutex> lk(m_);
  failOpen_ = on;
}

bool NullDeviceControl::isOpen() const {
  std::lock_guard<std::mutex> lk(m_);
  return device_ != nullptr;
}
int NullDeviceControl::openCount() const {
  std::lock_guard<std::mutex> lk(m_);
  return opens_;
}
int NullDeviceControl::closeCount() const {
  std::lock_guard<std::mutex> lk(m_);
  return closes_;
}
Format NullDeviceControl::openFormat() const {
  std::lock_guard<std::mutex> lk(m_);
  return format_;
}
// The counters live in the device, so they read 0 once it is closed, unlike openFormat() and the
// open and close counts.
uint64_t NullDeviceControl::blocksWritten() const {
  std::lock_guard<std::mutex> lk(m_);
  return device_ ? device_->blocksWritten() : 0;
}
uint64_t NullDeviceControl::blocksPlayed() const {
  std::lock_guard<std::mutex> lk(m_);
  return device_ ? device_->blocksPlayed() : 0;
}
uint64_t NullDeviceControl::underrunFrames() const {
  std::lock_guard<std::mutex> lk(m_);
  return device_ ? device_->underrunFrames() : 0;
}
bool NullDeviceControl::queued(int i) const {
  std::lock_guard<std::mutex> lk(m_);
  return device_ && device_->isQueued(i);
}

void NullDeviceControl::setCapture(bool on) {
  std::lock_guard<std::mutex> lk(m_);
  capture_ = on;
}
std::vector<int16_t> NullDeviceControl::captured() const {
  std::lock_guard<std::mutex> lk(m_);
  return captured_;
}
void NullDeviceControl::clearCapture() {
  std::lock_guard<std::mutex> lk(m_);
  captured_.clear();
}

// The caller must hold m_, which is not recursive; detach() takes it itself.
void NullDeviceControl::attach(NullDevice* d, const Format& f) {
  device_ = d;
  format_ = f;
  ++opens_;
  d->failWrites_.store(failWrites_);
}

void NullDeviceControl::detach(NullDevice* d) {
  std::lock_guard<std::mutex> lk(m_);
  // A device that failed to allocate was never attached, and its destructor must not count as a
  // close.
  if (device_ == d) {
    device_ = nullptr;
    ++closes_;
  }
}

// --- device ---

NullDevice::NullDevice(std::string name, const Format& format,
                       std::shared_ptr<NullDeviceControl> control)
    : OutputDevice(std::move(name), format), control_(std::move(control)), startNs_(nowNs()) {}

NullDevice::~NullDevice() {
  if (control_) control_->detach(this);
}

OpenResult NullDevice::open(std::string_view name, const Format& format) {
  OpenResult r;
  std::shared_ptr<NullDeviceControl> control;
  if (name.starts_with("null:")) {
    std::string key(name.substr(5));
    std::lock_guard<std::mutex> lk(g_registryMutex);
    auto it = registry().find(key);
    if (it == registry().end()) {
      r.error = kDeviceNotFound;
      r.message = "no test clock named " + key;
      return r;
    }
    control = it->second;
  }
  if (control) {
    std::lock_guard<std::mutex> lk(control->m_);
    if (control->failOpen_) {
      r.error = kDeviceBusy;
      r.message = "the test device refuses to open";
      return r;
    }
    if (control->device_) {
      r.error = kDeviceBusy;
      r.message = "the test device is already open";
      return r;
    }
  }
  std::unique_ptr<NullDevice> d(new NullDevice(std::string(name), format, control));
  // Returning here destroys d, whose destructor locks m_ through detach(), so that mutex must not
  // be held at this point.
  if (!d->allocated()) {
    r.error = kDeviceNoMemory;
    r.message = "out of memory";
    return r;
  }
  if (control) {
    std::lock_guard<std::mutex> lk(control->m_);
    control->attach(d.get(), format);
  }
  r.device = std::move(d);
  return r;
}

void NullDevice::catchUp() {
  if (control_) return;  // the test's clock plays the blocks
  int64_t ns = nowNs() - startNs_;
  int64_t rate = format().sampleRate;
  // Whole seconds and the remainder are converted apart, so that ns * rate cannot overflow after
  // days of running. At 48000 Hz, 2.5 s gives 2 * 48000 + 24000 = 120000 frames.
  int64_t target = ns / 1000000000 * rate + ns % 1000000000 * rate / 1000000000;
  if (target > consumed_) {
    play(nullptr, target - consumed_);
    // Moves on to the target whatever play() returned: time that passed with too little queued is
    // not made up later.
    consumed_ = target;
  }
}

void NullDevice::waitDone(int i, std::chrono::milliseconds limit) {
  if (control_) return OutputDevice::waitDone(i, limit);  // the test's clock plays, and wakes us
  if (done(i)) return;
  // The clock reaches the block's end this long from now (rounded up, so done() then sees it).
  const int64_t rate = format().sampleRate;
  // For 100 frames at 44100 Hz this gives 2267574 ns; one nanosecond less would convert back to
  // only 99 frames.
  const std::chrono::nanoseconds due((framesBeforeDone(i) * 1000000000 + rate - 1) / rate);
  // The limit may end the sleep before the block is done, so the caller has to check again.
  std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(due, limit));
}

int32_t NullDevice::writeError() {
  return failWrites_.load(std::memory_order_relaxed) ? kDeviceFailed : kDeviceOk;
}

void NullDevice::pausePlayer() {
  // Holding the control's mutex stops the test's clock until resumePlayer(), which must run on the
  // same thread. Calling the control from that thread in between would deadlock. Without a control
  // nothing is locked.
  if (control_) paused_ = std::unique_lock<std::mutex>(control_->m_);
}

void NullDevice::resumePlayer() {
  if (paused_.owns_lock()) paused_.unlock();
}

}  // namespace plat::audio
