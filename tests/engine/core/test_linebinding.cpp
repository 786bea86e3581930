/*
 * Checks how zelInitLine starts the engine and ties a caller's line record to an engine slot, and
 * how zelUpdatePos turns the slot's frame counts into the record's percentage and time left. With
 * a null record zelInitLine does the global start and gives 1; with a record it binds and gives 0,
 * or -1 when it refuses. The start must come first, because settings need its data folder. The
 * engine is process-wide, so the tests that start it reset it first. Those that end the process
 * run that part in a child.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/settingsstore.h"
#include "engine/zel.h"
#include "tests/support/testsupport.h"

namespace {

// Gives each test a started engine and a value-initialised record, so a test sets just the fields
// it is about.
class LineBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    // Copying char by char into UTF-16 is right for ASCII paths, which the temporary folder is
    // taken to have.
    data = std::u16string(dir.path().begin(), dir.path().end());
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    rec = std::make_unique<LineRecord>();
  }
  zeltest::TempDir dir;
  std::u16string data;
  std::unique_ptr<LineRecord> rec;
};

}  // namespace

TEST_F(LineBinding, GlobalStartHappensOnceAndKeepsTheFirstFolders) {
  // SetUp has already started the engine, so this call still gives 1 but its folders are ignored.
  EXPECT_EQ(zelInitLine(nullptr, 0, u"/elsewhere", u"/other/data"), 1);
  EXPECT_EQ(zel::engine().programFolder(), "/opt/zel");
  EXPECT_EQ(zel::engine().dataFolder(), dir.path());
  EXPECT_EQ(zel::SettingsStore::global().dataFolder(), dir.path());
}

TEST_F(LineBinding, BindingSetsTheSlotAndCountsEachBind) {
  rec->lineNumber = 7;
  // A leftover path from earlier use, which binding must clear.
  rec->path[0] = u'x';
  EXPECT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  LineSlot& s = zel::engine().slot(7);
  // The line number picks the slot, and the link runs both ways: the record points to its slot and
  // the slot to its record.
  EXPECT_EQ(rec->slot, &s);
  EXPECT_EQ(s.record.load(), rec.get());
  EXPECT_FLOAT_EQ(s.duckGain.load(), 1.0f);
  EXPECT_EQ(rec->path[0], 0);
  EXPECT_EQ(rec->bindCount, 1);
  // Binding the same record again is allowed and counted, so bindCount goes from 1 to 2.
  EXPECT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(rec->bindCount, 2);
}

TEST_F(LineBinding, ASlotHoldingAnOpenSongIsNotRebound) {
  rec->lineNumber = 3;
  ASSERT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  float ring[4];
  // A ring that is not null marks the slot as in use. The slot outlives this local array, so the
  // pointer is cleared before the test ends.
  zel::engine().slot(3).ring = ring;  // as an open song holds it
  LineRecord other{};
  other.lineNumber = 3;
  EXPECT_EQ(zelInitLine(&other, 0, nullptr, nullptr), -1);
  EXPECT_EQ(other.slot, nullptr);
  EXPECT_EQ(zel::engine().slot(3).record.load(), rec.get());
  zel::engine().slot(3).ring = nullptr;
}

TEST_F(LineBinding, UpdatePosition) {
  rec->lineNumber = 0;
  ASSERT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  LineSlot& s = zel::engine().slot(0);
  // Time left is in hundredths of a second at 44100 frames a second: 441000 frames left give 1000.
  // The percentage is cut, not rounded, and stops at 99, even when all frames are played. In the
  // first row 238140000 times 100 is far beyond 32 bits.
  struct Case {
    int32_t total, played, percent, timeLeft;
  } cases[] = {
      {476280000, 238140000, 50, 540000},  // three hours, half way: needs a 64-bit product
      {441000, 441000, 99, 0},
      {441000, 0, 0, 1000},
      {441000, 440999, 99, 0},
  };
  for (const Case& c : cases) {
    s.totalFrames = c.total;
    s.played = c.played;
    EXPECT_EQ(zelUpdatePos(rec.get()), 0);
    EXPECT_EQ(rec->percent, c.percent) << c.total << " " << c.played;
    EXPECT_EQ(rec->timeLeft, c.timeLeft) << c.total << " " << c.played;
  }
  // A total of 0 cannot be divided by, so the call succeeds and leaves 33 and 44 as they are.
  s.totalFrames = 0;
  rec->percent = 33;
  rec->timeLeft = 44;
  EXPECT_EQ(zelUpdatePos(rec.get()), 0);
  EXPECT_EQ(rec->percent, 33);
  EXPECT_EQ(rec->timeLeft, 44);
  EXPECT_EQ(zelUpdatePos(nullptr), 0);
}

TEST_F(LineBinding, ATornDownRecordIsLeftAlone) {
  rec->lineNumber = 2;
  ASSERT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), 0);
  // A total other than 0 gives zelUpdatePos something to work out, so an unchanged record shows
  // that the torn-down state stopped it.
  zel::engine().slot(2).totalFrames = 1000;
  rec->state = kZelLineTornDown;
  LineRecord before = *rec;
  EXPECT_EQ(zelInitLine(rec.get(), 0, nullptr, nullptr), -1);
  EXPECT_EQ(zelUpdatePos(rec.get()), -1);
  EXPECT_EQ(std::memcmp(&before, rec.get(), sizeof before), 0);
}

TEST(EngineStart, AStartWithoutFoldersStartsNothingAndALaterOneCompletesIt) {
  zeltest::TempDir dir;
  zel::engine().resetForTesting();
  const std::u16string data(dir.path().begin(), dir.path().end());
  // A start that lacks either folder gives -1 and leaves the engine unstarted, so a complete call
  // can follow.
  EXPECT_EQ(zelInitLine(nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", u""), -1) << "no data folder";
  EXPECT_EQ(zelInitLine(nullptr, 0, nullptr, data.c_str()), -1) << "no program folder";
  EXPECT_FALSE(zel::engine().initialised());
  // No setting reports success while there is no data folder.
  const char16_t text[] = u"x";
  EngineOptions options{};
  // The failure values differ: zelSetRegInt gives 0 where the others give -1, and zelGetRegInt
  // hands back the caller's default.
  EXPECT_EQ(zelSetRegInt("Running", 1), 0);
  EXPECT_EQ(zelSetReg(u"Settings", u"Key", text, 2), -1);
  EXPECT_EQ(zelSetReg(u"Data", u"zelvst", text, 2), -1);
  EXPECT_EQ(zelSaveOptions(&options), -1);
  EXPECT_EQ(zelResetQuestions(), -1);
  EXPECT_EQ(zelGetRegInt("Running", -7), -7);

  EXPECT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
  EXPECT_TRUE(zel::engine().initialised());
  EXPECT_EQ(zel::engine().dataFolder(), dir.path());
  EXPECT_NE(zelSetRegInt("Running", 1), 0);
  EXPECT_EQ(zelGetRegInt("Running", -7), 1);
  EXPECT_EQ(zelResetQuestions(), 0);
  EXPECT_EQ(zelInitLine(nullptr, 0, nullptr, nullptr), 1) << "started: later calls change nothing";
  EXPECT_EQ(zel::engine().dataFolder(), dir.path());
  zel::engine().resetForTesting();
}

TEST(EngineInfo, Version) { EXPECT_EQ(zelGetDLLVersion(), 9100); }

TEST(EngineInfo, DieNowMarksACleanEnd) {
  zeltest::TempDir dir;
  EXPECT_EXIT(
      {
        zel::engine().resetForTesting();
        std::u16string data(dir.path().begin(), dir.path().end());
        zelInitLine(nullptr, 0, u"/opt", data.c_str());
        zelSetRegInt("Running", 1);
        zelDieNow(1);
      },
      ::testing::ExitedWithCode(0), "");
  // The exit took place in a child process, so the result is read from disk by a new store. The
  // default of -1 tells a missing setting from the stored 0.
  zel::SettingsStore s(dir.path());
  EXPECT_EQ(s.getRegInt("Running", -1), 0);
}

TEST(EngineInfo, FatalWhenTheDataFolderCannotBeMade) {
  zeltest::TempDir dir;
  // A plain file where a parent folder is needed makes the data folder impossible to create,
  // whatever the user's rights.
  zeltest::writeFile(dir.file("file"), "x");
  EXPECT_EXIT(
      {
        zel::SettingsStore s(dir.file("file/data"));
        s.setRegInt("x", 1);
      },
      ::testing::ExitedWithCode(1), "Can't Find Application Data Path - Please Reinstall Zel");
}
