/*
 * Holds one process-wide set of replaceable callbacks and forwards theme calls to those that are
 * set.
 */
#include "app/shell/shellseams.h"

namespace zel::app {

namespace {
ShellSeams& seams() {
  // Built on first use, so it does not depend on the initialisation order of other files' globals.
  static ShellSeams s;
  return s;
}
}  // namespace

void setShellSeams(ShellSeams s) { seams() = std::move(s); }
const ShellSeams& shellSeams() { return seams(); }

void PreferDarkMode() {
  if (seams().preferDarkMode) seams().preferDarkMode();
}

void ApplyFormTheme(QWidget* form) {
  if (form && seams().applyFormTheme) seams().applyFormTheme(form);
}

void RemoveFormTheme(QWidget* form) {
  if (form && seams().removeFormTheme) seams().removeFormTheme(form);
}

}  // namespace zel::app
