#pragma once
// The transport of one player line: open a song, play, pause, stop, seek, preview, fade the song
// out, close it and release the line. It keeps no state of its own: it works on the program's
// LineRecord, the line's LineSlot, the line's media player slot and the karaoke screen's line,
// and it starts and stops the line's feed thread.
//
// All of it runs on the program's UI thread. The ring is rewound or freed only after the feed
// thread has ended and the mixer has let go of the line (stopLineInMixer); a feed thread that did
// not end in time makes the line unusable, and its ring is then never freed under it.
#include <chrono>
#include <cstdint>

#include "engine/zel_types.h"

struct LineSlot;

namespace zel {

constexpr int32_t kLineRingFrames = 882000;  // 20 s at 44.1 kHz
constexpr int32_t kFeedStopWaitMs = 8000;

class LineTransport {
 public:
  static int32_t open(LineRecord* record, const char16_t* path, int32_t ready);  // zelOpen
  static int32_t play(LineRecord* record, int32_t startPaused);                 // zelPlay
  static int32_t pause(LineRecord* record, int32_t gentle);                     // zelPause
  static int32_t stop(LineRecord* record, int32_t keepScreen, int32_t noReload);  // zelStop
  static int32_t setPos(LineRecord* record, int32_t percent);                   // zelSetPos
  static int32_t displayPos(LineRecord* record, int32_t percent);               // zelDisplayPos
  static int32_t endSong(LineRecord* record, int32_t now, int32_t noReload);    // zelEndSong
  static int32_t setPreview(LineRecord* record);                                // zelSetPreview
  static int32_t close(LineRecord* record);                                     // zelClose
  static int32_t cleanUp(LineRecord* record);                                   // zelCleanUp
  static int32_t setAlbumInfo(LineRecord* record);                              // zelSetAlbumInfo
  static int32_t muteVideo();                                                   // zelMuteVideo
  static int32_t isItStopping(LineRecord* record);                              // zelIsItStoppingVB
  // RequestLineStop: the media of the line's player slot ended (the media player calls it).
  static int32_t requestLineStop(int32_t line);

  // Tests: how long a stop waits for the feed thread before the line is declared hung.
  static void setFeedStopWaitForTesting(std::chrono::milliseconds wait);

 private:
  static bool stopFeed(LineRecord* record, LineSlot& slot);
  // Takes the line out of the mixer; when the mixer does not let go in time the line is
  // reported hung (ZM_LINE_HUNG) and false returned.
  static bool releaseFromMixer(LineRecord* record, LineSlot& slot);
  static void startFeed(LineRecord* record, LineSlot& slot);
};

}  // namespace zel
