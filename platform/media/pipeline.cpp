/*
 * Plays one opened input with two threads. The decode thread reads packets, decodes audio and
 * hands it to the sink, and queues video packets for the video thread, which decodes and presents
 * them; both wait on the shared clock. A call that seeks or stops raises a generation number under
 * the state lock, and work carrying an older number is dropped. Once both streams have reached
 * their end, the later thread reports the end of the presentation. open() must succeed before
 * start(), streams can be disabled only between the two, and close() ends the threads.
 */
#include "platform/media/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libswresample/swresample.h>
}

namespace plat::media {

namespace {

constexpr AVRational kTick{1, static_cast<int>(kTicksPerSecond)};
constexpr size_t kMaxQueuedVideoPackets = 1500;
constexpr size_t kMaxQueuedVideoBytes = 64u << 20;
constexpr int kMaxDecodeErrors = 50;                  // in a row, with nothing decoded between
constexpr Time100ns kLateFrame = kTicksPerSecond / 10;  // frames later than this are skipped
constexpr int kMaxSkippedFrames = 5;                  // ... but never more than this in a row
// While running on a clock source of its own (a test's), a wait for the clock looks again this
// often: that source moves without a word.
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr int64_t kLowestMp3BitRate = 8000;  // bit/s: MPEG-2 layer III at its lowest
constexpr int kBitRatePackets = 8;            // packets looked at for a size-based length

// An entry owns its packet until it is popped or the queue is cleared. The generation tells which
// seek the packet was read after.
struct QueuedPacket {
  AVPacket* pkt = nullptr;  // null: the end of the stream
  uint64_t gen = 0;
};

// Interleaved 16-bit samples ready for the sink, timed from the start of the presentation.
struct Chunk {
  std::vector<int16_t> values;
  Time100ns time = 0;
  Time100ns duration = 0;
};

uint32_t rotationOf(const AVStream* st) {
  size_t size = 0;
  const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!m || size < 9 * sizeof(int32_t)) return 0;
  // FFmpeg gives the angle counter-clockwise; the minus turns it clockwise. A matrix that yields
  // no angle gives NaN, handled next as no rotation.
  double deg = -av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
  if (std::isnan(deg)) return 0;
  long r = std::lround(deg / 90.0) * 90;
  r %= 360;
  // The remainder keeps its sign: an FFmpeg angle of 90 becomes -90 here and ends as 270.
  if (r < 0) r += 360;
  return static_cast<uint32_t>(r);
}

// Audio decodes fast enough on the pipeline's own thread; video may use the decoder's threads.
AVCodecContext* openDecoder(const AVStream* st, int threads) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (!ctx) return nullptr;
  if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
    avcodec_free_context(&ctx);
    return nullptr;
  }
  ctx->pkt_timebase = st->time_base;
  // A count of 0 lets FFmpeg choose the number of threads.
  ctx->thread_count = threads;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return nullptr;
  }
  return ctx;
}

