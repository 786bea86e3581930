#pragma once
// SIGTERM and SIGINT end the program as a close would, without its questions: the handler only
// writes a byte into a pipe, and the UI thread reads it and runs `onSignal`.
#include <functional>

class QObject;

namespace zel::app {

// Once per process; false when the pipe or the handlers could not be set up.
bool installTerminationSignals(QObject* context, std::function<void()> onSignal);

}  // namespace zel::app
