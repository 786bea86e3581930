#include "app/shell/startup.h"

#include <cstring>

#include "platform/core/text.h"

namespace zel::app {

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine c;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--allow-root") == 0) c.allowRoot = true;
    else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) c.dataFolder = argv[++i];
  }
  return c;
}

std::string startEngine(const std::string& programFolder, const std::string& dataFolder) {
  std::u16string prog = plat::utf8ToUtf16(programFolder);
  std::u16string data = plat::utf8ToUtf16(dataFolder);
  if (zelInitLine(nullptr, 0, prog.c_str(), data.c_str()) != 1)
    return "The engine library did not start.";
  if (zelGetDLLVersion() != kZelEngineVersion)
    return "The engine library has the wrong version (" + std::to_string(zelGetDLLVersion()) + ").";
  return "";
}

int32_t loadOptionsAtStart(ProgramOptions& o, ZelWindow window, int monitorWidth,
                           int waveOutDevices) {
  int32_t r = loadProgramOptions(o, window);
  int maxLines = maxVisibleLinesForWidth(monitorWidth, o.PlaylistPlayerShown != 0);
  if (r != 0) {
    resetToDefaults(o, maxVisibleLinesForWidth(monitorWidth, true));
    saveProgramOptions(o);
    maxLines = maxVisibleLinesForWidth(monitorWidth, true);
  }
  StartFixInputs in;
  in.waveOutDevices = waveOutDevices;
  in.maxVisibleLines = maxLines;
  applyStartFixes(o, in, nullptr);
  saveProgramOptions(o);
  return r;
}

}  // namespace zel::app
