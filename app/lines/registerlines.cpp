#include "app/lines/registerlines.h"

#include "app/lines/ctlline.h"
#include "app/lines/droptable.h"
#include "app/lines/linemenus.h"
#include "app/shell/panels.h"

namespace zel::app {

void registerDeckLines() {
  formFactories().deck = [](QWidget* strip, int32_t index) -> DeckLine* {
    auto* d = new ctlLine(strip);
    d->number = index;
    return d;
  };
  droptable::install();
  installDeckMenus();
}

}  // namespace zel::app
