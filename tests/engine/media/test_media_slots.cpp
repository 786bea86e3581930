/*
 * Exercises the numbered player slots and the helpers around them: opening, playing and closing by
 * slot, camera addresses and names, stored video settings, file lengths, and the arithmetic of
 * fades, crops and captions. The MediaTest cases make media files in the fixture's folder and go
 * through its open() and ready(), while the plain TEST cases compare functions with expected
 * values. Settings, media hooks, the camera folder and the library's start and shutdown are shared
 * state outside the test objects, so the order of calls within a case matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/settingsstore.h"
#include "tests/engine/media/media_test_fixture.h"

using zeltest::MediaTest;
namespace fx = zeltest::media;

TEST_F(MediaTest, BadAndEmptySlotsAreRefused) {
  int16_t buf[8];
  // Refusal has no single value: the calls that answer yes or no, a length or a rate give 0, the
  // others give -1. A caller has to know which kind it is using.
  for (int32_t bad : {26, 27, -1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(zelIsTopoGood(bad), 0);
    EXPECT_EQ(zel::GetSlotDurationFrames(bad), 0);
    EXPECT_EQ(open(bad, "/nonexistent.mp3"), 0);
    EXPECT_EQ(zel::GetPlayerState(bad), -1);
    EXPECT_EQ(zelVidPlay(bad, 0, 0), -1);
    EXPECT_EQ(zelVidStop(bad), -1);
    EXPECT_EQ(zelVidSetPos(bad, 50), -1);
    EXPECT_EQ(zelVidGetPos(bad), -1);
    EXPECT_EQ(zelVidClose(bad), -1);
    EXPECT_EQ(zel::ReadSlotAudio(bad, 8, buf), -1);
    EXPECT_EQ(zel::BalanceSlotAudio(bad), -1);
    EXPECT_EQ(zel::ToggleSlotPause(bad), -1);
    EXPECT_EQ(zel::SetPlayerRate(bad, 1000), 0);
    EXPECT_EQ(zel::CopyVideoFrameToPreview(bad, false), -1);
  }
  // An empty slot.
  EXPECT_EQ(zelVidPlay(3, 0, 0), -2);
  // State 0 means the slot number is good but no player is active; a bad number gives -1 instead.
  EXPECT_EQ(zel::GetPlayerState(3), 0);
  EXPECT_EQ(zel::ReadSlotAudio(3, 8, buf), -2);
  EXPECT_EQ(zelVidStop(3), -1);
  // Closing an empty slot succeeds although stopping it fails, so cleanup code can close without
  // asking first.
  EXPECT_EQ(zelVidClose(3), 0);
  EXPECT_EQ(zel::DrawPreviewCaption(3), -1);
  EXPECT_EQ(zel::StartBackgroundVideo(), -1);
  EXPECT_EQ(zel::StopBackgroundVideo(), -1);
}

// Opening into an occupied slot returns 0 even for a good file and shuts the player that was
// there. The slot stays taken until zelVidClose() releases it, so replacing media takes a close
// and then an open.
TEST_F(MediaTest, AnOccupiedSlotIsOnlyShutAndOpensAgainAfterItWasClosed) {
  std::string wav = fx::makeTone(dir.file("a.wav"), 0.5, 44100, 2, "-c:a pcm_s16le");
  int32_t rate = 0, ch = 0;
  ASSERT_EQ(open(2, wav, &rate, &ch), 1);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(ch, 2);
  ASSERT_TRUE(ready(2));
  EXPECT_EQ(zelIsTopoGood(2), 1);
  EXPECT_EQ(open(2, wav), 0);
  EXPECT_EQ(zel::GetPlayerState(2), 0) << "the old player was shut, not replaced";
  EXPECT_EQ(zelVidClose(2), 0);
  EXPECT_EQ(open(2, wav), 1);
  ASSERT_TRUE(ready(2));
}

// State 0 looks the same as for an empty slot, so the case also tries to play: the code must be
// that of a player which exists but is closed.
TEST_F(MediaTest, AFailedOpenLeavesAClosedPlayerInTheSlot) {
  zeltest::writeFile(dir.file("junk.mp3"), std::string(5000, '\x17'));
  EXPECT_EQ(open(4, dir.file("junk.mp3")), 0);
  EXPECT_EQ(open(5, dir.file("missing.m4a")), 0);
  EXPECT_EQ(zel::GetPlayerState(4), 0);
  EXPECT_EQ(zelVidPlay(4, 0, 0), zel::statusCode(plat::media::Status::Unexpected))
      << "a closed player cannot start";
}

TEST(MediaCameras, CameraAddressesAreParsedStrictly) {
  struct Row {
    const char16_t* path;
    // -1 means the text is not a camera address at all, -2 that it starts like one but carries no
    // usable number. The prefix is case-sensitive, an ".avi" ending is accepted, and a sign or a
    // number too large gives -2.
    int64_t index;
  } rows[] = {
      {u"webcam://cam0", 0},  {u"webcam://cam1", 1},    {u"webcam://cam0.avi", 0},
      {u"webcam://cam12.avi", 12}, {u"webcam://cam", -2}, {u"webcam://cam-1", -2},
      {u"webcam://cam+1", -2}, {u"webcam://camx", -2},  {u"webcam://cam99999999999", -2},
      {u"Webcam://cam0", -1}, {u"webcam://Cam0", -1},   {u"/music/song.mp3", -1},
      {u"webcam://ca", -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zel::cameraIndexOfPath(r.path), r.index) << plat::utf16ToUtf8(r.path);
}

TEST_F(MediaTest, NoSuchCameraFailsToOpenAndIsNotListed) {
  zeltest::TempDir dev;
  zeltest::writeFile(dev.file("video0"), "not a device");  // a node that is no capture device
  // The folder is a global setting and this one vanishes with the test, so it is put back to /dev
  // at the end.
  zel::setCameraFolder(dev.path());
  char name[200] = "unchanged";
  EXPECT_EQ(zelVidGetCamera(name, 0, sizeof name), -1);
  EXPECT_EQ(zelVidGetCamera(nullptr, 0, 0), -1);
  EXPECT_STREQ(name, "unchanged");
  // The address parses to camera 0, so the open fails at the device itself; the next one fails
  // earlier, because its address has no number.
  EXPECT_EQ(open(kZelBackgroundSlot, "webcam://cam0.avi"), 0);
  EXPECT_EQ(open(3, "webcam://cam"), 0);
  zel::setCameraFolder("/dev");
}

TEST(MediaCameras, CameraNamesFitTheCallersBuffer) {
  std::string longName(150, 'c');
  char buf[200];
  std::memset(buf, 'x', sizeof buf);
  zel::copyCameraName(buf, sizeof buf, longName);
  // The 150-character name is cut to 99 although the buffer could hold 199, so the limit is the
  // smaller of 99 and the capacity less one.
  EXPECT_EQ(std::strlen(buf), 99u) << "at most 99 characters and a NUL";
  std::memset(buf, 'x', sizeof buf);
  zel::copyCameraName(buf, 10, longName);
  EXPECT_EQ(std::strlen(buf), 9u);
  EXPECT_EQ(buf[10], 'x') << "nothing written past the capacity";
  zel::copyCameraName(buf, 5, "ab\xC3\xA9z");  // "abéz": the é does not fit whole
  EXPECT_STREQ(buf, "ab\xC3\xA9");
  // Capacity 4 leaves three bytes before the NUL. "ab" takes two and the é needs two more, so it
  // is dropped whole rather than split; capacity 5 above just holds it and loses the z.
  zel::copyCameraName(buf, 4, "ab\xC3\xA9z");
  EXPECT_STREQ(buf, "ab");
  buf[0] = 'q';
  // With capacity 0 not even the NUL is written.
  zel::copyCameraName(buf, 0, "abc");
  EXPECT_EQ(buf[0], 'q');
}

TEST_F(MediaTest, VideoSettingsAreReadOrResetToTheDefaults) {
  VideoSettings v;
  // Filling the struct with a non-default pattern proves that the call writes the whole of it.
  std::memset(&v, 0x7f, sizeof v);
  // Five bytes cannot be a settings record, which takes 28, so the defaults must replace it both
  // in the struct and in the store.
  zel::SettingsStore::global().setRaw(u"Data", u"zelvst", "short", 5);
  EXPECT_EQ(zelVidInitialize(11, 12, &v), 0);
  VideoSettings want{0, 0, 1, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0);
  auto stored = zel::SettingsStore::global().getRaw(u"Data", u"zelvst", 64);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 28u);
  EXPECT_EQ(std::memcmp(stored->data(), &want, 28), 0);
  EXPECT_EQ(zel::videoRouting().tvWindow.load(), 11u);

  // A stored record is read; the test pattern is always off afterwards.
  VideoSettings mine{3, 1, 2, 0, 1, 1, 1};
  zel::SettingsStore::global().setRaw(u"Data", u"zelvst", &mine, 28);
  EXPECT_EQ(zelVidInitialize(11, 12, &v), 0);
  EXPECT_EQ(v.overscanIndex, 3);
  EXPECT_EQ(v.showTestPattern, 0);
  EXPECT_EQ(v.noOverlayOnKaraoke, 1);

  // A zero window resets the stored record and keeps the old windows.
  EXPECT_EQ(zelVidInitialize(0, 99, &v), 0);
  EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0);
  // The 99 passed with the zero window is ignored: the preview window is still the 12 of the
  // earlier call.
  EXPECT_EQ(zel::videoRouting().previewWindow.load(), 12u);
  EXPECT_EQ(zelVidInitialize(1, 2, nullptr), -1);

  // Cleanup stores what the program changed.
  v.overscanIndex = 5;
  // Cleanup takes no argument yet stores the 5 just written to v, so the library keeps the pointer
  // given to zelVidInitialize(). That struct must stay alive until cleanup.
  EXPECT_EQ(zelVidCleanup(), 0);
  stored = zel::SettingsStore::global().getRaw(u"Data", u"zelvst", 64);
  ASSERT_TRUE(stored);
  // The overscan index comes first in the record, and its low byte is first on a little-endian
  // machine.
  EXPECT_EQ((*stored)[0], 5);
}

TEST_F(MediaTest, DurationsComeFromTheContainerOrTheTagReader) {
  std::string shortWav = fx::makeTone(dir.file("short.wav"), 0.4, 44100, 2, "-c:a pcm_s16le");
  std::string m4a = fx::makeTone(dir.file("a.m4a"), 2.5, 48000, 2, "-c:a aac");
  auto dur = [](const std::string& p, TagRecord* t = nullptr) {
    std::u16string w = plat::utf8ToUtf16(p);
    return zelGetDurationFromFname(w.c_str(), t);
  };
  EXPECT_EQ(dur(shortWav), 1) << "a known length is at least 1 s";
  // Lengths are cut to whole seconds, 2.5 to 2, but 0.4 becomes 1 because 0 stands for an unknown
  // length.
  EXPECT_EQ(dur(m4a), 2);
  EXPECT_EQ(dur("short.wav"), 0) << "not an absolute path";
  EXPECT_EQ(dur("/a"), 0);
  EXPECT_EQ(dur(dir.file("missing.wav")), 0);
  EXPECT_EQ(zelGetDurationFromFname(nullptr, nullptr), 0);
  // MP3s and archives are measured by the tag reader.
  std::string mp3 = fx::makeLameMp3(dir.file("a.mp3"), 1.0);
  EXPECT_EQ(dur(mp3), 1) << "the engine's own tag reader measures it";
  zel::mediaHooks().readSongTags = nullptr;
  EXPECT_EQ(dur(mp3), 0) << "without a tag reader the length is unknown";
  // Static, so that the lambda can count without a capture; a capturing lambda would not convert
  // to the hook's function pointer.
  static int calls = 0;
  zel::mediaHooks().readSongTags = [](const char16_t*, TagRecord*, int32_t flags) -> int32_t {
    ++calls;
    return flags == 0 ? 187 : -1;
  };
  EXPECT_EQ(dur(mp3), 187);
  // The file does not exist: the ending alone, in either case, sends the path to the tag reader.
  EXPECT_EQ(dur("/music/Song.ZIP"), 187);
  EXPECT_EQ(calls, 2);
  // An MP4 gets its display title read as well.
  std::string mp4 = fx::makeVideo(dir.file("v.mp4"), 1.0);
  zel::mediaHooks().readMp4Title = [](const char16_t*, char* title) -> int32_t {
    std::strcpy(title, "Shown Title");
    return 0;
  };
  TagRecord tags{};
  EXPECT_EQ(dur(mp4, &tags), 1);
  EXPECT_STREQ(tags.displayTitle, "Shown Title");
}

// Direction 0 rises from the floor by one level per 20 ms, so floor 30 after 200 ms gives 30 + 10
// = 40, capped at 100. Direction 1 falls from 100 by one level per 10 ms and stops at the floor:
// 900 ms would give 10, but floor 40 holds it at 40. Other directions leave the level alone, even
// below the floor.
TEST(MediaRules, FadeLevelsRampTowardsTheirTarget) {
  struct Row {
    int32_t direction, level, floor;
    int64_t elapsed;
    int32_t next;
  } rows[] = {
      {0, 0, 0, 0, 0},       {0, 0, 0, 1000, 50},   {0, 10, 0, 2000, 100}, {0, 10, 0, 5000, 100},
      {0, 100, 0, 0, 100},   {0, 0, 30, 200, 40},   {0, 0, 30, 0, 30},     {1, 100, 0, 0, 100},
      {1, 100, 0, 500, 50},  {1, 100, 0, 1000, 0},  {1, 100, 0, 1500, 0},  {1, 100, 40, 900, 40},
      {1, 40, 40, 0, 40},    {2, 63, 0, 800, 63},   {-1, 12, 50, 0, 12},
  };
  for (const Row& r : rows)
    EXPECT_EQ(zel::nextFadeLevel(r.direction, r.level, r.floor, r.elapsed), r.next)
        << "direction " << r.direction << " level " << r.level << " floor " << r.floor
        << " after " << r.elapsed << " ms";
}

TEST(MediaRules, FadeLevelsScaleContrastAndSaturationInSteps) {
  EXPECT_EQ(zel::procAmpValue(plat::media::kContrastRange, 100), 1 << 16);
  EXPECT_EQ(zel::procAmpValue(plat::media::kContrastRange, 0), 0);
  int32_t half = zel::procAmpValue(plat::media::kSaturationRange, 50);
  EXPECT_NEAR(half, 1 << 15, plat::media::kSaturationRange.step);
  // The result must be a whole multiple of the range's step, which is why the check before it
  // allows one step of difference.
  EXPECT_EQ(half % plat::media::kSaturationRange.step, 0);
}

TEST(MediaRules, BackgroundFramesAreCroppedToFillTheScreen) {
  EXPECT_FLOAT_EQ(zel::backgroundCrop(1920, 1080), 0.0f);
  // The result is the share cut from each of two opposite edges. 480 lines need a width of 853.3
  // for 16:9, 640 is 0.75 of that, and half of the missing 0.25 is 0.125. The wide 2560x1080 frame
  // also gives 0.125, so the value does not tell which edges are cut.
  EXPECT_NEAR(zel::backgroundCrop(640, 480), (1.0 - 640.0 / (480 * 16.0 / 9.0)) * 0.5, 1e-6);
  EXPECT_NEAR(zel::backgroundCrop(2560, 1080), (1.0 - 1080.0 / (2560 * 9.0 / 16.0)) * 0.5, 1e-6);
  EXPECT_FLOAT_EQ(zel::backgroundCrop(0, 1080), 0.0f);
}

// Slot numbers count from 0 and captions from 1. Slots 21 to 24 have fixed names, and 25 returns
// to the numbered form.
TEST(MediaRules, PreviewCaptionsNameTheLine) {
  EXPECT_EQ(zel::previewCaption(0), u"Preview Line 1");
  EXPECT_EQ(zel::previewCaption(20), u"Preview Line 21");
  EXPECT_EQ(zel::previewCaption(21), u"Preview Playlist Entry");
  EXPECT_EQ(zel::previewCaption(22), u"Preview Playlist Entry");
  EXPECT_EQ(zel::previewCaption(23), u"Preview File");
  EXPECT_EQ(zel::previewCaption(24), u"Preview File");
  EXPECT_EQ(zel::previewCaption(25), u"Preview Line 26");
}

TEST_F(MediaTest, NoMediaOpensOnceTheLibraryWasShutDown) {
  std::string wav = fx::makeTone(dir.file("a.wav"), 0.3, 44100, 2, "-c:a pcm_s16le");
  EXPECT_EQ(initMFOnce(), 0);
  EXPECT_EQ(open(0, wav), 1);
  // Closed first, so that the refusal at the end comes from the shutdown and not from an occupied
  // slot.
  EXPECT_EQ(zelVidClose(0), 0);
  EXPECT_EQ(killMFOnce(), 0);
  EXPECT_EQ(initMFOnce(), 0) << "a later start changes nothing";
  EXPECT_EQ(open(0, wav), 0);
}
