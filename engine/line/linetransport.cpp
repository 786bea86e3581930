#include "engine/line/linetransport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/lineslot.h"
#include "engine/core/messagebox.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/resampler.h"
#include "engine/line/linefeed.h"
#include "engine/line/linetitles.h"
#include "engine/line/transporthooks.h"
#include "engine/media/playerslots.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"
#include "engine/mixer/lineprocessor.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/ringbuffer.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/songfiles.h"
#include "engine/zel_core.h"
#include "engine/zel_index.h"
#include "engine/zel_messages.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kPathUnits = 260;
constexpr int32_t kPlayerPaused = 4;
constexpr int32_t kOpenWaitSleeps = 99;    // zelPlay: sleeps of 1 .. 99 ms
constexpr int32_t kReadyWaitSleeps = 100;  // feed start, seek: sleeps of 1 .. 100 ms
constexpr int32_t kEndSongMinFrames = 10000;
constexpr int32_t kQuickFadeFrames = 44100;
constexpr int32_t kLongestFadeFrames = 264600;
constexpr float kDuckStart = 0.125f;
constexpr float kSoftStart = 0.5f, kGentleStart = 0.1f;
constexpr float kLevelFloor = 1e-8f;

// What the karaoke screen thread acts on: a line started, stopped, paused or resumed, or its
// preview state changed.
constexpr int32_t kScreenLineStarted = 17, kScreenLineStopped = 18, kScreenLinePaused = 19,
                  kScreenPreviewChanged = 20;

constexpr char kUnableText[] = "Zel was Unable to Open this File";
constexpr char kPlaylistText[] =
    "You cannot open a Playlist file in a Player Line. Please use the Playlist Line instead.";
constexpr char kUnsupportedText[] = "Invalid or Unsupported File Type [1]";
constexpr char kPlayerFailedText[] = "An error occurred attempting to open file";

std::atomic<int64_t> g_stopWaitMs{kFeedStopWaitMs};
// The rings this transport allocated, by line (the program's thread only). Never destroyed: a
// feed thread that hung may still be reading its ring when the process ends.
std::unique_ptr<float[]>* const g_rings = new std::unique_ptr<float[]>[kZelLineCount];
// Lines whose mixer would not let go and that were reported hung for it (until it does let go).
std::atomic<bool> g_mixerHeld[kZelLineCount];

bool validLine(int32_t line) { return line >= 0 && line < kZelMixedLines; }

// The karaoke screen's event word.
void signalScreen(int32_t code) { screenSignals().videoPlayState.store(code); }

bool isScreenLine(const LineRecord* rec) {
  auto f = transportHooks().screenLine.load();
  return f && f() == rec;
}
bool isPreviewLine(const LineRecord* rec) {
  auto f = transportHooks().previewLine.load();
  return f && f() == rec;
}
void setKaraoke(LineRecord* rec) {
  if (auto f = transportHooks().setKaraoke.load()) f(rec, 0);
}
void setPendingPreview(LineRecord* rec) {
  if (auto f = transportHooks().setPendingPreviewLine.load()) f(rec);
}
void setPlayingAlbum(LineRecord* rec, int32_t flag) {
  if (auto f = transportHooks().setPlayingAlbum.load()) f(rec, flag);
}
void releaseFromScreen(const LineRecord* rec) {
  if (auto f = transportHooks().releaseLine.load()) f(rec);
}

void freeRing(int32_t line, LineSlot& s) {
  if (g_rings[line] && s.ring == g_rings[line].get()) {
    s.ringSize.store(0, std::memory_order_release);
    s.ring = nullptr;
    g_rings[line].reset();
  }
}

// The rewind after the feed thread ended and the mixer let go: an empty ring from the start.
void rewind(LineSlot& s) {
  s.readIndex.store(0);
  s.writeIndex.store(0);
  s.played.store(0);
  s.flush.store(0);
  s.drainLeft.store(0);
  s.tailFadeCount.store(0);
  s.tailFadeEnd.store(0);
}