// An MP3's stated length (its Xing/Info frame count) that its bytes cannot hold even at the
// lowest MP3 bit rate comes from a damaged count: the length is then estimated from the size
// and the bit rate of the first frames. Reads a few packets; the stream is rewound after.
Time100ns plausibleMp3Duration(AVFormatContext* fmt, int audio, Time100ns stated) {
  int64_t bytes = fmt->pb ? avio_size(fmt->pb) : -1;
  if (bytes <= 0) return stated;
  // The longest the file could play: 1,000,000 bytes are 8,000,000 bits, which at 8000 bit/s last
  // 1000 seconds.
  Time100ns most = av_rescale(bytes * 8, kTicksPerSecond, kLowestMp3BitRate);
  if (stated <= most + kTicksPerSecond) return stated;
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return most;
  int64_t size = 0, ticks = 0;
  AVRational tb = fmt->streams[audio]->time_base;
  // Stops after 8 measured packets, or after 64 packets of whatever kind, so a file with little
  // audio near its start does not hold up opening.
  for (int got = 0, seen = 0; got < kBitRatePackets && seen < 8 * kBitRatePackets &&
                              av_read_frame(fmt, pkt) >= 0;
       ++seen) {
    if (pkt->stream_index == audio && pkt->duration > 0) {
      size += pkt->size;
      ticks += av_rescale_q(pkt->duration, tb, kTick);
      ++got;
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_seek_file(fmt, -1, INT64_MIN, fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0,
                     INT64_MAX, 0);
  // If the measured packets hold 16,000 bytes over 10,000,000 ticks, a file of 480,000 bytes comes
  // to 300,000,000 ticks, or 30 seconds.
  if (size <= 0 || ticks <= 0) return most;
  // bytes / (size / ticks): the whole file at the first frames' rate.
  return std::min<Time100ns>(most, av_rescale(bytes, ticks, size));
}

}  // namespace

// State shared by the public object and its threads. `m` guards the playback state, the seek
// target and the video queue; `cb` serialises the sink and the event handler. A function whose
// name ends in Locked expects `m` to be held.
struct Pipeline::Core : std::enable_shared_from_this<Pipeline::Core> {
  explicit Core(PipelineOptions o)
      : opt(std::move(o)), clock(opt.clockSource), ownClock(!opt.clockSource) {}
  ~Core();

  // Declared before the clock and ownClock because both are initialised from it.
  PipelineOptions opt;
  PresentationClock clock;
  const bool ownClock;  // the clock runs on the machine's time
  VideoRenderer renderer;
  EventHandler handler;
  std::shared_ptr<AudioSink> sink;

  std::unique_ptr<MediaInput> input;
  StreamInfo info;
  int audioIndex = -1, videoIndex = -1;
  AVCodecContext* actx = nullptr;
  AVCodecContext* vctx = nullptr;
  AVRational atb{1, 1}, vtb{1, 1};
  // The container's own start time, subtracted from timestamps so that playback times begin at 0.
  Time100ns start0 = 0;
  // Used for frames that carry no duration; 400,000 ticks unless open() finds a frame rate.
  Time100ns frameDuration = kTicksPerSecond / 25;
  bool live = false;

  // Sink and event handler calls; taken before `m` wherever both are held.
  std::recursive_mutex cb;
  std::mutex videoCb;  // frame delivery
  bool closing = false;  // under cb and videoCb

  std::mutex m;
  std::condition_variable cv;
  State state = State::Idle;
  // Raised by a stop and by a start that seeks. It changes under `m`, but is atomic so that
  // deliveries can compare it while holding just their callback lock.
  std::atomic<uint64_t> gen{0};
  Time100ns seekTarget = 0;
  bool quit = false;
  std::atomic<bool> interrupt{false};
  std::deque<QueuedPacket> vq;
  size_t vqBytes = 0;
  // The done flags begin true and a seeking start clears them for the streams present, so an
  // absent stream does not hold back the end.
  bool audioDone = true, videoDone = true, eopSent = false;
  int threadsRunning = 0;
  bool threadsStarted = false;  // streams are fixed from then on
  std::condition_variable exited;
  void startThreadsLocked() {
    if (threadsStarted) return;
    threadsStarted = true;
    // Each thread holds a reference to this object, so it outlives the Pipeline if a thread is
    // still busy when close() gives up waiting.
    auto self = shared_from_this();
    // The count is set before the threads exist because each one lowers it on leaving. The decode
    // thread runs even without audio, since it also reads the video packets.
    threadsRunning = videoIndex >= 0 ? 2 : 1;
    std::thread([self] { self->decodeLoop(); }).detach();
    if (videoIndex >= 0) std::thread([self] { self->videoLoop(); }).detach();
  }

  // --- helpers ---
  void emit(const Event& e) {
    // The lock is recursive so that a handler may call start(), pause() or stop() from inside an
    // event.
    std::lock_guard<std::recursive_mutex> lk(cb);
    if (!closing && handler) handler(e);
  }
  void emit(EventType t, Status s = Status::Ok, uint32_t v = 0) { emit(Event{t, s, v}); }
  void fail(Status s);
  void clearVideoQueueLocked();
  bool videoQueueFullLocked() const {
    return vq.size() >= kMaxQueuedVideoPackets || vqBytes >= kMaxQueuedVideoBytes;
  }
  // Waits until the clock reaches `t` while the generation stays `g`; false when it changed or
  // the pipeline is closing.
  bool waitForClock(std::unique_lock<std::mutex>& lk, Time100ns t, uint64_t g);
  void checkEndOfPresentation();
  void threadEnded() {
    std::lock_guard<std::mutex> lk(m);
    --threadsRunning;
    exited.notify_all();
  }

  void decodeLoop();
  void videoLoop();
};

Pipeline::Core::~Core() {
  // No lock is needed: the last reference is gone, so no thread can still reach the queue.
  clearVideoQueueLocked();
  if (actx) avcodec_free_context(&actx);
  if (vctx) avcodec_free_context(&vctx);
}

void Pipeline::Core::clearVideoQueueLocked() {
  for (auto& q : vq)
    if (q.pkt) av_packet_free(&q.pkt);
  vq.clear();
  vqBytes = 0;
}

void Pipeline::Core::fail(Status s) {
  {
    std::lock_guard<std::mutex> lk(m);
    // Only the first failure is reported; later ones, and those after a close, return here.
    if (state == State::Failed || state == State::Closed) return;
    state = State::Failed;
    clock.stop();
    cv.notify_all();
  }
  // Sent after `m` is released, since emit() takes `cb` and that lock comes before `m`.
  emit(EventType::Error, s);
}

bool Pipeline::Core::waitForClock(std::unique_lock<std::mutex>& lk, Time100ns t, uint64_t g) {
  for (;;) {
    // Checked again after each wake-up, so a seek or a close ends the wait before the clock is
    // consulted.
    if (quit || gen.load() != g) return false;
    if (state == State::Running) {
      // An unpaced or live pipeline does not wait for the time, but it still has to be running.
      if (opt.unpaced || live) return true;
      // Zero means the time has come; a negative answer gives no usable delay and is looked at
      // again after kPoll.
      int64_t ns = clock.nanosUntil(t);
      if (ns == 0) return true;
      // On the machine's clock the time is due when it is due: a rate change, a pause or a seek
      // wakes the wait sooner. Another clock source may move by itself: it is looked at again.
      auto wait = ns < 0 ? std::chrono::nanoseconds(kPoll)
                  : ownClock ? std::chrono::nanoseconds(ns)
                             : std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(ns), kPoll);
      cv.wait_for(lk, wait);
    } else {
      // Paused or stopped: only a start, a stop, a seek or the close moves on, and each of them
      // wakes this wait.
      cv.wait(lk);
    }
  }
}

