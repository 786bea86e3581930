#pragma once
// Builds CD+G packet streams (24-byte packets, TV-graphics command 9) for tests and benchmarks.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/zel_types.h"

namespace zeltest {

class CdgStream {
 public:
  using Rows = std::array<uint8_t, 12>;  // 6 pixels a row, bit 5 leftmost

  // With noise on, every packet also carries set bits where the format says "ignored" (the top
  // two bits of each byte and the parity bytes), which the decoder must mask away.
  CdgStream& noisy(bool on = true) {
    noisy_ = on;
    return *this;
  }

  CdgStream& packet(uint8_t command, uint8_t instruction, const std::array<uint8_t, 16>& data) {
    uint8_t p[24] = {};
    p[0] = command;
    p[1] = instruction;
    for (int i = 0; i < 16; ++i) p[4 + i] = data[i];
    if (noisy_) {
      p[0] |= 0xC0;
      p[1] |= 0xC0;
      for (int i : {2, 3, 20, 21, 22, 23}) p[i] = 0xA5;
      for (int i = 0; i < 16; ++i) p[4 + i] |= 0xC0;
    }
    bytes_.insert(bytes_.end(), p, p + 24);
    return *this;
  }
  CdgStream& graphics(uint8_t instruction, const std::array<uint8_t, 16>& data) {
    return packet(9, instruction, data);
  }

  CdgStream& memoryPreset(int colour, int repeat = 0) {
    return graphics(1, {static_cast<uint8_t>(colour), static_cast<uint8_t>(repeat)});
  }
  CdgStream& borderPreset(int colour) { return graphics(2, {static_cast<uint8_t>(colour)}); }
  CdgStream& transparent(int colour) { return graphics(28, {static_cast<uint8_t>(colour)}); }

  // A tile at grid row/column; channel 0..15 is spread over the two colour bytes.
  CdgStream& tile(int colour0, int colour1, int row, int column, const Rows& rows,
                  bool xorMode = false, int channel = 0) {
    std::array<uint8_t, 16> d{};
    d[0] = static_cast<uint8_t>((colour0 & 15) | (channel & 3) << 4);
    d[1] = static_cast<uint8_t>((colour1 & 15) | ((channel >> 2) & 3) << 4);
    d[2] = static_cast<uint8_t>(row);
    d[3] = static_cast<uint8_t>(column);
    for (int i = 0; i < 12; ++i) d[4 + i] = rows[i];
    return graphics(xorMode ? 38 : 6, d);
  }
  CdgStream& solidTile(int colour, int row, int column, int channel = 0) {
    Rows all;
    all.fill(0x3F);
    return tile(0, colour, row, column, all, false, channel);
  }

  // hCommand/vCommand: 0 none, 1 right/down, 2 left/up.
  CdgStream& scroll(bool copy, int colour, int hCommand, int hOffset, int vCommand, int vOffset) {
    return graphics(copy ? 24 : 20,
                    {static_cast<uint8_t>(colour), static_cast<uint8_t>(hCommand << 4 | hOffset),
                     static_cast<uint8_t>(vCommand << 4 | vOffset)});
  }

  // Eight colours 0x0RGB (4 bits each) into entries 0-7 or 8-15.
  CdgStream& loadTable(bool high, const std::array<uint16_t, 8>& colours) {
    std::array<uint8_t, 16> d{};
    for (int i = 0; i < 8; ++i) {
      int r = colours[i] >> 8 & 15, g = colours[i] >> 4 & 15, b = colours[i] & 15;
      d[2 * i] = static_cast<uint8_t>(r << 2 | g >> 2);
      d[2 * i + 1] = static_cast<uint8_t>((g & 3) << 4 | b);
    }
    return graphics(high ? 31 : 30, d);
  }

  // Packets of another subcode mode, which carry no TV graphics.
  CdgStream& empty(int n = 1) {
    for (int i = 0; i < n; ++i) packet(0, 0, {});
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  int32_t count() const { return static_cast<int32_t>(bytes_.size() / 24); }

 private:
  std::vector<uint8_t> bytes_;
  bool noisy_ = false;
};

// A started line (state 2) holding `stream` as its CD+G data. The stream must outlive it.
inline std::unique_ptr<LineRecord> cdgLine(const CdgStream& stream, int32_t channel = 0) {
  auto line = std::make_unique<LineRecord>();
  line->state = 2;
  line->cdgData = stream.data();
  line->cdgPackets = stream.count();
  line->cdgChannel = channel;
  return line;
}

}  // namespace zeltest
