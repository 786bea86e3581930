#pragma once
// Files dropped on a deck from the desktop, kept under a drop handle from the drop until the main
// window's message handling has read them and finished the drop (ZM_FILES_DROPPED).
#include <QStringList>
#include <cstdint>

namespace zel::app::droptable {

// Keeps the paths; the handle (never 0) names them in ZM_FILES_DROPPED.
intptr_t add(const QStringList& paths);
// The index-th path of the drop into `buffer` (`units` characters and a NUL): 0, or -1 with an
// empty buffer for an unknown drop, an index beyond its paths or a path that does not fit.
int32_t getFile(intptr_t drop, int32_t index, char16_t* buffer, int32_t units);
// Forgets the drop.
void finish(intptr_t drop);
// Drops not finished yet.
int32_t pending();
// Gives the main window's drop handling these functions where the engine has none yet.
void install();

}  // namespace zel::app::droptable