// zelOpen on a record the program never bound, or without its window: the program's own fault.
// It is told, and nothing else happens, so nothing it has not saved is lost.
int32_t callerError() {
  constexpr char kText[] =
      "A Serious Error has occurred - Please Restart Zel.\n\nIf this error persists, please "
      "Reinstall Quintaro Studio 9.";
  std::fprintf(stderr, "zelOpen: the line record is not bound or has no window\n");
  return ReportError("%s", kText);
}

void unstableStateBox() {
  BoxContent box;
  box.owner = 0;
  box.title = "Quintaro Studio - Serious Error";
  box.text =
      "An error has occurred that places Quintaro Studio into an unstable state. The player line "
      "in use has been disabled.\n\nIt is highly reccommended that you close and re-launch Zel at "
      "the earliest convenience.";
  box.icon = kZelIconError;
  box.systemModal = true;
  box.buttons = {{kZelIdOk, "OK"}};
  box.defaultButton = box.escapeButton = kZelIdOk;
  showBox(box);
}

// A failed open: the line is closed again and the failure reported once (unless quiet).
int32_t failOpen(LineRecord* rec, const char* text) {
  const int32_t line = ald(rec->lineNumber);
  LineTransport::close(rec);
  if (ald(rec->quietErrors) == 0) {
    ReportError("%s", text);
    notifyProgram(ZM_LINE_FAILED, line, 0);
  }
  ast(rec->openStatus, -1);
  return -1;
}

// The slot behind a record for the line exports: the guard's answer when there is none.
LineSlot* slotOf(LineRecord* rec, int32_t* refused) {
  if (auto r = lineCallRefused(rec)) {
    *refused = *r;
    return nullptr;
  }
  LineSlot* s = ald(rec->slot);
  *refused = 0;
  return s;
}

void waitOpenStatus(const LineRecord* rec, int32_t sleeps) {
  for (int32_t ms = 1; ms <= sleeps && ald(rec->openStatus) == 0; ++ms) plat::sleepMs(ms);
}

}  // namespace

void LineTransport::setFeedStopWaitForTesting(std::chrono::milliseconds wait) {
  g_stopWaitMs.store(wait.count());
}

bool LineTransport::releaseFromMixer(LineRecord* rec, LineSlot& s) {
  const int32_t line = ald(rec->lineNumber);
  if (stopLineInMixer(s)) {
    if (validLine(line)) g_mixerHeld[line].store(false);
    return true;
  }
  // The mixer has not let go of the line: it is disabled like one whose feed thread hung, once.
  if (validLine(line) && !g_mixerHeld[line].exchange(true)) {
    vidStop(line);
    postMessage(ZM_LINE_HUNG, line, 0);
    unstableStateBox();
  }
  return false;
}

bool LineTransport::stopFeed(LineRecord* rec, LineSlot& s) {
  // A thread that hung before may still run: nothing may touch the line until it has ended.
  if (s.feedHung.load() != 0) return false;
  s.stopEvent.reset();
  ast(rec->stopRequest, 1);
  s.feedWake.bump();
  if (s.feedRunning.load() != 0 &&
      !s.stopEvent.wait(std::chrono::milliseconds(g_stopWaitMs.load()))) {
    s.feedHung.store(1);
    if (!s.stopEvent.isSet()) {
      const int32_t line = ald(rec->lineNumber);
      if (s.feedThread.joinable()) s.feedThread.detach();
      vidStop(line);
      postMessage(ZM_LINE_HUNG, line, 0);
      unstableStateBox();
      s.feedRunning.store(0);
      return false;
    }
    // It ended just now after all.
    s.feedHung.store(0);
  }
  if (s.feedThread.joinable()) s.feedThread.join();
  return true;
}

