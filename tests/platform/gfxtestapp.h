#pragma once
// Text needs the application object; the suites run under Qt's offscreen platform.
#include <QGuiApplication>

namespace gfxtest {
inline void ensureGuiApp() {
  if (qGuiApp) return;
  static int argc = 1;
  static char name[] = "test_platform";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // kept to the end of the process
}
}  // namespace gfxtest
