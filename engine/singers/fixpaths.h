#pragma once
// The path repair: a thread that walks the saved songs of one singer or of all, looks for each
// song that is missing (or has no known length) where the path rule puts it (pathrelocator.h),
// and optionally reports and removes the songs it finds nowhere.
//
// The thread works on a copy of each singer's songs and applies what it found under the store's
// lock, so the UI thread may go on changing the store meanwhile. Its progress reaches the
// request's window as queued ZM_FIXPATHS_PROGRESS events; it never waits for the UI thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/zel_lists.h"

namespace zel {

class FixPaths {
 public:
  static FixPaths& global();

  static constexpr const char* kReportName = "Zel Invalid Singer Files.txt";
  static constexpr int kTickEvery = 20;
  // How long sngFixPathsCancel waits for the thread; after that the request is let go (the
  // thread writes it no more) and the thread ends on its own.
  static constexpr std::chrono::milliseconds kCancelBound{3000};

  int32_t start(FixPathsRequest* request);
  int32_t cancel();
  bool running() const { return running_.load(); }
  bool cancelRequested() const { return cancelled(); }

  // Tests: the roots to look below (else the mounted file systems), where the report goes
  // (else the documents folder), something run before each song is looked at (a file system
  // that hangs), and a shorter wait for the cancel.
  void setRootsForTesting(std::function<std::vector<std::u16string>()> roots);
  void setReportFolderForTesting(std::string folder);
  void setBeforeSongForTesting(std::function<void()> f);
  void setCancelBoundForTesting(std::chrono::milliseconds bound);
  // Waits for a finished thread and joins it (tests).
  bool joinForTesting(std::chrono::milliseconds timeout);

 private:
  FixPaths() = default;
  void FixSingerPathsThread(ZelWindow window, int32_t singer, bool reportAndRemove);
  void publish(int32_t FixPathsRequest::*field, int32_t value);
  bool cancelled() const { return cancel_.load() == 1; }
  std::vector<std::u16string> roots();
  std::string reportFolder();

  std::mutex startM_;  // one start or cancel at a time
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> cancel_{0};  // 0 idle, 1 cancel asked, 2 finished
  std::mutex doneM_;
  std::condition_variable doneCv_;

  std::mutex requestM_;  // the thread writes the request only while it holds it
  FixPathsRequest* request_ = nullptr;

  std::mutex testM_;
  std::function<std::vector<std::u16string>()> testRoots_;
  std::string testReportFolder_;
  std::function<void()> beforeSong_;
  std::chrono::milliseconds cancelBound_ = kCancelBound;
};

}  // namespace zel
