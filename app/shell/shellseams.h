#pragma once
// What the common dialogs and the dark theme (app/common) hand the shell when they load: the
// forms' theme, the application's dark mode, and the open, save and folder dialog. Until they are
// installed the forms keep the toolkit's look and the dialogs give no name.
#include <QString>
#include <functional>

class QWidget;

namespace zel::app {

struct FileDialogRequest {
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  QWidget* owner = nullptr;
  QString title;
  QString filter;      // "description|patterns|description|patterns"
  QString initialDir;  // empty: the dialog's own choice
  QString fileName;    // proposed name (save)
  QString defaultExt;  // save
  bool multiSelect = false;
};

struct ShellSeams {
  std::function<void()> preferDarkMode;            // the application's dark look, once at start
  std::function<void(QWidget*)> applyFormTheme;    // VisualStyles::ApplyFormTheme
  std::function<void(QWidget*)> removeFormTheme;   // VisualStyles::RemoveFormTheme
  // Shows the dialog; the chosen name (several joined by NUL), "" when cancelled or failed.
  std::function<QString(const FileDialogRequest&)> fileDialog;
};

void setShellSeams(ShellSeams seams);
const ShellSeams& shellSeams();

// The calls the forms make; nothing happens while the seam is empty.
void PreferDarkMode();
void ApplyFormTheme(QWidget* form);
void RemoveFormTheme(QWidget* form);

}  // namespace zel::app
