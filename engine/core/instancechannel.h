#pragma once
// The one running copy of the program per user. The first copy listens on a local socket that
// only this user can reach ($XDG_RUNTIME_DIR, else a private folder under /tmp); a later copy
// connects and asks it to come to the front. Processes are never looked up or signalled by name.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zel {

class InstanceChannel {
 public:
  enum class Claim { First, AnotherRuns, Failed };

  explicit InstanceChannel(std::string socketPath);
  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // The channel of this process, at the user's default path.
  static InstanceChannel& global();
  static std::string defaultSocketPath();

  // Becomes the listening copy unless another copy answers on the socket. `onActivate` runs on
  // the listening thread for every request of a later copy.
  Claim claim(std::function<void()> onActivate);
  // Asks the listening copy (of this user) to come to the front; false when none answered.
  bool activateOther();
  void stop();

  const std::string& path() const { return path_; }
  static constexpr const char* kRequest = "activate\n";

 private:
  void serve();
  std::string path_;
  std::mutex m_;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  std::thread thread_;
  std::function<void()> onActivate_;
};

}  // namespace zel
