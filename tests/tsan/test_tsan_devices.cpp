// The devices' threads against the program's thread: MIDI messages arriving while the input is
// opened and closed, the outside app's worker searching while the program queries, and camera
// previews started and stopped while frames arrive. Under ThreadSanitizer in `make test-tsan`.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/devices/capturewindow.h"
#include "engine/devices/externalapp.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/midi/fakemidi.h"
#include "tests/support/testsupport.h"

namespace {

class DevicesThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    std::u16string data = plat::utf8ToUtf16(dir.path());
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    zel::setMessageWindow(ui.handle());
    EngineOptions o{};
    o.MidiInput = o.ShowCrossfader = o.MidiLights = 1;
    o.ExtAppAutoPause = 1;
    ASSERT_EQ(zelSaveOptions(&o), 0);
  }
  // Runs before the members are destroyed, so the engine lets go of the window handle before ui
  // unregisters it.
  void TearDown() override { zel::setMessageWindow(0); }
  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;
};

// One player that answers every call; the searches that use it never overlap.
class OnePlayer : public plat::MediaPlayerBus {
 public:
  std::optional<std::vector<std::string>> names(std::chrono::milliseconds) override {
    return std::vector<std::string>{"org.mpris.MediaPlayer2.spotify"};
  }
  std::optional<plat::MediaPlayerState> state(const std::string&, std::chrono::milliseconds) override {
    return plat::MediaPlayerState{playing ? "Playing" : "Paused", "A", "T", "P"};
  }
  bool command(const std::string&, plat::MediaPlayerCommand c, std::chrono::milliseconds) override {
    // Play sets it, PlayPause flips it, and other commands clear it: PlayPause while playing gives
    // false, and again gives true.
    playing = c == plat::MediaPlayerCommand::Play ||
              (c == plat::MediaPlayerCommand::PlayPause && !playing);
    return true;
  }
  bool playing = true;
};

}  // namespace

TEST_F(DevicesThreads, MidiInputOpenedAndClosedWhileMessagesArrive) {
  auto fake = std::make_shared<plat::midi::FakeBackend>(std::vector<std::string>{"In"},
                                                        std::vector<std::string>{"Mix Track"});
  plat::midi::setBackend(fake);
  std::atomic<bool> stop{false};
  // Sends note-on messages (status 0x90, note 0x10, velocity 0x7F) without a pause, so they also
  // arrive halfway through an open or a close and while the input is shut.
  std::thread controller([&] {
    while (!stop.load()) fake->inject(0, {0x90, 0x10, 0x7F});
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(mvStartMidi(ui.handle()), 0);
    // The light number stays within MIDI's data range of 0-127, and the odd rounds switch it on.
    zelDoLED(i % 128, i & 1);
    ui.pump();
    mvStopMidi();
  }
  stop = true;
  controller.join();
  // With the input stopped and the sender joined, this drains what was still queued. The second
  // pump must then add nothing, which shows that nobody is posting any more.
  ui.pump();
  size_t n = ui.count();
  ui.pump();
  EXPECT_EQ(ui.count(), n);
  plat::midi::setBackend(nullptr);
}

TEST_F(DevicesThreads, TheWorkerSearchesWhileTheProgramQueries) {
  auto bus = std::make_shared<OnePlayer>();
  zel::ExternalApp::Environment env;
  env.bus = [bus] { return bus; };
  zel::ExternalApp::global().setEnvironmentForTesting(env);
  zelSetRegInt("External App Enabled", 1);
  std::u16string name = u"spotify";
  // 7 is the length of "spotify" in UTF-16 units. The name also occurs in the bus name OnePlayer
  // reports.
  zelSetReg(u"Settings", u"External App Process Name", name.c_str(), 7);
  for (int i = 0; i < 100; ++i) {
    // Even rounds stop and odd rounds start, without waiting for the worker, so the query below
    // runs while a search may be under way. Its answer depends on timing, hence the loose check
    // for a result that is not negative.
    if (i % 2) zelStartExtProg();
    else zelStopExtProg();
    EXPECT_GE(zelFindExtProg(3, nullptr), 0);
    ui.pump();
  }
  // The worker must be idle before the last pump, or messages it had yet to post would be missing
  // from the count of one per start or stop call.
  zel::ExternalApp::global().waitIdle();
  ui.pump();
  EXPECT_EQ(ui.count(), 100u);
  // Five characters of two bytes and a two-byte terminator make 12.
  for (auto& r : ui.received()) EXPECT_EQ(r.payload.size(), 5u * 2 + 2) << "\"A - T\" and a NUL";
  zel::ExternalApp::global().resetForTesting();
  zel::ExternalApp::global().setEnvironmentForTesting({});
}

TEST_F(DevicesThreads, PreviewsStartedAndStoppedWhileFramesArrive) {
  ZelUiServices s{};
  s.createSurfaceChild = [](ZelWindow, int32_t, int32_t, int32_t, int32_t, int32_t, const char*) {
    ZelDC c = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
    plat::attachSurfaceTarget(c, [] {});
    return c;
  };
  s.destroySurfaceChild = [](ZelDC c) {
    // Undoes the creation in reverse: the target is detached while its window handle is still
    // registered.
    plat::detachSurfaceTarget(c);
    plat::unregisterWindow(c);
  };
  zelSetUiServices(&s);
  // FFmpeg's generated test picture at 100 frames a second brings a new frame about every 10 ms,
  // so starts and saves meet arriving frames.
  zelSetCapStandIn("lavfi:testsrc=size=320x240:rate=100");
  ZelWindow box = plat::registerWindow([](const plat::WindowEvent&) -> intptr_t { return 0; });
  for (int i = 0; i < 5; ++i) {
    // Nothing stops the preview inside the loop, so from the second round on this starts one over
    // a preview that is still running.
    ASSERT_EQ(zelStartCap(box, 0), 0);
    ui.pumpUntil([] { return zel::CaptureWindow::global().framesShown() > 0; },
                 std::chrono::seconds(5));
    std::u16string bmp = plat::utf8ToUtf16(dir.file("frame.bmp"));
    EXPECT_EQ(zelSavePic(box, bmp.c_str(), 320, 240, 0, 0), 0);
  }
  // The preview is stopped while the UI services are still installed, so its child window can
  // still be removed through them.
  EXPECT_EQ(zelStopCap(), 0);
  zelSetCapStandIn(nullptr);
  zelSetUiServices(nullptr);
  plat::unregisterWindow(box);
}
