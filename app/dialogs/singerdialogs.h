#pragma once
// Puts the saved singers' dialogs in the list panel's hands (formFactories()): a singer's
// properties, the singers' manager and the song path repair. Called once before the main window
// loads.
namespace zel::app {

void installSingerDialogs();

}  // namespace zel::app