void Pipeline::Core::checkEndOfPresentation() {
  bool hasVideo;
  {
    std::lock_guard<std::mutex> lk(m);
    // Both threads come here when their stream ends. The first finds the other's flag still false
    // and leaves; eopSent keeps the event from going out twice.
    if (eopSent || !audioDone || !videoDone || state != State::Running) return;
    eopSent = true;
    hasVideo = videoIndex >= 0;
    clock.stop();
    state = State::Stopped;
    cv.notify_all();
  }
  (void)hasVideo;
  {
    // `m` has been released by now, because `cb` may not be taken while it is held.
    std::lock_guard<std::recursive_mutex> lk(cb);
    if (!closing && sink) sink->onClockStop();
  }
  emit(EventType::EndOfPresentation);
}

// Body of the decode thread. Each round picks one step under `m` and carries it out after the lock
// is released, so a slow read or sink call does not block the public methods. Decoded audio waits
// in `out` and is delivered before more is read, which ties reading to the pace of the clock.
void Pipeline::Core::decodeLoop() {
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwrContext* swr = nullptr;
  int swrInRate = 0, swrInFormat = -1;
  AVChannelLayout swrInLayout{};
  AVChannelLayout outLayout{};
  if (audioIndex >= 0) {
    const AVChannelLayout& in = actx->ch_layout;
    // A native layout with the announced channel count is kept; otherwise FFmpeg's default layout
    // for that count is used.
    if (in.order == AV_CHANNEL_ORDER_NATIVE && in.nb_channels == static_cast<int>(info.audioChannels))
      av_channel_layout_copy(&outLayout, &in);
    else
      av_channel_layout_default(&outLayout, static_cast<int>(info.audioChannels));
  }
  const int outRate = static_cast<int>(info.audioRate);
  const int outChannels = static_cast<int>(info.audioChannels);

  // No real generation has this value, so the first round is a seek, which loads the target.
  uint64_t myGen = UINT64_MAX;
  Time100ns target = 0, nextTime = 0, audioEnd = 0;
  bool eof = false, eosSent = false, audioEndReached = false;
  int decodeErrors = 0;
  std::deque<Chunk> out;
  std::vector<Chunk> spare;

  // Up to 16 used chunks are kept so their sample buffers can be filled again without a new
  // allocation.
  auto recycle = [&](Chunk&& c) {
    if (spare.size() < 16) spare.push_back(std::move(c));
  };
  auto takeChunk = [&]() {
    if (spare.empty()) return Chunk{};
    Chunk c = std::move(spare.back());
    spare.pop_back();
    return c;
  };

  auto convert = [&](AVFrame* f) -> bool {
    // The resampler is rebuilt when a frame's rate, sample format or layout differs from the last
    // one, so a stream that changes midway still comes out in the announced format.
    if (!swr || f->sample_rate != swrInRate || f->format != swrInFormat ||
        av_channel_layout_compare(&f->ch_layout, &swrInLayout) != 0) {
      swr_free(&swr);
      AVChannelLayout inLayout{};
      if (f->ch_layout.nb_channels > 0) av_channel_layout_copy(&inLayout, &f->ch_layout);
      else av_channel_layout_default(&inLayout, outChannels);
      if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                              static_cast<AVSampleFormat>(f->format), f->sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(swr) < 0) {
        av_channel_layout_uninit(&inLayout);
        swr_free(&swr);
        return false;
      }
      av_channel_layout_uninit(&swrInLayout);
      // The layout's contents pass to swrInLayout here, so the old value is released just before
      // and inLayout is not released afterwards.
      swrInLayout = inLayout;
      swrInRate = f->sample_rate;
      swrInFormat = f->format;
    }
    // An upper bound that includes samples held inside the resampler; the chunk is shrunk below to
    // what was really written.
    int cap = swr_get_out_samples(swr, f->nb_samples);
    if (cap <= 0) return true;
    Chunk c = takeChunk();
    c.values.resize(static_cast<size_t>(cap) * outChannels);
    uint8_t* dst = reinterpret_cast<uint8_t*>(c.values.data());
    int n = swr_convert(swr, &dst, cap, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n <= 0) {
      recycle(std::move(c));
      return n == 0;
    }
    c.values.resize(static_cast<size_t>(n) * outChannels);
    int64_t ts = f->best_effort_timestamp;
    // A frame without a timestamp continues where the previous chunk ended.
    Time100ns t = ts != AV_NOPTS_VALUE ? av_rescale_q(ts, atb, kTick) - start0 : nextTime;
    // 1024 samples per channel at 48,000 Hz last 213,333 ticks.
    Time100ns dur = av_rescale(n, kTicksPerSecond, outRate);
    nextTime = t + dur;
    // A seek usually lands before the target, so sound that ends by then is dropped. nextTime has
    // already moved past it, which keeps later frames without a timestamp in place.
    if (!live && t + dur <= target) {
      recycle(std::move(c));
      return true;
    }
    if (!live && t < target) {
      // Trims a chunk that straddles the target. With a start at 9,900,000, a target of 10,000,000
      // and 48,000 Hz, 480 samples per channel go, which is 960 values in stereo.
      int64_t skip = av_rescale(target - t, outRate, kTicksPerSecond);
      skip = std::clamp<int64_t>(skip, 0, n);
      c.values.erase(c.values.begin(), c.values.begin() + skip * outChannels);
      t = target;
      dur = av_rescale(n - skip, kTicksPerSecond, outRate);
    }
    c.time = t;
    c.duration = dur;
    out.push_back(std::move(c));
    return true;
  };

  auto decodeAudio = [&](const AVPacket* p) {
    // A null packet tells the decoder that the input has ended and makes it give out the frames it
    // still holds.
    int r = avcodec_send_packet(actx, p);
    if (r < 0 && r != AVERROR_EOF && r != AVERROR(EAGAIN)) ++decodeErrors;
    // One packet can yield several frames or none, so the decoder is read until it has no more.
    for (;;) {
      r = avcodec_receive_frame(actx, frame);
      if (r < 0) {
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) ++decodeErrors;
        break;
      }
      decodeErrors = 0;
      if (!convert(frame)) ++decodeErrors;
      av_frame_unref(frame);
    }
    if (decodeErrors > kMaxDecodeErrors) fail(Status::DecodeError);
  };

  enum class Step { Quit, Seek, Deliver, SendEos, AwaitAudioEnd, Read, Idle };
  for (;;) {
    Step step = Step::Idle;
    {
      std::unique_lock<std::mutex> lk(m);
      for (;;) {
        if (quit) {
          step = Step::Quit;
          break;
        }
        uint64_t g = gen.load();
        if (g != myGen) {
          // The generation and its target are read under the same lock that start() and stop()
          // hold while changing them, so the two belong together.
          myGen = g;
          target = seekTarget;
          step = Step::Seek;
          break;
        }
        if (state == State::Running || state == State::Paused) {
          // The order matters: pending sound goes first, then the end-of-stream notice, then the
          // wait for that sound to finish playing. Reading comes last, and pauses while the video
          // queue is full.
          if (!out.empty()) step = Step::Deliver;
          else if (eof && audioIndex >= 0 && !eosSent) step = Step::SendEos;
          else if (eof && audioIndex >= 0 && !audioEndReached) step = Step::AwaitAudioEnd;
          else if (eof) step = Step::Idle;
          else if (videoIndex >= 0 && videoQueueFullLocked()) step = Step::Idle;
          else if (state == State::Running || live) step = Step::Read;
          else step = Step::Read;  // paused: fill what the clock will want next
        }
        if (step != Step::Idle) break;
        // Nothing to do until the state, the generation or the video queue changes: each change
        // wakes this wait.
        cv.wait(lk);
      }
      if (step == Step::Deliver) {
        // Sound is handed over opt.lead ahead of its time. If the wait is broken by a seek or a
        // close, the chunk stays in `out` and the next round decides what becomes of it.
        if (!waitForClock(lk, out.front().time - opt.lead, myGen)) continue;
      } else if (step == Step::AwaitAudioEnd) {
        if (!waitForClock(lk, audioEnd, myGen)) continue;
      }
    }

    switch (step) {
      case Step::Quit:
        goto done;
      case Step::Idle:
        break;
      case Step::Seek: {
        for (auto& c : out) recycle(std::move(c));
        out.clear();
        eof = eosSent = audioEndReached = false;
        decodeErrors = 0;
        nextTime = target;
        if (!live) {
          AVFormatContext* fmt = input->context();
          // FFmpeg seeks in microseconds on the container's clock. For a target of 5 seconds in a
          // file that starts at 1.4 seconds, ts becomes 6,400,000.
          int64_t ts = av_rescale(target, AV_TIME_BASE, kTicksPerSecond);
          if (fmt->start_time != AV_NOPTS_VALUE) ts += fmt->start_time;
          // The upper limit equals the target, so the landing point is at or before it; what comes
          // too early is dropped after decoding.
          if (avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) < 0)
            av_seek_frame(fmt, -1, ts, AVSEEK_FLAG_BACKWARD);
        }
        // Discards frames from the old position and lets a decoder that was drained at the end of
        // the file accept packets again.
        if (actx) avcodec_flush_buffers(actx);
        // The resampler may hold samples from before the seek; convert() makes a fresh one.
        swr_free(&swr);
        break;
      }
      case Step::Deliver: {
        Chunk c = std::move(out.front());
        out.pop_front();
        {
          std::lock_guard<std::recursive_mutex> lk(cb);
          // start() and stop() hold `cb` while they raise the generation and notify the sink, so
          // once this test passes, old sound cannot arrive after their notice.
          if (!closing && sink && gen.load() == myGen)
            sink->onSamples(c.values.data(), c.values.size() * sizeof(int16_t), c.time, c.duration);
        }
        recycle(std::move(c));
        break;
      }
      case Step::SendEos: {
        eosSent = true;
        // nextTime is the end of the last sound decoded, which is when the audio counts as
        // finished.
        audioEnd = nextTime;
        std::lock_guard<std::recursive_mutex> lk(cb);
        if (!closing && sink && gen.load() == myGen) sink->onEndOfStream();
        break;
      }
      case Step::AwaitAudioEnd: {
        audioEndReached = true;
        {
          std::lock_guard<std::mutex> lk(m);
          // Left unset if a seek came in meanwhile, since the flag then belongs to the new
          // playback.
          if (gen.load() == myGen) audioDone = true;
        }
        checkEndOfPresentation();
        break;
      }
      case Step::Read: {
        AVFormatContext* fmt = input->context();
        int r = av_read_frame(fmt, pkt);
        // Nothing is available at the moment, so it tries again after a short rest instead of
        // spinning.
        if (r == AVERROR(EAGAIN)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          break;
        }
        // close() sets this flag. A read it cut short is not reported as an error; the next round
        // sees the quit request.
        if (interrupt.load()) {
          av_packet_unref(pkt);
          break;
        }
        if (r < 0) {
          // Only the source failing to read is an error. A file that ends before the length it
          // states (cut off, or a damaged frame count) or whose last bytes are damaged plays
          // what decodes and ends there.
          bool ioError = fmt->pb && fmt->pb->error < 0 && fmt->pb->error != AVERROR_EOF;
          if (!ioError) {
            eof = true;
            // Draining may add chunks to `out`; they are delivered before the end-of-stream step
            // is chosen.
            if (audioIndex >= 0) decodeAudio(nullptr);
            if (videoIndex >= 0) {
              std::lock_guard<std::mutex> lk(m);
              // The empty entry sits behind the packets still queued, so the video decoder is
              // drained after the last of them.
              if (gen.load() == myGen) vq.push_back(QueuedPacket{nullptr, myGen});
              cv.notify_all();
            }
          } else {
            // The failed state matches none of the working steps, so the loop then rests until it
            // is closed.
            fail(Status::ReadError);
          }
          break;
        }
        if (pkt->stream_index == audioIndex && audioIndex >= 0) {
          decodeAudio(pkt);
        } else if (pkt->stream_index == videoIndex && videoIndex >= 0) {
          AVPacket* q = av_packet_alloc();
          if (q) {
            // The data moves to a packet of its own, leaving `pkt` free for the next read.
            av_packet_move_ref(q, pkt);
            std::lock_guard<std::mutex> lk(m);
            // A seek may have emptied the queue during the read; without this test an old packet
            // would enter the new queue.
            if (gen.load() == myGen) {
              vqBytes += static_cast<size_t>(q->size);
              vq.push_back(QueuedPacket{q, myGen});
              cv.notify_all();
            } else {
              av_packet_free(&q);
            }
          }
        }
        av_packet_unref(pkt);
        break;
      }
    }
  }
