/*
 * Ties the menu-open flag to a menu's own show and hide signals.
 */
#include "app/lines/deckmenus.h"

#include <QMenu>

#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

void watchMenu(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [] {
    // The timer of a menu just closed must stop first, or it would clear the flag under this one.
    if (frmMain* f = frmMain::instance()) f->stopMenuIgnore();
    m::MenuOpen = 1;
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
    if (frmMain* f = frmMain::instance()) f->startMenuIgnore();
    else m::MenuOpen = 0;
  });
}

void popupMenu(QMenu* menu, QPoint globalPos) {
  if (menu) menu->popup(globalPos);
}

}  // namespace zel::app
