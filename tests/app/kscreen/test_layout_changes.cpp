// The layout editor's change state on a fake clock and a recording engine: the real-time apply
// after the last of a series, Apply that the engine refuses, and the closing question.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/kscreen/layoutchanges.h"

namespace {

using zel::app::LayoutChanges;

struct Rig {
  int64_t now = 0;                   // ms
  std::optional<int64_t> timerFrom;  // when tmrApply was last started
  std::vector<int64_t> saves;        // when the engine was handed the working copy
  std::vector<std::string> asked;
  int32_t saveResult = 0;
  int32_t answer = 0;
  int updates = 0;
  std::vector<std::string> steps;  // of Apply, in order
  LayoutChanges changes{LayoutChanges::Hooks{
      [this] {
        saves.push_back(now);
        steps.push_back("save");
        return saveResult;
      },
      [this] {
        ++updates;
        steps.push_back("update list");
      },
      [this] { timerFrom = now; },
      [this] { timerFrom.reset(); },
      [this] { return timerFrom.has_value(); },
      [this](bool withCancel) {
        asked.push_back(withCancel ? "yes/no/cancel" : "yes/no");
        return answer;
      },
      [this](bool on) { steps.push_back(on ? "hourglass" : "default pointer"); }}};

  // The clock moves on; the timer fires when its time has come.
  void advance(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      ++now;
      if (timerFrom && now - *timerFrom >= LayoutChanges::kRealtimeDelayMs) changes.timerFired();
    }
  }
};

TEST(LayoutChanges, RealTimeAppliesOnce150msAfterTheLast) {
  Rig r;
  r.changes.realtime = true;
  r.changes.mark();
  r.advance(100);
  r.changes.mark();
  r.advance(149);
  r.changes.mark();
  r.advance(149);
  EXPECT_TRUE(r.saves.empty());
  r.advance(1);
  ASSERT_EQ(r.saves.size(), 1u);
  EXPECT_EQ(r.saves[0], 249 + 150);
  EXPECT_EQ(r.updates, 1);
  EXPECT_FALSE(r.changes.applyEnabled());
  EXPECT_TRUE(r.changes.saveEnabled());
  r.advance(1000);
  EXPECT_EQ(r.saves.size(), 1u);
}

TEST(LayoutChanges, StatesOfTheThreeControls) {
  Rig r;
  r.changes.setClean();
  r.changes.filling = true;
  r.changes.mark();
  EXPECT_FALSE(r.changes.applyEnabled());  // filling marks nothing
  r.changes.filling = false;
  r.changes.mark();
  EXPECT_TRUE(r.changes.applyEnabled());
  EXPECT_FALSE(r.changes.saveEnabled());
  EXPECT_TRUE(r.changes.hintVisible());
  EXPECT_FALSE(r.timerFrom.has_value());
  // Ticking real time while Apply waits sends the changes 150 ms later.
  r.changes.realtimeClicked(true);
  r.advance(150);
  EXPECT_EQ(r.saves.size(), 1u);
  EXPECT_FALSE(r.changes.hintVisible());
  // Clearing it leaves a pending timer to run.
  r.changes.mark();
  r.changes.realtimeClicked(false);
  r.advance(150);
  EXPECT_EQ(r.saves.size(), 2u);
}

TEST(LayoutChanges, ARefusedApplyStaysChanged) {
  Rig r;
  r.saveResult = -1;
  r.changes.mark();
  EXPECT_FALSE(r.changes.apply());
  EXPECT_TRUE(r.changes.applyEnabled());
  EXPECT_FALSE(r.changes.saveEnabled());
  EXPECT_TRUE(r.changes.hintVisible());
  EXPECT_EQ(r.updates, 1);
  // In real time too: the close then asks.
  r.changes.realtime = true;
  r.changes.mark();
  r.advance(150);
  EXPECT_TRUE(r.changes.applyEnabled());
  r.answer = -1;
  EXPECT_FALSE(r.changes.queryClose(false));
  EXPECT_EQ(r.asked.back(), "yes/no/cancel");
}

TEST(LayoutChanges, ClosingQuestion) {
  struct {
    bool changed, shuttingDown;
    int32_t answer;
    bool closes;
    size_t saves;
    const char* asked;  // null: nothing asked
  } rows[] = {
      {false, false, 1, true, 0, nullptr},
      {true, false, 1, true, 1, "yes/no/cancel"},
      {true, false, 0, true, 0, "yes/no/cancel"},
      {true, false, -1, false, 0, "yes/no/cancel"},
      {true, true, 0, true, 0, "yes/no"},
      {true, true, -1, true, 0, "yes/no"},  // no Cancel to stop the shut-down with
      {true, true, 1, true, 1, "yes/no"},
  };
  for (auto row : rows) {
    Rig r;
    r.answer = row.answer;
    if (row.changed) r.changes.mark();
    EXPECT_EQ(r.changes.queryClose(row.shuttingDown), row.closes) << row.answer;
    EXPECT_EQ(r.saves.size(), row.saves) << row.answer;
    if (row.asked) {
      EXPECT_EQ(r.asked, std::vector<std::string>{row.asked});
    } else {
      EXPECT_TRUE(r.asked.empty());
    }
  }
}

TEST(LayoutChanges, ClosingWithTheTimerRunningAppliesFirstAndAsksNothing) {
  Rig r;
  r.changes.realtime = true;
  r.changes.mark();
  r.advance(20);
  EXPECT_TRUE(r.changes.queryClose(false));
  EXPECT_EQ(r.saves.size(), 1u);
  EXPECT_TRUE(r.asked.empty());
  EXPECT_FALSE(r.timerFrom.has_value());
}

}  // namespace

TEST(LayoutChanges, TheHourglassSpansTheSaveAndTheListUpdateAlsoWhenTheSaveFails) {
  for (int32_t result : {0, -1}) {
    Rig r;
    r.saveResult = result;
    r.changes.mark();
    r.changes.apply();
    EXPECT_EQ(r.steps, (std::vector<std::string>{"hourglass", "save", "update list", "default pointer"}))
        << result;
  }
}
