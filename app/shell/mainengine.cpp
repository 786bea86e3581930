/*
 * Passes the main window's start-up, timer and shut-down calls on to the engine. One shared
 * object, handed out by exportsEngine, implements the MainEngine interface; its methods hold no
 * state and return the engine's answer unchanged. Two calls, kSettingsChanged and killKaraoke, go
 * through function slots that may be empty, and a few go to helpers of the shell instead of an
 * export.
 */
#include "app/shell/mainengine.h"

#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"

namespace zel::app {

namespace {

class ExportsEngine final : public MainEngine {
 public:
  int32_t loadOptions(ProgramOptions& o, ZelWindow w) override { return loadProgramOptions(o, w); }
  int32_t saveOptions(const ProgramOptions& o) override { return saveProgramOptions(o); }
  int32_t setBestMatch(int32_t on) override { return zelSetBestMatch(on); }
  int32_t importFrom8x(ZelWindow owner, int32_t checkOnly) override {
    return zelImportFrom8x(owner, checkOnly, nullptr, nullptr, nullptr);
  }
  int32_t importDone() override { return zelImportDone(); }
  int32_t startAudio() override { return zelStartAudio(); }
  int32_t setHScrollProc(ZelWindow bar) override { return zelSetHScrollProc(bar); }
  int32_t setSBProc(ZelWindow box, int32_t index) override { return zelSetSBProc(box, index); }
  void loadCompressorPlugins() override { mdlAPI::LoadCompressorPlugins(); }
  int32_t setMainVol(float left, float right, float monitor) override { return zelSetMainVol(left, right, monitor); }
  int32_t vidInitialize(ZelWindow tv, ZelWindow preview, VideoSettings* s) override {
    return zelVidInitialize(tv, preview, s);
  }
  // Answers -1 when the slot is empty, so a caller can run before it is filled; calling an empty
  // slot would throw or crash.
  int32_t kSettingsChanged() override {
    auto& f = pendingExports().zelKSettingsChanged;
    return f ? f() : -1;
  }
  int32_t findExtProg(int32_t action, const char* name) override { return zelFindExtProg(action, name); }
  int32_t launchExternalApp(int32_t flag) override { return zelLaunchExternalApp(flag); }
  int32_t setNumLines(int32_t left, int32_t right) override { return zelSetNumLines(left, right); }
  int32_t isMouseOverMe(ZelWindow w) override { return zelIsMouseOverMe(w); }
  int32_t keepAlive(const std::string& folder) override { return zelKeepAlive(folder.c_str()); }
  int32_t checkPlaying() override { return zelCheckPlaying(); }
  int32_t killAudio() override { return zelKillAudio(); }
  int32_t stopDisplays() override { return zelStopDisplays(); }
  int32_t stopServer(int32_t flag) override { return zelStopServer(flag); }
  int32_t vidCleanup() override { return zelVidCleanup(); }
  int32_t killKaraoke() override {
    auto& f = pendingExports().zelKillKaraoke;
    return f ? f() : -1;
  }
  int32_t saveSingers() override { return sngSave(nullptr, 1); }
  // The leading :: is needed: without it the name would find this method itself and recurse
  // without end. The same holds for queFree and sqlCleanup.
  int32_t queSave(int32_t list) override { return ::queSave(list); }
  int32_t queFree(int32_t list) override { return ::queFree(list); }
  int32_t unloadAllPlugins() override { return zelUnloadAllPlugins(); }
  int32_t sqlCleanup() override { return ::sqlCleanup(); }
  int32_t deleteTempFiles() override { return zelDeleteTempFiles(); }
  int32_t cleanUpWebTemp() override { return zelCleanUpWebTemp(); }
  int32_t killMF() override { return killMFOnce(); }
  void dieNow(int32_t markClean) override { zelDieNow(markClean); }
  void exitWithFailure() override { mdlAPI::ExitWithFailure(); }
};

}  // namespace

// The object is built at the first call and shared by later callers, who get a reference and must
// not delete it.
MainEngine& exportsEngine() {
  static ExportsEngine e;
  return e;
}

}  // namespace zel::app
