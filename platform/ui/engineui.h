#pragma once
// The program's side of the engine's widget services: the dark message box, the dark colour
// dialog and window geometry, installed with zelSetUiServices, and the deck area's scroll hooks.
// Call after the application object and its UI queue exist.
#include <functional>

#include "engine/zel_ui.h"
#include "platform/ui/darktaskdialog.h"

namespace plat::ui {

void installEngineUiServices();
// What runs when another copy of the program asks this one to come to the front.
void setBringToFront(std::function<void()> fn);

// The services' own functions, for tests.
int32_t showMessageBox(const ZelMessageBoxRequest* request, int32_t* checked);
int32_t pickColor(ZelWindow owner, uint32_t* colour, uint32_t customColours[16]);
TaskDialogContent contentFromRequest(const ZelMessageBoxRequest& r);

}  // namespace plat::ui
