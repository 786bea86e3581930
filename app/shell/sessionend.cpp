/*
 * Moves termination signals out of the handler, where little is allowed, onto the thread of the Qt
 * event loop through a pipe.
 */
#include "app/shell/sessionend.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zel::app {

namespace {

int g_pipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  // write() is safe in a signal handler; a full pipe already holds a pending request.
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

bool installTerminationSignals(QObject* context, std::function<void()> onSignal) {
  // The pipe is global, so a second call is refused and the first callback stays.
  if (g_pipe[0] >= 0) return false;
  // Non-blocking ends keep the handler from stalling on a full pipe and let the draining loop stop
  // at an empty one.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [fn = std::move(onSignal)] {
    char buffer[64];
    // Signals that piled up are drained together and give one call.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    fn();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

}  // namespace zel::app
