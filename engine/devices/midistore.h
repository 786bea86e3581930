#pragma once
// What the program keeps for its MIDI controller: the button map (text of "Midi Buttons" in
// section "Settings") and named presets (raw "Preset <n> Name" and "Preset <n> Data" of section
// "MIDI").
#include <cstdint>

namespace zel::MidiStore {

// zelLoadMidi, zelSaveMidi, zelLoadMidiPreset, zelSaveMidiPreset.
int32_t loadButtons(char16_t* buffer, int32_t size);
int32_t saveButtons(const char16_t* text, int32_t length);
int32_t loadPreset(int32_t preset, void* buffer, int32_t size);
int32_t savePreset(int32_t preset, const char* name, const void* data, int32_t length);

}  // namespace zel::MidiStore
