#pragma once

namespace zel::app {

// Makes the main window's playlist player this one, and lets decks with trigger mode 2 start it.
void registerPlaylistPlayer();

}  // namespace zel::app
