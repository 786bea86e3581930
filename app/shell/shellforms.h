#pragma once
// The shell's own forms that the main window makes through formFactories(): the separate search
// window and the main layout dialog. Called once before the main window is made.
namespace zel::app {

void registerShellForms();

}  // namespace zel::app
