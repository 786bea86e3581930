#pragma once
// What the karaoke screen code needs from parts of the engine that register themselves later:
// each hook stays null until its part sets it, and a null hook means "that part is not there".
// layoutBackgroundChanged runs while a layout is being applied and must not call the layout
// functions itself.
#include <atomic>
#include <cstdint>

#include "engine/zel_kscreen.h"

namespace zel {

struct KScreenHooks {
  // The song index's look-up of a file by its full path: the row id or -1, with the file type
  // (3 and 4 karaoke, 5 video) in `fileType`. Same arguments as zelGetDBidFromFilename.
  using SongIndexLookup = int32_t (*)(const char16_t* path, char16_t* artist, char16_t* title,
                                      int32_t* length, int32_t* fileType);
  std::atomic<SongIndexLookup> songIndexLookup{nullptr};

  // Hands a line to the CD+G upload for the request service, which rebuilds its stream.
  using KaraokeUploadHandOver = void (*)(LineRecord* line);
  std::atomic<KaraokeUploadHandOver> karaokeUploadHandOver{nullptr};

  // The engine's layout was loaded or applied: the screen's next background is the singer's
  // profile picture (when the layout asks for it and the singer on screen has one) or the
  // layout's background key (layoutBackgroundKey).
  using LayoutBackgroundChanged = void (*)(const KScreenLayout& layout);
  std::atomic<LayoutBackgroundChanged> layoutBackgroundChanged{nullptr};

  // The file-type table's video test; wide path in, 1 video, 0 not, -1 null or empty. Same
  // arguments as zelIsVideoType. Until that table registers, the engine's own extension list.
  using VideoTypeTest = int32_t (*)(char16_t* path);
  std::atomic<VideoTypeTest> videoTypeTest{nullptr};
};

KScreenHooks& kscreenHooks();

}  // namespace zel
