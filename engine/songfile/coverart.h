#pragma once
// A new cover picture for a song: a picture file made into a square JPEG of at most 800 x 800
// pixels and attached to the song slot's tags, to be written with the next save.
#include <QImage>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

constexpr int kMaxCoverSide = 800;
constexpr int kCoverJpegQuality = 85;

// The centred square of `picture` (its side the smaller of width and height), scaled down to
// at most kMaxCoverSide, and its JPEG bytes. False when the picture is empty or cannot be encoded.
bool makeCoverPicture(const QImage& picture, QImage* square, std::vector<uint8_t>* jpeg);

// Loads the picture file, makes the cover and attaches it to slot n in place of a cover attached
// before. Returns a picture of the new cover that the caller owns (free it with FreeImage), or
// null (bad or free slot, a file that is no picture); the slot is then unchanged.
ZelImage* addCoverArt(int32_t n, std::u16string_view picturePath);

// Lets go of a cover attached to slot n and not saved yet (the editor removed it or undid the
// change): true when there was one.
bool removeCoverArt(int32_t n);

// The cover slot n shows now: the one it was loaded with or the one its last save wrote; owned
// by the slot. Null for none, a free slot or n outside 1..63.
ZelImage* songCover(int32_t n);

}  // namespace zel
