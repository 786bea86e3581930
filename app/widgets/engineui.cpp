/*
 * Answers the engine's requests for dialogs, geometry and child surfaces with Qt widgets. Window
 * handles are turned into widgets by widgetFor, and a handle without one makes a request fail or a
 * dialog go without a parent. The message box and the colour dialog run until the user answers and
 * return values through the caller's pointers. The action for coming to the front is shared state,
 * set apart from the table of services, so it may be set before or after installing.
 */
#include "app/widgets/engineui.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QWidget>

#include "platform/gfx/surface.h"
#include "app/widgets/darkpalette.h"
#include "app/widgets/surfacewidget.h"
#include "app/widgets/deckscrollhooks.h"
#include "app/widgets/karaokeoutputwindow.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

// Kept inside the function so that it is constructed at first use, whatever the order of static
// initialisation. Empty until setBringToFront fills it, and bringToFront then does nothing.
std::function<void()>& bringToFrontFn() {
  static std::function<void()> f;
  return f;
}

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QWidget* ownerWidget(ZelWindow owner) {
  QWidget* w = owner ? widgetFor(owner) : nullptr;
  return w ? w->window() : nullptr;
}

// The right and bottom edges are exclusive: a window at x 20 that is 100 wide gives 20 and 120,
// where QRect::right() would give 119. Top-level windows include their frame, children do not. On
// failure rect is left untouched.
int32_t windowScreenRect(ZelWindow window, int32_t rect[4]) {
  QWidget* w = widgetFor(window);
  if (!w) return 0;
  QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  rect[0] = g.left();
  rect[1] = g.top();
  rect[2] = g.left() + g.width();
  rect[3] = g.top() + g.height();
  return 1;
}

int32_t cursorPos(int32_t point[2]) {
  QPoint p = QCursor::pos();
  point[0] = p.x();
  point[1] = p.y();
  return 1;
}

void bringToFront() {
  if (auto& f = bringToFrontFn()) f();
}

}  // namespace

// Returns 0 for an unknown parent or an empty size. The explicit show() is needed because a child
// added to a parent already on screen stays hidden.
ZelDC createSurfaceChild(ZelWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t id, const char* name) {
  QWidget* p = widgetFor(parent);
  if (!p || width <= 0 || height <= 0) return 0;
  auto* child = new SurfaceWidget(p);
  child->setObjectName(QStringLiteral("child%1").arg(id));
  child->setAccessibleName(text(name));
  child->setGeometry(x, y, width, height);
  child->show();
  return child->drawTarget();
}

void destroySurfaceChild(ZelDC child) {
  // Only a surface widget that this service made: its parent owns it otherwise.
  if (auto* w = qobject_cast<SurfaceWidget*>(widgetFor(child))) delete w;
}

namespace {

}  // namespace

TaskDialogContent contentFromRequest(const ZelMessageBoxRequest& r) {
  TaskDialogContent s;
  s.title = text(r.title);
  s.instruction = text(r.instruction);
  s.text = text(r.text);
  s.footer = text(r.footer);
  s.checkText = text(r.checkText);
  s.checked = r.checked != 0;
  // An icon value other than error or warning falls back to Information.
  s.icon = r.icon == kZelIconError     ? TaskDialogContent::Icon::Error
           : r.icon == kZelIconWarning ? TaskDialogContent::Icon::Warning
                                       : TaskDialogContent::Icon::Information;
  s.systemModal = r.systemModal != 0;
  // With no owner window to stay above, the box has to stay above everything; a handle that finds
  // no widget counts as no owner.
  s.stayOnTop = r.owner == 0 || ownerWidget(r.owner) == nullptr;
  // A null array yields no buttons, even if the count is positive.
  for (int i = 0; i < r.buttonCount && r.buttons; ++i)
    s.buttons.push_back({r.buttons[i].id, text(r.buttons[i].text)});
  s.defaultButton = r.defaultButton;
  s.escapeButton = r.escapeButton;
  return s;
}

// On kZelBoxFailed, checked is not written; otherwise it gets the box's final state whichever
// button answered.
int32_t showMessageBox(const ZelMessageBoxRequest* request, int32_t* checked) {
  if (!request || !qApp) return kZelBoxFailed;
  DarkTaskDialog d(contentFromRequest(*request), ownerWidget(request->owner));
  int answer = d.run();
  if (checked) *checked = d.checked() ? 1 : 0;
  return answer;
}

// Returns -1 if no dialog could be shown, 0 if it was cancelled and 1 if a colour was chosen; only
// then does *colour change. customColours must hold 16 entries.
int32_t pickColor(ZelWindow owner, uint32_t* colour, uint32_t customColours[16]) {
  if (!qApp || !colour) return -1;
  // Qt keeps custom colours for the whole process, not per dialog, so the caller's set is loaded
  // before the dialog is built.
  for (int i = 0; i < 16; ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(plat::rgbFromColorRef(customColours[i]) | 0xFF000000u));
  QColorDialog d(QColor::fromRgb(plat::rgbFromColorRef(*colour) | 0xFF000000u), ownerWidget(owner));
  d.setOption(QColorDialog::DontUseNativeDialog);  // so it takes the dark colours
  d.setWindowTitle(QStringLiteral("Color"));
  d.setPalette(darkPalette(0x202020));
  int r = d.exec();
  // Copied back before the result is checked, so custom colours edited in a cancelled dialog are
  // kept.
  for (int i = 0; i < 16; ++i)
    customColours[i] = plat::colorRefFromRgb(QColorDialog::customColor(i).rgb() & 0x00FFFFFFu);
  if (r != QDialog::Accepted) return 0;
  *colour = plat::colorRefFromRgb(d.selectedColor().rgb() & 0x00FFFFFFu);
  return 1;
}

void setBringToFront(std::function<void()> fn) { bringToFrontFn() = std::move(fn); }

void installEngineUiServices() {
  // Zeroed first, so that an entry not assigned below is null and not garbage.
  ZelUiServices s{};
  s.messageBox = showMessageBox;
  s.pickColor = pickColor;
  s.windowScreenRect = windowScreenRect;
  s.cursorPos = cursorPos;
  s.bringToFront = bringToFront;
  s.createSurfaceChild = createSurfaceChild;
  s.destroySurfaceChild = destroySurfaceChild;
  zelSetUiServices(&s);
  installDeckScrollHooks();
  // The karaoke screen's overscan applies only with more than one monitor.
  trackMonitorCount();
  installListViewHooks();
  installTextBoxHooks();
  installDarkControlHooks();
  installDropHooks();
}

}  // namespace widgets
