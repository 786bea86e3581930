#pragma once
// RIFF WAVE files: read into interleaved stereo float, written as 32-bit float stereo.
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

// Largest file read: about 50 minutes of 16-bit stereo at 44.1 kHz.
constexpr size_t kMaxWavFileBytes = size_t{512} << 20;

struct WavAudio {
  int32_t rate = 0;
  int32_t channels = 0;       // of the file; `frames` is always stereo
  std::vector<float> frames;  // interleaved left, right
};

class WavFile {
 public:
  // PCM 8/16/24/32-bit and float 32/64-bit (also in the extensible format), 1 to 8 channels:
  // mono goes to both sides, beyond two channels the first two are taken. Values that are not
  // finite become 0. False with a reason for anything else, a damaged file included.
  static bool read(const std::string& path, WavAudio* out, std::string* error);
  // The same from bytes in memory.
  static bool parse(const uint8_t* data, size_t size, WavAudio* out, std::string* error);
  // 32-bit float stereo; the file is replaced whole or left as it was.
  static bool writeFloatStereo(const std::string& path, const float* frames, int64_t count,
                               int32_t rate, std::string* error);
  static std::vector<uint8_t> encodeFloatStereo(const float* frames, int64_t count, int32_t rate);
};

}  // namespace zel
