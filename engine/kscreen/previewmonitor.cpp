/*
 * Runs the preview of one cued line, one pass() at a time: it takes a requested line, lets go of a
 * line that stops qualifying, decodes its graphics up to what has been played and draws them into
 * the screen's shared preview bitmap. When the preview and TV windows differ, the picture is also
 * copied to a private surface and presented. Requests arrive through the atomic pendingLine_. The
 * miss count, decodedLine_ and the decoder carry over between passes without a lock, so stop() and
 * forgetLine() must not overlap a pass.
 */
#include "engine/kscreen/previewmonitor.h"

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/kscreen/screenrules.h"
#include "engine/kscreen/screensurface.h"
#include "engine/media/videorouting.h"
#include "engine/zel_messages.h"

namespace zel {

namespace {

constexpr int32_t kLineStarted = 2;
constexpr int32_t kChangedPassMs = 25, kQuietPassMs = 50, kIdlePassMs = 250;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

bool previewable(const LineRecord* l) {
  return ald(l->cdgPackets) > 0 && ald(l->state) == kLineStarted && ald(l->cue) == 1;
}

}  // namespace

// Null is a real request (show no line), so "no request" needs an address of its own that no line
// can have.
LineRecord* PreviewMonitor::nothingPending() {
  static LineRecord* marker = new LineRecord{};  // only its address is used
  return marker;
}

PreviewMonitor::PreviewMonitor(KaraokeScreen& screen, ScreenPorts& ports)
    : screen_(screen),
      ports_(ports),
      pendingLine_(nothingPending()),
      decoder_(std::make_unique<CdgDecoder>(CdgDecoder::Kind::Preview)),
      picture_(std::make_unique<CdgPicture>()),
      shown_(KaraokeScreen::kPreviewWidth, KaraokeScreen::kPreviewShownHeight) {}

void PreviewMonitor::forgetLine(const LineRecord* line) {
  if (!line) return;
  LineRecord* l = const_cast<LineRecord*>(line);
  if (line_.compare_exchange_strong(l, nullptr)) screen_.setPreviewLineShown(false);
  // A failed exchange overwrites l with the value it found, so it is set again before the second
  // one.
  l = const_cast<LineRecord*>(line);
  pendingLine_.compare_exchange_strong(l, nullptr);
  if (decodedLine_ == line) decodedLine_ = nullptr;
}

void PreviewMonitor::stop() {
  line_.store(nullptr);
  screen_.setPreviewLineShown(false);
  decodedLine_ = nullptr;
  cdgPacket_.store(-1);
}

int32_t PreviewMonitor::pass() {
  VideoSettings* vs = ports_.videoSettings();
  if (!vs || !ports_.layout()) return -1;
  const VideoRouting& r = videoRouting();
  const ZelWindow tv = r.tvWindow.load(), preview = r.previewWindow.load();

  // A new line, or none; a line waits while a video has the preview.
  LineRecord* pending = pendingLine_.load();
  // The exchange succeeds only if the request is still the one just read; a newer one stored in
  // between stays for the next pass. A null request does not wait for the preview slot.
  if (pending != nothingPending() && (r.previewSlot.load() < 0 || pending == nullptr) &&
      pendingLine_.compare_exchange_strong(pending, nothingPending())) {
    line_.store(pending);
    screen_.setPreviewLineShown(pending != nullptr);
    misses_ = 0;
    if (pending) {
      ports_.post(ZM_PREVIEW_STATE, tv != preview ? 2 : 0, 0);
      {
        std::lock_guard<std::mutex> lk(screen_.previewMutex());
        fillRaw(screen_.previewBitmap(), QRect(3, 3, 384, 214), kOpaqueBlack);
      }
      screen_.previewChanged();
    }
  }
  LineRecord* line = line_.load();
  if (line) {
    if (previewable(line)) {
      // A single good pass clears the count, so a line is let go after four misses in a row, not
      // four in total.
      misses_ = 0;
    } else if (++misses_ >= kMissesBeforeLetGo) {
      line_.store(nullptr);
      screen_.setPreviewLineShown(false);
      misses_ = 0;
      line = nullptr;
      ports_.post(ZM_PREVIEW_STATE, 0, 0);
    }
  }

  int32_t target = 0;
  bool changed = false;
  if (line != decodedLine_) {
    // The pass that switches lines decodes with target 0; the played position counts from the next
    // pass on.
    decoder_->restart(line);
    decodedLine_ = line;
    changed = true;
  } else if (line && ald(line->cdgPackets) > 0) {
    if (LineSlot* slot = ald(line->slot)) target = cdgTargetPacket(slot->played.load(), screen_.syncOffset());
  }
  changed |= decoder_->decodeTo(line, target);
  cdgPacket_.store(line && ald(line->cdgPackets) > 0 ? ald(line->karaokePosition) : -1);

  if (line && ald(vs->showTestPattern) == 0) {
    bool drawn;
    {
      // The lock covers drawing and copying; presenting shown_ comes after it is released.
      std::lock_guard<std::mutex> lk(screen_.previewMutex());
      drawn = picture_->drawPreview(*decoder_, viewOf(screen_.previewBitmap()));
      if (ald(line->cdgPackets) > 0 && preview != tv) {
        const plat::Surface& bitmap = screen_.previewBitmap();
        for (int y = 0; y < shown_.height(); ++y) {
          const uint32_t* in = bitmap.row(y);
          uint32_t* out = shown_.row(y);
          for (int x = 0; x < shown_.width(); ++x) out[x] = kOpaqueBlack | (in[x] & kPixelColourBits);
        }
      }
    }
    if (drawn) screen_.previewChanged();
    changed |= drawn;
  }
  if (line && ald(line->cdgPackets) > 0 && preview != tv && preview != 0) ports_.present(preview, shown_, shown_.rect());

  LineSlot* slot = line ? ald(line->slot) : nullptr;
  if (slot && slot->playing.load() != 0 && preview != tv) return changed ? kChangedPassMs : kQuietPassMs;
  return kIdlePassMs;
}

}  // namespace zel
