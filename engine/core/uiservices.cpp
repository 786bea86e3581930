/*
 * Holds the installed widget table and carries calls from other threads over to the UI thread. The
 * table is copied in and out under a mutex, so callers use their copy without holding the lock.
 * Both ways of running a call go straight ahead when waiting on the queue would block the UI
 * thread itself or no queue exists.
 */
#include "engine/core/uiservices.h"

#include <future>
#include <mutex>

#include "platform/window/window.h"

namespace zel {

namespace {
std::mutex g_m;
ZelUiServices g_services{};
}  // namespace

void setUiServices(const ZelUiServices* services) {
  std::lock_guard<std::mutex> lk(g_m);
  g_services = services ? *services : ZelUiServices{};
}

ZelUiServices uiServices() {
  std::lock_guard<std::mutex> lk(g_m);
  return g_services;
}

std::optional<intptr_t> runOnUiThread(std::function<intptr_t()> fn, std::function<bool()> giveUp,
                                      std::chrono::milliseconds timeout) {
  auto q = plat::uiQueue();
  if (!q || q->onUiThread()) return fn();
  // Shared with the queued call, which may still run after this function has given up and
  // returned; whatever fn captures must last as long.
  auto promise = std::make_shared<std::promise<intptr_t>>();
  std::future<intptr_t> result = promise->get_future();
  q->enqueue([fn = std::move(fn), promise]() {
    try {
      promise->set_value(fn());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Waits in 5 ms slices so that giveUp and the deadline are checked in between.
    if (result.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
      try {
        return result.get();
      } catch (...) {
        return std::nullopt;  // it threw, or the queue went away with the call still in it
      }
    }
    if ((giveUp && giveUp()) || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

void postToUiThread(std::function<void()> fn) {
  auto q = plat::uiQueue();
  if (!q || q->onUiThread()) {
    fn();
    return;
  }
  q->enqueue(std::move(fn));
}

}  // namespace zel
