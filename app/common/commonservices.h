#pragma once
// What the common dialogs use of the application shell: opening an address, keeping a window on
// its screen, the settings. The shell installs its own functions at start-up; until it does (and
// in the developer tools), the defaults below do the same work.
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace zel::app {

struct CommonShellServices {
  std::function<void(const QString& address)> shellOpen;  // the desktop's "open" for a file or address
  std::function<void(QWidget* form)> keepFormOnScreen;    // into the work area of its nearest screen
};
// Empty members put the defaults back.
void setCommonShellServices(CommonShellServices services);
const CommonShellServices& commonShellServices();

void ShellOpen(const QString& address);
void KeepFormOnScreen(QWidget* form);

// Where a rectangle's top-left goes so that it lies inside the work area: pushed back from the
// right and bottom edges first, then from the left and top (a window larger than the area keeps
// its top-left corner inside).
QPoint keepRectInArea(const QRect& r, const QRect& workArea);

// A text of the settings store's "Settings" section, or `fallback` when it is missing.
QString settingText(const QString& key, const QString& fallback = {});

}  // namespace zel::app
