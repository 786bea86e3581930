#pragma once
// The engine calls of the main window's start-up, timers and shut-down, behind one interface so
// that their order can be followed by a recording stand-in. The program's copy calls the exports
// (and the pending ones through their seams, panels.h).
#include <cstdint>
#include <string>

#include "app/shell/programoptions.h"
#include "engine/zel.h"

namespace zel::app {

class MainEngine {
 public:
  virtual ~MainEngine() = default;

  // --- start-up ---
  // The options with the window that receives every engine message (loadProgramOptions).
  virtual int32_t loadOptions(ProgramOptions& options, ZelWindow window) = 0;
  virtual int32_t saveOptions(const ProgramOptions& options) = 0;
  virtual int32_t setBestMatch(int32_t on) = 0;
  virtual int32_t importFrom8x(ZelWindow owner, int32_t checkOnly) = 0;
  virtual int32_t importDone() = 0;
  virtual int32_t startAudio() = 0;
  virtual int32_t setHScrollProc(ZelWindow bar) = 0;
  virtual int32_t setSBProc(ZelWindow box, int32_t index) = 0;
  virtual void loadCompressorPlugins() = 0;
  // The master levels (left, right, preview device).
  virtual int32_t setMainVol(float left, float right, float monitor) = 0;
  virtual int32_t vidInitialize(ZelWindow tv, ZelWindow preview, VideoSettings* settings) = 0;
  virtual int32_t kSettingsChanged() = 0;

  // --- while running ---
  virtual int32_t findExtProg(int32_t action, const char* name) = 0;
  virtual int32_t launchExternalApp(int32_t flag) = 0;  // may run on a worker thread
  virtual int32_t setNumLines(int32_t left, int32_t right) = 0;
  virtual int32_t isMouseOverMe(ZelWindow window) = 0;
  virtual int32_t keepAlive(const std::string& folder) = 0;
  virtual int32_t checkPlaying() = 0;

  // --- shut-down ---
  virtual int32_t killAudio() = 0;
  virtual int32_t stopDisplays() = 0;
  virtual int32_t stopServer(int32_t flag) = 0;
  virtual int32_t vidCleanup() = 0;
  virtual int32_t killKaraoke() = 0;
  virtual int32_t saveSingers() = 0;  // sngSave(0, 1)
  virtual int32_t queSave(int32_t list) = 0;
  virtual int32_t queFree(int32_t list) = 0;
  virtual int32_t unloadAllPlugins() = 0;
  virtual int32_t sqlCleanup() = 0;
  virtual int32_t deleteTempFiles() = 0;
  virtual int32_t cleanUpWebTemp() = 0;
  virtual int32_t killMF() = 0;
  // Ends the process (never returns in the program); markClean stores "Running" = "0" first.
  virtual void dieNow(int32_t markClean) = 0;
  // Ends the process with exit code 1 (never returns in the program): the start failed.
  virtual void exitWithFailure() = 0;
};

// The program's engine: the exports.
MainEngine& exportsEngine();

}  // namespace zel::app
