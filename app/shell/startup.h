#pragma once
// The program's start, step by step: what Main does before the main window loads, and the
// options load with its first-run wizard and reset notice.
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/mainengine.h"
#include "app/shell/programoptions.h"

namespace zel::app {

struct CommandLine {
  bool allowRoot = false;
  std::optional<std::string> dataFolder;
  std::string text;        // the arguments as one line
  bool probeOnly = false;  // exactly "/probeoriginaluser": only report whether we are root
  bool fromSetup = false;  // "/fromsetup" anywhere, in any case
};
CommandLine parseCommandLine(int argc, char** argv);

struct StartBox {
  QString title;
  QString text;
};
// The box that refuses a start as root.
StartBox rootRefusal(const CommandLine& cl);

// Starts the engine with the program and data folders: the engine's one-time start, its HTTP
// library and its media library. Empty on success, else what failed, naming the step.
QString startEngine(const std::string& programFolder, const std::string& dataFolder);
// The reason a start cannot go on from the results of the engine's start and its HTTP library.
QString engineStartProblem(int32_t initLineResult, int32_t initCurlResult);
// The box for an engine of another version than the one the program is built for.
std::optional<StartBox> versionRefusal(int32_t version);
// The box of a start refused because another copy (from another desktop login) holds the data
// folder.
StartBox dataFolderInUse(const QString& dataFolder);

// The module state Main sets before the engine starts: pictures folder, padding, drag and
// crossfader state, the upload flag.
void setInitialState();
// After the engine started: the run count read and written back, the log's first lines, the
// random numbers' seed and the file patterns.
void recordStart();
// The engine's video patterns, and the fixed audio and karaoke patterns.
void buildFilePatterns();

// What the options load shows once it has reset the options: first `beforeBox` (the start hides
// its splash), then the first-run wizard when none were stored (-1), or the reset notice when the
// stored record had another size or was damaged (-2).
struct OptionsLoadHooks {
  std::function<void()> beforeBox;
  std::function<void()> showWizard;
  std::function<void()> showResetNotice;
};
// The main window's load of the options: through `engine`, with the window that receives every
// engine message. When none (or another size) were stored they get their defaults, with
// `defaultVisibleLines` lines, are saved at once, and the wizard or the notice shows. A stored
// record has its fields brought into range (bringIntoRange) and saved; one with more than
// kMostMendedFields out of range is reset as one of another size. Returns the load result (-2
// for a reset damaged record). The fixes of every start come later in the load
// (applyStartFixes), once the crash dialog has answered.
int32_t loadOptionsAtStart(ProgramOptions& o, ZelWindow window, MainEngine& engine, int defaultVisibleLines,
                           const OptionsLoadHooks& hooks = {});
// The "Options Reset to Defaults" notice, owned by the window.
void showOptionsResetNotice(ZelWindow owner);

}  // namespace zel::app
