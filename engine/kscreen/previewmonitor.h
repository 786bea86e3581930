#pragma once
// The preview monitor: the CD+G of a line being previewed (cued) in the small preview window,
// decoded on a thread of its own with a decoder of its own.
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/screenports.h"

namespace zel {

class PreviewMonitor {
 public:
  static constexpr int32_t kMissesBeforeLetGo = 4;
  PreviewMonitor(KaraokeScreen& screen, ScreenPorts& ports);

  // The line transport's request: a line, or null for none; taken at the next pass.
  void setPendingLine(LineRecord* line) { pendingLine_.store(line); }
  bool linePending() const { return pendingLine_.load() != nothingPending(); }
  LineRecord* line() const { return line_.load(); }
  // Removes every reference to `line`; the caller makes sure no pass runs meanwhile.
  void forgetLine(const LineRecord* line);
  // The CD+G packet decoded last of the line shown, -1 for none.
  int32_t cdgPacket() const { return cdgPacket_.load(); }

  // The thread: one pass at the ports' clock, returning how long to wait (ms), or -1 while the
  // program's records are not known yet.
  int32_t pass();
  void stop();

 private:
  static LineRecord* nothingPending();
  KaraokeScreen& screen_;
  ScreenPorts& ports_;
  std::atomic<LineRecord*> pendingLine_;
  std::atomic<LineRecord*> line_{nullptr};
  std::atomic<int32_t> cdgPacket_{-1};
  int32_t misses_ = 0;
  LineRecord* decodedLine_ = nullptr;
  std::unique_ptr<CdgDecoder> decoder_;
  std::unique_ptr<CdgPicture> picture_;
  plat::Surface shown_;  // what goes to the preview window: 390 x 220 of the preview picture
};

}  // namespace zel
