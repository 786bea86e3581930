// The Deflate64 inflater: hand-built streams for each rule and error, streams made by 7-Zip, and
// zlib streams where deflate and Deflate64 mean the same.
//
// Note for new tests: general deflate output is not Deflate64. Length symbol 285 means 258 in
// deflate but carries 16 extra bits here, so only zlib streams without such matches (stored
// blocks, literals only) may be fed to this inflater as a cross-check.
#include <gtest/gtest.h>

#include <random>

#include "engine/songfile/deflate64.h"
#include "engine/songfile/zipreader.h"
#include "tests/engine/songfile/test_songfile_support.h"

using namespace songtest;

namespace {

// Bits least significant first, Huffman codes most significant first, as deflate writes them.
struct BitWriter {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int n = 0;
  void bits(uint32_t v, int count) {
    for (int i = 0; i < count; ++i) {
      acc |= ((v >> i) & 1u) << n;
      if (++n == 8) flushByte();
    }
  }
  void code(uint32_t c, int len) {
    for (int i = len - 1; i >= 0; --i) bits((c >> i) & 1u, 1);
  }
  void flushByte() {
    out.push_back(uint8_t(acc));
    acc = 0;
    n = 0;
  }
  void align() {
    if (n) flushByte();
  }
  std::vector<uint8_t> done() {
    align();
    return out;
  }
  // Fixed-code symbols.
  void lit(unsigned s) {
    if (s < 144) code(0x30 + s, 8);
    else if (s < 256) code(0x190 + s - 144, 9);
    else if (s < 280) code(s - 256, 7);
    else code(0xC0 + s - 280, 8);
  }
  void dist(unsigned sym, uint32_t extra, int extraBits) {
    code(sym, 5);
    bits(extra, extraBits);
  }
  void fixedBlock(bool last) {
    bits(last, 1);
    bits(1, 2);
  }
  void storedBlock(bool last, const std::vector<uint8_t>& data) {
    bits(last, 1);
    bits(0, 2);
    align();
    bits(uint32_t(data.size()), 16);
    bits(~uint32_t(data.size()) & 0xFFFF, 16);
    out.insert(out.end(), data.begin(), data.end());
  }
};

struct Decoded {
  int result;
  std::vector<uint8_t> out;
  std::vector<size_t> pieces;
  std::string msg;
  unsigned unused;
};

// Decodes `in` handed out `piece` bytes at a time; the output callback refuses after `stopAfter`
// pieces (0: never).
Decoded inflate64(const std::vector<uint8_t>& in, unsigned piece = 65536, size_t stopAfter = 0) {
  struct Feed {
    const uint8_t* p;
    size_t left;
    unsigned piece;
  } feed{in.data(), in.size(), piece};
  Decoded run{};
  struct Sink {
    Decoded* run;
    size_t stopAfter;
  } sink{&run, stopAfter};
  std::vector<uint8_t> window(zel::kDeflate64Window);
  z_stream zs{};
  EXPECT_EQ(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, int(sizeof(z_stream))), 0);
  run.result = zel::deflate64Inflate(
      &zs,
      [](void* c, const uint8_t** p) -> unsigned {
        auto* f = static_cast<Feed*>(c);
        unsigned n = f->left < f->piece ? unsigned(f->left) : f->piece;
        *p = f->p;
        f->p += n;
        f->left -= n;
        return n;
      },
      &feed,
      [](void* c, const uint8_t* p, unsigned n) -> int {
        auto* s = static_cast<Sink*>(c);
        s->run->out.insert(s->run->out.end(), p, p + n);
        s->run->pieces.push_back(n);
        return s->stopAfter && s->run->pieces.size() >= s->stopAfter ? 1 : 0;
      },
      &sink);
  run.msg = zs.msg ? zs.msg : "";
  run.unused = zs.avail_in;
  EXPECT_EQ(zel::deflate64End(&zs), 0);
  return run;
}

