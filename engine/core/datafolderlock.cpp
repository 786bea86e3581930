/*
 * Keeps a list of the folders this process has locked, each with the open descriptor that carries
 * its lock. A take first looks in the list, then tries the lock file with growing pauses until it
 * succeeds, fails or runs out of time, and on success adds the folder. acquireM_ lets one thread
 * at a time go through the tries, while m_ guards the list and the write wait for short moments
 * only.
 */
#include "engine/core/datafolderlock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "engine/core/storefailure.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Only trailing slashes are dropped, "/data//" to "/data"; other spellings of a folder, such as
// through a link, count as different.
std::string canonical(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

}  // namespace

DataFolderLock& DataFolderLock::global() {
  static DataFolderLock* l = new DataFolderLock;  // held until the process ends
  return *l;
}

bool DataFolderLock::held(const std::string& folder) const {
  std::lock_guard<std::mutex> lk(m_);
  std::string f = canonical(folder);
  return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.folder == f; });
}

// fd goes in and out: opened on the first try, used again on later ones, and left open when the
// lock cannot be had, for the caller to close.
bool DataFolderLock::tryTake(const std::string& folder, int& fd, Result& why) {
  if (fd < 0) {
    fd = ::open(plat::joinPath(folder, kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                0600);
    if (fd < 0) {
      why = Result::CannotWrite;
      return false;
    }
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    why = errno == EWOULDBLOCK ? Result::InUse : Result::CannotWrite;
    return false;
  }
  return true;
}

DataFolderLock::Result DataFolderLock::acquire(const std::string& folderIn,
                                               std::chrono::milliseconds wait) {
  const std::string folder = canonical(folderIn);
  if (folder.empty()) return Result::CannotWrite;
  if (held(folder)) return Result::Held;
  // One take at a time in this process: a second descriptor of ours would find the lock taken by
  // the first and wait for itself.
  std::lock_guard<std::mutex> taking(acquireM_);
  // Looked up again because another thread may have taken the lock while this one waited for
  // acquireM_.
  if (held(folder)) return Result::Held;
  int fd = -1;
  Result why = Result::InUse;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (tryTake(folder, fd, why)) break;
    if (why == Result::CannotWrite || std::chrono::steady_clock::now() >= deadline) {
      // Kept across the close, which may change errno, because acquireNoted builds its message
      // from it.
      int err = errno;
      if (fd >= 0) ::close(fd);
      errno = err;
      return why;
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 2, 4, 8, 16, 32 and then 50 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  std::lock_guard<std::mutex> lk(m_);
  held_.push_back(Held{folder, fd});
  return Result::Held;
}

DataFolderLock::Result DataFolderLock::acquireNoted(const std::string& folder,
                                                    std::chrono::milliseconds wait) {
  Result r = acquire(folder, wait);
  if (r == Result::InUse) {
    noteStoreFailure(kInUse);
  } else if (r == Result::CannotWrite) {
    int err = errno;
    noteStoreFailure(plat::utf8ToUtf16("the data folder " + folder + " cannot be written: " +
                                       std::strerror(err)));
  }
  return r;
}

bool DataFolderLock::requireForWriting(const std::string& folder) {
  if (held(folder)) return true;
  std::chrono::milliseconds wait;
  {
    // In a block of its own because acquire locks m_ too, and one thread must not lock a
    // std::mutex twice.
    std::lock_guard<std::mutex> lk(m_);
    wait = writeWait_;
  }
  if (acquireNoted(folder, wait) == Result::Held) return true;
  StoreFailureText(plat::utf8ToUtf16(lastStoreFailure()));
  return false;
}

void DataFolderLock::closeDescriptor(int fd) {
  if (fd >= 0) ::close(fd);  // closing lets go of the lock
}

void DataFolderLock::releaseAll() {
  std::lock_guard<std::mutex> lk(m_);
  for (const Held& h : held_) ::close(h.fd);
  held_.clear();
  writeWait_ = kWriteWait;
}

void DataFolderLock::setWriteWaitForTesting(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lk(m_);
  writeWait_ = wait;
}

}  // namespace zel
