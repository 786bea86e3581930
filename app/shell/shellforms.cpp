/*
 * Fills two entries of the shared form factories; the search window is returned to the caller,
 * while the layout dialog runs modally and is gone afterwards.
 */
#include "app/shell/shellforms.h"

#include "app/shell/frmmainlayout.h"
#include "app/shell/frmnewsearch.h"
#include "app/shell/panels.h"

namespace zel::app {

void registerShellForms() {
  FormFactories& f = formFactories();
  f.separateSearch = [](QWidget* owner) -> SeparateWindow* { return new frmNewSearch(owner); };
  f.showLayoutDialog = [](QWidget* owner) {
    frmMainLayout dialog(owner);
    dialog.exec();
  };
}

}  // namespace zel::app
