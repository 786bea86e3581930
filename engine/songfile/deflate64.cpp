#include "engine/songfile/deflate64.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace zel {

namespace {

constexpr uint8_t kOpLiteral = 0x00;
constexpr uint8_t kOpBase = 0x20;  // | extra bits (0..16)
constexpr uint8_t kOpEnd = 0x40;
constexpr uint8_t kOpInvalid = 0x60;
constexpr uint8_t kOpLink = 0x80;  // | second-level width
constexpr uint8_t kKindMask = 0xE0;

constexpr unsigned kMaxBits = 15;
constexpr unsigned kLenRoot = 11;
constexpr unsigned kDistRoot = 8;
constexpr unsigned kCodeLenRoot = 7;
constexpr unsigned kMaxLitLen = 286;   // symbols a dynamic block may declare
constexpr unsigned kMaxDist = 32;
constexpr unsigned kMaxLengths = 320;  // literal/length + distance lengths of one block

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,
                                    17,   25,   33,   49,   65,   97,    129,   193,
                                    257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                    4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                          11, 4, 12, 3, 13, 2, 14, 1, 15};

// Largest table a complete code can need: the first level plus second-level tables, each of
// which spends at least (width + 1) symbols on its 2^width entries.
constexpr size_t tableSize(unsigned symbols, unsigned root, unsigned maxLen) {
  unsigned k = maxLen > root ? maxLen - root : 0;
  return (size_t(1) << root) + (k ? size_t(symbols / (k + 1)) << k : 0);
}
constexpr size_t kLenTable = tableSize(288, kLenRoot, kMaxBits);
constexpr size_t kDistTable = tableSize(kMaxDist, kDistRoot, kMaxBits);
constexpr size_t kCodeLenTable = size_t(1) << kCodeLenRoot;

struct State {
  uint8_t* window;
  uint16_t lengths[kMaxLengths];
  uint16_t work[kMaxLengths];
  Deflate64Code lenCodes[kLenTable];
  Deflate64Code distCodes[kDistTable];
  Deflate64Code codeLenCodes[kCodeLenTable];
  Deflate64Code fixedLen[size_t(1) << kLenRoot];
  Deflate64Code fixedDist[size_t(1) << kDistRoot];
};

unsigned reverseBits(unsigned code, unsigned len) {
  // Both bytes reversed through a table, then moved down to the code's length (at most 15).
  static constexpr auto kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned i = 0; i < 8; ++i) t[b] |= uint8_t(((b >> i) & 1u) << (7 - i));
    return t;
  }();
  unsigned r = (unsigned(kReversed[code & 0xFF]) << 8) | kReversed[(code >> 8) & 0xFF];
  return r >> (16 - len);
}

Deflate64Code entryFor(Deflate64Table kind, unsigned sym, unsigned bits) {
  Deflate64Code c{kOpInvalid, uint8_t(bits), 0};
  switch (kind) {
    case Deflate64Table::CodeLengths:
      c = {kOpLiteral, uint8_t(bits), uint16_t(sym)};
      break;
    case Deflate64Table::LiteralLengths:
      if (sym < 256) c = {kOpLiteral, uint8_t(bits), uint16_t(sym)};
      else if (sym == 256) c = {kOpEnd, uint8_t(bits), 0};
      else if (sym < 286)
        c = {uint8_t(kOpBase | kLenExtra[sym - 257]), uint8_t(bits), kLenBase[sym - 257]};
      break;
    case Deflate64Table::Distances:
      if (sym < 32) c = {uint8_t(kOpBase | kDistExtra[sym]), uint8_t(bits), kDistBase[sym]};
      break;
  }
  return c;
}

size_t capacityOf(Deflate64Table kind, unsigned root) {
  switch (kind) {
    case Deflate64Table::CodeLengths: return tableSize(19, root, 7);
    case Deflate64Table::LiteralLengths: return tableSize(288, root, kMaxBits);
    case Deflate64Table::Distances: return tableSize(kMaxDist, root, kMaxBits);
  }
  return 0;
}

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian hosts only, as the bit order of deflate wants
}

}  // namespace

size_t deflate64TableSize(Deflate64Table kind, unsigned rootBits) { return capacityOf(kind, rootBits); }

