/*
 * Feeds made-up CD+G packet streams to CdgDecoder and checks the picture, palette and scroll state
 * it ends up with. Most tests build a CdgStream and play it from a fresh decoder with decodeAll,
 * or hand single packets to interpret to look at the state in between. The later ones use
 * decodeTo, which follows a line's position and has to cope with jumps back. Whole screens are
 * compared as strings or hashes, since one packet may change any part of the picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/kscreen/cdgdecoder.h"
#include "tests/support/cdgstream.h"

using zel::CdgDecoder;
using zeltest::CdgStream;

namespace {

// Packets are 24 bytes each and must go in stream order, because XOR tiles and scrolls build on
// the picture so far.
std::unique_ptr<CdgDecoder> decodeAll(const CdgStream& s, int32_t channel = 0,
                                      CdgDecoder::Kind kind = CdgDecoder::Kind::Screen) {
  auto d = std::make_unique<CdgDecoder>(kind);
  for (int32_t i = 0; i < s.count(); ++i) d->interpret(s.data() + 24 * i, channel);
  return d;
}

// The screen is one byte per pixel holding a colour index, 64800 bytes in all, so it can be
// compared and searched as a string.
std::string screenOf(const CdgDecoder& d) {
  return std::string(reinterpret_cast<const char*>(d.memory()), zel::kCdgWidth * zel::kCdgHeight);
}

// The saved palette, table flags, first preset colour and transparent colour are not mixed in, so
// equal hashes say nothing about those.
uint64_t hashOf(const CdgDecoder& d) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the screen, the palette and the offsets
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  mix(d.memory(), zel::kCdgWidth * zel::kCdgHeight);
  mix(d.palette(), 16 * 4);
  int32_t extra[] = {d.hOffset(), d.vOffset(), d.borderColour(), d.presetColour()};
  mix(extra, sizeof extra);
  return h;
}

// The 6 x 12 pixels of a tile as indexes.
std::string tilePixels(const CdgDecoder& d, int row, int column) {
  // Pixels run row by row from the top left. Indexes above 9 continue in ASCII after '9', so 10 is
  // ':' and 15 is '?'.
  std::string s;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 6; ++x) s += static_cast<char>('0' + d.index(column * 6 + x, row * 12 + y));
  return s;
}

// 0x2A is 101010 and 0x15 is 010101 in binary, the highest bit being the left pixel. Set bits take
// a tile's second colour, clear bits its first.
const CdgStream::Rows kChecker = {0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15,
                                  0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15};

}  // namespace

TEST(CdgDecoder, ResetState) {
  CdgDecoder d;
  for (int i = 0; i < 16; ++i) {
    // The top byte is 01 here but 00 in a converted colour, so an entry never loaded can be told
    // from loaded black, 0x00010101.
    EXPECT_EQ(d.palette()[i], 0x01010101u);
    EXPECT_EQ(d.savedPalette()[i], 0x01010101u);
  }
  // -1 and 255 lie outside the colour indexes 0 to 15 and so mean that no such colour has been
  // set.
  EXPECT_EQ(d.firstPresetColour(), -1);
  EXPECT_EQ(d.transparentColour(), 255);
  EXPECT_EQ(d.tableFlags(), 0);
  EXPECT_EQ(screenOf(d), std::string(64800, '\0'));
}

TEST(CdgDecoder, PresetsFillTheScreenAndRememberTheFirstColour) {
  CdgStream s;
  // The second preset has repeat number 3 and still fills the screen. It replaces the current
  // preset colour, 4 by 7, but not the remembered first one.
  s.memoryPreset(4, 0).memoryPreset(7, 3).borderPreset(5).transparent(9);
  auto d = decodeAll(s);
  EXPECT_EQ(screenOf(*d), std::string(64800, '\7'));  // every copy fills, whatever its repeat
  EXPECT_EQ(d->presetColour(), 7);
  EXPECT_EQ(d->firstPresetColour(), 4);
  EXPECT_EQ(d->borderColour(), 5);
  EXPECT_EQ(d->transparentColour(), 9);

  auto preview = decodeAll(s, 0, CdgDecoder::Kind::Preview);
  EXPECT_EQ(preview->firstPresetColour(), -1);  // screen-thread-only state
  EXPECT_EQ(preview->transparentColour(), 255);
}

TEST(CdgDecoder, TilesNormalAndXor) {
  CdgStream s;
  s.memoryPreset(1).tile(2, 3, 4, 10, kChecker);
  auto d = decodeAll(s);
  // Row 4, column 10 covers x 60 to 65 and y 48 to 59. The first 12 characters are its top two
  // pixel rows, 0x2A and then 0x15 in colours 2 and 3.
  EXPECT_EQ(tilePixels(*d, 4, 10).substr(0, 12), "323232232323");
  // Neighbours untouched.
  EXPECT_EQ(d->index(59, 48), 1);
  EXPECT_EQ(d->index(66, 48), 1);
  EXPECT_EQ(d->index(60, 47), 1);
  EXPECT_EQ(d->index(60, 60), 1);

  std::string before = screenOf(*d);
  CdgStream x;
  x.tile(5, 12, 4, 10, kChecker, true);
  d->interpret(x.data(), 0);
  // 3 ^ 12 = 15, 2 ^ 5 = 7: cut to 4 bits.
  EXPECT_EQ(tilePixels(*d, 4, 10).substr(0, 6), "?7?7?7");
  d->interpret(x.data(), 0);
  EXPECT_EQ(screenOf(*d), before);  // XOR twice restores
}

TEST(CdgDecoder, IgnoredBitsAreMasked) {
  CdgStream clean, noisy;
  noisy.noisy();
  // Both streams get the same packets. The tile sits in the last cell of the grid and the scroll
  // sets both offsets, so a stray bit that got through would move something the hash covers.
  for (CdgStream* s : {&clean, &noisy})
    s->memoryPreset(2).tile(1, 6, 17, 49, kChecker).scroll(true, 0, 1, 3, 2, 7);
  EXPECT_EQ(hashOf(*decodeAll(clean)), hashOf(*decodeAll(noisy)));
}

TEST(CdgDecoder, ChannelFilter) {
  struct Case {
    int tileChannel, selected;
    bool drawn;
  } cases[] = {{0, 0, true}, {0, 5, true}, {5, 5, true}, {5, 0, false}, {5, 6, false},
               {15, 15, true}, {12, 12, true}, {3, 12, false}};
  for (const Case& c : cases) {
    CdgStream s;
    s.solidTile(9, 0, 0, c.tileChannel);
    CdgDecoder d;
    bool changed = d.interpret(s.data(), c.selected);
    EXPECT_EQ(d.index(0, 0), c.drawn ? 9 : 0) << c.tileChannel << " " << c.selected;
    EXPECT_EQ(changed, c.drawn);
  }
}

TEST(CdgDecoder, EdgesOfTheTileGrid) {
  struct Case {
    int row, column;
    // Rows 0 to 17 and columns 0 to 49 are on the screen. 31 and 63 are the largest values the
    // packet's row and column bits can hold.
    bool drawn;
  } cases[] = {{17, 0, true}, {0, 49, true}, {17, 49, true}, {18, 0, false},
               {0, 50, false}, {31, 63, false}};
  for (const Case& c : cases) {
    CdgStream s;
    s.solidTile(6, c.row, c.column);
    CdgDecoder d;
    // Outside the grid nothing is drawn, but the picture still counts as changed.
    EXPECT_TRUE(d.interpret(s.data(), 0));
    std::string screen = screenOf(d);
    bool any = screen.find('\6') != std::string::npos;
    EXPECT_EQ(any, c.drawn) << c.row << "," << c.column;
    if (c.drawn) {
      EXPECT_EQ(d.index(c.column * 6 + 5, c.row * 12 + 11), 6);
      // A tile is 6 x 12 = 72 pixels; with the far corner checked too, none is missing and none
      // has spilled over.
      EXPECT_EQ(std::count(screen.begin(), screen.end(), '\6'), 72);
    }
  }
}

TEST(CdgDecoder, ScrollCopyRestoresAndPresetFills) {
  CdgStream base;
  base.memoryPreset(1);
  // Colours depend on row and column, so a shift in either direction changes the picture and
  // cannot pass for the original.
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 50; c += 7) base.tile(r % 16, (r + c) % 16, r, c, kChecker);
  auto d = decodeAll(base);
  const std::string original = screenOf(*d);

  struct Move {
    int h1, v1, h2, v2;
  } moves[] = {{0, 2, 0, 1}, {0, 1, 0, 2}, {1, 0, 2, 0}, {2, 0, 1, 0}, {1, 1, 2, 2}};
  // Each pair scrolls one way and back again. Copy mode wraps what leaves the screen round to the
  // other side, so nothing is lost. d must end as it began, as it is the reference for the checks
  // below.
  for (const Move& m : moves) {
    CdgStream a, b;
    a.scroll(true, 0, m.h1, 0, m.v1, 0);
    b.scroll(true, 0, m.h2, 0, m.v2, 0);
    d->interpret(a.data(), 0);
    EXPECT_NE(screenOf(*d), original);
    d->interpret(b.data(), 0);
    EXPECT_EQ(screenOf(*d), original) << m.h1 << m.v1;
  }

  // Copy up moves the top band to the bottom; Preset up fills it with the colour instead.
  CdgStream up, presetUp, presetLeft;
  up.scroll(true, 0, 0, 0, 2, 0);
  presetUp.scroll(false, 13, 0, 0, 2, 0);
  presetLeft.scroll(false, 14, 2, 0, 0, 0);
  auto copied = decodeAll(base);
  copied->interpret(up.data(), 0);
  for (int x = 0; x < 300; ++x) {
    EXPECT_EQ(copied->index(x, 204), d->index(x, 0));
    EXPECT_EQ(copied->index(x, 0), d->index(x, 12));
  }
  auto filled = decodeAll(base);
  filled->interpret(presetUp.data(), 0);
  filled->interpret(presetLeft.data(), 0);
  for (int x = 0; x < 294; ++x) EXPECT_EQ(filled->index(x, 210), 13);
  for (int y = 0; y < 216; ++y) EXPECT_EQ(filled->index(297, y), 14);
  EXPECT_EQ(filled->index(0, 0), d->index(6, 12));
}

TEST(CdgDecoder, ScrollOffsets) {
  struct Case {
    // Offsets stay below the tile size, 0 to 5 across and 0 to 11 down. Larger ones become 0 and
    // do not wrap: 7 would otherwise give 1, and 15 would give 3.
    int h, v, hOffset, vOffset;
  } cases[] = {{0, 0, 0, 0}, {5, 11, 5, 11}, {6, 12, 0, 0}, {7, 15, 0, 0}, {3, 4, 3, 4}};
  for (const Case& c : cases) {
    CdgStream s;
    s.scroll(false, 0, 0, c.h, 0, c.v);
    auto d = decodeAll(s);
    EXPECT_EQ(d->hOffset(), c.hOffset);
    EXPECT_EQ(d->vOffset(), c.vOffset);
  }
}

TEST(CdgDecoder, OtherPacketsAreSkipped) {
  CdgStream s;
  // The screen is first filled with 3, so a packet wrongly drawn in another colour, 0 included,
  // would be seen.
  s.memoryPreset(3).packet(8, 6, {0, 5, 0, 0, 0x3F, 0x3F}).graphics(7, {9}).empty(2);
  auto d = decodeAll(s);
  EXPECT_EQ(screenOf(*d), std::string(64800, '\3'));
}

TEST(CdgDecoder, ColourConversion) {
  struct Case {
    uint16_t rgb;
    uint32_t pixel;
  } cases[] = {
      {0x000, 0x010101},  // black stays visible
      {0xFFF, 0xF0F0F0},  // white: 240, the grey mean of itself
      {0xF00, 0xB81C1C},  // grey mean 80: (65 * 240 + 80 * 35) / 100 = 184, 2800 / 100 = 28
      {0x0F0, 0x1CB81C},
      {0x00F, 0x1C1CB8},
      {0x123, 0x15202A},
      {0x555, 0x505050},
  };
  for (const Case& c : cases) {
    CdgStream s;
    // Each 4-bit part is scaled by 16 and mixed 65 to 35 with the grey mean. For 0x123 the parts
    // are 16, 32 and 48 with mean 32, so red is (65 * 16 + 35 * 32) / 100 = 21, which is 0x15. The
    // raw colour keeps the 12 bits as loaded.
    s.loadTable(false, {c.rgb, 0, 0, 0, 0, 0, 0, 0});
    auto d = decodeAll(s);
    EXPECT_EQ(d->palette()[0], c.pixel) << std::hex << c.rgb;
    EXPECT_EQ(d->rawColour(0), c.rgb);
  }
}

TEST(CdgDecoder, QualityTestKeepsTheFirstGoodTable) {
  // Against black, good has four differing colours in entries 1 to 4 and poor has two. goodHigh
  // fills entries 10 to 13, while poorHigh has black in entry 13 and so just three.
  const std::array<uint16_t, 8> good = {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0, 0, 0};
  const std::array<uint16_t, 8> poor = {0x000, 0xF00, 0x0F0, 0x000, 0x000, 0, 0, 0};
  const std::array<uint16_t, 8> goodHigh = {0, 0, 0x111, 0x222, 0x333, 0x444, 0, 0};
  const std::array<uint16_t, 8> poorHigh = {0xFFF, 0xFFF, 0x111, 0x222, 0x333, 0x000, 0xFFF, 0};

  // Background colour 0 (black): entries equal to it do not count; two good low entries are not
  // enough, four of entries 10-13 are.
  CdgStream s;
  s.memoryPreset(0).loadTable(false, poor).loadTable(true, goodHigh);
  auto d = decodeAll(s);
  EXPECT_EQ(d->tableFlags(), CdgDecoder::kHighTableGood);
  EXPECT_EQ(d->savedPalette()[10], 0x01010101u);

  // With both halves good the whole palette of that moment becomes the saved palette, once.
  s.loadTable(false, good);
  d = decodeAll(s);
  EXPECT_EQ(d->tableFlags(), 7);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d->savedPalette()[i], d->palette()[i]);
  // 0xF00 travels as two 6-bit values: red 1111 and the upper green bits 00 make 0x3C, and the
  // lower green bits with blue make 0x00.
  EXPECT_EQ(d->savedPalette()[1], zel::convertCdgColour(0x3C, 0x00));
  // s keeps growing and each decodeAll plays it from the start, so later passes through the good
  // moment first. The tables added here change the live palette but must leave the saved one
  // alone.
  s.loadTable(false, {0x0FF, 0xF0F, 0xFF0, 0x888, 0x777, 0, 0, 0}).loadTable(true, poorHigh);
  auto later = decodeAll(s);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(later->savedPalette()[i], d->palette()[i]);
  EXPECT_NE(later->palette()[1], later->savedPalette()[1]);

  // A colour equal to the background's value does not count either.
  CdgStream bg;
  bg.memoryPreset(5).loadTable(false, {0xF00, 0xF00, 0x0F0, 0x00F, 0xF00, 0xF00, 0xF00, 0x0FF});
  // The background is entry 5, 0xF00, which four other entries repeat. That leaves three differing
  // colours, too few for the low half.
  EXPECT_EQ(decodeAll(bg)->tableFlags(), 0);

  auto preview = decodeAll(s, 0, CdgDecoder::Kind::Preview);
  EXPECT_EQ(preview->tableFlags(), 0);
}

TEST(CdgDecoder, DecodesToTheTargetAndReplaysAfterAJumpBack) {
  CdgStream s;
  s.memoryPreset(2).loadTable(false, {0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0xF0F, 0x0FF, 0xFFF});
  // XOR tiles and copy scrolls make the picture depend on the packets before it, so one skipped or
  // played twice would very likely change the hash.
  for (int i = 0; i < 600; ++i) {
    if (i % 97 == 0) s.scroll(i % 2 == 0, i % 16, 1 + i % 2, i % 6, 2 - i % 2, i % 12);
    else if (i % 5 == 0) s.empty();
    else s.tile(i % 16, (i * 7) % 16, (i / 3) % 18, (i * 11) % 50, kChecker, i % 3 == 0);
  }
  auto line = zeltest::cdgLine(s);

  CdgDecoder d;
  d.restart(line.get());
  EXPECT_TRUE(d.decodeTo(line.get(), 400));
  EXPECT_EQ(line->karaokePosition, 400);
  // The position is kept in the line and not in the decoder. This second decoder leaves it at 250,
  // so it is put back to 400 before d goes on.
  CdgDecoder straight;
  straight.restart(line.get());
  straight.decodeTo(line.get(), 250);
  const uint64_t at250 = hashOf(straight);

  // Up to 10 packets back: the picture waits for the song to catch up.
  line->karaokePosition = 400;
  d.decodeTo(line.get(), 390);
  EXPECT_EQ(line->karaokePosition, 400);
  // Further back: replayed from the start up to the new target within this one call.
  d.decodeTo(line.get(), 250);
  // 250 is 150 packets back from 400, well past the 10 that are waited out. The hash must equal
  // that of a decoder that went straight to 250.
  EXPECT_EQ(line->karaokePosition, 250);
  EXPECT_EQ(hashOf(d), at250);

  // The target beyond the stream stops at its end; a negative position counts as 0.
  d.decodeTo(line.get(), 1 << 30);
  EXPECT_EQ(line->karaokePosition, s.count());
  // Already at the end, so no packet is left to play and the call reports no change.
  EXPECT_FALSE(d.decodeTo(line.get(), 1 << 30));
  line->karaokePosition = -5;
  CdgDecoder fresh;
  fresh.decodeTo(line.get(), 250);
  EXPECT_EQ(line->karaokePosition, 250);
  EXPECT_EQ(hashOf(fresh), at250);
}

TEST(CdgDecoder, OnlyAStartedLineWithGraphicsIsDecoded) {
  CdgStream s;
  s.memoryPreset(6);
  struct Case {
    int32_t state;
    int16_t audioOnly;
    // Each case breaks one condition and meets the other two: state 2, not audio only, and packet
    // data present.
    bool withData;
  } cases[] = {{1, 0, true}, {2, 1, true}, {2, 0, false}};
  for (const Case& c : cases) {
    auto line = zeltest::cdgLine(s);
    line->state = c.state;
    line->audioOnly = c.audioOnly;
    if (!c.withData) line->cdgData = nullptr;
    CdgDecoder d;
    d.decodeTo(line.get(), 100);
    // An undecoded line keeps its position too, so nothing is skipped if it becomes playable
    // later.
    EXPECT_EQ(line->karaokePosition, 0);
    EXPECT_EQ(d.index(0, 0), 0);
  }
}

TEST(CdgDecoder, CountsTilesOfAChannel) {
  CdgStream s;
  // Normal and XOR tiles both count, and so do repeats on the same spot: 30 * 2 = 60. The last
  // argument is a limit at which counting stops, so 10 gives 10.
  for (int i = 0; i < 30; ++i) s.solidTile(1, 0, 0, 3).tile(1, 2, 40, 40, kChecker, true, 3);
  s.solidTile(1, 0, 0, 4).empty(3).memoryPreset(3);
  EXPECT_EQ(zel::countChannelTiles(s.data(), s.count(), 3, 1000), 60);
  EXPECT_EQ(zel::countChannelTiles(s.data(), s.count(), 3, 10), 10);
  EXPECT_EQ(zel::countChannelTiles(s.data(), s.count(), 4, 1000), 1);
  // Channel 0 is matched like the others and does not stand for all of them; the empty packets and
  // the preset are no tiles.
  EXPECT_EQ(zel::countChannelTiles(s.data(), s.count(), 0, 1000), 0);
}
