// MIDI controller input and lights through the in-process fake backend (and through the ALSA
// sequencer's virtual ports where the machine has one), the button map and the presets.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/options.h"
#include "engine/devices/midicontroller.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/midi/fakemidi.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the tests that go through the exports. Data flows from fake->inject() over the
// engine's open input to the window `ui`, and lights flow from zelDoLED() to the fake, where
// sent(i) shows what output i got. The fake has one input and two outputs; only output 1 has a
// name that lightsOutput() accepts, so the tests look for lights in sent(1) and expect sent(0) to
// stay empty.
class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zel::engine().resetForTesting();
    zel::resetOptionsForTesting();
    std::u16string data = plat::utf8ToUtf16(dir.path());
    // zelInitLine gives 1 on success, unlike the neighbouring exports, which give 0. The data
    // folder is a fresh temporary one, so no button map or preset exists when a test begins.
    ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
    options(1, 1, 0, 1);
    useFake({"Controller In"}, {"Midi Through", "DJ Mix Track Out"});
  }
  void TearDown() override {
    // Stopping comes first, so that the ports are closed while the fake that opened them is still
    // the installed backend.
    mvStopMidi();
    plat::midi::setBackend(nullptr);
  }
  // Saves a complete options block in which the fields not named here are zero. The ASSERT leaves
  // only this helper on failure; the calling test goes on.
  void options(int32_t input, int32_t crossfader, int32_t device, int32_t lights) {
    EngineOptions o{};
    o.MidiInput = input;
    o.ShowCrossfader = crossfader;
    o.MidiInputDevice = device;
    o.MidiLights = lights;
    ASSERT_EQ(zelSaveOptions(&o), 0);
  }
  // The test shares ownership of the fake with the backend slot, so it can still inject and
  // inspect after handing it over. A test that swaps the fake midway has to call mvStartMidi again
  // to open ports on the new one.
  void useFake(std::vector<std::string> ins, std::vector<std::string> outs) {
    fake = std::make_shared<plat::midi::FakeBackend>(std::move(ins), std::move(outs));
    plat::midi::setBackend(fake);
  }
  // What the window received as ZM_MIDI_DATA, after the fake delivered everything injected.
  std::vector<intptr_t> received() {
    // The order matters: messages are delivered on another thread, so pumping before the wait
    // could miss some that are still on their way.
    EXPECT_TRUE(fake->waitDelivered());
    ui.pump();
    std::vector<intptr_t> out;
    for (auto& r : ui.received()) {
      EXPECT_EQ(r.msg, static_cast<uint32_t>(ZM_MIDI_DATA));
      EXPECT_EQ(r.lParam, 1);
      out.push_back(r.wParam);
    }
    return out;
  }

  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;
  std::shared_ptr<plat::midi::FakeBackend> fake;
};

bool haveSequencer() { return ::access("/dev/snd/seq", R_OK | W_OK) == 0; }

}  // namespace

