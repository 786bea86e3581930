#include "app/playlist/registerplaylist.h"

#include <QPointer>

#include "app/lines/linemenus.h"
#include "app/playlist/ctlplaylist.h"
#include "app/shell/panels.h"

namespace zel::app {

void registerPlaylistPlayer() {
  static QPointer<ctlPlaylist> made;
  formFactories().playlist = [](QWidget* parent) -> PlaylistPlayer* {
    auto* p = new ctlPlaylist(parent);
    made = p;
    return p;
  };
  lineTriggerSeams().playlistTrigger = [] {
    if (made) made->Trigger();
  };
}

}  // namespace zel::app