void LineTransport::startFeed(LineRecord* rec, LineSlot& s) {
  auto cannot = [&] {
    ast(rec->stopRequest, 1);
    ast(rec->state, 0);
  };
  if (s.feedHung.load() != 0) return cannot();
  if (s.feedThread.joinable()) s.feedThread.join();  // one that ended by itself
  ast(rec->stopRequest, 0);
  s.feedRunning.store(0);
  try {
    s.feedThread = std::thread([rec] { LineFeed::run(rec); });
  } catch (...) {
    return cannot();
  }
  for (int32_t ms = 1; ms <= kReadyWaitSleeps && s.feedRunning.load() == 0; ++ms) plat::sleepMs(ms);
}

int32_t LineTransport::open(LineRecord* rec, const char16_t* pathIn, int32_t ready) {
  if (!rec) return callerError();
  if (auto r = lineCallRefused(rec)) return *r;
  LineSlot* sp = ald(rec->slot);
  if (!sp || ald(rec->lineWindow) == 0) return callerError();
  LineSlot& s = *sp;
  if (!pathIn) return -1;
  const size_t len = plat::u16nlen(pathIn, kPathUnits);
  if (len >= kPathUnits || len < 5) return -1;
  // A copy: the caller may hand over the record's own path, which the close below clears.
  std::u16string path(pathIn, len);
  const int32_t line = ald(rec->lineNumber);
  if (!validLine(line) || s.feedHung.load() != 0) return -1;

  // 3. What the line holds is closed first.
  if (ald(rec->state) != 0 || GetPlayerState(line) != 0) {
    if (close(rec) != 0) return -1;
  }
  // 4.
  ast(rec->openStatus, 0);
  astText(rec->path, kPathUnits, path);  // the line's display reads them meanwhile
  astText(rec->openedPath, kPathUnits, path);
  LineTitles::displayTitle(path, rec->displayTitle);
  const int32_t type = whatIsIt(path);
  astText(rec->path, kPathUnits, path);  // a .cdg name becomes its .mp3
  ast(rec->songFileSlot, 0);
  // 5. Songs the song-file table holds.
  if (type == kFileMp3 || type == kFileMp3Cdg || type == kFileArchive) {
    std::string why;
    const int32_t n = loadSongFile(path, &rec->tags, line, &why);
    if (n < 1) {
      // The host hears why: not a zip, a compression method we do not read, encryption.
      const std::string text = why.empty() ? kUnableText : std::string(kUnableText) + ":\n\n" + why;
      return failOpen(rec, text.c_str());
    }
    ast(rec->songFileSlot, n);
  }
  // 6.
  ast(rec->fileType, type);
  if (type < kFileOtherAudio || type > kFileVideo)
    return failOpen(rec, type == kFilePls || type == kFileList ? kPlaylistText : kUnsupportedText);
  // 7. The player slot.
  ast(rec->fileType, 0);
  ast(rec->state, 1);
  int32_t rate = 0, channels = 0;
  std::string why;
  const int32_t kind = OpenPlayerSlot(line, ald(rec->lineWindow), rec->path, 0, &rate, &channels,
                                      &s, ald(rec->songFileSlot), &why);
  s.rate.store(rate);
  s.channels.store(channels);
  ast(rec->fileType, kind);
  if (kind == 0) {
    // The host hears what was wrong with the file: no audio in it, a format we cannot decode.
    const std::string text = why.empty() ? kPlayerFailedText : std::string(kPlayerFailedText) + ":\n\n" + why;
    return failOpen(rec, text.c_str());
  }
  // 8, 9.
  s.totalFrames.store(GetSlotDurationFrames(line));
  if (const int32_t n = ald(rec->songFileSlot); n > 0) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (getSongFileCdg(n, &data, &size) == 0 && data && size >= 24) {
      ast(rec->cdgData, data);
      ast(rec->cdgPackets, static_cast<int32_t>(size / 24));
    }
  }
  // 10.
  LineTitles::fillAlbum(rec, true);
  // 11. The ring (the mixer is kept out of the line while it is set up).
  ast(rec->state, 1);
  if (!stopLineInMixer(s)) return failOpen(rec, kUnableText);
  freeRing(line, s);
  g_rings[line].reset(new (std::nothrow) float[2 * static_cast<size_t>(kLineRingFrames)]);
  if (!g_rings[line]) return failOpen(rec, kUnableText);
  s.ring = g_rings[line].get();
  s.ringSize.store(kLineRingFrames, std::memory_order_release);
  // 12.
  s.volume.store(1.0f);
  s.targetVolume.store(1.0f);
  s.pitch.store(1000);
  s.targetPitch.store(1000);
  s.record.store(rec);
  s.resumeGain.store(1.0f);
  ResampleLinearStream(kFeedResamplerBase + line, nullptr, 0, nullptr, 0, 0, 0);
  // 13. The song's own equaliser and channel settings from its folder.
  LineEqualiser::setUnityGains(s);
  zelSongSettings(rec, 0);
  // 14.
  clearTempoState(s);
  LineEq(&s, nullptr, 0);
  for (int32_t i = 0; i < 8; ++i) {
    s.levelLeft[i].store(kLevelFloor);
    s.levelRight[i].store(kLevelFloor);
  }
  s.endOfStream.store(0);
  s.endFade.store(0);
  rewind(s);
  ast(rec->percent, 0);
  ast(rec->openStatus, 0);
  ast(rec->audioReady, ready != 0 ? 1 : 0);
  ast(rec->state, 1);
  s.readyPending.store(1);
  // 15.
  startFeed(rec, s);
  return 0;
}

