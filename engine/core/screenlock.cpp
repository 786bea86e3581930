#include "engine/core/screenlock.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/options.h"

extern char** environ;

namespace zel {

namespace {

// "loginctl lock-session" asks the login manager to lock this session; the desktop's screen
// locker answers. Run with an argument vector, never through a shell.
bool lockThroughLoginManager() {
  char a0[] = "loginctl", a1[] = "lock-session";
  char* argv[] = {a0, a1, nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "loginctl", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::atomic<SessionLocker> g_locker{nullptr};

}  // namespace

void setSessionLockerForTesting(SessionLocker locker) { g_locker.store(locker); }

int32_t lockItUp() {
  if (option(&EngineOptions::ShowLockButton) == 0) return 0;
  SessionLocker l = g_locker.load();
  return (l ? l() : lockThroughLoginManager()) ? 1 : 0;
}

}  // namespace zel
