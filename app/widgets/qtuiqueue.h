#pragma once
// The UI thread's queue on the Qt event loop: engine events posted from any thread run on the
// thread of the application object, in the order they were posted.
#include <functional>

namespace widgets {
// Installs the queue for the running QCoreApplication; call once after it is made.
void installQtUiQueue();
// Runs `fn` on the UI thread after what was posted before it, from any thread: through the
// installed UI queue (whose hand-over the thread checker sees), through Qt's own posting to the
// application object when none is installed.
void postToUiThread(std::function<void()> fn);
}  // namespace widgets