int32_t LineTransport::close(LineRecord* rec) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  if (!validLine(line)) return 0;
  // The screens let go of the line before its CD+G data goes.
  releaseFromScreen(rec);
  // 1.
  ast(rec->timeLeft, 0);
  ast(rec->cdgPackets, 0);
  ast(rec->cdgData, nullptr);
  ast(rec->openStatus, 0);
  ast(rec->fadeOutStop, 0);
  ast(rec->startWhenReady, 0);
  ast(rec->preloaded, 0);
  stopLineInMixer(s);
  ast(rec->displayTitle[0], 0);
  ast(rec->path[0], 0);
  ast(rec->openedPath[0], 0);
  // 2.
  if (ald(rec->state) != 0 || GetPlayerState(line) != 0) {
    ast(rec->state, 0);
    if (isScreenLine(rec)) setKaraoke(nullptr);
    if (isPreviewLine(rec)) setPendingPreview(nullptr);
    if (!stopFeed(rec, s)) return -1;
    vidClose(line);
    // The ring goes only once the mixer has let go of it; kept, it is a leak, not a crash.
    if (stopLineInMixer(s)) {
      freeRing(line, s);
      s.reset();
      s.duckGain.store(1.0f);
    }
    if (GetPlayerState(line) == 0 && ald(rec->songFileSlot) > 0)
      freeSongFileSlot(ald(rec->songFileSlot), line);
    std::memset(&rec->tags, 0, sizeof rec->tags);
  }
  // 3.
  if (s.feedThread.joinable() && s.feedRunning.load() == 0) s.feedThread.join();
  ast(rec->stopRequest, 0);
  ast(rec->percent, 0);
  ast(rec->timeLeft, 0);
  ast(rec->fileType, 0);
  ast(rec->songFileSlot, 0);
  if (stopLineInMixer(s) && !s.feedThread.joinable()) rewind(s);
  // 4.
  setPlayingAlbum(rec, 0);
  return 0;
}

