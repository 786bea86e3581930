/*
 * Turns 24-byte CD+G packets into a compact stream: a four-byte packet count, then gap bytes and
 * 16-byte records. encode walks the packets once and passes each to Writer as either a gap or a
 * record. Writer holds back a running gap count, which goes out before the next record, when it
 * reaches its limit, and at the end. Each packet thus takes up exactly one step of the timeline,
 * even when its instruction is dropped.
 */
#include "engine/weblink/cdgstream.h"

#include <array>

namespace zel {

namespace {

constexpr int kPacketBytes = 24;
constexpr uint8_t kTvGraphics = 9;
constexpr int kNoColour = -1;
constexpr uint8_t kGapByte = 0x40;
constexpr int kMaxGap = 63;

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

  // A run is cut at 63 because the length shares its byte with 0x40: 100 empty packets become 0x7F
  // (63) and 0x65 (37).
  void gap() {
    if (++gap_ == kMaxGap) flushGap();
  }
  void record(uint8_t code, const std::array<uint8_t, 16>& data) {
    flushGap();
    room(16);
    uint8_t r[16];
    // Six-bit data leaves bit 6 free for the code, whose highest bit goes into byte 2. Code 6
    // (binary 0110) sets the bit in bytes 4 and 6.
    for (int i = 0; i < 16; ++i) r[i] = data[i] & 0x3F;
    r[2] |= static_cast<uint8_t>(((code >> 3) & 1) << 6);
    r[4] |= static_cast<uint8_t>(((code >> 2) & 1) << 6);
    r[6] |= static_cast<uint8_t>(((code >> 1) & 1) << 6);
    r[8] |= static_cast<uint8_t>((code & 1) << 6);
    out_.insert(out_.end(), r, r + 16);
  }
  void flushGap() {
    if (gap_ == 0) return;
    room(1);
    out_.push_back(static_cast<uint8_t>(kGapByte + gap_));
    gap_ = 0;
  }

 private:
  void room(size_t bytes) {
    if (out_.capacity() - out_.size() < CdgStreamEncoder::kMinRoom + bytes)
      out_.reserve(out_.capacity() + CdgStreamEncoder::kGrowBytes);
  }
  std::vector<uint8_t>& out_;
  int gap_ = 0;
};

}  // namespace

std::vector<uint8_t> CdgStreamEncoder::encode(const uint8_t* packets, size_t count,
                                              int32_t channel) {
  std::vector<uint8_t> out;
  if (count > kMaxPackets || (count > 0 && !packets)) return out;
  out.reserve(kGrowBytes);
  const uint32_t n = static_cast<uint32_t>(count);
  // 300 packets give 0, 0, 4, 44, since 4 * 64 + 44 = 300.
  for (int shift : {18, 12, 6, 0}) out.push_back(static_cast<uint8_t>((n >> shift) & 0x3F));

  Writer w(out);
  int lastMemory = kNoColour, lastBorder = kNoColour;
  std::array<uint8_t, 16> tables[2] = {};  // colours 0-7 and 8-15 as last written
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = packets + i * kPacketBytes;
    if ((p[0] & 0x3F) != kTvGraphics) {
      w.gap();
      continue;
    }
    std::array<uint8_t, 16> data;
    for (int k = 0; k < 16; ++k) data[k] = p[4 + k] & 0x3F;
    switch (p[1] & 0x3F) {
      case 1:
      case 2: {
        int& last = (p[1] & 0x3F) == 1 ? lastMemory : lastBorder;
        int colour = data[0] & 15;
        if (colour == last) {
          w.gap();
        } else {
          std::array<uint8_t, 16> rec{};
          rec[0] = static_cast<uint8_t>(colour);
          w.record((p[1] & 0x3F) == 1 ? kMemoryPreset : kBorderPreset, rec);
        }
        last = colour;
        break;
      }
      case 6:
      case 38: {
        // The channel is split over bits 4 and 5 of the first two data bytes: 0x15 and 0x20 give 1
        // + 4 * 2 = 9.
        int ch = ((data[0] >> 4) & 3) + 4 * ((data[1] >> 4) & 3);
        if (ch == 0 || ch == channel) {
          w.record((p[1] & 0x3F) == 6 ? kTile : kTileXor, data);
          // A tile of another channel leaves lastMemory alone, because it is not in the stream and
          // so changes nothing there.
          lastMemory = kNoColour;  // a tile drawn over the screen makes the next preset count
        } else {
          w.gap();
        }
        break;
      }
      case 20:
        w.record(kScrollPreset, data);
        break;
      case 24:
        w.record(kScrollCopy, data);
        break;
      case 30:
      case 31: {
        int half = (p[1] & 0x3F) == 30 ? 0 : 1;
        if (data == tables[half]) {
          w.gap();
        } else {
          tables[half] = data;
          w.record(half == 0 ? kLowColours : kHighColours, data);
        }
        break;
      }
      default:
        w.gap();
        break;
    }
  }
  // Without this, packets after the last record would be missing and the items would cover fewer
  // packets than the header counts.
  w.flushGap();
  return out;
}

}  // namespace zel
