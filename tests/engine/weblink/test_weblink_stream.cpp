// The compact CD+G stream of the karaoke upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/weblink/cdgstream.h"
#include "tests/support/cdgstream.h"

namespace {

using zel::CdgStreamEncoder;
using zeltest::CdgStream;

// The second argument is a number of packets, not of bytes. Channel 1 is the default, so calls
// that name no channel are encoded for channel 1.
std::vector<uint8_t> encode(const CdgStream& s, int channel = 1) {
  return CdgStreamEncoder::encode(s.data(), static_cast<size_t>(s.count()), channel);
}

// The stream as items: "g<k>" for a gap byte, "r<code>" for a record (its code read back from
// bit 6 of bytes 2, 4, 6 and 8), after the 4 count bytes.
std::vector<std::string> items(const std::vector<uint8_t>& out) {
  std::vector<std::string> r;
  for (size_t i = 4; i < out.size();) {
    // Bit 6 of an item's first byte tells the two kinds apart: 0x7F is a gap of 63 packets, 0x05
    // opens a record. Records must keep that bit clear in byte 0, or this walk would lose its
    // place.
    if (out[i] & 0x40) {
      r.push_back("g" + std::to_string(out[i] - 0x40));
      ++i;
    } else {
      // Byte 2 gives the highest bit of the code: with bit 6 set in bytes 6 and 8 alone it reads
      // as 0011, so "r3".
      int code = (out[i + 2] >> 6 & 1) << 3 | (out[i + 4] >> 6 & 1) << 2 |
                 (out[i + 6] >> 6 & 1) << 1 | (out[i + 8] >> 6 & 1);
      r.push_back("r" + std::to_string(code));
      i += 16;
    }
  }
  return r;
}

uint32_t countOf(const std::vector<uint8_t>& out) {
  // Base 64 with the highest digit first: 130 packets are stored as 0, 0, 2, 2, since 2 * 64 + 2 =
  // 130.
  return uint32_t(out[0]) << 18 | uint32_t(out[1]) << 12 | uint32_t(out[2]) << 6 | out[3];
}

// Packets the items stand for: every record one, every gap byte its k.
uint32_t packetsCovered(const std::vector<std::string>& it) {
  uint32_t n = 0;
  for (const std::string& s : it) n += s[0] == 'g' ? std::stoul(s.substr(1)) : 1;
  return n;
}

using Items = std::vector<std::string>;

TEST(WeblinkStream, EncodesOnlyWhatChangesThePictureOnTheSongsTimeline) {
  std::array<uint16_t, 8> zeros{}, colours = {0xF00, 0x0F0, 0x00F, 0xFFF, 0, 0, 0, 0};
  struct Case {
    const char* name;
    CdgStream stream;
    Items want;
  };
  // A repeated memory preset counts again once a tile has drawn over the screen, while a repeated
  // border preset does not, as the tile leaves the border alone. The streams are encoded for
  // channel 1, so a tile on channel 2 becomes a gap and tiles on 1 and 0 become records.
  std::vector<Case> cases = {
      {"all non-graphics: full runs and one final gap", CdgStream().empty(130), {"g63", "g63", "g4"}},
      {"a multiple of 63 ends without a gap byte", CdgStream().empty(126), {"g63", "g63"}},
      {"two equal memory presets", CdgStream().memoryPreset(3).memoryPreset(3), {"r1", "g1"}},
      {"a tile between them makes the second count",
       CdgStream().memoryPreset(3).solidTile(1, 0, 0).memoryPreset(3), {"r1", "r3", "r1"}},
      {"border presets keep their own colour",
       CdgStream().borderPreset(2).solidTile(1, 0, 0).borderPreset(2), {"r2", "r3", "g1"}},
      {"a first all-zero colour table is a gap", CdgStream().loadTable(false, zeros), {"g1"}},
      {"a changed table is a record, repeated a gap",
       CdgStream().loadTable(false, colours).loadTable(false, colours).loadTable(true, colours),
       {"r6", "g1", "r7"}},
      {"tiles of another channel are gaps",
       CdgStream().solidTile(1, 0, 0, 2).solidTile(1, 0, 0, 1).solidTile(1, 0, 0, 0),
       {"g1", "r3", "r3"}},
      {"xor tiles, scrolls", CdgStream()
                                 .tile(0, 1, 0, 0, {}, true)
                                 .scroll(false, 1, 1, 2, 0, 0)
                                 .scroll(true, 1, 1, 2, 0, 0)
                                 .transparent(3),
       {"r8", "r4", "r5", "g1"}},
      {"gaps before a record are written first", CdgStream().empty(5).memoryPreset(1), {"g5", "r1"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out = encode(c.stream);
    EXPECT_EQ(items(out), c.want);
    EXPECT_EQ(countOf(out), static_cast<uint32_t>(c.stream.count()));
    // Gaps and records together must add up to the input, or later records would shift on the
    // timeline: g63, g63, g4 cover 63 + 63 + 4 = 130 packets.
    EXPECT_EQ(packetsCovered(items(out)), static_cast<uint32_t>(c.stream.count()));
  }
}

TEST(WeblinkStream, RecordsCarryTheirDataInTheLowSixBits) {
  CdgStream s;
  s.noisy().memoryPreset(5).solidTile(7, 3, 4);
  std::vector<uint8_t> out = encode(s);
  ASSERT_EQ(out.size(), 4u + 32u);
  const uint8_t* preset = out.data() + 4;
  EXPECT_EQ(preset[0], 5);
  // The mask leaves out the code bits: a memory preset has code 1, so its byte 8 has bit 6 set
  // while its low six bits are still zero.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(preset[i] & 0x3F, 0) << i;
  const uint8_t* tile = out.data() + 20;
  EXPECT_EQ(tile[0], 0);        // colour 0, channel 0
  EXPECT_EQ(tile[1], 7);
  EXPECT_EQ(tile[2] & 0x3F, 3);  // row
  EXPECT_EQ(tile[3], 4);         // column (no code bit in byte 3)
  for (int i = 0; i < 16; ++i) EXPECT_LE(tile[i] & 0x80, 0) << i;
  EXPECT_LE(out[4], 0x3F);
}

TEST(WeblinkStream, CountHeaderInFourSixBitDigits) {
  // The last size is 64 * 64 * 64 + 64 * 64 + 1, which gives the digits 1, 1, 0, 1 and so reaches
  // the two upper places. No packets at all must still give the four count bytes.
  for (size_t n : {size_t(0), size_t(63), size_t(64), size_t(4095), size_t(262144 + 4097)}) {
    std::vector<uint8_t> packets(n * 24, 0);
    std::vector<uint8_t> out = CdgStreamEncoder::encode(packets.data(), n, 0);
    ASSERT_GE(out.size(), 4u) << n;
    EXPECT_EQ(countOf(out), n);
    for (int i = 0; i < 4; ++i) EXPECT_LE(out[i], 0x3F);
  }
  // More than four digits hold is refused before a packet is read.
  uint8_t one[24] = {};
  // The array holds a single packet, so an encoder that trusted this count would read far past its
  // end.
  EXPECT_TRUE(CdgStreamEncoder::encode(one, CdgStreamEncoder::kMaxPackets + 1, 0).empty());
}

}  // namespace
