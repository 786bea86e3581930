#pragma once
// The check aid's other half: commands a script writes to a named pipe, one a line, for a program
// that runs without a display (the offscreen platform takes no outside input) or that must not
// rewrite its map while it is being measured.
//   map FILE   writes the map of what the program shows (see uimap.h) to FILE, once
//   key KEYS   presses and releases KEYS ("ctrl+1", "Return", "alt+shift+F5") in the focused
//              widget, else in the active window, else in the first shown window
// The pipe is read when a line arrives; nothing polls it.
#include <QString>

namespace widgets {

// Opens the pipe at `path` (made by the script) and carries out its commands until the end.
// False when it cannot be opened.
bool startUiInput(const QString& path);
// Carries out one command line; false when it is not understood.
bool runUiCommand(const QString& line);

}  // namespace widgets
