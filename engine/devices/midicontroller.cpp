/*
 * Carries short MIDI messages from an input port to a window and sends note-on messages back to
 * light the controller's buttons. start() opens the input and then names the receiving window; the
 * driver's thread enters through received(), which packs the bytes and posts them. The output is
 * opened only when setLight() first needs it. m_ covers the ports, while receiverMutex_ covers
 * just the receiver, so the driver's thread never has to wait for m_.
 */
#include "engine/devices/midicontroller.h"

#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/zel_messages.h"
#include "platform/midi/midi.h"

namespace zel {

namespace {
// Names of the controller whose lights the engine drives.
constexpr std::string_view kLightsOutputNames[] = {"Numark", "Mix Track", "MixTrack"};
}  // namespace

MidiController& MidiController::global() {
  static MidiController* c = new MidiController;  // the driver may call back until it is closed
  return *c;
}

// The bytes 90 3C 7F (hex) become 0x7F3C90, and a shorter message leaves the upper bytes 0. A
// first byte below 0x80 is data without a status; F0 and F7 begin and end system exclusive data.
int64_t MidiController::packShortMessage(const uint8_t* bytes, size_t count) {
  if (!bytes || count == 0 || count > 3) return -1;
  uint8_t status = bytes[0];
  if (status < 0x80 || status == 0xF0 || status == 0xF7) return -1;
  int64_t packed = status;
  if (count > 1) packed |= static_cast<int64_t>(bytes[1]) << 8;
  if (count > 2) packed |= static_cast<int64_t>(bytes[2]) << 16;
  return packed;
}

// The order of the outputs decides, not that of the controller names: the lowest index with any
// match wins.
int MidiController::lightsOutput(const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    for (std::string_view n : kLightsOutputNames)
      if (names[i].find(n) != std::string::npos) return static_cast<int>(i);
  return -1;
}

void MidiController::received(const uint8_t* bytes, size_t count) {
  int64_t packed = packShortMessage(bytes, count);
  if (packed < 0) return;
  std::lock_guard lk(receiverMutex_);
  if (receiver_ != 0)
    postMessageTo(receiver_, plat::WindowEvent::simple(ZM_MIDI_DATA, static_cast<intptr_t>(packed), 1));
}

// Needs m_ held. The receiver lock must be released before the input is closed: closing waits for
// the driver's thread, which may itself be waiting for that lock in received().
void MidiController::closeLocked() {
  {
    // After this no callback posts; one that runs now finishes its post first.
    std::lock_guard lk(receiverMutex_);
    receiver_ = 0;
  }
  in_.reset();  // returns once the driver's thread has stopped
  out_.reset();
  backend_.reset();
}

int32_t MidiController::start(ZelWindow window) {
  std::lock_guard lk(m_);
  closeLocked();
  lastError_.clear();
  // With either option off this succeeds with the ports closed and no receiver, so a restart also
  // serves to apply a switched-off option.
  if (option(&EngineOptions::MidiInput) == 0 || option(&EngineOptions::ShowCrossfader) == 0) return 0;
  int32_t device = option(&EngineOptions::MidiInputDevice);
  // A negative device opens no input, yet the receiver is still set and the result is 0.
  if (device >= 0) {
    backend_ = plat::midi::backend();
    std::string why;
    in_ = backend_->openInput(
        device, [this](const uint8_t* b, size_t n) { received(b, n); }, &why);
    if (!in_) {
      lastError_ = why.empty() ? "MIDI input " + std::to_string(device) + " did not open" : why;
      closeLocked();
      return -1;
    }
  }
  std::lock_guard rlk(receiverMutex_);
  // Set only after the input has opened; messages that arrive before this find receiver_ at 0 and
  // are dropped.
  receiver_ = window;
  return 0;
}

int32_t MidiController::stop() {
  std::lock_guard lk(m_);
  closeLocked();
  return 0;
}

bool MidiController::inputOpen() const {
  std::lock_guard lk(m_);
  return in_ != nullptr;
}

std::string MidiController::lastError() const {
  std::lock_guard lk(m_);
  return lastError_;
}

// Returns 0 also when nothing was sent because lights are off, no input is open or no matching
// output exists. -1 means a note out of range or a failed send.
int32_t MidiController::setLight(int32_t note, int32_t on) {
  // A note above 127 would go out as a status byte.
  if (note != kAllNotes && (note < 0 || note >= kNotes)) return -1;
  std::lock_guard lk(m_);
  if (option(&EngineOptions::MidiLights) == 0 || !in_) return 0;
  if (!out_) {
    std::vector<std::string> names;
    if (backend_->outputNames(&names, nullptr) < 0) return 0;
    int port = lightsOutput(names);
    if (port < 0) return 0;
    out_ = backend_->openOutput(port, nullptr);
    if (!out_) return 0;
  }
  auto send = [&](int n, uint8_t velocity) {
    const uint8_t msg[3] = {kNoteOn, static_cast<uint8_t>(n), velocity};
    return out_->send(msg, sizeof msg) == 0;
  };
  bool ok = true;
  if (note == kAllNotes) {
    // Velocity 0 in a note-on puts the light out. The loop stops at the first failed send.
    for (int n = 0; n < kNotes && ok; ++n) ok = send(n, 0);
  } else {
    ok = send(note, on ? kLit : 0);
  }
  if (!ok) {
    out_.reset();  // the port went away: the next light looks for it again
    return -1;
  }
  return 0;
}

}  // namespace zel
