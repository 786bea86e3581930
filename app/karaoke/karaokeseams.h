#pragma once
// What the karaoke windows call of the engine and of forms other parts of the program build.
// The engine calls start as the exports (tests put fakes in); the form calls do nothing while
// empty.
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/zel.h"

namespace zel::app {

struct KaraokeCalls {
  std::function<ZelWindow(ZelWindow)> setHW;
  std::function<int32_t(int32_t)> setFullScreen;
  std::function<int32_t()> saveVSettings;
  std::function<int32_t(LineRecord*, ZelWindow)> setKaraoke;
  std::function<int32_t(char*, ::KScreenLayout*)> loadLayout;
  std::function<int32_t(int32_t)> setKSync;
  std::function<int32_t()> kSettingsChanged;
  // The advanced video options' refresh of its output state (frmAdvancedVideo::updateOS).
  std::function<void()> updateAdvancedVideo;
  // Shows the layout editor (frmScreenArangement), not modal, owned by the main window; and
  // whether it is visible.
  std::function<void()> showLayoutEditor;
  std::function<bool()> layoutEditorVisible;
  // The playlist player's item preview ends (ctlPlaylist::preStop).
  std::function<void()> playlistPreStop;
};
KaraokeCalls& karaokeCalls();

// The screen threads read these fields while the program writes them.
inline void storeShared(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value);
}
inline int32_t loadShared(int32_t& field) { return std::atomic_ref<int32_t>(field).load(); }

// Registers the karaoke windows' factories with the main window.
void registerKaraokeForms();

}  // namespace zel::app
