#pragma once
// While the request service may show the karaoke screen on guests' phones (option
// RequestAppKaraokeScreen), the CD+G graphics of each song put on the karaoke screen go up as a
// compact stream ("karaoke.dat" zipped as "karaoke.zip") from a background thread. The karaoke
// screen hands the line over; the packets are copied then, on the caller's thread, because the
// user may close the line while the thread still works.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

class KaraokeUpload {
 public:
  static KaraokeUpload& global();
  ~KaraokeUpload();

  // A line put on the karaoke screen, or whose CD+G channel changed: its path, selected channel
  // and packets are taken now and the thread (started when it does not run) builds and uploads
  // the stream unless it did for the same song and channel last.
  void handOver(const LineRecord* line);

  // Ends the thread and waits for it.
  void shutdown();
  bool running();

  void setStepForTesting(std::chrono::milliseconds step);

 private:
  struct Song {
    std::u16string path;
    int32_t channel = 0;
    std::vector<uint8_t> packets;
  };
  KaraokeUpload() = default;
  void run();

  std::mutex m_;
  std::condition_variable cv_;
  std::optional<Song> pending_;
  bool running_ = false;
  bool quit_ = false;
  std::thread thread_;
  std::chrono::milliseconds step_{100};
};

}  // namespace zel
