#pragma once
// MIDI ports of the system: their names, an input that hands every message to a callback on the
// driver's thread, and an output of short messages. One backend serves the process: the ALSA
// sequencer (through RtMidi) unless another, such as the in-process fake, is installed.
//
// Nothing here throws: a driver that is missing or a port that went away gives -1 (or null) with
// the reason in `why`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::midi {

// One complete message as the driver delivered it (status byte first).
using InputCallback = std::function<void(const uint8_t* bytes, size_t count)>;

class InputPort {
 public:
  // Closing stops the driver's thread: once the destructor returns, the callback no longer runs.
  virtual ~InputPort() = default;
};

class OutputPort {
 public:
  virtual ~OutputPort() = default;
  // Sends one message of 1 to 3 bytes; 0, or -1 when the driver refused it.
  virtual int send(const uint8_t* bytes, size_t count) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Port names in the driver's order (a port's number is its place here); -1 when the driver
  // cannot be reached.
  virtual int inputNames(std::vector<std::string>* names, std::string* why) = 0;
  virtual int outputNames(std::vector<std::string>* names, std::string* why) = 0;
  // Opens input `port` and starts it; the callback runs on the driver's thread. Null on failure.
  virtual std::unique_ptr<InputPort> openInput(int port, InputCallback callback,
                                               std::string* why) = 0;
  virtual std::unique_ptr<OutputPort> openOutput(int port, std::string* why) = 0;
};

// The backend of the process (the ALSA sequencer until another is installed).
std::shared_ptr<Backend> backend();
// Installs `b` (null: back to the ALSA sequencer). Ports opened before keep their backend.
void setBackend(std::shared_ptr<Backend> b);

// The ALSA sequencer through RtMidi, made anew.
std::shared_ptr<Backend> makeAlsaBackend();

}  // namespace plat::midi
