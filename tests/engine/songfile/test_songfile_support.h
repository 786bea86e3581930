/*
 * Makes the inputs for tests of code that reads song files: zip archives and ID3v2 tags as byte
 * vectors, with lengths and checksums worked out from the content unless a caller overrides them.
 * ZipBuilder and Id3Builder gather members or frames through chained calls, and their build() lays
 * out the whole block. A test can then damage single bytes with set16 and set32 and store the
 * result with writeBytes. The shell helpers run outside programs whose answers the tests compare
 * with.
 */
#pragma once
// Helpers of the song-file tests: fixtures, outside tools, and builders for zip archives and
// ID3 tags whose every byte a test can choose.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/core/text.h"
#include "tests/support/testsupport.h"

namespace songtest {

inline std::string fixture(const std::string& name) {
  return std::string(ZEL_TEST_DATA_DIR) + "/songfile/" + name;
}
inline std::u16string w(const std::string& s) { return plat::utf8ToUtf16(s); }
inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string str(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// Standard output of a shell command (the command's exit status must be 0).
inline bool capture(const std::string& cmd, std::string* out) {
  out->clear();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  // The pipe has been read to its end by now, so the command is not cut off while still writing;
  // pclose waits for it, and any status but 0 counts as failure.
  return ::pclose(p) == 0;
}

// Inside single quotes the shell expands nothing. A quote in the text closes the quoting, adds an
// escaped quote and opens it again, so a'b becomes 'a'\''b'.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a python program with mutagen (the system's python3, where the package lives).
inline bool mutagen(const std::string& program, std::string* out = nullptr) {
  // Takes output that nobody asked for. A Python exception ends the interpreter with a nonzero
  // status and so comes back as false.
  std::string sink;
  return capture("/usr/bin/python3 -c " + quote(program), out ? out : &sink);
}

inline double ffprobeSeconds(const std::string& path) {
  std::string out;
  if (!capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quote(path), &out))
    return -1;
  return std::stod(out);
}

// Appends the low 16 bits, low byte first, and drops the rest: 0x12345 goes in as 45 23.
inline void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
// Overwrites in place without a bounds check, so at + 1 must lie inside v, and at + 3 for set32.
inline void set16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
inline void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  set16(v, at, x & 0xFFFF);
  set16(v, at + 2, x >> 16);
}

inline std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& in) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream without zlib's header and checksum, the form
  // that zip method 8 holds.
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so the single Z_FINISH call below can end the stream
  // without a loop that asks for more room.
  std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())) + 16);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A zip archive written member by member, with every field open to change.
struct ZipBuilder {
  struct Member {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t method = 0;  // 0 stored or 8 deflated (by zlib); any other number is written as is
    bool packed = false;  // the data is already compressed: written as given
    uint16_t flags = 0;
    // When set, written in place of the true values (a directory that lies).
    int64_t compressedSize = -1, uncompressedSize = -1, crc = -1;
  };
  std::vector<Member> members;
  std::vector<uint8_t> prefix;   // bytes in front of the archive (a self-extractor's stub)
  std::string comment;
  // Positions count from the start of the vector the last build() returned, prefix included, and
  // exist only after that call.
  size_t centralHeaderAt(size_t i) const { return centralAt_[i]; }
  size_t localHeaderAt(size_t i) const { return localAt_[i]; }

  ZipBuilder& add(const std::string& name, const std::vector<uint8_t>& data, uint16_t method = 0) {
    Member m;
    m.name = name;
    m.data = data;
    m.method = method;
    members.push_back(m);
    return *this;
  }

  std::vector<uint8_t> build() {
    std::vector<uint8_t> z = prefix;
    std::vector<uint8_t> central;
    localAt_.clear();
    centralAt_.clear();
    // Directory offsets count from the archive's own start. With a 100-byte prefix the first
    // member lies at 100 in z but is listed at 0.
    size_t base = prefix.size();
    for (const Member& m : members) {
      std::vector<uint8_t> packed = m.method == 8 && !m.packed ? rawDeflate(m.data) : m.data;
      // Taken over the data as given. For a packed member those are the compressed bytes, so a
      // caller who wants the values of the unpacked content sets crc and uncompressedSize.
      uint32_t crc = uint32_t(::crc32(0, m.data.data(), uInt(m.data.size())));
      if (m.crc >= 0) crc = uint32_t(m.crc);
      uint32_t csize = m.compressedSize >= 0 ? uint32_t(m.compressedSize) : uint32_t(packed.size());
      uint32_t usize = m.uncompressedSize >= 0 ? uint32_t(m.uncompressedSize) : uint32_t(m.data.size());
      size_t local = z.size();
      localAt_.push_back(local);
      put32(z, 0x04034b50);
      put16(z, 20);
      put16(z, m.flags);
      put16(z, m.method);
      put32(z, 0);
      put32(z, crc);
      put32(z, csize);
      put32(z, usize);
      put16(z, uint32_t(m.name.size()));
      put16(z, 0);
      z.insert(z.end(), m.name.begin(), m.name.end());
      z.insert(z.end(), packed.begin(), packed.end());
      centralAt_.push_back(central.size());
      put32(central, 0x02014b50);
      put16(central, 20);
      put16(central, 20);
      put16(central, m.flags);
      put16(central, m.method);
      put32(central, 0);
      put32(central, crc);
      put32(central, csize);
      put32(central, usize);
      put16(central, uint32_t(m.name.size()));
      put16(central, 0);
      put16(central, 0);
      put16(central, 0);
      put16(central, 0);
      put32(central, 0);
      put32(central, uint32_t(local - base));
      central.insert(central.end(), m.name.begin(), m.name.end());
    }
    size_t dirAt = z.size();
    // Until here these positions were relative to the directory, whose place is known only after
    // the last member. One stored member named "a" with 3 bytes takes 30 + 1 + 3 = 34, so without
    // a prefix its entry moves from 0 to 34.
    for (size_t& c : centralAt_) c += dirAt;
    z.insert(z.end(), central.begin(), central.end());
    put32(z, 0x06054b50);
    put16(z, 0);
    put16(z, 0);
    put16(z, uint32_t(members.size()));
    put16(z, uint32_t(members.size()));
    put32(z, uint32_t(central.size()));
    put32(z, uint32_t(dirAt - base));
    // The length field has 16 bits, yet the whole comment follows it: 65536 characters are
    // declared as 0.
    put16(z, uint32_t(comment.size() & 0xFFFF));
    z.insert(z.end(), comment.begin(), comment.end());
    return z;
  }