std::vector<uint8_t> pseudoRandom(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// A literal and the longest match after it, 65,538 copies of it.
std::vector<uint8_t> longestMatch() {
  BitWriter a;
  a.fixedBlock(true);
  a.lit('A');
  a.lit(285);
  a.bits(0xFFFF, 16);
  a.dist(0, 0, 0);
  a.lit(256);
  return a.done();
}

// `data` compressed by zlib with literals only (level 0: stored blocks), which Deflate64 reads
// as deflate does; empty when zlib fails.
std::vector<uint8_t> huffmanOnly(const std::vector<uint8_t>& data, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) return {};
  std::vector<uint8_t> packed(deflateBound(&zs, uLong(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = packed.data();
  zs.avail_out = uInt(packed.size());
  const bool done = deflate(&zs, Z_FINISH) == Z_STREAM_END;
  packed.resize(done ? zs.total_out : 0);
  deflateEnd(&zs);
  return packed;
}

// A dynamic block header from given literal/length and distance code lengths, coded with
// code-length symbols 0..15 only (each code length written with 4 bits).
void dynamicHeader(BitWriter& w, bool last, const std::vector<int>& litLens,
                   const std::vector<int>& distLens, const std::vector<int>& clLens) {
  w.bits(last, 1);
  w.bits(2, 2);
  w.bits(uint32_t(litLens.size() - 257), 5);
  w.bits(uint32_t(distLens.size() - 1), 5);
  w.bits(uint32_t(clLens.size() - 4), 4);
  for (int l : clLens) w.bits(uint32_t(l), 3);
}

}  // namespace

TEST(Deflate64, LongestMatchAndFarthestDistance) {
  // Symbol 285 with all 16 extra bits set copies 65,538 bytes.
  Decoded r = inflate64(longestMatch());
  ASSERT_EQ(r.result, 1) << r.msg;
  ASSERT_EQ(r.out.size(), 65539u);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'A'), 65539);
  EXPECT_EQ(r.pieces, (std::vector<size_t>{65536, 3})) << "whole windows, then the rest";

  // Distance 65,536 (symbol 31, all 14 extra bits) reaches the first byte of a full window.
  std::vector<uint8_t> first = pseudoRandom(65535, 1), second = pseudoRandom(7, 2);
  BitWriter b;
  b.storedBlock(false, first);
  b.storedBlock(false, second);  // 65,542 bytes: the window was handed over once
  b.fixedBlock(true);
  b.lit(258);  // length 4
  b.dist(31, 16383, 14);
  b.lit(256);
  r = inflate64(b.done());
  ASSERT_EQ(r.result, 1) << r.msg;
  ASSERT_EQ(r.out.size(), 65546u);
  std::vector<uint8_t> expect(r.out.begin() + 6, r.out.begin() + 10);
  EXPECT_EQ(std::vector<uint8_t>(r.out.end() - 4, r.out.end()), expect);
}

