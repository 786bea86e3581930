// The preview on the real engine: a search hit opened on line 23, the engine's ready notice
// routed through the main window's handling, the song heard on the preview output alone (both
// outputs are WAV files), and the preview closed by the first check after the song's end.
#include <QEvent>
#include <cmath>
#include <cstring>

#include "app/common/picturebutton.h"
#include "app/shell/programoptions.h"
#pragma push_macro("slots")
#undef slots
#include "engine/core/lineslot.h"
#pragma pop_macro("slots")
#include "tests/app/dispatch_host.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

constexpr int kRate = 44100;
constexpr double kAmplitude = 0.5;

// A 16-bit stereo WAV of a 440 Hz tone.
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
    const auto s = static_cast<int16_t>(std::lround(32767.0 * kAmplitude * std::sin(2 * M_PI * 440.0 * i / kRate)));
    u16(static_cast<uint16_t>(s));
    u16(static_cast<uint16_t>(s));
  }
  return out;
}

// The largest sample magnitude of a 16-bit WAV's data chunk (-1 when it has none).
int peakOf(const std::string& wav) {
  size_t pos = 12;
  while (pos + 8 <= wav.size()) {
    uint32_t size = 0;
    std::memcpy(&size, wav.data() + pos + 4, 4);
    if (wav.compare(pos, 4, "data") == 0) {
      const size_t start = pos + 8, n = std::min<size_t>(size, wav.size() - start) / 2;
      int peak = 0;
      for (size_t i = 0; i < n; ++i) {
        int16_t s = 0;
        std::memcpy(&s, wav.data() + start + 2 * i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
      }
      return peak;
    }
    pos += 8 + size + (size & 1);
  }
  return -1;
}

// Counts the preview's end checks, noting before each whether the engine had ended the song.
class TickWatch : public QObject {
 public:
  explicit TickWatch(const LineRecord& line) : line_(line) {}
  int ticks = 0, ticksAfterEnd = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Timer) return false;
    ++ticks;
    auto& rec = const_cast<LineRecord&>(line_);
    const bool playing = std::atomic_ref<int32_t>(rec.state).load() == 2 &&
                         std::atomic_ref<int32_t>(rec.stopRequest).load() != 1;
    if (!playing) ++ticksAfterEnd;
    return false;
  }

 private:
  const LineRecord& line_;
};

// The panel in a host whose message window takes the engine's notices as the main window does,
// the mixer writing its main output and its preview output to WAV files.
class PreviewSound : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    savedOptions_ = m::Options;
    m::Options.AgcMode = 0;
    m::Options.Upscale48k = 0;
    m::Options.CueMode = 0;
    m::Options.PreviewMaximize = 0;
    m::Options.PreviewDeviceAutoOff = 0;
    m::Options.PreviewMono = 0;
    zel::app::saveProgramOptions(m::Options);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"),
                   QString::fromStdString("wav:" + out.file("main.wav")));
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"),
                   QString::fromStdString("wav:" + out.file("cue.wav")));
    host_ = std::make_unique<apptest::DispatchHost>();
    ASSERT_EQ(zelStartAudio(), 0);
    zelSetMainVol(1.0f, 1.0f, 1.0f);
  }
  void TearDown() override {
    PanelTest::TearDown();
    zelKillAudio();
    host_.reset();
    zelDelReg(u"Settings", u"Audio Device Pri");
    zelDelReg(u"Settings", u"Audio Device Sec");
    m::Options = savedOptions_;
    zel::app::saveProgramOptions(m::Options);
  }

  zeltest::TempDir out;
  zel::app::ProgramOptions savedOptions_{};
  std::unique_ptr<apptest::DispatchHost> host_;
};

TEST_F(PreviewSound, AHitPlaysOnThePreviewOutputAloneAndClosesAtTheFirstCheckAfterItsEnd) {
  zeltest::writeFile(music.file("Queen - Tone.wav"), toneWav(10.0));
  index();
  start();
  host_->panel = panel.get();
  auto& p = *panel;
  p.openPreview = [](LineRecord* line, const QString& path) { m::OpenOnLine(line, path, 0, 0); };
  type(QStringLiteral("queen tone"));
  ASSERT_EQ(rows(), 1);
  p.lstSearch->setCurrentIndex(p.lstSearch->cells()->index(0, 0));
  TickWatch watch(p.previewLine);
  p.tmrCheckPreview.installEventFilter(&watch);

  p.cmdPreview_Click();
  ASSERT_TRUE(shelltest::processUntil([&] { return p.previewing(); }, 10000));
  // Cued before it plays, nothing in the main mix, full level on the preview output.
  EXPECT_EQ(std::atomic_ref<int32_t>(p.previewLine.cue).load(), 1);
  EXPECT_EQ(p.previewLine.slot->cue.load(), 1);
  EXPECT_TRUE(p.tmrCheckPreview.isActive());
  EXPECT_EQ(p.tmrCheckPreview.interval(), 100);
  EXPECT_EQ(p.cmdPreview->property("uiValue").toString(), QStringLiteral("playing"));

  ASSERT_TRUE(shelltest::processUntil([&] { return !p.tmrCheckPreview.isActive(); }, 15000));
  EXPECT_FALSE(p.previewing());
  EXPECT_EQ(p.cmdPreview->property("uiValue").toString(), QStringLiteral("idle"));
  // The song ran out while the checks went on, and the first check that saw it closed the line.
  EXPECT_GT(watch.ticks, 1);
  EXPECT_LE(watch.ticksAfterEnd, 1);
  EXPECT_LT(std::atomic_ref<int32_t>(p.previewLine.state).load(), 2);

  zelKillAudio();
  const int peak = static_cast<int>(std::lround(32767.0 * kAmplitude));
  EXPECT_EQ(peakOf(zeltest::readFile(out.file("main.wav"))), 0);
  EXPECT_NEAR(peakOf(zeltest::readFile(out.file("cue.wav"))), peak, peak / 50);
  // A second stop of the closed preview changes nothing.
  p.preStop();
  EXPECT_EQ(p.cmdPreview->property("uiValue").toString(), QStringLiteral("idle"));
}

}  // namespace
}  // namespace paneltest
