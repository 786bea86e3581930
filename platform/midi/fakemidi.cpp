/*
 * Imitates a MIDI driver in memory. The backend and its ports share one state object, which the
 * ports keep alive even after the backend is gone. An injected message is copied into the queue of
 * each open input on that port, and that input's own thread passes it to the callback. Sent
 * messages are stored per output port under the shared mutex. Waiting for delivery means polling
 * the open inputs until none has a message queued or in its callback.
 */
#include "platform/midi/fakemidi.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace plat::midi {

namespace {
constexpr const char* kUnreachable = "the MIDI driver cannot be reached";
}

// Lock order: Shared::m before an input's own mutex.
struct FakeBackend::Shared {
  std::vector<std::string> inputs, outputs;
  std::mutex m;
  std::condition_variable cv;  // an injected message was handed over
  bool broken = false;
  // Raw pointers: an input adds itself when built and removes itself before it dies, both under m,
  // so holding m keeps the listed inputs alive.
  std::vector<Input*> open;    // open inputs, to inject into
  int openOutputs = 0;
  std::map<int, std::vector<std::vector<uint8_t>>> sent;
};

// An open input: one driver thread that hands queued messages to the callback.
class FakeBackend::Input : public InputPort {
 public:
  Input(std::shared_ptr<Shared> s, int port, InputCallback cb)
      : s_(std::move(s)), port_(port), cb_(std::move(cb)) {
    thread_ = std::thread([this] { run(); });
    std::lock_guard lk(s_->m);
    s_->open.push_back(this);
  }
  // The order matters. Leaving the list first stops inject from reaching this input, then the
  // thread is told to quit and joined with no lock held, since run needs m_ to finish. Messages
  // still queued are dropped. The port must not be destroyed from its own callback, because a
  // thread cannot join itself.
  ~Input() override {
    {
      std::lock_guard lk(s_->m);
      std::erase(s_->open, this);
    }
    {
      std::lock_guard lk(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
    // A removed input no longer counts as unfinished, so those in waitDelivered should look again.
    s_->cv.notify_all();
  }
  int port() const { return port_; }
  void push(std::vector<uint8_t> bytes) {
    {
      std::lock_guard lk(m_);
      queue_.push_back(std::move(bytes));
    }
    cv_.notify_all();
  }
  // busy_ covers the message that has left the queue but whose callback is still running.
  bool idle() {
    std::lock_guard lk(m_);
    return queue_.empty() && !busy_;
  }

 private:
  void run() {
    std::unique_lock lk(m_);
    for (;;) {
      cv_.wait(lk, [&] { return quit_ || !queue_.empty(); });
      // Quitting goes before delivery, so closing waits for at most the callback now running.
      if (quit_) return;
      std::vector<uint8_t> msg = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so idle cannot see an empty queue before the message
      // is handed over.
      busy_ = true;
      // The callback runs unlocked, so it may inject further messages without blocking on this
      // input's mutex.
      lk.unlock();
      if (!msg.empty()) cb_(msg.data(), msg.size());
      lk.lock();
      busy_ = false;
      // Signalled without Shared::m, as taking it while holding m_ would reverse the lock order. A
      // waiter can miss this signal, which is why waitDelivered wakes by itself as well.
      s_->cv.notify_all();
    }
  }
  std::shared_ptr<Shared> s_;
  int port_;
  InputCallback cb_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::vector<uint8_t>> queue_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

class FakeBackend::Output : public OutputPort {
 public:
  Output(std::shared_ptr<Shared> s, int port) : s_(std::move(s)), port_(port) {}
  ~Output() override {
    std::lock_guard lk(s_->m);
    --s_->openOutputs;
  }
  int send(const uint8_t* bytes, size_t count) override {
    // The same length limits as the ALSA output, so callers meet the same refusals.
    if (!bytes || count == 0 || count > 3) return -1;
    std::lock_guard lk(s_->m);
    if (s_->broken) return -1;
    s_->sent[port_].emplace_back(bytes, bytes + count);
    return 0;
  }

 private:
  std::shared_ptr<Shared> s_;
  int port_;
};

FakeBackend::FakeBackend(std::vector<std::string> inputs, std::vector<std::string> outputs)
    : s_(std::make_shared<Shared>()) {
  s_->inputs = std::move(inputs);
  s_->outputs = std::move(outputs);
}

FakeBackend::~FakeBackend() = default;

int FakeBackend::inputNames(std::vector<std::string>* names, std::string* why) {
  std::lock_guard lk(s_->m);
  if (s_->broken) {
    if (why) *why = kUnreachable;
    return -1;
  }
  if (names) *names = s_->inputs;
  return static_cast<int>(s_->inputs.size());
}

int FakeBackend::outputNames(std::vector<std::string>* names, std::string* why) {
  std::lock_guard lk(s_->m);
  if (s_->broken) {
    if (why) *why = kUnreachable;
    return -1;
  }
  if (names) *names = s_->outputs;
  return static_cast<int>(s_->outputs.size());
}

std::unique_ptr<InputPort> FakeBackend::openInput(int port, InputCallback callback, std::string* why) {
  {
    // The lock ends with this block because Input's constructor takes the same mutex, which is not
    // recursive.
    std::lock_guard lk(s_->m);
    if (s_->broken || !callback || port < 0 || static_cast<size_t>(port) >= s_->inputs.size()) {
      if (why) *why = s_->broken ? kUnreachable : "no MIDI input " + std::to_string(port);
      return nullptr;
    }
  }
  return std::make_unique<Input>(s_, port, std::move(callback));
}

std::unique_ptr<OutputPort> FakeBackend::openOutput(int port, std::string* why) {
  std::lock_guard lk(s_->m);
  if (s_->broken || port < 0 || static_cast<size_t>(port) >= s_->outputs.size()) {
    if (why) *why = s_->broken ? kUnreachable : "no MIDI output " + std::to_string(port);
    return nullptr;
  }
  // Counted here and taken back in Output's destructor. Output's constructor takes no lock, so the
  // mutex can stay held.
  ++s_->openOutputs;
  return std::make_unique<Output>(s_, port);
}

bool FakeBackend::inject(int port, std::vector<uint8_t> bytes) {
  std::lock_guard lk(s_->m);
  bool any = false;
  // Two inputs opened on port 0 both get a copy of a message for port 0.
  for (Input* in : s_->open)
    if (in->port() == port) {
      in->push(bytes);
      any = true;
    }
  return any;
}

bool FakeBackend::waitDelivered(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lk(s_->m);
  for (;;) {
    bool idle = true;
    for (Input* in : s_->open) idle = idle && in->idle();
    if (idle) return true;
    // Tested after the idle check, so even a timeout of 0 looks once. With no input open the
    // result is true at once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Releases the mutex while waiting, so inputs can open and close, and looks again after 5 ms
    // even without a signal.
    s_->cv.wait_for(lk, std::chrono::milliseconds(5));
  }
}

std::vector<std::vector<uint8_t>> FakeBackend::sent(int port) const {
  std::lock_guard lk(s_->m);
  auto it = s_->sent.find(port);
  return it == s_->sent.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

int FakeBackend::openInputCount() const {
  std::lock_guard lk(s_->m);
  return static_cast<int>(s_->open.size());
}

int FakeBackend::openOutputCount() const {
  std::lock_guard lk(s_->m);
  return s_->openOutputs;
}

void FakeBackend::setBroken(bool broken) {
  std::lock_guard lk(s_->m);
  s_->broken = broken;
}

}  // namespace plat::midi