TEST(Deflate64, ErrorsCarryTheirMessages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    int result;
    const char* msg;
  };
  std::vector<Case> cases;
  {
    BitWriter w;  // distance 40,000 before 40,000 bytes were written
    w.fixedBlock(true);
    w.lit('x');
    w.lit(257);
    w.dist(30, 40000 - 32769, 14);
    cases.push_back({"distance too far back", w.done(), -3, "invalid distance too far back"});
  }
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(3, 2);
    cases.push_back({"block type 3", w.done(), -3, "invalid block type"});
  }
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(0, 2);
    w.align();
    w.bits(5, 16);
    w.bits(5, 16);
    cases.push_back({"stored lengths", w.done(), -3, "invalid stored block lengths"});
  }
  {
    BitWriter w;
    w.fixedBlock(true);
    w.lit(286);
    cases.push_back({"fixed symbol 286", w.done(), -3, "invalid literal/length code"});
  }
  {
    BitWriter w;
    w.bits(1, 1);
    w.bits(2, 2);
    w.bits(30, 5);  // 287 literal/length codes
    w.bits(0, 5);
    w.bits(0, 4);
    cases.push_back({"too many lengths", w.done(), -3, "too many length symbols"});
  }
  {
    BitWriter w;  // three code-length codes of length 1: over-subscribed
    dynamicHeader(w, true, std::vector<int>(257, 0), {0}, {1, 1, 1, 0});
    cases.push_back({"over-subscribed", w.done(), -3, "invalid code lengths set"});
  }
  {
    BitWriter w;  // one code-length code of length 2: incomplete
    dynamicHeader(w, true, std::vector<int>(257, 0), {0}, {2, 0, 0, 0});
    cases.push_back({"incomplete", w.done(), -3, "invalid code lengths set"});
  }
  {
    BitWriter w;  // repeat code 16 first; code-length codes 0 (bit 0) and 16 (bit 1)
    dynamicHeader(w, true, std::vector<int>(257, 0), {0}, {1, 0, 0, 1});
    w.code(1, 1);  // 16
    w.bits(0, 2);
    cases.push_back({"repeat with nothing before", w.done(), -3, "invalid bit length repeat"});
  }
  {
    BitWriter w;  // code-length codes 8 (bit 0) and 18 (bit 1)
    dynamicHeader(w, true, std::vector<int>(257, 0), {0}, {0, 0, 1, 0, 1});
    w.code(1, 1);  // 18: 138 zeros
    w.bits(127, 7);
    w.code(1, 1);
    w.bits(127, 7);  // 276 zeros: past the 258 lengths
    cases.push_back({"repeat past the end", w.done(), -3, "invalid bit length repeat"});
  }
  {
    BitWriter w;  // 256 literals of length 8 and none for symbol 256
    dynamicHeader(w, true, std::vector<int>(257, 0), {0, 0}, {0, 1, 0, 0, 1});  // 8: 0, 17: 1
    for (int i = 0; i < 256; ++i) w.code(0, 1);  // 8
    w.code(1, 1);  // 17 with 3 zeros: symbol 256 and both distance lengths
    w.bits(0, 3);
    cases.push_back({"missing end of block", w.done(), -3, "invalid code -- missing end-of-block"});
  }
  {
    BitWriter w;  // a block cut off in the middle
    w.fixedBlock(true);
    w.lit('a');
    w.lit('b');
    cases.push_back({"input ends mid-block", w.done(), -5, ""});
  }
  for (const Case& c : cases) {
    for (unsigned piece : {1u, 65536u}) {
      Decoded r = inflate64(c.stream, piece);
      EXPECT_EQ(r.result, c.result) << c.what << " piece " << piece;
      EXPECT_EQ(r.msg, c.msg) << c.what;
    }
  }
}

TEST(Deflate64, SetUpAndStopping) {
  std::vector<uint8_t> window(zel::kDeflate64Window);
  z_stream zs{};
  EXPECT_EQ(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, 56), -6);
  EXPECT_EQ(zel::deflate64Init(&zs, window.data(), "2.0", int(sizeof(z_stream))), -6);
  EXPECT_EQ(zel::deflate64Init(&zs, nullptr, ZLIB_VERSION, int(sizeof(z_stream))), -2);
  EXPECT_EQ(zel::deflate64Init(nullptr, window.data(), ZLIB_VERSION, int(sizeof(z_stream))), -2);
  EXPECT_EQ(zel::deflate64End(&zs), -2);
  EXPECT_EQ(zel::deflate64Inflate(&zs, nullptr, nullptr, nullptr, nullptr), -2);

  // An empty stored final block: done, nothing handed over.
  BitWriter e;
  e.storedBlock(true, {});
  Decoded r = inflate64(e.done());
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.pieces.empty());

  // The output callback asking to stop ends the decoding.
  BitWriter s;
  s.storedBlock(false, pseudoRandom(65535, 3));
  s.storedBlock(true, pseudoRandom(65535, 4));
  r = inflate64(s.done(), 65536, 1);
  EXPECT_EQ(r.result, -5);
  EXPECT_EQ(r.out.size(), 65536u);

  // Input behind the end of the stream is given back.
  std::vector<uint8_t> tail = e.done();
  tail.insert(tail.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  r = inflate64(tail);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.unused, 17u);
}

