#include "engine/songfile/deflate64.h"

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
constexpr unsigned kLenRoot = 10;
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
  unsigned r = 0;
  for (unsigned i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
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

  for (size_t i = 0; i < rootSize; ++i) table[i] = invalid;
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
  unsigned i = 0;
  while (i < coded) {
    unsigned len = lens[i];
    if (len <= rootBits) {
      Deflate64Code e = entryFor(kind, work[i], len);
      unsigned rev = reverseBits(codes[i], len);
      for (size_t k = rev; k < rootSize; k += size_t(1) << len) table[k] = e;
      ++i;
      continue;
    }
    unsigned prefix = codes[i] >> (len - rootBits);
    unsigned j = i;
    while (j < coded && lens[j] > rootBits && (codes[j] >> (lens[j] - rootBits)) == prefix) ++j;
    unsigned width = lens[j - 1] - rootBits;
    size_t subSize = size_t(1) << width;
    if (used + subSize > capacity) return 1;
    Deflate64Code* sub = table + used;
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

// The decoder's working registers, kept in locals of one call for speed.
struct Decoder {
  State* st;
  z_stream* strm;
  Deflate64In in;
  void* inCtx;
  Deflate64Out out;
  void* outCtx;
  const uint8_t* next = nullptr;
  const uint8_t* pieceStart = nullptr;
  unsigned avail = 0;
  uint64_t hold = 0;
  unsigned bits = 0;
  uint8_t* window = nullptr;
  unsigned wpos = 0;
  bool filled = false;  // the window has been handed over whole at least once
  bool stopped = false;

  // One more input byte into the bit buffer; false when the input callback has nothing more.
  bool pull() {
    if (avail == 0) {
      const uint8_t* p = nullptr;
      avail = in(inCtx, &p);
      if (avail == 0 || !p) {
        avail = 0;
        return false;
      }
      next = pieceStart = p;
    }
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
  bool flush() {
    filled = true;
    wpos = 0;
    if (out(outCtx, window, unsigned(kDeflate64Window)) != 0) {
      stopped = true;
      return false;
    }
    return true;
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
  // Copies a match into the window, handing it over whenever it fills up.
  bool copyMatch(unsigned dist, unsigned len) {
    while (len > 0) {
      unsigned src = (wpos - dist) & unsigned(kDeflate64Window - 1);
      unsigned n = unsigned(kDeflate64Window) - wpos;
      if (n > len) n = len;
      uint8_t* d = window + wpos;
      if (src < wpos) {
        const uint8_t* s = window + src;
        if (dist >= n) {
          std::memcpy(d, s, n);
        } else if (dist == 1) {
          std::memset(d, *s, n);
        } else if (dist >= 8) {
          unsigned k = 0;
          for (; k + 8 <= n; k += 8) std::memcpy(d + k, s + k, 8);  // source is 8+ bytes behind
          for (; k < n; ++k) d[k] = s[k];
        } else {
          for (unsigned k = 0; k < n; ++k) d[k] = s[k];
        }
      } else {
        // The source lies behind the write position in the previous lap of the window.
        unsigned room = unsigned(kDeflate64Window) - src;
        if (n > room) n = room;
        std::memmove(d, window + src, n);
      }
      wpos += n;
      len -= n;
      if (wpos == kDeflate64Window && !flush()) return false;
    }
    return true;
  }
  enum class Fast { LowInput, BlockEnd, Error, Stopped };
  // The codes of a block while at least 16 input bytes are at hand: every symbol with its extra
  // bits then fits in two refills of the bit buffer. The working registers live in locals, which
  // no store into the window can alias.
  Fast fastCodes(const Deflate64Code* lcode, const Deflate64Code* dcode) {
    constexpr uint64_t lmask = (uint64_t(1) << kLenRoot) - 1;
    constexpr uint64_t dmask = (uint64_t(1) << kDistRoot) - 1;
    constexpr unsigned kWin = unsigned(kDeflate64Window);
    const uint8_t* in = next;
    const uint8_t* const end = next + avail;
    const uint8_t* const last = end - 16;
    uint64_t h = hold;
    unsigned b = bits;
    uint8_t* const win = window;
    unsigned wp = wpos;
    Fast result = Fast::LowInput;
    auto save = [&] {
      next = in;
      avail = unsigned(end - in);
      hold = h;
      bits = b;
      wpos = wp;
    };
    while (in <= last) {
      h |= load64(in) << b;
      in += (63 - b) >> 3;
      b |= 56;
      Deflate64Code e = lcode[h & lmask];
      if (e.op == kOpLiteral) {
        // Literals from the first level take at most 10 bits: several fit in one refill.
        do {
          h >>= e.bits;
          b -= e.bits;
          win[wp++] = uint8_t(e.val);
          if (wp == kWin) {
            save();
            if (!flush()) return Fast::Stopped;
            wp = 0;
          }
          if (b < kLenRoot) break;
          e = lcode[h & lmask];
        } while (e.op == kOpLiteral);
        continue;
      }
      if (e.op & kOpLink) {
        h >>= e.bits;
        b -= e.bits;
        e = lcode[e.val + (h & ((1u << (e.op & 0x1F)) - 1))];
      }
      h >>= e.bits;
      b -= e.bits;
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
          strm->msg = const_cast<char*>("invalid literal/length code");
          result = Fast::Error;
        }
        break;
      }
      unsigned extra = e.op & 0x1F;
      unsigned len = e.val + unsigned(h & ((uint64_t(1) << extra) - 1));
      h >>= extra;
      b -= extra;
      h |= load64(in) << b;  // in + 8 stays inside: in <= last + 7 here
      in += (63 - b) >> 3;
      b |= 56;
      e = dcode[h & dmask];
      if (e.op & kOpLink) {
        h >>= e.bits;
        b -= e.bits;
        e = dcode[e.val + (h & ((1u << (e.op & 0x1F)) - 1))];
      }
      h >>= e.bits;
      b -= e.bits;
      if ((e.op & kKindMask) != kOpBase) {
        strm->msg = const_cast<char*>("invalid distance code");
        result = Fast::Error;
        break;
      }
      extra = e.op & 0x1F;
      unsigned dist = e.val + unsigned(h & ((uint64_t(1) << extra) - 1));
      h >>= extra;
      b -= extra;
      if (!filled && dist > wp) {
        strm->msg = const_cast<char*>("invalid distance too far back");
        result = Fast::Error;
        break;
      }
      if (dist <= wp && len < kWin - wp) {
        // The usual match: behind the write position, ending before the window does.
        uint8_t* d = win + wp;
        const uint8_t* s = d - dist;
        wp += len;
        if (dist >= len) {
          std::memcpy(d, s, len);
        } else if (dist == 1) {
          std::memset(d, *s, len);
        } else if (dist >= 8) {
          unsigned k = 0;
          for (; k + 8 <= len; k += 8) std::memcpy(d + k, s + k, 8);
          for (; k < len; ++k) d[k] = s[k];
        } else {
          for (unsigned k = 0; k < len; ++k) d[k] = s[k];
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
  int fail(const char* msg) {
    strm->msg = const_cast<char*>(msg);
    return kD64DataError;
  }
};

}  // namespace

int deflate64Inflate(z_stream* strm, Deflate64In in, void* inContext, Deflate64Out out,
                     void* outContext) {
  if (!strm || !strm->state || !in || !out) return kD64StreamError;
  State* st = reinterpret_cast<State*>(strm->state);
  strm->msg = nullptr;
  Decoder d{st, strm, in, inContext, out, outContext};
  d.window = st->window;
  if (strm->next_in && strm->avail_in) {
    d.next = d.pieceStart = strm->next_in;
    d.avail = strm->avail_in;
  }

  int result = kD64BufError;
  bool last = false;
  do {
    if (!d.need(3)) goto done;
    last = d.take(1) != 0;
    unsigned type = d.take(2);
    const Deflate64Code* lcode;
    const Deflate64Code* dcode;
    if (type == 0) {
      d.take(d.bits & 7);
      if (!d.need(32)) goto done;
      unsigned len = d.take(16);
      unsigned nlen = d.take(16);
      if (len != (~nlen & 0xFFFF)) {
        result = d.fail("invalid stored block lengths");
        goto done;
      }
      while (len > 0 && d.bits >= 8) {
        d.window[d.wpos++] = uint8_t(d.take(8));
        --len;
        if (d.wpos == kDeflate64Window && !d.flush()) goto done;
      }
      if (d.bits == 0) d.hold = 0;  // drop look-ahead bits: the bytes are read directly below
      while (len > 0) {
        if (d.avail == 0) {
          const uint8_t* p = nullptr;
          d.avail = in(inContext, &p);
          if (d.avail == 0 || !p) {
            d.avail = 0;
            goto done;
          }
          d.next = d.pieceStart = p;
        }
        unsigned n = len;
        if (n > d.avail) n = d.avail;
        if (n > kDeflate64Window - d.wpos) n = unsigned(kDeflate64Window) - d.wpos;
        std::memcpy(d.window + d.wpos, d.next, n);
        d.next += n;
        d.avail -= n;
        d.wpos += n;
        len -= n;
        if (d.wpos == kDeflate64Window && !d.flush()) goto done;
      }
      continue;
    } else if (type == 1) {
      lcode = st->fixedLen;
      dcode = st->fixedDist;
    } else if (type == 2) {
      if (!d.need(14)) goto done;
      unsigned nlen = d.take(5) + 257;
      unsigned ndist = d.take(5) + 1;
      unsigned ncode = d.take(4) + 4;
      if (nlen > kMaxLitLen) {
        result = d.fail("too many length symbols");
        goto done;
      }
      uint16_t* lens = st->lengths;
      for (unsigned i = 0; i < 19; ++i) lens[kCodeLengthOrder[i]] = 0;
      for (unsigned i = 0; i < ncode; ++i) {
        if (!d.need(3)) goto done;
        lens[kCodeLengthOrder[i]] = uint16_t(d.take(3));
      }
      if (deflate64BuildTable(Deflate64Table::CodeLengths, lens, 19, st->codeLenCodes,
                              kCodeLenRoot, st->work) != 0) {
        result = d.fail("invalid code lengths set");
        goto done;
      }
      unsigned have = 0;
      while (have < nlen + ndist) {
        Deflate64Code e;
        if (!d.decodeSlow(st->codeLenCodes, kCodeLenRoot, &e)) goto done;
        unsigned sym = e.val;
        if (sym < 16) {
          lens[have++] = uint16_t(sym);
          continue;
        }
        unsigned repeat, value = 0;
        if (sym == 16) {
          if (have == 0) {
            result = d.fail("invalid bit length repeat");
            goto done;
          }
          value = lens[have - 1];
          if (!d.need(2)) goto done;
          repeat = 3 + d.take(2);
        } else if (sym == 17) {
          if (!d.need(3)) goto done;
          repeat = 3 + d.take(3);
        } else {
          if (!d.need(7)) goto done;
          repeat = 11 + d.take(7);
        }
        if (have + repeat > nlen + ndist) {
          result = d.fail("invalid bit length repeat");
          goto done;
        }
        while (repeat--) lens[have++] = uint16_t(value);
      }
      if (lens[256] == 0) {
        result = d.fail("invalid code -- missing end-of-block");
        goto done;
      }
      if (deflate64BuildTable(Deflate64Table::LiteralLengths, lens, nlen, st->lenCodes, kLenRoot,
                              st->work) != 0) {
        result = d.fail("invalid literal/lengths set");
        goto done;
      }
      if (deflate64BuildTable(Deflate64Table::Distances, lens + nlen, ndist, st->distCodes,
                              kDistRoot, st->work) != 0) {
        result = d.fail("invalid distances set");
        goto done;
      }
      lcode = st->lenCodes;
      dcode = st->distCodes;
    } else {
      result = d.fail("invalid block type");
      goto done;
    }

    // Codes of a compressed block: the fast loop while input lasts, bit by bit near its end.
    {
      for (;;) {
        Deflate64Code e;
        unsigned len, dist;
        if (d.avail >= 16) {
          Decoder::Fast f = d.fastCodes(lcode, dcode);
          if (f == Decoder::Fast::BlockEnd) break;
          if (f == Decoder::Fast::Error) {
            result = kD64DataError;
            goto done;
          }
          if (f == Decoder::Fast::Stopped) goto done;
          continue;  // too little input left for the fast loop
        } else {
          if (!d.decodeSlow(lcode, kLenRoot, &e)) goto done;
          if (e.op == kOpLiteral) {
            d.window[d.wpos++] = uint8_t(e.val);
            if (d.wpos == kDeflate64Window && !d.flush()) goto done;
            continue;
          }
          if ((e.op & kKindMask) != kOpBase) {
            if (e.op == kOpEnd) break;
            result = d.fail("invalid literal/length code");
            goto done;
          }
          if (!d.need(e.op & 0x1F)) goto done;
          len = e.val + d.take(e.op & 0x1F);
          if (!d.decodeSlow(dcode, kDistRoot, &e)) goto done;
          if ((e.op & kKindMask) != kOpBase) {
            result = d.fail("invalid distance code");
            goto done;
          }
          if (!d.need(e.op & 0x1F)) goto done;
          dist = e.val + d.take(e.op & 0x1F);
        }
        if (!d.filled && dist > d.wpos) {
          result = d.fail("invalid distance too far back");
          goto done;
        }
        if (!d.copyMatch(dist, len)) goto done;
      }
    }
  } while (!last);

  if (d.wpos > 0 && out(outContext, d.window, d.wpos) != 0) goto done;
  result = kD64StreamEnd;

done:
  // Whole bytes still in the bit buffer go back to the caller when they came from this piece.
  unsigned back = d.bits >> 3;
  if (d.next && unsigned(d.next - d.pieceStart) < back) back = unsigned(d.next - d.pieceStart);
  strm->next_in = const_cast<Bytef*>(d.next ? d.next - back : d.next);
  strm->avail_in = d.avail + back;
  return result;
}

}  // namespace zel
