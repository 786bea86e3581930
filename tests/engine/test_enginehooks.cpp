#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/media/videorouting.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/media/videorenderer.h"
#include "tests/support/testsupport.h"

// A video picture routed to a window reaches it through the surface hand-over, placed at its
// destination in a frame of the window's size.
TEST(EngineHooks, VideoPicturesReachTheirWindowAsSurfaces) {
  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;  // the fake UI thread
  zel::engine().resetForTesting();
  std::u16string data(dir.path().begin(), dir.path().end());
  ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);

  plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) { return intptr_t{0}; });
  int ready = 0;
  plat::attachSurfaceTarget(target, [&] { ++ready; });
  plat::setSurfaceTargetGeometry(target, QSize(8, 4), true);

  auto pic = std::make_shared<plat::media::Picture>(2, 2, 0x00123456);
  auto sink = zel::videoFrameSink(5);
  ASSERT_TRUE(sink);
  sink->presentFrame(target, plat::media::Rect{3, 1, 5, 3}, pic, 0);
  ui.pumpUntil([&] { return ready > 0; });
  QImage shown;
  ASSERT_TRUE(plat::takeLatestFrame(target, shown));
  EXPECT_EQ(shown.size(), QSize(8, 4));
  EXPECT_EQ(shown.pixel(3, 1) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(shown.pixel(4, 2) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0u);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
}

// With the engine started, the song index classifies and measures real song files: an MP3 with
// its CD+G beside it (in another letter case) counts as karaoke and gets its length.
TEST(EngineHooks, TheSongIndexReadsRealSongFiles) {
  if (!zeltest::haveTool("lame")) GTEST_SKIP() << "lame is not installed";
  zeltest::TempDir dir;
  zeltest::RecordingWindow ui;
  zel::engine().resetForTesting();
  std::u16string data = plat::utf8ToUtf16(dir.path());
  ASSERT_EQ(zelInitLine(nullptr, 0, u"/opt/zel", data.c_str()), 1);
  zel::setMessageWindow(ui.handle());
  std::string music = dir.file("music");
  ASSERT_EQ(zeltest::run("mkdir -p '" + music + "' && sox -n -r 44100 -c 2 '" + dir.file("t.wav") +
                         "' synth 3 sine 440 && lame --quiet '" + dir.file("t.wav") + "' '" + music +
                         "/AB01 - Abba - Waterloo.mp3'"),
            0);
  zeltest::writeFile(music + "/AB01 - Abba - Waterloo.CDG", std::string(2400, '\0'));
  ASSERT_EQ(sqlInitialize(), 0);
  static IndexStatus status{};
  zelLoadDB(&status);
  std::u16string list = plat::utf8ToUtf16(music) + u"\n";
  ASSERT_EQ(zelCreateDB(list.c_str()), 0);
  EXPECT_EQ(status.fileCount, 1);
  EXPECT_EQ(status.karaokeCount, 1);
  std::u16string song = plat::utf8ToUtf16(music + "/AB01 - Abba - Waterloo.mp3");
  EXPECT_EQ(zelGetSongLen(song.c_str(), 1), 3);
  sqlCleanup();
}
