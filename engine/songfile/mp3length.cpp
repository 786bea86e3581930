#include "engine/songfile/mp3length.h"

#include <cstring>
#include <initializer_list>

namespace zel {

namespace {

constexpr uint32_t kMaxPlausibleTag = 1u << 24;

// Bit rates in kbit/s by [row][index]: MPEG-1 layers I, II, III, then MPEG-2/2.5 layer I and
// layers II/III.
constexpr uint16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Sample rates by version bits (0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1) and rate index.
constexpr uint32_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// The lowest bit rate in kbit/s that a stream of this version and layer can have.
uint32_t lowestBitRate(uint32_t version, uint32_t header) {
  uint32_t layer = (header >> 17) & 3;
  return version == 3 || layer == 3 ? 32 : 8;
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

uint32_t id3v2TagSize(const uint8_t* head) {
  if (std::memcmp(head, "ID3", 3) != 0 && std::memcmp(head, "MP3", 3) != 0 &&
      std::memcmp(head, "TAG", 3) != 0)
    return 0;
  uint32_t size = (uint32_t(head[6] & 0x7F) << 21) | (uint32_t(head[7] & 0x7F) << 14) |
                  (uint32_t(head[8] & 0x7F) << 7) | uint32_t(head[9] & 0x7F);
  if (size >= kMaxPlausibleTag) return 0;
  return size + 10;
}

uint32_t mp3FrameInfo(uint32_t header, uint32_t* samplesPerFrame) {
  if (samplesPerFrame) *samplesPerFrame = 0;
  uint32_t version = (header >> 19) & 3;
  uint32_t layer = (header >> 17) & 3;
  uint32_t index = (header >> 12) & 15;
  if ((header >> 21) != 0x7FF || version == 1 || layer == 0 || index == 0 || index == 15)
    return 0;
  bool mpeg1 = version == 3;
  uint32_t spf = layer == 3 ? 384 : (layer == 2 || mpeg1) ? 1152 : 576;
  int row = mpeg1 ? 3 - int(layer) : (layer == 3 ? 3 : 4);
  uint32_t rate = kBitRates[row][index];
  if (samplesPerFrame) *samplesPerFrame = rate ? spf : 0;
  return rate;
}

uint32_t mp3XingDuration(const uint8_t* frame, uint64_t audioBytes, size_t available) {
  if (available < 4) return 0;
  uint32_t header = be32(frame);
  uint32_t spf = 0;
  uint32_t bitRate = mp3FrameInfo(header, &spf);
  if (bitRate == 0) return 0;
  uint32_t version = (header >> 19) & 3;
  uint32_t sampleRate = kSampleRates[version][(header >> 10) & 3];
  if (sampleRate == 0) return 0;

  uint64_t cbr = audioBytes / (uint64_t(bitRate) * 125);
  uint32_t cbrSeconds = cbr < 1 ? 1 : cbr > UINT32_MAX ? UINT32_MAX : uint32_t(cbr);

  // Encoders write the Xing/Info header right behind the side information, also in frames that
  // carry a CRC (lame -p); the two bytes further that a CRC would suggest are looked at second.
  bool mono = ((header >> 6) & 3) == 3;
  bool crc = ((header >> 16) & 1) == 0;
  size_t side = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  for (size_t at : {side, crc ? side + 2 : side}) {
    if (at + 8 > available ||
        (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0))
      continue;
    uint32_t flags = be32(frame + at + 4) & 0xFF;
    size_t p = at + 8;
    uint64_t frames = 0, bytes = audioBytes;
    bool fieldsFit = true;
    if (flags & 1) {
      if (p + 4 <= available) frames = be32(frame + p);
      else fieldsFit = false;
      p += 4;
    }
    if (flags & 2) {
      if (p + 4 <= available) bytes = be32(frame + p);
      else fieldsFit = false;
    }
    if (!fieldsFit || bytes == 0 || frames == 0) break;
    uint64_t seconds = frames * spf / sampleRate;
    // A frame count the audio cannot hold at the lowest bit rate of its kind is damaged (a
    // flipped bit): the size tells the length better.
    if (seconds > audioBytes * 8 / (uint64_t(lowestBitRate(version, header)) * 1000) + 1)
      return cbrSeconds;
    return seconds < 1 ? 1 : uint32_t(seconds);
  }

  // No usable Xing header: trust the frame only when the next one follows where it should. A
  // next header outside the bytes we may read is not a confirmation.
  uint32_t padding = (header >> 9) & 1 ? ((header >> 17) & 3) == 3 ? 4 : 1 : 0;
  uint64_t next = uint64_t(spf / 8) * bitRate * 1000 / sampleRate + padding;
  if (next + 4 > available) return 0;
  uint32_t nextSpf = 0;
  if (mp3FrameInfo(be32(frame + next), &nextSpf) == 0 || nextSpf != spf) return 0;
  return cbrSeconds;
}

Mp3Scan scanForMp3Frame(const uint8_t* buf, size_t size, size_t maxOffset, uint64_t audioBytes) {
  Mp3Scan out;
  size_t end = maxOffset < size ? maxOffset : size;
  for (size_t off = 0; off < end; ++off) {
    if (buf[off] != 0xFF) continue;  // every header starts with eight sync bits
    uint64_t bytes = audioBytes > off ? audioBytes - off : 0;
    if (uint32_t s = mp3XingDuration(buf + off, bytes, size - off)) {
      out.seconds = s;
      out.offset = off;
      return out;
    }
  }
  return out;
}

FirstFrame findFirstMp3Frame(const uint8_t* buf, size_t size, uint64_t audioBytes, size_t from,
                             bool complete) {
  FirstFrame out;
  size_t end = size < kFirstFrameSearch ? size : kFirstFrameSearch;
  if (!complete) {
    size_t judged = size > kFrameLookahead ? size - kFrameLookahead + 1 : 0;
    if (judged < end) end = judged;
  }
  size_t off = from;
  for (; off < end; ++off) {
    if (buf[off] != 0xFF) continue;  // every header starts with eight sync bits
    uint64_t bytes = audioBytes > off ? audioBytes - off : 0;
    size_t available = size - off < kFrameLookahead ? size - off : kFrameLookahead;
    if (uint32_t s = mp3XingDuration(buf + off, bytes, available)) {
      out.seconds = s;
      out.offset = off;
      out.next = off;
      return out;
    }
  }
  out.next = off > from ? off : from;
  return out;
}

}  // namespace zel