int deflate64BuildTable(Deflate64Table kind, const uint16_t* lengths, unsigned count,
                        Deflate64Code* table, unsigned rootBits, uint16_t* work) {
  if (count > kMaxLengths || rootBits == 0 || rootBits > kMaxBits) return -1;
  unsigned counts[kMaxBits + 1] = {};
  for (unsigned s = 0; s < count; ++s) {
    if (lengths[s] > kMaxBits) return -1;
    counts[lengths[s]]++;
  }
  unsigned maxLen = kMaxBits;
  while (maxLen > 0 && counts[maxLen] == 0) --maxLen;
  size_t rootSize = size_t(1) << rootBits;
  const Deflate64Code invalid{kOpInvalid, 1, 0};
  if (maxLen == 0) {
    // No codes at all: usable for distances and literals of a block that never uses them.
    for (size_t i = 0; i < rootSize; ++i) table[i] = invalid;
    return kind == Deflate64Table::CodeLengths ? 1 : 0;
  }
  int left = 1;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= int(counts[len]);
    if (left < 0) return 1;  // over-subscribed
  }
  if (left > 0 && (kind == Deflate64Table::CodeLengths || maxLen != 1)) return 1;  // incomplete

  unsigned offsets[kMaxBits + 2] = {};
  for (unsigned len = 1; len <= kMaxBits; ++len) offsets[len + 1] = offsets[len] + counts[len];
  unsigned coded = offsets[kMaxBits + 1];
  for (unsigned s = 0; s < count; ++s)
    if (lengths[s]) work[offsets[lengths[s]]++] = uint16_t(s);

  size_t used = rootSize;
  size_t capacity = capacityOf(kind, rootBits);

  // Canonical codes in sorted order; codes sharing their first rootBits bits are adjacent, and
  // the last of such a run is the longest, which sets the second-level width.
  unsigned code = 0, prevLen = 0;
  unsigned codes[kMaxLengths];
  uint8_t lens[kMaxLengths];
  for (unsigned i = 0; i < coded; ++i) {
    unsigned len = lengths[work[i]];
    if (i > 0) code = (code + 1) << (len - prevLen);
    prevLen = len;
    codes[i] = code;
    lens[i] = uint8_t(len);
  }
  // The first level grows one bit at a time: the table of the codes up to `len` bits is copied
  // behind itself, which repeats each entry for the next bit, and the codes of `len + 1` bits
  // take their own entries. Entries no code reaches (an incomplete code) stay invalid.
  unsigned i = 0;
  table[0] = table[1] = invalid;
  for (unsigned len = 1, filled = 2; len <= rootBits; ++len) {
    if (len > 1) {
      std::memcpy(table + filled, table, filled * sizeof *table);
      filled *= 2;
    }
    for (; i < coded && lens[i] == len; ++i)
      table[reverseBits(codes[i], len)] = entryFor(kind, work[i], len);
  }
  while (i < coded) {
    unsigned len = lens[i];
    unsigned prefix = codes[i] >> (len - rootBits);
    unsigned j = i;
    while (j < coded && lens[j] > rootBits && (codes[j] >> (lens[j] - rootBits)) == prefix) ++j;
    unsigned width = lens[j - 1] - rootBits;
    size_t subSize = size_t(1) << width;
    if (used + subSize > capacity) return 1;
    Deflate64Code* sub = table + used;
    if (left > 0)
      for (size_t k = 0; k < subSize; ++k) sub[k] = invalid;
    table[reverseBits(prefix, rootBits)] = {uint8_t(kOpLink | width), uint8_t(rootBits),
                                             uint16_t(used)};
    for (; i < j; ++i) {
      unsigned sublen = lens[i] - rootBits;
      unsigned rev = reverseBits(codes[i] & ((1u << sublen) - 1), sublen);
      Deflate64Code e = entryFor(kind, work[i], sublen);
      for (size_t k = rev; k < subSize; k += size_t(1) << sublen) sub[k] = e;
    }
    used += subSize;
  }
  return 0;
}

