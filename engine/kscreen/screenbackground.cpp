// What stands behind the karaoke picture: the background chosen, and its frame made.
#include <string>

#include "engine/core/atomics.h"
#include "engine/kscreen/karaokescreen.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "engine/media/screensignals.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// The darkest grey that differs from 0, the value a frame's empty area is filled with.
constexpr uint32_t kVisibleBlack = 0x010101;

// substr stops at the end of s, so a text shorter than the prefix compares unequal instead of
// failing.
bool startsWith(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// Takes at most one reason to reload per call, in order: changed crop or fill settings, then a
// pending background, then a fresh collage. A reload for settings returns early and leaves the
// pending one for the next call.
void KaraokeScreen::selectBackground(int32_t karaoke) {
  KScreenLayout* l = ports_.layout();
  if (!l) return;
  // While the background slot is busy, changed crop settings are not marked as used, so they are
  // still noticed once it is free.
  const bool slotFree = ports_.playerState(kZelBackgroundSlot) == 0;
  const int32_t cropProfile = ald(l->cropProfilePicture), fill = ald(l->fillColour),
                cropBackground = ald(l->cropBackground);
  if (slotFree && (cropProfile != usedCropProfile_ || fill != usedFillColour_)) {
    usedCropProfile_ = cropProfile;
    usedFillColour_ = fill;
    loadBackground(currentBackground_);
    return;
  }
  if (slotFree && cropBackground != usedCropBackground_) {
    usedCropBackground_ = cropBackground;
    usedFillColour_ = fill;
    loadBackground(currentBackground_);
    return;
  }
  const std::u16string pending = pendingBackground();
  const bool colourChanged = fill != usedFillColour_;
  if ((!pending.empty() && pending != currentBackground_) || colourChanged) {
    usedFillColour_ = fill;
    // A new fill colour alone (a video or camera background plays) needs no new frame: the
    // background shown now stays.
    if (!pending.empty()) {
      // Loading comes before clearing because loadBackground looks at the pending text to choose
      // the crop setting. It is cleared only if unchanged, so a background requested during the
      // load is kept.
      loadBackground(pending);
      std::lock_guard<std::mutex> lk(backgroundMutex_);
      if (pendingBackground_ == pending) pendingBackground_.clear();
    }
    return;
  }
  // A new collage once the lyrics have ended.
  if (karaoke == 0 && fadeDirection_ != 0 && startsWith(currentBackground_, u"@1"))
    loadBackground(currentBackground_);
}

// Drops the old frame and builds a new one for the given text. currentBackground_ is replaced only
// at the end or when there is no background, so a collage that cannot be drawn leaves the earlier
// choice in place.
void KaraokeScreen::loadBackground(const std::u16string& specIn) {
  VideoSettings* vs = ports_.videoSettings();
  KScreenLayout* l = ports_.layout();
  if (!vs || !l) return;
  const std::u16string chosen = specIn;  // may be currentBackground_ itself
  const int s = scale_.load();
  const int w = kScreenGridWidth * s, h = kScreenGridHeight * s;
  background_.reset();
  ++backgroundVersion_;
  const BackgroundSpec what = readBackgroundSpec(chosen, ports_.dataFolder());
  ScreenSignals& sig = screenSignals();
  // Raises the three counters that announce the change, once the new state is complete.
  auto finish = [&sig] {
    sig.decoderReset.fetch_add(1);
    sig.screenDirty.fetch_add(1);
    sig.screenRebuild.fetch_add(1);
  };
  if (what.kind == BackgroundKind::None) {
    currentBackground_.clear();
    finish();
    return;
  }
  // The frame is taller than the visible grid by the margin rows, also multiplied by the scale.
  background_.emplace(w, h + kScreenMarginRows * s);
  plat::Surface& frame = *background_;
  fillRaw(frame, frame.rect(), 0);
  // The earlier video is closed before the switch may open another in the background slot.
  if (backgroundVideoOn_) {
    ports_.closeBackgroundSlot();
    backgroundVideoOn_ = false;
  }
  const uint32_t fill = kOpaque | plat::rgbFromColorRef(static_cast<uint32_t>(ald(l->fillColour)));
  switch (what.kind) {
    case BackgroundKind::Collage:
      // No saved singer: the frame stays empty, and what was shown is still the background.
      if (!elements().drawCollage(frame, kCollageSingers)) return;
      break;
    case BackgroundKind::Camera:
    case BackgroundKind::Video: {
      const ZelWindow window = karaokeWindow_.load();
      // A nonzero result means the slot was opened; the flag makes the next load that builds a
      // frame close it again. If opening fails, the choice still becomes the current background,
      // with an empty frame.
      if (ports_.openBackgroundSlot(window, plat::utf8ToUtf16(what.source)) != 0)
        backgroundVideoOn_ = true;
      break;
    }
    case BackgroundKind::Colour:
      fillRaw(frame, frame.rect(), fill);
      break;
    case BackgroundKind::Picture: {
      // The fill shows wherever the picture does not reach. If the picture cannot be loaded, the
      // frame stays in this plain colour and still counts as loaded.
      fillRaw(frame, frame.rect(), fill);
      // A singer's profile picture being taken has its own crop setting.
      const std::u16string pending = pendingBackground();
      const bool profile = !pending.empty() && pending[0] == u'/';
      const bool crop = ald(profile ? l->cropProfilePicture : l->cropBackground) != 0;
      if (ZelImage* img = loadImageFile(what.source, nullptr)) {
        // Placed within w x h, the grid without the margin rows.
        const PicturePlacement p = placeBackgroundPicture(img->width(), img->height(), w, h, crop);
        BetterStretchBlt(&frame, p.target.x(), p.target.y(), p.target.width(), p.target.height(),
                         img, p.source.x(), p.source.y(), p.source.width(), p.source.height());
        FreeImage(img);
      }
      // Black stays black, never the empty area's colour.
      for (int y = 0; y < frame.height(); ++y) {
        // Runs over the whole frame after the stretch, so a black fill colour is raised to
        // 0x010101 as well as black in the picture.
        uint32_t* row = frame.row(y);
        for (int x = 0; x < frame.width(); ++x)
          if ((row[x] & kPixelColourBits) == 0) row[x] = kOpaque | kVisibleBlack;
      }
      break;
    }
    case BackgroundKind::None:
      break;
  }
  currentBackground_ = chosen;
  finish();
}

}  // namespace zel
