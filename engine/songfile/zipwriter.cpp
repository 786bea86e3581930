/*
 * Builds zip archives front to back: member bytes go to the output file as they come, while their
 * central directory records gather in memory until the end. Members are either made from new data
 * or copied byte for byte from an archive that is being read, and both ways record the output
 * offset where the local header landed. Finishing writes the gathered directory, the end record
 * and the archive comment; the file is committed only after that succeeds. A failed write or a
 * full archive latches a failure flag that makes every later step refuse. On top of this sit a
 * one-call archive writer, a rewrite that swaps one member of an existing archive, and a small
 * locked table of numbered writers.
 */
#include "engine/songfile/zipwriter.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <zlib.h>

#include "engine/songfile/sharedfiles.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
// Fixed parts only: a record's name, extra field and comment follow these bytes and are counted
// separately.
constexpr size_t kLocalHeader = 30;
constexpr size_t kCentralHeader = 46;
constexpr size_t kEndRecord = 22;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint64_t kMaxArchive = 0xFFFFFFFFull;  // offsets and sizes are 32-bit
// The end record counts members in 16 bits.
constexpr size_t kMaxMembers = 0xFFFF;

// Null means the system clock. Atomic because writers on other threads may read it while it is
// being set.
std::atomic<bool (*)(std::tm*)> g_clock{nullptr};

// Fields are put together byte by byte, so unaligned positions and the host's byte order do not
// matter.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Keeps only the low 16 bits of `v`, so callers must check ranges first.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Low half first: 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Carries the running CRC from one chunk of at most 1 GiB to the next, so 2.5 GiB takes three
// calls. Empty data gives 0.
uint32_t crcOf(std::span<const uint8_t> data) {
  uLong crc = ::crc32(0L, nullptr, 0);
  size_t done = 0;
  while (done < data.size()) {  // crc32 takes 32-bit lengths
    size_t n = data.size() - done < (1u << 30) ? data.size() - done : (1u << 30);
    crc = ::crc32(crc, data.data() + done, uInt(n));
    done += n;
  }
  return uint32_t(crc);
}

// Raw deflate (no zlib header) at level 9 in one call; false when zlib cannot be set up.
bool deflateRaw(std::span<const uint8_t> in, std::vector<uint8_t>* out) {
  if (in.size() > UINT32_MAX) return false;
  z_stream zs{};
  // The negative window size is what makes zlib leave out its header and trailer, as zip members
  // require.
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // Room for the worst case lets a single Z_FINISH call complete the stream; any result but
  // Z_STREAM_END counts as failure.
  out->resize(deflateBound(&zs, uLong(in.size())));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out->data();
  zs.avail_out = uInt(out->size());
  int r = deflate(&zs, Z_FINISH);
  out->resize(zs.total_out);
  deflateEnd(&zs);
  return r == Z_STREAM_END;
}

// A local header and the matching central record for new content.
struct Headers {
  std::array<uint8_t, kLocalHeader> local{};
  std::array<uint8_t, kCentralHeader> central{};
};
Headers headersFor(uint16_t flags, uint16_t method, DosDateTime when, uint32_t crc, uint32_t packed,
                   uint32_t size, size_t nameLen) {
  Headers h;
  uint8_t* l = h.local.data();
  put32(l, kLocalSignature);
  put16(l + 4, kVersion);
  put16(l + 6, flags);
  put16(l + 8, method);
  put16(l + 10, when.time);
  put16(l + 12, when.date);
  put32(l + 14, crc);
  put32(l + 18, packed);
  put32(l + 22, size);
  put16(l + 26, uint32_t(nameLen));
  put16(l + 28, 0);
  uint8_t* c = h.central.data();
  put32(c, kCentralSignature);
  put16(c + 4, kVersion);
  put16(c + 6, kVersion);
  // The central record has one more version field than the local header, so the same run of 22
  // bytes sits two bytes later.
  std::memcpy(c + 8, l + 6, 22);  // flags to name length as in the local header
  // extra, comment, disk, internal and external attributes 0; the offset is set when written
  return h;
}

}  // namespace

