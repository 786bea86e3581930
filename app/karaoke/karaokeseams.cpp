/*
 * Supplies the table of calls the karaoke windows go through and hooks their forms into the main
 * window's factories. The table is built on first use and shared by reference, so a replaced
 * member takes effect for later calls everywhere.
 */
#include "app/karaoke/karaokeseams.h"

#include "app/karaoke/ctlkaraoke.h"
#include "app/karaoke/frmcdg.h"
#include "app/karaoke/frmnewkaraoke.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

KaraokeCalls& karaokeCalls() {
  // Members not set here stay empty, and calling an empty std::function throws, so callers must
  // test those first.
  static KaraokeCalls calls = [] {
    KaraokeCalls c;
    c.setHW = &zelSetHW;
    c.setFullScreen = &zelSetFullScreen;
    c.saveVSettings = &zelSaveVSettings;
    c.setKaraoke = &zelSetKaraoke;
    c.loadLayout = &zelLoadLayout;
    c.setKSync = &zelSetKSync;
    c.kSettingsChanged = &zelKSettingsChanged;
    return c;
  }();
  return calls;
}

void registerKaraokeForms() {
  FormFactories& f = formFactories();
  // The screen's exports the main window calls at start-up and shut-down.
  pendingExports().zelKSettingsChanged = [] { return ::zelKSettingsChanged(); };
  pendingExports().zelKillKaraoke = [] { return ::zelKillKaraoke(); };
  f.karaokeOutput = []() -> KaraokeOutput* { return new frmCDG(); };
  // The panel pointer is read at each call, so the panel may be created after registration.
  mixerSeams().resetShow = [] {
    if (mdlAPI::KaraokePanel) mdlAPI::KaraokePanel->resetShow();
  };
  f.separateKaraoke = [](QWidget* owner) -> SeparateWindow* { return new frmNewKaraoke(owner); };
  f.karaokePreview = [](QWidget* parent) -> KaraokePreview* { return new ctlKaraoke(parent); };
  karaokeCalls().playlistPreStop = &frmMain::stopPlaylistPreview;
}

}  // namespace zel::app
