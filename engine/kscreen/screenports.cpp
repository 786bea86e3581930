/*
 * Connects the ScreenPorts interface to the real platform and engine, mostly by passing each call
 * straight on. The class keeps no state of its own: layouts, settings, player slots and windows
 * belong to the modules it calls. A few methods do more, turning error codes into the plain values
 * the interface promises or emptying the background slot before it is filled.
 */
#include "engine/kscreen/screenports.h"

#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/media/playerslots.h"
#include "engine/media/videorouting.h"
#include "engine/singers/singerpictures.h"
#include "platform/core/text.h"
#include "platform/gfx/handover.h"
#include "platform/gfx/monitors.h"

namespace zel {

int64_t PlatformScreenPorts::nowMs() {
  // The steady clock does not jump when the system time is set, but its zero point is arbitrary,
  // so only differences between two readings mean anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QSize PlatformScreenPorts::clientSize(ZelWindow window) { return plat::surfaceTargetSize(window); }

bool PlatformScreenPorts::isVisible(ZelWindow window) { return plat::surfaceTargetVisible(window); }

void PlatformScreenPorts::present(ZelWindow window, const plat::Surface& frame, const QRect& changed) {
  plat::presentSurface(window, frame, changed);
}

int PlatformScreenPorts::monitorCount() { return plat::monitorCount(); }

void PlatformScreenPorts::post(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  postMessage(msg, wParam, lParam);
}

int32_t PlatformScreenPorts::playerState(int32_t slot) {
  const int32_t s = GetPlayerState(slot);
  // Negative results are reported as 0, the state of an empty slot, so callers need not handle
  // errors.
  return s < 0 ? 0 : s;
}

void PlatformScreenPorts::setVideoWindow(int32_t slot, ZelWindow window) {
  SetSlotVideoWindow(slot, window);
}

void PlatformScreenPorts::startBackgroundVideo() { StartBackgroundVideo(); }

void PlatformScreenPorts::stopBackgroundVideo() { StopBackgroundVideo(); }

void PlatformScreenPorts::applyVideoFades(int32_t direction, const VideoScreenInputs& in) {
  ApplyVideoFades(direction, in);
}

void PlatformScreenPorts::copyVideoFrameToPreview(int32_t slot, bool previewLineSet) {
  CopyVideoFrameToPreview(slot, previewLineSet);
}

void PlatformScreenPorts::drawPreviewCaption(int32_t slot) { DrawPreviewCaption(slot); }

// Since the slot is emptied first, the earlier source is gone even when the new one fails to open.
int32_t PlatformScreenPorts::openBackgroundSlot(ZelWindow window, const std::u16string& source) {
  // A failed open leaves its closed player in the slot: the slot is emptied first.
  vidClose(kZelBackgroundSlot);
  return OpenPlayerSlot(kZelBackgroundSlot, window, source.c_str(), 0, nullptr, nullptr, nullptr, 0);
}

void PlatformScreenPorts::closeBackgroundSlot() { vidClose(kZelBackgroundSlot); }

int32_t PlatformScreenPorts::videoDriftMs(int32_t slot) { return SetPlayerRate(slot, 0); }

KScreenLayout* PlatformScreenPorts::layout() { return KScreenLayouts::global().live(); }

VideoSettings* PlatformScreenPorts::videoSettings() { return videoRouting().settings.load(); }

bool PlatformScreenPorts::applyPendingLayout() { return KScreenLayouts::global().applyPending(); }

void PlatformScreenPorts::storeVideoSettings(const VideoSettings& settings) {
  // The record is stored as its raw bytes, so the memory layout of VideoSettings is also the
  // stored format; reordering or resizing its fields changes what saved data means.
  SettingsStore::global().setRaw(u"Data", u"zelvst", &settings, sizeof settings);
}

std::u16string PlatformScreenPorts::singerPicture(std::u16string_view singer) {
  std::string path;
  // Any result other than 0 counts as no picture and gives an empty string. The path arrives as
  // UTF-8 and is converted for the UTF-16 callers.
  if (SingerPictures::getSingerPic(singer, &path) != 0) return {};
  return plat::utf8ToUtf16(path);
}

std::string PlatformScreenPorts::dataFolder() { return engine().dataFolder(); }

std::string PlatformScreenPorts::programFolder() { return engine().programFolder(); }

}  // namespace zel
