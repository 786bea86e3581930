// The ALSA sequencer through RtMidi. RtMidi reports trouble by throwing from its constructors and
// through an error callback afterwards; both are caught here, so no exception and no message on
// the terminal leaves this file.
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/midi/midi.h"

namespace plat::midi {

namespace {

constexpr const char* kClientName = "Quintaro Studio";
constexpr const char* kSequencerNode = "/dev/snd/seq";

// What RtMidi reported since the last look.
struct ErrorSink {
  // The mutex is needed because a port's error callback can run on RtMidi's input thread while
  // open or send reads the result.
  std::mutex m;
  std::string text;
  bool failed = false;

  // Errors overwrite the text, while a warning is kept only when nothing is stored yet and never
  // sets failed. A warning "a" followed by an error "b" therefore leaves failed set with the text
  // "b", and a later warning does not replace it.
  static void callback(RtMidiError::Type type, const std::string& message, void* user) {
    auto* s = static_cast<ErrorSink*>(user);
    std::lock_guard lk(s->m);
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) {
      if (s->text.empty()) s->text = message;
      return;
    }
    s->failed = true;
    s->text = message;
  }
  // Reads and resets under one lock, so a failure is reported once and does not spill into the
  // next check. With only warnings stored it returns false, leaves `why` alone and drops their
  // text.
  bool take(std::string* why) {
    std::lock_guard lk(m);
    bool f = failed;
    if (f && why) *why = text;
    failed = false;
    text.clear();
    return f;
  }
};

void setWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

// Without the sequencer's device node RtMidi would only fail, after ALSA printed its complaint.
bool sequencerPresent(std::string* why) {
  if (::access(kSequencerNode, R_OK | W_OK) == 0) return true;
  setWhy(why, std::string("no ALSA sequencer (") + kSequencerNode + ": " + std::strerror(errno) + ")");
  return false;
}

// Works for RtMidiIn and RtMidiOut alike, as only calls common to both are used. Returns the port
// count even when `names` is null.
template <class Port>
int namesOf(std::vector<std::string>* names, std::string* why) {
  // Cleared before anything can fail, so a caller that gets -1 never sees names from an earlier
  // call.
  if (names) names->clear();
  if (!sequencerPresent(why)) return -1;
  try {
    // Declared before the port so that it is destroyed after it; the port holds a raw pointer to
    // it until then.
    ErrorSink errors;
    Port port(RtMidi::LINUX_ALSA, kClientName);
    port.setErrorCallback(&ErrorSink::callback, &errors);
    unsigned n = port.getPortCount();
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(port.getPortName(i));
    // The names were gathered in a local list, so an error part of the way through leaves `names`
    // empty instead of half filled.
    if (errors.take(why)) return -1;
    if (names) *names = std::move(out);
    return static_cast<int>(n);
  } catch (const RtMidiError& e) {
    setWhy(why, e.getMessage());
  } catch (const std::exception& e) {
    setWhy(why, e.what());
  }
  return -1;
}

class AlsaInput : public InputPort {
 public:
  explicit AlsaInput(InputCallback cb) : callback_(std::move(cb)) {}
  ~AlsaInput() override {
    // An exception leaving a destructor would end the process, so whatever RtMidi throws while
    // closing is dropped.
    try {
      if (in_) {
        in_->closePort();  // joins the sequencer's input thread
        in_->cancelCallback();
      }
    } catch (...) {
    }
  }

  // Each step can fail by throwing or through errors_, and both ways end in false with the reason
  // in `why`. A port that fails here is destroyed by openInput.
  bool open(int port, std::string* why) {
    try {
      in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
      in_->setErrorCallback(&ErrorSink::callback, &errors_);
      unsigned n = in_->getPortCount();
      // The sign is tested before the cast, which would turn -1 into a huge number. With two
      // ports, 0 and 1 pass and 2 is refused.
      if (port < 0 || static_cast<unsigned>(port) >= n) {
        setWhy(why, "no MIDI input " + std::to_string(port));
        return false;
      }
      // Long messages are left out; every short one, timing and sensing included, goes on.
      in_->ignoreTypes(true, false, false);
      // Set before the port opens, so that the first messages go to deliver and not into RtMidi's
      // own queue.
      in_->setCallback(&AlsaInput::deliver, this);
      in_->openPort(static_cast<unsigned>(port), std::string(kClientName) + " In");
      // An open can fail without an error being reported, so the port's state is checked too. In
      // that case take leaves `why` as it was, and the general text below fills it if it is empty.
      if (errors_.take(why) || !in_->isPortOpen()) {
        if (why && why->empty()) *why = "MIDI input " + std::to_string(port) + " did not open";
        return false;
      }
      return true;
    } catch (const RtMidiError& e) {
      setWhy(why, e.getMessage());
    } catch (const std::exception& e) {
      setWhy(why, e.what());
    }
    return false;
  }

