/*
 * Checks the ring that holds a line's audio between the feeding side and the mixer. Frames go in
 * through `TestLine::feed` or `LineBufferWrite` and come out through `LineBufferRead`, which also
 * applies channel mode, ducking, soft start and fade-out. The tests steer those by setting fields
 * of the line's slot and record, then check returned counts, samples and the state left behind.
 * Counts are in stereo frames, so buffers hold two floats for each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mixer/ringbuffer.h"
#include "tests/engine/dsp/dsp_line.h"

namespace {

using dsptest::TestLine;

// Every frame is different and none is silent: frame 0 is 0.001 and frame 700 is 0.701, with the
// right side negated. A lost, repeated or swapped frame therefore shows up in a comparison.
std::vector<float> counting(int32_t frames, float base = 0.0f) {
  std::vector<float> v(2 * frames);
  for (int32_t i = 0; i < frames; ++i) {
    v[2 * i] = base + 0.001f * static_cast<float>(i + 1);
    v[2 * i + 1] = -v[2 * i];
  }
  return v;
}

}  // namespace

TEST(LineRing, NeverFillsCompletelyAndWrapsInOrder) {
  TestLine line(1000);
  LineSlot* s = line.slot.get();
  EXPECT_EQ(zel::LineBufferSpace(s), 1000) << "an empty ring reports its full size";
  const auto a = counting(1200);
  // One slot of the 1000 stays free, so 999 of the 1200 frames fit, although the empty ring
  // reported space for 1000.
  EXPECT_EQ(line.feed(a, 0, 1200), 999);
  EXPECT_EQ(zel::LineBufferFill(s), 999);
  EXPECT_EQ(line.feed(a, 999, 10), 0) << "full: read == write would mean empty";
  std::vector<float> out(2 * 700);
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 700), 700);
  // 299 frames are left after the read, and 201 more make 500. The write starts at the last slot
  // and goes on from the beginning of the ring.
  EXPECT_EQ(line.feed(a, 999, 201), 201);  // wraps past the end of the ring
  std::vector<float> rest(2 * 600);
  // Asking for 1000 is within bounds for this smaller buffer because just 500 frames are there to
  // be copied.
  EXPECT_EQ(zel::LineBufferRead(s, rest.data(), 1000), 500);
  for (int i = 0; i < 500; ++i) ASSERT_NEAR(rest[2 * i], a[2 * (700 + i)], 1e-6) << i;
  EXPECT_EQ(zel::LineBufferFill(s), 0);
  EXPECT_EQ(zel::LineBufferRead(s, rest.data(), 10), 0);
  // 700 and 500 frames were read; the empty read adds nothing.
  EXPECT_EQ(s->played.load(), 1200);
}

TEST(LineRing, ChannelModesDuckingAndTheSoftStart) {
  // Mode 0 is plain stereo, 1 puts the left side on both, 2 the right side, and 3 the mean: (0.5 -
  // 0.25) / 2 = 0.125.
  struct Case {
    int16_t mode;
    float left, right;
  } cases[] = {{0, 0.5f, -0.25f}, {1, 0.5f, 0.5f}, {2, -0.25f, -0.25f}, {3, 0.125f, 0.125f}};
  for (const Case& c : cases) {
    TestLine line;
    line.rec->channelMode = c.mode;
    const std::vector<float> f{0.5f, -0.25f};
    zel::LineBufferWrite(line.slot.get(), f.data(), 1);
    float out[2];
    ASSERT_EQ(zel::LineBufferRead(line.slot.get(), out, 1), 1);
    EXPECT_NEAR(out[0], c.left, 1e-6) << c.mode;
    EXPECT_NEAR(out[1], c.right, 1e-6) << c.mode;
  }
  // Ducking falls fast to a quarter, then slowly, never below an eighth; it comes back when cleared.
  TestLine line(1 << 17);
  line.rec->duck = 1;
  std::vector<float> ones(2 * 100000, 0.5f), out(2 * 100000);
  line.feed(ones, 0, 100000);
  zel::LineBufferRead(line.slot.get(), out.data(), 100000);
  const float ducked = line.slot->duckGain.load();
  EXPECT_LE(ducked, 0.25f);
  EXPECT_GT(ducked, 0.125f);
  // The gain kept in the slot is the one the last frame was given, so the next read can go on from
  // it without a jump.
  EXPECT_NEAR(out[2 * 99999], 0.5f * ducked, 1e-5);
  line.rec->duck = 0;
  line.feed(ones, 0, 100000);
  zel::LineBufferRead(line.slot.get(), out.data(), 100000);
  EXPECT_GT(line.slot->duckGain.load(), 0.999f);
  // After a pause the line starts soft and rises back to full level; a gain too low to be one of
  // the transport's starts counts as full.
  TestLine soft(1 << 17);
  soft.slot->resumeGain = 0.1f;
  soft.feed(ones, 0, 100000);
  zel::LineBufferRead(soft.slot.get(), out.data(), 100000);
  // The first frame already includes one step of the rise: 0.5 * 0.1 * 1.00004 is about 0.050002.
  EXPECT_NEAR(out[0], 0.5f * 0.1f * 1.00004f, 1e-5);
  EXPECT_GE(soft.slot->resumeGain.load(), 1.0f);
  TestLine unset;
  unset.slot->resumeGain = 0.0f;
  unset.feed(ones, 0, 10);
  zel::LineBufferRead(unset.slot.get(), out.data(), 10);
  EXPECT_NEAR(out[0], 0.5f, 1e-6);
}

TEST(LineRing, AFlushLargerThanWhatIsBufferedFadesOnlyThatAndStops) {
  TestLine line(1 << 16);
  LineSlot* s = line.slot.get();
  const std::vector<float> ones(2 * 3000, 0.5f);
  line.feed(ones, 0, 3000);
  // More than the 3000 frames buffered, so the fade is shortened to those. The first read marks it
  // as running with -1 and puts its length into `totalFrames`.
  s->flush = 44100;
  std::vector<float> out(2 * 4000);
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 1000), 1000);
  EXPECT_EQ(s->flush.load(), -1);
  EXPECT_EQ(s->totalFrames.load(), 3000);
  EXPECT_NEAR(out[0], 0.5f, 1e-6) << "(3000 / 3000)^4";
  // The gain is the remaining share to the fourth power. At frame 999 it is (2001 / 3000)^4, about
  // 0.198.
  EXPECT_NEAR(out[2 * 999], 0.5f * std::pow(2001.0f / 3000.0f, 4.0f), 1e-5);
  EXPECT_EQ(line.rec->stopRequest, 0);
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 4000), 2000);
  EXPECT_LT(std::fabs(out[2 * 1999]), 1e-7f);  // the equaliser's denormal guard only
  EXPECT_EQ(s->flush.load(), 0);
  // The stop is requested by the read that reaches the end of the fade, not when the fade begins.
  EXPECT_EQ(line.rec->stopRequest, 1);
}

TEST(LineRing, AudioWrittenWhileAFadeOutRunsIsNeverHeard) {
  // The feed thread may finish a write after the fade-out was ordered; the mixer owns the end of
  // the audio from then on, so those frames stay behind the fade.
  TestLine line(1 << 16);
  LineSlot* s = line.slot.get();
  const std::vector<float> ones(2 * 20000, 0.5f);
  line.feed(ones, 0, 10000);
  // Shorter than the 10000 frames buffered, so the end lies 2000 frames on; after 500 are read,
  // 1500 remain whatever is written later.
  s->flush = 2000;
  std::vector<float> out(2 * 20000);
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 500), 500);
  line.feed(ones, 0, 5000);  // the late write
  EXPECT_EQ(zel::LineBufferFill(s), 1500);
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 20000), 1500);
  EXPECT_EQ(line.rec->stopRequest, 1);
  EXPECT_EQ(zel::LineBufferFill(s), 0) << "the rest of the ring was dropped";
  EXPECT_EQ(zel::LineBufferRead(s, out.data(), 20000), 0);
  EXPECT_EQ(zel::LineBufferFlushPending(s), 0);
}

TEST(LineRing, FlushOfAnEmptyRingStopsTheLine) {
  TestLine line;
  line.slot->flush = 1000;
  std::vector<float> out(2 * 10);
  // A pending flush counts even with nothing to fade. The next read has to settle it, or the line
  // would not be stopped.
  EXPECT_EQ(zel::LineBufferFlushPending(line.slot.get()), 1);
  EXPECT_EQ(zel::LineBufferRead(line.slot.get(), out.data(), 10), 0);
  EXPECT_EQ(line.rec->stopRequest, 1);
  EXPECT_EQ(zel::LineBufferFlushPending(line.slot.get()), 0);
}

TEST(LineRing, RefusedCalls) {
  TestLine line;
  std::vector<float> f(2 * 10, 0.1f);
  // No slot at all gives 0, while a slot whose line is torn down gives -1.
  EXPECT_EQ(zel::LineBufferFill(nullptr), 0);
  EXPECT_EQ(zel::LineBufferRead(nullptr, f.data(), 1), 0);
  line.rec->state = kZelLineTornDown;
  EXPECT_EQ(zel::LineBufferFill(line.slot.get()), -1);
  EXPECT_EQ(zel::LineBufferSpace(line.slot.get()), -1);
  EXPECT_EQ(zel::LineBufferWrite(line.slot.get(), f.data(), 10), -1);
  EXPECT_EQ(zel::LineBufferRead(line.slot.get(), f.data(), 10), -1);
  // The state is valid again, so the refusals that follow come from the absent ring.
  line.rec->state = 1;
  line.slot->ring = nullptr;
  line.slot->ringSize = 0;
  EXPECT_EQ(zel::LineBufferWrite(line.slot.get(), f.data(), 10), -1);
  EXPECT_EQ(zel::LineBufferRead(line.slot.get(), f.data(), 10), -1);
  EXPECT_EQ(zel::LineBufferFill(line.slot.get()), 0);
  // Missing frames come as silence in the mixer's padded read.
  std::vector<float> out(2 * 8, 7.0f);
  // The buffer starts at 7.0, so zeros prove that the call clears it even when it returns -1.
  EXPECT_EQ(zel::LineBufferReadPadded(line.slot.get(), out.data(), 8), -1);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}
