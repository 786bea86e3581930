#pragma once
// What the decks' tests share: decks on the real engine (the mixer on the "null" device, or a
// "wav:" file to listen to), held in a host of their own whose message window routes the engine's
// messages through the main window's dispatch; songs made by the tests (WAV tones, MP3s by lame,
// MP3+G pairs with CD+G packets on chosen channels).
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/lines/ctlline.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/shell/maindispatch.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#pragma push_macro("slots")
#undef slots
#include "engine/core/lineslot.h"
#include "engine/core/messages.h"
#pragma pop_macro("slots")
#include "app/widgets/listviewhooks.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/cdgstream.h"

namespace linestest {

namespace m = zel::app::mdlAPI;
using zel::app::ctlLine;

constexpr int kRate = 44100;

inline std::string q(const std::string& s) { return "'" + s + "'"; }

// A 16-bit stereo WAV of a tone (0 Hz: a constant level).
inline std::string writeWav(const std::string& path, double seconds, double amplitude = 0.3, double hz = 440.0) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::string out(44 + frames * 4, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  put32(4, static_cast<uint32_t>(36 + frames * 4));
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, kRate);
  put32(28, kRate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, static_cast<uint32_t>(frames * 4));
  for (size_t i = 0; i < frames; ++i) {
    const double v = hz > 0 ? amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate) : amplitude;
    const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
    std::memcpy(&out[44 + 4 * i], &s, 2);
    std::memcpy(&out[46 + 4 * i], &s, 2);
  }
  zeltest::writeFile(path, out);
  return path;
}

inline std::string writeMp3(const std::string& path, double seconds, double hz = 440.0) {
  const std::string wav = path + ".src.wav";
  writeWav(wav, seconds, 0.3, hz);
  EXPECT_EQ(zeltest::run("lame --quiet -b 128 " + q(wav) + " " + q(path)), 0);
  std::remove(wav.c_str());
  return path;
}

// An MP3+G pair: "<name>.mp3" and "<name>.cdg" beside it, the graphics using each channel of
// `channels` in 150 tile packets (channel 0 as well when it is listed).
inline std::string writeMp3G(const std::string& folder, const std::string& name, double seconds,
                             const std::vector<int>& channels = {4, 7}) {
  const std::string mp3 = writeMp3(folder + "/" + name + ".mp3", seconds);
  zeltest::CdgStream s;
  s.memoryPreset(0);
  for (int c : channels)
    for (int i = 0; i < 150; ++i) s.solidTile(1, i % 18, i % 50, c);
  const size_t packets = static_cast<size_t>(seconds * 300);
  while (static_cast<size_t>(s.count()) < packets) s.empty();
  zeltest::writeFile(folder + "/" + name + ".cdg",
                     std::string(reinterpret_cast<const char*>(s.data()), s.bytes().size()));
  return mp3;
}

// The left channel of a 16-bit stereo WAV as written by the "wav:" devices (empty without one)
// and its frame rate.
struct Recording {
  std::vector<int16_t> left;
  int rate = kRate;
};
inline Recording wavLeft(const std::string& path) {
  const std::string w = zeltest::readFile(path);
  Recording r;
  std::vector<int16_t>& out = r.left;
  if (w.size() >= 28) std::memcpy(&r.rate, w.data() + 24, 4);
  for (size_t pos = 12; pos + 8 <= w.size();) {
    uint32_t size = 0;
    std::memcpy(&size, w.data() + pos + 4, 4);
    if (w.compare(pos, 4, "data") == 0) {
      const size_t start = pos + 8, frames = std::min<size_t>(size, w.size() - start) / 4;
      out.resize(frames);
      for (size_t i = 0; i < frames; ++i) std::memcpy(&out[i], w.data() + start + 4 * i, 2);
      break;
    }
    pos += 8 + size + (size & 1);
  }
  return r;
}

// The first and last frame louder than `level` (-1, -1 when none is).
inline std::pair<long, long> soundingSpan(const std::vector<int16_t>& s, int level = 2000) {
  long first = -1, last = -1;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(static_cast<int>(s[i])) > level) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
    }
  return {first, last};
}

