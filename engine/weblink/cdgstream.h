#pragma once
// The compact CD+G stream ("karaoke.dat") the request service uses to show the karaoke screen on
// guests' phones. It keeps the song's packet timeline (300 packets a second) but only the
// instructions that change the picture:
// - 4 bytes: the packet count in four 6-bit digits, most significant first;
// - then items: a gap byte 0x40 + k (k = 1..63 packets that carry nothing for the stream), or a
//   16-byte record for one packet, whose bytes carry data in their low six bits and the record's
//   code (1..8) in bit 6 of bytes 2, 4, 6 and 8, so its first byte is at most 0x3F.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {

class CdgStreamEncoder {
 public:
  enum Code : uint8_t {
    kMemoryPreset = 1,
    kBorderPreset = 2,
    kTile = 3,
    kScrollPreset = 4,
    kScrollCopy = 5,
    kLowColours = 6,
    kHighColours = 7,
    kTileXor = 8,
  };
  static constexpr uint32_t kMaxPackets = (1u << 24) - 1;  // what four 6-bit digits hold
  static constexpr size_t kGrowBytes = 16 << 10;
  static constexpr size_t kMinRoom = 4 << 10;

  // The stream of `count` 24-byte packets with CD+G channel `channel` selected (tiles of channel
  // 0 and of the selected channel are kept). Empty for more than kMaxPackets packets.
  static std::vector<uint8_t> encode(const uint8_t* packets, size_t count, int32_t channel);
};

}  // namespace zel