// Byte i lands in bits 8*i and up: 0x90 | 0x3C << 8 | 0x7F << 16 = 0x7F3C90. The result is 64 bits
// wide, so -1 for "not a short message" can't be mistaken for a packed value.
TEST(MidiMessages, ShortMessagesArePackedStatusFirst) {
  struct Case {
    Bytes in;
    int64_t packed;
  } cases[] = {
      {{0x90, 0x3C, 0x7F}, 0x7F3C90},
      {{0xB0, 0x07, 0x64}, 0x6407B0},
      {{0xC2, 0x05}, 0x05C2},
      {{0xF8}, 0xF8},              // timing goes on like any short message
      {{}, -1},
      {{0xF0, 0x7E, 0xF7}, -1},    // system exclusive is a long message
      {{0x90, 0x3C, 0x7F, 0x00}, -1},
      {{0x3C, 0x7F}, -1},          // no status byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(zel::MidiController::packShortMessage(c.in.data(), c.in.size()), c.packed)
        << c.in.size();
}

// The third row has two acceptable names and gives 0, so the lower index wins. "Pad Controller"
// shows that the word Controller alone is not enough; -1 means no output fits.
TEST(MidiMessages, TheLightsGoToTheFirstOutputNamingTheController) {
  struct Case {
    std::vector<std::string> names;
    int chosen;
  } cases[] = {
      {{"Midi Through", "USB DJ Numark Controller"}, 1},
      {{"mixtrack deck", "Ctl MixTrack Unit"}, 1},  // letter case counts
      {{"Mix Track Deck", "Numark"}, 0},
      {{"Midi Through", "Pad Controller"}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(zel::MidiController::lightsOutput(c.names), c.chosen);
}

TEST_F(MidiTest, EveryShortMessageOfTheInputReachesTheWindow) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  EXPECT_EQ(fake->openInputCount(), 1);
  fake->inject(0, {0x90, 0x3C, 0x7F});
  // A system exclusive message between two short ones: it must vanish without disturbing the order
  // of its neighbours.
  fake->inject(0, {0xF0, 0x01, 0xF7});
  fake->inject(0, {0x80, 0x3C, 0x00});
  EXPECT_EQ(received(), (std::vector<intptr_t>{0x7F3C90, 0x003C80}));
}

TEST_F(MidiTest, NothingIsPostedOnceStopReturns) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  // Keeps the input busy from a second thread while the main thread stops it. inject() gives false
  // once no input is open, which ends the loop before its 2000 rounds are up.
  std::thread flood([&] {
    for (int i = 0; i < 2000 && fake->inject(0, {0xB0, 1, static_cast<uint8_t>(i & 0x7F)}); ++i) {
    }
  });
  // Waits for the first message to arrive, so that the stop meets a running stream and not a
  // thread that has yet to begin.
  ASSERT_TRUE(ui.pumpUntil([&] { return ui.count() > 0; }));
  EXPECT_EQ(mvStopMidi(), 0);
  EXPECT_EQ(fake->openInputCount(), 0) << "the driver's thread has ended";
  flood.join();
  // Messages posted before the stop may still be queued. They are drained here, so that atStop
  // holds the full count and any later growth would be a post made after the stop.
  ui.pump();
  size_t atStop = ui.count();
  EXPECT_FALSE(fake->inject(0, {0x90, 1, 1}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ui.pump();
  EXPECT_EQ(ui.count(), atStop);
}

TEST_F(MidiTest, TheOptionsDecideWhetherAnInputOpens) {
  // The rows run in order without a stop between them. Row two expects no open input although row
  // one opened one, so a new start has to close the earlier input. Options that switch MIDI off
  // count as success (0); only device 3, with a single input present, gives -1.
  struct Case {
    int32_t input, crossfader, device;
    int32_t result;
    int open;
  } cases[] = {
      {1, 1, 0, 0, 1},
      {0, 1, 0, 0, 0},   // MIDI input off
      {1, 0, 0, 0, 0},   // no crossfader shown
      {1, 1, -1, 0, 0},  // no device: the window is kept, nothing opens
      {1, 1, 3, -1, 0},  // no such device
  };
  for (const Case& c : cases) {
    options(c.input, c.crossfader, c.device, 1);
    EXPECT_EQ(mvStartMidi(ui.handle()), c.result) << c.device;
    EXPECT_EQ(fake->openInputCount(), c.open) << c.device;
    EXPECT_EQ(fake->inject(0, {0x90, 1, 1}), c.open == 1) << c.device;
    EXPECT_TRUE(fake->waitDelivered());
  }
  EXPECT_EQ(received(), std::vector<intptr_t>{0x010190}) << "only the open input posted";
  fake->setBroken(true);
  // Valid options are put back first, so the -1 comes from the broken backend and not from the
  // missing device of the last row.
  options(1, 1, 0, 1);
  EXPECT_EQ(mvStartMidi(ui.handle()), -1);
  EXPECT_NE(zel::MidiController::global().lastError(), "");
}

TEST_F(MidiTest, LightsAreThreeByteNoteOnsOnTheControllersOutput) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  EXPECT_EQ(zelDoLED(60, 1), 0);
  EXPECT_EQ(zelDoLED(60, 0), 0);
  // Note 60 is 0x3C. Off is also a note-on (0x90), with velocity 0 in place of 0x7F, and not a
  // note-off (0x80).
  EXPECT_EQ(fake->sent(1), (std::vector<Bytes>{{0x90, 0x3C, 0x7F}, {0x90, 0x3C, 0x00}}));
  EXPECT_TRUE(fake->sent(0).empty());
  EXPECT_EQ(fake->openOutputCount(), 1) << "opened once, kept";
  mvStopMidi();
  EXPECT_EQ(fake->openOutputCount(), 0);
}

TEST_F(MidiTest, NoteMinusOneDarkensAll128Lights) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  // The second argument asks for "on", yet the velocity sent is 0: with note -1 the state is
  // ignored.
  EXPECT_EQ(zelDoLED(-1, 1), 0);
  auto sent = fake->sent(1);
  // Has to be fatal, because the loop below indexes sent[0] to sent[127].
  ASSERT_EQ(sent.size(), 128u);
  for (int n = 0; n < 128; ++n) EXPECT_EQ(sent[n], (Bytes{0x90, static_cast<uint8_t>(n), 0x00}));
}

TEST_F(MidiTest, LightsNeedTheOptionTheInputAndAValidNote) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  // Notes outside -1 to 127 are refused with -1, whereas a light that merely has nowhere to go
  // gives 0. 0x90 is 144, so a status byte passed as a note is refused too.
  EXPECT_EQ(zelDoLED(128, 1), -1);
  EXPECT_EQ(zelDoLED(-2, 0), -1);
  EXPECT_EQ(zelDoLED(0x90, 1), -1);
  // The lights option takes effect at the next zelDoLED, without a new mvStartMidi.
  options(1, 1, 0, 0);
  EXPECT_EQ(zelDoLED(60, 1), 0);
  options(1, 1, -1, 1);
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);  // no input open
  EXPECT_EQ(zelDoLED(60, 1), 0);
  EXPECT_TRUE(fake->sent(1).empty());

  useFake({"In"}, {"Pad Controller"});  // no controller output: nothing sent, not an error
  options(1, 1, 0, 1);
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  EXPECT_EQ(zelDoLED(60, 1), 0);
  EXPECT_EQ(fake->openOutputCount(), 0);
}