done:
  swr_free(&swr);
  av_channel_layout_uninit(&swrInLayout);
  av_channel_layout_uninit(&outLayout);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  // Comes last, since close() may report the threads as ended once this count reaches zero.
  threadEnded();
}

// Body of the video thread. It takes a queued packet, decodes it and holds each frame until the
// clock reaches its time. The next packet is taken after those frames are dealt with, so the queue
// fills up behind a waiting frame and in turn holds back the reader.
void Pipeline::Core::videoLoop() {
  AVFrame* frame = av_frame_alloc();
  uint64_t myGen = UINT64_MAX;
  Time100ns target = 0, videoEnd = 0;
  bool first = true, decoderEof = false, endReached = false;
  int skipped = 0, decodeErrors = 0;

  for (;;) {
    QueuedPacket qp;
    bool have = false, flush = false, awaitEnd = false;
    {
      std::unique_lock<std::mutex> lk(m);
      for (;;) {
        // Leaving the block releases `m`, which threadEnded() then takes again.
        if (quit) goto done;
        uint64_t g = gen.load();
        if (g != myGen) {
          myGen = g;
          target = seekTarget;
          flush = true;
          break;
        }
        bool active = state == State::Running || state == State::Paused;
        // After the decoder's end, packets are left alone until a seek resets it.
        if (active && !decoderEof && !vq.empty()) {
          qp = vq.front();
          vq.pop_front();
          // Balances the amount added when the packet was queued, so the byte limit stays exact.
          if (qp.pkt) vqBytes -= static_cast<size_t>(qp.pkt->size);
          have = true;
          cv.notify_all();  // room for the demuxer
          break;
        }
        if (active && decoderEof && !endReached) {
          awaitEnd = true;
          break;
        }
        cv.wait(lk);  // a packet, a state change, a seek or the close wakes it
      }
      if (awaitEnd) {
        // The last frame stays up for its full duration before the stream counts as finished.
        if (!waitForClock(lk, videoEnd, myGen)) continue;
      }
    }
    if (flush) {
      avcodec_flush_buffers(vctx);
      decoderEof = endReached = false;
      first = true;
      skipped = decodeErrors = 0;
      // If no frame follows the seek, the stream ends at the target itself.
      videoEnd = target;
      continue;
    }
    if (awaitEnd) {
      endReached = true;
      {
        std::lock_guard<std::mutex> lk(m);
        if (gen.load() == myGen) videoDone = true;
      }
      checkEndOfPresentation();
      continue;
    }
    if (!have) continue;
    if (qp.gen != myGen) {
      if (qp.pkt) av_packet_free(&qp.pkt);
      continue;
    }
    // The empty end entry passes null here, which starts the drain that finishes with AVERROR_EOF
    // below.
    int r = avcodec_send_packet(vctx, qp.pkt);
    if (qp.pkt) av_packet_free(&qp.pkt);
    if (r < 0 && r != AVERROR_EOF && r != AVERROR(EAGAIN)) ++decodeErrors;
    for (;;) {
      r = avcodec_receive_frame(vctx, frame);
      if (r == AVERROR_EOF) {
        decoderEof = true;
        break;
      }
      if (r < 0) {
        if (r != AVERROR(EAGAIN)) ++decodeErrors;
        break;
      }
      decodeErrors = 0;
      int64_t ts = frame->best_effort_timestamp;
      // Without a timestamp the frame follows directly on the end of the one before.
      Time100ns t = ts != AV_NOPTS_VALUE ? av_rescale_q(ts, vtb, kTick) - start0 : videoEnd;
      Time100ns dur = frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, vtb, kTick) : frameDuration;
      // Live frames are stamped with the present time. Others that end by the seek target are
      // decoded but not shown: with a target of 10,000,000 and a duration of 400,000, a frame at
      // 9,600,000 is dropped and one at 9,700,000 is kept.
      if (live) {
        t = clock.time();
      } else if (t + dur <= target && t < target) {
        av_frame_unref(frame);
        continue;
      }
      videoEnd = std::max(videoEnd, t + dur);
      bool due;
      {
        std::unique_lock<std::mutex> lk(m);
        due = waitForClock(lk, t, myGen);
      }
      // A seek or a close ended the wait. The outer loop deals with either, so the decoder's
      // remaining frames are not fetched.
      if (!due) {
        av_frame_unref(frame);
        break;
      }
      Time100ns late = clock.time() - t;
      // Frames over a tenth of a second late are skipped to catch up, but after five in a row one
      // is shown so the picture keeps moving. The first frame after a seek is shown however late
      // it is.
      if (!live && !first && late > kLateFrame && skipped < kMaxSkippedFrames) {
        ++skipped;
        av_frame_unref(frame);
        continue;
      }
      skipped = 0;
      first = false;
      {
        std::lock_guard<std::mutex> lk(videoCb);
        // close() sets `closing` under this lock, so no frame is presented once it has passed that
        // point.
        if (!closing && gen.load() == myGen) renderer.present(frame, t);
      }
      av_frame_unref(frame);
    }
    if (decodeErrors > kMaxDecodeErrors) fail(Status::DecodeError);
  }