int32_t LineTransport::play(LineRecord* rec, int32_t startPaused) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  if (ald(rec->path[0]) == 0 || s.feedRunning.load() == 0) return 0;
  // 2. Until the line is ready (or its open failed).
  for (int32_t ms = 1; ms <= kOpenWaitSleeps && ald(rec->openStatus) == 0 &&
                       ald(rec->path[0]) != 0 && s.feedRunning.load() != 0;
       ++ms)
    plat::sleepMs(ms);
  // A failed open is not started either: there is nothing to play.
  if (ald(rec->openStatus) != 1) return -1;
  // 3.
  ast(rec->finished, 0);
  ast(rec->preloaded, 0);
  ast(rec->state, 2);
  ast(rec->timeLeft, s.totalFrames.load() / 441);
  s.duckGain.store(ald(rec->duck) != 0 ? kDuckStart : 1.0f);
  // 4.
  if (startPaused != 0) {
    ast(rec->paused, 1);
    s.playing.store(0, std::memory_order_seq_cst);
    return 0;
  }
  // 5.
  ast(rec->paused, 0);
  s.playing.store(1, std::memory_order_seq_cst);
  s.feedWake.bump();  // a resting feed looks at the ring again now
  if (GetPlayerState(line) == kPlayerPaused) ToggleSlotPause(line);
  else vidPlay(line, ald(rec->cue), ald(rec->audioOnly));
  // 6.
  if (option(&EngineOptions::ExtAppAutoPause) != 0) {
    if (auto f = transportHooks().stopExtProg.load()) f();
  }
  // 7.
  const bool cue = ald(rec->cue) != 0;
  if (!isScreenLine(rec) && (ald(rec->cdgPackets) > 0 || ald(rec->fileType) == kFileVideo) &&
      ald(rec->audioOnly) == 0) {
    if (cue) return 0;
    setKaraoke(rec);
  }
  // 8.
  if (!cue) {
    setPlayingAlbum(rec, 1);
    signalScreen(kScreenLineStarted);
  }
  return 0;
}

int32_t LineTransport::pause(LineRecord* rec, int32_t gentle) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  const bool wasPlaying = s.playing.load() != 0;
  // 1. The equaliser's filters start afresh; the mixer is out of the line for that.
  if (stopLineInMixer(s)) LineEq(&s, nullptr, 0);
  if (wasPlaying) {
    // 2.
    if (GetPlayerState(line) != kPlayerPaused) ToggleSlotPause(line);
    ast(rec->paused, 1);
    s.resumeGain.store(1.0f);
    signalScreen(kScreenLinePaused);
    return 0;
  }
  // 3. A resume starts softly (the mixer raises the gain back to 1.0).
  if (ald(rec->paused) != 0) {
    clearTempoState(s);
    s.resumeGain.store(gentle != 0 ? kGentleStart : kSoftStart);
  }
  play(rec, 0);
  ast(rec->paused, 0);
  signalScreen(kScreenLinePaused);
  return 0;
}

int32_t LineTransport::stop(LineRecord* rec, int32_t keepScreen, int32_t noReload) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  if (!validLine(line)) return 0;
  // 1.
  const int32_t oldState = ald(rec->state);
  stopLineInMixer(s);
  ast(rec->paused, 0);
  ast(rec->startWhenReady, 0);
  ast(rec->preloaded, 0);
  ast(rec->timeLeft, 0);
  ast(rec->endTail, 0);
  s.resumeGain.store(1.0f);
  setPlayingAlbum(rec, 0);
  // 2.
  if (keepScreen == 0) {
    if (isScreenLine(rec)) setKaraoke(nullptr);
    VideoRouting& r = videoRouting();
    if (r.tvSlot.load() == line && r.tvRequestSlot.load() < 0) r.tvRequestSlot.store(-2);
    if (r.previewSlot.load() == line && r.previewRequestSlot.load() < 0) r.previewRequestSlot.store(-2);
  }
  // 3.
  if (!stopFeed(rec, s)) return -1;
  s.endOfStream.store(0);
  if (!releaseFromMixer(rec, s)) return -1;  // the ring is left as it is
  LineEq(&s, nullptr, 0);
  rewind(s);
  ast(rec->percent, 0);
  ast(rec->fadeOutStop, 0);
  ast(rec->state, 1);
  vidStop(line);
  // 4.
  const bool reload = noReload == 0 && ald(rec->path[0]) != 0 && ald(rec->fileType) != 0;
  if (!reload) ast(rec->stopRequest, 1);
  // 5.
  ast(rec->timeLeft, s.totalFrames.load() / 441);
  if (oldState > 1) signalScreen(kScreenLineStopped);
  // 6.
  clearTempoState(s);
  ast(rec->audioReady, 0);
  ast(rec->endTail, 0);
  // 7. The rewound line is made ready again: it reports no second ZM_LINE_READY, and zelPlay waits
  // for it through openStatus.
  if (reload) {
    ast(rec->stopRequest, 0);
    ast(rec->openStatus, 0);
    s.totalFrames.store(GetSlotDurationFrames(line));
    startFeed(rec, s);
  }
  return 0;
}

