#pragma once
// The camera preview of the singer photo dialog, MIDI controllers (their buttons and lights) and
// the outside music app that plays between songs.
#include "engine/zel_types.h"

// --- camera preview ---

// Shows a live 320 x 240 preview of camera `index` (the index-th video capture device) at the
// top-left corner of `parent`, in a child surface the program makes (ZelUiServices); the frame
// shown is what zelSavePic reads from `parent`. An earlier preview is stopped first. 0 when the
// preview runs; -1 when the child cannot be made or the camera does not open within nine
// attempts 100 ms apart.
ZEL_API int32_t zelStartCap(ZelWindow parent, int32_t index);
// Stops the preview, releases the camera and destroys the child; 0 (also without a preview).
ZEL_API int32_t zelStopCap(void);
// For the developer tools: camera 0 is `source` in place of the cameras ("lavfi:GRAPH", an FFmpeg
// filter source such as "lavfi:testsrc=size=640x480:rate=30", or a video file); null or "" goes
// back to the cameras. 0.
ZEL_API int32_t zelSetCapStandIn(const char* source);

// --- MIDI controller ---

// Closes any open MIDI ports and forgets the window; then, when the options MidiInput and
// ShowCrossfader are set and MidiInputDevice is 0 or more, opens that input (ports in the
// driver's order): -1 when it does not open. Returns 0 and keeps `window`, which then receives
// ZM_MIDI_DATA (wParam status | data1 << 8 | data2 << 16, lParam 1) for every short message.
ZEL_API int32_t mvStartMidi(ZelWindow window);
// Closes the input and the lights' output; once it returns no further message is posted. 0.
ZEL_API int32_t mvStopMidi(void);
// Lights (on non-zero) or darkens the controller button of `note` 0..127 with a note-on on the
// controller's output (the first whose name holds "Numark", "Mix Track" or "MixTrack"); note -1
// darkens all 128. Only while MidiLights is set and the input is open, else 0 with nothing sent.
// 0; -1 for another note or when the output refused the message.
ZEL_API int32_t zelDoLED(int32_t note, int32_t on);
// The button map (setting "Midi Buttons") into `buffer` of `size` wide characters: 0, or -1 when
// none is stored.
ZEL_API int32_t zelLoadMidi(char16_t* buffer, int32_t size);
// Stores `length` wide characters of `text` as the button map: 0, or -1.
ZEL_API int32_t zelSaveMidi(const char16_t* text, int32_t length);
// Preset `preset`'s bytes (section "MIDI", "Preset <n> Data") into `buffer`, at most `size`; 0.
ZEL_API int32_t zelLoadMidiPreset(int32_t preset, void* buffer, int32_t size);
// Stores the preset's name ("Preset <n> Name", its bytes without terminator) and its `length`
// bytes of data: 0, or -1 when either could not be stored.
ZEL_API int32_t zelSaveMidiPreset(int32_t preset, const char* name, const void* data,
                                  int32_t length);

// --- outside music app ---

// The app is another program's media player on the session bus, named by the setting "External
// App Process Name" or by `name` (UTF-8; a trailing ".exe" is dropped; letters, digits, "_" and
// "-", not beginning with a digit, at most 30), which is then kept for later calls with a null or
// empty name. action 0 pauses it, 1 plays it, 2 toggles it, 3 queries it, 4 only finds it.
// Returns -1 not found (or an invalid name, which is forgotten; or action 3 while "External App
// Enabled" is "0", with no message), 0 not playing, 1 playing (after a toggle: the new state).
// Action 3 posts ZM_EXTAPP_NOT_FOUND, _STOPPED or _PLAYING, action 2 ZM_EXTAPP_TOGGLED, each
// with a copy of the app's title ("artist - title", else the player's name; wParam) and its
// length (lParam).
ZEL_API int32_t zelFindExtProg(int32_t action, const char* name);
// Ask the app to play (zelStartExtProg) or pause (zelStopExtProg) on the engine's worker, when
// ExtAppAutoPause is set and "External App Enabled" is 1. 0.
ZEL_API int32_t zelStartExtProg(void);
ZEL_API int32_t zelStopExtProg(void);
// Starts the app through its address scheme ("spotify:" or "pandora:") when it does not run, and
// waits up to 50 x 200 ms for it to appear: 0 found; -1 not launched (flag 0 with
// ExtAppShowStatus clear, already running, or an app without a known scheme); -2 no name, the
// launch failed or the app did not appear.
ZEL_API int32_t zelLaunchExternalApp(int32_t flag);
