#pragma once
// The karaoke screen's frames run against fakes: a clock the test moves, windows that keep what
// they were shown, players that are in whatever state the test gives them, and the program's two
// records. The engine's shared routing values and event words are reset around every test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/previewmonitor.h"
#include "engine/kscreen/screenports.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"
#include "platform/core/text.h"
#include "tests/support/cdgstream.h"
#include "tests/support/testsupport.h"

namespace screentest {

constexpr ZelWindow kTv = 71, kPreview = 72, kKaraokeWindow = 73;

inline void ensureGuiApp() {
  if (qGuiApp) return;
  static int argc = 1;
  static char name[] = "test_engine";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // kept to the end of the process
}

struct FakePorts : zel::ScreenPorts {
  int64_t now = 1000;
  std::map<ZelWindow, QSize> sizes{{kTv, {960, 540}}, {kPreview, {390, 220}}};
  std::map<ZelWindow, bool> shown{{kTv, true}, {kPreview, true}};
  std::map<ZelWindow, QImage> frames;
  std::map<ZelWindow, int> presents;
  std::map<ZelWindow, std::vector<QRect>> changedAreas;  // per present
  int monitors = 1;
  std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> posted;
  std::map<int32_t, int32_t> states;  // slot -> player state
  std::vector<std::string> calls;
  int32_t drift = 0;
  int32_t lastFadeDirection = -1;
  zel::VideoScreenInputs lastFade;
  KScreenLayout layoutRecord = zel::defaultKScreenLayout();
  VideoSettings settings{0, 0, 0, 1, 0, 0, 0};
  bool recordsKnown = true;
  int videoSettingsStored = 0;
  std::map<std::u16string, std::u16string> pictures;
  std::string data, program;

  int64_t nowMs() override { return now; }
  QSize clientSize(ZelWindow w) override {
    auto it = sizes.find(w);
    return it == sizes.end() ? QSize() : it->second;
  }
  bool isVisible(ZelWindow w) override { return shown[w]; }
  // Only the changed part of a frame is taken (over magenta in a window that had no picture of
  // that size), so a changed area that misses a changed pixel leaves the window's picture wrong.
  void present(ZelWindow w, const plat::Surface& f, const QRect& changed) override {
    QImage& shown = frames[w];
    if (shown.size() != f.image().size()) {
      shown = QImage(f.image().size(), f.image().format());
      shown.fill(0xFFFF00FFu);
    }
    {
      QPainter p(&shown);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(changed.topLeft(), f.image(), changed);
    }
    changedAreas[w].push_back(changed);
    ++presents[w];
  }
  int monitorCount() override { return monitors; }
  void post(uint32_t msg, intptr_t w, intptr_t l) override { posted.emplace_back(msg, w, l); }
  int32_t playerState(int32_t slot) override {
    auto it = states.find(slot);
    return it == states.end() ? 0 : it->second;
  }
  // As the media player does: a video taken off its window is no longer the TV's or preview's.
  void setVideoWindow(int32_t slot, ZelWindow w) override {
    calls.push_back("window " + std::to_string(slot) + " " + std::to_string(w));
    if (w == 0) {
      zel::VideoRouting& r = zel::videoRouting();
      int32_t me = slot;
      if (!r.tvSlot.compare_exchange_strong(me, -1)) {
        me = slot;
        r.previewSlot.compare_exchange_strong(me, -1);
      }
    }
  }
  void startBackgroundVideo() override { calls.push_back("start background"); }
  void stopBackgroundVideo() override { calls.push_back("stop background"); }
  void applyVideoFades(int32_t direction, const zel::VideoScreenInputs& in) override {
    lastFadeDirection = direction;
    lastFade = in;
  }
  void copyVideoFrameToPreview(int32_t slot, bool) override {
    calls.push_back("copy " + std::to_string(slot));
  }
  void drawPreviewCaption(int32_t slot) override { calls.push_back("caption " + std::to_string(slot)); }
  int32_t openBackgroundSlot(ZelWindow w, const std::u16string& source) override {
    calls.push_back("open background " + std::to_string(w) + " " + plat::utf16ToUtf8(source));
    states[kZelBackgroundSlot] = 5;
    return 5;
  }
  void closeBackgroundSlot() override {
    calls.push_back("close background");
    states.erase(kZelBackgroundSlot);
  }
  int32_t videoDriftMs(int32_t) override { return drift; }
  KScreenLayout* layout() override { return recordsKnown ? &layoutRecord : nullptr; }
  VideoSettings* videoSettings() override { return recordsKnown ? &settings : nullptr; }
  bool applyPendingLayout() override { return false; }
  void storeVideoSettings(const VideoSettings&) override { ++videoSettingsStored; }
  std::u16string singerPicture(std::u16string_view singer) override {
    auto it = pictures.find(std::u16string(singer));
    return it == pictures.end() ? std::u16string() : it->second;
  }
  std::string dataFolder() override { return data; }
  std::string programFolder() override { return program; }

  std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> take(uint32_t msg) {
    std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> out;
    for (auto& p : posted)
      if (std::get<0>(p) == msg) out.push_back(p);
    return out;
  }
};

// A line as the line core leaves it: its slot, its CD+G packets, started.
struct TestLine {
  LineRecord rec{};
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();
  std::vector<uint8_t> packets;

  explicit TestLine(int32_t number = 2) {
    rec.lineNumber = number;
    rec.slot = slot.get();
    rec.state = 2;
    rec.fileType = 3;
    slot->totalFrames = 44100 * 180;
    slot->playing = 1;
  }
  TestLine& withCdg(const zeltest::CdgStream& s) {
    packets = s.bytes();
    rec.cdgData = packets.data();
    rec.cdgPackets = static_cast<int32_t>(packets.size() / 24);
    return *this;
  }
  TestLine& singer(const char16_t* name) {
    plat::copyToField(rec.singer, 32, name);
    return *this;
  }
  void at(double seconds) { slot->played = static_cast<int32_t>(seconds * 44100); }
};

// The engine's routing values and event words as a fresh screen finds them.
inline void resetScreenShared() {
  zel::VideoRouting& r = zel::videoRouting();
  r.tvWindow = kTv;
  r.previewWindow = kPreview;
  r.tvRequestSlot = -1;
  r.tvSlot = -1;
  r.previewRequestSlot = -1;
  r.previewSlot = -1;
  r.videoFadeLevel = 100;
  zel::ScreenSignals& s = zel::screenSignals();
  s.videoPlayState = 0;
  s.screenDirty = 0;
  s.screenRebuild = 0;
  s.decoderReset = 0;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGuiApp();
    resetShared();
    ports.data = dir.file("data");
    ports.program = dir.file("program");
    screen = std::make_unique<zel::KaraokeScreen>(ports);
    screen->setElements(std::make_shared<zel::ScreenElements>());
    screen->start();
  }
  void TearDown() override { resetShared(); }
  static void resetShared() { resetScreenShared(); }
  // Frames `ms` apart.
  void frames(int n, int64_t ms = 15) {
    for (int i = 0; i < n; ++i) {
      ports.now += ms;
      screen->frame();
    }
  }
  uint32_t layerAt(int x, int y) const { return screen->layerFrame().rgbAt(x, y); }
  uint32_t outputAt(int x, int y) const { return screen->outputFrame().rgbAt(x, y); }

  zeltest::TempDir dir;
  FakePorts ports;
  std::unique_ptr<zel::KaraokeScreen> screen;
};

}  // namespace screentest