int32_t LineTransport::setPos(LineRecord* rec, int32_t percent) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  if (!validLine(line)) return 0;
  // 1.
  const int32_t p = std::clamp(percent, 0, 99);
  stopLineInMixer(s);
  // 2.
  if (!stopFeed(rec, s)) return -1;
  // 3. No silence skip after a seek.
  s.endOfStream.store(0);
  ast(rec->audioReady, 1);
  ast(rec->endTail, 0);
  if (!releaseFromMixer(rec, s)) return -1;
  LineEq(&s, nullptr, 0);
  rewind(s);
  clearTempoState(s);
  // 4.
  const int64_t total = s.totalFrames.load();
  s.played.store(static_cast<int32_t>(p * total / 100));
  ast(rec->percent, p);
  ast(rec->timeLeft, static_cast<int32_t>(total / 441));
  // 5. The mixer's volume ramp fades a line that starts inside the song in.
  s.volume.store(p > 0 ? 0.0f : s.targetVolume.load());
  // 6. The player is moved before the feed thread starts, so the feed drops what the player
  // decoded before the seek instead of putting it into the ring.
  ast(rec->state, 1);
  s.resumeGain.store(1.0f);
  vidSetPos(line, p);
  startFeed(rec, s);
  // 7.
  waitOpenStatus(rec, kReadyWaitSleeps);
  ast(rec->karaokePosition, 0);
  ast(rec->state, 2);
  return 0;
}

int32_t LineTransport::displayPos(LineRecord* rec, int32_t percent) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  const int32_t p = std::clamp(percent, 0, 99);
  sp->played.store(static_cast<int32_t>(p * static_cast<int64_t>(sp->totalFrames.load()) / 100));
  ast(rec->percent, p);
  return 0;
}

int32_t LineTransport::endSong(LineRecord* rec, int32_t now, int32_t noReload) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  if (ald(rec->state) != 2) return 0;
  if (ald(rec->stopRequest) != 0 || ald(rec->paused) != 0) {
    ast(rec->fadeOutStop, 0);
    return stop(rec, 0, noReload);
  }
  const int32_t buffered = LineBufferFill(&s);
  if (buffered < kEndSongMinFrames) return stop(rec, 0, noReload);
  int32_t fade;
  if (now != 0) {
    fade = kQuickFadeFrames;
  } else {
    const int32_t d = buffered - kQuickFadeFrames;
    if (d < 0 || d > kLongestFadeFrames) {
      fade = kLongestFadeFrames;
      ast(rec->endTail, 400);
    } else {
      fade = d;
      const int32_t t = d / 441;
      ast(rec->endTail, t > 200 ? t - 200 : t / 2);
    }
  }
  // The feed stops feeding first; the mixer then fades the next `fade` frames and drops the rest.
  s.endFade.store(fade);
  s.flush.store(fade);
  ast(rec->programWord1104, 0);
  return 0;
}