TEST(Deflate64, TableBuilderChecksTheCode) {
  using zel::Deflate64Table;
  std::vector<zel::Deflate64Code> table(zel::deflate64TableSize(Deflate64Table::LiteralLengths, 10));
  uint16_t work[320];
  struct Case {
    Deflate64Table kind;
    std::vector<uint16_t> lens;
    bool ok;
  } cases[] = {
      {Deflate64Table::LiteralLengths, {1, 1}, true},
      {Deflate64Table::LiteralLengths, {1, 2, 2}, true},
      {Deflate64Table::LiteralLengths, {1, 1, 1}, false},         // over-subscribed
      {Deflate64Table::LiteralLengths, {2, 2, 2}, false},         // incomplete
      {Deflate64Table::Distances, {1}, true},                     // one code of one bit
      {Deflate64Table::Distances, {0, 0}, true},                  // none at all
      {Deflate64Table::CodeLengths, {0, 0, 0}, false},
      {Deflate64Table::CodeLengths, {1}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zel::deflate64BuildTable(c.kind, c.lens.data(), unsigned(c.lens.size()), table.data(), 10, work) == 0,
              c.ok);
  // Fifteen-bit codes go through second-level tables.
  std::vector<uint16_t> deep(288);
  for (unsigned i = 0; i < 15; ++i) deep[i] = uint16_t(i + 1);
  deep[15] = 15;
  EXPECT_EQ(zel::deflate64BuildTable(Deflate64Table::LiteralLengths, deep.data(), 288, table.data(), 10, work), 0);
}

// zlib streams without long matches mean the same in Deflate64: stored blocks and literals.
TEST(Deflate64, AgreesWithZlibWhereTheFormatsAgree) {
  std::vector<uint8_t> data = pseudoRandom(200000, 5);
  for (size_t i = 0; i < data.size(); i += 3) data[i] = 'e';  // skewed, so Huffman codes vary
  for (int level : {0, 6}) {
    std::vector<uint8_t> packed = huffmanOnly(data, level);
    ASSERT_FALSE(packed.empty());
    for (unsigned piece : {1u, 7u, 4096u, 65535u}) {
      Decoded r = inflate64(packed, piece);
      ASSERT_EQ(r.result, 1) << "level " << level << " piece " << piece << " " << r.msg;
      EXPECT_TRUE(r.out == data) << "level " << level << " piece " << piece;
    }
  }
}

// Streams made by 7-Zip's Deflate64 encoder: long matches, distances past 32 KiB, output over
// several windows; every piece size of input gives the same bytes.
TEST(Deflate64, DecodesWhat7ZipWrites) {
  zeltest::TempDir dir;
  std::vector<uint8_t> block = pseudoRandom(20000, 6);
  std::vector<uint8_t> data;
  for (int i = 0; i < 12; ++i) {
    data.insert(data.end(), block.begin(), block.end());
    std::vector<uint8_t> gap = pseudoRandom(30000 + 1000 * i, 10 + i);  // repeats 50 KiB back
    data.insert(data.end(), gap.begin(), gap.end());
  }
  data.insert(data.end(), 100000, 'z');  // one run: lengths far past 258
  writeBytes(dir.file("data.bin"), data);
  ASSERT_EQ(zeltest::run("cd " + dir.path() + " && 7z a -tzip -mm=Deflate64 -mx=9 a.zip data.bin >/dev/null"), 0);
  std::vector<uint8_t> zip = readAll(dir.file("a.zip"));
  zel::MemorySource src(zip.data(), zip.size());
  zel::ZipReader reader(src);
  ASSERT_TRUE(reader.locateDirectory());
  auto members = reader.members();
  ASSERT_EQ(members.size(), 1u);
  ASSERT_EQ(members[0].method, zel::kZipDeflate64);
  uint64_t at;
  ASSERT_TRUE(reader.dataOffset(members[0], &at));
  std::vector<uint8_t> packed(zip.begin() + ptrdiff_t(at), zip.begin() + ptrdiff_t(at + members[0].compressedSize));
  // The repeats lie 50 KiB and more apart: only a 64 KiB window finds them.
  EXPECT_LT(packed.size(), data.size() - 200000);
  for (unsigned piece : {1u, 13u, 4096u, 65535u}) {
    Decoded r = inflate64(packed, piece);
    ASSERT_EQ(r.result, 1) << piece << " " << r.msg;
    EXPECT_TRUE(r.out == data) << piece;
  }
  std::vector<uint8_t> out(data.size());
  EXPECT_TRUE(zel::inflate64Buffer(packed.data(), packed.size(), out.data(), out.size()));
  EXPECT_TRUE(out == data);
  std::vector<uint8_t> small(data.size() - 1), big(data.size() + 1);
  EXPECT_FALSE(zel::inflate64Buffer(packed.data(), packed.size(), small.data(), small.size()));
  EXPECT_FALSE(zel::inflate64Buffer(packed.data(), packed.size(), big.data(), big.size()))
      << "a member shorter than its declared size is not whole";
}

namespace {

// Decodes `in` with the whole-buffer decoder into a buffer of `room` bytes.
Decoded inflateInto(const std::vector<uint8_t>& in, size_t room) {
  std::vector<uint8_t> window(zel::kDeflate64Window);
  z_stream zs{};
  EXPECT_EQ(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, int(sizeof(z_stream))), 0);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  Decoded run{};
  run.out.resize(room);
  size_t written = 0;
  run.result = zel::deflate64InflateInto(&zs, run.out.data(), room, &written);
  run.out.resize(written);
  run.msg = zs.msg ? zs.msg : "";
  run.unused = zs.avail_in;
  EXPECT_EQ(zel::deflate64End(&zs), 0);
  return run;
}

}  // namespace

