#pragma once

namespace zel::app {

// Makes the main window's playlist player this one, lets decks with trigger mode 2 start it, and
// gives it the tag editors.
void registerPlaylistPlayer();

}  // namespace zel::app
