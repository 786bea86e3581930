#pragma once
// Who sings next: the three names and the list text the program hands over, and what the screen
// thread draws of them on the standby and karaoke screens (the outlined list, the next singers as
// square photos with their names or as tilted polaroids).
//
// The program's thread only writes the pending copies and the state; the screen thread takes them
// over, makes the pictures and draws. Both sides meet under one lock.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/kscreen/screenelements.h"
#include "platform/gfx/surface.h"

namespace zel {

class UpcomingSingers {
 public:
  static constexpr int kSingers = 3;
  static constexpr size_t kPendingNameUnits = 80;  // with the NUL
  static constexpr size_t kShownNameUnits = 40;    // with the NUL: 39 characters are shown
  static constexpr size_t kListTextUnits = 65536;  // with the NUL
  static constexpr int kPictureWidth = 219, kPictureHeight = 163, kPhotoHeight = 159;
  // The upcoming state.
  enum : int32_t { kNothing = 0, kNameChanged = 1, kRefreshChanged = 2, kRefreshAll = 3 };

  // --- the program's thread ---
  // zelSetUpcoming: -1 for an index out of range, else 0.
  int32_t setName(int32_t index, const char16_t* name);
  // zelSetUCChanged.
  int32_t setChanged(int32_t flag);
  // zelSetUCText.
  int32_t setText(const char16_t* text);

  // --- the screen thread ---
  // RefreshUpcomingPictures: the pictures of the names that changed (all with state 3).
  void refreshPictures(const OverlayFrame& f);
  // DrawUpcomingSingers: argument 0 only tells, 1 draws when changed, 2 draws.
  int32_t draw(const OverlayFrame& f, int32_t arg);
  bool firstSingerNamed() const;
  size_t shownListTextLength() const;

  // --- for tests ---
  int32_t state() const;
  std::u16string pendingName(int i) const;
  std::u16string shownName(int i) const;
  std::u16string pendingListText() const;
  std::u16string shownListText() const;
  int32_t listChangeCount() const;
  const plat::Surface& picture(int i) const { return entries_[static_cast<size_t>(i)].picture; }
  const plat::Surface& polaroid(int i) const { return entries_[static_cast<size_t>(i)].polaroid; }
  // How many entries' pictures were made since the start (each refresh of an entry counts one).
  int picturesMade() const { return picturesMade_; }

 private:
  struct Entry {
    plat::Surface picture;   // 219 x 163, the photo in the top 219 x 159
    plat::Surface polaroid;  // 174 x 196
  };
  struct Used {
    int32_t listLength = INT32_MIN, showList = INT32_MIN, listColour = INT32_MIN,
            listLeft = INT32_MIN, listTop = INT32_MIN, scale = INT32_MIN;
  };
  struct UsedPictures {
    int32_t listColour = INT32_MIN, style = INT32_MIN, scale = INT32_MIN, count = INT32_MIN;
  };
  struct ListFont {
    std::u16string face;
    int32_t size = INT32_MIN, bold = INT32_MIN, italic = INT32_MIN, scale = INT32_MIN;
    plat::FontStyle font;
  };

  void loadPictureStock(int scale);
  void refreshEntry(int i, const std::u16string& name);
  bool updateListFont(const KScreenLayout& l, int scale);
  void drawList(const OverlayFrame& f, const KScreenLayout& l);
  void drawSquares(const OverlayFrame& f, const KScreenLayout& l, int count);
  void drawPolaroids(const OverlayFrame& f, const KScreenLayout& l, int count);

  mutable std::mutex m_;
  // Guarded by m_.
  std::array<std::u16string, kSingers> pending_;
  int32_t state_ = kNothing;
  uint64_t nameChanges_ = 0;  // counts every pending name that changed
  std::u16string pendingText_;
  std::u16string shownText_;
  int32_t listChanges_ = 0;
  std::array<std::u16string, kSingers> shown_;

  // The screen thread's.
  std::array<Entry, kSingers> entries_;
  std::optional<plat::Surface> stock_;
  bool stockLoaded_ = false;
  int fontScale_ = 0;  // the scale the name font was made for; 0: not yet
  plat::FontStyle nameFont_;
  ListFont listFont_;
  Used used_;
  UsedPictures usedPictures_;
  int picturesMade_ = 0;
};

}  // namespace zel
