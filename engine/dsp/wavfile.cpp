/*
 * Walks the chunks of a RIFF buffer until the first data chunk and turns its samples into stereo
 * floats, using the layout that an earlier format chunk gave. The other direction builds a
 * complete float WAV in memory before anything reaches the disk. The two file functions wrap the
 * in-memory ones and add the path to the failure reason; the size limit for writing is checked
 * there and not in the encoder.
 */
#include "engine/dsp/wavfile.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/fileio.h"

namespace zel {

namespace {

constexpr int32_t kMaxChannels = 8;
constexpr int32_t kMaxRate = 768000;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kSizeUnknown = 0xFFFFFFFFu;  // streaming writers leave the data size open

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned first, since shifting a promoted int by 24 could reach the
  // sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes little-endian fields one after another into a buffer sized beforehand.
struct Put {
  // Next byte to write. Nothing checks for the end, so the buffer must already have room for every
  // field.
  uint8_t* p;
  void u16(uint16_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  }
  void tag(const char* t) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(t[i]);
  }
};

bool failWith(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Full scale maps to -1 up to just below 1 for PCM; float samples keep their value, even beyond
// that range. Relies on parse() having admitted the format and bit size.
float sample(const uint8_t* p, uint16_t format, int32_t bits) {
  float v = 0.0f;
  if (format == kFormatFloat) {
    if (bits == 32) {
      uint32_t u = le32(p);
      std::memcpy(&v, &u, 4);
    } else {
      uint64_t u = static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
      double d;
      std::memcpy(&d, &u, 8);
      v = static_cast<float>(d);
    }
    // Tested after the narrowing, so a double too large for float, which becomes infinite, also
    // gives 0.
    return std::isfinite(v) ? v : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0.
    case 8: return (static_cast<int32_t>(p[0]) - 128) * (1.0f / 128.0f);
    case 16: return static_cast<int16_t>(le16(p)) * (1.0f / 32768.0f);
    case 24: {
      int32_t s = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16);
      // Extends the sign from bit 23: bytes FF FF FF read as 16,777,215 and become -1.
      if (s & 0x800000) s -= 0x1000000;
      return static_cast<float>(s) * (1.0f / 8388608.0f);
    }
    default: return static_cast<float>(static_cast<int32_t>(le32(p))) * (1.0f / 2147483648.0f);
  }
}

}  // namespace

bool WavFile::parse(const uint8_t* data, size_t size, WavAudio* out, std::string* error) {
  // The size test comes first so that both comparisons stay inside the buffer.
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return failWith(error, "not a RIFF WAVE file");
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint32_t declared = le32(chunk + 4);
    const size_t avail = size - pos - 8;
    const bool isData = std::memcmp(chunk, "data", 4) == 0;
    // Only a data chunk with the open size may claim more than is left; it then runs to the end of
    // the buffer.
    if (declared > avail && !(isData && declared == kSizeUnknown))
      return failWith(error, isData ? "the audio data is cut short" : "a chunk runs past the end of the file");
    const size_t len = declared > avail ? avail : declared;
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16) return failWith(error, "the format chunk is too short");
      format = le16(body);
      channels = le16(body + 2);
      rate = le32(body + 4);
      blockAlign = le16(body + 12);
      bits = le16(body + 14);
      if (format == kFormatExtensible) {
        if (len < 40) return failWith(error, "the extensible format chunk is too short");
        format = le16(body + 24);  // first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (isData) {
      if (!haveFormat) return failWith(error, "the audio data comes before its format");
      if (format != kFormatPcm && format != kFormatFloat)
        return failWith(error, "only PCM and floating-point WAV files are read");
      // sample() reads any float size other than 32 as 64 bits and any PCM size other than 8, 16
      // or 24 as 32, so other sizes must stop here.
      const bool bitsOk = format == kFormatPcm
                              ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                              : (bits == 32 || bits == 64);
      if (!bitsOk) return failWith(error, "unsupported sample size of " + std::to_string(bits) + " bits");
      if (channels < 1 || channels > kMaxChannels)
        return failWith(error, "unsupported channel count " + std::to_string(channels));
      if (rate < 1 || rate > kMaxRate) return failWith(error, "unsupported sample rate " + std::to_string(rate));
      // Also guarantees a divisor above zero and that both samples read below lie within their
      // frame; 24-bit stereo must give 6.
      if (blockAlign != channels * (bits / 8)) return failWith(error, "inconsistent block alignment");
      // An incomplete last frame is dropped: 10 bytes at 4 per frame give 2 frames.
      const size_t frames = len / blockAlign;
      const int32_t bytes = bits / 8;
      // The output is first touched here, after every check, so a failed parse leaves it as it
      // was.
      out->rate = static_cast<int32_t>(rate);
      out->channels = channels;
      out->frames.assign(2 * frames, 0.0f);
      for (size_t i = 0; i < frames; ++i) {
        const uint8_t* f = body + i * blockAlign;
        const float l = sample(f, format, bits);
        const float r = channels > 1 ? sample(f + bytes, format, bits) : l;
        out->frames[2 * i] = l;
        out->frames[2 * i + 1] = r;
      }
      return true;
    }
    // Chunks start on even offsets: a 5-byte body moves on by 8 + 5 + 1 = 14. A missing pad byte
    // at the end merely ends the loop.
    pos += 8 + len + (len & 1);
  }
  return failWith(error, haveFormat ? "no audio data in the file" : "no format chunk in the file");
}

