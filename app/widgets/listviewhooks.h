#pragma once
// The program's side of the engine-painted list views, the plain-text boxes, the dark controls
// and drag and drop: the hook tables the engine calls (zelSetListViewHooks, zelSetTextBoxHooks,
// zelSetDarkControlHooks, zelSetDropHooks). Widgets are named to the engine by their handles
// (windowOf). Call after the application object exists; installEngineUiServices does.
#include "engine/zel_listview.h"

class QWidget;

namespace widgets {

void installListViewHooks();
void installTextBoxHooks();
void installDarkControlHooks();
void installDropHooks();

// The dark theme's hook-up for the program's forms: zelSetDarkMode and zelSubclassOption on the
// widget's handle.
void setDarkModeFor(QWidget* w);
void subclassOptionFor(QWidget* w);

}  // namespace widgets
