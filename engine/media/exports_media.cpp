// Media player slot exports.
#include "engine/media/playerslots.h"
#include "engine/zel_media.h"

namespace {
// Runs the body of an export and turns a C++ exception into onError, so that none leaves through
// the exported function. The fallback is -1 unless the export names another.
template <class F>
int32_t guarded(F f, int32_t onError = -1) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}
}  // namespace

// The fallback is 0 here, as in killMFOnce and zelVidCleanup, so an exception does not show up as
// a negative result.
ZEL_API int32_t initMFOnce(void) { return guarded([] { return zel::mediaStartOnce(); }, 0); }
ZEL_API int32_t killMFOnce(void) { return guarded([] { return zel::mediaFinish(); }, 0); }

ZEL_API int32_t zelVidInitialize(ZelWindow tvWindow, ZelWindow previewWindow,
                                 VideoSettings* settings) {
  return guarded([&] { return zel::vidInitialize(tvWindow, previewWindow, settings); });
}

ZEL_API int32_t zelVidCleanup(void) { return guarded([] { return zel::vidCleanup(); }, 0); }
ZEL_API int32_t zelIsTopoGood(int32_t slot) {
  return guarded([&] { return zel::isTopoGood(slot); }, 0);
}
ZEL_API int32_t zelVidPlay(int32_t slot, int32_t onPreview, int32_t audioOnly) {
  return guarded([&] { return zel::vidPlay(slot, onPreview, audioOnly); });
}
ZEL_API int32_t zelVidStop(int32_t slot) { return guarded([&] { return zel::vidStop(slot); }); }
ZEL_API int32_t zelVidSetPos(int32_t slot, int32_t percent) {
  return guarded([&] { return zel::vidSetPos(slot, percent); });
}
// An exception gives -1, the value MediaPlayer::position also uses for a negative clock time.
ZEL_API int32_t zelVidGetPos(int32_t slot) { return guarded([&] { return zel::vidGetPos(slot); }); }
ZEL_API int32_t zelVidClose(int32_t slot) { return guarded([&] { return zel::vidClose(slot); }); }
ZEL_API int32_t zelVidGetCamera(char* nameOut, int32_t index, int32_t capacity) {
  return guarded([&] { return zel::vidGetCamera(nameOut, index, capacity); });
}
// An exception gives 0, which is also the readSongTags hook's answer for an unknown length.
ZEL_API int32_t zelGetDurationFromFname(const char16_t* path, TagRecord* tags) {
  return guarded([&] { return zel::durationFromFileName(path, tags); }, 0);
}

ZEL_API int32_t zelOpenPlayerSlot(int32_t slot, ZelWindow window, const char16_t* path,
                                  int32_t* rateOut, int32_t* channelsOut, int32_t songFileSlot) {
  return guarded(
      [&] {
        // The fourth argument is fixed at 0 and the seventh at null; callers of this export cannot
        // set them.
        return zel::OpenPlayerSlot(slot, window, path, 0, rateOut, channelsOut, nullptr,
                                   songFileSlot);
      },
      0);
}
ZEL_API int32_t zelGetPlayerState(int32_t slot) {
  return guarded([&] { return zel::GetPlayerState(slot); });
}
ZEL_API int32_t zelGetSlotDurationFrames(int32_t slot) {
  return guarded([&] { return zel::GetSlotDurationFrames(slot); }, 0);
}
ZEL_API int32_t zelToggleSlotPause(int32_t slot) {
  return guarded([&] { return zel::ToggleSlotPause(slot); });
}
// After an exception the 0 says nothing about out, which may already be partly written.
ZEL_API int32_t zelReadSlotAudio(int32_t slot, int32_t count, int16_t* out) {
  return guarded([&] { return zel::ReadSlotAudio(slot, count, out); }, 0);
}
ZEL_API int32_t zelBalanceSlotAudio(int32_t slot) {
  return guarded([&] { return zel::BalanceSlotAudio(slot); });
}
ZEL_API int32_t zelResetSlotAudio(int32_t slot) {
  return guarded([&] { return zel::ResetSlotAudio(slot); }, 0);
}
// In MediaPlayer::setPlayerRate 1000 is normal speed, and 0 changes nothing and only asks for the
// drift.
ZEL_API int32_t zelSetPlayerRate(int32_t slot, int32_t perMille) {
  return guarded([&] { return zel::SetPlayerRate(slot, perMille); }, 0);
}
