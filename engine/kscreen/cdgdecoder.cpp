/*
 * Replays CD+G packets into a screen of one colour index per byte, with the palette kept apart.
 * decodeTo walks the line's packets up to a target and interpret sends each to its handler. The
 * position lives in the line record while the picture lives in the decoder, so the two must be set
 * back together, as restart does. Handlers that write screen memory also raise the band versions,
 * which tell readers what to redraw.
 */
#include "engine/kscreen/cdgdecoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "engine/core/atomics.h"

namespace zel {

namespace {

constexpr uint8_t kTvGraphics = 9;
enum Instruction : uint8_t {
  kMemoryPreset = 1,
  kBorderPreset = 2,
  kTileNormal = 6,
  kScrollPreset = 20,
  kScrollCopy = 24,
  kDefineTransparent = 28,
  kLoadTableLow = 30,
  kLoadTableHigh = 31,
  kTileXor = 38,
};

constexpr int kTileWidth = 6;
constexpr int kTileHeight = 12;
constexpr int kTileColumns = 50;
constexpr int kTileRows = 18;
constexpr int kDataOffset = 4;
constexpr int32_t kStartedState = 2;

// The channel's low two bits come from the first byte and its high two from the second: 0x10 and
// 0x20 give 1 + 2 * 4 = 9.
inline int tileChannel(const uint8_t* d) {
  return ((d[0] >> 4) & 3) | (((d[1] >> 4) & 3) << 2);
}

inline bool isTvGraphics(const uint8_t* p) { return (p[0] & 0x3F) == kTvGraphics; }

// For each 6-bit tile row, a byte mask of its pixels (leftmost pixel in the lowest byte): a row
// is then drawn with a few word operations instead of six branches.
struct RowMasks {
  uint64_t mask[64];
  constexpr RowMasks() : mask() {
    // The highest of the six bits is the leftmost pixel: 100001 in binary selects bytes 0 and 5,
    // giving 0x0000FF00000000FF.
    for (int bits = 0; bits < 64; ++bits)
      for (int x = 0; x < 6; ++x)
        if (bits >> (5 - x) & 1) mask[bits] |= uint64_t{0xFF} << (8 * x);
  }
};
constexpr RowMasks kRowMasks;
// Multiplying a colour index by this repeats it in every byte: 5 becomes 0x0505050505050505.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Tiles start at any multiple of six, so memcpy is used for the unaligned access. Exactly six
// bytes are moved; a full eight-byte store would overwrite the next tile.
inline uint64_t load6(const uint8_t* p) {
  uint32_t lo;
  uint16_t hi;
  std::memcpy(&lo, p, 4);
  std::memcpy(&hi, p + 4, 2);
  return lo | uint64_t{hi} << 32;
}
inline void store6(uint8_t* p, uint64_t v) {
  uint32_t lo = static_cast<uint32_t>(v);
  uint16_t hi = static_cast<uint16_t>(v >> 32);
  std::memcpy(p, &lo, 4);
  std::memcpy(p + 4, &hi, 2);
}

}  // namespace

// Each channel becomes 65 % of itself plus 35 % of the average. Full red (a = 0x3C, b = 0) has an
// average of 80, so red is (65 * 240 + 2800) / 100 = 184 and the others are 28: 0xB81C1C. Black is
// lifted to 0x010101.
uint32_t convertCdgColour(uint8_t a, uint8_t b) {
  int r = ((a & 0x3C) >> 2) * 16;
  int g = (((a & 3) << 2) | ((b & 0x30) >> 4)) * 16;
  int bl = (b & 15) * 16;
  int m = (r + g + bl) / 3 * 35;
  auto fade = [m](int c) { return std::max(1, (65 * c + m) / 100); };
  return static_cast<uint32_t>(fade(r) << 16 | fade(g) << 8 | fade(bl));
}

CdgDecoder::CdgDecoder(Kind kind) : kind_(kind) {
  static std::atomic<uint64_t> lastId{0};
  // The counter is atomic, so decoders created on different threads still get different ids,
  // starting at 1.
  id_ = lastId.fetch_add(1) + 1;
  reset();
}

void CdgDecoder::reset() {
  memory_.fill(0);
  // Versions are raised and never set back to 0, otherwise a reader could meet an old count again
  // and keep a stale band.
  touchAllBands();
  palette_.fill(kResetColour);
  saved_.fill(kResetColour);
  raw_.fill(0);
  flags_ = 0;
  preset_ = 0;
  firstPreset_ = -1;
  border_ = 0;
  transparent_ = kNoTransparentColour;
  hOffset_ = 0;
  vOffset_ = 0;
  changed_ = true;
}

void CdgDecoder::restart(LineRecord* line) {
  reset();
  if (line) ast(line->karaokePosition, 0);
}

bool CdgDecoder::decodeTo(LineRecord* line, int32_t target) {
  if (!line) return std::exchange(changed_, false);
  int32_t pos = ald(line->karaokePosition);
  if (pos < 0) pos = 0;
  // With the position at 500, a target of 492 decodes nothing and waits, while 480 clears the
  // screen and replays packets 0 to 479. The picture depends on all packets before it, so it
  // cannot be wound back.
  if (target < pos - kJumpBackTolerance) {
    reset();
    pos = 0;
  }
  // One snapshot of the stream per call: the pointer and the count are read together once.
  const uint8_t* data = ald(line->cdgData);
  int32_t count = ald(line->cdgPackets);
  if (data && count > 0 && ald(line->state) == kStartedState && ald(line->audioOnly) == 0) {
    int32_t channel = ald(line->cdgChannel);
    // A target beyond the packets present stops at `count`; the position stays there and a later
    // call goes on from it.
    int32_t end = std::min(count, target);
    for (; pos < end; ++pos) {
      if (interpret(data + static_cast<size_t>(pos) * kCdgPacketBytes, channel)) changed_ = true;
    }
  }
  ast(line->karaokePosition, pos);
  // Reading the flag also clears it, so each change is reported once.
  return std::exchange(changed_, false);
}

bool CdgDecoder::interpret(const uint8_t* packet, int32_t selectedChannel) {
  if (!isTvGraphics(packet)) return false;
  uint8_t d[16];
  // Only the low six bits of a subcode byte carry graphics. The masking also keeps each tile row
  // below 64, the size of the mask table.
  for (int i = 0; i < 16; ++i) d[i] = packet[kDataOffset + i] & 0x3F;
  switch (packet[1] & 0x3F) {
    case kMemoryPreset:
      memoryPreset(d);
      return true;
    case kBorderPreset:
      border_ = d[0] & 15;
      return true;
    case kTileNormal:
      return tile(d, false, selectedChannel);
    case kTileXor:
      return tile(d, true, selectedChannel);
    case kScrollPreset:
      scroll(d, false);
      return true;
    case kScrollCopy:
      scroll(d, true);
      return true;
    case kDefineTransparent:
      if (kind_ == Kind::Screen) transparent_ = d[0] & 15;
      return true;
    case kLoadTableLow:
      loadTable(d, 0);
      return true;
    case kLoadTableHigh:
      loadTable(d, 8);
      return true;
    default:
      return false;
  }
}

void CdgDecoder::memoryPreset(const uint8_t* d) {
  // The repeat field is not looked at: discs repeat the packet, and every copy fills again.
  preset_ = d[0] & 15;
  // Keeps the first preset since the last reset; -1 means none has come yet.
  if (kind_ == Kind::Screen && firstPreset_ < 0) firstPreset_ = preset_;
  memory_.fill(static_cast<uint8_t>(preset_));
  touchAllBands();
}

bool CdgDecoder::tile(const uint8_t* d, bool xorMode, int32_t selectedChannel) {
  int channel = tileChannel(d);
  // Channel 0 is drawn whatever the selection; a tile of another unselected channel leaves picture
  // and versions alone.
  if (channel != 0 && channel != selectedChannel) return false;
  int row = d[2] & 31, column = d[3] & 63;
  // The fields can hold rows up to 31 and columns up to 63, beyond the 18 x 50 grid, so this check
  // keeps the writes inside memory_.
  if (row >= kTileRows || column >= kTileColumns) return true;
  const uint64_t colour0 = (d[0] & 15) * kEveryByte, colour1 = (d[1] & 15) * kEveryByte;
  static_assert(kTileRows == kMemoryBands && kTileRows * kTileHeight == kCdgHeight);
  ++bandVersions_[row];
  // Row 1, column 2 starts at 1 * 12 * 300 + 2 * 6 = 3612.
  uint8_t* p = memory_.data() + row * kTileHeight * kCdgWidth + column * kTileWidth;
  for (int y = 0; y < kTileHeight; ++y, p += kCdgWidth) {
    const uint64_t m = kRowMasks.mask[d[4 + y]];
    // Clear bits of the tile row take colour0 and set bits take colour1, six pixels at once.
    const uint64_t v = (colour0 & ~m) | (colour1 & m);
    // Screen memory only ever holds 4-bit values, so an XOR of two stays within 4 bits.
    store6(p, xorMode ? load6(p) ^ v : v);
  }
  return true;
}

void CdgDecoder::scroll(const uint8_t* d, bool copy) {
  uint8_t colour = d[0] & 15;
  int h = d[1], v = d[2];
  // The offsets are only stored for the reader and move no memory. Values outside a tile, above 5
  // across or 11 down, count as 0.
  hOffset_ = (h & 7) > 5 ? 0 : (h & 7);
  vOffset_ = (v & 15) > 11 ? 0 : (v & 15);
  touchAllBands();
  uint8_t* m = memory_.data();

  // Commands 1 and 2 move the picture by a whole tile; 0 and 3 leave it in place.
  int hCommand = (h >> 4) & 3;
  if (hCommand == 1 || hCommand == 2) {
    constexpr int kKeep = kCdgWidth - kTileWidth;
    for (int y = 0; y < kCdgHeight; ++y) {
      uint8_t* row = m + y * kCdgWidth;
      uint8_t edge[kTileWidth];
      if (hCommand == 1) {  // right: the left edge takes the former right edge
        // The edge must be saved before the move overwrites it. The two ranges overlap, hence
        // memmove.
        std::memcpy(edge, row + kKeep, kTileWidth);
        std::memmove(row + kTileWidth, row, kKeep);
        if (copy) std::memcpy(row, edge, kTileWidth);
        else std::memset(row, colour, kTileWidth);
      } else {  // left: the right edge takes the former left edge
        std::memcpy(edge, row, kTileWidth);
        std::memmove(row, row + kTileWidth, kKeep);
        if (copy) std::memcpy(row + kKeep, edge, kTileWidth);
        else std::memset(row + kKeep, colour, kTileWidth);
      }
    }
  }

  int vCommand = (v >> 4) & 3;
  if (vCommand == 1 || vCommand == 2) {
    constexpr size_t kBand = kTileHeight * kCdgWidth;
    constexpr size_t kKeep = (kCdgHeight - kTileHeight) * kCdgWidth;
    uint8_t edge[kBand];
    if (vCommand == 1) {  // down: the top rows take the former bottom rows
      std::memcpy(edge, m + kKeep, kBand);
      std::memmove(m + kBand, m, kKeep);
      if (copy) std::memcpy(m, edge, kBand);
      else std::memset(m, colour, kBand);
    } else {  // up: the bottom rows take the former top rows
      std::memcpy(edge, m, kBand);
      std::memmove(m, m + kBand, kKeep);
      if (copy) std::memcpy(m + kKeep, edge, kBand);
      else std::memset(m + kKeep, colour, kBand);
    }
  }
}

// `first` is 0 or 8, the half of the palette to fill. raw_ keeps the unfaded colour: a = 0x3C and
// b = 0x0F give 0xF0F.
void CdgDecoder::loadTable(const uint8_t* d, int first) {
  for (int i = 0; i < 8; ++i) {
    uint8_t a = d[2 * i], b = d[2 * i + 1];
    palette_[first + i] = convertCdgColour(a, b);
    raw_[first + i] = static_cast<uint16_t>(((a & 0x3C) >> 2) << 8 |
                                            (((a & 3) << 2) | ((b & 0x30) >> 4)) << 4 | (b & 15));
  }
  if (kind_ == Kind::Screen) qualityTest(first != 0);
}

void CdgDecoder::qualityTest(bool high) {
  // A disc's first table that gives the lyrics enough colours apart from the background is kept
  // as the "first good colour table" for the colour override.
  int32_t flag = high ? kHighTableGood : kLowTableGood;
  // A half that has passed is not tested again until the next reset.
  if (flags_ & flag) return;
  uint32_t background = palette_[preset_];
  int good = 0;
  // The high half is judged by entries 10 to 13 alone, so all four must differ from the
  // background; the low half needs any four of its eight.
  int from = high ? 10 : 0, to = high ? 14 : 8;
  for (int i = from; i < to; ++i)
    if (palette_[i] > 15 && palette_[i] != background) ++good;
  if (good > 3) flags_ |= flag;
  if ((flags_ & (kLowTableGood | kHighTableGood)) == (kLowTableGood | kHighTableGood) &&
      !(flags_ & kSavedPaletteFinal)) {
    // Copies the whole palette as it stands when the second half passes, whichever half that is.
    saved_ = palette_;
    flags_ = kLowTableGood | kHighTableGood | kSavedPaletteFinal;
  }
}

// Stopping at `stopAt` saves reading the whole stream when a caller needs just a threshold. Unlike
// in drawing, channel 0 tiles count only when `channel` is 0.
int32_t countChannelTiles(const uint8_t* packets, int32_t count, int32_t channel, int32_t stopAt) {
  int32_t n = 0;
  for (int32_t i = 0; i < count && n < stopAt; ++i) {
    const uint8_t* p = packets + static_cast<size_t>(i) * kCdgPacketBytes;
    uint8_t instruction = p[1] & 0x3F;
    if (!isTvGraphics(p) || (instruction != kTileNormal && instruction != kTileXor)) continue;
    uint8_t d[2] = {static_cast<uint8_t>(p[kDataOffset] & 0x3F),
                    static_cast<uint8_t>(p[kDataOffset + 1] & 0x3F)};
    if (tileChannel(d) == channel) ++n;
  }
  return n;
}

}  // namespace zel