int deflate64Init(z_stream* stream, uint8_t* window, const char* version, int streamSize) {
  if (!version || version[0] != '1' || streamSize != int(sizeof(z_stream))) return kD64VersionError;
  if (!stream || !window) return kD64StreamError;
  stream->msg = nullptr;
  State* st;
  if (stream->zalloc) {
    st = static_cast<State*>(stream->zalloc(stream->opaque, 1, sizeof(State)));
  } else {
    st = static_cast<State*>(std::calloc(1, sizeof(State)));
  }
  if (!st) return kD64MemError;
  std::memset(st, 0, sizeof *st);
  st->window = window;
  uint16_t fixed[288];
  for (unsigned s = 0; s < 288; ++s) fixed[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  deflate64BuildTable(Deflate64Table::LiteralLengths, fixed, 288, st->fixedLen, kLenRoot, st->work);
  uint16_t fixedD[32];
  for (unsigned s = 0; s < 32; ++s) fixedD[s] = 5;
  deflate64BuildTable(Deflate64Table::Distances, fixedD, 32, st->fixedDist, kDistRoot, st->work);
  stream->state = reinterpret_cast<internal_state*>(st);
  return kD64Ok;
}

int deflate64End(z_stream* stream) {
  if (!stream || !stream->state) return kD64StreamError;
  State* st = reinterpret_cast<State*>(stream->state);
  if (stream->zfree) stream->zfree(stream->opaque, st);
  else std::free(st);
  stream->state = nullptr;
  return kD64Ok;
}

namespace {

constexpr unsigned kFastInput = 16;  // input bytes the fast loops need for one symbol and its match

enum class Fast { LowInput, BlockEnd, Error, Stopped };

// The bit buffer of a fast loop, in locals of the loop. A refill tops it up to at least 56 bits
// from 8 bytes read at once, however many of them it takes.
struct FastBits {
  uint64_t h;
  unsigned b;

  void refill(const uint8_t*& in) {
    h |= load64(in) << b;
    in += (63 - b) >> 3;
    b |= 56;
  }
  void drop(unsigned n) {
    h >>= n;
    b -= n;
  }
  unsigned take(unsigned n) {
    unsigned v = unsigned(h & ((uint64_t(1) << n) - 1));
    drop(n);
    return v;
  }
  // The entry of a code from its first-level entry `e`: the second-level one it links to, if
  // any. The entry's own bits are left for the caller to drop.
  Deflate64Code resolve(const Deflate64Code* table, Deflate64Code e) {
    if (e.op & kOpLink) {
      drop(e.bits);
      e = table[e.val + (h & ((1u << (e.op & 0x1F)) - 1))];
    }
    return e;
  }
  // The distance of a match whose length was just taken (refilled first: a length can take 31
  // bits, a distance 29); 0 for an invalid distance code.
  unsigned distance(const uint8_t*& in, const Deflate64Code* dcode) {
    refill(in);
    Deflate64Code e = resolve(dcode, dcode[h & ((uint64_t(1) << kDistRoot) - 1)]);
    drop(e.bits);
    if ((e.op & kKindMask) != kOpBase) return 0;
    return e.val + take(e.op & 0x1F);
  }
};

// The decoder's input side and its block headers, shared by both ways of handing out the output.
struct Decoder {
  State* st;
  z_stream* strm;
  Deflate64In in;
  void* inCtx;
  const uint8_t* next = nullptr;
  const uint8_t* pieceStart = nullptr;
  unsigned avail = 0;
  uint64_t hold = 0;
  unsigned bits = 0;

  // The next piece of input, once the one at hand is used up; false when there is none.
  bool nextPiece() {
    const uint8_t* p = nullptr;
    avail = in(inCtx, &p);
    if (avail == 0 || !p) {
      avail = 0;
      return false;
    }
    next = pieceStart = p;
    return true;
  }
  // One more input byte into the bit buffer; false when the input callback has nothing more.
  bool pull() {
    if (avail == 0 && !nextPiece()) return false;
    hold |= uint64_t(*next++) << bits;
    bits += 8;
    --avail;
    return true;
  }
  bool need(unsigned n) {
    while (bits < n)
      if (!pull()) return false;
    return true;
  }
  unsigned take(unsigned n) {
    unsigned v = unsigned(hold & ((uint64_t(1) << n) - 1));
    hold >>= n;
    bits -= n;
    return v;
  }
  int fail(const char* msg) {
    strm->msg = const_cast<char*>(msg);
    return kD64DataError;
  }
  // A symbol taken bit by bit at the end of the input; false when the input runs out.
  bool decodeSlow(const Deflate64Code* table, unsigned root, Deflate64Code* e) {
    Deflate64Code c;
    for (;;) {
      c = table[hold & ((uint64_t(1) << root) - 1)];
      if (c.bits <= bits) break;
      if (!pull()) return false;
    }
    if (c.op & kOpLink) {
      unsigned width = c.op & 0x1F;
      Deflate64Code s;
      for (;;) {
        s = table[c.val + ((hold >> c.bits) & ((1u << width) - 1))];
        if (unsigned(c.bits) + s.bits <= bits) break;
        if (!pull()) return false;
      }
      take(c.bits);
      c = s;
    }
    take(c.bits);
    *e = c;
    return true;
  }

  enum class Sym { Literal, Match, End, NoInput, Error };
  // One literal or match of a compressed block, taken bit by bit. `result` takes the result of
  // invalid codes.
  Sym slowSymbol(const Deflate64Code* lcode, const Deflate64Code* dcode, unsigned* value,
                 unsigned* dist, int* result) {
    Deflate64Code e;
    if (!decodeSlow(lcode, kLenRoot, &e)) return Sym::NoInput;
    if (e.op == kOpLiteral) {
      *value = e.val;
      return Sym::Literal;
    }
    if ((e.op & kKindMask) != kOpBase) {
      if (e.op == kOpEnd) return Sym::End;
      *result = fail("invalid literal/length code");
      return Sym::Error;
    }
    if (!need(e.op & 0x1F)) return Sym::NoInput;
    *value = e.val + take(e.op & 0x1F);
    if (!decodeSlow(dcode, kDistRoot, &e)) return Sym::NoInput;
    if ((e.op & kKindMask) != kOpBase) {
      *result = fail("invalid distance code");
      return Sym::Error;
    }
    if (!need(e.op & 0x1F)) return Sym::NoInput;
    *dist = e.val + take(e.op & 0x1F);
    return Sym::Match;
  }

  enum class Block { Stored, Codes, NoInput, Error };
  // The next block's header: a stored block's length (the bit buffer then at a byte boundary),
  // or a compressed block's tables. `result` takes the result of an invalid header.
  Block header(bool* last, unsigned* storedLen, const Deflate64Code** lcode,
               const Deflate64Code** dcode, int* result) {
    if (!need(3)) return Block::NoInput;
    *last = take(1) != 0;
    unsigned type = take(2);
    if (type == 0) {
      take(bits & 7);
      if (!need(32)) return Block::NoInput;
      unsigned len = take(16);
      unsigned nlen = take(16);
      if (len != (~nlen & 0xFFFF)) {
        *result = fail("invalid stored block lengths");
        return Block::Error;
      }
      *storedLen = len;
      return Block::Stored;
    }
    if (type == 1) {
      *lcode = st->fixedLen;
      *dcode = st->fixedDist;
      return Block::Codes;
    }
    if (type != 2) {
      *result = fail("invalid block type");
      return Block::Error;
    }
    if (!need(14)) return Block::NoInput;
    unsigned nlen = take(5) + 257;
    unsigned ndist = take(5) + 1;
    unsigned ncode = take(4) + 4;
    if (nlen > kMaxLitLen) {
      *result = fail("too many length symbols");
      return Block::Error;
    }
    uint16_t* lens = st->lengths;
    for (unsigned i = 0; i < 19; ++i) lens[kCodeLengthOrder[i]] = 0;
    for (unsigned i = 0; i < ncode; ++i) {
      if (!need(3)) return Block::NoInput;
      lens[kCodeLengthOrder[i]] = uint16_t(take(3));
    }
    if (deflate64BuildTable(Deflate64Table::CodeLengths, lens, 19, st->codeLenCodes, kCodeLenRoot,
                            st->work) != 0) {
      *result = fail("invalid code lengths set");
      return Block::Error;
    }
    unsigned have = 0;
    while (have < nlen + ndist) {
      Deflate64Code e;
      if (!decodeSlow(st->codeLenCodes, kCodeLenRoot, &e)) return Block::NoInput;
      unsigned sym = e.val;
      if (sym < 16) {
        lens[have++] = uint16_t(sym);
        continue;
      }
      unsigned repeat, value = 0;
      if (sym == 16) {
        if (have == 0) {
          *result = fail("invalid bit length repeat");
          return Block::Error;
        }
        value = lens[have - 1];
        if (!need(2)) return Block::NoInput;
        repeat = 3 + take(2);
      } else if (sym == 17) {
        if (!need(3)) return Block::NoInput;
        repeat = 3 + take(3);
      } else {
        if (!need(7)) return Block::NoInput;
        repeat = 11 + take(7);
      }
      if (have + repeat > nlen + ndist) {
        *result = fail("invalid bit length repeat");
        return Block::Error;
      }
      while (repeat--) lens[have++] = uint16_t(value);
    }
    if (lens[256] == 0) {
      *result = fail("invalid code -- missing end-of-block");
      return Block::Error;
    }
    if (deflate64BuildTable(Deflate64Table::LiteralLengths, lens, nlen, st->lenCodes, kLenRoot,
                            st->work) != 0) {
      *result = fail("invalid literal/lengths set");
      return Block::Error;
    }
    if (deflate64BuildTable(Deflate64Table::Distances, lens + nlen, ndist, st->distCodes,
                            kDistRoot, st->work) != 0) {
      *result = fail("invalid distances set");
      return Block::Error;
    }
    *lcode = st->lenCodes;
    *dcode = st->distCodes;
    return Block::Codes;
  }

  // The bytes of a stored block, handed to put(data, count), which takes them all or returns
  // false; false when the input ends first or put refuses.
  template <class Put>
  bool stored(unsigned len, Put&& put) {
    while (len > 0 && bits >= 8) {
      uint8_t b = uint8_t(take(8));
      if (!put(&b, 1u)) return false;
      --len;
    }
    if (bits == 0) hold = 0;  // drop look-ahead bits: the bytes are read directly below
    while (len > 0) {
      if (avail == 0 && !nextPiece()) return false;
      unsigned n = len < avail ? len : avail;
      if (!put(next, n)) return false;
      next += n;
      avail -= n;
      len -= n;
    }
    return true;
  }

  // Whole bytes still in the bit buffer go back to the caller when they came from this piece.
  void giveBack() {
    unsigned back = bits >> 3;
    if (next && unsigned(next - pieceStart) < back) back = unsigned(next - pieceStart);
    strm->next_in = const_cast<Bytef*>(next ? next - back : next);
    strm->avail_in = avail + back;
  }
};

// The codes of a compressed block into `out`: its fast loop while out.fastReady(), symbol by
// symbol near the end of the input or of the room (out.literal, out.match). 0 at the block's end,
// else the result to return.
template <class Out>
int blockCodes(Decoder& d, Out& out, const Deflate64Code* lcode, const Deflate64Code* dcode) {
  for (;;) {
    if (out.fastReady()) {
      Fast f = out.fastCodes(lcode, dcode);
      if (f == Fast::BlockEnd) return 0;
      if (f == Fast::Error) return kD64DataError;
      if (f == Fast::Stopped) return kD64BufError;
      continue;  // too little input or room left for the fast loop
    }
    unsigned value = 0, dist = 0;
    int result = kD64BufError;
    switch (d.slowSymbol(lcode, dcode, &value, &dist, &result)) {
      case Decoder::Sym::End: return 0;
      case Decoder::Sym::NoInput: return kD64BufError;
      case Decoder::Sym::Error: return result;
      case Decoder::Sym::Literal:
        if (!out.literal(uint8_t(value))) return kD64BufError;
        continue;
      case Decoder::Sym::Match: break;
    }
    if (int r = out.match(dist, value); r != 0) return r;
  }
}

// The blocks of a stream, each stored block's bytes to out.put and each compressed block's codes
// to blockCodes; out.finish() gives the result after the final block.
template <class Out>
int decodeBlocks(Decoder& d, Out& out) {
  int result = kD64BufError;
  bool last = false;
  do {
    unsigned storedLen = 0;
    const Deflate64Code* lcode = nullptr;
    const Deflate64Code* dcode = nullptr;
    switch (d.header(&last, &storedLen, &lcode, &dcode, &result)) {
      case Decoder::Block::NoInput: return kD64BufError;
      case Decoder::Block::Error: return result;
      case Decoder::Block::Stored:
        if (!d.stored(storedLen, [&](const uint8_t* p, unsigned n) { return out.put(p, n); }))
          return kD64BufError;
        continue;
      case Decoder::Block::Codes: break;
    }
    if (int r = blockCodes(d, out, lcode, dcode); r != 0) return r;
  } while (!last);
  return out.finish();
}

// Output into the caller's 64 KiB window, handed over whenever it fills up.
struct WindowOut {
  Decoder& d;
  Deflate64Out out;
  void* outCtx;
  uint8_t* window;
  unsigned wpos = 0;
  bool filled = false;  // the window has been handed over whole at least once

  bool flush() {
    filled = true;
    wpos = 0;
    return out(outCtx, window, unsigned(kDeflate64Window)) == 0;
  }
  bool put(const uint8_t* p, unsigned n) {
    while (n > 0) {
      unsigned k = unsigned(kDeflate64Window) - wpos;
      if (k > n) k = n;
      std::memcpy(window + wpos, p, k);
      wpos += k;
      p += k;
      n -= k;
      if (wpos == kDeflate64Window && !flush()) return false;
    }
    return true;
  }
  int finish() {
    if (wpos > 0 && out(outCtx, window, wpos) != 0) return kD64BufError;
    return kD64StreamEnd;
  }
  // Copies a match into the window, handing it over whenever it fills up.
  bool copyMatch(unsigned dist, unsigned len) {
    while (len > 0) {
      unsigned src = (wpos - dist) & unsigned(kDeflate64Window - 1);
      unsigned n = unsigned(kDeflate64Window) - wpos;
      if (n > len) n = len;
      uint8_t* dst = window + wpos;
      if (src < wpos) {
        const uint8_t* s = window + src;
        if (dist >= n) {
          std::memcpy(dst, s, n);
        } else if (dist == 1) {
          std::memset(dst, *s, n);
        } else if (dist >= 8) {
          unsigned k = 0;
          for (; k + 8 <= n; k += 8) std::memcpy(dst + k, s + k, 8);  // source is 8+ bytes behind
          for (; k < n; ++k) dst[k] = s[k];
        } else {
          for (unsigned k = 0; k < n; ++k) dst[k] = s[k];
        }
      } else {
        // The source lies behind the write position in the previous lap of the window.
        unsigned room = unsigned(kDeflate64Window) - src;
        if (n > room) n = room;
        std::memmove(dst, window + src, n);
      }
      wpos += n;
      len -= n;
      if (wpos == kDeflate64Window && !flush()) return false;
    }
    return true;
  }
  // The codes of a block while at least kFastInput input bytes are at hand: every symbol with
  // its extra bits then fits in two refills of the bit buffer. The working registers live in
  // locals, which no store into the window can alias.
  Fast fastCodes(const Deflate64Code* lcode, const Deflate64Code* dcode) {
    constexpr uint64_t lmask = (uint64_t(1) << kLenRoot) - 1;
    constexpr unsigned kWin = unsigned(kDeflate64Window);
    const uint8_t* in = d.next;
    const uint8_t* const end = d.next + d.avail;
    const uint8_t* const last = end - kFastInput;
    FastBits r{d.hold, d.bits};
    uint8_t* const win = window;
    unsigned wp = wpos;
    Fast result = Fast::LowInput;
    auto save = [&] {
      d.next = in;
      d.avail = unsigned(end - in);
      d.hold = r.h;
      d.bits = r.b;
      wpos = wp;
    };
    while (in <= last) {
      r.refill(in);
      Deflate64Code e = lcode[r.h & lmask];
      if (e.op == kOpLiteral) {
        // Literals from the first level take at most kLenRoot bits: several fit in one refill.
        do {
          r.drop(e.bits);
          win[wp++] = uint8_t(e.val);
          if (wp == kWin) {
            save();
            if (!flush()) return Fast::Stopped;
            wp = 0;
          }
          if (r.b < kLenRoot) break;
          e = lcode[r.h & lmask];
        } while (e.op == kOpLiteral);
        continue;
      }
      e = r.resolve(lcode, e);
      r.drop(e.bits);
      if (e.op == kOpLiteral) {
        win[wp++] = uint8_t(e.val);
        if (wp == kWin) {
          save();
          if (!flush()) return Fast::Stopped;
          wp = 0;
        }
        continue;
      }
      if ((e.op & kKindMask) != kOpBase) {
        if (e.op == kOpEnd) {
          result = Fast::BlockEnd;
        } else {
          d.strm->msg = const_cast<char*>("invalid literal/length code");
          result = Fast::Error;
        }
        break;
      }
      const unsigned len = e.val + r.take(e.op & 0x1F);
      const unsigned dist = r.distance(in, dcode);  // in + 8 stays inside: in <= last + 7 here
      if (dist == 0) {
        d.strm->msg = const_cast<char*>("invalid distance code");
        result = Fast::Error;
        break;
      }
      if (!filled && dist > wp) {
        d.strm->msg = const_cast<char*>("invalid distance too far back");
        result = Fast::Error;
        break;
      }
      if (dist <= wp && len < kWin - wp) {
        // The usual match: behind the write position, ending before the window does.
        uint8_t* dst = win + wp;
        const uint8_t* s = dst - dist;
        wp += len;
        if (dist >= len) {
          std::memcpy(dst, s, len);
        } else if (dist == 1) {
          std::memset(dst, *s, len);
        } else if (dist >= 8) {
          unsigned k = 0;
          for (; k + 8 <= len; k += 8) std::memcpy(dst + k, s + k, 8);
          for (; k < len; ++k) dst[k] = s[k];
        } else {
          for (unsigned k = 0; k < len; ++k) dst[k] = s[k];
        }
        continue;
      }
      save();
      if (!copyMatch(dist, len)) return Fast::Stopped;
      wp = wpos;
    }
    save();
    return result;
  }
  bool fastReady() const { return d.avail >= kFastInput; }
  bool literal(uint8_t v) {
    window[wpos++] = v;
    return wpos != kDeflate64Window || flush();
  }
  int match(unsigned dist, unsigned len) {
    if (!filled && dist > wpos) return d.fail("invalid distance too far back");
    return copyMatch(dist, len) ? 0 : kD64BufError;
  }
};

// Room the fast loop of the whole-buffer decoder keeps before the end of the output: three
// literals, or two and the slack of a match's copy.
constexpr size_t kCopySlack = 16;   // a match's copy may write this much past its end
constexpr size_t kFastRoom = 32;

inline void copy16(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 16); }
inline void copy8(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 8); }

