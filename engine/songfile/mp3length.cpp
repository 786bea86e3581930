#include "engine/songfile/mp3length.h"

#include <cstring>
#include <initializer_list>
#include <memory>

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

uint32_t sampleRateOf(uint32_t h) { return kSampleRates[(h >> 19) & 3][(h >> 10) & 3]; }

// Bytes of the frame whose header this is; 0 for a header that is not valid.
uint32_t frameBytes(uint32_t h) {
  uint32_t spf = 0;
  uint32_t rate = mp3FrameInfo(h, &spf);
  uint32_t sr = sampleRateOf(h);
  if (rate == 0 || sr == 0) return 0;
  uint32_t pad = (h >> 9) & 1;
  if (((h >> 17) & 3) == 3) return (12 * rate * 1000 / sr + pad) * 4;  // layer I: 4-byte slots
  return spf / 8 * rate * 1000 / sr + pad;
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
  uint64_t next = frameBytes(header);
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

namespace zel {

namespace {

constexpr uint32_t kShapeBits = (3u << 19) | (3u << 17) | (3u << 10);
// Frames a resync needs in a row (the one found and the ones after it).
constexpr int kResyncRun = 3;
// Enough of a frame to see whether it carries a Xing, Info or VBRI header.
constexpr size_t kInfoLook = 44;
constexpr size_t kCountChunk = 64 * 1024;
constexpr size_t kCompactAt = 256 * 1024;

uint32_t shapeOf(uint32_t h) { return h & kShapeBits; }

uint64_t unitsOf(uint32_t h) {
  uint32_t spf = 0;
  mp3FrameInfo(h, &spf);
  uint32_t sr = sampleRateOf(h);
  return sr ? uint64_t(spf) * (Mp3Length::kUnitsPerSecond / sr) : 0;
}

// Where a Xing or Info header stands in a frame: behind the side information, or two bytes
// further in a frame with a CRC.
size_t xingOffset(uint32_t h, int which) {
  uint32_t version = (h >> 19) & 3;
  bool mono = ((h >> 6) & 3) == 3;
  size_t side = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  return which == 0 || ((h >> 16) & 1) != 0 ? side : side + 2;
}
constexpr size_t kVbriOffset = 36;

bool isXingAt(const uint8_t* frame, size_t available, size_t at) {
  return at + 4 <= available &&
         (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0);
}

// A frame that only carries a stream header (its audio is silence the header stands for).
bool isHeaderFrame(const uint8_t* frame, size_t available) {
  uint32_t h = be32(frame);
  if (isXingAt(frame, available, xingOffset(h, 0)) || isXingAt(frame, available, xingOffset(h, 1)))
    return true;
  return kVbriOffset + 4 <= available && std::memcmp(frame + kVbriOffset, "VBRI", 4) == 0;
}

// Two counts of the same bytes that differ by more than a sixteenth (and a tail's worth).
bool countsDisagree(uint64_t stated, uint64_t actual) {
  uint64_t lo = stated < actual ? stated : actual, hi = stated < actual ? actual : stated;
  return hi - lo > lo / 16 + 512;
}

// A valid frame at `p` followed by kResyncRun - 1 more of its shape: 1; not: 0; more bytes needed
// to tell: -1. At the end of the stream (`final`) a run cut short by it counts.
int confirmRun(const uint8_t* p, size_t available, bool final) {
  size_t at = 0;
  uint32_t shape = 0;
  for (int k = 0; k < kResyncRun; ++k) {
    if (at + 4 > available) return final ? (k > 0 ? 1 : 0) : -1;
    uint32_t h = be32(p + at);
    uint32_t len = frameBytes(h);
    if (len == 0 || (k > 0 && shapeOf(h) != shape)) return 0;
    shape = shapeOf(h);
    at += len;
  }
  return 1;
}

}  // namespace

uint32_t Mp3Length::seconds() const {
  if (units == 0) return 0;
  uint64_t s = units / kUnitsPerSecond;
  return s < 1 ? 1 : s > UINT32_MAX ? UINT32_MAX : uint32_t(s);
}

int64_t Mp3Length::ticks() const {
  return int64_t((unsigned __int128)units * 10000000u / kUnitsPerSecond);
}

bool mp3StatedLength(const uint8_t* frame, size_t available, uint64_t audioBytes, Mp3Length* out) {
  if (available < 4) return false;
  uint32_t h = be32(frame);
  uint32_t spf = 0;
  uint32_t bitRate = mp3FrameInfo(h, &spf);
  uint32_t sr = sampleRateOf(h);
  if (bitRate == 0 || sr == 0) return false;
  uint64_t perFrame = unitsOf(h);
  for (int which : {0, 1}) {
    size_t at = xingOffset(h, which);
    if (at + 8 > available || !isXingAt(frame, available, at)) continue;
    uint32_t flags = be32(frame + at + 4) & 0xFF;
    size_t p = at + 8;
    uint64_t frames = 0;
    if (flags & 1) {
      if (p + 4 > available) return false;
      frames = be32(frame + p);
      p += 4;
    }
    if (frames == 0) return false;
    if (flags & 2) {
      if (p + 4 > available) return false;
      uint64_t bytes = be32(frame + p);
      if (bytes == 0 || countsDisagree(bytes, audioBytes)) return false;
    }
    // A frame count the bytes cannot hold even at the lowest bit rate of its kind is damaged.
    uint64_t seconds = frames * spf / sr;
    if (seconds > audioBytes * 8 / (uint64_t(lowestBitRate((h >> 19) & 3, h)) * 1000) + 1) return false;
    out->units = frames * perFrame;
    return true;
  }
  if (kVbriOffset + 18 <= available && std::memcmp(frame + kVbriOffset, "VBRI", 4) == 0) {
    uint64_t bytes = be32(frame + kVbriOffset + 10), frames = be32(frame + kVbriOffset + 14);
    if (frames == 0 || bytes == 0 || countsDisagree(bytes, audioBytes)) return false;
    if (frames * spf / sr > audioBytes * 8 / (uint64_t(lowestBitRate((h >> 19) & 3, h)) * 1000) + 1)
      return false;
    out->units = frames * perFrame;
    return true;
  }
  return false;
}

void Mp3FrameCounter::feed(const uint8_t* data, size_t size) {
  if (size == 0) return;
  buf_.insert(buf_.end(), data, data + size);
  walk(false);
}

void Mp3FrameCounter::finish() { walk(true); }

void Mp3FrameCounter::walk(bool final) {
  for (;;) {
    const size_t size = buf_.size();
    if (at_ >= size || size - at_ < 4) break;
    const uint8_t* p = buf_.data() + at_;
    const size_t avail = size - at_;
    if (synced_) {
      // Streams joined one after another may keep a tag between them.
      if (std::memcmp(p, "ID3", 3) == 0) {
        if (avail < 10 && !final) break;
        if (uint32_t t = avail >= 10 ? id3v2TagSize(p) : 0) {
          at_ += t;
          continue;
        }
      }
      uint32_t h = be32(p);
      uint32_t len = frameBytes(h);
      if (len != 0 && shapeOf(h) == shape_) {
        if (avail < kInfoLook && avail < len && !final) break;
        if (!isHeaderFrame(p, avail < len ? avail : len)) {
          ++frames_;
          units_ += unitsOf(h);
        }
        at_ += len;
        continue;
      }
      synced_ = false;  // the search below starts at this very byte: a new stream may
    }
    size_t i = at_;
    int found = 0;
    for (; i + 4 <= size; ++i) {
      if (buf_[i] != 0xFF) continue;
      found = confirmRun(buf_.data() + i, size - i, final);
      if (found != 0) break;
    }
    if (found > 0) {
      at_ = i;
      synced_ = true;
      shape_ = shapeOf(be32(buf_.data() + i));
      continue;
    }
    at_ = i;  // goes on from here with more bytes
    break;
  }
  // What lies behind is not looked at again.
  if (at_ >= kCompactAt) {
    size_t drop = at_ < buf_.size() ? at_ : buf_.size();
    buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(drop));
    at_ -= drop;
  }
}

namespace {

// What stays the same from frame to frame of a constant-rate stream: the sync, version, layer,
// bit rate, sample rate and channel mode (padding and the joint-stereo extension may change).
constexpr uint32_t kRateBits = 0xFFE00000u | (3u << 19) | (3u << 17) | (15u << 12) | (3u << 10) | (3u << 6);
// Offsets stay below this, so that the grid's products fit in 64 bits.
constexpr uint64_t kRateLargest = uint64_t(1) << 40;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Where the frames of a constant-rate stream lie: whole frames of `num / den` bytes from `start`.
// Padding keeps every frame within a slot of that place.
struct RateGrid {
  uint32_t key = 0;
  uint64_t start = 0, num = 1, den = 1, slack = 0;
  // The number of the frame at `at` (0 for the first), or -1 when none of the grid begins there.
  int64_t frameAt(uint64_t at) const {
    if (at < start || at - start >= kRateLargest) return -1;
    uint64_t d = (at - start) * den;
    uint64_t n = (d + num / 2) / num;
    uint64_t off = d > n * num ? d - n * num : n * num - d;
    return off <= slack * den ? int64_t(n) : -1;
  }
};

// Walks frames of the grid's kind in a row from `i` while a header fits in the `size` bytes of
// `w` (the stream's bytes from `base` on): false at any other header. `last` gets the offset of
// the last frame met, `count` how many there were; `padded` is set when one of them was.
bool walkRate(const uint8_t* w, size_t size, size_t i, const RateGrid& g, uint64_t base, uint64_t* last,
              uint64_t* count, bool* padded = nullptr) {
  for (; i + 4 <= size; ++*count) {
    uint32_t h = be32(w + i);
    if ((h & kRateBits) != g.key) return false;
    if (padded && ((h >> 9) & 1)) *padded = true;
    *last = base + i;
    i += frameBytes(h);  // never 0: the header is of the grid's valid kind
  }
  return true;
}

// The first frame in `w` that two more confirm.
bool resyncIn(const uint8_t* w, size_t size, size_t* at) {
  for (size_t i = 0; i + 4 <= size; ++i) {
    if (w[i] == 0xFF && confirmRun(w + i, size - i, false) == 1) {
      *at = i;
      return true;
    }
  }
  return false;
}

// The sample windows of a stream read in order, kept as its bytes go by, and read back once all
// of them have come.
class RateWindows {
 public:
  explicit RateWindows(uint64_t audioBytes) : total_(audioBytes) {
    if (audioBytes >= kRateLargest) return;
    for (const Mp3Window& w : mp3RateWindows(audioBytes)) kept_.push_back({w, std::vector<uint8_t>(size_t(w.size))});
  }
  void feed(const uint8_t* p, size_t n) {
    for (Kept& k : kept_) {
      uint64_t from = pos_ > k.w.at ? pos_ : k.w.at;
      uint64_t to = pos_ + n < k.w.at + k.w.size ? pos_ + n : k.w.at + k.w.size;
      if (from < to) std::memcpy(k.bytes.data() + (from - k.w.at), p + (from - pos_), size_t(to - from));
    }
    pos_ += n;
  }
  size_t readAt(uint64_t at, uint8_t* dest, size_t max) const {
    if (pos_ != total_) return 0;
    for (const Kept& k : kept_) {
      if (at < k.w.at || max > k.w.size || at - k.w.at > k.w.size - max) continue;
      std::memcpy(dest, k.bytes.data() + (at - k.w.at), max);
      return max;
    }
    return 0;
  }

 private:
  struct Kept {
    Mp3Window w;
    std::vector<uint8_t> bytes;
  };
  std::vector<Kept> kept_;
  uint64_t total_ = 0, pos_ = 0;
};

}  // namespace

std::vector<Mp3Window> mp3RateWindows(uint64_t audioBytes) {
  std::vector<Mp3Window> w;
  w.push_back({0, audioBytes < kRateHeadWindow ? audioBytes : kRateHeadWindow});
  for (uint64_t k = 1; k <= 3; ++k) {
    uint64_t at = audioBytes / 4 * k;
    w.push_back({at, audioBytes - at < kRateWindow ? audioBytes - at : kRateWindow});
  }
  const uint64_t tail = kRateWindow + kRateTrailingTags;
  uint64_t at = audioBytes > tail ? audioBytes - tail : 0;
  w.push_back({at, audioBytes - at});
  return w;
}

bool mp3ConstantRateLength(uint64_t audioBytes, const Mp3ReadAt& readAt, Mp3Length* out) {
  if (!readAt || audioBytes < 4 || audioBytes >= kRateLargest) return false;
  const std::vector<Mp3Window> plan = mp3RateWindows(audioBytes);
  std::vector<uint8_t> w;
  auto fetch = [&](uint64_t at, uint64_t n) {
    w.resize(size_t(n));
    return n == 0 || readAt(at, w.data(), size_t(n)) == n;
  };

  // The first audio frame sets the kind: a Xing, Info or VBRI frame before it is not audio.
  const size_t head = size_t(plan[0].size);
  if (!fetch(0, head)) return false;
  std::vector<uint8_t> start = std::move(w);
  uint32_t len0 = frameBytes(be32(start.data()));
  if (len0 == 0) return false;
  const uint64_t s0 = isHeaderFrame(start.data(), len0 < head ? len0 : head) ? len0 : 0;
  if (s0 + 4 > head) return false;
  const uint32_t ref = be32(start.data() + s0);
  uint32_t spf = 0;
  const uint32_t bitRate = mp3FrameInfo(ref, &spf), sr = sampleRateOf(ref);
  if (frameBytes(ref) == 0) return false;
  RateGrid g;
  g.key = ref & kRateBits;
  g.start = s0;
  g.den = sr;
  bool layerOne = ((ref >> 17) & 3) == 3;
  g.num = layerOne ? uint64_t(48000) * bitRate : uint64_t(spf) * 125 * bitRate;
  g.slack = layerOne ? 6 : 3;

  // Tags behind the audio: an ID3v1 tail, and an APE tag before it or alone.
  uint64_t end = audioBytes;
  uint8_t t[32];
  if (end >= s0 + 4 + 128) {
    if (readAt(end - 128, t, 3) != 3) return false;
    if (std::memcmp(t, "TAG", 3) == 0) end -= 128;
  }
  if (end >= s0 + 4 + 32) {
    if (readAt(end - 32, t, 32) != 32) return false;
    if (std::memcmp(t, "APETAGEX", 8) == 0) {
      uint64_t size = le32(t + 12), total = size + ((le32(t + 20) >> 31) ? 32 : 0);
      if (size < 32 || total > end - s0 - 4 || audioBytes - end + total > kRateTrailingTags) return false;
      end -= total;
    }
  }
  if (end < s0 + 4) return false;

  // The first frames, in a row from the first. Some encoders never pad: frames all of one size
  // then make the grid.
  uint64_t last = s0, frames = 0;
  bool padded = false;
  if (!walkRate(start.data(), size_t(end < head ? end : head), size_t(s0), g, 0, &last, &frames, &padded))
    return false;
  if (!padded) g.num = uint64_t(frameBytes(ref & ~(1u << 9))) * g.den;
  if (end > head) {
    // Windows inside, and the last one up to the end: each at the first frame that two more
    // confirm, which must lie on the grid, and frames of the kind from there on.
    for (size_t k = 1; k <= 4; ++k) {
      uint64_t at = k < 4 ? plan[k].at : end > kRateWindow ? end - kRateWindow : 0;
      if (k < 4 && (at < head || at + kRateWindow > end)) continue;
      size_t i = 0;
      uint64_t n = 0;
      if (!fetch(at, k < 4 ? kRateWindow : end - at) || !resyncIn(w.data(), w.size(), &i) ||
          g.frameAt(at + i) < 0 || !walkRate(w.data(), w.size(), i, g, at, &last, &n))
        return false;
    }
    int64_t n = g.frameAt(last);
    if (n < 0) return false;
    frames = uint64_t(n) + 1;
  }
  out->units = frames * unitsOf(ref);
  return frames > 0;
}

Mp3Length mp3StreamLength(const uint8_t* first, size_t have, uint64_t audioBytes, const Mp3More& more,
                          const Mp3ReadAt& readAt) {
  Mp3Length len;
  size_t look = have < kFrameLookahead ? have : kFrameLookahead;
  if (mp3StatedLength(first, look, audioBytes, &len)) return len;
  uint64_t fed = have < audioBytes ? have : audioBytes;
  const bool random = readAt || fed == audioBytes;
  if (random) {
    // The bytes at hand are read from memory.
    Mp3ReadAt at = [&](uint64_t off, uint8_t* dest, size_t max) -> size_t {
      if (off < fed && max <= fed - off) {
        std::memcpy(dest, first + off, max);
        return max;
      }
      if (!readAt || off >= audioBytes) return 0;
      return readAt(off, dest, audioBytes - off < max ? size_t(audioBytes - off) : max);
    };
    if (mp3ConstantRateLength(audioBytes, at, &len)) return len;
  }
  Mp3FrameCounter counter;
  std::unique_ptr<RateWindows> windows;
  if (!random) windows = std::make_unique<RateWindows>(audioBytes);
  counter.feed(first, size_t(fed));
  if (windows) windows->feed(first, size_t(fed));
  if (more) {
    std::vector<uint8_t> chunk(kCountChunk);
    while (fed < audioBytes) {
      uint64_t want = audioBytes - fed < kCountChunk ? audioBytes - fed : kCountChunk;
      size_t got = more(chunk.data(), size_t(want));
      if (got == 0) break;
      counter.feed(chunk.data(), got);
      if (windows) windows->feed(chunk.data(), got);
      fed += got;
    }
  }
  // Read in order, the stream gets the answer random access would have given the same bytes.
  if (windows && mp3ConstantRateLength(audioBytes,
                                       [&](uint64_t at, uint8_t* dest, size_t max) { return windows->readAt(at, dest, max); },
                                       &len))
    return len;
  counter.finish();
  return counter.length();
}

Mp3Length mp3AudioLength(const uint8_t* audio, size_t size) {
  FirstFrame f = findFirstMp3Frame(audio, size, size);
  if (f.seconds == 0) return {};
  return mp3StreamLength(audio + f.offset, size - f.offset, size - f.offset, {});
}

bool id3v2TagCannotFit(const uint8_t* head, uint64_t left) {
  bool id3 = std::memcmp(head, "ID3", 3) == 0;
  if (!id3 && std::memcmp(head, "MP3", 3) != 0 && std::memcmp(head, "TAG", 3) != 0) return false;
  uint32_t block = id3v2TagSize(head);
  if (block == 0) return id3;  // a size no tag has
  return block > left;
}

Mp3Start findMp3Start(const uint8_t* data, size_t size) {
  Mp3Start r;
  size_t off = 0;
  while (off + 10 <= size) {
    const uint8_t* p = data + off;
    if (id3v2TagCannotFit(p, size - off)) {
      for (size_t i = off + 10; i + 4 <= size; ++i) {
        if (data[i] != 0xFF || confirmRun(data + i, size - i, true) <= 0) continue;
        if (r.firstTagSize == 0) r.firstTagSize = uint32_t(i - off);
        r.audio = i;
        r.resynced = true;
        return r;
      }
      break;  // no audio behind it
    }
    uint32_t block = id3v2TagSize(p);
    if (block == 0) break;
    if (r.firstTagSize == 0) r.firstTagSize = block;
    off += block;
  }
  r.audio = off;
  return r;
}

}  // namespace zel
