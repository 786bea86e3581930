// The program's start: the command line, the refusals, the engine's start, the initial state and
// the options load with its wizard and notice.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/shell/startup.h"
#include "platform/core/fileio.h"
#include "tests/app/shell_fixture.h"

namespace m = zel::app::mdlAPI;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a C-style argument vector: the program name, the case's strings, then a closing null. The
// strings are taken by value, so the pointers lead into this call's own copy. That copy is gone
// when the caller reads the result, so a CommandLine must not point into argv.
zel::app::CommandLine parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  // An argv entry is a writable char*, which a string literal can't become, hence the array.
  static char program[] = "zel";
  argv.push_back(program);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The count leaves out the closing null: with no arguments argv holds two entries and the count
  // is 1.
  return zel::app::parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

// The table fixes how loosely each switch is matched. The probe switch tolerates blanks around it,
// but a second argument or one more letter turns it off. The setup switch is found inside a longer
// argument and in any case. --data takes the argument after it, and as the last argument it leaves
// the folder unset.
TEST(ShellStartup, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool probe, setup, allowRoot;
    // Null means that no folder may be set at all, which differs from an empty one.
    const char* data;
  } cases[] = {
      {{" /probeoriginaluser "}, true, false, false, nullptr},
      {{"/probeoriginaluser", "x"}, false, false, false, nullptr},
      {{"/probeoriginaluserx"}, false, false, false, nullptr},
      {{"--allow-root", "/FROMSETUP"}, false, true, true, nullptr},
      {{"a/fromSetup/b"}, false, true, false, nullptr},
      {{"--data", "/d/x", "--allow-root"}, false, false, true, "/d/x"},
      {{"--data"}, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    const zel::app::CommandLine cl = parse(c.args);
    SCOPED_TRACE(cl.text);
    EXPECT_EQ(cl.probeOnly, c.probe);
    EXPECT_EQ(cl.fromSetup, c.setup);
    EXPECT_EQ(cl.allowRoot, c.allowRoot);
    EXPECT_EQ(cl.dataFolder.has_value(), c.data != nullptr);
    if (c.data) {
      EXPECT_EQ(*cl.dataFolder, c.data);
    }
  }
}

// The refusals come back as a title and a text, so the wording can be checked without showing a
// box or being root.
TEST(ShellStartup, RefusalsAndTheEngineStart) {
  const auto normal = zel::app::rootRefusal(parse({}));
  EXPECT_EQ(normal.title, u("Attempt to Run as Administrator"));
  EXPECT_EQ(normal.text, u("You are attempting to run Quintaro Studio as Administrator. This can cause "
                           "problems, and is not supported.\r\n\r\nPlease start Quintaro Studio as your "
                           "own user, not as root."));
  const auto setup = zel::app::rootRefusal(parse({"/FromSetup"}));
  EXPECT_EQ(setup.title, u("Setup was Run as Administrator"));
  EXPECT_EQ(setup.text, u("The Setup program launched Quintaro Studio as Administrator.\r\n\r\nPlease "
                          "start Quintaro Studio as your own user, not as root."));

  // The arguments are the results of the two engine starts, line first and web library second.
  // Good results give an empty message, and a -1 gives one that names the call that failed.
  EXPECT_TRUE(zel::app::engineStartProblem(1, 21).isEmpty());
  EXPECT_TRUE(zel::app::engineStartProblem(-1, 21).contains(u("zelInitLine")));
  EXPECT_TRUE(zel::app::engineStartProblem(1, -1).contains(u("zelInitCurl")));

  // The limit itself passes: 9100 is accepted and 9101 is the first version refused.
  EXPECT_FALSE(zel::app::versionRefusal(9100).has_value());
  const auto refused = zel::app::versionRefusal(9101);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->title, u("Zel Critical Error"));
  EXPECT_TRUE(refused->text.startsWith(u("Zel Critical DLL Error\r\n\r\n")));

  shelltest::ensureEngine();
  EXPECT_EQ(zelInitCurl(), 21);  // the web library did set itself up
}

