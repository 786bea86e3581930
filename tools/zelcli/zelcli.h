#pragma once
// The developer tool's commands register themselves here; each file adds its own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/zel.h"

namespace zelcli {

struct Context {
  std::string dataFolder;      // --data, else the user's
  std::string programFolder;   // folder of the tool (assets and plug-ins beside it)
  int waitMs = 10000;          // --wait: how long to wait for another copy to let go
  bool engineStarted = false;
  // Starts the engine on the data folder (once); false with a message when it cannot.
  bool startEngine();
  // Starts the engine and takes the data folder's writer lock, before anything that is going to
  // be changed is loaded; false with the reason when another copy holds it or the folder cannot
  // be written.
  bool startWriting();
  // A window that prints every engine message it receives, one line each; made on first use and
  // named to the engine as its message window. pumpEvents() delivers what is queued.
  ZelWindow eventWindow();
  int pumpEvents(int waitMs = 0);
};

using Args = std::vector<std::string>;
using CommandFn = int (*)(Context&, const Args&);

struct Register {
  Register(const char* name, const char* usage, CommandFn fn);
};

// Message on standard error; returns the exit status for a failure.
int fail(const std::string& message);
// The same for a store that could not save, with the reason the engine gives.
int failStore(const std::string& message);
// Value of "--name VALUE" in args (removed from them), or empty.
bool takeOption(Args& args, const std::string& name, std::string* value);
bool takeFlag(Args& args, const std::string& name);
// Interleaved 16-bit stereo as a WAV file, written whole or not at all.
bool writeWav16(const std::string& path, int rate, const std::vector<int16_t>& samples);

}  // namespace zelcli
