#pragma once
// Window handles and the messages the engine sends to the program's windows.
//
// A window is a number (0 = none) with a procedure that handles its messages on the UI thread.
// Messages from other threads are queued to the UI thread in the order they are posted, and each
// carries its own copy of any text it points to, so a sender may reuse its buffer at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

using WindowHandle = uint32_t;

// Which message parameter points at the event's payload when the handler runs.
enum class PayloadAt : uint8_t { None, WParam, LParam };

struct WindowEvent {
  uint32_t msg = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::string payload;  // owned bytes (wide text is stored as its UTF-16 units plus a NUL unit)
  PayloadAt payloadAt = PayloadAt::None;

  std::string_view payloadBytes() const { return payload; }
  // The payload as wide text, without its terminating NUL.
  std::u16string_view payloadWide() const;

  static WindowEvent simple(uint32_t msg, intptr_t w, intptr_t l) {
    WindowEvent e;
    e.msg = msg;
    e.wParam = w;
    e.lParam = l;
    return e;
  }
  // `at` receives the pointer to the copied bytes; the other parameter is `other`.
  static WindowEvent withBytes(uint32_t msg, std::string_view bytes, PayloadAt at, intptr_t other);
  static WindowEvent withWide(uint32_t msg, std::u16string_view text, PayloadAt at, intptr_t other);
};

using WindowProc = std::function<intptr_t(const WindowEvent&)>;

WindowHandle registerWindow(WindowProc proc);
void unregisterWindow(WindowHandle h);
bool isWindow(WindowHandle h);
void setWindowUserData(WindowHandle h, intptr_t value);
intptr_t windowUserData(WindowHandle h);

// Queued to the UI thread. False when there is no such window or no UI queue; a window that is
// gone when the event comes up is skipped.
bool post(WindowHandle h, WindowEvent ev);

// On the UI thread the procedure runs now and its result is returned. From another thread the
// event is queued like a post and the caller waits for the result, until `giveUp` answers true
// (polled every few milliseconds) or the timeout passes; then nullopt. Only callers that need
// the program's answer use this from a worker thread.
std::optional<intptr_t> send(WindowHandle h, WindowEvent ev, std::function<bool()> giveUp = {},
                             std::chrono::milliseconds timeout = std::chrono::hours(24));

// The UI thread's queue: the program installs one on its event loop, tests and tools a manual one.
class UiQueue {
 public:
  virtual ~UiQueue() = default;
  virtual void enqueue(std::function<void()> fn) = 0;
  virtual bool onUiThread() const = 0;
};

void setUiQueue(std::shared_ptr<UiQueue> q);
std::shared_ptr<UiQueue> uiQueue();
bool onUiThread();

// A queue that the thread which created it drains by calling pump().
class ManualUiQueue : public UiQueue {
 public:
  ManualUiQueue();
  ~ManualUiQueue() override;
  void enqueue(std::function<void()> fn) override;
  bool onUiThread() const override;
  // Runs what is queued now; returns how many ran.
  int pump();
  // Runs queued work as it arrives until `done` is true or the timeout passes; returns `done()`.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace plat
