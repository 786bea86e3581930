#pragma once
// Puts the request-app dialogs in the others' hands: the request service panel, which the main
// window's start-up loads hidden (formFactories().requestService), the guest message window and
// the review of guests' pictures. Called once before the main window loads.
namespace zel::app {

void installRequestDialogs();

}  // namespace zel::app
