#pragma once
// The UI thread's queue on the Qt event loop: engine events posted from any thread run on the
// thread of the application object, in the order they were posted.
namespace plat {
// Installs the queue for the running QCoreApplication; call once after it is made.
void installQtUiQueue();
}  // namespace plat
