#pragma once
// Drives the real mixer thread in tests: lines bound to the engine's slots with rings of their
// own, test-clock devices ("null:pri", "null:prev") stepped block by block, or "wav:" files read
// back after the mixer stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/masterequaliser.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/pluginhost.h"
#include "engine/mixer/ringbuffer.h"
#include "engine/zel.h"
#include "platform/audio/nulldevice.h"
#include "tests/support/testsupport.h"

namespace mixtest {

inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// 16-bit stereo samples of a WAV file the "wav:" device wrote (empty when unreadable).
inline std::vector<int16_t> readWav16(const std::string& path, int* rate = nullptr) {
  std::string b = zeltest::readFile(path);
  std::vector<int16_t> out;
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0) return out;
  if (rate) std::memcpy(rate, b.data() + 24, 4);
  out.resize((b.size() - 44) / 2);
  std::memcpy(out.data(), b.data() + 44, out.size() * 2);
  return out;
}

struct TestLine {
  std::unique_ptr<LineRecord> rec = std::make_unique<LineRecord>();
  std::vector<float> ring;
  LineSlot& slot() { return *rec->slot; }
};

class MixerHarness {
 public:
  MixerHarness() {
    zel::Mixer::instance().resetForTesting();
    zel::PluginHost::instance().resetForTesting();
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    zelInitLine(nullptr, 0, wide(prog.path()).c_str(), wide(data.path()).c_str());
    zel::setMessageWindow(window.handle());
    for (int32_t b = 0; b < 10; ++b) zelSetEQ(b, 0.0f);
    zelSetMainVol(1.0f, 1.0f, 1.0f);
    pri = plat::audio::registerNullDevice("pri");
    prev = plat::audio::registerNullDevice("prev");
    setDevices("null:pri", "none");
  }
  ~MixerHarness() {
    zel::Mixer::instance().resetForTesting();
    zel::PluginHost::instance().resetForTesting();
    for (auto& l : lines)
      if (l->rec->slot) l->rec->slot->ring = nullptr;
    zel::engine().resetForTesting();
    zel::setMessageWindow(0);
    plat::audio::unregisterNullDevice("pri");
    plat::audio::unregisterNullDevice("prev");
  }

  void setDevices(const std::string& primary, const std::string& preview) {
    auto& s = zel::SettingsStore::global();
    s.setText(u"Settings", u"Audio Device Pri", wide(primary));
    s.setText(u"Settings", u"Audio Device Sec", wide(preview));
  }
  void setOptions(const std::function<void(EngineOptions&)>& f) {
    EngineOptions o{};
    o.FftOverlap = 2;
    f(o);
    ASSERT_EQ(zelSaveOptions(&o), 0);
  }

  // A line bound to its slot with a ring of `ringFrames`, filled with `fill` frames of (l, r),
  // ready and playing at volume 1 and pitch 1,000.
  TestLine& playLine(int32_t number, float l, float r, int32_t fill = 400000,
                     int32_t ringFrames = 441000, int32_t mode = 0) {
    TestLine& t = bindLine(number, ringFrames, mode);
    std::vector<float> frames(2 * static_cast<size_t>(fill));
    for (int32_t i = 0; i < fill; ++i) {
      frames[2 * i] = l;
      frames[2 * i + 1] = r;
    }
    zel::LineBufferWrite(&t.slot(), frames.data(), fill);
    t.slot().playing.store(1);
    return t;
  }
  TestLine& bindLine(int32_t number, int32_t ringFrames, int32_t mode = 0) {
    lines.push_back(std::make_unique<TestLine>());
    TestLine& t = *lines.back();
    t.rec->lineNumber = number;
    t.rec->processingMode = mode;
    EXPECT_EQ(zelInitLine(t.rec.get(), 0, nullptr, nullptr), 0);
    t.ring.assign(2 * static_cast<size_t>(ringFrames), 0.0f);
    LineSlot& s = t.slot();
    s.ring = t.ring.data();
    s.ringSize = ringFrames;
    s.volume = s.targetVolume = 1.0f;
    s.pitch = s.targetPitch = 1000;
    s.processingMode = mode;
    zel::LineEqualiser::setUnityGains(s);
    t.rec->audioReady = 1;
    t.rec->state = 2;
    return t;
  }

  uint64_t mixed() const { return zel::Mixer::instance().counters().blocksMixed; }
  bool waitMixed(uint64_t n, int ms = 5000) {
    return waitFor([&] { return mixed() >= n || zelCheckAudio() == 0; }, ms) && mixed() >= n;
  }
  // Starts the mixer on the test clocks and lets it queue its first 8 blocks.
  void start() {
    ASSERT_EQ(zelStartAudio(), 0);
    ASSERT_EQ(zelCheckAudio(), 1);
    ASSERT_TRUE(waitMixed(plat::audio::kBlockCount));
  }
  // Plays `previewBlocks` on the preview clock, then `primaryBlocks` on the primary one, and waits
  // until the mixer has refilled what the primary played.
  void step(int primaryBlocks = 1, int previewBlocks = 0) {
    const uint64_t before = mixed();
    if (previewBlocks) prev->advanceBlocks(previewBlocks);
    const int played = pri->advanceBlocks(primaryBlocks);
    ASSERT_TRUE(waitMixed(before + static_cast<uint64_t>(played)));
  }
  // Runs the mixer on the "wav:" file `name` until it has mixed `blocks` blocks, stops it and
  // reads back what it wrote.
  std::vector<int16_t> renderToWav(const std::string& name, uint64_t blocks, int* rate = nullptr) {
    const std::string path = data.file(name);
    setDevices("wav:" + path, "none");
    EXPECT_EQ(zelStartAudio(), 0);
    EXPECT_TRUE(waitMixed(blocks));
    zelKillAudio();
    return readWav16(path, rate);
  }

  zeltest::TempDir prog, data;
  zeltest::RecordingWindow window;
  std::shared_ptr<plat::audio::NullDeviceControl> pri, prev;
  std::vector<std::unique_ptr<TestLine>> lines;
};

}  // namespace mixtest