// Packs hours, minutes and two-second steps into one word, and years since 1980, month and day
// into the other. 13:45:30 gives 13*2048 + 45*32 + 15 = 28079; 5 March 2024 gives 44*512 + 3*32 +
// 5 = 22629. Odd seconds round down, and years before 1980 become 1980 with month and day kept.
DosDateTime dosDateTime(const std::tm& t) {
  DosDateTime d;
  d.time = uint16_t(t.tm_hour * 2048 + t.tm_min * 32 + t.tm_sec / 2);
  int year = t.tm_year + 1900 - 1980;
  d.date = uint16_t((year < 0 ? 0 : year) * 512 + (t.tm_mon + 1) * 32 + t.tm_mday);
  return d;
}

// Uses the substitute clock when one is set and it returns true, otherwise local time; if that
// conversion fails, a default DosDateTime is returned.
DosDateTime dosDateTimeNow() {
  std::tm t{};
  if (auto fixed = g_clock.load()) {
    if (fixed(&t)) return dosDateTime(t);
  }
  std::time_t now = std::time(nullptr);
  if (!::localtime_r(&now, &t)) return DosDateTime{};
  return dosDateTime(t);
}

void setZipClockForTesting(bool (*now)(std::tm*)) { g_clock.store(now); }

// Tells whether `more` bytes still fit, counting the directory gathered so far and the end record
// that must follow. Callers adding a member include its own central record in `more`, since it is
// not in `central_` yet.
bool ZipWriter::room(uint64_t more, bool member) const {
  return !failed_ && out_.ok() && out_.size() + more + central_.size() + kEndRecord <= kMaxArchive &&
         (!member || names_ < kMaxMembers);
}

bool ZipWriter::fail() {
  failed_ = true;
  return false;
}

// A failure may leave part of a member in the output, so it latches; callers add the central
// record only after success.
bool ZipWriter::writeLocal(std::span<const uint8_t> header, std::span<const uint8_t> name,
                           std::span<const uint8_t> data) {
  if (!out_.append(header) || !out_.append(name) || !out_.append(data)) return fail();
  return true;
}

// Unsupported methods, oversized input and failed compression return false before anything is
// written, so the writer stays usable; lack of room or a failed write ends it for good.
bool ZipWriter::addMember(std::string_view rawName, uint16_t flags, uint16_t method,
                          std::span<const uint8_t> data, DosDateTime when) {
  if ((method != kZipStored && method != kZipDeflated) || rawName.size() > 0xFFFF ||
      data.size() > kMaxArchive)
    return false;
  std::vector<uint8_t> packed;
  std::span<const uint8_t> body = data;
  if (method == kZipDeflated) {
    if (!deflateRaw(data, &packed)) return false;
    body = packed;
  }
  uint64_t offset = out_.size();
  // The name counts twice, once after each header: an 8-byte name with 100 packed bytes needs
  // 30+8+100+46+8 = 192.
  if (!room(kLocalHeader + rawName.size() + body.size() + kCentralHeader + rawName.size(), true)) return fail();
  // The descriptor bit is cleared because CRC and sizes are known by now and stand in the local
  // header itself.
  Headers h = headersFor(flags & ~kFlagDescriptor, method, when, crcOf(data), uint32_t(body.size()),
                         uint32_t(data.size()), rawName.size());
  put32(h.central.data() + 42, uint32_t(offset));
  auto name = std::span(reinterpret_cast<const uint8_t*>(rawName.data()), rawName.size());
  if (!writeLocal(h.local, name, body)) return false;
  central_.insert(central_.end(), h.central.begin(), h.central.end());
  central_.insert(central_.end(), name.begin(), name.end());
  ++names_;
  return true;
}

