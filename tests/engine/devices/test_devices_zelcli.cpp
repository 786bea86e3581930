// The developer tool's camera and midi commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "engine/zel.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace {

// Runs that share a folder see each other's files and saved options, so one command can prepare
// the next.
zeltest::ToolRun tool(const zeltest::TempDir& dir, const std::string& args) {
  return zeltest::zelcli(dir, args);
}

}  // namespace

TEST(DevicesTool, CameraWritesTheFrameShownOfATestPattern) {
  zeltest::TempDir dir;
  auto r = tool(dir, "camera 0 --out frame.png --seconds 0.5 --source lavfi:testsrc=size=320x240:rate=30");
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 tests for a prefix. "frames " is 7 characters long, so the
  // count starts at offset 7.
  ASSERT_EQ(r.out.rfind("frames ", 0), 0u) << r.out;
  EXPECT_GT(std::atoi(r.out.c_str() + 7), 0);
  auto info = tool(dir, "image-info frame.png");
  EXPECT_EQ(info.out, "320 240\n");
}

TEST(DevicesTool, CameraWithoutSuchACameraFailsAfterItsAttempts) {
  zeltest::TempDir dir;
  auto start = std::chrono::steady_clock::now();
  auto r = tool(dir, "camera 3 --out frame.png --source lavfi:testsrc");
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("camera 3: not found"), std::string::npos) << r.err;
  // Nine waits of 100 ms make 900 ms, and the bound leaves 50 ms of slack. This run is a process
  // of its own and really sleeps.
  EXPECT_GE(took, std::chrono::milliseconds(850)) << "nine attempts 100 ms apart";
  EXPECT_NE(::access(dir.file("frame.png").c_str(), F_OK), 0);
}

TEST(DevicesTool, MidiThroughTheFakeBackend) {
  zeltest::TempDir dir;
  ASSERT_EQ(tool(dir, "options defaults --save").status, 0);
  auto ports = tool(dir, "midi ports --backend fake");
  EXPECT_EQ(ports.out, "in 0 Fake DJ Controller In\nout 0 Fake Mix Track Out\n");

  // Bytes may be given in hex or decimal. They are packed with the first byte lowest: 0x90, 0x3C,
  // 0x7F become 0x7F3C90, and 176, 7, 100 (B0, 07, 64 in hex) become 0x6407B0.
  auto listen = tool(dir, "midi listen --backend fake --seconds 0.3 --inject 0x90,0x3C,0x7F "
                          "--inject 176,7,100");
  EXPECT_EQ(listen.status, 0) << listen.err;
  EXPECT_EQ(listen.out, "ZM_MIDI_DATA 0x7F3C90 1\nZM_MIDI_DATA 0x6407B0 1\n");

  auto led = tool(dir, "midi led 60 on --backend fake");
  EXPECT_EQ(led.out, "result 0\n90 3C 7F\n");
  // Note -1 stands for the whole range: 128 messages in rising order, each a note-on with velocity
  // 0, which MIDI treats as note-off. Note 128 is past the range and is refused below.
  auto all = tool(dir, "midi led -1 off --backend fake");
  std::string expect = "result 0\n";
  for (int n = 0; n < 128; ++n) {
    char line[16];
    std::snprintf(line, sizeof line, "90 %02X 00\n", n);
    expect += line;
  }
  EXPECT_EQ(all.out, expect);
  EXPECT_EQ(tool(dir, "midi led 128 on --backend fake").status, 1);
  EXPECT_EQ(tool(dir, "midi listen --inject 1,2").status, 1) << "injecting needs the fake";
}

TEST(DevicesTool, MidiWithoutASequencerNamesTheReason) {
  if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  zeltest::TempDir dir;
  auto r = tool(dir, "midi ports --backend alsa");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no ALSA sequencer"), std::string::npos) << r.err;
}