done:
  av_frame_free(&frame);
  threadEnded();
}

// --- Pipeline ---

Pipeline::Pipeline(PipelineOptions options) : core_(std::make_shared<Core>(std::move(options))) {}

Pipeline::~Pipeline() { close(); }

void Pipeline::setEventHandler(EventHandler handler) {
  // Waits for a handler call in progress on another thread before replacing the handler.
  std::lock_guard<std::recursive_mutex> lk(core_->cb);
  core_->handler = std::move(handler);
}

void Pipeline::setAudioSink(std::shared_ptr<AudioSink> sink) {
  std::lock_guard<std::recursive_mutex> lk(core_->cb);
  core_->sink = std::move(sink);
}

Status Pipeline::open(const OpenRequest& request, StreamInfo* infoOut) {
  Core& c = *core_;
  {
    std::lock_guard<std::mutex> lk(c.m);
    // The state leaves Idle only when the open has succeeded, so a failed open leaves it as it
    // was.
    if (c.state != State::Idle) return Status::InvalidRequest;
  }
  Status st = Status::Failed;
  c.input = MediaInput::open(request, &st, &c.interrupt);
  if (!c.input) return st;
  AVFormatContext* fmt = c.input->context();
  c.live = c.input->isLive();
  c.start0 = c.input->startTime();

  bool anyStream = false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream* s = fmt->streams[i];
    // Streams start out discarded, so the demuxer does not return packets nobody decodes; the
    // chosen ones are switched on again below.
    s->discard = AVDISCARD_ALL;
    if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // a cover picture
    AVMediaType t = s->codecpar->codec_type;
    // The index stays -1 when a stream has no usable decoder, so a later stream of the same kind
    // is tried. anyStream remembers that one existed, which separates a missing codec from a file
    // with nothing playable.
    if (t == AVMEDIA_TYPE_AUDIO && c.audioIndex < 0) {
      anyStream = true;
      if (AVCodecContext* ctx = openDecoder(s, 1)) {
        c.actx = ctx;
        c.audioIndex = static_cast<int>(i);
        c.atb = s->time_base;
      }
    } else if (t == AVMEDIA_TYPE_VIDEO && c.videoIndex < 0) {
      anyStream = true;
      if (AVCodecContext* ctx = openDecoder(s, 0)) {
        c.vctx = ctx;
        c.videoIndex = static_cast<int>(i);
        c.vtb = s->time_base;
      }
    }
  }
  if (c.audioIndex < 0 && c.videoIndex < 0) {
    c.input.reset();
    return anyStream ? Status::CodecNotFound : Status::InvalidMediaType;
  }
  StreamInfo& in = c.info;
  in = StreamInfo{};
  in.live = c.live;
  in.duration = c.live ? 0 : c.input->duration();
  if (in.duration > 0 && c.audioIndex >= 0 && fmt->iformat && std::strcmp(fmt->iformat->name, "mp3") == 0)
    in.duration = plausibleMp3Duration(fmt, c.audioIndex, in.duration);
  if (c.audioIndex >= 0) {
    fmt->streams[c.audioIndex]->discard = AVDISCARD_DEFAULT;
    in.hasAudio = true;
    in.audioRate = static_cast<uint32_t>(std::max(0, c.actx->sample_rate));
    in.audioChannels = static_cast<uint32_t>(std::max(0, c.actx->ch_layout.nb_channels));
    // Without a rate or channels there is no output format to convert to. The sound is given up,
    // and the video, if present, plays alone.
    if (in.audioRate == 0 || in.audioChannels == 0) {
      in.hasAudio = false;
      avcodec_free_context(&c.actx);
      fmt->streams[c.audioIndex]->discard = AVDISCARD_ALL;
      c.audioIndex = -1;
    }
  }
  if (c.videoIndex >= 0) {
    AVStream* s = fmt->streams[c.videoIndex];
    s->discard = AVDISCARD_DEFAULT;
    in.hasVideo = true;
    in.width = static_cast<uint32_t>(std::max(0, s->codecpar->width));
    in.height = static_cast<uint32_t>(std::max(0, s->codecpar->height));
    in.rotation = rotationOf(s);
    AVRational fr = av_guess_frame_rate(fmt, s, nullptr);
    if (fr.num > 0 && fr.den > 0) {
      in.frameRate = av_q2d(fr);
      // At 30000/1001 frames per second a frame lasts 333,667 ticks.
      c.frameDuration = av_rescale(kTicksPerSecond, fr.den, fr.num);
    }
  }
  if (c.audioIndex < 0 && c.videoIndex < 0) {
    c.input.reset();
    return Status::InvalidMediaType;
  }
  if (infoOut) *infoOut = in;

  {
    // Set before the events go out, so a handler may call start() from within them.
    std::lock_guard<std::mutex> lk(c.m);
    c.state = State::Stopped;
  }
  c.emit(EventType::TopologySet);
  c.emit(EventType::TopologyStatus, Status::Ok, kTopologyReady);
  return Status::Ok;
}

