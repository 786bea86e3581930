#pragma once
// The program's one dark palette: white text on dark grey, grey text when disabled. The message
// box, the dark theme and every window of the program take it from here.
#include <QPalette>

namespace widgets {

// `back` is the window colour (0xRRGGBB); fields, lists and buttons stay 0x404040.
QPalette darkPalette(unsigned back = 0x404040);

}  // namespace widgets
