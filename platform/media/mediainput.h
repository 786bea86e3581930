#pragma once
// Opening what a pipeline plays: a file, a seekable byte source held in memory, or a camera.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/mediatypes.h"

struct AVFormatContext;
struct AVIOContext;

namespace plat::media {

// One-time set-up of the decoding libraries (devices registered, their logging silenced).
void initialiseMedia();

// A seekable, read-only stream of bytes (a song held in memory).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes copied into `buf` (0 at the end), or a negative value when the stream cannot be read.
  virtual int read(uint8_t* buf, int n) = 0;
  // Moves to `offset` from the start (whence 0), the position (1) or the end (2); the new position,
  // or a negative value when refused (the position is then unchanged).
  virtual int64_t seek(int64_t offset, int whence) = 0;
  // Total size in bytes, or a negative value when unknown.
  virtual int64_t size() = 0;
};

struct OpenRequest {
  std::string url;                     // file path, or the camera's device node
  std::shared_ptr<ByteSource> bytes;   // when set, read instead of `url`
  std::string format;                  // demuxer to use ("mp3"), empty to probe the content
  bool camera = false;                 // `url` is a V4L2 capture device
  // Options of the demuxer or device ("framerate" of a camera).
  std::vector<std::pair<std::string, std::string>> options;

  static OpenRequest file(std::string path) {
    OpenRequest r;
    r.url = std::move(path);
    return r;
  }
};

// An opened container with its stream information read.
class MediaInput {
 public:
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  // `interrupt`, when given, aborts blocking reads once it is true.
  static std::unique_ptr<MediaInput> open(const OpenRequest& req, Status* status,
                                          const std::atomic<bool>* interrupt = nullptr);
  AVFormatContext* context() const { return fmt_; }
  bool isLive() const { return live_; }
  // Start time of the presentation in 100-ns units of the container's clock (0 when unknown).
  Time100ns startTime() const;
  // Duration in 100-ns units, 0 when unknown.
  Time100ns duration() const;

 private:
  MediaInput() = default;
  AVFormatContext* fmt_ = nullptr;
  AVIOContext* avio_ = nullptr;
  std::shared_ptr<ByteSource> bytes_;
  bool live_ = false;
};

// Duration of a media file in 100-ns units, 0 when it cannot be opened or does not say.
Time100ns probeDuration(const std::string& path);

}  // namespace plat::media
