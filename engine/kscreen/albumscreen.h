#pragma once
// The album screen: while a plain audio song plays and the karaoke screen stands by, its cover,
// or its artist, album and title, on a compact disc.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/kscreen/screenelements.h"
#include "platform/gfx/surface.h"

namespace zel {

// An album as the screen keeps it: copies of everything, so that the line may free its cover or
// open the next song at any time.
struct ScreenAlbum {
  bool set = false;
  int32_t lineNumber = -1;
  const void* coverSource = nullptr;  // the line's cover it was copied from; compared, never read
  std::shared_ptr<const plat::Surface> cover;
  std::u16string artist, album, title;
  int32_t year = 0;
  std::u16string path;

  static ScreenAlbum fromBlock(const AlbumBlock& block);
  // The same song from the same line: what the line's block would hand over again.
  bool sameAs(const ScreenAlbum& o) const;
};

// The text the album screen shows without a cover: "artist\n[album] (year)\n\ntitle" as far as
// the parts are there, else `displayName`.
std::u16string albumScreenText(const ScreenAlbum& a, std::u16string_view displayName);

// The disc picture's colours: permutation p (1..6) of each pixel's channels; 0 keeps them.
uint32_t permuteChannels(uint32_t rgb, int p);

class AlbumScreen {
 public:
  static constexpr int kPictureWidth = 992, kPictureHeight = 864;
  enum : int32_t { kAlbumShown = 14, kAlbumCleared = 15 };

  // zelSetPlayingAlbum after the line's block was refreshed (the program's thread): `showing`
  // when the line qualifies for the album screen. Returns the VideoPlayState to set, or 0.
  int32_t handOver(const LineRecord& line, bool showing);
  // The line number of the album handed over, -1 for none.
  int32_t pendingLine() const;
  bool onScreen() const { return onScreen_.load(); }

  // The element (screen thread): 0 only tells, 1 draws when changed, 2 draws.
  int32_t draw(const OverlayFrame& f, int32_t arg, size_t listTextLength);

  // The disc drawn last, with its text or cover (for tests).
  const plat::Surface& picture() const { return working_; }
  int lastPermutation() const { return permutation_; }

 private:
  void loadDisc(const OverlayFrame& f);

  mutable std::mutex m_;
  ScreenAlbum pending_;  // guarded by m_
  ScreenAlbum shown_;    // the screen thread's
  plat::Surface working_;
  bool haveWorking_ = false;
  int permutation_ = -1;
  std::atomic<bool> onScreen_{false};
};

}  // namespace zel
