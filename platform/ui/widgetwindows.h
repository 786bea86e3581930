#pragma once
// Which widget a window handle stands for, so that services asked about a handle (the owner of a
// box, the rectangle of a window) find the widget.
#include <QWidget>

#include "platform/window/window.h"

namespace plat::ui {

// Remembers the widget for the handle until the widget is destroyed or unbound.
void bindWidget(WindowHandle h, QWidget* w);
void unbindWidget(WindowHandle h);
QWidget* widgetFor(WindowHandle h);

}  // namespace plat::ui
