// The hand-over of finished surfaces from engine threads to a window on the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "platform/gfx/handover.h"
#include "tests/support/testsupport.h"

TEST(GfxHandover, TheWindowShowsTheNewestFrameAndACopyOfIt) {
  zeltest::RecordingWindow ui;  // this thread is the UI thread
  plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) { return intptr_t{0}; });
  int notified = 0;
  plat::attachSurfaceTarget(target, [&] { ++notified; });
  plat::setSurfaceTargetGeometry(target, QSize(64, 32), true);
  EXPECT_EQ(plat::surfaceTargetSize(target), QSize(64, 32));
  EXPECT_TRUE(plat::surfaceTargetVisible(target));

  plat::Surface frame(64, 32);
  std::thread engine([&] {
    for (uint32_t i = 1; i <= 5; ++i) {
      frame.fill(i);
      ASSERT_TRUE(plat::presentSurface(target, frame));
    }
    frame.fill(0xFF0000);  // drawing on after the hand-over changes nothing that was handed over
  });
  engine.join();
  ui.pump();
  EXPECT_EQ(notified, 1);  // one repaint for the burst
  QImage shown;
  ASSERT_TRUE(plat::takeLatestFrame(target, shown));
  EXPECT_EQ(shown.size(), QSize(64, 32));
  EXPECT_EQ(shown.pixel(10, 10) & 0xFFFFFFu, 5u);  // the newest frame, not the surface's state now
  EXPECT_FALSE(plat::takeLatestFrame(target, shown));

  // The buffers are reused: the next frame lands in the spare one.
  plat::Surface next(64, 32);
  next.fill(0x00FF00);
  ASSERT_TRUE(plat::presentSurface(target, next));
  ui.pump();
  EXPECT_EQ(notified, 2);
  ASSERT_TRUE(plat::takeLatestFrame(target, shown));
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFFu, 0x00FF00u);

  plat::detachSurfaceTarget(target);
  EXPECT_FALSE(plat::presentSurface(target, next));  // no window: dropped
  EXPECT_EQ(plat::surfaceTargetSize(target), QSize());
  plat::unregisterWindow(target);
}

TEST(GfxHandover, ManyEngineThreadsPresentWhileTheWindowTakesFrames) {
  zeltest::RecordingWindow ui;
  plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) { return intptr_t{0}; });
  std::atomic<int> repaints{0};
  plat::attachSurfaceTarget(target, [&] { ++repaints; });
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      plat::Surface s(32 + t, 16);
      for (int i = 0; i < 200; ++i) {
        s.fill(static_cast<uint32_t>(t << 16 | i));
        plat::presentSurface(target, s);
      }
      ++done;
    });
  }
  QImage shown;
  int taken = 0;
  ui.pumpUntil([&] {
    if (plat::takeLatestFrame(target, shown)) {
      ++taken;
      // Every frame taken is whole: one colour across it.
      uint32_t first = shown.pixel(0, 0);
      EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), first);
    }
    return done.load() == 3;
  });
  for (auto& th : threads) th.join();
  EXPECT_GT(taken, 0);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
}

// Frames that change in small areas, presented with those areas, and taken at random moments:
// every take shows the newest frame whole, and says where it may differ from the picture before.
TEST(GfxHandover, OnlyTheChangedAreaIsCopiedAndTheWindowLearnsWhere) {
  zeltest::RecordingWindow ui;
  plat::WindowHandle target = plat::registerWindow([](const plat::WindowEvent&) { return intptr_t{0}; });
  plat::attachSurfaceTarget(target, [] {});
  std::mt19937 rng(7);
  plat::Surface frame(48, 24);
  frame.fill(0x102030);
  QImage shown, before;
  int takes = 0, sizes = 0, exact = 0;
  QRect sinceTake;  // what the frames presented since the last take changed
  int quiet = -2;   // takes since the last change of size (the first two fill the buffers)
  for (int step = 0; step < 600; ++step) {
    QRect changed;
    if (rng() % 40 == 0) {
      // Now and then a frame of another size, handed over with a part only: taken whole.
      frame = plat::Surface(frame.width() == 48 ? 40 : 48, 24);
      frame.fill(static_cast<uint32_t>(rng()) & 0xFFFFFF);
      changed = QRect(0, 0, 3, 3);
      ++sizes;
      quiet = -2;
    } else {
      changed = QRect(static_cast<int>(rng() % 44), static_cast<int>(rng() % 20),
                      1 + static_cast<int>(rng() % 4), 1 + static_cast<int>(rng() % 4));
      frame.fillRect(changed, static_cast<uint32_t>(rng()) & 0xFFFFFF);
    }
    ASSERT_TRUE(plat::presentSurface(target, frame, changed));
    sinceTake |= changed & frame.rect();
    if (rng() % 3 != 0) continue;  // more frames before the window looks
    before = shown.copy();
    QRect said;
    ASSERT_TRUE(plat::takeLatestFrame(target, shown, &said));
    ++takes;
    ASSERT_TRUE(shown == frame.image()) << "step " << step;
    // Once the buffers hold pictures of this size, the window repaints no more than changed.
    if (quiet++ >= 0) {
      EXPECT_EQ(said, sinceTake) << "step " << step;
      ++exact;
    }
    sinceTake = QRect();
    if (before.size() != shown.size()) {
      EXPECT_TRUE(said.contains(shown.rect())) << "step " << step;
      continue;
    }
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != before.pixel(x, y))
          ASSERT_TRUE(said.contains(x, y)) << "step " << step << " at " << x << "," << y;
  }
  EXPECT_GT(takes, 150);
  EXPECT_GT(sizes, 5);
  EXPECT_GT(exact, 50);
  plat::detachSurfaceTarget(target);
  plat::unregisterWindow(target);
}
