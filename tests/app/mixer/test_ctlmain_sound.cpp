// The panel on the real mixer, writing to a WAV file: a steady tone on a line, then the left
// fader dragged 40 pixels down (half), Space (silence) and Space again (half). The file holds the
// four levels in that order.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/app/mixer/paneltest.h"

using namespace paneltest;

namespace {

constexpr int kRate = 44100;
constexpr float kAmplitude = 0.25f;

// A 16-bit stereo WAV of a 1 kHz tone.
std::string toneWav(double seconds) {
  const uint32_t frames = static_cast<uint32_t>(seconds * kRate);
  std::string out = "RIFF";
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + frames * 4);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  out += "data";
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t s = static_cast<int16_t>(std::lround(32767.0 * kAmplitude * std::sin(2 * M_PI * 1000.0 * i / kRate)));
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
  return out;
}

// The left channel's RMS of each 1,024-frame window of a 16-bit stereo WAV.
std::vector<double> windowLevels(const std::string& wav) {
  std::vector<double> out;
  size_t pos = 12;
  while (pos + 8 <= wav.size()) {
    uint32_t size = 0;
    std::memcpy(&size, wav.data() + pos + 4, 4);
    if (wav.compare(pos, 4, "data") == 0) {
      const size_t start = pos + 8, frames = std::min<size_t>(size, wav.size() - start) / 4;
      for (size_t w = 0; w + 1024 <= frames; w += 1024) {
        double sum = 0;
        for (size_t i = w; i < w + 1024; ++i) {
          int16_t s = 0;
          std::memcpy(&s, wav.data() + start + i * 4, 2);
          sum += double(s) * s;
        }
        out.push_back(std::sqrt(sum / 1024) / 32768.0);
      }
      break;
    }
    pos += 8 + size + (size & 1);
  }
  return out;
}

int64_t blocksMixed() {
  ZelMixerStats st{};
  zelGetMixerStats(&st);
  return st.blocksMixed;
}

bool waitBlocks(int64_t n) {
  const int64_t target = blocksMixed() + n;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (blocksMixed() < target) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

TEST(MixerPanelSound, TheMasterFaderAndMuteReachTheMix) {
  RecordedPanel p;
  ASSERT_EQ(zelCheckAudio(), 0);
  zeltest::TempDir dir;
  const std::string out = dir.file("OUT.wav");
  zeltest::writeFile(dir.file("tone.wav"), toneWav(20));
  const std::u16string pri = plat::utf8ToUtf16("wav:" + out);
  zelSetReg(u"Settings", u"Audio Device Pri", pri.c_str(), static_cast<int32_t>((pri.size() + 1) * 2));
  zelSetReg(u"Settings", u"Audio Device Sec", u"none", 10);
  m::Options.Upscale48k = 0;
  m::Options.AgcMode = 0;
  zel::app::saveProgramOptions(m::Options);

  p->outside.setMainVol = &zelSetMainVol;  // the engine itself
  p->Init();                                // (1, 1, 1)
  LineRecord line{};
  line.lineNumber = 0;
  ASSERT_EQ(zelInitLine(&line, 0, nullptr, nullptr), 0);
  char message[256] = {};
  const std::u16string tone = plat::utf8ToUtf16(dir.file("tone.wav"));
  ASSERT_EQ(zelMixWavLine(&line, tone.c_str(), message, sizeof message), 0) << message;
  zelSetVolume(&line, 1.0f, 1.0f);
  ASSERT_EQ(zelStartAudio(), 0);
  EXPECT_TRUE(waitBlocks(40));
  p->Slider_MouseDown(0, Qt::LeftButton, 10);
  p->Slider_MouseMove(0, Qt::LeftButton, 50);
  p->Slider_MouseUp(0, Qt::LeftButton);
  EXPECT_TRUE(waitBlocks(40));
  p->UserControl_KeyDown(32, 0);
  EXPECT_TRUE(waitBlocks(40));
  p->UserControl_KeyDown(32, 0);
  EXPECT_TRUE(waitBlocks(40));
  zelKillAudio();
  zelMixReleaseLine(&line);
  zelDelReg(u"Settings", u"Audio Device Pri");
  zelDelReg(u"Settings", u"Audio Device Sec");

  // The levels in order, each window classed as full, half or silent (ramps left out).
  const std::vector<double> levels = windowLevels(zeltest::readFile(out));
  ASSERT_GT(levels.size(), 100u);
  const double full = kAmplitude / std::sqrt(2.0);
  std::vector<int> plateaus;
  int run = 0, last = -1;
  for (double l : levels) {
    int kind = -1;
    if (std::abs(l - full) < 0.05 * full) kind = 2;
    else if (std::abs(l - full / 2) < 0.05 * full) kind = 1;
    else if (l < 0.002) kind = 0;
    if (kind < 0) continue;
    run = kind == last ? run + 1 : 1;
    last = kind;
    // A level counts once it held for four windows.
    if (run == 4 && (plateaus.empty() || plateaus.back() != kind)) plateaus.push_back(kind);
  }
  // Silence may lead in before the tone reaches the mix.
  if (!plateaus.empty() && plateaus.front() == 0) plateaus.erase(plateaus.begin());
  ASSERT_GE(plateaus.size(), 4u);
  EXPECT_EQ(std::vector<int>(plateaus.begin(), plateaus.begin() + 4), (std::vector<int>{2, 1, 0, 1}));
}
