#include "engine/line/linefeed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/dsp/resampler.h"
#include "engine/media/playerslots.h"
#include "engine/mixer/ringbuffer.h"
#include "engine/zel_messages.h"
#include "platform/core/sync.h"

namespace zel {

namespace {

constexpr int32_t kPlayerPlaying = 3, kPlayerPaused = 4, kPlayerStopped = 5;
constexpr int32_t kPlayerWaitSleeps = 99;  // 1 + 2 + ... + 99 ms: about 5 s
constexpr float kCreditVolume = 0.125f;
constexpr char16_t kUnknownSinger[] = u"Unknown Singer";
constexpr int32_t kNapSliceMs = 5;
// With two seconds in the ring a playing line's feed takes the decoder's output every 20 ms (a
// step of 4096 frames is 93 ms of sound) instead of looking every millisecond.
constexpr int32_t kStockedFrames = 2 * kLineRate;
constexpr int32_t kStockedNapMs = 20;
// A loaded line that is not playing drains nothing from its full ring: its feed looks twice a
// second, and the play that starts it wakes it at once.
constexpr int32_t kRestingNapMs = 500;

std::atomic<int32_t> g_running{0};
std::mutex g_hookMutex;
std::function<void(int32_t)> g_passHook;
std::atomic<bool> g_haveHook{false};

struct Alive {
  Alive() { g_running.fetch_add(1); }
  ~Alive() { g_running.fetch_sub(1); }
};

bool usable(int32_t state) { return state != 0 && state != kZelLineTornDown; }
bool playerReady(int32_t s) { return s == kPlayerPlaying || s == kPlayerPaused || s == kPlayerStopped; }

// A sleep that ends early once the line is told to stop or has run dry after the end of the song
// (the transport's stop and the mixer's last read wake it), so neither a stop nor the report of
// the song's end waits out a long nap. While the last of a song plays out the ring is also
// looked at every slice. `untilPlayed` also ends it when the line starts playing (play wakes it).
void nap(const LineRecord* rec, LineSlot& s, int32_t ms, bool untilPlayed = false) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const uint32_t seen = s.feedWake.value();
    if (ald(rec->stopRequest) != 0 || !usable(ald(rec->state))) return;
    if (untilPlayed && s.playing.load() != 0) return;
    const bool ended = s.endOfStream.load(std::memory_order_acquire) != 0;
    if (ended && LineBufferFill(&s) == 0) return;
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return;
    // Only a playing line's ring can run dry.
    const bool sliced = ended && s.playing.load() != 0;
    s.feedWake.waitPast(seen, sliced ? std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(kNapSliceMs))
                                     : std::chrono::nanoseconds(left));
  }
}

void passHook(int32_t line) {
  if (!g_haveHook.load(std::memory_order_acquire)) return;
  std::function<void(int32_t)> h;
  {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    h = g_passHook;
  }
  if (h) h(line);
}

