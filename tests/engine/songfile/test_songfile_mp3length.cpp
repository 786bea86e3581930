// MP3 length from frame headers: synthetic headers for each rule, real encoders' files against
// ffprobe.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/songfile/mp3length.h"
#include "engine/songfile/tagreader.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

enum Version { V25 = 0, VReserved = 1, V2 = 2, V1 = 3 };
enum Layer { LReserved = 0, L3 = 1, L2 = 2, L1 = 3 };

uint32_t header(int version, int layer, int bitrateIndex, int rateIndex = 0, bool padding = false,
                bool mono = false, bool crc = false) {
  return 0xFFE00000u | uint32_t(version) << 19 | uint32_t(layer) << 17 | (crc ? 0u : 1u) << 16 |
         uint32_t(bitrateIndex) << 12 | uint32_t(rateIndex) << 10 | (padding ? 1u : 0u) << 9 |
         (mono ? 3u : 0u) << 6;
}

void putHeader(std::vector<uint8_t>& b, size_t at, uint32_t h) {
  b[at] = uint8_t(h >> 24);
  b[at + 1] = uint8_t(h >> 16);
  b[at + 2] = uint8_t(h >> 8);
  b[at + 3] = uint8_t(h);
}
void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) { putHeader(b, at, v); }

// A buffer holding a frame header at 0 and, when `next` is not 0, the same header at `next`.
std::vector<uint8_t> twoFrames(uint32_t h, size_t next, size_t size = 4096) {
  std::vector<uint8_t> b(size, 0);
  putHeader(b, 0, h);
  if (next) putHeader(b, next, h);
  return b;
}

std::vector<uint8_t> withXing(uint32_t h, size_t at, const char* tag, uint32_t flags,
                              uint32_t frames, uint32_t bytes) {
  std::vector<uint8_t> b(4096, 0);
  putHeader(b, 0, h);
  std::memcpy(&b[at], tag, 4);
  putBe32(b, at + 4, flags);
  size_t p = at + 8;
  if (flags & 1) putBe32(b, p, frames), p += 4;
  if (flags & 2) putBe32(b, p, bytes);
  return b;
}

}  // namespace

TEST(Mp3Length, FrameInfoGivesRatesAndRefusesInvalidHeaders) {
  struct Case {
    uint32_t h;
    uint32_t kbps, spf;
  } cases[] = {
      {header(V1, L3, 9), 128, 1152},
      {header(V1, L2, 14), 384, 1152},
      {header(V1, L1, 14), 448, 384},
      {header(V2, L3, 8), 64, 576},
      {header(V25, L3, 1), 8, 576},
      {header(V2, L1, 14), 256, 384},
      {header(V2, L2, 14), 160, 1152},
      {header(V1, L3, 15), 0, 0},         // bit rate index 15
      {header(V1, L3, 0), 0, 0},          // free format
      {header(VReserved, L3, 9), 0, 0},   // reserved version
      {header(V1, LReserved, 9), 0, 0},   // reserved layer
      {header(V1, L3, 9) & ~0x00200000u, 0, 0},  // a sync bit missing
  };
  for (const Case& c : cases) {
    uint32_t spf = 99;
    EXPECT_EQ(zel::mp3FrameInfo(c.h, &spf), c.kbps) << std::hex << c.h;
    EXPECT_EQ(spf, c.spf) << std::hex << c.h;
  }
}

