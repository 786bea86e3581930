/*
 * Keeps a process-wide table of window procedures by number and brings events to them on the UI
 * thread. One mutex guards the table and the installed queue; procedures run outside it, so they
 * may register, remove or post to windows themselves. On the queued path a window is looked up
 * twice, at the call and when the event comes up, since it may go in between. A queue has to be
 * installed first: without one, post returns false and send nullopt.
 */
#include "platform/window/window.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace plat {

std::u16string_view WindowEvent::payloadWide() const {
  // The wide text "ab" is stored as 3 units, so 2 are returned; an empty payload gives an empty
  // view.
  size_t n = payload.size() / sizeof(char16_t);
  if (n > 0) --n;  // the terminating NUL unit
  return {reinterpret_cast<const char16_t*>(payload.data()), n};
}

WindowEvent WindowEvent::withBytes(uint32_t msg, std::string_view bytes, PayloadAt at,
                                   intptr_t other) {
  WindowEvent e;
  e.msg = msg;
  e.payload.assign(bytes.data(), bytes.size());
  e.payloadAt = at;
  // With PayloadAt::None, `other` goes to wParam and lParam stays 0. The pointer parameter is
  // filled in by deliver.
  if (at == PayloadAt::WParam) e.lParam = other;
  else e.wParam = other;
  return e;
}

WindowEvent WindowEvent::withWide(uint32_t msg, std::u16string_view text, PayloadAt at,
                                  intptr_t other) {
  WindowEvent e;
  e.msg = msg;
  e.payload.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  e.payload.append(sizeof(char16_t), '\0');
  e.payloadAt = at;
  if (at == PayloadAt::WParam) e.lParam = other;
  else e.wParam = other;
  return e;
}

namespace {

struct Entry {
  // Shared, so that a procedure removed while it runs lives until that call returns.
  std::shared_ptr<WindowProc> proc;
  intptr_t userData = 0;
};

struct Registry {
  std::mutex m;
  std::unordered_map<WindowHandle, Entry> windows;
  WindowHandle next = 1;
  std::shared_ptr<UiQueue> queue;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives to the end of the process: threads may post late
  return *r;
}

std::shared_ptr<WindowProc> procOf(WindowHandle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  auto it = r.windows.find(h);
  return it == r.windows.end() ? nullptr : it->second.proc;
}

// The pointer is set at delivery and not when the event is built, because moving a std::string can
// move its bytes: short texts sit inside the object itself.
intptr_t deliver(const WindowProc& proc, WindowEvent& ev) {
  // The payload now sits where it stays for the whole call.
  if (ev.payloadAt == PayloadAt::WParam) ev.wParam = reinterpret_cast<intptr_t>(ev.payload.data());
  else if (ev.payloadAt == PayloadAt::LParam)
    ev.lParam = reinterpret_cast<intptr_t>(ev.payload.data());
  return proc(ev);
}

}  // namespace

WindowHandle registerWindow(WindowProc proc) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  WindowHandle h = r.next++;
  // 0 means no window, so the count goes from 4294967295 on to 1.
  if (r.next == 0) r.next = 1;
  r.windows[h] = Entry{std::make_shared<WindowProc>(std::move(proc)), 0};
  return h;
}

void unregisterWindow(WindowHandle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  r.windows.erase(h);
}

bool isWindow(WindowHandle h) { return h != 0 && procOf(h) != nullptr; }

void setWindowUserData(WindowHandle h, intptr_t value) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  if (auto it = r.windows.find(h); it != r.windows.end()) it->second.userData = value;
}

intptr_t windowUserData(WindowHandle h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  auto it = r.windows.find(h);
  // An unknown handle and a stored 0 look the same to the caller.
  return it == r.windows.end() ? 0 : it->second.userData;
}

void setUiQueue(std::shared_ptr<UiQueue> q) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  r.queue = std::move(q);
}

std::shared_ptr<UiQueue> uiQueue() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.m);
  return r.queue;
}

bool onUiThread() {
  auto q = uiQueue();
  return q && q->onUiThread();
}

bool post(WindowHandle h, WindowEvent ev) {
  if (!isWindow(h)) return false;
  auto q = uiQueue();
  if (!q) return false;
  q->enqueue([h, ev = std::move(ev)]() mutable {
    if (auto proc = procOf(h)) deliver(*proc, ev);
  });
  // True says the event was queued, not that a procedure ran.
  return true;
}

std::optional<intptr_t> send(WindowHandle h, WindowEvent ev, std::function<bool()> giveUp,
                             std::chrono::milliseconds timeout) {
  auto proc = procOf(h);
  if (!proc) return std::nullopt;
  auto q = uiQueue();
  if (!q) return std::nullopt;
  // Queuing and waiting here would block the thread that has to run the event. The direct call
  // also overtakes events still in the queue.
  if (q->onUiThread()) return deliver(*proc, ev);

  // std::function needs a copyable target and a promise can only be moved, hence the shared
  // pointer. It also keeps the promise valid for an event that runs after the sender has left.
  auto promise = std::make_shared<std::promise<intptr_t>>();
  std::future<intptr_t> result = promise->get_future();
  q->enqueue([h, ev = std::move(ev), promise]() mutable {
    auto p = procOf(h);
    // A window that went after the call was queued answers 0, while one already gone at the call
    // gives nullopt.
    promise->set_value(p ? deliver(*p, ev) : 0);
  });
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (result.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
      try {
        return result.get();
      } catch (const std::future_error&) {
        return std::nullopt;  // the queue was torn down with the event still in it
      }
    }
    // Leaving does not withdraw the event: it may still run later, with its result unread.
    if ((giveUp && giveUp()) || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

struct ManualUiQueue::State {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> items;
  // Set while the constructor runs, which makes the creating thread the UI thread of this queue.
  std::thread::id owner = std::this_thread::get_id();
};

ManualUiQueue::ManualUiQueue() : s_(std::make_unique<State>()) {}
ManualUiQueue::~ManualUiQueue() = default;

void ManualUiQueue::enqueue(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lk(s_->m);
    s_->items.push_back(std::move(fn));
  }
  s_->cv.notify_all();
}

bool ManualUiQueue::onUiThread() const { return std::this_thread::get_id() == s_->owner; }

int ManualUiQueue::pump() {
  std::deque<std::function<void()>> now;
  {
    std::lock_guard<std::mutex> lk(s_->m);
    // Taking the whole batch lets the functions run without the lock, so they may enqueue more;
    // what they add waits for the next pump.
    now.swap(s_->items);
  }
  int n = 0;
  for (auto& fn : now) {
    fn();
    ++n;
  }
  return n;
}

bool ManualUiQueue::pumpUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    // Asked after a pump and before the deadline, so a timeout of zero still runs what is queued.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Short waits, since `done` may turn true through another thread without anything queued.
    std::unique_lock<std::mutex> lk(s_->m);
    // An enqueue ends the wait early. The lock is released at the end of each round, before pump
    // takes the same mutex again.
    s_->cv.wait_for(lk, std::chrono::milliseconds(5), [&] { return !s_->items.empty(); });
  }
}

}  // namespace plat
