/*
 * Lets the copies of the program that one user starts find each other through a Unix domain
 * socket. claim() binds the socket path under a file lock and starts a thread that runs serve(),
 * which takes one connection at a time and calls the callback when the request text matches.
 * activateOther() is the client's side: it connects, sends the request and waits for the listener
 * to close. stop() wakes the thread through a pipe, joins it and removes the socket.
 */
#include "engine/core/instancechannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/fileio.h"

namespace zel {

namespace {

constexpr int kReplyWaitMs = 2000;

// The path must leave room for its closing zero, which the memset supplies: sun_path holds 108
// bytes on Linux, so 107 characters fit and 108 are refused.
bool fillAddress(const std::string& path, sockaddr_un& a) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size());
  return true;
}

// A folder of ours that nobody else can enter: made 0700 when missing; refused when another user
// owns it or others can write into it.
bool privateFolder(const std::string& dir) {
  if (!plat::makeDirectories(dir, 0700)) return false;
  struct stat st{};
  // lstat, not stat: a symbolic link in the folder's place is refused instead of followed.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // A folder of ours with looser rights is tightened, not refused: 0755 & 0077 leaves 0055, so it
  // becomes 0700.
  if (st.st_mode & 0077) return ::chmod(dir.c_str(), 0700) == 0;
  return true;
}

bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Returns a connected descriptor that the caller must close, or -1 when nobody answers or the
// other end runs as another user.
int connectTo(const std::string& path) {
  sockaddr_un a;
  if (!fillAddress(path, a)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !peerIsUs(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

InstanceChannel::InstanceChannel(std::string socketPath) : path_(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() { stop(); }

InstanceChannel& InstanceChannel::global() {
  static InstanceChannel* c = new InstanceChannel(defaultSocketPath());  // lives with the process
  return *c;
}

std::string InstanceChannel::defaultSocketPath() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  // An empty or relative XDG_RUNTIME_DIR counts as unset. The user id in the fallback name keeps
  // users apart in the shared /tmp.
  std::string dir = (run && *run == '/') ? std::string(run) + "/quintaro-studio-9"
                                         : "/tmp/quintaro-studio-9-" + std::to_string(::getuid());
  return dir + "/instance.sock";
}

InstanceChannel::Claim InstanceChannel::claim(std::function<void()> onActivate) {
  std::lock_guard<std::mutex> lk(m_);
  // A repeated claim in the listening process is again First; the callback of the first call
  // stays.
  if (listenFd_ >= 0) return Claim::First;
  if (!privateFolder(plat::parentPath(path_))) return Claim::Failed;
  sockaddr_un a;
  if (!fillAddress(path_, a)) return Claim::Failed;
  // Two copies starting together: the lock makes one bind and listen before the other looks.
  int lockFd = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return Claim::Failed;
  struct LockHolder {
    int fd;
    ~LockHolder() { ::close(fd); }  // closing releases the lock
  } holder{lockFd};
  while (::flock(lockFd, LOCK_EX) != 0)
    if (errno != EINTR) return Claim::Failed;
  // The first attempt may meet a leftover socket and remove it; the second then binds. If the path
  // is taken once more, the claim fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Claim::Failed;
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      ::chmod(path_.c_str(), 0600);
      if (::listen(fd, 8) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(path_.c_str());
        return Claim::Failed;
      }
      // The members are set before the thread starts, so serve() can read them without the lock.
      listenFd_ = fd;
      onActivate_ = std::move(onActivate);
      thread_ = std::thread([this] { serve(); });
      return Claim::First;
    }
    int err = errno;
    ::close(fd);
    if (err != EADDRINUSE) return Claim::Failed;
    // Someone answers there: another copy runs. Nobody answers: a copy that died left the socket.
    int other = connectTo(path_);
    // This probe sends nothing, so the listener reads an empty request and does not call its
    // callback.
    if (other >= 0) {
      ::close(other);
      return Claim::AnotherRuns;
    }
    // Only a socket of this user is removed; anything else at the path stays and the claim fails.
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
      ::unlink(path_.c_str());
    else
      return Claim::Failed;
  }
  return Claim::Failed;
}

bool InstanceChannel::activateOther() {
  int fd = connectTo(path_);
  if (fd < 0) return false;
  size_t n = std::strlen(kRequest);
  // MSG_NOSIGNAL turns a listener that has just gone into a failed send instead of a SIGPIPE that
  // would end the process.
  bool ok = ::send(fd, kRequest, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
  if (ok) {
    // Wait for the listener to take the request (it closes), so the caller may exit at once.
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, kReplyWaitMs);
  }
  ::close(fd);
  return ok;
}

// The callback runs on this thread, so a slow one delays the next request, and it must not call
// stop(), which joins this thread.
void InstanceChannel::serve() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the listening socket, so a stop wins over a connection that is already
    // waiting.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    char buf[32] = {};
    size_t got = 0;
    // A short request with a deadline: a peer that sends nothing cannot hold the channel.
    while (got < sizeof buf - 1) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, kReplyWaitMs) <= 0) break;
      ssize_t n = ::recv(c, buf + got, sizeof buf - 1 - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(buf, '\n', got)) break;
    }
    bool known = peerIsUs(c) && std::string_view(buf, got) == kRequest;
    ::close(c);
    if (known && onActivate_) onActivate_();  // anything else is ignored
  }
}

void InstanceChannel::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (listenFd_ < 0) return;
    char x = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_[1], &x, 1);
    t = std::move(thread_);
  }
  // Joined without the lock and before the descriptors are closed: serve() polls them until it
  // returns, and a closed number could be reused for something else.
  if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lk(m_);
  ::close(listenFd_);
  ::close(wakeFd_[0]);
  ::close(wakeFd_[1]);
  // With -1 a second stop() returns at once and claim() can start over.
  listenFd_ = wakeFd_[0] = wakeFd_[1] = -1;
  ::unlink(path_.c_str());
}

}  // namespace zel