// Output straight into one buffer that takes the whole stream, which is its own history.
struct BufferOut {
  Decoder& d;
  uint8_t* const base;
  uint8_t* pos;
  uint8_t* const end;

  bool put(const uint8_t* p, unsigned n) {
    if (n > size_t(end - pos)) return false;
    std::memcpy(pos, p, n);
    pos += n;
    return true;
  }
  int finish() { return kD64StreamEnd; }

  // The codes of a block while kFastInput input bytes and kFastRoom bytes of room are left. A
  // match shorter than the room less kCopySlack is copied in chunks that may overshoot its end
  // into that room; a longer one is copied exactly, and one longer than the room is an overrun.
  Fast fastCodes(const Deflate64Code* lcode, const Deflate64Code* dcode) {
    constexpr uint64_t lmask = (uint64_t(1) << kLenRoot) - 1;
    const uint8_t* in = d.next;
    const uint8_t* const inEnd = d.next + d.avail;
    const uint8_t* const inLast = inEnd - kFastInput;
    uint8_t* out = pos;
    uint8_t* const outBase = base;
    uint8_t* const outEnd = end;
    uint8_t* const outLast = end - kFastRoom;
    FastBits r{d.hold, d.bits};
    Fast result = Fast::LowInput;
    // The next first-level entry is looked up as soon as its bits are known, ahead of the work
    // on the symbol before it; a refill adds bits above those and leaves it as it is.
    r.refill(in);
    Deflate64Code e = lcode[r.h & lmask];
    while (in <= inLast && out <= outLast) {
      r.refill(in);
      if (e.op == kOpLiteral) {
        // Up to three first-level literals in one refill; after two, the bits left still hold
        // any length code with its extra bits, and after three the next entry's first level.
        r.drop(e.bits);
        *out++ = uint8_t(e.val);
        e = lcode[r.h & lmask];
        if (e.op == kOpLiteral) {
          r.drop(e.bits);
          *out++ = uint8_t(e.val);
          e = lcode[r.h & lmask];
          if (e.op == kOpLiteral) {
            r.drop(e.bits);
            *out++ = uint8_t(e.val);
            e = lcode[r.h & lmask];
            continue;
          }
        }
      }
      e = r.resolve(lcode, e);
      r.drop(e.bits);
      if (e.op == kOpLiteral) {
        *out++ = uint8_t(e.val);
        e = lcode[r.h & lmask];
        continue;
      }
      if ((e.op & kKindMask) != kOpBase) {
        if (e.op == kOpEnd) {
          result = Fast::BlockEnd;
        } else {
          d.strm->msg = const_cast<char*>("invalid literal/length code");
          result = Fast::Error;
        }
        break;
      }
      const unsigned len = e.val + r.take(e.op & 0x1F);
      const unsigned dist = r.distance(in, dcode);  // in + 8 stays inside: in <= inLast + 7 here
      e = lcode[r.h & lmask];  // at least 27 bits are left after a distance
      if (dist == 0) {
        d.strm->msg = const_cast<char*>("invalid distance code");
        result = Fast::Error;
        break;
      }
      if (dist > size_t(out - outBase)) {
        d.strm->msg = const_cast<char*>("invalid distance too far back");
        result = Fast::Error;
        break;
      }
      uint8_t* dst = out;
      const uint8_t* src = out - dist;
      const size_t room = size_t(outEnd - out);
      if (len + kCopySlack > room) {
        if (len > room) {
          result = Fast::Stopped;  // more than the buffer takes
          break;
        }
        for (unsigned k = 0; k < len; ++k) dst[k] = src[k];
        out += len;
        continue;
      }
      out += len;
      if (dist >= 16) {
        do {
          copy16(dst, src);
          dst += 16;
          src += 16;
        } while (dst < out);
      } else if (dist >= 8) {
        do {
          copy8(dst, src);
          dst += 8;
          src += 8;
        } while (dst < out);
      } else if (dist == 1) {
        if (len >= 64) {
          std::memset(dst, *src, len);
        } else {
          const uint64_t v = 0x0101010101010101ull * *src;
          do {
            std::memcpy(dst, &v, 8);
            dst += 8;
          } while (dst < out);
        }
      } else {
        do *dst++ = *src++;
        while (dst < out);
      }
    }
    d.next = in;
    d.avail = unsigned(inEnd - in);
    d.hold = r.h;
    d.bits = r.b;
    pos = out;
    return result;
  }
  bool fastReady() const { return d.avail >= kFastInput && size_t(end - pos) >= kFastRoom; }
  bool literal(uint8_t v) {
    if (pos == end) return false;
    *pos++ = v;
    return true;
  }
  int match(unsigned dist, unsigned len) {
    if (dist > size_t(pos - base)) return d.fail("invalid distance too far back");
    if (len > size_t(end - pos)) return kD64BufError;
    const uint8_t* src = pos - dist;
    for (unsigned k = 0; k < len; ++k) pos[k] = src[k];
    pos += len;
    return 0;
  }
};

