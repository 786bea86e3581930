/*
 * Starts the desktop's opener as a child process and polls it for the length of the wait. An end
 * seen in that time decides between true and a reason in words. A child that outlives the wait
 * counts as success and goes to a detached thread that collects it.
 */
#include "platform/shell/openurl.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace plat {

bool openUrl(const std::string& url, std::chrono::milliseconds wait, std::string* why) {
  auto failed = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  // An address that begins with "-" would be taken as an option.
  if (url.empty() || url[0] == '-') return failed("the address is not one that can be opened");
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // The error number is the return value here, not errno, so r is what gets compared and put into
  // words.
  int r = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  const char* missing = "xdg-open (of xdg-utils), which opens pages in the web browser, is not installed";
  if (r == ENOENT) return failed(missing);
  if (r != 0) return failed("xdg-open could not be started: " + std::string(std::strerror(r)));
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      // xdg-open's own codes: 3 a tool it needs is missing, 4 the opener failed.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return failed("xdg-open found no program here to open it with");
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return failed(missing);
      // A child ended by a signal has no exit code, so it is shown the way shells do: signal 9
      // gives 137.
      return failed("xdg-open could not open it (exit " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")");
    }
    if (w < 0 && errno != EINTR) return failed("xdg-open could not be waited for");
    // Tested after the poll, so a wait of zero still looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: it started; its end is collected in the background.
  std::thread([pid] {
    int status = 0;
    // Blocks until the child ends; uncollected, it would stay a zombie while this program runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace plat
