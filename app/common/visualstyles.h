#pragma once
// The dark look of the program's windows: one dark palette and the Fusion style for the whole
// application, frames bordered in grey, and the per-window contract (themed on load, theme taken
// off on unload) for windows with colours of their own.
#include <functional>

class QWidget;

namespace zel::app::VisualStyles {

constexpr unsigned kBackColor = 0x404040;
constexpr unsigned kForeColor = 0xFFFFFF;
constexpr unsigned kFrameBorderColor = 0x808080;

// Once at start-up, after the application object exists: the Fusion style, the dark palette for
// every window and the grey frame borders.
void installApplicationTheme();

// Themes a window and every control on it (controls inside a user control are left to it).
void ApplyFormTheme(QWidget* form);
// Themes one control; user controls call it for the controls inside them.
void ApplyControlTheme(QWidget* control);
// Takes the theme's per-control state off again; the colours stay.
void RemoveFormTheme(QWidget* form);

// A user control themes its own inside: ApplyFormTheme then stops at it.
void markUserControl(QWidget* w);

// The dark controls' hook-up: the dark window scheme of a window (title bar hint and the like) and
// the painting of standard option and check boxes' captions. Empty members do nothing.
struct DarkControlHooks {
  std::function<void(QWidget*)> setDarkMode;
  std::function<void(QWidget*)> subclassOption;
};
void setDarkControlHooks(DarkControlHooks hooks);
const DarkControlHooks& darkControlHooks();

}  // namespace zel::app::VisualStyles
