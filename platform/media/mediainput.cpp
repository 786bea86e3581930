/*
 * Opens a file, a byte source or a camera through FFmpeg and owns what that takes. A byte source
 * is reached through callbacks that translate between its return values and FFmpeg's. open()
 * builds the object step by step and returns it only when the stream information has been read; on
 * an early return the destructor releases whatever was set so far. Times are converted from
 * FFmpeg's microseconds to 100-ns units.
 */
#include "platform/media/mediainput.h"

#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace plat::media {

void initialiseMedia() {
  static std::once_flag once;
  // Threads that open at the same time wait here until the first one has finished the set-up.
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);  // failures come back as statuses
    avdevice_register_all();
  });
}

const char* statusName(Status s) {
  switch (s) {
    case Status::Ok: return "ok";
    case Status::InvalidRequest: return "invalid request";
    case Status::PauseWhileStopped: return "pause while stopped";
    case Status::UnsupportedRate: return "unsupported rate";
    case Status::InvalidMediaType: return "invalid media type";
    case Status::CodecNotFound: return "codec not found";
    case Status::UnsupportedMediaType: return "unsupported media type";
    case Status::NotFound: return "not found";
    case Status::Unexpected: return "unexpected";
    case Status::Failed: return "failed";
    case Status::ReadError: return "read error";
    case Status::DecodeError: return "decode error";
    case Status::OutOfMemory: return "out of memory";
  }
  return "unknown";
}

namespace {

constexpr int kAvioBufferSize = 32 * 1024;

int readPacket(void* opaque, uint8_t* buf, int n) {
  auto* src = static_cast<ByteSource*>(opaque);
  int got = src->read(buf, n);
  if (got < 0) return AVERROR(EIO);
  // FFmpeg expects an explicit end code, so the source's 0 is translated.
  if (got == 0) return AVERROR_EOF;
  return got;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
  auto* src = static_cast<ByteSource*>(opaque);
  // A size request moves nothing, so it is answered before whence is read as a seek origin.
  if (whence & AVSEEK_SIZE) {
    int64_t s = src->size();
    return s < 0 ? AVERROR(ENOSYS) : s;
  }
  // The force bit is removed so that the source sees just 0, 1 or 2.
  int64_t r = src->seek(offset, whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(EINVAL) : r;
}

int interruptCallback(void* opaque) {
  return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

MediaInput::~MediaInput() {
  if (fmt_) avformat_close_input(&fmt_);
  if (avio_) {
    // The context goes first because it may still use the I/O layer. With custom I/O FFmpeg leaves
    // that layer to its owner, and the buffer is freed through avio_ because FFmpeg may have
    // replaced the one first allocated. The byte source is released after this body, once nothing
    // reads from it.
    av_freep(&avio_->buffer);
    avio_context_free(&avio_);
  }
}

std::unique_ptr<MediaInput> MediaInput::open(const OpenRequest& req, Status* status,
                                             const std::atomic<bool>* interrupt) {
  initialiseMedia();
  Status dummy;
  Status& st = status ? *status : dummy;
  st = Status::Failed;
  std::unique_ptr<MediaInput> in(new MediaInput);
  in->fmt_ = avformat_alloc_context();
  if (!in->fmt_) {
    st = Status::OutOfMemory;
    return nullptr;
  }
  if (interrupt) {
    in->fmt_->interrupt_callback.callback = &interruptCallback;
    // FFmpeg keeps this pointer, so the flag must outlive the returned object.
    in->fmt_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupt);
  }
  const AVInputFormat* format = nullptr;
  if (req.camera) {
    format = av_find_input_format("video4linux2");
    if (!format) {
      st = Status::NotFound;
      return nullptr;
    }
    in->live_ = true;
  } else if (!req.format.empty()) {
    format = av_find_input_format(req.format.c_str());
  }
  if (req.bytes) {
    // The I/O layer holds a bare pointer; this shared one keeps the source alive behind it.
    in->bytes_ = req.bytes;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferSize));
    if (!buffer) {
      st = Status::OutOfMemory;
      return nullptr;
    }
    in->avio_ = avio_alloc_context(buffer, kAvioBufferSize, 0, in->bytes_.get(), &readPacket,
                                   nullptr, &seekPacket);
    if (!in->avio_) {
      // The buffer has no owner yet, so the destructor would not free it.
      av_free(buffer);
      st = Status::OutOfMemory;
      return nullptr;
    }
    in->fmt_->pb = in->avio_;
    in->fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* opts = nullptr;
  for (const auto& [key, value] : req.options) av_dict_set(&opts, key.c_str(), value.c_str(), 0);
  const char* url = req.bytes ? "" : req.url.c_str();
  // avformat_open_input frees the context on failure.
  int r = avformat_open_input(&in->fmt_, url, format, &opts);
  // Options nobody consumed remain in the dictionary, so it is freed on success and failure alike.
  av_dict_free(&opts);
  if (r < 0) {
    // Cleared so that the destructor does not close the freed context again.
    in->fmt_ = nullptr;
    st = r == AVERROR(ENOENT) || r == AVERROR(ENODEV) ? Status::NotFound
                                                      : Status::UnsupportedMediaType;
    return nullptr;
  }
  if (avformat_find_stream_info(in->fmt_, nullptr) < 0) {
    st = Status::InvalidMediaType;
    return nullptr;
  }
  st = Status::Ok;
  return in;
}

Time100ns MediaInput::startTime() const {
  if (!fmt_ || fmt_->start_time == AV_NOPTS_VALUE || live_) return 0;
  // A start of 2,500,000 microseconds becomes 25,000,000 ticks.
  return av_rescale(fmt_->start_time, kTicksPerSecond, AV_TIME_BASE);
}

Time100ns MediaInput::duration() const {
  if (!fmt_ || fmt_->duration == AV_NOPTS_VALUE || fmt_->duration <= 0) return 0;
  return av_rescale(fmt_->duration, kTicksPerSecond, AV_TIME_BASE);
}

Time100ns probeDuration(const std::string& path) {
  OpenRequest req;
  req.url = path;
  Status st;
  auto in = MediaInput::open(req, &st);
  return in ? in->duration() : 0;
}

}  // namespace plat::media
