#pragma once
// Types the media pipeline shares with the engine: times, pictures, rectangles, statuses and the
// events a pipeline reports.
#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::media {

// Media times and durations are kept in 100-ns units from the start of the presentation.
using Time100ns = int64_t;
constexpr Time100ns kTicksPerSecond = 10'000'000;
// A start without a position: go on from where the clock stands.
constexpr Time100ns kCurrentPosition = INT64_MAX;

// A 32-bit picture: 0x00RRGGBB per pixel, top-down, rows packed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  Picture() = default;
  Picture(int w, int h, uint32_t fill = 0)
      : width(w), height(h), pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0), fill) {}
  uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  uint32_t at(int x, int y) const { return row(y)[x]; }
};

// Pixel rectangle, right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect&) const = default;
};

// Rectangle in units of the source picture (0..1 each way).
struct NormalizedRect {
  float left = 0, top = 0, right = 1, bottom = 1;
  bool operator==(const NormalizedRect&) const = default;
};

// Outcome of a pipeline operation or the status an event carries. The numbers of the first group
// are the ones the engine's error table is keyed by.
enum class Status : uint32_t {
  Ok = 0,
  InvalidRequest = 0xC00D36B2,      // an operation the current state does not allow
  PauseWhileStopped = 0xC00D36FC,
  UnsupportedRate = 0xC00D36D0,
  InvalidMediaType = 0xC00D36B4,    // no stream we can play
  CodecNotFound = 0xC00D5212,
  UnsupportedMediaType = 0xC004F011,
  NotFound = 0xC00D36D5,            // no such device
  Unexpected = 0x8000FFFF,          // no session or source
  Failed = 0x80004005,
  // Fatal conditions found while playing.
  ReadError = 0xA0010001,           // the source could not be read (a vanished drive, a cut file)
  DecodeError = 0xA0010002,         // the stream keeps failing to decode
  OutOfMemory = 0x8007000E,
};

inline bool failed(Status s) { return s != Status::Ok; }
const char* statusName(Status s);

// Session events, numbered as the engine's event table expects.
enum class EventType : uint32_t {
  Error = 1,
  TopologySet = 101,
  Started = 103,
  Paused = 104,
  Stopped = 105,
  Closed = 106,
  RateChanged = 108,
  TopologyStatus = 111,   // value: kTopologyReady once the streams are ready to play
  NewPresentation = 113,
  StreamSinkFormatChanged = 129,
  EndOfPresentation = 211,
  SourceRateChanged = 217,
};
constexpr uint32_t kTopologyReady = 100;

struct Event {
  EventType type = EventType::Error;
  Status status = Status::Ok;
  uint32_t value = 0;
};

}  // namespace plat::media