TEST_F(MidiTest, AnOutputThatGoesAwayIsReported) {
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  // The first light proves that the output works; the failing send after it must both return -1
  // and close the port.
  ASSERT_EQ(zelDoLED(1, 1), 0);
  fake->setBroken(true);
  EXPECT_EQ(zelDoLED(1, 0), -1);
  EXPECT_EQ(fake->openOutputCount(), 0);
}

TEST_F(MidiTest, TheButtonMapIsFoundOrMissing) {
  char16_t buf[64];
  EXPECT_EQ(zelLoadMidi(buf, 64), -1);
  std::u16string map = u"1=Play;2=Cue;3=Sync";
  ASSERT_EQ(zelSaveMidi(map.c_str(), static_cast<int32_t>(map.size())), 0);
  // Filled with 0xFF so that the string built from buf ends in the right place only if the load
  // writes a terminator. The save gets the length in characters, 19 here, without one.
  std::memset(buf, 0xFF, sizeof buf);
  EXPECT_EQ(zelLoadMidi(buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), map);
  EXPECT_EQ(zelLoadMidi(nullptr, 64), -1);
  EXPECT_EQ(zelSaveMidi(nullptr, 3), -1);
}

TEST_F(MidiTest, PresetsRoundTripAsRawFiles) {
  // Zeros and 0xFF inside the data show that it is stored as raw bytes. The file is therefore
  // compared with a string of explicit length, which a zero does not cut short.
  const uint8_t data[] = {1, 0, 2, 0xFF, 0};
  ASSERT_EQ(zelSaveMidiPreset(3, "Club Night", data, sizeof data), 0);
  EXPECT_EQ(zeltest::readFile(dir.file("Settings/MIDI/Preset 3 Name.dat")), "Club Night");
  EXPECT_EQ(zeltest::readFile(dir.file("Settings/MIDI/Preset 3 Data.dat")),
            std::string(reinterpret_cast<const char*>(data), sizeof data));
  uint8_t back[8];
  std::memset(back, 0xAA, sizeof back);
  EXPECT_EQ(zelLoadMidiPreset(3, back, sizeof back), 0);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  EXPECT_EQ(back[5], 0) << "the rest of the buffer is cleared";
  uint8_t small[2];
  // A buffer smaller than the preset is not an error: it gets the first bytes and the call still
  // gives 0.
  EXPECT_EQ(zelLoadMidiPreset(3, small, 2), 0);
  EXPECT_EQ(small[0], 1);
  EXPECT_EQ(zelSaveMidiPreset(4, "x", nullptr, 5), -1);
}