 private:
  std::vector<size_t> localAt_, centralAt_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
  zeltest::writeFile(path, str(b));
}

// An ID3v2 tag of version 2, 3 or 4 built frame by frame.
struct Id3Builder {
  // Set this before adding frames: frame() picks its layout by it, and build() only writes it into
  // the header.
  int version = 3;
  uint8_t flags = 0;
  std::vector<uint8_t> body;
  size_t padding = 0;

  // Seven bits a byte, high byte first, so no size byte has its top bit set. 200 is 1 * 128 + 72
  // and becomes 00 00 01 48. Bits above the 28th are dropped.
  static std::vector<uint8_t> syncsafe(uint32_t n) {
    return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F),
            uint8_t(n & 0x7F)};
  }
  Id3Builder& frame(const std::string& id, const std::vector<uint8_t>& data, uint16_t frameFlags = 0) {
    body.insert(body.end(), id.begin(), id.end());
    uint32_t n = uint32_t(data.size());
    // Version 2 has three-byte sizes and no flags, so frameFlags is ignored. The id is written
    // uncut in each version: three letters fit here, four in the later ones.
    if (version == 2) {
      body.push_back(uint8_t(n >> 16));
      body.push_back(uint8_t(n >> 8));
      body.push_back(uint8_t(n));
    } else {
      std::vector<uint8_t> s = version == 4 ? syncsafe(n)
                                            : std::vector<uint8_t>{uint8_t(n >> 24), uint8_t(n >> 16),
                                                                   uint8_t(n >> 8), uint8_t(n)};
      body.insert(body.end(), s.begin(), s.end());
      body.push_back(uint8_t(frameFlags >> 8));
      body.push_back(uint8_t(frameFlags));
    }
    body.insert(body.end(), data.begin(), data.end());
    return *this;
  }
  // A text frame: the encoding byte, then the text bytes as given.
  Id3Builder& text(const std::string& id, uint8_t enc, const std::string& t) {
    std::vector<uint8_t> d{enc};
    d.insert(d.end(), t.begin(), t.end());
    return frame(id, d);
  }
  std::vector<uint8_t> build(int64_t declaredSize = -1) const {
    std::vector<uint8_t> t{'I', 'D', '3', uint8_t(version), 0, flags};
    // Counts frames and padding but not the ten header bytes. It is written syncsafe in each
    // version, even in version 3, whose frame sizes are plain numbers.
    uint32_t size = declaredSize >= 0 ? uint32_t(declaredSize) : uint32_t(body.size() + padding);
    std::vector<uint8_t> s = syncsafe(size);
    t.insert(t.end(), s.begin(), s.end());
    t.insert(t.end(), body.begin(), body.end());
    t.insert(t.end(), padding, 0);
    return t;
  }
};

// UTF-16LE bytes with a byte-order mark, as encoding 1 stores text.
inline std::string utf16le(const std::u16string& s, bool bom = true) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : s) {
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  return out;
}
inline std::string utf16be(const std::u16string& s, bool bom = false) {
  std::string out = bom ? std::string("\xFE\xFF", 2) : std::string();
  for (char16_t c : s) {
    out.push_back(char(c >> 8));
    out.push_back(char(c & 0xFF));
  }
  return out;
}

// Returns a copy, so the text outlives a record that is itself a temporary, as in
// field(parse(tag).title, 80).
inline std::string field(const char* f, size_t width) { return std::string(plat::fieldView(f, width)); }

inline std::vector<uint8_t> readAll(const std::string& path) { return bytes(zeltest::readFile(path)); }

}  // namespace songtest
