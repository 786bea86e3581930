#pragma once
// The karaoke (TV) screen: the frame the screen thread composes, one call at a time. A frame takes
// the line handed over, works out the screen mode, decodes the line's CD+G up to the packet due
// now, and composes the TV picture: the background (a picture, a colour, a collage or a video on
// media player slot 25) dimmed behind the lyrics, the CD+G picture and the layout's overlays
// (captions, upcoming singers, album screen, QR code, countdown), or hands the overlays to the
// media player that shows a line's video. It also routes line videos between the TV and the
// preview window.
//
// Everything the frame reaches outside comes through ScreenPorts, so a test runs frames with a
// fake clock and fake players. The routing values, the fade level and the event words are the
// engine's shared ones (videoRouting(), screenSignals()).
#include <QRect>
#include <QRegion>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/kscreen/albumscreen.h"
#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/countdown.h"
#include "engine/kscreen/screencaptions.h"
#include "engine/kscreen/screenelements.h"
#include "engine/kscreen/screenports.h"
#include "platform/gfx/surface.h"

namespace zel {

class KaraokeScreen {
 public:
  // VideoPlayState values the screen sets itself.
  enum : int32_t {
    kSurfacesRebuilt = 4,
    kBackgroundChanged = 5,
    kLineTaken = 11,
    kRefreshAsked = 13,
    kLineHandedOver = 16,
  };
  static constexpr int32_t kMissesBeforeStandby = 10;
  static constexpr int kPreviewWidth = 390, kPreviewHeight = 224;
  static constexpr int kPreviewShownHeight = 220;  // what the preview window shows of it
  static constexpr size_t kBackgroundUnits = 260;
  static constexpr int kCollageSingers = 50;

  explicit KaraokeScreen(ScreenPorts& ports);

  // --- the screen thread ---
  // Once, before the first frame (the screen memory is cleared, the routing reset).
  void start();
  // One frame at the ports' clock; returns how long to wait before the next (ms), or -1 while
  // the program's records (the layout, the video settings) are not known yet.
  int32_t frame();
  // When the thread ends.
  void stop();

  // --- hand-overs from other threads (single stores taken at the next frame) ---
  void setKaraokeWindow(ZelWindow w) { karaokeWindow_.store(w); }
  ZelWindow karaokeWindow() const { return karaokeWindow_.load(); }
  // A line (or null, to clear the screen) for the next frame.
  void setPendingLine(LineRecord* line) { pendingLine_.store(line); }
  bool linePending() const { return pendingLine_.load() != nothingPending(); }
  LineRecord* screenLine() const { return screenLine_.load(); }
  void setFullScreenRequest(int32_t r) { fullScreenRequest_.store(r); }
  int32_t fullScreenRequest() const { return fullScreenRequest_.load(); }
  void setSyncOffset(int32_t packets) { syncOffset_.store(packets); }
  int32_t syncOffset() const { return syncOffset_.load(); }
  // The background asked for while a line sings (a layout's background key or a profile
  // picture's path); taken by the next frame.
  void setPendingBackground(std::u16string chosen);
  std::u16string pendingBackground() const;
  // The preview monitor's line (the screen does not draw into the preview while there is one).
  void setPreviewLineShown(bool shown) {
    previewLineShown_.store(shown);
    previewTaken_.fetch_add(1);  // whatever the screen drew there last may be gone
  }
  // Removes every reference to `line` (it is about to be freed); the caller makes sure no frame
  // runs meanwhile.
  void forgetLine(const LineRecord* line);

  // --- what the exports read ---
  int32_t mode() const { return mode_.load(); }
  int32_t scale() const { return scale_.load(); }
  AlbumScreen& album() { return album_; }
  // The CD+G packet decoded last of the line on screen, -1 without CD+G.
  int32_t cdgPacket() const;

  // The preview picture (390 x 224): the preview monitor draws the cued CD+G into it, the media
  // player lays it over a video in the preview. Guarded by previewMutex().
  std::mutex& previewMutex() { return previewMutex_; }
  plat::Surface& previewBitmap() { return previewBitmap_; }
  // After a change of the preview picture: a new finished copy is handed to the players.
  void previewChanged();
  // The preview caption of a slot's video, with the file's name (the media player asks).
  void drawPreviewCaption(std::u16string_view caption, std::u16string_view fileName);

  // --- steps of a frame, for tests ---
  const plat::Surface& layerFrame() const { return layer_; }
  const plat::Surface& outputFrame() const { return output_; }
  const plat::Surface* backgroundFrame() const { return background_ ? &*background_ : nullptr; }
  const std::u16string& currentBackground() const { return currentBackground_; }
  bool backgroundVideoOn() const { return backgroundVideoOn_; }
  QRect outputRect() const { return outputRect_; }
  ZelWindow savedTvWindow() const { return savedTvWindow_; }
  int32_t fadeDirection() const { return fadeDirection_; }
  int32_t misses() const { return misses_; }
  void setElements(std::shared_ptr<ScreenElements> e) {
    elements_ = std::move(e);
    frameElements_.reset();
  }

