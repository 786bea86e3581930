/*
 * Fills three slots of formFactories() with lambdas that pass the owner on to each dialog's
 * showFor; nothing is shown until a slot is called.
 */
#include "app/dialogs/singerdialogs.h"

#include "app/dialogs/frmfixpaths.h"
#include "app/dialogs/frmlistsingers.h"
#include "app/dialogs/frmsingerprop.h"
#include "app/shell/panels.h"

namespace zel::app {

void installSingerDialogs() {
  FormFactories& f = formFactories();
  f.singerProperties = [](QWidget* owner) { frmSingerProp::showFor(owner); };
  f.listSingers = [](QWidget* owner) { frmListSingers::showFor(owner); };
  f.fixPaths = [](QWidget* owner) { frmFixPaths::showFor(owner); };
}

}  // namespace zel::app
