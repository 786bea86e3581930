#pragma once
// CD+G graphics decoding: the TV-graphics instructions of a line's subcode stream (24-byte packets,
// 300 a second) drawn into a 300 x 216 screen of 4-bit colour indexes, in step with a target
// packet. Each thread that shows CD+G (the karaoke screen, the preview monitor) owns its own
// decoder; nothing here is shared between them.
#include <array>
#include <cstdint>

#include "engine/songfile/cdgpackets.h"
#include "engine/zel_types.h"

namespace zel {

constexpr int kCdgWidth = 300;
constexpr int kCdgHeight = 216;
constexpr int kCdgColours = 16;

// A colour-table entry (two data bytes: 4 bits each of red, green, blue) as the screen shows it:
// 35 % of the way to its grey and never 0 in any channel, so a black stays visible in a layer where
// 0 means transparent.
uint32_t convertCdgColour(uint8_t a, uint8_t b);

class CdgDecoder {
 public:
  // The preview monitor keeps no saved palette, first preset or transparent colour and runs no
  // colour-table quality test.
  enum class Kind { Screen, Preview };
  enum TableFlags : int32_t { kLowTableGood = 1, kHighTableGood = 2, kSavedPaletteFinal = 4 };
  static constexpr uint32_t kResetColour = 0x01010101u;
  static constexpr int32_t kNoTransparentColour = 255;
  // A target this many packets or fewer behind the position is waited for; further back means
  // the song was moved back, and the stream is replayed from its start.
  static constexpr int32_t kJumpBackTolerance = 10;

  explicit CdgDecoder(Kind kind = Kind::Screen);

  Kind kind() const { return kind_; }
  // Back to a blank screen and the reset palette; marks the picture changed.
  void reset();
  // A new line on screen or a reset request: reset, and decoding starts again at packet 0.
  void restart(LineRecord* line);
  // Decodes the line's packets from its decode position (karaokePosition) up to `target`,
  // replaying from packet 0 when the target lies well behind. Only a started line (state 2) that
  // is not audio-only is decoded. True when the picture changed since the last call.
  bool decodeTo(LineRecord* line, int32_t target);
  // One packet; `selectedChannel` is the line's chosen channel (channel 0 always draws).
  // True when it changed the picture.
  bool interpret(const uint8_t* packet, int32_t selectedChannel);

  // Screen memory in bands of 12 rows (a row of tiles): each band's count goes up whenever the
  // band may have changed, so a reader that saw the same count knows the band is as it was.
  // Counts of two decoders are told apart by the decoder's id, unique in the process.
  static constexpr int kMemoryBands = 18;
  uint64_t id() const { return id_; }
  uint32_t bandVersion(int band) const { return bandVersions_[band]; }

  const uint8_t* memory() const { return memory_.data(); }
  uint8_t index(int x, int y) const { return memory_[y * kCdgWidth + x]; }
  const uint32_t* palette() const { return palette_.data(); }
  const uint32_t* savedPalette() const { return saved_.data(); }
  // The colour-table entry as loaded, 0x0RGB with 4 bits a component (0 after a reset).
  uint16_t rawColour(int i) const { return raw_[i]; }
  int32_t tableFlags() const { return flags_; }
  int32_t presetColour() const { return preset_; }
  int32_t firstPresetColour() const { return firstPreset_; }
  int32_t borderColour() const { return border_; }
  int32_t transparentColour() const { return transparent_; }
  int32_t hOffset() const { return hOffset_; }
  int32_t vOffset() const { return vOffset_; }

 private:
  void memoryPreset(const uint8_t* d);
  bool tile(const uint8_t* d, bool xorMode, int32_t selectedChannel);
  void scroll(const uint8_t* d, bool copy);
  void loadTable(const uint8_t* d, int first);
  void qualityTest(bool high);

  void touchAllBands() {
    for (uint32_t& v : bandVersions_) ++v;
  }

  Kind kind_;
  uint64_t id_;
  std::array<uint32_t, kMemoryBands> bandVersions_{};
  std::array<uint8_t, kCdgWidth * kCdgHeight> memory_{};
  std::array<uint32_t, kCdgColours> palette_{};
  std::array<uint32_t, kCdgColours> saved_{};
  std::array<uint16_t, kCdgColours> raw_{};
  int32_t flags_ = 0;
  int32_t preset_ = 0;
  int32_t firstPreset_ = -1;
  int32_t border_ = 0;
  int32_t transparent_ = kNoTransparentColour;
  int32_t hOffset_ = 0;
  int32_t vOffset_ = 0;
  bool changed_ = false;
};

// Tile packets (normal or XOR) of `channel` among the first `count` packets, counting no further
// than `stopAt`.
int32_t countChannelTiles(const uint8_t* packets, int32_t count, int32_t channel, int32_t stopAt);

}  // namespace zel
