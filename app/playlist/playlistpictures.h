#pragma once
// The playlist player's button pictures, drawn here at the buttons' own sizes: the two looks of
// each transport button, the channel button's three, and the TV and channel-mode buttons' four.
#include <QPixmap>
#include <QString>

namespace zel::app {

// The picture by its name ("play_off", "punch2", "tv3", ...) at w x h pixels; null for an unknown
// name. Drawn once per name and size.
QPixmap playlistPicture(const QString& name, int w, int h);

}  // namespace zel::app
