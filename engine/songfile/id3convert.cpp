#include "engine/songfile/id3convert.h"

#include <cstring>
#include <string_view>

#include "engine/songfile/id3tag.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Version 2.2 ids and the 2.3 ids of the same frames. Ids not listed (CRM, an encrypted frame;
// LNK, which names 2.2 ids inside its body) have no 2.3 form and are dropped.
constexpr std::pair<std::string_view, std::string_view> kV22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"},
    {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"},
    {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"},
    {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"},
    {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"},
    {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"},
    {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"},
    {"WXX", "WXXX"},
};

// Version 2.4 frames that point into the old file (seek points, audio index) or sign a group of
// frames as they were: meaningless once the tag is rewritten.
constexpr std::string_view kV24Dropped[] = {"ASPI", "SEEK", "SIGN"};

// Frames that hold text in an encoding we do not rebuild field by field: kept only while their
// encoding is one that version 2.3 has.
constexpr std::string_view kOpaqueTextFrames[] = {"SYLT", "COMR", "OWNE"};

// Version 2.3 frame flags: status 0x80 discard when the tag changes, 0x40 discard when the file
// changes, 0x20 read-only; format 0x80 compressed, 0x40 encrypted, 0x20 grouped.
constexpr uint8_t kV23TagAlter = 0x80;
constexpr uint8_t kV23FileAlter = 0x40;
constexpr uint8_t kV23ReadOnly = 0x20;
constexpr uint8_t kV23Compressed = 0x80;
constexpr uint8_t kV23Encrypted = 0x40;
constexpr uint8_t kV23Grouped = 0x20;
// Version 2.4 frame flags: status 0x40, 0x20, 0x10 as above; format 0x40 grouped, 0x08
// compressed, 0x04 encrypted, 0x02 unsynchronised, 0x01 data length given.
constexpr uint8_t kV24TagAlter = 0x40;
constexpr uint8_t kV24FileAlter = 0x20;
constexpr uint8_t kV24ReadOnly = 0x10;
constexpr uint8_t kV24Grouped = 0x40;
constexpr uint8_t kV24Compressed = 0x08;
constexpr uint8_t kV24Encrypted = 0x04;
constexpr uint8_t kV24Unsync = 0x02;
constexpr uint8_t kV24DataLength = 0x01;

bool wide(uint8_t enc) { return enc == 1 || enc == 2; }

// The next terminator at or after `from`: a zero pair at an even distance for the UTF-16
// encodings, a zero byte otherwise; `n` when there is none.
size_t terminatorAt(uint8_t enc, const uint8_t* d, size_t n, size_t from) {
  if (wide(enc)) {
    for (size_t i = from; i + 1 < n; i += 2)
      if (d[i] == 0 && d[i + 1] == 0) return i;
    return n;
  }
  const void* z = from < n ? std::memchr(d + from, 0, n - from) : nullptr;
  return z ? size_t(static_cast<const uint8_t*>(z) - d) : n;
}
size_t terminatorWidth(uint8_t enc) { return wide(enc) ? 2 : 1; }

std::u16string decodeOne(uint8_t enc, const uint8_t* p, size_t n) {
  std::string_view bytes(reinterpret_cast<const char*>(p), n);
  if (enc == 0) return plat::cp1252ToUtf16(bytes);
  if (enc == 3) return plat::utf8ToUtf16(bytes);
  std::u16string out;
  bool be = enc == 2;
  size_t i = 0;
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    be = true;
    i = 2;
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    be = false;
    i = 2;
  }
  for (; i + 1 < n; i += 2)
    out.push_back(be ? char16_t((p[i] << 8) | p[i + 1]) : char16_t(p[i] | (p[i + 1] << 8)));
  return out;
}

std::u16string joinValues(const std::vector<std::u16string>& values) {
  std::u16string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += u'/';
    out += values[i];
  }
  return out;
}

std::u16string decodeText(uint8_t enc, const uint8_t* p, size_t n) {
  return joinValues(decodeId3Values(enc, p, n));
}

bool validId(std::string_view id) {
  if (id.size() != 4) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool isTextFrame(std::string_view id) { return id.size() == 4 && id[0] == 'T' && id != "TXXX"; }

std::vector<uint8_t> resync(const uint8_t* d, size_t n) {
  std::vector<uint8_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(d[i]);
    if (d[i] == 0xFF && i + 1 < n && d[i + 1] == 0) ++i;
  }
  return out;
}

// A version 2.2 picture frame (encoding, 3-letter image format, type, description, data) as a
// 2.3 one (the format becomes a MIME type). A linked picture ("-->") has no 2.3 form.
std::optional<std::vector<uint8_t>> pictureFromV22(const std::vector<uint8_t>& d) {
  if (d.size() < 5) return std::nullopt;
  std::string format = plat::toLowerAscii(std::string_view(reinterpret_cast<const char*>(&d[1]), 3));
  if (format == "-->") return std::nullopt;
  std::string mime = format == "jpg" ? "image/jpeg" : "image/" + format;
  std::vector<uint8_t> out{d[0]};
  out.insert(out.end(), mime.begin(), mime.end());
  out.push_back(0);
  out.insert(out.end(), d.begin() + 4, d.end());
  return out;
}

// The body of a 2.3 frame with text in an encoding 2.3 does not have (2 or 3), or with several
// values of a 2.4 text, rewritten as UTF-16 with byte-order marks. Nothing when the frame holds
// such text in a layout we do not know.
std::optional<std::vector<uint8_t>> convertText(int version, std::string_view id, std::string_view fromId,
                                                const std::vector<uint8_t>& d) {
  if (d.empty()) return d;
  const uint8_t enc = d[0];
  const uint8_t* p = d.data();
  const size_t n = d.size();
  const bool foreign = enc > 1;
  std::vector<uint8_t> out{1};

  if (id == "IPLS") {  // pairs of names, each value terminated
    if (!foreign && version != 4) return d;
    for (const std::u16string& v : decodeId3Values(enc, p + 1, n - 1)) appendUtf16(out, v, true);
    return out;
  }
  if (isTextFrame(id)) {
    bool several = version == 4 && terminatorAt(enc, p, n, 1) + terminatorWidth(enc) < n;
    bool yearOnly = fromId == "TDOR";  // a 2.4 date: 2.3 keeps its year
    if (!foreign && !several && !yearOnly) return d;
    std::u16string text = decodeText(enc, p + 1, n - 1);
    if (yearOnly) text = text.substr(0, 4);
    appendUtf16(out, text, true);
    return out;
  }
  if (id == "TXXX" || id == "WXXX") {
    size_t t = terminatorAt(enc, p, n, 1);
    bool several = id == "TXXX" && version == 4 && t < n &&
                   terminatorAt(enc, p, n, t + terminatorWidth(enc)) + terminatorWidth(enc) < n;
    if (!foreign && !several) return d;
    appendUtf16(out, decodeOne(enc, p + 1, t - 1), true);
    size_t value = t + terminatorWidth(enc) < n ? t + terminatorWidth(enc) : n;
    if (id == "WXXX") out.insert(out.end(), p + value, p + n);  // the link itself is Latin-1
    else appendUtf16(out, decodeText(enc, p + value, n - value), true);
    return out;
  }
  if (id == "COMM" || id == "USLT" || id == "USER") {
    if (!foreign) return d;
    if (n < 4) return std::nullopt;
    out.insert(out.end(), p + 1, p + 4);  // language
    size_t text = 4;
    if (id != "USER") {
      size_t t = terminatorAt(enc, p, n, 4);
      appendUtf16(out, decodeOne(enc, p + 4, t - 4), true);
      text = t + terminatorWidth(enc) < n ? t + terminatorWidth(enc) : n;
    }
    appendUtf16(out, decodeText(enc, p + text, n - text), true);
    return out;
  }
  if (id == "APIC" || id == "GEOB") {
    if (!foreign) return d;
    const void* z = std::memchr(p + 1, 0, n - 1);  // the MIME type is Latin-1
    if (!z) return std::nullopt;
    size_t pos = size_t(static_cast<const uint8_t*>(z) - p) + 1;
    out.insert(out.end(), p + 1, p + pos);
    if (id == "APIC") {
      if (pos >= n) return std::nullopt;
      out.push_back(p[pos++]);  // picture type
    }
    for (int field = id == "GEOB" ? 2 : 1; field > 0; --field) {  // file name, description
      size_t t = terminatorAt(enc, p, n, pos);
      if (t >= n) return std::nullopt;
      appendUtf16(out, decodeOne(enc, p + pos, t - pos), true);
      pos = t + terminatorWidth(enc);
    }
    out.insert(out.end(), p + pos, p + n);
    return out;
  }
  for (std::string_view opaque : kOpaqueTextFrames)
    if (id == opaque) return foreign ? std::nullopt : std::optional<std::vector<uint8_t>>(d);
  return d;
}

}  // namespace

std::vector<std::u16string> decodeId3Values(uint8_t enc, const uint8_t* p, size_t n) {
  std::vector<std::u16string> values;
  if (enc > 3 || !p) return values;
  size_t pos = 0;
  while (pos < n) {
    size_t t = terminatorAt(enc, p, n, pos);
    values.push_back(decodeOne(enc, p + pos, t - pos));
    pos = t < n ? t + terminatorWidth(enc) : n;
  }
  // Empty values at the end (a text padded with terminators) carry nothing.
  while (!values.empty() && values.back().empty()) values.pop_back();
  return values;
}

void appendUtf16(std::vector<uint8_t>& out, std::u16string_view text, bool terminate) {
  out.push_back(0xFF);
  out.push_back(0xFE);
  for (char16_t c : text) {
    out.push_back(uint8_t(c & 0xFF));
    out.push_back(uint8_t(c >> 8));
  }
  if (terminate) {
    out.push_back(0);
    out.push_back(0);
  }
}

int readId3Frames(const uint8_t* tag, size_t size, std::vector<Id3Frame>* frames) {
  frames->clear();
  if (!tag || size < 10 || std::memcmp(tag, "ID3", 3) != 0) return 0;
  int version = tag[3];
  if (version < 2 || version > 4) return 0;
  uint8_t flags = tag[5];
  size_t declared = readSyncsafe32(tag + 6);
  size_t end = 10 + (declared < size - 10 ? declared : size - 10);
  bool tagUnsync = flags & 0x80;
  std::vector<uint8_t> body = tagUnsync && version < 4 ? resync(tag + 10, end - 10)
                                                       : std::vector<uint8_t>(tag + 10, tag + end);
  size_t pos = 0;
  if (flags & 0x40) {
    if (version == 2 || body.size() < 4) return version;  // a compressed 2.2 tag: nothing to keep
    uint32_t ext = version == 3 ? readBe32(body.data()) + 4 : readSyncsafe32(body.data());
    if (ext > body.size()) return version;
    pos = ext;
  }
  const size_t headerSize = version == 2 ? 6 : 10;
  const size_t idSize = version == 2 ? 3 : 4;
  while (pos + headerSize <= body.size()) {
    const uint8_t* h = body.data() + pos;
    if (h[0] == 0) break;
    uint64_t n = version == 2 ? readBe24(h + 3) : version == 3 ? readBe32(h + 4) : readSyncsafe32(h + 4);
    if (pos + headerSize + n > body.size()) break;
    Id3Frame f;
    f.id.assign(reinterpret_cast<const char*>(h), idSize);
    if (version >= 3) {
      f.status = h[8];
      f.format = h[9];
      if (version == 4 && tagUnsync) f.format |= kV24Unsync;  // the tag's flag covers every frame
    }
    f.data.assign(h + headerSize, h + headerSize + n);
    frames->push_back(std::move(f));
    pos += headerSize + size_t(n);
  }
  return version;
}

std::optional<Id3Frame> frameToV23(int version, const Id3Frame& f) {
  Id3Frame out;
  std::vector<uint8_t> body = f.data;
  uint8_t group = 0;
  bool grouped = false;
  if (version == 2) {
    for (const auto& [from, to] : kV22Ids)
      if (f.id == from) out.id = to;
    if (out.id.empty()) return std::nullopt;
    if (out.id == "APIC") {
      auto pic = pictureFromV22(body);
      if (!pic) return std::nullopt;
      body = std::move(*pic);
    }
  } else if (version == 3) {
    if (!validId(f.id) || (f.status & kV23TagAlter)) return std::nullopt;
    out.id = f.id;
    out.status = f.status & (kV23FileAlter | kV23ReadOnly);
    out.format = f.format & (kV23Compressed | kV23Encrypted | kV23Grouped);
    // Compressed or encrypted bytes cannot be looked into; they are valid 2.3 as they are.
    if (out.format & (kV23Compressed | kV23Encrypted)) {
      out.data = body;
      return out;
    }
    if (out.format & kV23Grouped) {
      if (body.empty()) return std::nullopt;
      grouped = true;
      group = body[0];
      body.erase(body.begin());
    }
  } else if (version == 4) {
    if (!validId(f.id) || (f.status & kV24TagAlter)) return std::nullopt;
    if (f.format & (kV24Compressed | kV24Encrypted)) return std::nullopt;
    for (std::string_view d : kV24Dropped)
      if (f.id == d) return std::nullopt;
    size_t skip = 0;
    if (f.format & kV24Grouped) {
      if (body.empty()) return std::nullopt;
      grouped = true;
      group = body[0];
      skip = 1;
    }
    if (f.format & kV24DataLength) skip += 4;
    if (skip > body.size()) return std::nullopt;
    body.erase(body.begin(), body.begin() + ptrdiff_t(skip));
    if (f.format & kV24Unsync) body = resync(body.data(), body.size());
    out.id = f.id == "TDOR" ? "TORY" : (f.id == "TIPL" || f.id == "TMCL") ? "IPLS" : f.id;
    out.status = ((f.status & kV24FileAlter) ? kV23FileAlter : 0) | ((f.status & kV24ReadOnly) ? kV23ReadOnly : 0);
    out.format = grouped ? kV23Grouped : 0;
  } else {
    return std::nullopt;
  }
  auto converted = convertText(version, out.id, f.id, body);
  if (!converted) return std::nullopt;
  if (grouped) out.data.push_back(group);
  out.data.insert(out.data.end(), converted->begin(), converted->end());
  return out;
}

void appendV23Frame(std::vector<uint8_t>& out, const Id3Frame& frame) {
  out.insert(out.end(), frame.id.begin(), frame.id.end());
  uint32_t n = uint32_t(frame.data.size());
  for (int s : {24, 16, 8, 0}) out.push_back(uint8_t(n >> s));
  out.push_back(frame.status);
  out.push_back(frame.format);
  out.insert(out.end(), frame.data.begin(), frame.data.end());
}

}  // namespace zel