// The whole-buffer decoder, which writes straight into its buffer, ends every stream as the
// window decoder does, with the same bytes, and never writes past its buffer: a buffer one byte
// short is an overrun however the last bytes come (literal, match, stored block).
TEST(Deflate64, TheWholeBufferDecoderAgreesWithTheWindowOne) {
  std::vector<std::vector<uint8_t>> streams;
  streams.push_back(longestMatch());  // the longest match, ending the output
  {
    BitWriter b;  // the farthest distance, after stored blocks
    b.storedBlock(false, pseudoRandom(65535, 1));
    b.storedBlock(false, pseudoRandom(7, 2));
    b.fixedBlock(true);
    b.lit(258);
    b.dist(31, 16383, 14);
    b.lit(256);
    streams.push_back(b.done());
  }
  {
    BitWriter c;  // short matches of every small distance, then a stored block at the end
    c.fixedBlock(false);
    for (unsigned i = 0; i < 40; ++i) c.lit('a' + i % 26);
    for (unsigned dist = 1; dist <= 24; ++dist)
      for (unsigned sym : {257u, 264u, 269u}) {  // lengths 3, 10 and 19 (+2 extra bits 0)
        c.lit(sym);
        if (sym == 269) c.bits(0, 2);
        unsigned dsym = dist <= 4 ? dist - 1 : dist <= 6 ? 4 : dist <= 8 ? 5 : dist <= 12 ? 6 : dist <= 16 ? 7 : 8;
        static const unsigned base[] = {1, 2, 3, 4, 5, 7, 9, 13, 17};
        static const int bits[] = {0, 0, 0, 0, 1, 1, 2, 2, 3};
        c.dist(dsym, dist - base[dsym], bits[dsym]);
      }
    c.lit(256);
    c.storedBlock(true, pseudoRandom(100, 3));
    streams.push_back(c.done());
  }
  {
    std::vector<uint8_t> data = pseudoRandom(300000, 5);  // dynamic blocks with skewed codes
    for (size_t i = 0; i < data.size(); i += 3) data[i] = 'e';
    streams.push_back(huffmanOnly(data, 6));
  }
  {
    BitWriter w;  // distance 40,000 before 40,000 bytes were written
    w.fixedBlock(true);
    w.lit('x');
    w.lit(257);
    w.dist(30, 40000 - 32769, 14);
    streams.push_back(w.done());
  }
  {
    BitWriter w;  // a block cut off in the middle
    w.fixedBlock(true);
    w.lit('a');
    w.lit('b');
    streams.push_back(w.done());
  }
  const int ends[] = {1, 1, 1, 1, -3, -5};
  ASSERT_EQ(streams.size(), std::size(ends));
  for (size_t i = 0; i < streams.size(); ++i) {
    Decoded want = inflate64(streams[i]);
    EXPECT_EQ(want.result, ends[i]) << "stream " << i << " " << want.msg;
    Decoded got = inflateInto(streams[i], want.out.size() + 100);
    EXPECT_EQ(got.result, want.result) << "stream " << i;
    EXPECT_EQ(got.msg, want.msg) << "stream " << i;
    if (want.result == 1) {
      EXPECT_TRUE(got.out == want.out) << "stream " << i;
      EXPECT_EQ(got.unused, want.unused) << "stream " << i;
      if (!want.out.empty()) {
        Decoded shortOne = inflateInto(streams[i], want.out.size() - 1);
        EXPECT_EQ(shortOne.result, -5) << "stream " << i;
        EXPECT_TRUE(std::equal(shortOne.out.begin(), shortOne.out.end(), want.out.begin())) << "stream " << i;
      }
    }
  }
}
