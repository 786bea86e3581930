/*
 * Checks how the stored program options become usable at a start: fresh defaults, range repair,
 * start fixes and the load that ties them to the settings file. The tests of defaults, fixes and
 * ranges work on a record in memory. The two tests that load share one engine and its data folder,
 * so each puts the settings file into the state it needs first. A load answers 0 for a record it
 * keeps, -1 when none is stored and -2 when it gives up the stored one for the defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
  // Forty bytes in all: the seven letters, a NUL, then 32 blanks. The length 8 is given because a
  // std::string made from the literal alone would stop at the NUL.
  EXPECT_EQ(std::string(o.Text400, 40), std::string("Default\0", 8) + std::string(32, ' '));
  const char* tag[] = {"Line %X", "%G", "%A", "%T"};
  const char* noTag[] = {"Line %X", "%D2", "%D1", "%F"};
  for (int i = 0; i < 4; ++i) {
    // The raw field is padded with blanks and has no NUL: "%G" plus 18 blanks makes the 20 bytes.
    // paddedText takes such a field back to the bare text.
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
  // The last three numbers show how two limits meet: 15 lines with a limit of 6 become 6, but 5
  // lines with a limit of 2 become 3, so the floor of 3 wins over the monitor's limit.
  // SmallerPreview is not clamped: 2 ends at 0, while 3 ends at 1 and -3 at -1.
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
    // Null is accepted for the log. The default inputs give no cause to touch IndexId3 or
    // PreviewDeviceEnabled, so both stay 1; EqBandMeters goes from 0 to 1 in each case.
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
  // One wave-out device switches PreviewDeviceEnabled off, and the crash dialog's flag switches
  // IndexId3 off. The callback keeps just the last line logged, so that line has to be the one
  // about IndexID3.
  zel::app::applyStartFixes(o, in, [&](const std::string& l) { logged = l; });
  EXPECT_EQ(o.IndexId3, 0);
  EXPECT_EQ(o.PreviewDeviceEnabled, 0);
  EXPECT_EQ(logged, "Setting IndexID3 = 0 (Crash Dialog)");
}

TEST(ProgramOptions, FirstStartThenRestartThroughTheEngine) {
  // The engine keeps the data folder of its first start in this process.
  const std::string data = shelltest::ensureEngine();
  ASSERT_EQ(zel::app::startEngine("/opt/zel", data), "");
  // Another test may have stored options in the same folder, so the file is removed to get a true
  // first start.
  plat::removeFile(data + "/Settings/Data/zelpopt.dat");
  ProgramOptions first{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(first, 0, zel::app::exportsEngine(), 7), -1);
  EXPECT_EQ(first.VisibleLines, 7);
  EXPECT_EQ(zeltest::readFile(data + "/Settings/Data/zelpopt.dat").size(), 884u);

  first.CueMode = 1;
  // Marks the whole reserve, so the next load shows how far it is stored: the first 240 bytes
  // return as 'r' and the other 784 are zero.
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

namespace {

ProgramOptions defaults() {
  // Zeroed first, since resetToDefaults leaves fields without a default alone; records made this
  // way can then be compared with memcmp.
  ProgramOptions o{};
  zel::app::resetToDefaults(o, 7);
  return o;
}

}  // namespace

TEST(ProgramOptions, AFieldOutOfTheRangeItsControlsOfferTakesItsDefault) {
  using F = int32_t ProgramOptions::*;
  struct Case {
    F field;
    int32_t stored, after;
  } cases[] = {
      {&ProgramOptions::SearchPanelShown, 1630434966, 1},  // a 0/1 field
      {&ProgramOptions::SearchPanelShown, -1, 1},
      {&ProgramOptions::SearchPanelShown, 0, 0},
      {&ProgramOptions::CueMode, 2, 2},
      {&ProgramOptions::CueMode, 3, 0},
      {&ProgramOptions::AnalyzerStyle, 5, 5},
      {&ProgramOptions::AnalyzerStyle, 6, 1},
      {&ProgramOptions::AutoFadeSpeed, 5, 1},
      {&ProgramOptions::PitchRange, 3, 3},
      {&ProgramOptions::ColorLed, 0xFFFFFF, 0xFFFFFF},
      {&ProgramOptions::ColorLed, 0x1000000, 0xFFA804},
      {&ProgramOptions::ColorFocus, -5, 0xFFC0C0},
      {&ProgramOptions::TriggerLevelDb, -24, -24},
      {&ProgramOptions::TriggerLevelDb, -2, -18},
      {&ProgramOptions::TriggerSeconds, 0, 3},
      {&ProgramOptions::SilenceThreshold, 90, 90},
      {&ProgramOptions::SilenceThreshold, 95, 20},
      {&ProgramOptions::ExtraLines, 17, 17},
      {&ProgramOptions::ExtraLines, 18, 2},
      {&ProgramOptions::PreviewMutesMain, 3, 2},
      // No range of their own: every value means something, or the start's fixes see to it.
      {&ProgramOptions::MasterMono, 1234, 1234},
      {&ProgramOptions::MidiInputDevice, -7, -7},
      {&ProgramOptions::Reserved184, 77, 77},
      {&ProgramOptions::DefaultTriggerMode, 7, 7},
      {&ProgramOptions::VisibleLines, 99, 99},
  };
  // Each case starts from full defaults with one field changed. The list returned must have one
  // entry if the value was replaced and none if it was allowed: -24 passes silently for
  // TriggerLevelDb, while -2 falls back to -18 and is reported.
  for (const Case& c : cases) {
    ProgramOptions o = defaults();
    o.*c.field = c.stored;
    const std::vector<std::string> mended = zel::app::bringIntoRange(o);
    EXPECT_EQ(o.*c.field, c.after) << c.stored;
    EXPECT_EQ(mended.size(), c.stored == c.after ? 0u : 1u) << c.stored;
    ProgramOptions expected = defaults();
    expected.*c.field = c.after;
    EXPECT_EQ(std::memcmp(&o, &expected, sizeof o), 0) << "only the field changes: " << c.stored;
  }
  // A template with a control character is damage; letters of the code page are text.
  ProgramOptions o = defaults();
  // Index 3 lies in the blanks after "%A", so damage in the padding also costs the whole line,
  // which goes back to its default.
  o.TagDisplayLines[2][3] = '\x07';
  zel::app::setPaddedText(o.NoTagTitleLine, 20, "\xC9t\xE9 - %F");
  EXPECT_EQ(zel::app::bringIntoRange(o).size(), 1u);
  EXPECT_EQ(zel::app::paddedText(o.TagDisplayLines[2], 20), "%A");
  EXPECT_EQ(zel::app::paddedText(o.NoTagTitleLine, 20), "\xC9t\xE9 - %F");
  // The start keeps the lines to twenty in all.
  o = defaults();
  o.VisibleLines = 7;
  o.ExtraLines = 17;
  zel::app::applyStartFixes(o, zel::app::StartFixInputs{}, nullptr);
  // 20 less the 7 visible lines leaves 13; the range check alone would have let 17 stand.
  EXPECT_EQ(o.ExtraLines, 13);
}

TEST(ProgramOptions, AStoredRecordIsMendedAtItsLoadOrResetWhenItIsDamage) {
  const std::string data = shelltest::ensureEngine();
  ASSERT_EQ(zel::app::startEngine("/opt/zel", data), "");
  const std::string file = data + "/Settings/Data/zelpopt.dat";
  int notices = 0;
  zel::app::OptionsLoadHooks hooks;
  hooks.showResetNotice = [&] { ++notices; };

  // One field out of range (as `zelcli options defaults --save --set SearchPanelShown=...`
  // leaves it): mended and stored, the user's other choices kept, no notice.
  ProgramOptions chosen = defaults();
  chosen.CueMode = 2;
  chosen.SearchPanelShown = 1630434966;
  ASSERT_EQ(zel::app::saveProgramOptions(chosen), 0);
  ProgramOptions o{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(o, 0, zel::app::exportsEngine(), 7, hooks), 0);
  EXPECT_EQ(o.SearchPanelShown, 1);
  EXPECT_EQ(o.CueMode, 2);
  EXPECT_EQ(notices, 0);
  // The field sits at byte 52 of the file as a 32-bit integer with its low byte first, so a 1 is
  // stored as 01 00 00 00.
  EXPECT_EQ(zeltest::readFile(file).substr(52, 4), std::string("\1\0\0\0", 4)) << "the mended value is stored";

  // A record of the right size with random bytes: reset as a whole, with the notice, and the
  // same record as one of another size gives.
  std::mt19937 random(57);
  std::string noise(884, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  zeltest::writeFile(file, noise);
  ProgramOptions damaged{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(damaged, 0, zel::app::exportsEngine(), 7, hooks), -2);
  EXPECT_EQ(notices, 1);
  zeltest::writeFile(file, std::string(700, '\1'));
  ProgramOptions other{};
  EXPECT_EQ(zel::app::loadOptionsAtStart(other, 0, zel::app::exportsEngine(), 7, hooks), -2);
  EXPECT_EQ(std::memcmp(&damaged, &other, sizeof damaged), 0);
  EXPECT_EQ(damaged.SearchPanelShown, 1);
  EXPECT_EQ(damaged.MasterMono, 0);
  EXPECT_TRUE(zel::app::bringIntoRange(damaged).empty());
}