bool WavFile::read(const std::string& path, WavAudio* out, std::string* error) {
  // Cleared so that an error left by an earlier call is not reported as this one's; if it is still
  // 0 after a failure, EIO stands in.
  errno = 0;
  auto bytes = plat::readFile(path, kMaxWavFileBytes);
  if (!bytes) {
    if (errno == EFBIG) return failWith(error, path + " is too large (more than 512 MiB)");
    return failWith(error, "cannot read " + path + ": " + std::strerror(errno ? errno : EIO));
  }
  std::string why;
  if (!parse(bytes->data(), bytes->size(), out, &why)) return failWith(error, path + ": " + why);
  return true;
}

std::vector<uint8_t> WavFile::encodeFloatStereo(const float* frames, int64_t count, int32_t rate) {
  constexpr uint32_t kHeaderBytes = 58;  // RIFF + fmt (18) + fact + data headers
  // Narrowed to 32 bits without a check, so the caller must keep count within the limit
  // writeFloatStereo() applies.
  const uint32_t dataBytes = static_cast<uint32_t>(count * 8);
  std::vector<uint8_t> b(kHeaderBytes + dataBytes);
  Put w{b.data()};
  w.tag("RIFF");
  // Leaves out the tag and this size field: one frame makes a 66-byte file and a value of 58.
  w.u32(kHeaderBytes - 8 + dataBytes);
  w.tag("WAVE");
  w.tag("fmt ");
  w.u32(18);
  w.u16(kFormatFloat);
  w.u16(2);
  w.u32(static_cast<uint32_t>(rate));
  w.u32(static_cast<uint32_t>(rate) * 8);
  w.u16(8);
  w.u16(32);
  // Length of the format extension, none here; these two bytes make the chunk 18 bytes long
  // instead of 16.
  w.u16(0);
  w.tag("fact");
  w.u32(4);
  w.u32(static_cast<uint32_t>(count));
  w.tag("data");
  w.u32(dataBytes);
  for (int64_t i = 0; i < 2 * count; ++i) {
    uint32_t u;
    // The bits are copied unchanged, so a value that is not finite is written as it is and becomes
    // 0 only when read back.
    std::memcpy(&u, &frames[i], 4);
    w.u32(u);
  }
  return b;
}

// Header and data together must fit 32 bits: 536,870,904 frames pass, one more is refused.
bool WavFile::writeFloatStereo(const std::string& path, const float* frames, int64_t count,
                               int32_t rate, std::string* error) {
  // The RIFF sizes are 32-bit.
  if (count < 0 || count * 8 > static_cast<int64_t>(UINT32_MAX) - 58)
    return failWith(error, "too much audio for one WAV file");
  const std::vector<uint8_t> bytes = encodeFloatStereo(frames, count, rate);
  if (!plat::writeFileAtomic(path, bytes, 0644))
    return failWith(error, "cannot write " + path + ": " + std::strerror(errno ? errno : EIO));
  return true;
}

}  // namespace zel
