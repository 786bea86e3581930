/*
 * Keeps one frame sink per player slot plus a fallback, both behind a single mutex, and creates
 * the routing record on first use. Lookups hand out a shared_ptr copy, so a sink replaced
 * meanwhile lives until its last user drops it.
 */
#include "engine/media/videorouting.h"

#include <mutex>

#include "engine/core/atomics.h"

namespace zel {

namespace {
struct Sinks {
  std::mutex m;
  std::shared_ptr<plat::media::VideoFrameSink> perSlot[kZelPlayerSlots];
  std::shared_ptr<plat::media::VideoFrameSink> fallback;
};
Sinks& sinks() {
  static Sinks* s = new Sinks;  // players of other threads may outlive static teardown
  return *s;
}
}  // namespace

VideoRouting& videoRouting() {
  static VideoRouting* r = new VideoRouting;
  return *r;
}

void setVideoFrameSink(int slot, std::shared_ptr<plat::media::VideoFrameSink> sink) {
  if (slot < 0 || slot >= kZelPlayerSlots) return;
  std::lock_guard<std::mutex> lk(sinks().m);
  sinks().perSlot[slot] = std::move(sink);
}

void setDefaultVideoFrameSink(std::shared_ptr<plat::media::VideoFrameSink> sink) {
  std::lock_guard<std::mutex> lk(sinks().m);
  sinks().fallback = std::move(sink);
}

std::shared_ptr<plat::media::VideoFrameSink> videoFrameSink(int slot) {
  std::lock_guard<std::mutex> lk(sinks().m);
  // An out-of-range slot is not refused here as in the setter: like an empty slot it gets the
  // fallback, which may itself be null.
  if (slot >= 0 && slot < kZelPlayerSlots && sinks().perSlot[slot]) return sinks().perSlot[slot];
  return sinks().fallback;
}

int32_t videoSetting(int32_t VideoSettings::*field) {
  // Loaded once, so the null check and the field read use the same record.
  VideoSettings* s = videoRouting().settings.load();
  return s ? ald(s->*field) : 0;
}

}  // namespace zel
