#pragma once
// The karaoke screen's elements that another part of the karaoke screen code draws: the upcoming
// singers with their pictures, the request QR code and the collage of the saved singers' pictures.
// The renderer asks them through this interface at the places its frame names; until that part
// registers its elements, the base class answers for them: nothing to draw, nothing changed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/zel_kscreen.h"
#include "platform/gfx/surface.h"

namespace zel {

class ScreenPorts;

// What an element draws into and with, for one frame of the screen thread.
struct OverlayFrame {
  plat::Surface& layer;        // LayerFrame: 480s x (270s + 4); 0 is transparent
  int scale;                   // s
  int32_t mode;                // 0 standby, 1 karaoke, 2 video
  const KScreenLayout* layout;  // the live layout, read field by field
  LineRecord* screenLine;      // the line on screen, or null
  ScreenPorts& ports;
  bool qrShown = false;        // the request QR code is on this screen (ScreenElements::qrCodeShown)
};

class ScreenElements {
 public:
  virtual ~ScreenElements() = default;
  // Once per frame before the overlays (the pictures of changed upcoming singers).
  virtual void refreshPictures(const OverlayFrame&) {}
  // The upcoming singers and the QR code, as the overlays ask every element: argument 0 only
  // tells whether something changed (non-zero), 1 draws what changed, 2 draws.
  virtual int32_t drawUpcomingSingers(const OverlayFrame&, int32_t /*arg*/) { return 0; }
  virtual int32_t drawQrCode(const OverlayFrame&, int32_t /*arg*/) { return 0; }
  // The QR code is on this frame's screen: its layout shows it and a code was made.
  virtual bool qrCodeShown(const OverlayFrame&) { return false; }
  // The first upcoming singer has a name (the CD+G area then moves right for the pictures).
  virtual bool firstSingerNamed() { return false; }
  // Characters of the upcoming-singers list text shown now (the album screen gives way to it).
  virtual size_t shownListTextLength() { return 0; }
  // The collage of at most `maxSingers` saved singers over the whole frame; false when there is
  // no saved singer (the frame is then left as it is).
  virtual bool drawCollage(plat::Surface& /*frame*/, int /*maxSingers*/) { return false; }
};

// The elements every screen uses; the base class until they are registered.
void setScreenElements(std::shared_ptr<ScreenElements> elements);
std::shared_ptr<ScreenElements> screenElements();

// The caption font of the preview picture (the preview captions and the polaroids' captions).
plat::FontStyle previewCaptionFont();

}  // namespace zel