// The ALSA sequencer's virtual ports stand in for a controller where the machine has one.
TEST_F(MidiTest, AlsaVirtualPortsCarryInputAndLights) {
  if (!haveSequencer()) GTEST_SKIP() << "no ALSA sequencer";
  // Removes the fake that SetUp installed; backend() then gives the real one.
  plat::midi::setBackend(nullptr);
  RtMidiOut controllerOut(RtMidi::LINUX_ALSA, "Zel Test");
  controllerOut.openVirtualPort("Zel Test Buttons");
  RtMidiIn controllerIn(RtMidi::LINUX_ALSA, "Zel Test");
  // Atomic because RtMidi runs the callback on its own thread while the test polls the count.
  std::atomic<int> lights{0};
  // RtMidi takes a plain function pointer, so the lambda can't capture and the counter travels
  // through the user pointer. Set before the port opens, so that no message goes to RtMidi's queue
  // instead.
  controllerIn.setCallback(
      [](double, std::vector<unsigned char>* m, void* user) {
        if (m->size() == 3 && (*m)[0] == 0x90 && (*m)[1] == 60)
          static_cast<std::atomic<int>*>(user)->fetch_add(1);
      },
      &lights);
  // The name contains "Mix Track", which makes this port the lights' output.
  controllerIn.openVirtualPort("Zel Test Mix Track");

  std::vector<std::string> ins;
  ASSERT_GE(plat::midi::backend()->inputNames(&ins, nullptr), 0);
  int port = -1;
  // The port's place in the list depends on the machine, so it is looked up by a part of its name.
  for (size_t i = 0; i < ins.size(); ++i)
    if (ins[i].find("Zel Test Buttons") != std::string::npos) port = static_cast<int>(i);
  ASSERT_GE(port, 0);
  options(1, 1, port, 1);
  ASSERT_EQ(mvStartMidi(ui.handle()), 0);
  const unsigned char note[] = {0x90, 0x3C, 0x7F};
  controllerOut.sendMessage(note, 3);
  EXPECT_TRUE(ui.pumpUntil([&] { return ui.count() > 0; }));
  ASSERT_GE(ui.count(), 1u);
  EXPECT_EQ(ui.received()[0].wParam, 0x7F3C90);
  EXPECT_EQ(zelDoLED(60, 1), 0);
  EXPECT_TRUE(ui.pumpUntil([&] { return lights.load() > 0; }, std::chrono::seconds(2)));
  EXPECT_EQ(mvStopMidi(), 0);
}

TEST(MidiAlsa, WithoutASequencerEveryCallGivesMinusOneWithTheReason) {
  if (haveSequencer()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  auto alsa = plat::midi::makeAlsaBackend();
  // Starts with an entry to show that a failed listing empties the vector and leaves no old names
  // behind. The calls below also show that the reason and the list may be null.
  std::vector<std::string> names{"stale"};
  std::string why;
  EXPECT_EQ(alsa->inputNames(&names, &why), -1);
  EXPECT_TRUE(names.empty());
  EXPECT_NE(why.find("/dev/snd/seq"), std::string::npos) << why;
  EXPECT_EQ(alsa->outputNames(nullptr, nullptr), -1);
  EXPECT_EQ(alsa->openInput(0, [](const uint8_t*, size_t) {}, nullptr), nullptr);
  EXPECT_EQ(alsa->openOutput(0, nullptr), nullptr);
}
