#pragma once
// A MIDI DJ controller: every short message of the configured input goes to the window the
// program names, and the controller's button lights are set with note-on messages on its output.
// What the messages mean is the program's business; this only carries them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zel_types.h"

namespace plat::midi {
class Backend;
class InputPort;
class OutputPort;
}  // namespace plat::midi

namespace zel {

class MidiController {
 public:
  static constexpr uint8_t kNoteOn = 0x90;  // channel 1
  static constexpr uint8_t kLit = 127;
  static constexpr int kNotes = 128;
  static constexpr int kAllNotes = -1;

  static MidiController& global();

  // mvStartMidi, mvStopMidi, zelDoLED.
  int32_t start(ZelWindow window);
  int32_t stop();
  int32_t setLight(int32_t note, int32_t on);

  bool inputOpen() const;
  // Why the input last failed to open (empty when it did not fail).
  std::string lastError() const;

  // A short message as ZM_MIDI_DATA carries it (status | data1 << 8 | data2 << 16); nullopt-like
  // -1 for what is not a short message (empty, longer than 3 bytes, system exclusive).
  static int64_t packShortMessage(const uint8_t* bytes, size_t count);
  // The output the lights go to: the first whose name holds one of the controller's names
  // (letter case as written), -1 when none does.
  static int lightsOutput(const std::vector<std::string>& names);

 private:
  MidiController() = default;
  void received(const uint8_t* bytes, size_t count);
  void closeLocked();

  mutable std::mutex m_;  // the program thread's operations
  std::shared_ptr<plat::midi::Backend> backend_;  // of the open ports
  std::unique_ptr<plat::midi::InputPort> in_;
  std::unique_ptr<plat::midi::OutputPort> out_;
  std::string lastError_;

  std::mutex receiverMutex_;  // the driver's thread posts only under it
  ZelWindow receiver_ = 0;
};

}  // namespace zel
