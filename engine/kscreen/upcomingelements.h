#pragma once
// The upcoming singers, the QR code and the collage as the karaoke screen's elements, and their
// registration with the screen and with the singers store (which asks for polaroids).
#include <memory>

#include "engine/kscreen/qrcode.h"
#include "engine/kscreen/screenelements.h"
#include "engine/kscreen/upcoming.h"

namespace zel {

class UpcomingElements : public ScreenElements {
 public:
  UpcomingElements(UpcomingSingers& singers, QrCode& qr) : singers_(singers), qr_(qr) {}
  void refreshPictures(const OverlayFrame& f) override { singers_.refreshPictures(f); }
  int32_t drawUpcomingSingers(const OverlayFrame& f, int32_t arg) override { return singers_.draw(f, arg); }
  int32_t drawQrCode(const OverlayFrame& f, int32_t arg) override { return qr_.draw(f, arg); }
  bool qrCodeShown(const OverlayFrame& f) override { return qr_.shownOn(f); }
  bool firstSingerNamed() override { return singers_.firstSingerNamed(); }
  size_t shownListTextLength() override { return singers_.shownListTextLength(); }
  bool drawCollage(plat::Surface& frame, int maxSingers) override;

 private:
  UpcomingSingers& singers_;
  QrCode& qr_;
};

// The engine's one set of upcoming singers.
UpcomingSingers& upcomingSingers();

// Registers the elements with the karaoke screen and MakePolaroid with the singers store.
void installUpcomingElements();

}  // namespace zel
