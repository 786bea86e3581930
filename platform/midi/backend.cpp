/*
 * Keeps the process's one backend behind a mutex: the first request creates the ALSA one, and
 * installing null makes the next request create it again.
 */
#include <mutex>

#include "platform/midi/midi.h"

namespace plat::midi {

namespace {

std::mutex g_m;
std::shared_ptr<Backend>& installed() {
  static std::shared_ptr<Backend>* b = new std::shared_ptr<Backend>;  // used until the process ends
  return *b;
}

}  // namespace

std::shared_ptr<Backend> backend() {
  std::lock_guard lk(g_m);
  std::shared_ptr<Backend>& b = installed();
  if (!b) b = makeAlsaBackend();
  return b;
}

void setBackend(std::shared_ptr<Backend> b) {
  std::lock_guard lk(g_m);
  installed() = std::move(b);
}

}  // namespace plat::midi
