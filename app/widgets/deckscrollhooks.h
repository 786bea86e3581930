#pragma once
// The program's side of the deck area's scroll controls: the hooks the engine installs on the
// scroll bar (and its parent) and on the two caption boxes through zelSetHScrollProc and
// zelSetSBProc. The widgets are named to the engine by their handles (windowOf).
#include <cstdint>

#include "engine/zel_displays.h"

namespace widgets {

// Hands the hooks to the engine (zelSetScrollHooks). Call after the application object exists.
void installDeckScrollHooks();

// The hooks' functions, for tests.
int32_t hookScrollBar(ZelWindow scrollBar, uint32_t trough);
int32_t hookCaptionBox(ZelWindow box);
void repaintWindow(ZelWindow window);

}  // namespace widgets