// The whole input is at hand from the start.
unsigned noMoreInput(void*, const uint8_t**) { return 0; }

// A decoder on the stream's state, starting on the input the stream holds.
Decoder startDecoder(z_stream* strm, Deflate64In in, void* inContext) {
  strm->msg = nullptr;
  Decoder d{reinterpret_cast<State*>(strm->state), strm, in, inContext};
  if (strm->next_in && strm->avail_in) {
    d.next = d.pieceStart = strm->next_in;
    d.avail = strm->avail_in;
  }
  return d;
}

}  // namespace

int deflate64Inflate(z_stream* strm, Deflate64In in, void* inContext, Deflate64Out out,
                     void* outContext) {
  if (!strm || !strm->state || !in || !out) return kD64StreamError;
  Decoder d = startDecoder(strm, in, inContext);
  WindowOut w{d, out, outContext, d.st->window};
  int result = decodeBlocks(d, w);
  d.giveBack();
  return result;
}

int deflate64InflateInto(z_stream* strm, uint8_t* out, size_t outSize, size_t* written) {
  if (written) *written = 0;
  if (!strm || !strm->state || (!out && outSize)) return kD64StreamError;
  Decoder d = startDecoder(strm, noMoreInput, nullptr);
  BufferOut b{d, out, out, out + outSize};
  int result = decodeBlocks(d, b);
  d.giveBack();
  if (written) *written = size_t(b.pos - out);
  return result;
}

}  // namespace zel
