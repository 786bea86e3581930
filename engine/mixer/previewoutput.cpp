#include "engine/mixer/previewoutput.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace zel {

using plat::audio::kBlockCount;
using plat::audio::kChannels;
using plat::audio::kDeviceOk;
using plat::audio::OutputDevice;

namespace {
int32_t nextBlock(int32_t i, int32_t n = 1) { return (i + n) % kBlockCount; }
}  // namespace

PreviewOutput::~PreviewOutput() { shutdown(); }

bool PreviewOutput::configure(const std::optional<std::string>& device,
                              const plat::audio::Format& format) {
  shutdown();
  haveDevice_ = false;
  if (!device) return true;
  name_ = *device;
  format_ = format;
  const size_t samples = static_cast<size_t>(format.maxBlockFrames) * kChannels;
  stage_.reset(new (std::nothrow) int16_t[samples]());
  if (!stage_) return false;
  wakeReady_ = ::sem_init(&wake_, 0, 0) == 0;
  if (!wakeReady_) return false;
  stop_.store(false);
  phase_.store(kIdle);
  try {
    helper_ = std::thread([this] { helperLoop(); });
  } catch (...) {
    ::sem_destroy(&wake_);
    wakeReady_ = false;
    return false;
  }
  haveDevice_ = true;
  current_ = forced_ = failures_ = countdown_ = 0;
  return true;
}

void PreviewOutput::shutdown() {
  if (helper_.joinable()) {
    stop_.store(true);
    wake();
    helper_.join();
  }
  if (wakeReady_) {
    ::sem_destroy(&wake_);
    wakeReady_ = false;
  }
  for (OutputDevice* d : {dev_, ready_.exchange(nullptr), retired_.exchange(nullptr)}) {
    if (!d) continue;
    d->stop();
    delete d;
  }
  dev_ = nullptr;
  open_.store(false);
  haveDevice_ = false;
  phase_.store(kIdle);
}

void PreviewOutput::wake() {
  if (wakeReady_) ::sem_post(&wake_);
}

void PreviewOutput::helperLoop() {
  for (;;) {
    if (::sem_wait(&wake_) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A closed device first: an open is only asked for once the last close was handed over.
    if (OutputDevice* d = retired_.exchange(nullptr, std::memory_order_acq_rel)) {
      d->stop();
      delete d;
    }
    if (stop_.load()) return;
    if (phase_.load(std::memory_order_acquire) == kAsked) {
      plat::audio::OpenResult r = plat::audio::openDevice(name_, format_);
      if (r.device) {
        ready_.store(r.device.release(), std::memory_order_release);
        phase_.store(kOpened, std::memory_order_release);
      } else {
        phase_.store(kFailed, std::memory_order_release);
      }
    }
  }
}

void PreviewOutput::retire() {
  // The helper took the last one before any open was asked for, so the slot is free.
  retired_.store(dev_, std::memory_order_release);
  dev_ = nullptr;
  open_.store(false, std::memory_order_relaxed);
  wake();
}

void PreviewOutput::adopt(int32_t frames) {
  dev_ = ready_.exchange(nullptr, std::memory_order_acq_rel);
  phase_.store(kIdle, std::memory_order_release);
  if (!dev_) return;
  open_.store(true, std::memory_order_relaxed);
  failures_ = forced_ = 0;
  const size_t bytes = static_cast<size_t>(frames) * kChannels * sizeof(int16_t);
  for (int32_t i = 0; i < kBlockCount; ++i) std::memset(dev_->block(i), 0, bytes);
  // Seven blocks of silence at once, so the preview starts with the same latency as the primary;
  // writing goes on with block 0.
  for (int32_t i = 1; i < kBlockCount; ++i) countWrite(dev_->write(i, frames) == kDeviceOk);
  std::memset(stage_.get(), 0, bytes);  // this block's preview was not mixed
  current_ = 0;
}

void PreviewOutput::countWrite(bool ok) {
  if (!ok) failures_ += kWriteFailureCost;
  else if (failures_ > 0) --failures_;
  if (ok) blocksWritten_.fetch_add(1, std::memory_order_relaxed);
}

bool PreviewOutput::writeBlock(int32_t frames, bool fromStage) {
  // A block still queued is refused as the device would refuse it, and its samples are left
  // alone: the device may be playing them right now.
  if (!dev_->done(current_)) {
    countWrite(false);
    return false;
  }
  const size_t samples = static_cast<size_t>(frames) * kChannels;
  int16_t* block = dev_->block(current_);
  if (fromStage) std::memcpy(block, stage_.get(), samples * sizeof(int16_t));
  else std::memcpy(block, dev_->block(nextBlock(current_, kBlockCount - 1)), samples * sizeof(int16_t));
  const bool ok = dev_->write(current_, frames) == kDeviceOk;
  countWrite(ok);
  if (ok) current_ = nextBlock(current_);
  return ok;
}

void PreviewOutput::endBlock(int32_t keep, bool autoOff, int32_t frames, OutputDevice& primary,
                             int32_t primaryBlock) {
  if (!haveDevice_) {
    countdown_ = 0;
    return;
  }
  // A device that keeps failing is given up until the mixer starts again.
  if (dev_ && failures_ > kWriteFailureLimit) {
    retire();
    haveDevice_ = false;
    keep = 0;
  }
  // An open the helper finished.
  const int32_t phase = phase_.load(std::memory_order_acquire);
  if (phase == kOpened) {
    adopt(frames);
    if (!haveDevice_ && dev_) retire();
  } else if (phase == kFailed) {
    phase_.store(kIdle, std::memory_order_release);
    haveDevice_ = false;  // not opened again until the mixer restarts
  }
  // Opening on demand.
  const bool wanted = keep == kPreviewKeep || (keep != 0 && !autoOff);
  if (wanted && haveDevice_ && !dev_ && phase_.load(std::memory_order_acquire) == kIdle &&
      !retired_.load(std::memory_order_acquire)) {
    phase_.store(kAsked, std::memory_order_release);
    wake();
  }
  // Closing when idle.
  if (dev_ && keep == 0 && autoOff) retire();
  countdown_ = keep > 0 ? keep - 1 : 0;

  if (!dev_) return;
  if (forced_ > 0) {
    --forced_;
    writeBlock(frames, true);
  } else if (dev_->done(current_)) {
    // The preview ran ahead: the next two blocks are played too, while the primary still has its
    // next two queued. This block goes out twice.
    const bool ahead = dev_->done(nextBlock(current_, 1)) && dev_->done(nextBlock(current_, 2)) &&
                       !primary.done(nextBlock(primaryBlock, 1)) &&
                       !primary.done(nextBlock(primaryBlock, 2));
    if (writeBlock(frames, true) && ahead) {
      writeBlock(frames, false);
      forced_ = kForcedAfterAhead;
    }
  } else {
    // The preview lags: this block's preview is dropped.
    forced_ = kForcedAfterLag;
  }
}

}  // namespace zel
