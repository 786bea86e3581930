#pragma once
// The indexer keeps the song index in step with the user's search folders. A run has two stages:
// stage 1 walks the folders and writes one row per media file from its name, folder and
// last-write time; stage 2 reads the length and tags of every row still pending. The program
// follows a run through its IndexStatus record and ZM_INDEX_STATUS messages.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/index/songindex.h"
#include "engine/zel_index.h"

namespace zel {

class Indexer {
 public:
  static Indexer& global();

  // The exports (see zel_index.h).
  int32_t openIndex();
  // Also ends the re-index of single files (see reindexSongFile) and joins its thread.
  int32_t closeIndex();
  int32_t deleteIndex(int32_t guard);
  int32_t loadDB(IndexStatus* status);
  int32_t clearIndex();
  int32_t reIndex();
  int32_t createDB(std::u16string_view text);
  int32_t stopStage2();
  // Indexes one file again (after its tags were written) when it has a row. The file is handed
  // to the indexer's own queue and this returns at once; a run in progress is never stopped for
  // it: the file waits until that run has ended. Stage 2 reads that file only.
  int32_t reindexSongFile(std::u16string_view path);
  // Waits until every queued file has been done: false when some remain after `timeout`.
  bool waitForQueuedFiles(std::chrono::milliseconds timeout);
  // The row of a path, refused while a run is active.
  std::optional<SongIndex::Row> lookup(std::u16string_view path);

  IndexStatus* status() const { return status_.load(); }
  bool busy() const { return busy_.load(); }
  // Waits until the indexer thread has finished and joins it: false when it is still running
  // after `timeout`.
  bool joinThread(std::chrono::milliseconds timeout);

  // Where the report of unreadable files goes; empty means the user's documents folder.
  void setReportFolder(std::string folder);

  // Stage 2's estimate of the seconds left from the time spent so far and the share done, in
  // hundredths of a percent.
  static int32_t estimateSecondsLeft(int64_t elapsedMs, int64_t doneShare);

  // Bounds of the waits for a run to end, as rounds of growing sleeps (1, 2, 3 ... ms).
  static constexpr int kNewRunWaitRounds = 140;
  static constexpr int kStopWaitRounds = 199;
  static constexpr int kResetWaitRounds = 139;
  static constexpr int kCommitEvery = 500;
  // How long closing the index waits for the files queued for their own re-index.
  static constexpr std::chrono::milliseconds kQueueDrainBound{3000};

  // Tests start from a fresh indexer in one process.
  void resetForTesting();

 private:
  Indexer() = default;
  // `claimed`: the caller holds the busy flag already (and the run gives it back).
  int32_t run(const std::vector<std::u16string>& folders, const std::u16string* oneFile,
              bool claimed = false);
  void FileQueueThread();
  // Ends the queue's thread after the file at hand, drops the files still waiting and joins it.
  void stopFileQueue();
  // Takes the busy flag once no run holds it, without asking a run to stop.
  bool claimBusyPatiently();
  int32_t IndexStage2(const std::u16string* oneFile);
  void ReindexThread();
  bool claimBusy();
  void releaseBusy();
  void setActive(int32_t v);
  bool stopRequested() const;
  // Waits while `keepWaiting` holds, for at most `rounds` growing sleeps; true when it ended.
  bool waitWhile(const std::function<bool()>& keepWaiting, int rounds);
  std::string reportFolder();

  std::atomic<IndexStatus*> status_{nullptr};
  std::atomic<bool> busy_{false};
  std::atomic<int64_t> runStart_{0};
  std::atomic<int32_t> noticeCount_{0};

  std::mutex m_;  // guards the state changes the waits look at
  std::condition_variable cv_;

  std::mutex threadM_;
  std::thread thread_;
  std::atomic<bool> threadActive_{false};

  std::mutex reportM_;
  std::string reportFolder_;

  // Files waiting for their own re-index, and the thread that does them.
  std::mutex queueM_;
  std::condition_variable queueCv_;
  std::deque<std::u16string> queued_;
  std::thread queueThread_;
  bool queueRunning_ = false;
  int queueWorking_ = 0;
  std::atomic<bool> queueStop_{false};
};

// For the tag writers: indexes one file again after its tags were written (when it has a row).
inline int32_t reindexSongFile(std::u16string_view path) {
  return Indexer::global().reindexSongFile(path);
}

// The folders of a folder list: lines separated by line feeds (or NULs); blank lines and
// carriage returns are dropped.
std::vector<std::u16string> splitFolderList(std::u16string_view text);

}  // namespace zel
