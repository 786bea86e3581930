#include "engine/core/enginehooks.h"

#include <cstring>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/importprevious.h"
#include "engine/core/messagebox.h"
#include "engine/core/uiservices.h"
#include "engine/displays/linedisplay.h"
#include "engine/displays/mastermeter.h"
#include "engine/index/indexer.h"
#include "engine/index/indexreport.h"
#include "engine/index/songfileprobe.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/kscreen/upcomingelements.h"
#include "engine/line/linetransport.h"
#include "engine/line/transporthooks.h"
#include "engine/listview/textboxes.h"
#include "engine/lists/queuestore.h"
#include "engine/media/mediahooks.h"
#include "engine/media/playerslots.h"
#include "engine/media/videorouting.h"
#include "engine/mixer/blockmixer.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/mp4title.h"
#include "engine/songfile/reindexhook.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/tagreader.h"
#include "engine/weblink/karaokeupload.h"
#include "engine/weblink/requestlink.h"
#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/surface.h"
#include "platform/media/videorenderer.h"

namespace zel {

namespace {

// Video pictures go to the window they were routed to through the surface hand-over: the picture
// sits at its destination in a frame of the window's size (or alone when the size is unknown).
class SurfaceVideoSink : public plat::media::VideoFrameSink {
 public:
  void presentFrame(uint32_t window, const plat::media::Rect& dest,
                    std::shared_ptr<const plat::media::Picture> picture,
                    plat::media::Time100ns) override {
    if (!picture || picture->width <= 0 || picture->height <= 0) return;
    QSize size = plat::surfaceTargetSize(window);
    if (size.isEmpty()) size = QSize(dest.right > 0 ? dest.right : picture->width,
                                     dest.bottom > 0 ? dest.bottom : picture->height);
    if (frame_.width() != size.width() || frame_.height() != size.height())
      frame_.resize(size.width(), size.height());
    if (frame_.isNull()) return;
    frame_.fill(0);
    int w = std::min(picture->width, frame_.width() - dest.left);
    for (int y = 0; y < picture->height; ++y) {
      int ty = dest.top + y;
      if (ty < 0 || ty >= frame_.height() || w <= 0 || dest.left < 0) continue;
      uint32_t* out = frame_.row(ty) + dest.left;
      const uint32_t* in = picture->row(y);
      for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | in[x];
    }
    plat::presentSurface(window, frame_);
  }
  void clearFrame(uint32_t window) override {
    plat::Surface empty(1, 1);
    plat::presentSurface(window, empty);
  }

 private:
  plat::Surface frame_;  // only the slot's video thread uses one sink at a time
};

}  // namespace

void installEngineHooks() {
  MediaHooks& m = mediaHooks();
  m.reportError.store([](std::string_view text) { ReportErrorText(text); });
  // The slot keeps the song's bytes until the line closes, and closing a line closes its player
  // first, so the player may read them without owning them.
  m.songFileAudio.store([](int32_t slot) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (getSongFileAudio(slot, &data, &size) < 0 || !data) return SongBytes{};
    return SongBytes{std::shared_ptr<const uint8_t>(data, [](const uint8_t*) {}), size};
  });
  m.openSharedFile.store([](const char16_t* path, int32_t* fd, int32_t* mode) -> int32_t {
    int f = -1, md = mode ? *mode : 0;
    int r = openSharedFile(plat::u16view(path, 4096), &f, &md);
    if (fd) *fd = f;
    if (mode) *mode = md;
    return r;
  });
  m.closeSharedFile.store([](const char16_t* path, int32_t fd) {
    int f = fd;
    closeSharedFile(plat::u16view(path, 4096), &f);
  });
  // The media of a line's player ended (a video's session stopped): the line runs dry.
  m.requestLineStop.store(&LineTransport::requestLineStop);
  m.readSongTags.store([](const char16_t* path, TagRecord* tags, int32_t) -> int32_t {
    return static_cast<int32_t>(readSongTags(plat::u16view(path, 4096), tags, false));
  });
  m.readMp4Title.store([](const char16_t* path, char* title80) -> int32_t {
    readMp4Title(plat::u16view(path, 4096), title80, 80);
    return static_cast<int32_t>(strnlen(title80, 80));
  });
  kscreenHooks().videoTypeTest.store(
      [](char16_t* path) -> int32_t { return path ? isVideoType(plat::u16view(path, 4096)) : -1; });
  kscreenHooks().songIndexLookup.store(&zelGetDBidFromFilename);
  // The CD+G upload for the request service takes the line the karaoke screen shows.
  kscreenHooks().karaokeUploadHandOver.store(
      [](LineRecord* line) { KaraokeUpload::global().handOver(line); });
  // A line bound with drawing targets gets its display thread; zelMainInit starts the master meter.
  Engine::setLineDisplayStarter([](LineRecord* record) { LineDisplays::global().start(record); });
  Engine::setMasterMeterStarter([](ZelDC target) { MasterMeter::global().start(target); });
  // Lines that play a video's sound follow its clock.
  setPlayerRateFunction(&SetPlayerRate);
  setDefaultVideoFrameSink(std::make_shared<SurfaceVideoSink>());