TEST(ShellStartup, StateAndPatternsBeforeTheMainWindow) {
  shelltest::ensureApp();
  shelltest::ensureEngine();
  // Every field starts with a value the reset must change, so a field it skips can't pass by luck.
  m::XFaderLeftLine = m::XFaderRightLine = 3;
  m::UploadFormOpen = -1;
  m::DragSourceLine = 2;
  zel::app::setInitialState();
  EXPECT_EQ(m::XFaderLeftLine, -1);
  EXPECT_EQ(m::XFaderRightLine, -1);
  EXPECT_EQ(m::UploadFormOpen, 0);
  EXPECT_EQ(m::DragSourceLine, -1);
  EXPECT_EQ(m::ItemPadding, QString(200, u' ') + u("_"));
  EXPECT_FALSE(m::PicturesFolder.isEmpty());
  // The length test lets the root folder "/" through, the one path that may end in a slash.
  EXPECT_FALSE(m::PicturesFolder.size() > 1 && m::PicturesFolder.endsWith(u'/'));

  zel::app::buildFilePatterns();
  // The last pattern ends in a semicolon too, so lists can be joined end to end without adding
  // one.
  EXPECT_EQ(m::VideoPatterns, u("*.mp4;*.mpg;*.mpeg;*.m4v;*.vob;*.mkv;*.avi;*.wmv;*.ts;*.flv;"));
  EXPECT_EQ(m::AudioPatterns, u("*.mp3;*.wma;*.ac3;*.aac;*.flac;*.wav;"));
  EXPECT_EQ(m::KaraokePatterns, u("*.cdg;*.zip;*.kz;*.7z;"));

  // recordStart doesn't raise the count here: a stored 4 stays 4, and text that is no number
  // becomes 0.
  for (auto [stored, after] : {std::pair{"4", "4"}, std::pair{"abc", "0"}}) {
    m::SaveSetting(u("Settings"), u("Run Count"), u(stored));
    zel::app::recordStart();
    EXPECT_EQ(m::GetSetting(u("Settings"), u("Run Count"), {}), u(after));
  }
}

// Three loads run in a row on one record file, and each depends on what the one before left on
// disk: no file gives -1 and the wizard, a file of the wrong size gives -2 and the notice, a good
// file gives 0 and no box. The counters run on through all three.
TEST(ShellStartup, OptionsLoadShowsTheWizardOrTheNotice) {
  shelltest::ensureApp();
  const std::string data = shelltest::ensureEngine();
  const std::string record = data + "/Settings/Data/zelpopt.dat";
  int wizards = 0, notices = 0, before = 0;
  zel::app::OptionsLoadHooks hooks;
  hooks.beforeBox = [&] { ++before; };
  hooks.showWizard = [&] {
    // beforeBox must have run once more than the boxes already counted: 1 against 0 for the
    // wizard, then 2 against 1 for the notice.
    EXPECT_EQ(before, wizards + notices + 1) << "the splash goes first";
    ++wizards;
    // The wizard's choice: no playlist player, ten lines on a 1,920-pixel monitor.
    m::Options.PlaylistPlayerShown = 0;
    m::Options.VisibleLines = 10;
  };
  hooks.showResetNotice = [&] {
    EXPECT_EQ(before, wizards + notices + 1);
    ++notices;
  };

  plat::removeFile(record);
  // Cleared so that the 1 checked below can only come from this load.
  m::FirstRun = 0;
  m::Options = {};
  EXPECT_EQ(zel::app::loadOptionsAtStart(m::Options, 0, zel::app::exportsEngine(), 7, hooks), -1);
  EXPECT_EQ(wizards, 1);
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(m::FirstRun, 1);
  EXPECT_EQ(m::Options.VisibleLines, 10);  // the start keeps what the wizard offered
  EXPECT_EQ(zeltest::readFile(record).size(), 884u);

  // 700 bytes is not the 884 of a full record, so the content is dropped, VisibleLines ends at the
  // 7 passed in, and the file is written anew at full size.
  zeltest::writeFile(record, std::string(700, '\1'));
  m::Options = {};
  EXPECT_EQ(zel::app::loadOptionsAtStart(m::Options, 0, zel::app::exportsEngine(), 7, hooks), -2);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(m::Options.VisibleLines, 7);
  EXPECT_EQ(zeltest::readFile(record).size(), 884u);

  // Reads the record that the reset has just written, so both box counters must stand still.
  m::Options = {};
  EXPECT_EQ(zel::app::loadOptionsAtStart(m::Options, 0, zel::app::exportsEngine(), 7, hooks), 0);
  EXPECT_EQ(wizards, 1);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(before, 2) << "stored options show no box";

  shelltest::RecordedBoxes recorded;
  zel::app::showOptionsResetNotice(0);
  // Fatal on purpose, since the next lines index the first box.
  ASSERT_EQ(shelltest::boxes().size(), 1u);
  EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Options Reset to Defaults");
  EXPECT_EQ(shelltest::boxes()[0].text,
            "As the options have changed in this version, your Program Options have been reset to "
            "the Default Settings.\r\n\r\nPlease click the Options button to change them if desired.");
}
