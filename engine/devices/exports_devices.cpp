// Camera preview, MIDI controller and outside music app exports.
#include "engine/devices/capturewindow.h"
#include "engine/devices/externalapp.h"
#include "engine/devices/midicontroller.h"
#include "engine/devices/midistore.h"
#include "engine/zel_devicesctl.h"

namespace {
// Calls f and turns any exception into onError, so that none leaves an exported function. The
// error value is chosen for each export to fit the results its callers already get; -1 applies
// where none is given.
template <class F>
int32_t guarded(F f, int32_t onError = -1) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}
}  // namespace

using zel::CaptureWindow;
using zel::ExternalApp;
using zel::MidiController;

ZEL_API int32_t zelStartCap(ZelWindow parent, int32_t index) {
  return guarded([&] { return CaptureWindow::global().start(parent, index); });
}
// Gives 0 even after an exception, the same as a normal stop, so callers have no failure to
// handle.
ZEL_API int32_t zelStopCap(void) {
  return guarded([] { return CaptureWindow::global().stop(); }, 0);
}
ZEL_API int32_t zelSetCapStandIn(const char* source) {
  return guarded([&] {
    // A null source counts as empty, which selects the cameras again.
    CaptureWindow::global().setStandIn(source ? source : "");
    return 0;
  });
}

ZEL_API int32_t mvStartMidi(ZelWindow window) {
  return guarded([&] { return MidiController::global().start(window); });
}
ZEL_API int32_t mvStopMidi(void) {
  return guarded([] { return MidiController::global().stop(); }, 0);
}
ZEL_API int32_t zelDoLED(int32_t note, int32_t on) {
  return guarded([&] { return MidiController::global().setLight(note, on); });
}
ZEL_API int32_t zelLoadMidi(char16_t* buffer, int32_t size) {
  return guarded([&] { return zel::MidiStore::loadButtons(buffer, size); });
}
ZEL_API int32_t zelSaveMidi(const char16_t* text, int32_t length) {
  return guarded([&] { return zel::MidiStore::saveButtons(text, length); });
}
// The result is 0 on every path, loadPreset's own included, so it does not tell whether a preset
// was found.
ZEL_API int32_t zelLoadMidiPreset(int32_t preset, void* buffer, int32_t size) {
  return guarded([&] { return zel::MidiStore::loadPreset(preset, buffer, size); }, 0);
}
ZEL_API int32_t zelSaveMidiPreset(int32_t preset, const char* name, const void* data,
                                  int32_t length) {
  return guarded([&] { return zel::MidiStore::savePreset(preset, name, data, length); });
}

// Searches on the calling thread, which may wait for several bus calls with a timeout of 3 seconds
// each.
ZEL_API int32_t zelFindExtProg(int32_t action, const char* name) {
  return guarded([&] { return ExternalApp::global().find(action, name); });
}
// Only queues the request: 0 means it was accepted, not that the app plays. The search runs later
// on the ExternalApp worker, which may also skip it because of the settings.
ZEL_API int32_t zelStartExtProg(void) {
  return guarded([] { return ExternalApp::global().request(ExternalApp::Play); }, 0);
}
ZEL_API int32_t zelStopExtProg(void) {
  return guarded([] { return ExternalApp::global().request(ExternalApp::Pause); }, 0);
}
// An exception gives -2, which launch() itself returns when the app could not be started.
ZEL_API int32_t zelLaunchExternalApp(int32_t flag) {
  return guarded([&] { return ExternalApp::global().launch(flag); }, -2);
}