void Pipeline::disableAudio() {
  Core& c = *core_;
  std::lock_guard<std::mutex> lk(c.m);
  // Refused once the threads run, because they read the stream indices without a lock. Before a
  // successful open the index is -1, so the input is not touched.
  if (c.audioIndex < 0 || c.threadsStarted) return;
  c.input->context()->streams[c.audioIndex]->discard = AVDISCARD_ALL;
  c.audioIndex = -1;
  c.info.hasAudio = false;
}

void Pipeline::disableVideo() {
  Core& c = *core_;
  std::lock_guard<std::mutex> lk(c.m);
  // The same limits as for audio; with the index at -1, start() does not launch the video thread.
  if (c.videoIndex < 0 || c.threadsStarted) return;
  c.input->context()->streams[c.videoIndex]->discard = AVDISCARD_ALL;
  c.videoIndex = -1;
  c.info.hasVideo = false;
}

Status Pipeline::start(Time100ns position) {
  Core& c = *core_;
  // Held for the whole call, so the sink hears of the new position before sound from that position
  // can reach it.
  std::lock_guard<std::recursive_mutex> cbl(c.cb);
  bool resume = false;
  {
    std::lock_guard<std::mutex> lk(c.m);
    if (c.state == State::Idle || c.state == State::Closed || c.state == State::Failed)
      return Status::Unexpected;
    if (position == kCurrentPosition) {
      // Without a position, a paused pipeline resumes with its queued data and a stopped one
      // begins at 0. A running one carries on unchanged, though Started is still reported.
      if (c.state == State::Paused) resume = true;
      else if (c.state == State::Stopped) position = 0;
    }
    if (c.live && position != kCurrentPosition) position = 0;
    c.startThreadsLocked();
    if (resume) {
      c.clock.start(kCurrentPosition);
      c.state = State::Running;
    } else if (position != kCurrentPosition) {
      Time100ns dur = c.info.duration;
      if (position < 0) position = 0;
      if (dur > 0 && position > dur) position = dur;
      // The new generation, target, empty queue and cleared flags appear to the threads as one
      // change, because `m` is held throughout.
      c.gen.fetch_add(1);
      c.seekTarget = position;
      c.clearVideoQueueLocked();
      c.audioDone = c.audioIndex < 0;
      c.videoDone = c.videoIndex < 0;
      c.eopSent = false;
      c.clock.start(position);
      c.state = State::Running;
    }
    c.cv.notify_all();
  }
  if (!c.closing && c.sink) {
    if (resume) c.sink->onClockRestart();
    else if (position != kCurrentPosition) c.sink->onClockStart(position);
  }
  c.emit(EventType::Started);
  return Status::Ok;
}