bool ZipWriter::addMember(std::u16string_view name, uint16_t method, std::span<const uint8_t> data,
                          DosDateTime when) {
  return addMember(plat::utf16ToUtf8(name), kZipFlagUtf8, method, data, when);
}

// Must come before any member: the copied bytes have to land at offset 0 again, so a non-empty
// output is refused. Zero bytes succeeds without touching anything.
bool ZipWriter::copyPrefix(ZipReader& reader, uint64_t bytes) {
  if (bytes == 0) return true;
  if (out_.size() != 0 || !room(bytes, false) || !out_.appendFrom(reader.source(), 0, bytes)) return fail();
  return true;
}

// Copies local header, name, extra field, packed data and any descriptor unchanged, without
// decoding, so methods this writer cannot produce survive too. Only the offset in the central
// record is rewritten.
bool ZipWriter::copyMember(ZipReader& reader, const ZipMemberInfo& m) {
  ByteSource& src = reader.source();
  std::vector<uint8_t> record(m.centralSize);
  if (m.centralSize < kCentralHeader || !src.readExact(m.centralOffset, record.data(), record.size()))
    return fail();
  int64_t local = int64_t(m.localHeaderOffset) + reader.shift();
  uint8_t h[kLocalHeader];
  if (local < 0 || !src.readExact(uint64_t(local), h, kLocalHeader) || le32(h) != kLocalSignature)
    return fail();
  // Name and extra lengths come from the local header, since its extra field may differ from the
  // central one. With a header at 1000, an 8-byte name, no extra field and 500 packed bytes, data
  // starts at 1038 and ends at 1538.
  uint64_t dataAt = uint64_t(local) + kLocalHeader + le16(h + 26) + le16(h + 28);
  uint64_t end = dataAt + m.compressedSize;
  // The descriptor's CRC must match the directory's, which confirms that the computed end of the
  // data is right before the range is copied.
  if (m.flags & kFlagDescriptor) {
    // The sizes follow the data: 12 bytes, or 16 with their own signature.
    uint8_t d[16];
    size_t got = src.readAt(end, d, sizeof d);
    if (got >= 16 && le32(d) == kDescriptorSignature && le32(d + 4) == m.crc32) end += 16;
    else if (got >= 12 && le32(d) == m.crc32) end += 12;
    else return fail();
  }
  if (end > src.size()) return fail();
  uint64_t offset = out_.size();
  if (!room(end - uint64_t(local) + record.size(), true) || !out_.appendFrom(src, uint64_t(local), end - uint64_t(local)))
    return fail();
  put32(record.data() + 42, uint32_t(offset));
  central_.insert(central_.end(), record.begin(), record.end());
  ++names_;
  return true;
}

// Writes new data under the old member's name, comment and attributes, taken from its central
// record. An unsupported method or failed compression returns false without latching; the other
// failures latch.
bool ZipWriter::replaceMember(ZipReader& reader, const ZipMemberInfo& m, uint16_t method,
                              std::span<const uint8_t> data, DosDateTime when) {
  if (method != kZipStored && method != kZipDeflated) return false;
  std::vector<uint8_t> record(m.centralSize);
  if (m.centralSize < kCentralHeader || !reader.source().readExact(m.centralOffset, record.data(), record.size()))
    return fail();
  uint16_t nameLen = le16(&record[28]), extraLen = le16(&record[30]), commentLen = le16(&record[32]);
  // The three lengths must fill the record exactly; this keeps the name and comment spans below
  // inside it.
  if (size_t(kCentralHeader) + nameLen + extraLen + commentLen != record.size()) return fail();
  std::span<const uint8_t> name(record.data() + kCentralHeader, nameLen);
  std::span<const uint8_t> comment(record.data() + kCentralHeader + nameLen + extraLen, commentLen);
  std::vector<uint8_t> packed;
  std::span<const uint8_t> body = data;
  if (method == kZipDeflated) {
    if (!deflateRaw(data, &packed)) return false;
    body = packed;
  }
  // Checked before the sizes are narrowed to 32 bits for the headers.
  if (data.size() > kMaxArchive ||
      !room(kLocalHeader + nameLen + body.size() + kCentralHeader + nameLen + commentLen, true))
    return fail();
  // Only the name's encoding flag is kept: the new data is neither encrypted nor followed by a
  // descriptor, and its extra fields (sizes, times) would describe the old data.
  uint16_t flags = uint16_t(m.flags & kZipFlagUtf8);
  uint64_t offset = out_.size();
  Headers h = headersFor(flags, method, when, crcOf(data), uint32_t(body.size()), uint32_t(data.size()), nameLen);
  uint8_t* c = h.central.data();
  std::memcpy(c + 4, &record[4], 2);    // made by (the system whose attributes follow)
  put16(c + 32, commentLen);
  std::memcpy(c + 36, &record[36], 6);  // internal and external attributes
  put32(c + 42, uint32_t(offset));
  if (!writeLocal(h.local, name, body)) return false;
  central_.insert(central_.end(), h.central.begin(), h.central.end());
  central_.insert(central_.end(), name.begin(), name.end());
  central_.insert(central_.end(), comment.begin(), comment.end());
  ++names_;
  return true;
}

