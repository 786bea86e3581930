/*
 * Holds the steps of a program start as separate functions, so the caller decides their order and
 * shows the boxes. The refusals only build texts or an empty result and display nothing
 * themselves. Module state is written through mdlAPI, and the engine must be running before the
 * steps that use its settings and log. The options load comes last and ties the engine, the range
 * check and the caller's hooks together: it loads, mends or resets, saves, and only then lets a
 * window appear.
 */
#include "app/shell/startup.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>

#include "app/common/filedialogs.h"
#include "app/shell/mdlapi.h"
#include "platform/core/text.h"

namespace zel::app {

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine c;
  for (int i = 1; i < argc; ++i) {
    // The arguments are joined with single spaces, so "--data /x --allow-root" yields that same
    // line, the folder /x and allowRoot set.
    if (!c.text.empty()) c.text += ' ';
    c.text += argv[i];
    if (std::strcmp(argv[i], "--allow-root") == 0) c.allowRoot = true;
    else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      // Stepping over the value keeps a folder name from being read as an option. A trailing
      // --data without a value sets no folder and stays in the text only.
      c.dataFolder = argv[++i];
      c.text += ' ';
      c.text += argv[i];
    }
  }
  c.probeOnly = plat::trim(c.text) == "/probeoriginaluser";
  c.fromSetup = plat::toLowerAscii(c.text).find("/fromsetup") != std::string::npos;
  return c;
}

StartBox rootRefusal(const CommandLine& cl) {
  const QString hint = QStringLiteral("Please start Quintaro Studio as your own user, not as root.");
  if (cl.fromSetup)
    return {QStringLiteral("Setup was Run as Administrator"),
            QStringLiteral("The Setup program launched Quintaro Studio as Administrator.\r\n\r\n") +
                hint};
  return {QStringLiteral("Attempt to Run as Administrator"),
          QStringLiteral("You are attempting to run Quintaro Studio as Administrator. This can cause "
                         "problems, and is not supported.\r\n\r\n") +
              hint};
}

QString engineStartProblem(int32_t initLineResult, int32_t initCurlResult) {
  // This result is tested first because the web library is not started after a failure here, and
  // its 0 would otherwise be reported as the cause.
  if (initLineResult != 1)
    return QStringLiteral("The engine library did not start (zelInitLine gave %1).").arg(initLineResult);
  if (initCurlResult != 21)
    return QStringLiteral("The engine's web library did not start (zelInitCurl gave %1).")
        .arg(initCurlResult);
  return {};
}

QString startEngine(const std::string& programFolder, const std::string& dataFolder) {
  const std::u16string prog = plat::utf8ToUtf16(programFolder);
  const std::u16string data = plat::utf8ToUtf16(dataFolder);
  const int32_t line = zelInitLine(nullptr, 0, prog.c_str(), data.c_str());
  // The 0 stands for "not tried"; the web library depends on the first step having given 1.
  const int32_t curl = line == 1 ? zelInitCurl() : 0;
  QString problem = engineStartProblem(line, curl);
  if (problem.isEmpty()) {
    initMFOnce();
    // A data folder that cannot be written is told now, before a show's changes are lost in it.
    zelCheckDataFolder();
  }
  return problem;
}

std::optional<StartBox> versionRefusal(int32_t version) {
  // Only an exact match passes; a newer engine is refused as well as an older one.
  if (version == kZelEngineVersion) return std::nullopt;
  return StartBox{QStringLiteral("Zel Critical Error"),
                  QStringLiteral("Zel Critical DLL Error\r\n\r\nzel.dll is missing, corrupted, or is "
                                 "the wrong version, or one of its required support DLL's could "
                                 "not be loaded.\r\n\r\nPlease re-run Zel's Setup Utility, or "
                                 "contact support for assistance.")};
}

StartBox dataFolderInUse(const QString& dataFolder) {
  return {QStringLiteral("Quintaro Studio is Already Running"),
          QStringLiteral("Quintaro Studio is already running on this data folder, started from another "
                         "desktop login:\r\n\r\n%1\r\n\r\nClose it there first, or start this copy with "
                         "a data folder of its own (--data DIR).")
              .arg(dataFolder)};
}

