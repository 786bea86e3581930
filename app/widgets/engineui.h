#pragma once
// The program's side of the engine's widget services: the dark message box, the dark colour
// dialog and window geometry, installed with zelSetUiServices, the deck area's scroll hooks, and
// the hooks of the engine-painted lists, the text boxes, the dark controls and drag and drop.
// Call after the application object and its UI queue exist. Also keeps the engine's monitor count.
#include <functional>

#include "engine/zel_ui.h"
#include "app/widgets/darktaskdialog.h"

namespace widgets {

void installEngineUiServices();
// What runs when another copy of the program asks this one to come to the front.
void setBringToFront(std::function<void()> fn);

// The services' own functions, for tests.
int32_t showMessageBox(const ZelMessageBoxRequest* request, int32_t* checked);
int32_t pickColor(ZelWindow owner, uint32_t* colour, uint32_t customColours[16]);
TaskDialogContent contentFromRequest(const ZelMessageBoxRequest& r);
// A surface widget in `parent` (the camera preview's child) and its end.
ZelDC createSurfaceChild(ZelWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t id, const char* name);
void destroySurfaceChild(ZelDC child);

}  // namespace widgets