// Comes after the last member. The directory starts where the member data stops, so that offset is
// taken before anything is appended.
bool ZipWriter::finish(std::string_view comment) {
  if (failed_ || comment.size() > 0xFFFF || !room(comment.size(), false)) return false;
  uint64_t dirAt = out_.size();
  uint8_t end[kEndRecord] = {};
  put32(end, kEndSignature);
  // Members on this disk and members in all: the same number, as the archive is a single volume.
  put16(end + 8, uint32_t(names_));
  put16(end + 10, uint32_t(names_));
  put32(end + 12, uint32_t(central_.size()));
  put32(end + 16, uint32_t(dirAt));
  put16(end + 20, uint32_t(comment.size()));
  if (!out_.append(central_) || !out_.append(end, sizeof end) || !out_.append(comment.data(), comment.size()))
    failed_ = true;
  return !failed_;
}

// All members get the same time stamp. The first failure returns without committing.
bool writeZipArchive(std::u16string_view path, const std::vector<ZipNewMember>& members) {
  std::string full = fullSongPath(path);
  if (full.empty()) return false;
  FileReplacer out(full);
  ZipWriter zip(out);
  DosDateTime when = dosDateTimeNow();
  for (const ZipNewMember& m : members)
    if (!zip.addMember(std::u16string_view(m.name), m.method, m.data, when)) return false;
  return zip.finish() && out.commit();
}

// Replaces the first member in directory order for which `pick` returns true; `pick` is not called
// after that. False when none is chosen. The other members and the archive comment are carried
// over.
bool rewriteZipMember(std::u16string_view path, const std::function<bool(const ZipMemberInfo&)>& pick,
                      std::span<const uint8_t> data, uint16_t method) {
  std::string full = fullSongPath(path);
  if (full.empty()) return false;
  int fd = -1, mode = 0;
  if (!openSharedFile(path, &fd, &mode)) return false;
  bool ok = false;
  {
    // This scope ends the use of the shared descriptor before it is closed below.
    FdSource src(fd);
    ZipReader reader(src);
    // Only an archive whose offsets are exact and 32-bit is rewritten: the copied records keep
    // their fields, and this writer writes no zip64 records.
    if (src.valid() && reader.locateDirectory() && reader.shift() == 0 && !reader.zip64()) {
      std::vector<ZipMemberInfo> all = reader.members();
      uint8_t end[kEndRecord];
      uint64_t endAt = reader.endRecordOffset();
      // The directory walk stops quietly at a damaged record, so its count must equal the end
      // record's; otherwise the rewrite would drop members.
      bool whole = src.readExact(endAt, end, kEndRecord) && le16(end + 10) == all.size();
      std::string comment(le16(end + 20), '\0');
      whole = whole && src.readExact(endAt + kEndRecord, comment.data(), comment.size());
      // The lowest local header offset marks how much leading data to copy: with members at 512
      // and 9000, the first 512 bytes.
      uint64_t first = endAt;
      for (const ZipMemberInfo& m : all) first = std::min<uint64_t>(first, m.localHeaderOffset);
      for (const ZipMemberInfo& m : all) whole = whole && !m.zip64;
      // `all.size()` stands for "none chosen" and also ends the search loop once it changes.
      size_t chosen = all.size();
      for (size_t i = 0; i < all.size() && chosen == all.size(); ++i)
        if (pick(all[i])) chosen = i;
      if (whole && chosen < all.size()) {
        FileReplacer out(full);
        ZipWriter zip(out);
        DosDateTime when = dosDateTimeNow();
        ok = zip.copyPrefix(reader, first);
        // Members are laid down in directory order, the replacement keeping its place in the
        // directory.
        for (size_t i = 0; ok && i < all.size(); ++i)
          ok = i == chosen ? zip.replaceMember(reader, all[i], method, data, when) : zip.copyMember(reader, all[i]);
        ok = ok && zip.finish(comment) && out.commit();
      }
    }
  }
  closeSharedFile(path, &fd);
  return ok;
}

