/*
 * Gives each test a freshly reset engine, its own data folder and a recording window that plays
 * the UI thread, and takes hooks, frame sinks and players down again afterwards. A test opens a
 * slot, waits with ready() and can then read the audio to its end with drain(). The waiting
 * helpers pump the window as they go, so that posted messages are delivered, and countOf() counts
 * those received so far.
 */
#pragma once
// A started engine with a fake UI thread for the media player tests.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/media/mediahooks.h"
#include "engine/media/playerslots.h"
#include "engine/media/videorouting.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/platform/media_fixtures.h"
#include "tests/support/testsupport.h"

namespace zeltest {

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    std::u16string data = plat::utf8ToUtf16(dir.path());
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    ui = std::make_unique<RecordingWindow>();
    zel::setMessageWindow(ui->handle());
    initMFOnce();
  }
  void TearDown() override {
    // Players are closed first, while the hooks, sinks and window they may still use are in place.
    zel::closeAllPlayersForTesting();
    zel::MediaHooks& h = zel::mediaHooks();
    h.songFileAudio = nullptr;
    h.openSharedFile = nullptr;
    h.closeSharedFile = nullptr;
    h.readSongTags = nullptr;
    h.readMp4Title = nullptr;
    h.requestLineStop = nullptr;
    h.reportError = nullptr;
    h.drawPreviewCaption = nullptr;
    for (int i = 0; i < kZelPlayerSlots; ++i) zel::setVideoFrameSink(i, nullptr);
    zel::setDefaultVideoFrameSink(nullptr);
    zel::setMessageWindow(0);
    ui.reset();
  }

  // Pumps the fake UI thread until `done` or the timeout.
  template <class F>
  bool until(F done, int ms = 5000) {
    return ui->pumpUntil([&] { return done(); }, std::chrono::milliseconds(ms));
  }
  int open(int slot, const std::string& path, int32_t* rate = nullptr, int32_t* ch = nullptr,
           int32_t songFileSlot = 0) {
    std::u16string p = plat::utf8ToUtf16(path);
    return zel::OpenPlayerSlot(slot, ui->handle(), p.c_str(), 0, rate, ch, nullptr, songFileSlot);
  }
  // Until the slot's player is ready to play, with what that posted delivered.
  bool ready(int slot) {
    bool ok = until([&] { return zel::GetPlayerState(slot) == 5; });
    ui->pump();
    return ok;
  }
  size_t countOf(uint32_t msg, intptr_t w, intptr_t l) const {
    size_t n = 0;
    for (auto& r : ui->received())
      if (r.msg == msg && r.wParam == w && r.lParam == l) ++n;
    // Only messages already pumped are counted, so wait or pump before relying on a count.
    return n;
  }
  size_t countOf(uint32_t msg) const {
    size_t n = 0;
    for (auto& r : ui->received())
      if (r.msg == msg) ++n;
    return n;
  }
  // Reads a slot's audio until the end (-1) or the timeout; values read, or -1 on a time-out.
  int64_t drain(int slot, int ms = 10000) {
    std::vector<int16_t> buf(16384);
    int64_t total = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // Pumping in every round keeps messages moving while this thread is busy reading.
      ui->pump();
      zel::BalanceSlotAudio(slot);
      int32_t n = zel::ReadSlotAudio(slot, static_cast<int32_t>(buf.size()), buf.data());
      if (n == -1) return total;
      // Values below -1 are errors, and returning -1 keeps them apart from an end with no audio,
      // which returns 0.
      if (n < -1) return -1;
      total += n;
      // Nothing is ready yet, so a short sleep gives the decoder time instead of spinning.
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }

  // The folder lives as long as the fixture and so outlasts the players that TearDown closes.
  TempDir dir;
  std::unique_ptr<RecordingWindow> ui;
};

}  // namespace zeltest
