/*
 * Lets the karaoke windows be tested without real monitors or output. SetUp saves the engine call
 * table and replaces entries with functions that log a short text in calls, and a test then
 * compares that log or counts entries in it. TearDown puts the saved table back, so derived
 * fixtures must call both base methods.
 */
#pragma once
// The karaoke windows against a monitor list the test sets and engine calls that record what they
// were asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/karaoke/frmcdg.h"
#include "app/karaoke/karaokeseams.h"
#include "app/shell/mdlapi.h"
#include "tests/app/shell_fixture.h"

namespace karaoketest {

namespace m = zel::app::mdlAPI;
using zel::app::mdlAPI::MonitorEntry;

// Takes a size but stores edges: mon(100, 50, 800, 600, 0) has its right edge at 900 and its
// bottom at 650.
inline MonitorEntry mon(int l, int t, int w, int h, int primary) {
  return MonitorEntry{nullptr, l, t, l + w, t + h, primary};
}

struct KaraokeFixture : ::testing::Test {
  std::vector<MonitorEntry> monitors;
  std::vector<std::string> calls;
  zel::app::KaraokeCalls saved;

  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    saved = zel::app::karaokeCalls();
    auto& c = zel::app::karaokeCalls();
    c.setHW = [this](ZelWindow w) {
      calls.push_back("setHW");
      return w;
    };
    c.setFullScreen = [this](int32_t f) {
      calls.push_back("fullScreen " + std::to_string(f));
      return 0;
    };
    c.saveVSettings = [this] {
      calls.push_back("save");
      return 0;
    };
    c.setKaraoke = [this](LineRecord*, ZelWindow) {
      calls.push_back("bind");
      return 0;
    };
    c.loadLayout = [this](char*, ::KScreenLayout*) {
      calls.push_back("load");
      return 0;
    };
    c.setKSync = [this](int32_t k) {
      calls.push_back("sync " + std::to_string(k));
      return 0;
    };
    c.kSettingsChanged = [this] {
      calls.push_back("changed");
      return 0;
    };
    // Reads the member at each request, so a test can change monitors after SetUp.
    m::SetMonitorSource([this] { return monitors; });
    m::ProgramVideoSettings = {};
    m::KScreenLayout = {};
    m::AdvancedOptionsOpen = 0;
    m::KaraokePanel = nullptr;
    zelSetRegInt("Video FS Monitor X", 1);
    zelSetRegInt("Video FS Monitor Y", 1);
  }
  void TearDown() override {
    m::SetMonitorSource(nullptr);
    // Refreshed after the source is removed, so the test's monitors do not linger in the list.
    m::RefreshMonitorList();
    m::KaraokePanel = nullptr;
    zel::app::karaokeCalls() = saved;
  }
  // Compares whole entries: "sync" does not match "sync 0".
  int count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c == what;
    return n;
  }
};

}  // namespace karaoketest
