#pragma once
// The QR code of the request app's address ("HTTP URL") that guests scan on the karaoke screen.
// The picture is made by the outside program `qrencode`, found beside the program, then on PATH,
// and run with an argument vector (never through a shell) into a file of a private temporary
// folder; it is waited for at most 5 s, then killed. The program's thread makes the picture when
// it stores a new address; the screen thread draws it, and makes it itself only for an address
// no one has tried yet.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/kscreen/screenelements.h"
#include "engine/zel_media.h"
#include "platform/gfx/surface.h"

namespace zel {

// The request app's address used when "HTTP URL" is empty: a value of the deployment. Empty in
// this build, which then makes no code.
inline constexpr char16_t kDefaultRequestAddress[] = u"";

class QrCode {
 public:
  static constexpr size_t kAddressUnits = 260;  // with the NUL
  static constexpr int kWaitMs = 5000;
  static constexpr uint32_t kDark = 0x040404;  // the dark modules; everything else takes the colour
  enum : int32_t { kPictureMade = 10 };          // the VideoPlayState that redraws the overlays

  // The arguments the generator is run with.
  static std::vector<std::string> generatorArguments(const std::string& file, const std::string& address);
  // The generator: beside the program, then on PATH; empty when there is none.
  std::string findGenerator(const std::string& programFolder) const;

  // zelAddQRCode on the program's thread, for the screen in mode `screenMode` with `layout`.
  int32_t add(int32_t arg, int32_t screenMode, const KScreenLayout* layout, const VideoSettings* vs,
              const std::string& programFolder);
  // The element on the screen thread: 0 only tells, 1 draws when changed, 2 draws.
  int32_t draw(const OverlayFrame& f, int32_t arg);
  // Whether the frame's screen shows a code: its layout shows it there and a picture was made.
  bool shownOn(const OverlayFrame& f) const;

  // The address "HTTP URL" holds now (or the default), at most 259 characters.
  static std::u16string currentAddress();

  // A copy of the picture made last (its address), or null with the reason there is none.
  std::optional<plat::Surface> picture(std::u16string* address, std::string* why) const;
  // How many times the generator was started.
  int runs() const;

  // Tests: the generator to run (empty: look for it) and the wait's bound.
  void setGeneratorForTesting(std::string path);
  void setWaitForTesting(int ms);
  void resetForTesting();

 private:
  // Makes the picture for the address when it is not the one made or tried last (`retry`: also
  // when it failed last). True when a new picture was made or the one there was dropped. Without
  // `wait` nothing is done while another thread makes one.
  bool makeFor(const std::u16string& address, bool retry, const std::string& programFolder, bool wait);
  bool runGenerator(const std::u16string& address, const std::string& programFolder,
                    plat::Surface* out, std::string* why);
  bool shows(int32_t mode, const KScreenLayout* l, const VideoSettings* vs) const;

  std::mutex makeMutex_;  // one generator at a time
  mutable std::mutex m_;
  // Guarded by m_.
  std::optional<plat::Surface> picture_;
  std::u16string address_;     // what picture_ encodes
  std::u16string tried_;       // the address tried last, made or not
  std::string why_ = "no code was made yet";
  int version_ = 0;            // counts the pictures made (and dropped)
  int runs_ = 0;
  std::string generator_;
  int waitMs_ = kWaitMs;

  // The screen thread's: what it drew last.
  int drawnVersion_ = -1;
  int32_t usedScale_ = 0, usedFlag_ = INT32_MIN, usedColour_ = INT32_MIN;
};

QrCode& qrCode();

// The black-on-white stretch: a target pixel takes the darkest of the source pixels it covers.
void stretchDarkest(plat::Surface& target, const QRect& to, const plat::Surface& source);

}  // namespace zel
