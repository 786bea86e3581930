#pragma once
// What the line transport needs from parts of the engine that register themselves when they are
// built: the karaoke screen (its line, its album display and the preview monitor) and the outside
// music app. Each hook stays null until its part sets it; a null hook means that part is not
// there, so nothing is shown on a screen that does not exist.
#include <atomic>
#include <cstdint>

#include "engine/zel_types.h"

namespace zel {

struct TransportHooks {
  // zelSetKaraoke (line, window): puts `line` on the karaoke screen; a null line takes the
  // current one off.
  std::atomic<int32_t (*)(LineRecord* line, ZelWindow window)> setKaraoke{nullptr};
  // zelSetPlayingAlbum (line, flag): the album display follows a line that starts (1) or stops (0).
  std::atomic<int32_t (*)(LineRecord* line, int32_t flag)> setPlayingAlbum{nullptr};
  // The line shown on the karaoke screen (ScreenLine), null for none.
  std::atomic<LineRecord* (*)()> screenLine{nullptr};
  // The line shown on the preview monitor (PreviewLine), null for none, and the change the
  // transport asks of it (PendingPreviewLine): a line, or null for no line.
  std::atomic<LineRecord* (*)()> previewLine{nullptr};
  std::atomic<void (*)(LineRecord* line)> setPendingPreviewLine{nullptr};
  // The line is about to let go of its song (its CD+G data, its record): the karaoke screen and
  // the preview monitor drop every reference to it and return once neither is inside a frame.
  std::atomic<void (*)(const LineRecord* line)> releaseLine{nullptr};
  // zelStopExtProg: pauses the outside music app when a line starts.
  std::atomic<int32_t (*)()> stopExtProg{nullptr};
};

TransportHooks& transportHooks();

}  // namespace zel
