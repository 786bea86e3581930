#pragma once
// The program's wiring: every factory, seam and hook that the forms call, set the way the running
// program sets them. main runs these; the wiring test runs the same and checks that nothing a
// control calls is left empty.
namespace zel::app {

class frmMain;

// The dark look's hooks and the UI thread's services the engine uses (its queue, its message
// boxes and windows): before the first window shows.
void wireUiServices();
// The forms' factories and seams: before the main window is made.
void wireForms();
// The main window's own dialogs (the wizard, the crash protection, the import) and what comes to
// the front when another copy starts.
void wireMainWindow(frmMain& main);

}  // namespace zel::app
