/*
 * Checks the audio output devices behind one block interface: fill a block, write it, wait until
 * it is done, use it again. The "null:" device moves only when its control object advances it,
 * which makes play order, underruns and injected failures exact; "null" and "wavlive:" follow the
 * real clock, "wav:" writes at once, and one case streams through PortAudio. Further cases cover
 * how a stored setting becomes a device and how devices are listed. A block belongs to the device
 * from a successful write until done() reports true, and must not be refilled in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "engine/zel.h"
#include "platform/audio/devicelist.h"
#include "platform/audio/nulldevice.h"
#include "platform/audio/outputdevice.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

using namespace plat::audio;

namespace {

// Block i holds the sample value base + i in every slot, so played audio tells the blocks apart.
void fill(OutputDevice& d, int i, int frames, int16_t base = 100) {
  for (int s = 0; s < frames * kChannels; ++s) d.block(i)[s] = static_cast<int16_t>(base + i);
}

class NullClockDevice : public ::testing::Test {
 protected:
  // Capture is switched on before the device opens, so that what it plays can be compared sample
  // by sample. A failed ASSERT here makes the framework skip the test body, so the cases can rely
  // on dev.
  void SetUp() override {
    ctl = registerNullDevice("t");
    ctl->setCapture(true);
    auto r = openDevice("null:t", Format{44100, 1024});
    ASSERT_EQ(r.error, kDeviceOk) << r.message;
    dev = std::move(r.device);
  }
  // The device goes first, while the name it was opened under is still registered.
  void TearDown() override {
    dev.reset();
    unregisterNullDevice("t");
  }
  // The test's side of the device: it plays frames, injects failures and hands back what was
  // captured. It stays usable while dev is closed and opened again.
  std::shared_ptr<NullDeviceControl> ctl;
  std::unique_ptr<OutputDevice> dev;
};

}  // namespace

TEST_F(NullClockDevice, BlocksPlayInWriteOrderAndAreDoneOnceWhollyPlayed) {
  EXPECT_TRUE(ctl->isOpen());
  for (int i = 0; i < kBlockCount; ++i) EXPECT_TRUE(dev->done(i));
  // Written out of index order on purpose: playback has to follow the order of the writes, so the
  // capture starts with 103, then 101, then 102.
  for (int i : {3, 1, 2}) {
    fill(*dev, i, 1024);
    ASSERT_EQ(dev->write(i, 1024), kDeviceOk);
  }
  // A block still queued is refused, which protects its samples from being replaced before they
  // are heard.
  EXPECT_EQ(dev->write(1, 1024), kDeviceStillPlaying);
  EXPECT_FALSE(dev->done(3));
  EXPECT_EQ(ctl->advanceFrames(1000), 1000);
  EXPECT_FALSE(dev->done(3));  // 24 frames still to go
  EXPECT_EQ(ctl->advanceFrames(24), 24);
  EXPECT_TRUE(dev->done(3));
  EXPECT_FALSE(dev->done(1));
  // The return value counts blocks really played, not blocks asked for.
  EXPECT_EQ(ctl->advanceBlocks(5), 2);  // only two left
  EXPECT_EQ(dev->blocksWritten(), 3u);
  EXPECT_EQ(dev->blocksPlayed(), 3u);
  EXPECT_EQ(dev->framesPlayed(), 3u * 1024);
  auto got = ctl->captured();
  ASSERT_EQ(got.size(), 3u * 1024 * 2);
  EXPECT_EQ(got[0], 103);
  EXPECT_EQ(got[1024 * 2], 101);
  EXPECT_EQ(got.back(), 102);
  // Dry: the device plays silence and counts it as underrun.
  EXPECT_EQ(ctl->advanceFrames(100), 0);
  EXPECT_EQ(dev->underrunFrames(), 100u);
}

// 1,024 frames at 44,100 Hz last as long as about 1,114.6 at 48,000 Hz, so a steady producer has
// to vary its block length. The length given at opening is the upper limit, and each write may be
// shorter.
TEST_F(NullClockDevice, VariableBlockLengthsAsAFortyEightKilohertzDeviceTakesThem) {
  // A test clock can be open once at a time, so the device from SetUp() has to be closed before
  // the name is opened at another rate.
  dev.reset();
  auto r = openDevice("null:t", Format{48000, 1115});
  ASSERT_EQ(r.error, kDeviceOk);
  dev = std::move(r.device);
  const int pattern[4] = {1115, 1114, 1115, 1114};
  for (int i = 0; i < 4; ++i) {
    fill(*dev, i, pattern[i]);
    ASSERT_EQ(dev->write(i, pattern[i]), kDeviceOk);
  }
  EXPECT_EQ(dev->write(4, 1116), kDeviceBadParameter);
  EXPECT_EQ(ctl->advanceFrames(1115 + 1114), 2229);
  EXPECT_TRUE(dev->done(0));
  EXPECT_TRUE(dev->done(1));
  EXPECT_FALSE(dev->done(2));
  EXPECT_EQ(ctl->advanceBlocks(2), 2);
  EXPECT_EQ(dev->framesPlayed(), 4458u);
  auto got = ctl->captured();
  ASSERT_EQ(got.size(), 4458u * 2);
  // The last sample of block 0 and the first of block 1 sit side by side: a short block is not
  // padded to the full length.
  EXPECT_EQ(got[1115 * 2 - 1], 100);
  EXPECT_EQ(got[1115 * 2], 101);
  EXPECT_EQ(ctl->openFormat().sampleRate, 48000);
}

TEST_F(NullClockDevice, BadWritesAndInjectedFailuresLeaveTheBlockFree) {
  // One bad index below and one above the range, then a length of zero and one frame more than the
  // 1,024 opened.
  for (auto [i, frames] : {std::pair{-1, 10}, {kBlockCount, 10}, {0, 0}, {0, 1025}})
    EXPECT_EQ(dev->write(i, frames), kDeviceBadParameter);
  ctl->setFailWrites(true);
  // The index wraps round, so blocks are tried again after a failed write. Had a failure left one
  // taken, the second attempt would report it as still playing.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(dev->write(k % kBlockCount, 1024), kDeviceFailed);
  EXPECT_TRUE(dev->done(0));
  EXPECT_EQ(dev->blocksWritten(), 0u);
  ctl->setFailWrites(false);
  EXPECT_EQ(dev->write(0, 1024), kDeviceOk);
}

TEST_F(NullClockDevice, OpeningFailsAsTheControlSays) {
  EXPECT_EQ(openDevice("null:t", Format{}).error, kDeviceBusy);  // already open
  dev.reset();
  EXPECT_FALSE(ctl->isOpen());
  ctl->setFailOpen(true);
  EXPECT_EQ(openDevice("null:t", Format{}).error, kDeviceBusy);
  ctl->setFailOpen(false);
  auto r = openDevice("null:t", Format{});
  EXPECT_EQ(r.error, kDeviceOk);
  // The open in SetUp() and the one just made; the refused attempts are not counted.
  EXPECT_EQ(ctl->openCount(), 2);
  EXPECT_EQ(ctl->closeCount(), 1);
  EXPECT_EQ(openDevice("null:nobody", Format{}).error, kDeviceNotFound);
  EXPECT_EQ(openDevice("null", Format{0, 1024}).error, kDeviceBadFormat);
}

TEST_F(NullClockDevice, StopDropsQueuedBlocksUnplayed) {
  for (int i = 0; i < kBlockCount; ++i) ASSERT_EQ(dev->write(i, 1024), kDeviceOk);
  // Plays 10 frames of block 0, so that stop() meets a block that is partly played. It is freed
  // with the others but not counted as played.
  ctl->advanceFrames(10);
  dev->stop();
  for (int i = 0; i < kBlockCount; ++i) EXPECT_TRUE(dev->done(i));
  EXPECT_EQ(dev->blocksPlayed(), 0u);
  fill(*dev, 5, 1024);
  ASSERT_EQ(dev->write(5, 1024), kDeviceOk);
  EXPECT_EQ(ctl->advanceBlocks(1), 1);
  EXPECT_EQ(ctl->captured().back(), 105);  // the new block, whole, not the rest of the old one
  EXPECT_EQ(ctl->captured().size(), (10u + 1024) * 2);
}

// The writer fills blocks as they come free while another thread plays them in uneven steps:
// every block arrives whole and in order (and the sanitizers see no race on the block memory).
TEST_F(NullClockDevice, WriterAndPlayerOnTwoThreads) {
  constexpr int kBlocks = 400;
  std::atomic<bool> done{false};
  std::thread player([&] {
    int step = 1;
    while (!done.load()) {
      ctl->advanceFrames(step);
      // The steps run 1, 8, 57, 400, 2801, 1602 and so on, at most 3001. Some end inside a block
      // and some span several, which moves the block boundaries around under the writer.
      step = step * 7 % 3001 + 1;
    }
  });
  for (int n = 0; n < kBlocks; ++n) {
    int i = n % kBlockCount;
    while (!dev->done(i)) std::this_thread::yield();
    int frames = 1000 + n % 24;
    // fill() adds the index i, so a base of n - i makes each sample n. Blocks that reuse the same
    // memory can then be told apart.
    fill(*dev, i, frames, static_cast<int16_t>(n - i));  // sample value n
    ASSERT_EQ(dev->write(i, frames), kDeviceOk);
  }
  while (dev->blocksPlayed() < kBlocks) std::this_thread::yield();
  // The player may stop only after the last block has played; stopped sooner, it would leave the
  // loop above waiting without end.
  done.store(true);
  player.join();
  auto got = ctl->captured();
  size_t at = 0;
  // Block 0 consists of zeros and looks like silence, so no zeros are skipped before it. Underrun
  // ahead of it passes for its samples, and the zeros left over are skipped before block 1.
  for (int n = 0; n < kBlocks; ++n) {
    // Silence between blocks is underrun; the blocks themselves come whole.
    while (at < got.size() && got[at] == 0 && n != 0) ++at;
    int frames = 1000 + n % 24;
    // Checked before the samples are read, so a capture that is too short fails here instead of
    // being read past its end.
    ASSERT_LE(at + static_cast<size_t>(frames) * 2, got.size());
    for (int s = 0; s < frames * 2; ++s) ASSERT_EQ(got[at + s], n) << "block " << n;
    at += static_cast<size_t>(frames) * 2;
  }
}

// The writer waits for a block instead of asking again and again: the player wakes it as it
// finishes the block, and a block nobody plays ends the wait at its bound.
TEST_F(NullClockDevice, AWriterWaitingForABlockWakesWhenItIsPlayed) {
  fill(*dev, 0, 1024);
  ASSERT_EQ(dev->write(0, 1024), kDeviceOk);
  dev->waitDone(0, std::chrono::milliseconds(30));
  EXPECT_FALSE(dev->done(0)) << "nobody played it";
  std::thread player([&] {
    // The delay gives the main thread time to be inside waitDone() before the block is played.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ctl->advanceBlocks(1);
  });
  const auto t0 = std::chrono::steady_clock::now();
  dev->waitDone(0, std::chrono::seconds(30));
  EXPECT_TRUE(dev->done(0));
  // Far below the 30 s bound, so the wait ended because the block was played and not because time
  // ran out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  player.join();
  dev->waitDone(0, std::chrono::seconds(30));  // done already: returns at once
}

// A device that plays on the writer's own clock sleeps until the block's end is due.
TEST(RealTimeNullDevice, AWaitEndsWhenTheBlockHasPlayed) {
  for (const char* name : {"null", "wavlive"}) {
    SCOPED_TRACE(name);
    zeltest::TempDir dir;
    auto r = openDevice(name == std::string("null") ? std::string("null") : "wavlive:" + dir.file("w.wav"),
                        Format{44100, 4410});
    ASSERT_EQ(r.error, kDeviceOk) << r.message;
    auto& d = *r.device;
    fill(d, 0, 4410);
    fill(d, 1, 2205);
    ASSERT_EQ(d.write(0, 4410), kDeviceOk);  // 100 ms
    ASSERT_EQ(d.write(1, 2205), kDeviceOk);  // 50 ms more
    const auto t0 = std::chrono::steady_clock::now();
    d.waitDone(1, std::chrono::seconds(30));
    EXPECT_TRUE(d.done(1)) << "the wait lasted as long as the sound";
    // The two blocks last 150 ms together. They started playing shortly before t0 was taken, hence
    // the 10 ms of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));
    d.waitDone(1, std::chrono::seconds(30));
    EXPECT_EQ(d.framesPlayed(), 6615u);
  }
}

TEST(RealTimeNullDevice, PlaysAtTheClockOfTheMachine) {
  auto r = openDevice("null", Format{44100, 4410});
  ASSERT_EQ(r.error, kDeviceOk);
  auto& d = *r.device;
  ASSERT_EQ(d.write(0, 4410), kDeviceOk);  // 100 ms
  ASSERT_EQ(d.write(1, 441), kDeviceOk);
  EXPECT_FALSE(d.done(1));
  // The sleep count bounds the loop, so a clock that stands still fails the checks below instead
  // of hanging the test.
  for (int i = 0; i < 2000 && !d.done(1); ++i) plat::sleepMs(1);
  EXPECT_TRUE(d.done(0));
  EXPECT_TRUE(d.done(1));
  EXPECT_EQ(d.framesPlayed(), 4851u);
}

TEST(WavDevice, WritesEveryBlockAndAppearsWhenClosed) {
  zeltest::TempDir dir;
  std::string path = dir.file("out.wav");
  auto r = openDevice("wav:" + path, Format{48000, 1115});
  ASSERT_EQ(r.error, kDeviceOk) << r.message;
  auto& d = *r.device;
  for (int n = 0; n < 3; ++n) {
    int frames = n == 1 ? 1114 : 1115;
    fill(d, n, frames);
    ASSERT_EQ(d.write(n, frames), kDeviceOk);
    EXPECT_TRUE(d.done(n));  // written at once
  }
  EXPECT_EQ(zeltest::listFolder(dir.path()).size(), 1u);
  EXPECT_NE(zeltest::listFolder(dir.path())[0], "out.wav");  // still under its temporary name
  // Destroying the device completes the file and gives it its final name. The reference d is dead
  // from here on.
  r.device.reset();
  ASSERT_EQ(zeltest::listFolder(dir.path()), std::vector<std::string>{"out.wav"});
  std::string f = zeltest::readFile(path);
  // A 44-byte header and 1115 + 1114 + 1115 = 3344 frames of two 16-bit samples, 4 bytes each.
  ASSERT_EQ(f.size(), 44u + 3344 * 4);
  // Copies the bytes out, because a header field need not be aligned for a direct read. The values
  // compare as they are on a little-endian machine.
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, f.data() + at, 4); return v; };
  auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, f.data() + at, 2); return v; };
  EXPECT_EQ(f.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own 8 leading bytes, so it is the 44-byte header less 8, plus the
  // data.
  EXPECT_EQ(u32(4), 36u + 3344 * 4);
  EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), 2);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 48000u * 4);
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(f.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 3344u * 4);
  EXPECT_EQ(u16(44), 100);
  EXPECT_EQ(u16(44 + 1115 * 4), 101);
  // Block 2 starts after 1115 + 1114 = 2229 frames, so the shorter middle block was written
  // without padding.
  EXPECT_EQ(u16(44 + 2229 * 4), 102);
}

// "wavlive:" keeps blocks queued until a sound card would have played them, so a producer that
// decodes at real time is never overtaken, and it records what it was given without gaps.
TEST(WavDevice, TheLiveVariantPlaysAtTheSpeedOfASoundCard) {
  zeltest::TempDir dir;
  std::string path = dir.file("live.wav");
  auto r = openDevice("wavlive:" + path, Format{44100, 1024});
  ASSERT_EQ(r.error, kDeviceOk) << r.message;
  auto& d = *r.device;
  auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < 4; ++n) {
    fill(d, n, 1024);
    ASSERT_EQ(d.write(n, 1024), kDeviceOk);
  }
  EXPECT_FALSE(d.done(3)) << "not played the moment it was queued";
  while (!d.done(3)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Four blocks of 1,024 frames at 44,100 Hz take 92.9 ms; 5 ms are allowed for timing.
  EXPECT_GE(ms, 4 * 1024 * 1000.0 / 44100 - 5);  // about 93 ms of sound
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a gap with nothing queued
  fill(d, 0, 1024);
  ASSERT_EQ(d.write(0, 1024), kDeviceOk);
  while (!d.done(0)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // What is still queued when the mixer stops is kept, as the fast device keeps it.
  fill(d, 1, 1024);
  fill(d, 2, 1024);
  ASSERT_EQ(d.write(1, 1024), kDeviceOk);
  ASSERT_EQ(d.write(2, 1024), kDeviceOk);
  // Both blocks are still queued here. On the test clock stop() drops such blocks, but a recording
  // keeps them.
  d.stop();
  r.device.reset();
  std::string f = zeltest::readFile(path);
  // Four blocks, one after the pause and two queued at the stop make seven.
  ASSERT_EQ(f.size(), 44u + 7 * 1024 * 4) << "the gap is not recorded, the queued blocks are";
  uint16_t first;
  std::memcpy(&first, f.data() + 44, 2);
  EXPECT_EQ(first, 100);
}

// An empty path, a relative one and one in a missing folder must fail when the device is opened,
// not at a later write.
TEST(WavDevice, NeedsAnAbsolutePathInAFolderThatExists) {
  for (const char* n : {"wav:", "wav:out.wav", "wav:/nonexistent-folder/x.wav"})
    EXPECT_NE(openDevice(n, Format{}).error, kDeviceOk) << n;
}

TEST(DeviceChoice, StoredNamesBecomeDevices) {
  std::vector<DeviceInfo> list = {{"ALSA: pulse", "pulse", "ALSA", false, 0},
                                  {"ALSA: default", "default", "ALSA", true, 1},
                                  {"ALSA: USB Audio (hw:1,0)", "USB Audio (hw:1,0)", "ALSA", false, 2}};
  struct Case {
    std::string stored;
    DeviceRole role;
    // True where chooseDevice() returns nothing, meaning no device is wanted. That holds for
    // "none" on the preview; on the primary the same word falls back.
    bool none;
    std::string name;
    int index;
    // Set when a stored choice could not be honoured. An empty setting gives the same empty name
    // and index -1 but is no fallback, because nothing had been chosen.
    bool fellBack;
  };
  // Listed names match without regard to case and come back in the list's own spelling with their
  // index. The "null" and "wav:" names are not in the list, so they pass through unchanged with
  // index -1.
  const Case cases[] = {
      {"ALSA: pulse", DeviceRole::Primary, false, "ALSA: pulse", 0, false},
      {"alsa: USB AUDIO (hw:1,0)", DeviceRole::Preview, false, "ALSA: USB Audio (hw:1,0)", 2, false},
      {"ALSA: gone", DeviceRole::Primary, false, "", -1, true},
      {"ALSA: gone", DeviceRole::Preview, false, "", -1, true},
      {"", DeviceRole::Primary, false, "", -1, false},
      {"", DeviceRole::Preview, false, "", -1, false},
      {"none", DeviceRole::Preview, true, "", -1, false},
      {"none", DeviceRole::Primary, false, "", -1, true},
      {"null", DeviceRole::Primary, false, "null", -1, false},
      {"null:t", DeviceRole::Preview, false, "null:t", -1, false},
      {"wav:/tmp/x.wav", DeviceRole::Primary, false, "wav:/tmp/x.wav", -1, false},
  };
  for (const Case& c : cases) {
    auto got = chooseDevice(c.stored, c.role, list);
    ASSERT_EQ(!got, c.none) << c.stored;
    if (!got) continue;
    EXPECT_EQ(got->name, c.name) << c.stored;
    EXPECT_EQ(got->index, c.index) << c.stored;
    EXPECT_EQ(got->fellBack, c.fellBack) << c.stored;
  }
}

// Runs on machines with and without sound: an empty list is no error.
TEST(DeviceList, ListsTheSoundSystemsDevicesByUniqueNames) {
  auto list = listOutputDevices();
  std::set<std::string> names;
  int defaults = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    // The index has to equal the position, because zelGetWaveOutInfo() is asked by position
    // further down and must describe the same device.
    EXPECT_EQ(list[i].index, static_cast<int>(i));
    // insert() reports false for a name already seen. Devices are stored and chosen by name, so
    // two with one name could not be told apart.
    EXPECT_TRUE(names.insert(list[i].name).second) << list[i].name;
    EXPECT_EQ(list[i].name.rfind(list[i].hostApi + ": ", 0), 0u);
    defaults += list[i].isDefault;
  }
  EXPECT_LE(defaults, 1);
  EXPECT_EQ(openDevice("ALSA: no such device at all", Format{}).error, kDeviceNotFound);

  char16_t name[260], id[260];
  EXPECT_EQ(zelGetWaveOutInfo(0, nullptr, 0, nullptr, 0), -1);
  // The list size is the first number past the end; on a machine without devices that is 0.
  EXPECT_EQ(zelGetWaveOutInfo(static_cast<int32_t>(list.size()), name, 260, id, 260), -1);
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(zelGetWaveOutInfo(static_cast<int32_t>(i), name, 260, id, 260), 0);
    // The id is the full name with the host API in front, the form that chooseDevice() matches.
    EXPECT_EQ(std::u16string(id), plat::utf8ToUtf16(list[i].name));
  }
}

// A real PortAudio stream without a sound card: ALSA's "null" plug-in, made visible through a
// configuration of the test's own. Skipped where ALSA's stock configuration is not installed.
TEST(PortAudioDevice, PlaysBlocksThroughAStreamAndStops) {
  const char* stock = "/usr/share/alsa/alsa.conf";
  if (zeltest::readFile(stock).empty()) GTEST_SKIP() << "no ALSA configuration";
  zeltest::TempDir dir;
  // The configuration pulls in the stock one and adds a device that discards its sound. The hint
  // makes it show up when devices are listed; without it the search below would not find it.
  zeltest::writeFile(dir.file("asound.conf"),
                     std::string("<") + stock + ">\npcm.zelnull {\n type null\n hint {\n  show on\n"
                     "  description \"test\"\n }\n}\n");
  ::setenv("ALSA_CONFIG_PATH", dir.file("asound.conf").c_str(), 1);
  auto list = listOutputDevices();
  auto it = std::find_if(list.begin(), list.end(),
                         [](const DeviceInfo& d) { return d.name == "ALSA: zelnull"; });
  if (it == list.end()) GTEST_SKIP() << "PortAudio does not list the test device";
  auto r = openDevice("ALSA: zelnull", Format{44100, 1024});
  ASSERT_EQ(r.error, kDeviceOk) << r.message << " " << r.platformCode;
  auto& d = *r.device;
  EXPECT_EQ(d.name(), "ALSA: zelnull");
  for (int i = 0; i < kBlockCount; ++i) {
    fill(d, i, 1024);
    ASSERT_EQ(d.write(i, 1024), kDeviceOk);
  }
  // Waits up to 5,000 sleeps of 1 ms for the stream to play the blocks, so a stream that never
  // runs ends in a failed check.
  for (int i = 0; i < 5000 && d.blocksPlayed() < kBlockCount; ++i) plat::sleepMs(1);
  EXPECT_EQ(d.blocksPlayed(), static_cast<uint64_t>(kBlockCount));
  for (int i = 0; i < kBlockCount; ++i) EXPECT_TRUE(d.done(i));
  EXPECT_FALSE(d.failed());
  // stop() restarts the stream: it plays again afterwards.
  ASSERT_EQ(d.write(0, 1024), kDeviceOk);
  d.stop();
  // Done either way: the block has been played by now or stop() has dropped it.
  EXPECT_TRUE(d.done(0));
  // Half the opened block length, so the restarted stream also has to take a short block.
  ASSERT_EQ(d.write(1, 512), kDeviceOk);
  for (int i = 0; i < 5000 && !d.done(1); ++i) plat::sleepMs(1);
  EXPECT_TRUE(d.done(1));
  ::unsetenv("ALSA_CONFIG_PATH");
}
