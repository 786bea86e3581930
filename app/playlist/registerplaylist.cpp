/*
 * Fills the shell's hooks with lambdas that build the player, pass on its focus changes, trigger
 * it and open the tag editors.
 */
#include "app/playlist/registerplaylist.h"

#include <QPointer>

#include "app/lines/linemenus.h"
#include "app/mixer/tageditors.h"
#include "app/playlist/ctlplaylist.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"

namespace zel::app {

void registerPlaylistPlayer() {
  // Clears itself when the widget is destroyed, so a later trigger does nothing; a newly built
  // player takes its place.
  static QPointer<ctlPlaylist> made;
  formFactories().playlist = [](QWidget* parent) -> PlaylistPlayer* {
    auto* p = new ctlPlaylist(parent);
    p->ChangeFocus = [](int32_t whichWay) {
      if (frmMain* f = frmMain::instance()) f->ctlPlaylist1_ChangeFocus(whichWay);
    };
    made = p;
    return p;
  };
  lineTriggerSeams().playlistTrigger = [] {
    if (made) made->Trigger();
  };
  playlistSeams().showTagEditor = [](bool mp4) { ShowTagEditorForm(mdlAPI::MainForm, mp4); };
}

}  // namespace zel::app
