#pragma once
// What the playlist's benchmarks share: the store's calls as they are, the lines standing still in
// the middle of a song, and the saves of list 2 counted.
#include "app/lines/recordfield.h"
#include "app/playlist/playlistcalls.h"

namespace playlistbench {

class StillLines : public zel::app::PlaylistCalls {
 public:
  int32_t zelInitLine(LineRecord*, ZelWindow) override { return 0; }
  int32_t OpenOnLine(LineRecord* r, const QString&, int32_t, int32_t) override {
    zel::app::wr(r->state, 1);
    return 0;
  }
  int32_t zelClose(LineRecord*) override { return 0; }
  int32_t zelCleanUp(LineRecord*) override { return 0; }
  int32_t zelPlay(LineRecord*, int32_t) override { return 0; }
  int32_t zelPause(LineRecord*, int32_t) override { return 0; }
  int32_t zelStop(LineRecord*, int32_t, int32_t) override { return 0; }
  int32_t zelEndSong(LineRecord*, int32_t, int32_t) override { return 0; }
  int32_t zelSetPreview(LineRecord*) override { return 0; }
  int32_t zelSetPlayingAlbum(LineRecord*, int32_t) override { return 0; }
  int32_t zelUpdatePos(LineRecord*) override { return 0; }
  int32_t zelSetVolume(LineRecord*, float, float) override { return 0; }
  int32_t zelSetPitch(LineRecord*, int32_t) override { return 0; }
  int32_t zelSetPan(LineRecord*, int32_t) override { return 0; }
  int32_t deckCount() override { return 0; }
  void LogInfo(const QString&) override {}
  int32_t queSave(int32_t list) override {
    ++saves;
    return PlaylistCalls::queSave(list);
  }
  int32_t saves = 0;
};

}  // namespace playlistbench