TEST(Mp3Length, Id3TagSizeReadsSyncsafeSizesAndRefusesImplausibleOnes) {
  struct Case {
    const char* head;  // 10 bytes
    uint32_t size;
  } cases[] = {
      {"ID3\x03\x00\x00\x00\x00\x02\x01", 257 + 10},
      {"ID3\x04\x00\x00\x00\x00\x00\x00", 10},
      {"MP3\x03\x00\x00\x00\x00\x00\x05", 15},
      {"TAG\x03\x00\x00\x00\x00\x00\x05", 15},
      {"ID3\x03\x00\x00\x07\x7f\x7f\x7f", (1u << 24) - 1 + 10},
      {"ID3\x03\x00\x00\x08\x00\x00\x00", 0},  // bit 3 of the first size byte: 2^24
      {"ID3\x03\x00\x00\x40\x00\x00\x00", 0},  // bit 6
      {"ID3\x03\x00\x00\x80\x00\x00\x01", 11}, // the eighth bit of each byte is not counted
      {"XYZ\x03\x00\x00\x00\x00\x00\x05", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zel::id3v2TagSize(reinterpret_cast<const uint8_t*>(c.head)), c.size) << c.head;
}

TEST(Mp3Length, DurationByXingHeaderOrConfirmedConstantBitRate) {
  uint32_t cbr = header(V1, L3, 9);  // 128 kbit/s, 44.1 kHz: frames of 417 bytes
  struct Case {
    const char* what;
    std::vector<uint8_t> buf;
    uint64_t audioBytes;
    uint32_t seconds;
  } cases[] = {
      {"constant rate confirmed by the next frame", twoFrames(cbr, 417), 4800000, 300},
      {"no second frame", twoFrames(cbr, 0), 4800000, 0},
      {"second frame one byte off", twoFrames(cbr, 418), 4800000, 0},
      {"padding moves the next frame", twoFrames(header(V1, L3, 9, 0, true), 418), 4800000, 300},
      {"layer I counts 4-byte slots", twoFrames(header(V1, L1, 4, 0, true), (12 * 128000 / 44100 + 1) * 4), 160000, 10},
      {"a short stream still lasts a second", twoFrames(cbr, 417), 1000, 1},
      {"Xing frame count", withXing(cbr, 36, "Xing", 1, 9000, 0), 4800000, 235},
      {"Info is read like Xing", withXing(cbr, 36, "Info", 3, 9000, 123456), 4800000, 235},
      {"Xing with a byte count of 0 is not used", withXing(cbr, 36, "Xing", 3, 9000, 0), 4800000, 0},
      {"with a CRC, where encoders put it", withXing(header(V1, L3, 9, 0, false, false, true), 36, "Xing", 1, 9000, 0), 4800000, 235},
      {"with a CRC, 2 bytes further", withXing(header(V1, L3, 9, 0, false, false, true), 38, "Xing", 1, 9000, 0), 4800000, 235},
      {"without a CRC, never 2 bytes further", withXing(cbr, 38, "Xing", 1, 9000, 0), 4800000, 0},
      {"MPEG-1 mono: side information of 17", withXing(header(V1, L3, 9, 0, false, true), 21, "Xing", 1, 441, 0), 200000, 11},
      {"MPEG-2 stereo: 17", withXing(header(V2, L3, 8), 21, "Xing", 1, 3829, 0), 200000, 100},
      {"MPEG-2 mono: 9", withXing(header(V2, L3, 8, 0, false, true), 13, "Xing", 1, 3829, 0), 200000, 100},
      {"MPEG-2.5 at 8 kHz", withXing(header(V25, L3, 2, 2, false, true), 13, "Xing", 1, 1389, 0), 100000, 100},
      // A frame count the bytes cannot hold even at the lowest bit rate (32 kbit/s for MPEG-1,
      // 8 for MPEG-2): the length comes from the size and the frame's own bit rate.
      {"a damaged frame count", withXing(cbr, 36, "Info", 1, 0xFFFFFFFF, 0), 4800000, 300},
      {"a count just within 32 kbit/s", withXing(cbr, 36, "Xing", 1, 45977, 0), 4800000, 1201},
      {"a count just beyond it", withXing(cbr, 36, "Xing", 1, 46015, 0), 4800000, 300},
      {"MPEG-2 may go down to 8 kbit/s", withXing(header(V2, L3, 8), 21, "Xing", 1, 5743, 0), 200000, 150},
      {"reserved sample rate", twoFrames(header(V1, L3, 9, 3), 417), 4800000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zel::mp3XingDuration(c.buf.data(), c.audioBytes, c.buf.size()), c.seconds) << c.what;
}

// The frame check looks up to 1,728 bytes ahead (MPEG-1 layer II, 384 kbit/s at 32 kHz); a
// candidate whose next frame or Xing fields lie outside the bytes at hand is not confirmed, and
// nothing outside them is read (the buffers are exactly as long as given).
TEST(Mp3Length, NothingBeyondTheBufferIsRead) {
  uint32_t mp2 = header(V1, L2, 14, 2);
  std::vector<uint8_t> b(4096, 0);
  putHeader(b, 2600, mp2);
  EXPECT_EQ(zel::scanForMp3Frame(b.data(), b.size(), 2651, 1 << 20).seconds, 0u);
  std::vector<uint8_t> two(1728 + 4, 0);
  putHeader(two, 0, mp2);
  putHeader(two, 1728, mp2);
  EXPECT_EQ(zel::mp3XingDuration(two.data(), 1 << 20, two.size()), 21u);
  EXPECT_EQ(zel::mp3XingDuration(two.data(), 1 << 20, two.size() - 1), 0u);
  std::vector<uint8_t> xing(40, 0);  // "Xing" fits, its frame count does not
  putHeader(xing, 0, header(V1, L3, 9));
  std::memcpy(&xing[36], "Xing", 4);
  EXPECT_EQ(zel::mp3XingDuration(xing.data(), 1 << 20, xing.size()), 0u);
  std::vector<uint8_t> three(3, 0xFF);
  EXPECT_EQ(zel::scanForMp3Frame(three.data(), three.size(), 2651, 3).seconds, 0u);
}

TEST(Mp3Length, ScanFindsTheFirstFrameWithinItsRange) {
  uint32_t cbr = header(V1, L3, 9);
  std::vector<uint8_t> b(4096, 0);
  putHeader(b, 100, cbr);
  putHeader(b, 517, cbr);
  auto s = zel::scanForMp3Frame(b.data(), b.size(), 2651, 4800100);
  EXPECT_EQ(s.seconds, 300u);
  EXPECT_EQ(s.offset, 100u);
  EXPECT_EQ(zel::scanForMp3Frame(b.data(), b.size(), 100, 4800100).seconds, 0u);
}

// The first-frame search judges each offset on the same bytes however many a caller has read:
// a reader that reads in steps finds what one that read everything finds.
TEST(Mp3Length, FirstFrameSearchGivesOneAnswerHoweverTheBytesCome) {
  uint32_t cbr = header(V1, L3, 9);
  for (size_t at : {size_t(0), size_t(1000), size_t(6000), size_t(65535), size_t(65536)}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> b(at + 417 + 3072, 0x33);
    putHeader(b, at, cbr);
    putHeader(b, at + 417, cbr);
    const uint64_t audio = 4800000 + at;  // 300 s behind the junk
    auto whole = zel::findFirstMp3Frame(b.data(), b.size(), audio);
    EXPECT_EQ(whole.seconds, at < 65536 ? 300u : 0u);
    if (whole.seconds) {
      EXPECT_EQ(whole.offset, at);
    }
    auto part = zel::findFirstMp3Frame(b.data(), std::min<size_t>(b.size(), 8192), audio, 0, false);
    if (at + 3072 <= 8192) {
      EXPECT_EQ(part.seconds, 300u) << "decided in the first bytes";
    } else {
      EXPECT_EQ(part.seconds, 0u) << "not judged before its look-ahead is there";
      EXPECT_EQ(part.next, 8192u - 3072u + 1);
      part = zel::findFirstMp3Frame(b.data(), b.size(), audio, part.next, true);
    }
    EXPECT_EQ(part.seconds, whole.seconds);
    EXPECT_EQ(part.offset, whole.offset);
  }
}

// Files made by lame and ffmpeg: the length read from the first frame agrees with ffprobe up to
// the whole-second cut.
TEST(Mp3Length, RealEncodersAgreeWithFfprobe) {
  for (const char* name : {"cbr64_info.mp3", "cbr64_plain.mp3", "vbr_xing.mp3", "vbr_crc.mp3",
                           "mpeg2_mono.mp3", "mpeg25_mono.mp3", "mp2_384k_32k.mp3"}) {
    std::string path = fixture(name);
    double probe = ffprobeSeconds(path);
    ASSERT_GT(probe, 0) << name;
    uint32_t ours = zel::readSongTags(w(path), nullptr, false);
    EXPECT_EQ(ours, uint32_t(std::floor(probe + 0.05))) << name << " ffprobe " << probe;
  }
}

namespace {

constexpr uint64_t kUnits = zel::Mp3Length::kUnitsPerSecond;

// `n` frames of header `h`, each `bytes` long (the body zero).
std::vector<uint8_t> frames(uint32_t h, size_t bytes, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> f(bytes, 0);
    putHeader(f, 0, h);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

std::vector<uint8_t> id3Tag(uint32_t claimed, size_t real) {
  std::vector<uint8_t> t(10 + real, 0);
  std::memcpy(t.data(), "ID3\x03\x00\x00", 6);
  for (int i = 0; i < 4; ++i) t[6 + size_t(i)] = uint8_t((claimed >> (21 - 7 * i)) & 0x7F);
  return t;
}

void append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace

// A Xing, Info or VBRI header counts only when the song's size bears it out.
TEST(Mp3Length, AStatedLengthCountsOnlyWhenTheSizeBearsItOut) {
  uint32_t cbr = header(V1, L3, 9);
  auto vbri = [&](uint32_t bytes, uint32_t count) {
    std::vector<uint8_t> b(4096, 0);
    putHeader(b, 0, cbr);
    std::memcpy(&b[36], "VBRI", 4);
    putBe32(b, 46, bytes);
    putBe32(b, 50, count);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> buf;
    uint64_t audioBytes;
    bool trusted;
  } cases[] = {
      {"Info whose byte count is the song's", withXing(cbr, 36, "Info", 3, 9000, 4800000), 4800000, true},
      {"within a sixteenth", withXing(cbr, 36, "Xing", 3, 9000, 4600000), 4800000, true},
      {"a song cut in half", withXing(cbr, 36, "Info", 3, 9000, 4800000), 2400000, false},
      {"two songs behind one header", withXing(cbr, 36, "Info", 3, 9000, 2400000), 4800000, false},
      {"no byte count to compare", withXing(cbr, 36, "Xing", 1, 9000, 0), 4800000, true},
      {"a byte count of 0", withXing(cbr, 36, "Xing", 3, 9000, 0), 4800000, false},
      {"no frame count", withXing(cbr, 36, "Xing", 2, 0, 4800000), 4800000, false},
      {"more frames than the bytes hold", withXing(cbr, 36, "Info", 3, 0xFFFFFFFF, 4800000), 4800000, false},
      {"VBRI", vbri(4800000, 9000), 4800000, true},
      {"VBRI of another size", vbri(1200000, 9000), 4800000, false},
      {"no header at all", twoFrames(cbr, 417), 4800000, false},
  };
  for (const Case& c : cases) {
    zel::Mp3Length len;
    EXPECT_EQ(zel::mp3StatedLength(c.buf.data(), c.buf.size(), c.audioBytes, &len), c.trusted) << c.what;
    if (c.trusted) {
      EXPECT_EQ(len.units, 9000 * 1152 * (kUnits / 44100)) << c.what;
      EXPECT_EQ(len.seconds(), 235u) << c.what;
    }
  }
}

// The frames of joined streams are counted across a tag, junk, a change of sample rate and an
// ID3v1 tail, one frame that carries a Xing header is not audio, and the count is the same
// however the bytes come.
TEST(Mp3Length, FramesAreCountedAcrossWhatLiesBetweenThemHoweverTheBytesCome) {
  uint32_t a = header(V1, L3, 9);        // 44.1 kHz, 417 bytes
  uint32_t b = header(V1, L3, 9, 1);     // 48 kHz, 384 bytes
  std::vector<uint8_t> s = withXing(a, 36, "Xing", 0, 0, 0);  // no counts: it tells nothing
  s.resize(417);
  append(s, frames(a, 417, 40));
  append(s, id3Tag(90, 90));
  append(s, std::vector<uint8_t>(33, 0x11));
  append(s, frames(b, 384, 25));
  std::vector<uint8_t> tail(128, 0);
  std::memcpy(tail.data(), "TAG", 3);
  append(s, tail);
  const uint64_t expect = 40 * 1152 * (kUnits / 44100) + 25 * 1152 * (kUnits / 48000);
  for (size_t piece : {s.size(), size_t(1), size_t(7), size_t(500)}) {
    SCOPED_TRACE(piece);
    zel::Mp3FrameCounter c;
    for (size_t at = 0; at < s.size(); at += piece) c.feed(s.data() + at, std::min(piece, s.size() - at));
    c.finish();
    EXPECT_EQ(c.frames(), 65u);
    EXPECT_EQ(c.length().units, expect);
  }
  EXPECT_EQ(zel::mp3AudioLength(s.data(), s.size()).units, expect);
  EXPECT_EQ(zel::mp3AudioLength(tail.data(), tail.size()).units, 0u) << "no audio";
}

TEST(Mp3Length, TheAudioBeginsBehindTagsThatFitAndByItsFramesBehindOneThatCannot) {
  uint32_t a = header(V1, L3, 9);
  std::vector<uint8_t> audio = frames(a, 417, 10);
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    size_t audio;
    uint32_t first;
    bool resynced;
  } cases[] = {
      {"no tag", {}, 0, 0, false},
      {"two stacked tags", [] { auto t = id3Tag(100, 100); append(t, id3Tag(20, 20)); return t; }(), 140, 110, false},
      {"a tag claiming more than the song", id3Tag(1 << 20, 300), 310, 310, true},
      {"a size no tag has", id3Tag(0x0FFFFFFF, 300), 310, 310, true},
      {"a second tag that cannot fit", [] { auto t = id3Tag(50, 50); append(t, id3Tag(1 << 22, 64)); return t; }(), 134, 60, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> song = c.head;
    append(song, audio);
    zel::Mp3Start st = zel::findMp3Start(song.data(), song.size());
    EXPECT_EQ(st.audio, c.audio) << c.what;
    EXPECT_EQ(st.firstTagSize, c.first) << c.what;
    EXPECT_EQ(st.resynced, c.resynced) << c.what;
  }
  std::vector<uint8_t> nothing = id3Tag(1 << 20, 3000);
  EXPECT_FALSE(zel::findMp3Start(nothing.data(), nothing.size()).resynced) << "no audio behind it";
}

namespace {

// `n` frames of one bit rate, padded as encoders pad them: each frame as long as the nominal
// frame size makes it from the start (MPEG-1, or MPEG-2 with `version`; layer I pads by 4 bytes).
std::vector<uint8_t> constantRate(int n, int bitrateIndex, int rateIndex = 0, bool mono = false,
                                  int layer = L3, int version = V1) {
  const uint32_t plain = header(version, layer, bitrateIndex, rateIndex, false, mono);
  uint32_t spf = 0;
  const uint64_t kbps = zel::mp3FrameInfo(plain, &spf);
  const uint64_t rates[4][3] = {{11025, 12000, 8000}, {}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  const uint64_t sr = rates[version][rateIndex];
  const uint64_t unit = layer == L1 ? 4 : 1, num = layer == L1 ? 12000 * kbps : spf / 8 * 1000 * kbps;
  std::vector<uint8_t> out;
  for (uint64_t i = 0; i < uint64_t(n); ++i) {
    uint64_t slots = (i + 1) * num / sr - i * num / sr;
    std::vector<uint8_t> f(size_t(slots * unit), 0);
    putHeader(f, 0, header(version, layer, bitrateIndex, rateIndex, slots > num / sr, mono));
    append(out, f);
  }
  return out;
}

// The frames of a stream counted one by one.
uint64_t counted(const std::vector<uint8_t>& s) {
  zel::Mp3FrameCounter c;
  c.feed(s.data(), s.size());
  c.finish();
  return c.length().units;
}

std::vector<uint8_t> apeTag(uint32_t items) {
  std::vector<uint8_t> t;
  auto block = [&](bool isHeader) {
    std::vector<uint8_t> b(32, 0);
    std::memcpy(b.data(), "APETAGEX", 8);
    set32(b, 8, 2000);
    set32(b, 12, items + 32);
    set32(b, 20, 0x80000000u | (isHeader ? 0x20000000u : 0));
    return b;
  };
  append(t, block(true));
  append(t, std::vector<uint8_t>(items, 'a'));
  append(t, block(false));
  return t;
}

}  // namespace

// A stream without a header to believe is measured from its size when frames sampled through it
// agree on one bit rate, sample rate, channel mode and layer and lie where whole frames put them;
// to the frame, as counting them gives. Anything else is counted. Either way the length is the
// same whether the bytes are read anywhere or in order, and sampling reads only its windows.
TEST(Mp3Length, AConstantRateStreamIsMeasuredFromItsSizeAndAnythingElseIsCounted) {
  auto cbr = [](int n = 6000) { return constantRate(n, 9); };  // 2.5 MB at 128 kbit/s
  auto with = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    append(a, b);
    return a;
  };
  auto cut = [](std::vector<uint8_t> s, size_t drop) {
    s.resize(s.size() - drop);
    return s;
  };
  std::vector<uint8_t> id3v1(128, 0);
  std::memcpy(id3v1.data(), "TAG", 3);
  auto behindInfo = [&] {
    std::vector<uint8_t> s = withXing(header(V1, L3, 9), 36, "Info", 0, 0, 0);  // no counts
    s.resize(417);
    return with(s, cbr());
  };
  // The frame of a 44.1 kHz layer III stream that holds byte `at`.
  auto frameHolding = [](const std::vector<uint8_t>& s, size_t at) {
    for (size_t p = 0;;) {
      uint32_t h = uint32_t(s[p]) << 24 | uint32_t(s[p + 1]) << 16 | uint32_t(s[p + 2]) << 8;
      size_t next = p + zel::mp3FrameInfo(h, nullptr) * 144000 / 44100 + ((h >> 9) & 1);
      if (next > at) return p;
      p = next;
    }
  };
  auto rateAt = [&](std::vector<uint8_t> s, size_t at, int index) {
    size_t p = frameHolding(s, at);
    s[p + 2] = uint8_t((s[p + 2] & 0x0F) | (index << 4));
    return s;
  };
  std::vector<uint8_t> plain = cbr();
  std::vector<uint8_t> silentStart = constantRate(450, 1);  // 47 KB at 32 kbit/s
  for (int i = 0; i < 30; ++i) append(silentStart, constantRate(150, 9 + i % 3));
  struct Case {
    const char* what;
    std::vector<uint8_t> s;
    bool sampled;
  } cases[] = {
      {"one bit rate", plain, true},
      {"behind an Info frame that states no counts", behindInfo(), true},
      {"an ID3v1 tail", with(plain, id3v1), true},
      {"an APE tag and an ID3v1 tail", with(with(plain, apeTag(300)), id3v1), true},
      {"an APE tag alone", with(plain, apeTag(3000)), true},
      {"cut inside the last frame's header", cut(plain, 415), true},
      {"cut 4 bytes into the last frame", cut(plain, 413), true},
      {"cut 5 bytes into it", cut(plain, 412), true},
      {"cut half way through it", cut(plain, 200), true},
      {"cut off behind an ID3v1 tail", with(cut(plain, 200), id3v1), true},
      {"MPEG-1 at 48 kHz, 320 kbit/s", constantRate(3000, 14, 1), true},
      {"MPEG-2 at 22.05 kHz, mono", constantRate(6000, 8, 0, true, L3, V2), true},
      {"MPEG-2.5 at 11.025 kHz", constantRate(6000, 5, 0, false, L3, V25), true},
      {"layer II at 44.1 kHz", constantRate(3000, 10, 0, false, L2), true},
      {"layer I pads by 4 bytes", constantRate(9000, 4, 0, false, L1), true},
      {"a short stream", constantRate(20, 9), true},
      {"an encoder that never pads", frames(header(V1, L3, 9), 417, 6000), true},
      {"padding that stops after the start", with(constantRate(200, 9), frames(header(V1, L3, 9), 417, 6000)), false},
      {"two songs of one rate joined", with(plain, cbr(3000)), true},
      {"the first of them cut inside a frame", with(cut(plain, 200), cbr(3000)), false},
      {"a tag between them", with(with(plain, id3Tag(990, 990)), cbr(3000)), false},
      {"a tag in, as many bytes out further on: the end lies on the grid again", [&] {
         auto s = plain;
         size_t in = frameHolding(s, s.size() * 3 / 10), out = frameHolding(s, s.size() * 7 / 10);
         s.erase(s.begin() + ptrdiff_t(out), s.begin() + ptrdiff_t(out + 990));
         std::vector<uint8_t> tag = id3Tag(980, 980);
         s.insert(s.begin() + ptrdiff_t(in), tag.begin(), tag.end());
         return s;
       }(), false},
      {"two bit rates joined", with(plain, constantRate(3000, 10)), false},
      {"mono joined to stereo", with(plain, constantRate(3000, 9, 0, true)), false},
      {"44.1 kHz joined to 48 kHz", with(plain, constantRate(3000, 9, 1)), false},
      {"variable bit rate behind a silent start", silentStart, false},
      {"another rate at a quarter", rateAt(plain, plain.size() / 4 + 3000, 10), false},
      {"another rate at the half", rateAt(plain, plain.size() / 2 + 3000, 10), false},
      {"another rate at three quarters", rateAt(plain, plain.size() / 4 * 3 + 3000, 10), false},
      {"another rate in the last frame", rateAt(plain, plain.size() - 1, 10), false},
      {"a frame header damaged at the half", [&] {
         auto s = plain;
         s[frameHolding(s, s.size() / 2 + 3000)] = 0x7F;
         return s;
       }(), false},
      {"junk behind the last frame", with(plain, bytes("LYRICSBEGININD00003110EAL00012some words")), false},
      {"an APE tag claiming more than the song", [&] {
         auto s = with(plain, apeTag(100));
         set32(s, s.size() - 20, 0x7FFFFFFF);
         return s;
       }(), false},
      {"an APE tag larger than a tag may be", with(plain, apeTag(40000)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t>& s = c.s;
    std::vector<zel::Mp3Window> plan = zel::mp3RateWindows(s.size());
    uint64_t read = 0;
    zel::Mp3ReadAt readAt = [&](uint64_t at, uint8_t* dest, size_t max) -> size_t {
      bool inPlan = false;
      for (const zel::Mp3Window& w : plan) inPlan |= at >= w.at && at + max <= w.at + w.size;
      EXPECT_TRUE(inPlan) << "read of " << max << " at " << at;
      if (at >= s.size()) return 0;
      size_t n = std::min<uint64_t>(max, s.size() - at);
      std::memcpy(dest, s.data() + at, n);
      read += n;
      return n;
    };
    zel::Mp3Length sampled;
    EXPECT_EQ(zel::mp3ConstantRateLength(s.size(), readAt, &sampled), c.sampled);
    const uint64_t expect = counted(s);
    ASSERT_GT(expect, 0u);
    if (c.sampled) {
      EXPECT_EQ(sampled.units, expect) << "to the frame";
      EXPECT_LE(read, 100u * 1024) << "of " << s.size();
    }
    EXPECT_EQ(zel::mp3AudioLength(s.data(), s.size()).units, expect);
    // Read in order (a deflated archive member): the same length.
    size_t pos = 4096;
    zel::Mp3More more = [&](uint8_t* dest, size_t max) {
      size_t n = std::min<size_t>({max, s.size() - pos, 5000});
      std::memcpy(dest, s.data() + pos, n);
      pos += n;
      return n;
    };
    EXPECT_EQ(zel::mp3StreamLength(s.data(), 4096, s.size(), more).units, expect);
    // A source that fails part way is not measured by its size.
    if (s.size() > 64 * 1024) {
      EXPECT_FALSE(zel::mp3ConstantRateLength(
          s.size(), [&](uint64_t at, uint8_t* d, size_t m) { return at > s.size() / 2 ? 0 : readAt(at, d, m); },
          &sampled));
    }
  }
}
