/*
 * Stores a lambda as the deck factory, which numbers its ctlLine before returning it, then
 * installs the deck menus.
 */
#include "app/lines/registerlines.h"

#include "app/lines/ctlline.h"
#include "app/lines/linemenus.h"
#include "app/shell/panels.h"

namespace zel::app {

void registerDeckLines() {
  formFactories().deck = [](QWidget* strip, int32_t index) -> DeckLine* {
    auto* d = new ctlLine(strip);
    d->number = index;
    return d;
  };
  installDeckMenus();
}

}  // namespace zel::app
