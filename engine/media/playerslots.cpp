/*
 * Turns slot numbers into calls on shared media players and answers with small integer codes.
 * OpenPlayerSlot fills a slot, later operations borrow its player for one call, and vidClose or
 * vidCleanup empties the slot and closes the session. Screens are not switched directly on play or
 * stop: the slot number, or -2 to release the screen, is left as a request word in the shared
 * VideoRouting. Once g_mediaState reaches 2, no slot can be opened any more.
 */
#include "engine/media/playerslots.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "engine/core/atomics.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/media/videorouting.h"
#include "engine/songfile/bytesource.h"
#include "engine/songfile/headerlength.h"
#include "engine/zel_messages.h"
#include "platform/core/text.h"
#include "platform/media/cameras.h"
#include "platform/media/mediainput.h"

namespace zel {

namespace {

constexpr char16_t kSettingsSection[] = u"Data";
constexpr char16_t kSettingsKey[] = u"zelvst";
// Positional values, so their order must follow the fields of VideoSettings.
constexpr VideoSettings kDefaultVideoSettings{0, 0, 1, 1, 0, 0, 0};
constexpr int32_t kCameraNameMax = 99;  // bytes before the NUL

// 0 before initMFOnce, 1 started, 2 finished for good.
std::atomic<int> g_mediaState{0};

std::mutex g_cameraFolderMutex;
std::string g_cameraFolder = "/dev";

// Null stands for a bad slot as well as an empty one, so operations that report the two
// differently test valid() first.
std::shared_ptr<MediaPlayer> player(int32_t slot) {
  return PlayerSlots::valid(slot) ? PlayerSlots::instance().get(slot) : nullptr;
}

// The length test comes first because the subtraction would wrap around for a name shorter than
// its tail.
bool endsWithNoCase(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && plat::iequalsAscii(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

PlayerSlots& PlayerSlots::instance() {
  static PlayerSlots* s = new PlayerSlots;  // players may be in use by threads at exit
  return *s;
}

std::shared_ptr<MediaPlayer> PlayerSlots::get(int32_t slot) const {
  return valid(slot) ? slots_[slot].load() : nullptr;
}

void PlayerSlots::put(int32_t slot, std::shared_ptr<MediaPlayer> p) {
  if (valid(slot)) slots_[slot].store(std::move(p));
}

// Empties the slot and hands over its player in one exchange, so of two threads closing the same
// slot only one gets the player.
std::shared_ptr<MediaPlayer> PlayerSlots::take(int32_t slot) {
  return valid(slot) ? slots_[slot].exchange(nullptr) : nullptr;
}

void setCameraFolder(std::string folder) {
  std::lock_guard<std::mutex> lk(g_cameraFolderMutex);
  g_cameraFolder = std::move(folder);
}

// Returns a copy made under the lock, so a folder change cannot disturb a camera listing already
// under way.
std::string cameraFolder() {
  std::lock_guard<std::mutex> lk(g_cameraFolderMutex);
  return g_cameraFolder;
}

// --- slot operations ---

int32_t OpenPlayerSlot(int32_t slot, ZelWindow window, const char16_t* path, int32_t,
                       int32_t* rateOut, int32_t* channelsOut, LineSlot* lineSlot,
                       int32_t songFileSlot, std::string* why) {
  if (why) why->clear();
  if (!PlayerSlots::valid(slot) || g_mediaState.load() == 2) return 0;
  // The shut player stays in the table, so every further open of this slot also ends here until
  // vidClose takes it out.
  if (auto existing = player(slot)) {
    // Callers close a slot before opening it again; this only shuts the old session.
    existing->closeSession();
    return 0;
  }
  auto p = MediaPlayer::create(slot, window);
  PlayerSlots::instance().put(slot, p);  // a failed open stays in the slot until it is closed
  SongBytes memory;
  // Without a song file slot, or without the hook, memory stays empty and openMedia has only the
  // path to go by.
  if (songFileSlot > 0) {
    if (auto bytes = mediaHooks().songFileAudio.load()) memory = bytes(songFileSlot);
  }
  // On failure rateOut and channelsOut keep the caller's values; the reason, if there is one, is
  // in why.
  if (p->openMedia(plat::u16view(path, 4096), lineSlot, memory, why) != 0) return 0;
  if (rateOut) *rateOut = static_cast<int32_t>(p->audioRate());
  if (channelsOut) *channelsOut = static_cast<int32_t>(p->audioChannels());
  return p->hasVideo() ? 5 : 1;
}

int32_t GetPlayerState(int32_t slot) {
  if (!PlayerSlots::valid(slot)) return -1;
  auto p = player(slot);
  return p ? static_cast<int32_t>(p->state()) : 0;
}

int32_t GetSlotDurationFrames(int32_t slot) {
  auto p = player(slot);
  return p ? p->durationFrames() : 0;
}

int32_t ToggleSlotPause(int32_t slot) {
  auto p = player(slot);
  if (!p) return -1;
  // A paused video asks for its screen again before it resumes. Audio-only media and a video about
  // to be paused leave the routing alone.
  if (p->state() == PlayerState::Paused && p->hasVideo()) {
    VideoRouting& r = videoRouting();
    if (p->onPreview()) r.previewRequestSlot.store(slot);
    else r.tvRequestSlot.store(slot);
  }
  return p->togglePause();
}

int32_t SetSlotPreview(int32_t slot, int32_t onPreview) {
  auto p = player(slot);
  if (!p || !p->hasVideo()) return -1;
  p->setOnPreview(onPreview);
  // A playing video only gets the new flag here; its window is changed at once only when it is not
  // playing.
  if (p->state() != PlayerState::Playing) {
    VideoRouting& r = videoRouting();
    p->setVideoWindow(onPreview == 1 ? r.previewWindow.load() : r.tvWindow.load());
  }
  return 0;
}

int32_t SetSlotVideoWindow(int32_t slot, ZelWindow window) {
  auto p = player(slot);
  if (!p || !p->hasVideo()) return -1;
  p->setVideoWindow(window);
  return 0;
}

int32_t GetVideoOnlyPosition(int32_t slot, int32_t* out) {
  auto p = player(slot);
  if (!p || p->hasAudioCapture()) return -1;
  if (out) *out = p->position();
  return 0;
}

int32_t ResetSlotAudio(int32_t slot) {
  // A slot without a player or grabber has nothing to drop, and that counts as success.
  if (auto p = player(slot))
    if (auto g = p->grabber()) g->dropStale();
  return 0;
}

int32_t BalanceSlotAudio(int32_t slot) {
  auto p = player(slot);
  if (!p) return -1;
  auto g = p->grabber();
  if (!g || p->hasVideo()) return 0;
  // Media without video runs ahead of real time: it is held while half the ring is full.
  uint32_t fill = g->readerFill();
  PlayerState s = p->state();
  // One threshold serves both directions: at 1,048,577 waiting values a playing slot is paused,
  // and at 1,048,576 a paused one runs again. readerFill also applies pending resets, so this must
  // run on the thread that reads the slot's audio.
  if (fill < SampleGrabber::kBalanceFill && s == PlayerState::Paused) p->togglePause();
  else if (fill >= SampleGrabber::kBalanceFill && s == PlayerState::Playing) p->togglePause();
  return 0;
}

int32_t ReadSlotAudio(int32_t slot, int32_t count, int16_t* out) {
  if (!PlayerSlots::valid(slot)) return -1;
  auto p = player(slot);
  if (!p) return -2;
  auto g = p->grabber();
  if (!g) return -3;
  // For a valid slot a -1 comes from here and means that the media has ended and its audio was
  // read out.
  return g->read(count, out);
}

int32_t SetPlayerRate(int32_t slot, int32_t perMille) {
  auto p = player(slot);
  return p ? p->setPlayerRate(perMille) : 0;
}

int32_t StartBackgroundVideo() {
  auto p = player(kZelBackgroundSlot);
  if (!p) return -1;
  if (p->state() == PlayerState::Playing) return 0;
  int32_t onTv = videoRouting().tvSlot.load();
  // The video now on the TV loses its window before the background starts, but it is not stopped.
  if (onTv >= 0) SetSlotVideoWindow(onTv, 0);
  p->startFromStart();
  return 0;
}

int32_t StopBackgroundVideo() {
  auto p = player(kZelBackgroundSlot);
  if (!p) return -1;
  PlayerState s = p->state();
  if (s == PlayerState::Paused || s == PlayerState::Stopped) return 0;
  // With keepCameraOpen set a camera is only hidden, which avoids stopping it; other media really
  // stop.
  if (p->isCamera() && videoSetting(&VideoSettings::keepCameraOpen)) p->hideVideo();
  else p->stop();
  return 0;
}

// Only the TV picture follows the fade direction; the preview is passed 0. With TV slot 3 and
// preview slot 7, slot 3 gets the direction, slot 7 gets 0 and the background is left out. With no
// TV slot the background player gets the direction instead.
int32_t ApplyVideoFades(int32_t direction, const VideoScreenInputs& in) {
  VideoRouting& r = videoRouting();
  int32_t tv = r.tvSlot.load(), preview = r.previewSlot.load();
  if (tv >= 0)
    if (auto p = player(tv)) p->applyVideoFade(direction, in);
  if (preview >= 0)
    if (auto p = player(preview)) p->applyVideoFade(0, in);
  if (tv < 0)
    if (auto p = player(kZelBackgroundSlot)) p->applyVideoFade(direction, in);
  return 0;
}

int32_t CopyVideoFrameToPreview(int32_t slot, bool previewLineSet) {
  if (!PlayerSlots::valid(slot)) return -1;
  auto p = player(slot);
  return p ? p->copyFrameToPreview(previewLineSet) : 0;
}

int32_t DrawPreviewCaption(int32_t slot) {
  auto p = player(slot);
  return p ? p->drawPreviewCaption() : -1;
}

// --- the exports' behaviour ---

int32_t mediaStartOnce() {
  int expected = 0;
  // Only the step from 0 to 1 starts the media layer, so repeated calls do nothing, and neither
  // does a call after mediaFinish.
  if (g_mediaState.compare_exchange_strong(expected, 1)) plat::media::initialiseMedia();
  return 0;
}

int32_t mediaFinish() {
  int expected = 1;
  // Only a started layer can be finished: called in state 0, this changes nothing and a later
  // start still works.
  g_mediaState.compare_exchange_strong(expected, 2);
  return 0;
}

bool mediaUsable() { return g_mediaState.load() != 2; }

// Takes over the windows, loads the saved settings and writes them through the caller's struct.
// The pointer itself is kept in the routing and read again by vidCleanup, so the struct must
// outlive all that use.
int32_t vidInitialize(ZelWindow tv, ZelWindow preview, VideoSettings* settings) {
  if (!settings) return -1;
  VideoRouting& r = videoRouting();
  SettingsStore& store = SettingsStore::global();
  if (tv != 0 && preview != 0) {
    r.tvWindow.store(tv);
    r.previewWindow.store(preview);
  } else {
    // If either window is missing, the saved record is deleted, so the read below falls back to
    // the defaults and saves those. The windows already in the routing stay as they are.
    store.delReg(kSettingsSection, kSettingsKey);
  }
  r.settings.store(settings);
  // The limit is one byte above the struct size, so that an overlong record can be told from a
  // fitting one; any size but the exact one is replaced by defaults.
  auto raw = store.getRaw(kSettingsSection, kSettingsKey, sizeof(VideoSettings) + 1);
  VideoSettings v = kDefaultVideoSettings;
  if (raw && raw->size() == sizeof(VideoSettings)) {
    std::memcpy(&v, raw->data(), sizeof v);
  } else {
    store.setRaw(kSettingsSection, kSettingsKey, &v, sizeof v);
  }
#define ZEL_STORE_FIELD(f) ast(settings->f, v.f)
  ZEL_STORE_FIELD(overscanIndex);
  ZEL_STORE_FIELD(renderLimit);
  ZEL_STORE_FIELD(keepCameraOpen);
  ZEL_STORE_FIELD(showCdgOnTv);
  ZEL_STORE_FIELD(noOverlayOnVideo);
  ZEL_STORE_FIELD(noOverlayOnKaraoke);
#undef ZEL_STORE_FIELD
  // The test pattern starts switched off whatever the record says, though vidCleanup saves its
  // value with the rest.
  ast(settings->showTestPattern, 0);
  return 0;
}

int32_t vidCleanup() {
  // Settings are saved before the players go. Without a settings pointer nothing is written, and
  // the players are still closed.
  if (VideoSettings* s = videoRouting().settings.load()) {
    VideoSettings copy;
    copy.overscanIndex = ald(s->overscanIndex);
    copy.showTestPattern = ald(s->showTestPattern);
    copy.renderLimit = ald(s->renderLimit);
    copy.keepCameraOpen = ald(s->keepCameraOpen);
    copy.showCdgOnTv = ald(s->showCdgOnTv);
    copy.noOverlayOnVideo = ald(s->noOverlayOnVideo);
    copy.noOverlayOnKaraoke = ald(s->noOverlayOnKaraoke);
    SettingsStore::global().setRaw(kSettingsSection, kSettingsKey, &copy, sizeof copy);
  }
  for (int32_t slot = 0; slot < kZelPlayerSlots; ++slot) {
    // Taking the player out first means that new lookups find the slot empty while this one is
    // being shut down.
    if (auto p = PlayerSlots::instance().take(slot)) {
      p->stop();
      p->closeSession();
    }
  }
  return 0;
}

int32_t isTopoGood(int32_t slot) {
  auto p = player(slot);
  return p && p->topologyReady() ? 1 : 0;
}

int32_t vidPlay(int32_t slot, int32_t onPreview, int32_t audioOnly) {
  if (!PlayerSlots::valid(slot)) return -1;
  auto p = player(slot);
  if (!p) return -2;
  p->setOnPreview(onPreview);
  if (p->hasVideo() && audioOnly == 0) {
    VideoRouting& r = videoRouting();
    // The request is made before the Playing test below, so calling this for a video that already
    // plays can still move it to the other screen.
    if (onPreview) r.previewRequestSlot.store(slot);
    else r.tvRequestSlot.store(slot);
  }
  if (p->state() == PlayerState::Playing) return 0;
  return p->play();
}

int32_t vidStop(int32_t slot) {
  auto p = player(slot);
  if (!p) return -1;
  if (p->hasVideo()) {
    VideoRouting& r = videoRouting();
    // A request of 0 or more means another video is waiting for the TV, and -2 would wipe it out.
    // With slot 4 showing and slot 9 requested, stopping 4 leaves the 9 in place.
    if (r.tvSlot.load() == slot && r.tvRequestSlot.load() < 0) r.tvRequestSlot.store(-2);
    if (r.previewSlot.load() == slot) {
      r.previewRequestSlot.store(-2);
      postMessage(ZM_PREVIEW_STATE, 0, 0);
    }
    // The window is taken away before the player stops.
    p->setVideoWindow(0);
  }
  p->stop();
  return 0;
}

int32_t vidSetPos(int32_t slot, int32_t percent) {
  auto p = player(slot);
  if (!p) return -1;
  p->seek(percent);
  return 0;
}

int32_t vidGetPos(int32_t slot) {
  auto p = player(slot);
  return p ? p->position() : -1;
}

int32_t vidClose(int32_t slot) {
  if (!PlayerSlots::valid(slot)) return -1;
  // This has to run while the player is still in the table, because vidStop looks it up there. Its
  // -1 for an empty slot is ignored, so closing an empty slot succeeds.
  vidStop(slot);
  if (auto p = PlayerSlots::instance().take(slot)) {
    p->setVideoWindow(0);
    p->closeSession();
  }
  return 0;
}

// Success returns the number of cameras, so index 0 with a null nameOut just counts them; with no
// camera at all the result is -1. The list is built anew on each call, so an index may mean
// another camera later.
int32_t vidGetCamera(char* nameOut, int32_t index, int32_t capacity) {
  auto cams = plat::media::listCameras(cameraFolder());
  int32_t count = static_cast<int32_t>(cams.size());
  if (index < 0 || index >= count) return -1;
  if (nameOut) copyCameraName(nameOut, capacity, cams[static_cast<size_t>(index)].name);
  return count;
}

void copyCameraName(char* out, int32_t capacity, std::string_view name) {
  if (!out || capacity <= 0) return;
  // One byte is set aside for the NUL: capacity 20 allows 19 bytes, capacity 200 still only 99.
  // Zero and negative capacities have returned already, so the subtraction cannot wrap.
  size_t limit = std::min<size_t>(kCameraNameMax, static_cast<size_t>(capacity) - 1);
  // A character that would cross the limit is left out whole: a long name of two-byte characters
  // gives 98 bytes under a limit of 99.
  size_t n = plat::utf8PrefixLength(name, limit);
  std::memcpy(out, name.data(), n);
  out[n] = 0;
}

namespace {

// A FLAC or MP4 file's length from its headers, when they decide it (see headerlength.h).
std::optional<int64_t> lengthFromHeaders(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<int64_t> us;
  {
    // The inner scope ends the source before its descriptor is closed.
    FdSource src(fd);
    if (src.valid()) us = headerLength(src);
  }
  ::close(fd);
  return us;
}

}  // namespace

// Gives whole seconds, or 0 when the length is unknown. Archives and MP3 files go to the song tag
// reader and return its answer; other files try their headers first and are probed only when those
// do not decide.
int32_t durationFromFileName(const char16_t* path, TagRecord* tags) {
  std::u16string_view p = plat::u16view(path, 4096);
  if (p.size() < 5 || p[0] != u'/') return 0;
  if (endsWithNoCase(p, u".zip") || endsWithNoCase(p, u".kz") || endsWithNoCase(p, u".7z") ||
      endsWithNoCase(p, u".mp3")) {
    auto read = mediaHooks().readSongTags.load();
    if (!read) return 0;
    // The temporary string supplies the terminating NUL that a view does not promise.
    int32_t r = read(std::u16string(p).c_str(), tags, 0);
    return r > 0 ? r : 0;
  }
  // This only fills in the title; the length of the MP4 file is still worked out below.
  if (tags && endsWithNoCase(p, u".mp4")) {
    if (auto title = mediaHooks().readMp4Title.load()) title(std::u16string(p).c_str(), tags->displayTitle);
  }
  const std::string path8 = plat::utf16ToUtf8(p);
  plat::media::Time100ns d = 0;
  // Microseconds become 100 ns units: 3,500,000 gives 35,000,000, which is 3 whole seconds below.
  if (std::optional<int64_t> us = lengthFromHeaders(path8)) d = *us * 10;
  else d = plat::media::probeDuration(path8);
  if (d <= 0) return 0;
  // Fractions are cut off, but a known length never becomes 0, which would read as unknown: 0.4 s
  // gives 1 and 3.9 s gives 3.
  return static_cast<int32_t>(std::max<int64_t>(1, d / plat::media::kTicksPerSecond));
}

// Unlike vidCleanup this saves no settings and does not call stop(). Setting the media state to 0
// lets a test start the media layer again, even after mediaFinish.
void closeAllPlayersForTesting() {
  for (int32_t slot = 0; slot < kZelPlayerSlots; ++slot)
    if (auto p = PlayerSlots::instance().take(slot)) p->closeSession();
  VideoRouting& r = videoRouting();
  r.tvWindow = 0;
  r.previewWindow = 0;
  r.tvRequestSlot = -1;
  r.tvSlot = -1;
  r.previewRequestSlot = -1;
  r.previewSlot = -1;
  r.videoFadeLevel = 100;
  r.videoPlayState = 0;
  r.settings = nullptr;
  g_mediaState = 0;
}

}  // namespace zel