Status Pipeline::pause() {
  Core& c = *core_;
  std::lock_guard<std::recursive_mutex> cbl(c.cb);
  Status st = Status::Ok;
  {
    std::lock_guard<std::mutex> lk(c.m);
    if (c.state == State::Idle || c.state == State::Closed || c.state == State::Failed)
      return Status::Unexpected;
    if (c.state == State::Stopped) {
      // Refused when stopped, and the Paused event carries that status too. Pausing twice is
      // accepted and notifies the sink again.
      st = Status::PauseWhileStopped;
    } else if (c.state == State::Running) {
      c.clock.pause();
      c.state = State::Paused;
      c.cv.notify_all();
    }
  }
  if (st == Status::Ok && !c.closing && c.sink) c.sink->onClockPause();
  c.emit(EventType::Paused, st);
  return st;
}

Status Pipeline::stop() {
  Core& c = *core_;
  std::lock_guard<std::recursive_mutex> cbl(c.cb);
  {
    std::lock_guard<std::mutex> lk(c.m);
    if (c.state == State::Idle || c.state == State::Closed) return Status::Unexpected;
    // A failed pipeline stays failed, but its sink is still stopped and the event still sent.
    if (c.state != State::Failed) {
      c.gen.fetch_add(1);
      // The decode thread rewinds to the beginning right away and then rests until the next start.
      c.seekTarget = 0;
      c.clearVideoQueueLocked();
      c.clock.reset();
      c.state = State::Stopped;
      c.cv.notify_all();
    }
  }
  if (!c.closing && c.sink) c.sink->onClockStop();
  c.emit(EventType::Stopped);
  return Status::Ok;
}

