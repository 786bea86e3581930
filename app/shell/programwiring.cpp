/*
 * Connects layers that do not call each other directly, by handing them callbacks before use.
 * Widget services and form factories need no window, so those two steps can run before one exists.
 * The last step takes the main window itself and stores in it the lambdas that open its dialogs.
 */
#include "app/shell/programwiring.h"

#include "app/common/visualstyles.h"
#include "app/dialogs/requestdialogs.h"
#include "app/dialogs/singerdialogs.h"
#include "app/karaoke/karaokeseams.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/lines/registerlines.h"
#include "app/mixer/mixerforms.h"
#include "app/panel/ctlsearch.h"
#include "app/playlist/registerplaylist.h"
#include "app/shell/frmcrash.h"
#include "app/shell/frmmain.h"
#include "app/shell/frmprogress.h"
#include "app/shell/frmwizard.h"
#include "app/shell/shellforms.h"
#include "app/widgets/engineui.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/qtuiqueue.h"

namespace zel::app {

void wireUiServices() {
  VisualStyles::setDarkControlHooks({widgets::setDarkModeFor, widgets::subclassOptionFor});
  widgets::installQtUiQueue();
  widgets::installEngineUiServices();
}

void wireForms() {
  installRequestDialogs();
  installSingerDialogs();
  registerDeckLines();
  registerPlaylistPlayer();
  registerMixerForms();
  registerShellForms();
  registerPanelForms();
  registerKaraokeForms();
  registerLayoutEditorForms();
}

void wireMainWindow(frmMain& w) {
  // The lambdas here capture the window by reference, so it has to outlive their use.
  widgets::setBringToFront([&w] { w.BringToFront(); });
  // Each dialog lives on the stack, and exec holds the caller until it closes.
  w.dialogs.wizard = [&w] {
    frmWizard wizard(&w);
    wizard.exec();
  };
  w.dialogs.crash = [&w] {
    frmCrash crash(&w);
    crash.exec();
  };
  w.dialogs.importWindow = [&w] {
    frmProgress progress(&w);
    progress.exec();
  };
}

}  // namespace zel::app
