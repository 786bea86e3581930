/*
 * Answers the engine's list view calls by turning each window handle back into its widget and
 * acting on that EngineListView. installListViewHooks hands these functions over as one table. A
 * handle that names no list view changes nothing, though parentOf and repaint take other widgets
 * too.
 */
#include "app/widgets/listviewhooks.h"

#include <QWidget>

#include "app/widgets/enginelistview.h"
#include "app/widgets/widgetwindows.h"

namespace widgets {

namespace {

EngineListView* listView(ZelWindow w) { return qobject_cast<EngineListView*>(widgetFor(w)); }

// 0 stands for an unknown handle as well as for a widget without a parent.
ZelWindow parentOf(ZelWindow window) {
  QWidget* w = widgetFor(window);
  return w && w->parentWidget() ? windowOf(w->parentWidget()) : 0;
}

int32_t paintByEngine(ZelWindow w, int32_t on) {
  EngineListView* v = listView(w);
  if (!v) return -1;
  v->setEnginePainting(on != 0);
  return 0;
}

void lockColumns(ZelWindow w, int32_t locked) {
  if (EngineListView* v = listView(w)) v->setColumnsLocked(locked != 0);
}

int32_t setColumnText(ZelWindow w, int32_t column, const char* text) {
  EngineListView* v = listView(w);
  if (!v) return -1;
  v->cells()->setColumnText(column, QString::fromUtf8(text ? text : ""));
  return 0;
}

void repaint(ZelWindow w) {
  if (EngineListView* v = listView(w)) {
    // Rows and header paint in viewports of their own, so updating the view alone would redraw
    // neither.
    v->viewport()->update();
    v->header()->viewport()->update();
  } else if (QWidget* other = widgetFor(w)) {
    other->update();
  }
}

void setRedraw(ZelWindow w, int32_t on) {
  EngineListView* v = listView(w);
  if (!v) return;
  v->setUpdatesEnabled(on != 0);
  // Repaints asked for while updates were off are dropped, so everything is redrawn once.
  if (on) repaint(w);
}

void deleteAllRows(ZelWindow w) {
  if (EngineListView* v = listView(w)) v->cells()->clear();
}

}  // namespace

void installListViewHooks() {
  ZelListViewHooks h{};
  h.parentOf = &parentOf;
  h.paintByEngine = &paintByEngine;
  h.lockColumns = &lockColumns;
  h.setColumnText = &setColumnText;
  h.repaint = &repaint;
  h.setRedraw = &setRedraw;
  h.deleteAllRows = &deleteAllRows;
  zelSetListViewHooks(&h);
}

void setDarkModeFor(QWidget* w) {
  if (w) zelSetDarkMode(windowOf(w));
}

void subclassOptionFor(QWidget* w) {
  if (w) zelSubclassOption(windowOf(w));
}

}  // namespace widgets