void setInitialState() {
  namespace m = mdlAPI;
  m::UploadFormOpen = 0;
  m::XFaderLeftLine = -1;
  m::XFaderRightLine = -1;
  // Trailing slashes are cut, so "/home/a/Pictures/" loses its last character, but a lone "/" is
  // kept as the root.
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  while (pictures.size() > 1 && pictures.endsWith(u'/')) pictures.chop(1);
  // Without a pictures folder the home folder stands in.
  m::PicturesFolder = pictures.isEmpty() ? QDir::homePath() : pictures;
  // The closing underscore keeps the 200 spaces from being lost when trailing blanks are trimmed.
  m::ItemPadding = QString(200, u' ') + u'_';
  m::ResetDragState();
}

void buildFilePatterns() {
  namespace m = mdlAPI;
  // One set of patterns feeds both the module state and the file dialogs, so the two agree.
  const FilePatterns p = defaultFilePatterns();
  m::AudioPatterns = p.audio;
  m::KaraokePatterns = p.karaoke;
  m::VideoPatterns = p.video;
  setFilePatterns(p);  // what the file dialogs' "All Supported" lists
}

void recordStart() {
  namespace m = mdlAPI;
  const QString settings = QStringLiteral("Settings");
  bool ok = false;
  // The text is trimmed before parsing: " 12 " is written back as 12, and text that is no number,
  // or too large for an int, as 0.
  const int runs =
      m::TrimBlanks(m::GetSetting(settings, QStringLiteral("Run Count"), QStringLiteral("0"))).toInt(&ok);
  m::SaveSetting(settings, QStringLiteral("Run Count"), QString::number(ok ? runs : 0));
  const QDateTime now = QDateTime::currentDateTime();
  m::LogInfo(QStringLiteral("==> Logging Started in sub Main(): ") +
             QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
             QLocale().toString(now.time(), QLocale::ShortFormat));
  if (m::VirtualisedStart == 1) {
    const QString stars(76, u'*');
    m::LogInfo(stars);
    m::LogInfo(QStringLiteral(
        "*** VIRTUALIZATION IS DETECTED but APP PATH IS STILL CORRECT, CONTINUING ***"));
    m::LogInfo(stars);
    m::LogInfo(QStringLiteral("App Path: |") + m::DataFolder + u'|');
  }
  m::DragSourceLine = -1;
  // The seed is the whole seconds since midnight, so 01:00:05 gives 3605, and two starts within
  // the same second draw the same sequence.
  std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
}

int32_t loadOptionsAtStart(ProgramOptions& o, ZelWindow window, MainEngine& engine, int defaultVisibleLines,
                           const OptionsLoadHooks& hooks) {
  // A result of 0 means a record was loaded; other results skip the range check and go straight to
  // the reset below.
  int32_t r = engine.loadOptions(o, window);
  if (r == 0) {
    // A value out of its range (a damaged file, another program's record of the right size) is
    // mended; a record with many of them is damage as a whole, and gets the notice.
    const std::vector<std::string> mended = bringIntoRange(o);
    // The options have already been changed in place here; the list only tells which fields, and
    // an empty one means nothing needs saving.
    if (mended.empty()) return r;
    for (const std::string& m : mended)
      mdlAPI::LogInfo(QStringLiteral("Option out of range: ") + QString::fromStdString(m));
    // At exactly kMostMendedFields the record is still kept; one more and it is reset. Saving the
    // mended values spares the next start the same repair.
    if (mended.size() <= kMostMendedFields) {
      engine.saveOptions(o);
      return r;
    }
    mdlAPI::LogInfo(QStringLiteral("The stored options are damaged (%1 fields out of range): reset to defaults")
                        .arg(mended.size()));
    o = ProgramOptions{};  // nothing of the damage is kept, not even in the fields a reset leaves
    // From here on the damaged record takes the same path as one of the wrong size.
    r = -2;
  }
  // The defaults are stored before a box opens, so they are kept even if the program ends while
  // the user is still reading it.
  resetToDefaults(o, defaultVisibleLines);
  engine.saveOptions(o);
  if (hooks.beforeBox) hooks.beforeBox();
  // FirstRun is set even when no wizard hook is given. Other failures lead to the notice, so the
  // two are not shown together.
  if (r == -1) {
    mdlAPI::FirstRun = 1;
    if (hooks.showWizard) hooks.showWizard();
  } else if (hooks.showResetNotice) {
    hooks.showResetNotice();
  }
  return r;
}

void showOptionsResetNotice(ZelWindow owner) {
  zelMessage(owner,
             "As the options have changed in this version, your Program Options have been reset "
             "to the Default Settings.\r\n\r\nPlease click the Options button to change them if "
             "desired.",
             "Options Reset to Defaults", 0, "", "", 0, "", 0);
}

}  // namespace zel::app
