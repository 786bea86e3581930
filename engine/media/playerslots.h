#pragma once
// The 26 media player slots (slot = line number; 25 is the karaoke background) and the slot
// operations the line core, the displays and the karaoke screen use. Every operation takes a
// slot 0..25 and treats a larger or negative one as bad.
//
// The table holds shared players: an operation works on its own reference, so a player that the
// UI thread closes stays valid for a screen or feed thread that is using it at that moment.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/media/mediaplayer.h"
#include "engine/zel_media.h"

struct LineSlot;

namespace zel {

class PlayerSlots {
 public:
  static PlayerSlots& instance();
  static bool valid(int32_t slot) { return slot >= 0 && slot < kZelPlayerSlots; }
  std::shared_ptr<MediaPlayer> get(int32_t slot) const;
  void put(int32_t slot, std::shared_ptr<MediaPlayer> player);
  std::shared_ptr<MediaPlayer> take(int32_t slot);

 private:
  PlayerSlots() = default;
  SharedRef<MediaPlayer> slots_[kZelPlayerSlots];
};

// --- slot operations ---
// 5 video, 1 audio only, 0 failure; an occupied slot is only shut down (0). `why` (when given)
// receives the reason of a failure in words for the host.
int32_t OpenPlayerSlot(int32_t slot, ZelWindow window, const char16_t* path, int32_t unused,
                       int32_t* rateOut, int32_t* channelsOut, LineSlot* lineSlot,
                       int32_t songFileSlot, std::string* why = nullptr);
int32_t GetPlayerState(int32_t slot);
int32_t GetSlotDurationFrames(int32_t slot);
int32_t ToggleSlotPause(int32_t slot);
int32_t SetSlotPreview(int32_t slot, int32_t onPreview);
int32_t SetSlotVideoWindow(int32_t slot, ZelWindow window);
int32_t GetVideoOnlyPosition(int32_t slot, int32_t* out);
int32_t ResetSlotAudio(int32_t slot);
int32_t BalanceSlotAudio(int32_t slot);
int32_t ReadSlotAudio(int32_t slot, int32_t count, int16_t* out);
int32_t SetPlayerRate(int32_t slot, int32_t perMille);
int32_t StartBackgroundVideo();
int32_t StopBackgroundVideo();
// The karaoke screen calls these for every frame it composes, with what it has drawn.
int32_t ApplyVideoFades(int32_t direction, const VideoScreenInputs& in);
int32_t CopyVideoFrameToPreview(int32_t slot, bool previewLineSet);
int32_t DrawPreviewCaption(int32_t slot);

// --- what the exports do ---
int32_t mediaStartOnce();
int32_t mediaFinish();
bool mediaUsable();
int32_t vidInitialize(ZelWindow tv, ZelWindow preview, VideoSettings* settings);
int32_t vidCleanup();
int32_t isTopoGood(int32_t slot);
int32_t vidPlay(int32_t slot, int32_t onPreview, int32_t audioOnly);
int32_t vidStop(int32_t slot);
int32_t vidSetPos(int32_t slot, int32_t percent);
int32_t vidGetPos(int32_t slot);
int32_t vidClose(int32_t slot);
int32_t vidGetCamera(char* nameOut, int32_t index, int32_t capacity);
int32_t durationFromFileName(const char16_t* path, TagRecord* tags);

// A camera name into the caller's buffer: at most 99 bytes and a NUL, never more than
// `capacity` bytes, cut at a character boundary.
void copyCameraName(char* out, int32_t capacity, std::string_view name);

// Where the cameras are listed from ("/dev"); tests point it at a folder of their own.
void setCameraFolder(std::string folder);
std::string cameraFolder();

// Tests start from an empty table.
void closeAllPlayersForTesting();

}  // namespace zel
