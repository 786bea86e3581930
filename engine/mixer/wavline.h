#pragma once
// A WAV file put straight into a line's ring and played through the mixer: the developer tool's
// way to mix files while no media player feeds the lines.
#include <cstdint>
#include <string>

#include "engine/zel_types.h"

namespace zel {

// Longest file taken: ten minutes at 44.1 kHz (the whole file lives in the ring).
constexpr int64_t kMaxWavLineFrames = int64_t{600} * 44100;

class WavLine {
 public:
  // Reads `path` (converted to 44.1 kHz stereo) into the ring of the bound, empty line `record`
  // and starts the line playing at volume 1, pitch 1,000, centre pan, with the record's
  // processingMode and cue. False with a reason.
  static bool load(LineRecord* record, const std::string& path, std::string* error);
  // Takes the line off the mixer and frees its ring. 0; -1 when the mixer did not leave the line
  // in time (the ring is kept).
  static int32_t release(LineRecord* record);
};

}  // namespace zel