// The singer's name as it stands (the program may write it at any time).
std::u16string singerOf(const LineRecord* rec) {
  std::u16string s;
  for (size_t i = 0; i < std::size(rec->singer); ++i) {
    const char16_t c = ald(rec->singer[i]);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// The 1,024 frames from ring index r on rise linearly from 0.
void fadeIn(LineSlot& s, int32_t r, int32_t size) {
  for (int32_t i = 0; i < kFadeInFrames; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(kFadeInFrames);
    float* f = s.ring + 2 * ((r + i) % size);
    f[0] *= g;
    f[1] *= g;
  }
}

// The leading-silence skip while the line waits to be heard: the mixer takes nothing from the
// line until audioReady, so this thread alone moves readIndex and played here.
void skipSilence(LineRecord* rec, LineSlot& s, float threshold) {
  const int32_t size = s.ringSize.load(std::memory_order_acquire);
  if (!s.ring || size <= 0) return;
  while (s.playing.load(std::memory_order_seq_cst) == 0 && ald(rec->audioReady) == 0 &&
         usable(ald(rec->state)) && ald(rec->stopRequest) == 0) {
    const int32_t fill = LineBufferFill(&s);
    if (fill <= kFadeInFrames) return;
    int32_t r = s.readIndex.load(std::memory_order_relaxed);
    int32_t played = s.played.load(std::memory_order_relaxed);
    int32_t budget = fill - kFadeInFrames;
    bool start = false;
    while (budget > 0) {
      if (played > kMaxSilenceSkip) break;
      if (played == kMaxSilenceSkip) {
        start = true;
        break;
      }
      const float* f = s.ring + 2 * r;
      if (std::fabs(f[0]) >= threshold || std::fabs(f[1]) >= threshold) {
        start = true;
        break;
      }
      if (++r == size) r = 0;
      ++played;
      --budget;
    }
    s.readIndex.store(r, std::memory_order_release);
    s.played.store(played, std::memory_order_release);
    if (start) {
      fadeIn(s, r, size);
      ast(rec->audioReady, 1);
      return;
    }
    if (played > kMaxSilenceSkip) return;
  }
}

// The quiet end of a playing line's song: how long it is (endTail) and, with a trigger, its fade.
void scanTail(LineRecord* rec, LineSlot& s) {
  const bool fadingOut = s.flush.load(std::memory_order_acquire) != 0;
  if (s.playing.load(std::memory_order_acquire) && !fadingOut)
    s.totalFrames.store(s.played.load(std::memory_order_acquire) + LineBufferFill(&s),
                        std::memory_order_release);
  auto remaining = [&] {
    return s.totalFrames.load(std::memory_order_acquire) - s.played.load(std::memory_order_acquire);
  };
  // A stop, a fade-out ordered by the transport or a line that left the started state makes the
  // scan moot; the transport's own end tail then stands.
  auto moot = [&] {
    return ald(rec->stopRequest) != 0 || ald(rec->state) != 2 ||
           s.flush.load(std::memory_order_acquire) != 0 || s.endFade.load(std::memory_order_acquire) != 0;
  };

  const bool scanWanted = !fadingOut && remaining() > kEndScanMinRemaining &&
                          (ald(rec->endScanBlock) == 0 || ald(rec->endScanForce) != 0) &&
                          option(&EngineOptions::TriggerMethod) == 1 && ald(rec->state) == 2;
  if (scanWanted) {
    const float threshold = LineFeed::endThreshold(option(&EngineOptions::TriggerLevelDb));
    while (!moot() && remaining() >= kEndScanRemaining) plat::sleepMs(10);
    if (!moot()) {
      const int32_t n = LineBufferFill(&s);
      const int32_t end = s.writeIndex.load(std::memory_order_acquire);
      bool stopped = false;
      int32_t count = LineFeed::loudFrameFromEnd(s, n, threshold, [&] {
        plat::sleepMs(1);
        stopped = moot();
        return !stopped;
      });
      const bool found = count > 0 && !stopped;
      if (!found) count = n;
      if (found && count > 1 && ald(rec->fadeTail) != 0 && option(&EngineOptions::TriggerFadeOut) != 0) {
        s.tailFadeEnd.store(end, std::memory_order_relaxed);
        s.tailFadeCount.store(count, std::memory_order_release);
      }
      if (s.flush.load() == 0 && s.endFade.load() == 0) ast(rec->endTail, count / 441);
    }
  }
  if (ald(rec->endTail) < 1) ast(rec->endTail, 1);
}

// The decoder reported the end of the song.
int32_t endOfSong(LineRecord* rec, LineSlot& s, FeedBuffers& b) {
  s.endOfStream.store(1, std::memory_order_release);
  // A song short enough to be buffered whole before its line starts: only a playing line's tail
  // is scanned, so the scan waits for the start (the feed goes on meanwhile).
  b.endScanPending = ald(rec->state) == 1 && option(&EngineOptions::TriggerMethod) == 1;
  if (b.endScanPending) {
    if (ald(rec->endTail) < 1) ast(rec->endTail, 1);
    return 1;
  }
  scanTail(rec, s);
  return 1;
}

}  // namespace

bool FeedBuffers::allocate(int32_t rate, int32_t channels) {
  if (rate <= 0) rate = kLineRate;
  channels = std::clamp(channels, 2, 8);
  try {
    values.assign(static_cast<size_t>(std::max(channels * rate * 8, stepValues(rate))), 0);
    frames.assign(static_cast<size_t>(rate) * 8 * 2, 0.0f);
    const int32_t maxOut = resampleStreamMaxOut(stepValues(rate) / 2, rate, kLineRate);
    resampled.assign(2 * static_cast<size_t>(std::max(maxOut, kFeedStepFrames)), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t FeedBuffers::stepValues(int32_t rate) {
  return static_cast<int32_t>(static_cast<int64_t>(rate) * kFeedStepFrames / kLineRate) * 2;
}

float LineFeed::endThreshold(int32_t db) {
  const float step = static_cast<float>(std::pow(2.0, 1.0 / 6.0));
  return std::pow(step, static_cast<float>(db));
}

int32_t LineFeed::writeValues(LineSlot& slot, int32_t line, const int16_t* values, int32_t count,
                              int32_t rate, FeedBuffers& b) {
  const int32_t m = std::min(count, static_cast<int32_t>(b.frames.size())) / 2;
  if (m <= 0) return 0;
  float* f = b.frames.data();
  for (int32_t i = 0; i < 2 * m; ++i) f[i] = static_cast<float>(values[i]) / 32768.0f;
  if (rate == kLineRate) return std::max(LineBufferWrite(&slot, f, m), 0);
  const int32_t cap = static_cast<int32_t>(b.resampled.size() / 2);
  const int32_t n = ResampleLinearStream(kFeedResamplerBase + line, f, m, b.resampled.data(), cap,
                                         rate, kLineRate);
  if (n <= 0) return 0;
  return std::max(LineBufferWrite(&slot, b.resampled.data(), n), 0);
}

int32_t LineFeed::loudFrameFromEnd(const LineSlot& s, int32_t buffered, float threshold,
                                   const std::function<bool()>& keepGoing) {
  const int32_t size = s.ringSize.load(std::memory_order_acquire);
  if (!s.ring || size <= 0) return 0;
  const int32_t w = s.writeIndex.load(std::memory_order_acquire);
  int32_t idx = w;
  for (int32_t j = 1; j < buffered; ++j) {
    if (--idx < 0) idx += size;
    const float* f = s.ring + 2 * idx;
    if (std::fabs(f[0]) > threshold || std::fabs(f[1]) > threshold) return j;
    if (j % kEndScanPauseFrames == 0 && keepGoing && !keepGoing()) return 0;
  }
  return 0;
}

int32_t LineFeed::scanSongEnd(LineRecord* rec, FeedBuffers& b) {
  if (!rec || ald(rec->state) == kZelLineTornDown) return -1;
  LineSlot* sp = ald(rec->slot);
  if (!sp) return -1;
  LineSlot& s = *sp;
  if (s.endOfStream.load(std::memory_order_acquire)) return -2;
  const int32_t line = ald(rec->lineNumber);
  if (!playerReady(GetPlayerState(line))) return -3;
  const int32_t rate = s.rate.load(std::memory_order_acquire);
  if (rate <= 0) return 0;
  const int32_t want = std::min(FeedBuffers::stepValues(rate), static_cast<int32_t>(b.values.size()));
  const int32_t n = ReadSlotAudio(line, want, b.values.data());
  if (ald(rec->stopRequest) != 0) return 0;
  if (n == -1) return endOfSong(rec, s, b);
  if (n <= 0) return 0;
  writeValues(s, line, b.values.data(), n, rate, b);
  return 1;
}

int32_t LineFeed::run(LineRecord* rec) {
  if (!rec) return 0;
  LineSlot* sp = ald(rec->slot);
  if (!sp) return 0;
  LineSlot& s = *sp;
  Alive alive;
  const int32_t line = ald(rec->lineNumber);

  // 1. One feed thread per line.
  s.stopEvent.reset();
  if (s.feedRunning.load() != 0) {
    ast(rec->stopRequest, 1);
    ast(rec->audioReady, 1);
    ast(rec->state, 0);
    return 1;
  }
  // 2.
  s.feedRunning.store(1);
  passHook(line);
  ResetSlotAudio(line);
  ResampleLinearStream(kFeedResamplerBase + line, nullptr, 0, nullptr, 0, 0, 0);
  FeedBuffers buffers;
  const bool haveBuffers = buffers.allocate(s.rate.load(), s.channels.load());
  const float threshold = static_cast<float>(option(&EngineOptions::SilenceThreshold)) * 0.001f;
  // 3. stopRequest was cleared by the transport before it started this thread; clearing it here
  // again would undo a stop that the transport asked for the moment this thread was running.
  s.endOfStream.store(0);
  if (ald(rec->audioReady) == 0) ast(rec->openStatus, 0);
  s.readIndex.store(0);
  s.writeIndex.store(0);

  auto finish = [&] {
    ast(rec->audioReady, 1);
    s.endFade.store(0);
    s.feedRunning.store(0);
    s.stopEvent.set();
    // Last: a transport that gave up waiting for this thread may now use the slot again.
    s.feedHung.store(0);
    return 0;
  };
  auto failed = [&] {
    ast(rec->openStatus, -1);
    if (ald(rec->quietErrors) == 0) postMessage(ZM_LINE_FAILED, line, 0);
  };
  if (!haveBuffers) {
    failed();
    return finish();
  }

  // 4. Whether the leading silence is skipped, and whether the singer's credit is pending.
  const bool inside = s.played.load() != 0 || ald(rec->percent) != 0;  // after a seek
  if (s.playing.load() != 0 || inside) ast(rec->audioReady, 1);
  bool creditPending = ald(rec->audioReady) == 0;
  if (ald(rec->cdgPackets) > 0 || ald(rec->fileType) == 5 ||
      option(&EngineOptions::SkipLeadingSilence) == 0 || s.totalFrames.load() < kShortestSkippedSong)
    ast(rec->audioReady, 1);

  // 5. The player must have opened the song.
  for (int32_t sleep = 1;; ++sleep) {
    const int32_t st = ald(rec->state);
    if (st == 0) break;
    if (st == kZelLineTornDown || ald(rec->stopRequest) != 0) break;
    const int32_t ps = GetPlayerState(line);
    if (playerReady(ps)) break;
    if (ps == 0) {
      // The player closed itself after a failure it has already reported: one report is enough.
      ast(rec->openStatus, -1);
      return finish();
    }
    if (sleep > kPlayerWaitSleeps) {
      failed();
      return finish();
    }
    plat::sleepMs(sleep);
  }

  // 6. An audio file decodes ahead of the line's start. After a seek the transport has already
  // moved the player; a start here would take it back to the beginning.
  if (ald(rec->fileType) == 1 && !inside && usable(ald(rec->state)) &&
      GetPlayerState(line) != kPlayerPlaying)
    vidPlay(line, 0, 1);

  // 7.
  while (s.endFade.load(std::memory_order_acquire) == 0) {
    const int32_t st = ald(rec->state);
    if (!usable(st) || ald(rec->stopRequest) != 0) break;
    passHook(line);
    BalanceSlotAudio(line);
    if (s.endOfStream.load() == 0 && LineBufferSpace(&s) - 1 > kFeedMinFreeFrames) {
      const int32_t r = scanSongEnd(rec, buffers);
      const bool idle = s.playing.load() == 0 && ald(rec->audioReady) != 0 && r != 0;
      nap(rec, s, idle ? 10 : LineBufferFill(&s) >= kStockedFrames ? kStockedNapMs : 1);
    } else {
      if (buffers.endScanPending && ald(rec->state) == 2 && ald(rec->stopRequest) == 0) {
        buffers.endScanPending = false;
        scanTail(rec, s);
      }
      const bool resting = s.playing.load() == 0 && ald(rec->openStatus) == 1;
      nap(rec, s, resting ? kRestingNapMs : 100, resting);
    }
    if (ald(rec->state) == 0 || ald(rec->stopRequest) != 0 ||
        (ald(rec->fileType) == 1 && s.endOfStream.load() != 0 && LineBufferFill(&s) == 0)) {
      ast(rec->stopRequest, 1);
      ast(rec->audioReady, 1);
    }
    skipSilence(rec, s, threshold);
    if (ald(rec->state) == kZelLineTornDown) break;
    if (ald(rec->audioReady) == 0 && s.played.load() >= kMaxSilenceSkip) ast(rec->audioReady, 1);
    if (ald(rec->openStatus) == 0 && ald(rec->audioReady) != 0) {
      if (ald(rec->stopRequest) != 0) continue;
      ast(rec->openStatus, 1);
      // Queued, never waited for: the UI thread may be waiting for this thread right now. A line
      // rewound by a stop is ready again without a second report.
      if (s.readyPending.exchange(0) != 0) notifyProgram(ZM_LINE_READY, line, 0);
    }
    if (ald(rec->stopRequest) == 0 && usable(ald(rec->state)) && creditPending &&
        s.played.load() >= kSingerCreditFrames) {
      const std::u16string singer = singerOf(rec);
      if (!singer.empty()) {
        creditPending = false;
        if (ald(rec->noSingerCredit) == 0 && s.volume.load() > kCreditVolume && singer != kUnknownSinger)
          postMessage(ZM_SINGER_PERFORMED, line, 0);
      }
    }
  }
  // 8.
  return finish();
}

int32_t LineFeed::threadsRunning() { return g_running.load(); }

void LineFeed::setPassHookForTesting(std::function<void(int32_t line)> hook) {
  std::lock_guard<std::mutex> lk(g_hookMutex);
  g_passHook = std::move(hook);
  g_haveHook.store(static_cast<bool>(g_passHook), std::memory_order_release);
}

}  // namespace zel