// The frequency of the tone in frames [from, to), from its interpolated upward zero crossings.
inline double toneHz(const Recording& r, long from, long to) {
  const std::vector<int16_t>& s = r.left;
  from = std::max(from, 1L);
  to = std::min(to, static_cast<long>(s.size()));
  double first = -1, last = -1;
  int crossings = 0;
  for (long i = from; i < to; ++i) {
    if (s[static_cast<size_t>(i - 1)] < 0 && s[static_cast<size_t>(i)] >= 0) {
      const double a = s[static_cast<size_t>(i - 1)], b = s[static_cast<size_t>(i)];
      const double at = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 2 ? (crossings - 1) / ((last - first) / r.rate) : 0.0;
}

// The display threads of the lines end and are joined, as at the program's shut-down (each call
// waits half a second; a slow sanitizer build may want more).
inline void stopDisplays() {
  for (int i = 0; i < 20 && zelStopDisplays() != 0; ++i) {
  }
}

// The decks of a test and the window that takes the engine's messages for them.
class Decks : public zel::app::LineHost, public zel::app::MainWindowHost {
 public:
  Decks() : dispatch_(*this) {
    window_ = plat::registerWindow([this](const plat::WindowEvent& e) -> intptr_t {
      return dispatch_.handle(e.msg, e.wParam, e.lParam, e.payloadBytes());
    });
    dispatch_.install();
    zel::setMessageWindow(window_);
    strip.resize(20 * ctlLine::kWidth, ctlLine::kHeight);
  }
  ~Decks() override {
    lines.clear();
    stopDisplays();
    if (videoSettingsHandedOver_) m::ProgramVideoSettings.showCdgOnTv = 0;
    zel::setMessageWindow(0);
    plat::unregisterWindow(window_);
  }

  // The preview pane's "CD+G on the TV" box, through the video settings record the program
  // hands the engine at start (a deck can preview karaoke only with it, or a preview device).
  void showCdgOnTv(bool on) {
    if (!videoSettingsHandedOver_) zelVidInitialize(window_, window_, &m::ProgramVideoSettings);
    videoSettingsHandedOver_ = true;
    m::ProgramVideoSettings.showCdgOnTv = on ? 1 : 0;
  }

  // A new deck with the next number, initialised unless told otherwise.
  ctlLine& add(int32_t noLoad = 1, bool init = true) {
    auto d = std::make_unique<ctlLine>(&strip, this);
    d->number = static_cast<int32_t>(lines.size());
    d->setObjectName(QStringLiteral("ctlLine_%1").arg(d->number));
    d->setGeometry(d->number * 163, 0, 163, ctlLine::kHeight);
    ctlLine& ref = *d;
    lines.push_back(std::move(d));
    if (init) ref.Init(noLoad);
    return ref;
  }
  ctlLine& operator[](size_t i) { return *lines[i]; }

  // --- LineHost ---
  int32_t lineCount() override { return static_cast<int32_t>(lines.size()); }
  ctlLine* line(int32_t i) override {
    return i >= 0 && i < lineCount() ? lines[static_cast<size_t>(i)].get() : nullptr;
  }
  void ClearXF(int32_t side) override {
    log.push_back("ClearXF " + std::to_string(side));
    for (auto& d : lines) d->ClearXF(side);
    if (side == 1) m::XFaderLeftLine = -1;
    if (side == 2) m::XFaderRightLine = -1;
  }
  void EnsureLineVisible(int32_t i) override { log.push_back("EnsureLineVisible " + std::to_string(i)); }
  void ChangeFocus(int32_t i, int32_t d) override {
    log.push_back("ChangeFocus " + std::to_string(i) + " " + std::to_string(d));
  }
  int32_t ValueLeft() override { return left; }
  int32_t ValueRight() override { return right; }
  int32_t LastPlaying() override { return lastPlaying; }
  void setLastPlaying(int32_t l) override { lastPlaying = l; }
  ZelWindow messageWindow() override { return window_; }
  QWidget* mainForm() override { return nullptr; }
  zel::app::MainWindowHost* windowHost() override { return this; }
  void Update(int32_t noLoad) override { log.push_back("Update " + std::to_string(noLoad)); }

  // --- MainWindowHost ---
  int32_t deckCount() override { return lineCount(); }
  zel::app::DeckLine* deck(int32_t i) override { return line(i); }
  zel::app::PlaylistPlayer* playlist() override { return nullptr; }
  zel::app::ListPanel* searchPanel() override { return nullptr; }
  zel::app::RequestServiceWindow* requestService() override { return nullptr; }
  zel::app::TriggerSettingsWindow* triggerSettings() override { return nullptr; }
  zel::app::KaraokeOutput* karaokeOutput() override { return nullptr; }
  void AddWebRequest(std::string_view) override {}
  void doHScroll(intptr_t, intptr_t) override {}
  void updatePreviewLabel(int32_t) override {}
  void InitDND(int32_t flag) override {
    for (auto& d : lines) d->InitDND(flag);
  }
  void startMenuIgnore() override { m::MenuOpen = 0; }
  void stopMenuIgnore() override {}

  QWidget strip;
  std::vector<std::unique_ptr<ctlLine>> lines;
  std::vector<std::string> log;
  int32_t left = 100, right = 100, lastPlaying = -1;

 private:
  zel::app::MainDispatch dispatch_;
  plat::WindowHandle window_ = 0;
  bool videoSettingsHandedOver_ = false;
};

// The engine's view of a deck's line.
inline LineSlot& slotOf(ctlLine& d) { return *d.record().slot; }
inline int32_t state(ctlLine& d) { return zel::app::rd(d.record().state); }

// Runs the statements in a child process of the test's own (the suite binary run again for this
// test): a line that hung stays dead for the rest of its process, and later tests use its slot.
#define LINES_IN_OWN_PROCESS(...)                                              \
  do {                                                                         \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                            \
    EXPECT_EXIT(                                                               \
        {                                                                      \
          [&] { __VA_ARGS__ }();                                               \
          std::fflush(stdout);                                                 \
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                   \
        },                                                                     \
        ::testing::ExitedWithCode(0), "");                                     \
  } while (0)

inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) { return shelltest::processUntil(done, ms); }
// Until a line that was stopped or seeked has its song ready again (its player reopens through the
// UI thread, so the events must flow).
inline bool settle(ctlLine& d) {
  return waitUntil([&] { return zel::app::rd(d.record().openStatus) == 1; });
}

// The decks' tests: the engine running the mixer on `device`, the program's default options,
// boxes recorded, the seams back to their stand-ins.
class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override { start("null"); }
  void start(const std::string& device, const std::string& preview = "none") {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    boxes = std::make_unique<shelltest::RecordedBoxes>();
    zel::app::resetToDefaults(m::Options, 12);
    m::Options.AgcMode = 0;
    zel::app::saveProgramOptions(m::Options);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), QString::fromStdString(device));
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), QString::fromStdString(preview));
    m::ClearCurrentSinger();
    m::ResetDragState();
    m::MenuOpen = 0;
    m::XFaderLeftLine = m::XFaderRightLine = -1;
    m::FillGenreTable();
    zel::app::deckSeams() = {};
    // Drops reach the decks through the engine's drag and drop, and the main window's handling
    // reads them there (whatever another test put in its place).
    widgets::installDropHooks();
    zel::app::pendingExports().zelGetDropFile = [](intptr_t drop, int32_t index, char16_t* buffer, int32_t units) {
      return buffer && units >= 260 ? ::zelGetDropFile(drop, index, buffer) : 0;
    };
    zel::app::pendingExports().DragFinish = [](intptr_t drop) { zelFinishDrop(drop); };
    ASSERT_EQ(zelStartAudio(), 0);
    zelSetMainVol(1.0f, 1.0f, 1.0f);
    decks = std::make_unique<Decks>();
  }
  void TearDown() override {
    decks.reset();
    stopDisplays();  // also those of decks the test made elsewhere
    zelKillAudio();
    zel::app::deckSeams() = {};
    boxes.reset();
  }
  // The mixer starts again on a "wavlive:" file, at the pace of a sound card (the media player
  // feeds some songs at real time); the file is complete once the audio is killed.
  void recordTo(const std::string& wav) {
    zelKillAudio();
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"),
                   QString::fromStdString("wavlive:" + wav));
    ASSERT_EQ(zelStartAudio(), 0);
    zelSetMainVol(1.0f, 1.0f, 1.0f);
  }
  // Opens the song on the deck and waits for the engine's ready notice.
  bool load(ctlLine& d, const std::string& path) {
    if (d.OpenFile(QString::fromStdString(path)) != 1) return false;
    return waitUntil([&] { return zel::app::rd(d.record().loading) == 0; });
  }

  zeltest::TempDir dir;
  std::unique_ptr<shelltest::RecordedBoxes> boxes;
  std::unique_ptr<Decks> decks;
};

}  // namespace linestest
