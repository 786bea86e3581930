#pragma once
// Karaoke screen layouts: the current layout file, named presets and the shipped default, and the
// hand-over of a new layout to the screen thread, which applies it between two frames.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/zel_kscreen.h"

namespace zel {

// Copies at most n characters of `src` into `dst` (nothing when they are the same buffer), then
// clears trailing blanks and NULs from position n - 1 backwards. Returns the length left.
size_t copyTrimmed(char16_t* dst, const char16_t* src, size_t n);

// The layout's background key with trailing blanks cut.
std::u16string layoutBackgroundKey(const KScreenLayout& layout);

// What a layout's background key asks the screen to show. Keys: "" nothing; "@1" a collage of
// the saved singers' pictures; "webcam:..." a live camera; an absolute path, or a name under the
// data folder's "Backgrounds" (stored with either separator, e.g. "custom\beach.jpg"; a name
// whose letter case differs from the file's is found too), a picture or a video file by its type.
// "COLOR" names no file: the picture that cannot load leaves the fill colour. A key ending
// "\COLOR" is the fill colour when its file exists, else nothing.
enum class BackgroundKind { None, Collage, Camera, Video, Picture, Colour };
struct BackgroundSpec {
  BackgroundKind kind = BackgroundKind::None;
  std::string source;  // the camera address, or the full path of the picture or video
};
BackgroundSpec readBackgroundSpec(std::u16string_view key, const std::string& dataFolder);

// The layout the program ships as assets/kscreenlayout.dat (a test checks that the file is this).
KScreenLayout defaultKScreenLayout();
// Its standby footer, which speaks of the request QR code: drawn only while the code is.
inline constexpr char16_t kScanPromise[] = u"Scan the code to request a song";

class KScreenLayouts {
 public:
  static constexpr size_t kMaxNameChars = 31;  // what fits the engine's 32-byte name buffer
  static constexpr std::string_view kDefaultsName = "Zel Program Defaults";
  static constexpr const char* kLayoutsFolder = "Layouts";
  static constexpr const char* kCurrentFile = "kscreen_current.dat";
  static constexpr const char* kAssetsFolder = "assets";
  static constexpr const char* kDefaultFile = "kscreenlayout.dat";
  // 1 + 2 + ... + 99 ms: how long a save waits for the screen thread to take its record.
  static constexpr std::chrono::milliseconds kHandOverWait{4950};

  static KScreenLayouts& global();

  // A preset name: at most 31 of A-Z a-z 0-9, space and _ - ( ) & [ ]. The empty name is valid.
  static bool validName(std::string_view name);
  // A name no preset may be saved or deleted under: the current layout's own file
  // ("kscreen_current", in any letter case) and the built-in defaults.
  static bool reservedName(std::string_view name);

  // The exports (see zel_kscreen.h).
  int32_t load(char* name, KScreenLayout* out);
  int32_t save(const char* name, KScreenLayout* record);
  int32_t remove(const char* name);
  // The developer tool's: `record` copied into the screen's record (between two frames) and its
  // background asked for, no file written. -1 before any layout was loaded.
  int32_t tryOut(const KScreenLayout& record);

  // The record the screen draws from: the first one ever loaded into; null before that.
  KScreenLayout* live() const { return live_.load(std::memory_order_acquire); }

  // The screen thread: attach when it starts, call applyPending() once per frame (also while it
  // still waits for the layout), detach before it ends. While none is attached, saves and loads
  // apply on the caller's thread. applyPending() returns true when it applied something.
  void attachScreenThread();
  void detachScreenThread();
  bool applyPending();

  // The folder of the layout files, made when missing; empty before the engine's start.
  std::string layoutsFolder() const;
  // The shipped default layout file, when the program folder has one.
  std::optional<std::string> defaultFile() const;

  void setHandOverWaitForTesting(std::chrono::milliseconds wait) { wait_ = wait; }
  void resetForTesting();

 private:
  using Work = std::function<int32_t()>;
  struct Request {
    Work work;
    bool taken = false;  // the screen thread is running it
    bool done = false;
    int32_t result = -1;
  };
  // Runs `work` on the screen thread between two frames when one is attached, else here.
  // -1 when the screen thread did not take it in time (it is then withdrawn and never runs).
  int32_t runBetweenFrames(Work work);
  int32_t runHere(const Work& work);
  // After a load: trim the captions (unless done), set the background and ask for a redraw.
  void finishLoad(KScreenLayout* live, bool trim = true);
  int32_t apply(const std::string& name, KScreenLayout* record);

  std::atomic<KScreenLayout*> live_{nullptr};
  std::mutex m_;
  std::condition_variable cv_;
  Request* pending_ = nullptr;  // guarded by m_
  bool attached_ = false;       // guarded by m_
  std::mutex applyMutex_;       // one apply at a time, whichever thread runs it
  std::chrono::milliseconds wait_ = kHandOverWait;
};

}  // namespace zel
