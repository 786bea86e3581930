#pragma once
// Runs audio through one line's processing offline, block by block as the mixer would: the ring
// read (with the line equaliser), then the speed, tempo or key processing of the line's mode.
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

// Longest render: an hour at 44.1 kHz.
constexpr int64_t kMaxRenderFrames = int64_t{3600} * 44100;

struct RenderSettings {
  int32_t processingMode = 0;  // 0 speed, 1 tempo, 2 key
  int32_t pitch = 1000;        // per mille
  int32_t keyShift = 0;
  float eqValues[5] = {};      // line equaliser values (6 doubles a band)
  int32_t overlap = 16;        // vocoder hops per 1,024 frames
};

class LineRenderer {
 public:
  // `in` is interleaved stereo at 44.1 kHz. The output, also at 44.1 kHz, lasts as long as the
  // input at this pitch (1,024 output frames for every N input frames of a block); the vocoder
  // modes' delay of 1,024 - 1,024 / overlap frames is taken off its start and given in *latency.
  // False with a reason when the settings cannot give a sensible output.
  static bool render(const std::vector<float>& in, const RenderSettings& settings,
                     std::vector<float>* out, int32_t* latency, std::string* error);
};

}  // namespace zel
