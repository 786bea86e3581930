#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/shell/programoptions.h"
#include "app/shell/startup.h"
#include "platform/core/fileio.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/testsupport.h"

using zel::app::ProgramOptions;

TEST(ProgramOptions, DefaultsOfAFreshRecord) {
  ProgramOptions o{};
  o.Reserved164 = 5;  // a field without a default keeps its value
  zel::app::resetToDefaults(o, 7);
  EXPECT_EQ(o.Reserved164, 5);
  EXPECT_EQ(o.MasterMono, 0);
  EXPECT_EQ(o.VisibleLines, 7);
  EXPECT_EQ(o.AutoFadeSpeed, 1);
  EXPECT_EQ(o.SilenceThreshold, 20);
  EXPECT_EQ(o.TriggerLevelDb, -18);
  EXPECT_EQ(o.Reserved184, -1);
  EXPECT_EQ(o.ColorNormalItem, 0xFFB980);
  EXPECT_EQ(o.Reserved220, 0x95EFFF);
  EXPECT_EQ(o.Reserved272, 13);
  EXPECT_EQ(o.FftOverlap, 2);
  EXPECT_EQ(o.Upscale48k, 1);
  EXPECT_EQ(std::string(o.Text400, 40), std::string("Default\0", 8) + std::string(32, ' '));
  const char* tag[] = {"Line %X", "%G", "%A", "%T"};
  const char* noTag[] = {"Line %X", "%D2", "%D1", "%F"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(o.TagDisplayLines[i], 20), (tag[i] + std::string(20, ' ')).substr(0, 20));
    EXPECT_EQ(zel::app::paddedText(o.NoTagDisplayLines[i], 20), noTag[i]);
  }
  EXPECT_EQ(std::string(o.TagTitleLine, 20), "%A - %T             ");
  EXPECT_EQ(zel::app::paddedText(o.NoTagTitleLine, 20), "%D1 - %F");
  EXPECT_EQ(std::string(o.Reserved880, 4), std::string(4, '\0'));
}

TEST(ProgramOptions, VisibleLinesForAMonitor) {
  EXPECT_EQ(zel::app::maxVisibleLinesForWidth(1920, false), 10);
  EXPECT_EQ(zel::app::maxVisibleLinesForWidth(1920, true), 7);
  EXPECT_EQ(zel::app::maxVisibleLinesForWidth(3840, false), 12);
  EXPECT_EQ(zel::app::maxVisibleLinesForWidth(0, false), -1);
}

TEST(ProgramOptions, FixesOfEveryStart) {
  struct Case {
    int32_t trigger, triggerAfter;
    int32_t smaller, smallerAfter;
    int32_t visible, limit, visibleAfter;
  } cases[] = {
      {3, 2, 3, 1, 15, 6, 6},  {4, 4, -3, -1, 1, 6, 3}, {7, 2, 0, 0, 5, 2, 3},
      {-1, 2, 2, 0, 3, 12, 3}, {0, 0, 1, 1, 12, 12, 12},
  };
  for (const Case& c : cases) {
    ProgramOptions o{};
    o.DefaultTriggerMode = c.trigger;
    o.SmallerPreview = c.smaller;
    o.VisibleLines = c.visible;
    o.EqBandMeters = 0;
    o.PreviewDeviceEnabled = 1;
    o.IndexId3 = 1;
    zel::app::StartFixInputs in;
    in.maxVisibleLines = c.limit;
    zel::app::applyStartFixes(o, in, nullptr);
    EXPECT_EQ(o.DefaultTriggerMode, c.triggerAfter);
    EXPECT_EQ(o.SmallerPreview, c.smallerAfter);
    EXPECT_EQ(o.VisibleLines, c.visibleAfter);
    EXPECT_EQ(o.EqBandMeters, 1);
    EXPECT_EQ(o.PreviewDeviceEnabled, 1);
    EXPECT_EQ(o.IndexId3, 1);
  }
  ProgramOptions o{};
  zel::app::StartFixInputs in;
  in.waveOutDevices = 1;
  in.crashDialogNoReindex = true;
  o.IndexId3 = 1;
  o.PreviewDeviceEnabled = 1;
  std::string logged;
  zel::app::applyStartFixes(o, in, [&](const std::string& l) { logged = l; });
  EXPECT_EQ(o.IndexId3, 0);
  EXPECT_EQ(o.PreviewDeviceEnabled, 0);
  EXPECT_EQ(logged, "Setting IndexID3 = 0 (Crash Dialog)");
}

TEST(ProgramOptions, FirstStartThenRestartThroughTheEngine) {
  // The engine keeps the data folder of its first start in this process.
  const std::string data = shelltest::ensureEngine();
  ASSERT_EQ(zel::app::startEngine("/opt/zel", data), "");
  plat::removeFile(data + "/Settings/Data/zelpopt.dat");
  ProgramOptions first{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(first, 0, zel::app::exportsEngine(), 7), -1);
  EXPECT_EQ(first.VisibleLines, 7);
  EXPECT_EQ(zeltest::readFile(data + "/Settings/Data/zelpopt.dat").size(), 884u);

  first.CueMode = 1;
  std::memset(first.Reserve884, 'r', sizeof first.Reserve884);
  ASSERT_EQ(zel::app::saveProgramOptions(first), 0);

  ProgramOptions second{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(second, 0, zel::app::exportsEngine(), 7), 0);
  EXPECT_EQ(second.CueMode, 1);
  // Only the engine's 884 bytes come back: the tail of the reserve starts empty again.
  EXPECT_EQ(std::string(second.Reserve884, 240), std::string(240, 'r'));
  EXPECT_EQ(std::string(second.Reserve884 + 240, 784), std::string(784, '\0'));

  // A stored record of another size: the defaults again, and the load says so.
  zeltest::writeFile(data + "/Settings/Data/zelpopt.dat", std::string(700, '\1'));
  ProgramOptions third{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(third, 0, zel::app::exportsEngine(), 7), -2);
  EXPECT_EQ(third.CueMode, 0);
  EXPECT_EQ(third.AutoFadeSpeed, 1);
}
