#pragma once
// The program's start, step by step.
#include <optional>
#include <string>

#include "app/shell/programoptions.h"

namespace zel::app {

struct CommandLine {
  bool allowRoot = false;
  std::optional<std::string> dataFolder;
};
CommandLine parseCommandLine(int argc, char** argv);

// Starts the engine with the program and data folders; an empty string on success, else the
// reason the program cannot start.
std::string startEngine(const std::string& programFolder, const std::string& dataFolder);

// Loads the options with the message window; resets them to their defaults when none (or another
// size) were stored, then applies the fixes of every start and saves. Returns the load result.
int32_t loadOptionsAtStart(ProgramOptions& o, ZelWindow window, int monitorWidth, int waveOutDevices);

}  // namespace zel::app
