#pragma once
// Which widget a window handle stands for, so that services asked about a handle (the owner of a
// box, the rectangle of a window) find the widget.
#include <QWidget>

#include "platform/window/window.h"

namespace widgets {

// Remembers the widget for the handle until the widget is destroyed or unbound.
void bindWidget(plat::WindowHandle h, QWidget* w);
void unbindWidget(plat::WindowHandle h);
QWidget* widgetFor(plat::WindowHandle h);
// The handle that stands for the widget in engine calls: made and bound on first use (its
// procedure answers every message with 0), dropped when the widget is destroyed.
plat::WindowHandle windowOf(QWidget* w);

}  // namespace widgets