int32_t LineTransport::setPreview(LineRecord* rec) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  LineSlot& s = *sp;
  const int32_t line = ald(rec->lineNumber);
  VideoRouting& route = videoRouting();
  // 1.
  const bool cue = ald(rec->cue) != 0;
  s.cue.store(cue ? 1 : 0);
  const bool video = ald(rec->fileType) == kFileVideo;
  const bool karaoke = ald(rec->cdgPackets) > 0;
  if (video) SetSlotPreview(line, cue ? 1 : 0);
  // 2.
  const bool sounding = s.playing.load() != 0 && ald(rec->paused) == 0;
  bool toStep5 = false;
  if (sounding && !cue && !isScreenLine(rec) && ald(rec->audioOnly) == 0) {
    // 3.
    if (video) {
      setKaraoke(rec);
      route.tvRequestSlot.store(line);
      route.videoFadeLevel.store(0);
    } else if (karaoke) {
      if (isPreviewLine(rec)) setPendingPreview(nullptr);
      setKaraoke(rec);
    }
    toStep5 = true;
  } else if (cue) {
    // 4.
    if (video && sounding) {
      route.previewRequestSlot.store(line);
      setPendingPreview(nullptr);
    }
    toStep5 = true;
  }
  // 5.
  if (toStep5 && cue && isScreenLine(rec)) setKaraoke(nullptr);
  // 6.
  if (karaoke && cue && sounding && !isPreviewLine(rec)) {
    setPendingPreview(rec);
    route.previewRequestSlot.store(-2);
    signalScreen(kScreenPreviewChanged);
    return 0;
  }
  // 7. A paused line is never started from here.
  if (isPreviewLine(rec)) {
    if (s.cue.load() != 0) {
      s.playing.store(0, std::memory_order_seq_cst);
      signalScreen(kScreenPreviewChanged);
      return 0;
    }
    if (ald(rec->state) == 2 && ald(rec->paused) == 0) {
      s.playing.store(1, std::memory_order_seq_cst);
      s.feedWake.bump();
    }
    setPendingPreview(nullptr);
  }
  // 8.
  signalScreen(kScreenPreviewChanged);
  return 0;
}

int32_t LineTransport::cleanUp(LineRecord* rec) {
  if (!rec) return 0;
  LineSlot* sp = ald(rec->slot);
  if (!sp) return 0;
  // The slot always lets go of the record, also of one being torn down: its owner may free it
  // afterwards. A torn-down record is left as it is (its hung feed thread may still read it, so
  // its owner keeps it); its 1701 has told the feed and display threads to end already.
  if (ald(rec->state) == kZelLineTornDown) {
    stopLineInMixer(*sp);
    LineRecord* bound = rec;
    sp->record.compare_exchange_strong(bound, nullptr);
    releaseFromScreen(rec);
    return -1;
  }
  // A feed thread that does not end may still read the record: the slot lets go of it, and the
  // answer tells its owner to keep it.
  const bool hung = close(rec) != 0;
  releaseFromScreen(rec);  // the program frees the record next
  stopLineInMixer(*sp);
  ast(rec->stopRequest, 1);
  ast(rec->openStatus, 0);
  if (ald(rec->lcdRun) == 1) {
    ast(rec->lcdRun, -1);
    for (int32_t ms = 1; ms <= kReadyWaitSleeps && ald(rec->lcdRun) != 0; ++ms) plat::sleepMs(ms);
    ast(rec->lcdRun, 0);
  }
  LineRecord* bound = rec;
  sp->record.compare_exchange_strong(bound, nullptr);
  return hung ? -1 : 0;
}

int32_t LineTransport::setAlbumInfo(LineRecord* rec) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  return LineTitles::fillAlbum(rec, false);
}

int32_t LineTransport::muteVideo() {
  setKaraoke(nullptr);
  videoRouting().tvRequestSlot.store(-3);
  return 0;
}

int32_t LineTransport::isItStopping(LineRecord* rec) {
  int32_t refused;
  LineSlot* sp = slotOf(rec, &refused);
  if (!sp) return refused;
  return LineBufferFlushPending(sp);
}

int32_t LineTransport::requestLineStop(int32_t line) {
  if (!validLine(line)) return 0;
  LineRecord* rec = engine().slot(line).record.load();
  if (rec && ald(rec->state) == 2) ast(rec->stopRequest, 1);
  return 0;
}

}  // namespace zel
