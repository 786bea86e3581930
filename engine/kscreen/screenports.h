#pragma once
// Everything the karaoke screen's frame logic reaches outside itself: the clock, the windows it
// shows its pictures in, the message window, the media player slots, the program's records and
// the stores. The screen threads use the platform's; tests give fakes, so frames run without
// windows, players or a clock that moves by itself.
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/media/mediaplayer.h"
#include "engine/zel_kscreen.h"
#include "engine/zel_media.h"
#include "platform/gfx/surface.h"

namespace zel {

class ScreenPorts {
 public:
  virtual ~ScreenPorts() = default;

  // --- clock ---
  virtual int64_t nowMs() = 0;

  // --- windows ---
  // The client size a window reported last (empty when unknown) and whether it is shown.
  virtual QSize clientSize(ZelWindow window) = 0;
  virtual bool isVisible(ZelWindow window) = 0;
  // Hands a finished picture to the window, which shows the newest one. `changed` is the part of
  // it that differs from the picture handed to that window before (the whole frame when not
  // known).
  virtual void present(ZelWindow window, const plat::Surface& frame, const QRect& changed) = 0;
  virtual int monitorCount() = 0;

  // --- the program's message window ---
  virtual void post(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;

  // --- media player slots ---
  virtual int32_t playerState(int32_t slot) = 0;  // GetPlayerState: 0 empty, 3 playing, ...
  virtual void setVideoWindow(int32_t slot, ZelWindow window) = 0;  // SetSlotVideoWindow
  virtual void startBackgroundVideo() = 0;
  virtual void stopBackgroundVideo() = 0;
  virtual void applyVideoFades(int32_t direction, const VideoScreenInputs& in) = 0;
  virtual void copyVideoFrameToPreview(int32_t slot, bool previewLineSet) = 0;
  virtual void drawPreviewCaption(int32_t slot) = 0;
  // Slot 25 on `window` with a camera address or a video file: 0 failed, else the slot's kind.
  virtual int32_t openBackgroundSlot(ZelWindow window, const std::u16string& source) = 0;
  virtual void closeBackgroundSlot() = 0;
  // How far (ms) the slot's sound is from its picture; 0 unless it plays.
  virtual int32_t videoDriftMs(int32_t slot) = 0;

  // --- records and stores ---
  virtual KScreenLayout* layout() = 0;         // the program's live layout, null before the first
  virtual VideoSettings* videoSettings() = 0;  // the program's video settings, null before known
  // Applies a layout handed over by zelSaveLayout or zelLoadLayout; true when one was applied.
  virtual bool applyPendingLayout() = 0;
  virtual void storeVideoSettings(const VideoSettings& settings) = 0;
  // The saved singer's profile picture (full path), empty when there is none.
  virtual std::u16string singerPicture(std::u16string_view singer) = 0;
  virtual std::string dataFolder() = 0;
  virtual std::string programFolder() = 0;
};

// The platform's: steady clock, the surface hand-over, the engine's message window, the player
// slots, the layouts and the settings store.
class PlatformScreenPorts : public ScreenPorts {
 public:
  int64_t nowMs() override;
  QSize clientSize(ZelWindow window) override;
  bool isVisible(ZelWindow window) override;
  void present(ZelWindow window, const plat::Surface& frame, const QRect& changed) override;
  int monitorCount() override;
  void post(uint32_t msg, intptr_t wParam, intptr_t lParam) override;
  int32_t playerState(int32_t slot) override;
  void setVideoWindow(int32_t slot, ZelWindow window) override;
  void startBackgroundVideo() override;
  void stopBackgroundVideo() override;
  void applyVideoFades(int32_t direction, const VideoScreenInputs& in) override;
  void copyVideoFrameToPreview(int32_t slot, bool previewLineSet) override;
  void drawPreviewCaption(int32_t slot) override;
  int32_t openBackgroundSlot(ZelWindow window, const std::u16string& source) override;
  void closeBackgroundSlot() override;
  int32_t videoDriftMs(int32_t slot) override;
  KScreenLayout* layout() override;
  VideoSettings* videoSettings() override;
  bool applyPendingLayout() override;
  void storeVideoSettings(const VideoSettings& settings) override;
  std::u16string singerPicture(std::u16string_view singer) override;
  std::string dataFolder() override;
  std::string programFolder() override;
};

}  // namespace zel
