#pragma once
// The check aid: a text map of what the program shows, rewritten a few times a second so that a
// script driving the program (xdotool under Xvfb) can find its controls and read their state.
//
// One tab-separated line per visible named widget: its path (its window's name and its named
// ancestors, "/"-joined, plain containers left out: "frmMain/ctlLine_0/btn_2"), its screen x, y,
// width and height, its flags (e enabled, f focus, c checked or lit) and its value (a window's
// title, the text of a label, button or line edit, a check box's state, a slider's or combo box's
// value, "rows=N" for a list). Then a line per list row in view ("PATH#N", N its model row) and
// per header section in view ("PATH/header#N", N its logical number), in the same fields: the
// place on the screen where it is drawn (clipped to its list), flags (e enabled; a row: s
// selected, c checked) and its cells' texts joined by " | " or the section's caption; and a line
// per action of an open menu ("MENU/ACTION").
//
// A control whose caption does not fit its room (textfit.h) has the flag t as well.
#include <QString>

class QWidget;

namespace widgets {

// Writes the map to `path` now and then every `intervalMs`, each time to a temporary file that is
// renamed over the map, so a reader never sees half a map. It is written whether or not anything
// changed: a fresh map tells a script that the program has come round (tools/checklib.sh settle).
void startUiMap(const QString& path, int intervalMs = 200);
void stopUiMap();
// The map as it stands.
QString uiMapText();
// A widget's path in the map.
QString uiMapPath(const QWidget* w);

}  // namespace widgets
