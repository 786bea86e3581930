#pragma once
// The program's one dark palette: white text on dark grey, grey text when disabled. The message
// box, the dark theme and every window of the program take it from here.
#include <QPalette>

class QWidget;

namespace widgets {

// `back` is the window colour (0xRRGGBB); fields, lists and buttons stay 0x404040.
QPalette darkPalette(unsigned back = 0x404040);

// Gives the widget `dark`'s colours in every role and state it was not given a colour of its
// own: theming a window again, or a control with colours of its own, keeps those colours.
void darkenUnsetColours(QWidget* w, const QPalette& dark);

}  // namespace widgets