Status Pipeline::setRate(float rate) {
  Core& c = *core_;
  std::lock_guard<std::recursive_mutex> cbl(c.cb);
  Status st = Status::Ok;
  {
    std::lock_guard<std::mutex> lk(c.m);
    if (c.state == State::Idle || c.state == State::Closed) return Status::Unexpected;
    // Written as a negated range test so that NaN is refused as well.
    if (c.live || !(rate >= c.opt.slowestRate && rate <= c.opt.fastestRate)) {
      st = Status::UnsupportedRate;
    } else {
      c.clock.setRate(rate);
      // Waits in progress were computed at the old rate, so they are woken to work out the
      // remaining time again.
      c.cv.notify_all();
    }
  }
  if (st == Status::Ok && !c.closing && c.sink) c.sink->onClockSetRate(rate);
  c.emit(EventType::RateChanged, st);
  return st;
}

float Pipeline::rate() const { return core_->clock.rate(); }

bool Pipeline::hasRateControl() const {
  std::lock_guard<std::mutex> lk(core_->m);
  return !core_->live && core_->state != State::Idle;
}

void Pipeline::rateRange(float* slowest, float* fastest) const {
  if (slowest) *slowest = core_->opt.slowestRate;
  if (fastest) *fastest = core_->opt.fastestRate;
}

Time100ns Pipeline::time() const { return core_->clock.time(); }

Time100ns Pipeline::duration() const {
  std::lock_guard<std::mutex> lk(core_->m);
  return core_->info.duration;
}

Pipeline::State Pipeline::state() const {
  std::lock_guard<std::mutex> lk(core_->m);
  return core_->state;
}

const StreamInfo& Pipeline::info() const { return core_->info; }

VideoRenderer& Pipeline::renderer() { return core_->renderer; }
PresentationClock& Pipeline::clock() { return core_->clock; }

bool Pipeline::close(std::chrono::milliseconds bound) {
  Core& c = *core_;
  bool again;
  {
    // Taking both callback locks waits for a sink, event or frame call running on another thread;
    // once `closing` is set, no new one begins.
    std::lock_guard<std::recursive_mutex> a(c.cb);
    std::lock_guard<std::mutex> b(c.videoCb);
    again = c.closing;
    c.closing = true;
  }
  std::unique_lock<std::mutex> lk(c.m);
  if (again) return c.threadsRunning == 0;  // the first close already waited its bound
  c.quit = true;
  // Makes FFmpeg give up a blocking read, which waking the condition variable alone would not do.
  c.interrupt = true;
  if (c.state != State::Idle) c.state = State::Closed;
  c.clock.stop();
  c.cv.notify_all();
  // The wait releases `m` so the threads can finish. False means the bound passed first; the
  // remaining threads then end by themselves on the state they keep alive. If none was started,
  // this returns true at once.
  return c.exited.wait_for(lk, bound, [&] { return c.threadsRunning == 0; });
}

}  // namespace plat::media
