#pragma once
// The media player slots: one per line number (0..24) plus the karaoke background (25). A slot
// decodes a song file, a song held in memory or a camera ("webcam://camN"); its audio goes into
// the line through the slot's sample ring, its video to the karaoke or the preview window.
#include <cstddef>
#include <cstdint>

#include "engine/zel_types.h"

// The program's video settings (28 bytes), kept raw as section "Data", key "zelvst". The engine
// keeps the caller's pointer from zelVidInitialize and reads the fields live.
struct VideoSettings {
  int32_t overscanIndex;
  int32_t showTestPattern;    // cleared by every zelVidInitialize
  int32_t renderLimit;        // 0 up to 2160p, 1 up to 1080p, 2 720p, 3 480p
  int32_t keepCameraOpen;
  int32_t showCdgOnTv;
  int32_t noOverlayOnVideo;
  int32_t noOverlayOnKaraoke;
};
static_assert(sizeof(VideoSettings) == 28);
static_assert(offsetof(VideoSettings, noOverlayOnKaraoke) == 24);

constexpr int kZelPlayerSlots = 26;
constexpr int kZelBackgroundSlot = 25;

// --- start-up and shut-down of the media library ---
ZEL_API int32_t initMFOnce(void);  // 0; once per process
ZEL_API int32_t killMFOnce(void);  // 0; no media opens afterwards

// Keeps the karaoke and preview windows (both non-zero) and the settings record, reading the
// stored settings into it (defaults 0,0,1,1,0,0,0 when none are stored); with a zero window the
// stored settings are deleted first. Returns 0 (-1 for a null record).
ZEL_API int32_t zelVidInitialize(ZelWindow tvWindow, ZelWindow previewWindow,
                                 VideoSettings* settings);
// Stores the settings, then stops and closes every slot. 0.
ZEL_API int32_t zelVidCleanup(void);

// 1 when the slot's player reached the point where it can play, else 0.
ZEL_API int32_t zelIsTopoGood(int32_t slot);
// -1 bad slot, -2 empty slot; 0 when already playing, else the start's status (0 or negative).
ZEL_API int32_t zelVidPlay(int32_t slot, int32_t onPreview, int32_t audioOnly);
ZEL_API int32_t zelVidStop(int32_t slot);                 // -1 bad or empty slot, else 0
ZEL_API int32_t zelVidSetPos(int32_t slot, int32_t percent);  // -1 bad or empty slot, else 0
ZEL_API int32_t zelVidGetPos(int32_t slot);               // 44.1 kHz frames; -1 bad or empty slot
ZEL_API int32_t zelVidClose(int32_t slot);                // -1 bad slot, else 0
// The number of cameras; with `nameOut` and `index` below that number, the camera's name as
// UTF-8, at most 99 bytes and a NUL and never more than `capacity` bytes. -1 when the cameras
// cannot be listed or `index` is not below their number.
ZEL_API int32_t zelVidGetCamera(char* nameOut, int32_t index, int32_t capacity);
// Length of a media file in whole seconds (at least 1 when known), 0 when unknown or when the
// path is not absolute.
ZEL_API int32_t zelGetDurationFromFname(const char16_t* path, TagRecord* tags);

// --- slot operations of the line core, exported for the developer tool ---
// Opens media in an empty slot: 5 video, 1 audio only, 0 failure. rateOut and channelsOut (may be
// null) receive the audio format; songFileSlot > 0 plays that song-file slot's bytes from memory.
ZEL_API int32_t zelOpenPlayerSlot(int32_t slot, ZelWindow window, const char16_t* path,
                                  int32_t* rateOut, int32_t* channelsOut, int32_t songFileSlot);
// 0 closed, 1 opening, 2 opened, 3 playing, 4 paused, 5 stopped, 6 closing, 7 stopping;
// 0 for an empty slot, -1 for a bad one.
ZEL_API int32_t zelGetPlayerState(int32_t slot);
ZEL_API int32_t zelGetSlotDurationFrames(int32_t slot);
ZEL_API int32_t zelToggleSlotPause(int32_t slot);
// Interleaved stereo 16-bit values at the source rate: the number copied, 0 nothing yet, -1 the
// end of the media (once); -1 also for a bad slot, -2 an empty slot, -3 a slot without audio.
ZEL_API int32_t zelReadSlotAudio(int32_t slot, int32_t count, int16_t* out);
ZEL_API int32_t zelBalanceSlotAudio(int32_t slot);
ZEL_API int32_t zelResetSlotAudio(int32_t slot);
ZEL_API int32_t zelSetPlayerRate(int32_t slot, int32_t perMille);
