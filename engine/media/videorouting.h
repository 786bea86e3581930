#pragma once
// Where the players' video goes: the karaoke (TV) and preview windows, which slot is asked for
// and which is shown on each, the fade level, and the karaoke screen's event word. Any thread
// reads them; each value is one atomic word.
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/media/screensignals.h"
#include "engine/zel_media.h"
#include "platform/media/videorenderer.h"

namespace zel {

struct VideoRouting {
  std::atomic<ZelWindow> tvWindow{0};
  std::atomic<ZelWindow> previewWindow{0};
  std::atomic<int32_t> tvRequestSlot{-1};       // -1 none, -2 stop the one on the TV, -3 mute
  std::atomic<int32_t> tvSlot{-1};
  std::atomic<int32_t> previewRequestSlot{-1};  // -1 none, -2 stop the one in the preview
  std::atomic<int32_t> previewSlot{-1};
  std::atomic<int32_t> videoFadeLevel{100};     // 0..100
  // The karaoke screen's one event word (screensignals.h), under the name the players use.
  ScreenEventWord& videoPlayState = screenSignals().videoPlayState;
  std::atomic<VideoSettings*> settings{nullptr};
};

VideoRouting& videoRouting();

// Finished video pictures of a slot go to its frame sink, or to the default sink when the slot
// has none. The program's surface hand-over registers them.
void setVideoFrameSink(int slot, std::shared_ptr<plat::media::VideoFrameSink> sink);
void setDefaultVideoFrameSink(std::shared_ptr<plat::media::VideoFrameSink> sink);
std::shared_ptr<plat::media::VideoFrameSink> videoFrameSink(int slot);

// A settings field read live from the program's record (0 without a record).
int32_t videoSetting(int32_t VideoSettings::*field);

}  // namespace zel
