#pragma once
// The singers' polaroids: a singer's photo in one of four paper frames with the name written
// under it, kept as "Profiles/Polaroids/<name>.bmp" (174 x 196), and the collage of the saved
// singers' polaroids over a coffee table that the standby screen may show behind everything.
//
// A name reaches a file path only through the singers store's one mapping (ProfileFiles::stem):
// a name it refuses (a guest's name from the queue may be anything) gets its polaroid in memory,
// from the stock photo, and no file is read or written for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/surface.h"

namespace zel {

constexpr int kPolaroidWidth = 174, kPolaroidHeight = 196;
constexpr int kCollageWidth = 1920, kCollageHeight = 1080;
// The lowest value of any byte of a polaroid: no pixel of one is ever 0 (transparent).
constexpr uint32_t kPolaroidLowestByte = 31;

// The program folder's assets the polaroids and the collage are drawn from.
std::optional<std::string> polaroidAsset(std::string_view name);

// MakePolaroid for the singers store: with `rebuild` an existing file is made again, else an
// existing file is left as it is. 0; -1 when the name names no file or the picture cannot be
// made or written.
int32_t MakePolaroid(const char16_t* name, int32_t rebuild);
int32_t makePolaroidFile(std::u16string_view name, bool rebuild);

// The polaroid picture of a name: its photo (or the stock photo) in a frame picked at random,
// with the name. Null only when not even the stock photo can be read.
std::optional<plat::Surface> makePolaroidPicture(std::u16string_view name);

// Tests measure the name with a metric of their own (the width in pixels of the text in the
// font); null gives the drawing code's.
using PolaroidTextWidth = std::function<int(std::u16string_view, const plat::FontStyle&)>;
void setPolaroidTextWidthForTesting(PolaroidTextWidth f);

// The caption fonts of the name: 14 points, and 11 when the name is too wide for 14.
plat::FontStyle polaroidNameFont(int points);

// --- the collage ---

struct CollageItem {
  int64_t time = 0;  // the singer's last update
  std::u16string name;
};

// Newest first; singers of the same time in an order drawn once at random; at most `count`.
std::vector<CollageItem> collageOrder(std::vector<CollageItem> items, size_t count);

// Where item j of c goes on the 1920 x 1080 picture: the polaroid's top-left, top-right and
// bottom-left corners. Takes the random values it needs (2 for the newest four, else 4).
struct CollagePlace {
  int x0, y0, x1, y1, x2, y2;
};
CollagePlace collagePlace(int j, int c);

// A polaroid faded for place j of c: the newer, the brighter.
void fadePolaroid(plat::Surface& polaroid, int j, int c);

// The collage of at most `maxSingers` saved singers with pictures over the coffee table, into the
// top-left width x height of `target`. False when there is no saved singer (nothing drawn).
bool drawPolaroidCollage(plat::Surface& target, int width, int height, int maxSingers);

}  // namespace zel