namespace {

// `zip` writes through `*out`, so `out` is declared first and destroyed last. Both live on the
// heap, which keeps their addresses when a slot is moved.
struct WriterSlot {
  std::unique_ptr<FileReplacer> out;
  std::unique_ptr<ZipWriter> zip;
};

struct WriterTable {
  std::mutex lock;  // the uploads build archives on their own threads
  std::array<WriterSlot, kZipWriters> slots;
};

WriterTable& writers() {
  static WriterTable t;
  return t;
}

}  // namespace

// Returns a handle from 1 up; slot 0 is never handed out because 0 means failure, including when
// all slots are taken.
int32_t zipWriterCreate(std::u16string_view path) {
  std::string full = fullSongPath(path);
  if (full.empty()) return 0;
  WriterTable& t = writers();
  std::lock_guard<std::mutex> lk(t.lock);
  for (int32_t n = 1; n < kZipWriters; ++n) {
    WriterSlot& s = t.slots[n];
    if (s.out) continue;
    auto out = std::make_unique<FileReplacer>(full);
    // Checked before the slot is filled, so a file that cannot be opened leaves the slot free.
    if (!out->ok()) return 0;
    s.zip = std::make_unique<ZipWriter>(*out);
    s.out = std::move(out);
    return n;
  }
  return 0;
}

// Null data is accepted only with size 0. An unused handle gives 0.
int32_t zipWriterAddEntry(int32_t writer, std::u16string_view name, uint16_t method, const uint8_t* data,
                          uint32_t size) {
  if (writer < 1 || writer >= kZipWriters || (size && !data)) return 0;
  ZipWriter* zip;
  {
    WriterTable& t = writers();
    std::lock_guard<std::mutex> lk(t.lock);
    zip = t.slots[writer].zip.get();
  }
  // Each writer belongs to the one thread that builds its archive, so its work needs no lock.
  return zip && zip->addMember(name, method, std::span(data, size), dosDateTimeNow()) ? 1 : 0;
}

// The handle is spent whether or not the archive succeeds.
int32_t zipWriterFinish(int32_t writer) {
  if (writer < 1 || writer >= kZipWriters) return 0;
  WriterSlot s;
  {
    WriterTable& t = writers();
    std::lock_guard<std::mutex> lk(t.lock);
    if (!t.slots[writer].zip) return 0;
    // Moving the slot out frees it at once and lets the slow writing and commit run outside the
    // lock.
    s = std::move(t.slots[writer]);
    t.slots[writer] = WriterSlot{};
  }
  return s.zip->finish() && s.out->commit() ? 1 : 0;
}

}  // namespace zel
