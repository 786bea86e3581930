/*
 * Keeps one registered probe behind a mutex and hands out copies, so a copy already taken stays
 * unchanged when another probe is registered or cleared.
 */
#include "engine/index/songfileprobe.h"

#include <mutex>

namespace zel {

namespace {
std::mutex g_m;
SongFileProbe g_probe;
}  // namespace

void setSongFileProbe(const SongFileProbe& probe) {
  std::lock_guard<std::mutex> lk(g_m);
  if (probe.whatIsIt && probe.durationFromFname) g_probe = probe;
  else g_probe = SongFileProbe{};
}

std::optional<SongFileProbe> songFileProbe() {
  std::lock_guard<std::mutex> lk(g_m);
  if (!g_probe.whatIsIt || !g_probe.durationFromFname) return std::nullopt;
  return g_probe;
}

}  // namespace zel
