/*
 * Produces the karaoke screen frame by frame. frame() takes over a pending line, chooses the mode
 * (0 standby, 1 CD+G, 2 video), decodes the CD+G up to the sound's position and draws it into the
 * layer; updateTvVideo() adds the overlays, then composes background, layer and fade level into
 * the output and shows it on the windows. Changed areas travel along in layerDirty_ and
 * outputDirty_, so that unchanged pixels are not worked on again. While a video plays, the players
 * draw the windows and receive the layer through fadeInputs().
 */
#include "engine/kscreen/karaokescreen.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "platform/gfx/stretch.h"
#include "engine/zel_messages.h"
#include "platform/core/paths.h"

namespace zel {

namespace {

constexpr int32_t kLineStarted = 2;
constexpr int32_t kFileVideo = 5;
constexpr int32_t kPlayerPlaying = 3, kPlayerPaused = 4;
constexpr int32_t kTakeVideoOff = -3;
constexpr int kHeaderRows = 27, kFooterTop = 243;
constexpr int kCdgAreaLeft = 90, kCdgAreaRight = 390, kCdgShift = 6;
constexpr int32_t kDriftLimitMs = 100;
constexpr int kSyncIconUnits = 12;
constexpr char kSyncIconFile[] = "sync.png";
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kYellow = 0xFFFF00, kCaptionShadow = 0x010101;

uint32_t emptyColourOf(const KScreenLayout& l) {
  // The three bytes 0x12, 0x34, 0x56 become the pixel 0x123456.
  return static_cast<uint32_t>(ald(l.emptyColour[0])) << 16 |
         static_cast<uint32_t>(ald(l.emptyColour[1])) << 8 | ald(l.emptyColour[2]);
}

// The rectangles of a changed region, or its bounding rectangle once they are many (each costs
// a pass of its own).
std::vector<QRect> areaList(const QRegion& r) {
  constexpr int kMostAreas = 8;
  if (r.isEmpty()) return {};
  if (r.rectCount() > kMostAreas) return {r.boundingRect()};
  return std::vector<QRect>(r.begin(), r.end());
}

plat::media::Rect mediaRect(const QRect& r) {
  // The far edges are computed from the width and height because QRect::right() and bottom() name
  // the last pixel inside: left 10 and width 20 give 30 here, where right() would say 29.
  return plat::media::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

void paintPreviewFrame(plat::Surface& p) {
  fillRaw(p, p.rect(), kOpaqueBlack);
  // Three pixels wide around the picture's 384 x 214 inside, from (3, 3).
  const QRect outer(0, 0, 390, 220), inner(3, 3, 384, 214);
  for (int y = outer.top(); y <= outer.bottom(); ++y)
    for (int x = outer.left(); x <= outer.right(); ++x)
      if (!inner.contains(x, y)) p.row(y)[x] = kOpaqueBlack | kYellow;
}

// A marker for an empty hand-over. Null cannot serve for that, because a null pending line means
// taking the present one off. The record is never freed, so no real line can come to share its
// address.
LineRecord* KaraokeScreen::nothingPending() {
  static LineRecord* marker = new LineRecord{};  // only its address is used
  return marker;
}

KaraokeScreen::KaraokeScreen(ScreenPorts& ports)
    : ports_(ports),
      pendingLine_(nothingPending()),
      decoder_(std::make_unique<CdgDecoder>(CdgDecoder::Kind::Screen)),
      cdgPicture_(std::make_unique<CdgPicture>()),
      previewBitmap_(kPreviewWidth, kPreviewHeight) {
  paintPreviewFrame(previewBitmap_);
  previewChanged();
}

void KaraokeScreen::setPendingBackground(std::u16string chosen) {
  // Leaves one unit for the closing NUL. Done ahead of the lock, which then covers just the move.
  if (chosen.size() > kBackgroundUnits - 1) chosen.resize(kBackgroundUnits - 1);
  std::lock_guard<std::mutex> lk(backgroundMutex_);
  pendingBackground_ = std::move(chosen);
}

std::u16string KaraokeScreen::pendingBackground() const {
  std::lock_guard<std::mutex> lk(backgroundMutex_);
  return pendingBackground_;
}

void KaraokeScreen::forgetLine(const LineRecord* line) {
  if (!line) return;
  LineRecord* l = const_cast<LineRecord*>(line);
  // Replaces the line only if it is still this one; a line set meanwhile stays. When it does not
  // match, the call writes the value it found into `l`, which is why `l` is set again before the
  // second exchange.
  screenLine_.compare_exchange_strong(l, nullptr);
  l = const_cast<LineRecord*>(line);
  // The pending line becomes null and not the empty marker, so the next frame still takes it over
  // and clears the screen.
  pendingLine_.compare_exchange_strong(l, nullptr);
  // A later line record may get the same address. Without this the decoder would take it for the
  // line it already has.
  if (decodedLine_ == line) decodedLine_ = nullptr;
}

int32_t KaraokeScreen::cdgPacket() const { return cdgPacket_.load(); }

ScreenElements& KaraokeScreen::elements() {
  // Chosen once per frame, as frame() drops the pointer at its start. All steps of a frame then
  // work with the same elements.
  if (!frameElements_) frameElements_ = elements_ ? elements_ : screenElements();
  return *frameElements_;
}

OverlayFrame KaraokeScreen::overlayFrame() {
  OverlayFrame f{layer_, scale_.load(), mode_.load(), ports_.layout(), screenLine_.load(), ports_};
  // Filled in last, because the question needs the rest of the frame record.
  f.qrShown = elements().qrCodeShown(f);
  return f;
}

std::u16string KaraokeScreen::layoutBackground() const {
  KScreenLayout* l = ports_.layout();
  return l ? readFieldTrimmed(l->background, 80) : std::u16string();
}

void KaraokeScreen::start() {
  VideoRouting& r = videoRouting();
  // -1 means no slot. Numbers left from an earlier run would pass the >= 0 tests and look like
  // players at work.
  r.tvRequestSlot = -1;
  r.tvSlot = -1;
  r.previewRequestSlot = -1;
  r.previewSlot = -1;
  decoder_->reset();
  decodedLine_ = nullptr;
}

void KaraokeScreen::stop() {
  screenLine_.store(nullptr);
  decodedLine_ = nullptr;
  cdgPacket_.store(-1);
  // An empty layer is what makes the next frame() build the surfaces again.
  layer_ = plat::Surface();
  output_ = plat::Surface();
  background_.reset();
  layerPicture_.reset();
  scale_.store(1);
  layerDirty_ = outputDirty_ = QRegion();
  composed_ = Composed();
  tvShown_ = previewShown_ = Shown();
}

// --- one frame ---

int32_t KaraokeScreen::frame() {
  frameElements_.reset();
  ScreenSignals& sig = screenSignals();
  VideoSettings* vs = ports_.videoSettings();
  KScreenLayout* layout = ports_.layout();
  if (!vs || !layout) {
    // Until the program handed both records over; a layout may come through the hand-over.
    ports_.applyPendingLayout();
    return -1;
  }
  if (layer_.isNull()) {
    // Has to come first: it finds the TV window's size, from which rebuildSurfaces() chooses the
    // scale.
    fitTvOutputRect();
    rebuildSurfaces();
  }

  // Before the mode is worked out, so that a new line already counts in this frame.
  takePendingLine();
  const int32_t oldMode = mode_.load();
  const int32_t mode = workOutMode();
  mode_.store(mode);
  if (mode != oldMode) {
    ports_.post(ZM_KSCREEN_MODE, oldMode, mode);
    ast(layout->colourOverride, 0);
  }

  // CD+G: a new line or a reset request starts the decoder again at packet 0.
  LineRecord* line = screenLine_.load();
  int32_t target = 0;
  // The exchange reads and clears the request in one step, so one made a moment later is kept for
  // the next frame. After a restart the target stays 0, and the sound's position is followed from
  // the next frame on.
  if (sig.decoderReset.exchange(0) != 0 || line != decodedLine_) {
    decoder_->restart(line);
    decodedLine_ = line;
    sig.screenDirty.storeOwn(1);
  } else {
    target = cdgTarget();
  }
  if (decoder_->decodeTo(line, target)) sig.screenDirty.addOwn(1);
  // Says whether the lyrics were drawn in this frame, by the line below or by a full redraw in
  // composeOverlays(); the frame interval at the end depends on it.
  cdgChanged_ = false;
  if (mode == 1 && sig.screenDirty.load() != 0) drawCdg(false);
  // -1 tells readers that no CD+G line is on the screen.
  cdgPacket_.store(line && ald(line->cdgPackets) > 0 ? ald(line->karaokePosition) : -1);

  const bool testPattern = ald(vs->showTestPattern) != 0;
  updateTvVideo(testPattern || mode == 1 ? 1 : 0);

  // updateTvVideo() and the methods it calls read both signals, so they are cleared only after it.
  sig.videoPlayState.store(0);
  sig.screenDirty.store(0);
  return screenFrameInterval(testPattern, mode, cdgChanged_, videoRouting().videoFadeLevel.load(),
                             ald(layout->dimLevel));
}

void KaraokeScreen::takePendingLine() {
  // Takes the line and leaves the marker in a single step, so a hand-over made meanwhile is
  // neither lost nor taken twice.
  LineRecord* p = pendingLine_.exchange(nothingPending());
  if (p == nothingPending()) return;
  screenLine_.store(p);
  KScreenLayout* l = ports_.layout();
  std::u16string background;
  if (l && ald(l->profilePictureWhenSinging) != 0 && p) {
    const std::u16string singer = readField(p->singer, 31);
    if (!singer.empty()) background = ports_.singerPicture(singer);
  }
  // The singer's own picture comes first; without one the layout's background is used, also when
  // the line was taken off.
  if (background.empty()) background = layoutBackground();
  setPendingBackground(std::move(background));
  screenSignals().videoPlayState.store(kLineTaken);
  // A started CD+G line needs the TV for its lyrics, so a video still in the TV slot is asked to
  // leave.
  if (p && ald(p->cdgPackets) > 0 && ald(p->state) == kLineStarted && ald(p->audioOnly) == 0 &&
      videoRouting().tvSlot.load() >= 0)
    videoRouting().tvRequestSlot.store(kTakeVideoOff);
}

int32_t KaraokeScreen::workOutMode() {
  LineRecord* l = screenLine_.load();
  if (!l) {
    misses_ = 0;
    return 0;
  }
  const bool audioOnly = ald(l->audioOnly) != 0;
  // A cued line does not count yet, even with its CD+G loaded.
  if (ald(l->cdgPackets) > 0 && ald(l->state) == kLineStarted && ald(l->cue) == 0 && !audioOnly) {
    misses_ = 0;
    return 1;
  }
  const VideoRouting& r = videoRouting();
  const int32_t number = ald(l->lineNumber);
  // A video line counts from the moment it is requested for the TV, not only once its player holds
  // the slot, so the screen does not fall back in between.
  if (ald(l->fileType) == kFileVideo && !audioOnly &&
      (number == r.tvRequestSlot.load() || number == r.tvSlot.load())) {
    misses_ = 0;
    return 2;
  }
  // A line that stopped qualifying keeps the karaoke screen for a few frames (a seek, a short
  // stop between two takes), then the screen stands by.
  if (++misses_ <= kMissesBeforeStandby) return 1;
  // Without a line the test at the top answers 0 from now on, and frame() restarts the decoder
  // because the line differs from decodedLine_.
  screenLine_.store(nullptr);
  misses_ = 0;
  return 0;
}

int32_t KaraokeScreen::cdgTarget() {
  LineRecord* l = screenLine_.load();
  if (!l || ald(l->cdgPackets) <= 0 || ald(l->audioOnly) != 0) return 0;
  LineSlot* slot = ald(l->slot);
  if (!slot) return 0;
  // A paused or stopped line keeps the position it has, so the lyrics stand still with the sound.
  if (ald(l->paused) == 0 && ald(l->state) == kLineStarted) updatePosition(l);
  return cdgTargetPacket(slot->played.load(), syncOffset_.load());
}

CdgPictureOptions KaraokeScreen::pictureOptions() {
  CdgPictureOptions o;
  // Comes before the video settings because it replaces the whole record and would wipe them out.
  if (KScreenLayout* l = ports_.layout()) o = CdgPictureOptions::fromLayout(*l, elements().firstSingerNamed());
  if (VideoSettings* vs = ports_.videoSettings()) {
    o.wholeFrame = ald(vs->noOverlayOnKaraoke) != 0;
    o.testPattern = ald(vs->showTestPattern) != 0;
  }
  return o;
}

void KaraokeScreen::drawCdg(bool redraw) {
  if (layer_.isNull()) return;
  // Makes the picture forget what it drew last; otherwise only changed parts would be drawn into a
  // layer that was just cleared.
  if (redraw) cdgPicture_->invalidate();
  PixelRect drawn{0, 0, 0, 0};
  if (cdgPicture_->drawKaraoke(*decoder_, pictureOptions(), viewOf(layer_), &drawn)) {
    cdgChanged_ = true;
    // The layer has two users: this flag makes fadeInputs() copy it afresh for the players, while
    // the rectangle below tells composePicture() what to do again.
    layerChanged_ = true;
    layerChangedIn(QRect(drawn.left, drawn.top, drawn.width, drawn.height));
  }
}

// --- the TV picture ---

void KaraokeScreen::fitTvOutputRect() {
  const VideoRouting& r = videoRouting();
  const ZelWindow tv = r.tvWindow.load();
  QSize client = tv ? ports_.clientSize(tv) : QSize();
  // Without a TV window, or with an empty one, an assumed size gives the scale a height to go by.
  tvClient_ = client.isEmpty() ? kUnknownClientSize : client;
  VideoSettings* vs = ports_.videoSettings();
  outputRect_ = zel::fitTvOutputRect(tvClient_, tv != 0 && tv == r.previewWindow.load(),
                                     vs ? ald(vs->overscanIndex) : 0, ports_.monitorCount());
}

int KaraokeScreen::chooseScale() const {
  VideoSettings* vs = ports_.videoSettings();
  return chooseScreenScale(vs != nullptr, vs ? ald(vs->renderLimit) : 0, tvClient_.height());
}

// Makes new surfaces only when the scale changes or there are none yet, and otherwise clears the
// ones in use. Either way the remembered states are dropped, so that the next composition starts
// from scratch.
void KaraokeScreen::rebuildSurfaces() {
  VideoSettings* vs = ports_.videoSettings();
  if (!vs || !ports_.layout()) return;
  const int chosen = chooseScale();
  if (chosen != scale_.load() || layer_.isNull()) {
    scale_.store(chosen);
    // The layer is taller than the output by the margin rows; composePicture() and fadeInputs()
    // use the part above them.
    layer_ = plat::Surface(kScreenGridWidth * chosen, (kScreenGridHeight + kScreenMarginRows) * chosen);
    output_ = plat::Surface(kScreenGridWidth * chosen, kScreenGridHeight * chosen);
    layerPicture_.reset();
    layerShowsPattern_ = false;
  }
  const int s = scale_.load();
  if (ald(vs->showTestPattern) == 0) {
    clearRect(layer_, layer_.rect());
    layerShowsPattern_ = false;
    ports_.applyVideoFades(0, fadeInputs());
  } else if (!layerShowsPattern_) {
    drawOverscanTestScreen(layer_, s);
    layerShowsPattern_ = true;
  }
  cdgPicture_->invalidate();
  // No mode has the number -1, so composeOverlays() sees a change and draws everything.
  composedMode_ = -1;
  layerChanged_ = true;
  layerChangedAll();
  composed_ = Composed();
  VideoSettings copy;
  copy.overscanIndex = ald(vs->overscanIndex);
  copy.showTestPattern = ald(vs->showTestPattern);
  copy.renderLimit = ald(vs->renderLimit);
  copy.keepCameraOpen = ald(vs->keepCameraOpen);
  copy.showCdgOnTv = ald(vs->showCdgOnTv);
  copy.noOverlayOnVideo = ald(vs->noOverlayOnVideo);
  copy.noOverlayOnKaraoke = ald(vs->noOverlayOnKaraoke);
  ports_.storeVideoSettings(copy);
  ScreenSignals& sig = screenSignals();
  sig.videoPlayState.store(kSurfacesRebuilt);
  sig.screenDirty.store(1);
  // The request is met here, whichever path led to the rebuild.
  sig.screenRebuild.store(0);
}

void KaraokeScreen::updateTvVideo(int32_t karaoke) {
  VideoRouting& r = videoRouting();
  VideoSettings* vs = ports_.videoSettings();
  KScreenLayout* layout = ports_.layout();
  if (!vs || !layout) return;

  applyFullScreenRequest();
  fitTvOutputRect();
  const int chosen = chooseScale();
  if (chosen != scale_.load()) {
    rebuildSurfaces();
    // composePicture() reads the background at the output's own coordinates, so after a change of
    // scale it has to be loaded at the new size.
    loadBackground(currentBackground_);
  } else if (screenSignals().screenRebuild.load() != 0) {
    rebuildSurfaces();
  } else {
    selectBackground(karaoke);
  }

  // Ahead of the overlays, so that they already follow a new layout in this frame.
  ports_.applyPendingLayout();
  elements().refreshPictures(overlayFrame());
  routeTvVideo();

  const bool testPattern = ald(vs->showTestPattern) != 0;
  // Read only now, because rebuildSurfaces() above may have set the state itself.
  const bool full = screenSignals().videoPlayState.load() != 0;
  const int32_t tvSlot = r.tvSlot.load();
  const int32_t tvState = tvSlot >= 0 ? ports_.playerState(tvSlot) : 0;
  // A paused video still holds the windows, so it counts like a playing one.
  const bool video = backgroundVideoOn_ || (tvSlot >= 0 && (tvState == kPlayerPlaying || tvState == kPlayerPaused));
  const int64_t now = ports_.nowMs();
  if (video) {
    composeOverlays(full);
    // The players draw into the windows now: what the screen gave them is gone.
    tvShown_ = previewShown_ = Shown();
    if (r.previewSlot.load() < 0 && r.tvWindow.load() != r.previewWindow.load())
      ports_.copyVideoFrameToPreview(tvSlot >= 0 ? tvSlot : kZelBackgroundSlot, previewLineShown_.load());
  } else {
    // A change of direction starts the fade clock again. If it happens at 5000 ms, a frame at 5250
    // ms asks for the level 250 ms into the fade.
    if (karaoke != fadeDirection_) {
      fadeStartMs_ = now;
      fadeDirection_ = karaoke;
    }
    const int32_t level = pictureFadeLevel(karaoke, r.videoFadeLevel.load(), ald(layout->dimLevel),
                                           now - fadeStartMs_);
    r.videoFadeLevel.store(level);
    if (!testPattern) composeOverlays(full);
    composePicture(level);
    showOnWindows(testPattern);
  }

  LineRecord* line = screenLine_.load();
  const int32_t direction = testPattern || (line && ald(line->cdgPackets) > 0) ? 1 : 0;
  // The players' fades go the same way; a change restarts the fade clock for the picture too.
  if (video && direction != fadeDirection_) {
    fadeDirection_ = direction;
    fadeStartMs_ = now;
  }
  ports_.applyVideoFades(direction, fadeInputs());
}

void KaraokeScreen::composePicture(int32_t level) {
  KScreenLayout* l = ports_.layout();
  if (layer_.isNull() || output_.isNull() || !l) return;
  const int s = scale_.load();
  // Everything besides the layer that decides an output pixel. If one of these differs from the
  // last composition, as in each step of a fade, the whole output is due; if not, the layer's
  // changes are enough.
  const Composed now{true, level, emptyColourOf(*l), ald(l->cropBackground) != 0, backgroundVersion_};
  // The layer's changes, or all of it when anything under the layer changed.
  const QRegion areas = (now == composed_ ? layerDirty_ : QRegion(output_.rect())) &
                        QRect(0, 0, kScreenGridWidth * s, kScreenGridHeight * s);
  composed_ = now;
  layerDirty_ = QRegion();
  for (const QRect& area : areaList(areas)) {
    ComposeInput in;
    // The pointers start at the area's first pixel while the strides stay those of whole rows, so
    // the function works on the area alone.
    in.layer = layer_.row(area.top()) + area.left();
    in.layerStride = strideOf(layer_);
    if (background_) {
      in.background = background_->row(area.top()) + area.left();
      in.backgroundStride = strideOf(*background_);
    }
    in.crop = now.crop;
    in.emptyRgb = now.emptyRgb;
    in.level = level;
    composeOutput(in, output_.row(area.top()) + area.left(), strideOf(output_), area.width(),
                  area.height());
    outputDirty_ += area;
  }
}

namespace {

// Scales the output into a window's frame at `to`: all of it, or only the frame pixels that read
// output pixels in `changed`. Returns the bounding rectangle of the part drawn (all of the frame
// when whole).
QRect stretchInto(plat::Surface& frame, const QRect& to, const plat::Surface& output, bool whole,
                  const std::vector<QRect>& changed) {
  auto stretch = [&] {
    BetterStretchBlt(&frame, to.x(), to.y(), to.width(), to.height(), &output, 0, 0,
                     output.width(), output.height());
  };
  if (whole) {
    stretch();
    return frame.rect();
  }
  QRect drawn;
  for (const QRect& c : changed) {
    const QRect area = plat::stretchReach(to, output.rect(), c) & frame.rect();
    if (area.isEmpty()) continue;
    // The whole stretch is repeated under a clip instead of stretching the part by itself. The
    // mapping from output to frame stays the same, so the new pixels fit those around them.
    frame.setClip(area);
    stretch();
    drawn |= area;
  }
  frame.clearClip();
  return drawn;
}

}  // namespace

void KaraokeScreen::showOnWindows(bool testPattern) {
  const VideoRouting& r = videoRouting();
  const ZelWindow tv = r.tvWindow.load(), preview = r.previewWindow.load();
  const std::vector<QRect> changed = areaList(outputDirty_);
  const QRect changedAll = outputDirty_.boundingRect();
  // Emptied even when a window is hidden: its Shown record is reset below, so it gets the whole
  // picture when it comes back.
  outputDirty_ = QRegion();
  // A window is given the picture again only where it changed, unless the window is not showing
  // this picture (new, resized, shown again, or drawn into by someone else since).
  if (tv && ports_.isVisible(tv)) {
    const Shown now{true, tv, outputRect_, tvClient_, 0};
    const bool whole = !(now == tvShown_);
    tvShown_ = now;
    // When the output fits the window pixel for pixel it is presented directly, without the frame
    // in between.
    if (outputRect_ == QRect(QPoint(0, 0), output_.rect().size()) && tvClient_ == output_.rect().size()) {
      if (whole) ports_.present(tv, output_, output_.rect());
      else if (!changedAll.isEmpty()) ports_.present(tv, output_, changedAll);
    } else {
      const bool sized = tvFrame_.width() == tvClient_.width() && tvFrame_.height() == tvClient_.height();
      if (!sized) tvFrame_ = plat::Surface(tvClient_.width(), tvClient_.height());
      if (!tvFrame_.isNull()) {
        // The bars beside the picture are black.
        if (whole || !sized) fillRaw(tvFrame_, tvFrame_.rect(), kOpaqueBlack);
        const QRect drawn = stretchInto(tvFrame_, outputRect_, output_, whole || !sized, changed);
        if (!drawn.isEmpty()) ports_.present(tv, tvFrame_, drawn);
      }
    }
  } else {
    tvShown_ = Shown();
  }
  // The preview gets the screen's picture only while no player and no line of its own uses it, and
  // only when it is a different window from the TV's.
  if (!testPattern && r.previewSlot.load() < 0 && !previewLineShown_.load() && preview &&
      preview != tv) {
    QSize size = ports_.clientSize(preview);
    if (size.isEmpty()) size = QSize(kPreviewWidth, kPreviewShownHeight);
    // previewTaken_ is part of the comparison: when it changes, the preview is given the whole
    // picture again.
    const Shown now{true, preview, QRect(QPoint(0, 0), size), size, previewTaken_.load()};
    const bool whole = !(now == previewShown_);
    previewShown_ = now;
    const bool sized = previewFrame_.width() == size.width() && previewFrame_.height() == size.height();
    if (!sized) previewFrame_ = plat::Surface(size.width(), size.height());
    if (!previewFrame_.isNull()) {
      const QRect drawn = stretchInto(previewFrame_, now.rect, output_, whole || !sized, changed);
      if (!drawn.isEmpty()) ports_.present(preview, previewFrame_, drawn);
    }
  } else {
    previewShown_ = Shown();
  }
}

bool KaraokeScreen::anyVideoShown() {
  const VideoRouting& r = videoRouting();
  // A background player that still reports a state counts even after backgroundVideoOn_ is off, so
  // it goes on receiving the layer.
  return backgroundVideoOn_ || r.tvSlot.load() >= 0 || r.previewSlot.load() >= 0 ||
         ports_.playerState(kZelBackgroundSlot) != 0;
}

VideoScreenInputs KaraokeScreen::fadeInputs() {
  VideoScreenInputs in;
  if (KScreenLayout* l = ports_.layout()) {
    in.emptyColour = emptyColourOf(*l);
    in.dimLevel = ald(l->dimLevel);
    in.cropBackground = ald(l->cropBackground) != 0;
  }
  in.tvDest = mediaRect(outputRect_);
  const int s = scale_.load();
  if (!layer_.isNull() && anyVideoShown()) {
    // The copy costs a pass over the whole layer, so it is made only while a video is shown and
    // the layer has changed. The flag stays set while there is no video, so the first one gets a
    // fresh copy.
    if (layerChanged_ || !layerPicture_) {
      // A new picture each time, since inputs handed out earlier may still share the old one.
      auto pic = std::make_shared<plat::media::Picture>(kScreenGridWidth * s, kScreenGridHeight * s);
      for (int y = 0; y < pic->height; ++y) {
        const uint32_t* src = layer_.row(y);
        uint32_t* dst = pic->row(y);
        for (int x = 0; x < pic->width; ++x) dst[x] = src[x] & kPixelColourBits;
      }
      layerPicture_ = std::move(pic);
      layerChanged_ = false;
    }
    in.layerFrame = layerPicture_;
    in.layerWidth = kScreenGridWidth * s;
    in.layerHeight = kScreenGridHeight * s;
  }
  std::lock_guard<std::mutex> lk(previewMutex_);
  in.previewBitmap = previewPicture_;
  return in;
}

// Publishes the preview bitmap as a new picture. It locks previewMutex_ itself, so a caller must
// have let go of it: the mutex cannot be taken twice by one thread.
void KaraokeScreen::previewChanged() {
  std::lock_guard<std::mutex> lk(previewMutex_);
  auto pic = std::make_shared<plat::media::Picture>(kPreviewWidth, kPreviewShownHeight);
  for (int y = 0; y < pic->height; ++y) {
    const uint32_t* src = previewBitmap_.row(y);
    uint32_t* dst = pic->row(y);
    for (int x = 0; x < pic->width; ++x) dst[x] = src[x] & kPixelColourBits;
  }
  previewPicture_ = std::move(pic);
}

void KaraokeScreen::drawPreviewCaption(std::u16string_view caption, std::u16string_view fileName) {
  {
    std::lock_guard<std::mutex> lk(previewMutex_);
    plat::Surface& p = previewBitmap_;
    // Clears only the inside, so the yellow border painted at the start remains.
    fillRaw(p, QRect(3, 3, 384, 214), kOpaqueBlack);
    const plat::FontStyle font = previewCaptionFont();
    const uint32_t bottom = plat::kTextSingleLine | plat::kTextCenter | plat::kTextBottom;
    const uint32_t top = plat::kTextSingleLine | plat::kTextCenter | plat::kTextTop |
                         plat::kTextEndEllipsis;
    // Each text is drawn twice: first the shadow, one pixel to the right and down, then the yellow
    // letters over it.
    p.drawText(QRect(QPoint(4, 4), QPoint(386, 215)), caption, font, kCaptionShadow, bottom);
    p.drawText(QRect(QPoint(3, 3), QPoint(385, 214)), caption, font, kYellow, bottom);
    p.drawText(QRect(QPoint(4, 4), QPoint(386, 215)), fileName, font, kCaptionShadow, top);
    p.drawText(QRect(QPoint(3, 3), QPoint(385, 214)), fileName, font, kYellow, top);
  }
  previewChanged();
}

// --- overlays ---

bool KaraokeScreen::syncIconDue() {
  const int32_t tv = videoRouting().tvSlot.load();
  if (tv < 0) return false;
  // Either direction counts: 100 ms ahead or behind is still tolerated, 101 ms brings the icon.
  return std::abs(ports_.videoDriftMs(tv)) > kDriftLimitMs;
}

void KaraokeScreen::drawSyncIcon() {
  if (!syncIconLoaded_) {
    // Set before the attempt, so a picture that cannot be found is not searched for in every
    // frame.
    syncIconLoaded_ = true;
    const std::string program = ports_.programFolder();
    auto assets = program.empty() ? std::nullopt : plat::findFileNoCase(program, "assets");
    auto file = assets ? plat::findFileNoCase(*assets, kSyncIconFile) : std::nullopt;
    if (file)
      if (ZelImage* img = loadImageFile(*file, nullptr)) {
        syncIcon_ = plat::Surface(img->image());
        FreeImage(img);
      }
  }
  if (!syncIcon_) return;
  const int s = scale_.load();
  BetterStretchBlt(&layer_, 0, 0, kSyncIconUnits * s, kSyncIconUnits * s, &*syncIcon_, 0, 0,
                   syncIcon_->width(), syncIcon_->height());
}

// Clears the overlays' rows between header and footer, 27 to 243: at scale 2 that is 432 rows from
// row 54. In mode 1 only the strips beside the lyrics are cleared, up to column 90 and from 390,
// or 96 and 396 when the picture is shifted.
void KaraokeScreen::clearMiddleBand() {
  const int s = scale_.load();
  const int top = kHeaderRows * s, rows = (kFooterTop - kHeaderRows) * s;
  if (mode_.load() == 1) {
    const int m = pictureOptions().shiftForPictures ? kCdgShift : 0;
    clearRect(layer_, QRect(0, top, (kCdgAreaLeft + m) * s, rows));
    clearRect(layer_, QRect((kCdgAreaRight + m) * s, top, 90 * s, rows));
  } else {
    clearRect(layer_, QRect(0, top, kScreenGridWidth * s, rows));
    // The whole width was cleared, so the CD+G picture may not rely on anything it drew there
    // before.
    cdgPicture_->invalidate();
    screenSignals().screenDirty.addOwn(1);
  }
}

// Brings the overlays in the layer up to date with as little drawing as will do. A full pass
// returns 2, a redraw of the middle band 1; otherwise the result is the sum of what the elements
// reported, 0 when nothing changed. The test pattern returns 1 untouched.
int32_t KaraokeScreen::composeOverlays(bool full) {
  VideoSettings* vs = ports_.videoSettings();
  if (layer_.isNull()) return 0;
  if (vs && ald(vs->showTestPattern) != 0) return 1;
  const int32_t m = mode_.load();
  if (vs && m == 1 && ald(vs->noOverlayOnKaraoke) != 0) return 0;
  if (vs && m == 2 && ald(vs->noOverlayOnVideo) != 0) return 0;
  // The overlays of another mode may stand anywhere in the layer, so a change of mode clears all
  // of it.
  if (m != composedMode_) full = true;
  composedMode_ = m;

  const bool due = syncIconDue();
  const OverlayFrame f = overlayFrame();
  ScreenElements& e = elements();
  // Taken once, so the album element gets the same length when it is asked and when it draws.
  const size_t listText = e.shownListTextLength();
  // Later elements are painted over earlier ones, so this order decides what lies on top.
  auto drawAll = [&] {
    captions_.draw(f, 2);
    if (due) drawSyncIcon();
    e.drawUpcomingSingers(f, 2);
    album_.draw(f, 2, listText);
    e.drawQrCode(f, 2);
    countdown_.draw(f, 2);
  };

  if (full) {
    clearRect(layer_, layer_.rect());
    layerChangedAll();
    cdgPicture_->invalidate();
    syncIconShown_ = due;
    drawAll();
    screenSignals().screenDirty.storeOwn(1);
    // The lyrics were cleared with the rest: they come back in this same frame, not only when
    // the disc next draws something.
    if (m == 1) drawCdg(true);
    layerChanged_ = true;
    return 2;
  }

  bool changed = due != syncIconShown_;
  if (!changed) {
    // Argument 0 only asks. An answer other than 0 means that an element needs more than a change
    // in its own place, and then the band is drawn anew for all of them.
    const int32_t checks[] = {e.drawUpcomingSingers(f, 0), album_.draw(f, 0, listText),
                              e.drawQrCode(f, 0), countdown_.draw(f, 0), captions_.draw(f, 0)};
    changed = std::any_of(std::begin(checks), std::end(checks), [](int32_t v) { return v != 0; });
    if (!changed) {
      // No element asked for a new arrangement, so each one updates its own part without clearing
      // the band.
      int32_t r = captions_.draw(f, 1);
      r += e.drawUpcomingSingers(f, 1);
      r += album_.draw(f, 1, listText);
      const int32_t counted = countdown_.draw(f, 1);
      r += e.drawQrCode(f, 1);
      // The countdown's ticks change only its own corner.
      if (r != 0) layerChangedAll();
      else if (counted != 0) layerChangedIn(countdown_.drawnArea());
      if (r != 0 || counted != 0) layerChanged_ = true;
      return r + counted;
    }
  }
  // Remembered now, or the icon's change would cause this redraw again in the next frame.
  syncIconShown_ = due;
  clearMiddleBand();
  drawAll();
  layerChanged_ = true;
  layerChangedAll();
  return 1;
}

}  // namespace zel
