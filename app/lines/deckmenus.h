#pragma once
// The decks' pop-up menus and the program's menu-open flag: while a menu is open, and for 300 ms
// after it closed, the decks' press handlers do nothing but wake the main window.
#include <QPoint>

class QMenu;

namespace zel::app {

// Sets the menu-open flag while `menu` shows and starts the main window's 300 ms timer (which
// clears it) when it closes; without a main window the flag is cleared at once.
void watchMenu(QMenu* menu);
// Pops the menu up at the screen point without waiting for a choice.
void popupMenu(QMenu* menu, QPoint globalPos);

}  // namespace zel::app
