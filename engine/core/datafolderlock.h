#pragma once
// Whatever writes the stores of a data folder (settings, lists, singers, the song index) holds
// its lock: an advisory lock (flock) on the file "zel.lock" in it. A second copy that wants to
// write waits a bounded time for the first to let go, then fails with "the data folder is in use
// by another copy", so that neither loses what the other saved. Readers take no lock: every
// store file is replaced whole.
//
// A process holds the lock from its first write (or from an explicit take before it loads what
// it is going to change) until it ends.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zel {

class DataFolderLock {
 public:
  static DataFolderLock& global();

  static constexpr const char* kFileName = "zel.lock";
  static constexpr const char16_t* kInUse = u"the data folder is in use by another copy";
  // How long a store write waits for another copy to let go.
  static constexpr std::chrono::milliseconds kWriteWait{10000};

  enum class Result { Held, InUse, CannotWrite };
  // Takes the lock of `folder` for this process, waiting up to `wait` while another copy holds
  // it. Held at once when this process holds it already.
  Result acquire(const std::string& folder, std::chrono::milliseconds wait);
  // The same with the failure noted as the store failure (its text says why).
  Result acquireNoted(const std::string& folder, std::chrono::milliseconds wait);
  // For a store about to write into `folder`: true when the lock is held (taken now if need be,
  // with the default wait); false with the reason noted and shown in the engine's error box.
  bool requireForWriting(const std::string& folder);
  bool held(const std::string& folder) const;
  // Runs `f` while the lock of `folder` is held; when another copy holds it, or the lock was not
  // ours before, it is given back afterwards. False (and `f` not run) when it is taken.
  template <class F>
  bool whileHeldBriefly(const std::string& folder, F&& f);

  // Lets go of every lock (tests; a new start on another folder).
  void releaseAll();
  void setWriteWaitForTesting(std::chrono::milliseconds wait);

 private:
  DataFolderLock() = default;
  struct Held {
    std::string folder;
    int fd;
  };
  bool tryTake(const std::string& folder, int& fd, Result& why);
  static void closeDescriptor(int fd);

  std::mutex acquireM_;  // held while a take waits, before m_
  mutable std::mutex m_;
  std::vector<Held> held_;
  std::chrono::milliseconds writeWait_ = kWriteWait;
};

template <class F>
bool DataFolderLock::whileHeldBriefly(const std::string& folder, F&& f) {
  if (held(folder)) {
    f();
    return true;
  }
  // A descriptor of its own, never one a store write could find and keep using.
  std::lock_guard<std::mutex> taking(acquireM_);
  int fd = -1;
  Result why;
  if (!tryTake(folder, fd, why)) {
    closeDescriptor(fd);
    return false;
  }
  f();
  closeDescriptor(fd);
  return true;
}

}  // namespace zel
