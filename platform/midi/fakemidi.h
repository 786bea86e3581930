#pragma once
// An in-process MIDI backend for tests and the developer tool: named ports, messages put into an
// open input arrive on a driver thread of the fake's own, and what is sent to an output is kept.
#include "platform/midi/midi.h"

namespace plat::midi {

class FakeBackend : public Backend {
 public:
  FakeBackend(std::vector<std::string> inputs, std::vector<std::string> outputs);
  ~FakeBackend() override;

  int inputNames(std::vector<std::string>* names, std::string* why) override;
  int outputNames(std::vector<std::string>* names, std::string* why) override;
  std::unique_ptr<InputPort> openInput(int port, InputCallback callback, std::string* why) override;
  std::unique_ptr<OutputPort> openOutput(int port, std::string* why) override;

  // Queues a message for input `port`; it reaches the callback on the fake's driver thread.
  // False when that input is not open.
  bool inject(int port, std::vector<uint8_t> bytes);
  // Waits until every injected message was handed to its callback (at most `timeoutMs`).
  bool waitDelivered(int timeoutMs = 5000);
  // Messages each output received, in order, for as long as the backend lives.
  std::vector<std::vector<uint8_t>> sent(int port) const;
  int openInputCount() const;
  int openOutputCount() const;
  // Makes the driver unreachable (every call fails, as without a sequencer).
  void setBroken(bool broken);

 private:
  class Input;
  class Output;
  friend class Input;
  friend class Output;
  struct Shared;
  std::shared_ptr<Shared> s_;
};

}  // namespace plat::midi
