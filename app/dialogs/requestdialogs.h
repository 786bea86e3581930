#pragma once
// Puts the request service panel in the main window's hands: its start-up loads it hidden
// through formFactories().requestService. Called once before the main window loads.
namespace zel::app {

void installRequestDialogs();

}  // namespace zel::app