 private:
  // Runs on RtMidi's input thread with the AlsaInput as `user`. The time stamp is dropped, and
  // exceptions from the callback stop here because nothing on that thread would catch them.
  static void deliver(double, std::vector<unsigned char>* message, void* user) {
    if (!message || message->empty()) return;
    try {
      static_cast<AlsaInput*>(user)->callback_(message->data(), message->size());
    } catch (...) {
    }
  }
  InputCallback callback_;
  ErrorSink errors_;
  // Declared last so that it is destroyed first: RtMidi holds raw pointers to this object and to
  // errors_.
  std::unique_ptr<RtMidiIn> in_;
};

class AlsaOutput : public OutputPort {
 public:
  ~AlsaOutput() override {
    try {
      if (out_) out_->closePort();
    } catch (...) {
    }
  }

  bool open(int port, std::string* why) {
    try {
      out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
      out_->setErrorCallback(&ErrorSink::callback, &errors_);
      unsigned n = out_->getPortCount();
      if (port < 0 || static_cast<unsigned>(port) >= n) {
        setWhy(why, "no MIDI output " + std::to_string(port));
        return false;
      }
      // No data callback is needed for an output, so opening it is the last step before the error
      // check.
      out_->openPort(static_cast<unsigned>(port), std::string(kClientName) + " Out");
      if (errors_.take(why) || !out_->isPortOpen()) {
        if (why && why->empty()) *why = "MIDI output " + std::to_string(port) + " did not open";
        return false;
      }
      return true;
    } catch (const RtMidiError& e) {
      setWhy(why, e.getMessage());
    } catch (const std::exception& e) {
      setWhy(why, e.what());
    }
    return false;
  }

  int send(const uint8_t* bytes, size_t count) override {
    // Short messages only: a three-byte note-on passes, while four bytes or an empty message are
    // refused before RtMidi sees them.
    if (!bytes || count == 0 || count > 3) return -1;
    try {
      // out_ is set by now, because openOutput hands out a port only after open succeeded.
      out_->sendMessage(bytes, count);
      // A send error arrives through the callback and not as a return value. Taking it also clears
      // it, so the next send starts fresh.
      return errors_.take(nullptr) ? -1 : 0;
    } catch (...) {
      return -1;
    }
  }

 private:
  ErrorSink errors_;
  std::unique_ptr<RtMidiOut> out_;
};

class AlsaBackend : public Backend {
 public:
  int inputNames(std::vector<std::string>* names, std::string* why) override {
    return namesOf<RtMidiIn>(names, why);
  }
  int outputNames(std::vector<std::string>* names, std::string* why) override {
    return namesOf<RtMidiOut>(names, why);
  }
  std::unique_ptr<InputPort> openInput(int port, InputCallback callback, std::string* why) override {
    if (!callback || !sequencerPresent(why)) return nullptr;
    // The callback is stored before open starts the input, so deliver finds it from the first
    // message on.
    auto in = std::make_unique<AlsaInput>(std::move(callback));
    if (!in->open(port, why)) return nullptr;
    return in;
  }
  std::unique_ptr<OutputPort> openOutput(int port, std::string* why) override {
    if (!sequencerPresent(why)) return nullptr;
    auto out = std::make_unique<AlsaOutput>();
    // On failure the half-opened port is destroyed on return, which closes whatever RtMidi had
    // opened.
    if (!out->open(port, why)) return nullptr;
    return out;
  }
};

}  // namespace

std::shared_ptr<Backend> makeAlsaBackend() { return std::make_shared<AlsaBackend>(); }

}  // namespace plat::midi
