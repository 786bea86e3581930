#pragma once
// The program's own dark look for a test, as its start installs it: the application theme and
// the dark controls' hook-up on both sides. And the colour of a widget's pixels as it paints them.
#include <QImage>
#include <QWidget>

#include "app/common/visualstyles.h"
#include "app/widgets/listviewhooks.h"

namespace themetest {

struct ProgramTheme {
  ProgramTheme() {
    zel::app::VisualStyles::installApplicationTheme();
    zel::app::VisualStyles::setDarkControlHooks({widgets::setDarkModeFor, widgets::subclassOptionFor});
    widgets::installDarkControlHooks();
  }
  ~ProgramTheme() { zel::app::VisualStyles::setDarkControlHooks({}); }
};

// 0xRRGGBB of the pixel at `at` (in `w`'s coordinates) of the widget as painted.
inline unsigned pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixel(at) & 0xFFFFFFu; }
// The same for a point of a child, in the child's coordinates, as its parent `top` paints it.
inline unsigned pixel(QWidget* top, QWidget* child, QPoint at) { return pixel(top, child->mapTo(top, at)); }

}  // namespace themetest