  // The song index classifies and measures files through the song-file code and shows its
  // notices through the engine's message box.
  setSongFileProbe(SongFileProbe{&zelWhatIsIt, &zelGetDurationFromFname});
  // The index notice needs no answer: the indexer thread only queues it, so a UI thread that
  // waits for the indexer never waits on the notice it cannot show meanwhile.
  IndexReport::setMessageBox([](ZelWindow owner, const char* text, const char* title, int32_t warning,
                                const char* kind, const char* key, int32_t question,
                                const char* footer, int32_t buttons) -> int32_t {
    if (!uiServices().messageBox) return kZelBoxFailed;  // a tool: the notice goes another way
    return zelMessageBox(
        messageArgsOf(owner, text, title, warning, kind, key, question, footer, buttons),
        BoxWait::No);
  });
  // The lists clean titles by the transport's rule; an import reloads the saved singers with
  // its progress counters.
  QueueStore::setTitleCleaner(&zelCleanUpSongTitle);
  PreviousVersionImport::setSingersReload(
      [](ZelWindow, int32_t* percent, int32_t* singers, int32_t* songs) -> int32_t {
        SingerImportProgress progress{singers, songs, percent};
        return SingerStore::global().load(u"", &progress);
      });
  // A song whose tags or title were rewritten is read into the index again.
  setSongReindexer([](std::u16string_view path) { reindexSongFile(path); });
  // A line that starts pauses the outside music app.
  transportHooks().stopExtProg.store(&zelStopExtProg);
  // A reply to a guest is read from the program's reply box.
  installReplyReader();

  // The karaoke screen: the lines the transport puts on it and on the preview monitor, the album
  // screen, the preview caption of a video, the background a layout asks for, and the position
  // the request service is told.
  TransportHooks& t = transportHooks();
  t.setKaraoke.store(&zelSetKaraoke);
  t.setPlayingAlbum.store(&zelSetPlayingAlbum);
  t.screenLine.store([]() -> LineRecord* { return ScreenThreads::global().screen().screenLine(); });
  t.previewLine.store([]() -> LineRecord* { return ScreenThreads::global().preview().line(); });
  t.setPendingPreviewLine.store(
      [](LineRecord* line) { ScreenThreads::global().preview().setPendingLine(line); });
  t.releaseLine.store([](const LineRecord* line) { ScreenThreads::global().releaseLine(line); });
  m.drawPreviewCaption.store([](std::u16string_view caption, std::u16string_view fileName) {
    ScreenThreads::global().screen().drawPreviewCaption(caption, fileName);
  });
  // A layout loaded or applied: the singer on screen keeps a profile picture when the layout
  // shows one, else the layout's own background comes next.
  kscreenHooks().layoutBackgroundChanged.store([](const KScreenLayout& layout) {
    KaraokeScreen& screen = ScreenThreads::global().screen();
    std::u16string background;
    LineRecord* line = screen.screenLine();
    if (line && ald(layout.profilePictureWhenSinging) != 0) {
      const std::u16string singer = readField(line->singer, 31);
      if (!singer.empty()) background = ScreenThreads::global().ports().singerPicture(singer);
    }
    if (background.empty()) background = layoutBackgroundKey(layout);
    screen.setPendingBackground(std::move(background));
  });
  RequestLink::setKaraokePositionSource(&zelGetKPos);
  // The upcoming singers, the QR code and the collage on the screen; the polaroids the singers
  // store asks for.
  installUpcomingElements();
}

}  // namespace zel