  void updateTvVideo(int32_t karaoke);
  void fitTvOutputRect();
  int chooseScale() const;
  void rebuildSurfaces();
  void selectBackground(int32_t karaoke);
  void loadBackground(const std::u16string& chosen);
  void routeTvVideo();
  void applyFullScreenRequest();
  int32_t composeOverlays(bool full);

 private:
  static LineRecord* nothingPending();
  void takePendingLine();
  int32_t workOutMode();
  int32_t cdgTarget();
  void drawCdg(bool redraw);
  CdgPictureOptions pictureOptions();
  void drawOverscanPattern();
  void composePicture(int32_t level);
  void showOnWindows(bool testPattern);
  // Layer pixels in `r` changed since the output was composed (the whole layer without one).
  void layerChangedIn(const QRect& r) { layerDirty_ += r & layer_.rect(); }
  void layerChangedAll() { layerDirty_ = QRegion(layer_.rect()); }
  VideoScreenInputs fadeInputs();
  bool anyVideoShown();
  OverlayFrame overlayFrame();
  ScreenElements& elements();
  void clearMiddleBand();
  bool syncIconDue();
  void drawSyncIcon();
  std::u16string layoutBackground() const;

  ScreenPorts& ports_;
  std::shared_ptr<ScreenElements> elements_;  // null: the registered ones
  std::shared_ptr<ScreenElements> frameElements_;

  // Shared with other threads (single stores).
  std::atomic<ZelWindow> karaokeWindow_{0};
  std::atomic<LineRecord*> pendingLine_;
  std::atomic<LineRecord*> screenLine_{nullptr};
  std::atomic<int32_t> fullScreenRequest_{-1};
  std::atomic<int32_t> syncOffset_{0};
  std::atomic<int32_t> mode_{0};
  std::atomic<int32_t> scale_{1};
  std::atomic<bool> previewLineShown_{false};
  std::atomic<int32_t> cdgPacket_{-1};
  mutable std::mutex backgroundMutex_;
  std::u16string pendingBackground_;  // guarded by backgroundMutex_

  // The screen thread's.
  int32_t misses_ = 0;
  int32_t fadeDirection_ = 100;  // neither 0 nor 1 at first: the first frame starts a fade clock
  int64_t fadeStartMs_ = 0;
  QRect outputRect_;
  QSize tvClient_;
  plat::Surface layer_, output_;
  std::optional<plat::Surface> background_;
  std::u16string currentBackground_;
  bool backgroundVideoOn_ = false;
  ZelWindow savedTvWindow_ = 0;
  int32_t usedCropBackground_ = INT32_MIN, usedCropProfile_ = INT32_MIN,
          usedFillColour_ = INT32_MIN;
  bool layerShowsPattern_ = false;
  std::unique_ptr<CdgDecoder> decoder_;
  std::unique_ptr<CdgPicture> cdgPicture_;
  bool cdgChanged_ = false;
  LineRecord* decodedLine_ = nullptr;
  int32_t composedMode_ = -1;  // the mode the overlays were composed for last
  bool syncIconShown_ = false;
  std::optional<plat::Surface> syncIcon_;
  bool syncIconLoaded_ = false;
  ScreenCaptions captions_;
  AlbumScreen album_;
  ScreenCountdown countdown_;
  // The overlay handed to the players over a video, made again when the layer changed.
  std::shared_ptr<const plat::media::Picture> layerPicture_;
  bool layerChanged_ = true;
  plat::Surface tvFrame_, previewFrame_;  // frames of the windows' sizes

  // A frame composes the output from the layer, and scales it into the windows, only where
  // something changed since the last time.
  // Kept as regions: a lyric tile and the countdown's corner far from it are two small areas,
  // not the large rectangle around both.
  QRegion layerDirty_;   // layer pixels changed since the output was composed from them
  QRegion outputDirty_;  // output pixels changed since the windows were given them
  uint64_t backgroundVersion_ = 0;  // one more for every background frame made or dropped
  struct Composed {
    bool valid = false;
    int32_t level = 0;
    uint32_t emptyRgb = 0;
    bool crop = false;
    uint64_t background = 0;
    bool operator==(const Composed&) const = default;
  } composed_;  // what the output was composed with
  struct Shown {
    bool valid = false;
    ZelWindow window = 0;
    QRect rect;
    QSize size;
    uint32_t taken = 0;
    bool operator==(const Shown&) const = default;
  } tvShown_, previewShown_;  // what each window was given last; invalid: not this picture
  std::atomic<uint32_t> previewTaken_{0};

  std::mutex previewMutex_;
  plat::Surface previewBitmap_;  // guarded by previewMutex_
  std::shared_ptr<const plat::media::Picture> previewPicture_;  // guarded by previewMutex_
};

// The overscan test screen at scale s: bars in the corners, a circle and the instructions.
void drawOverscanTestScreen(plat::Surface& layer, int s);

// The preview picture as it is made: black with a three-pixel yellow frame.
void paintPreviewFrame(plat::Surface& preview);

}  // namespace zel
