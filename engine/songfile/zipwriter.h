#pragma once
// Writing zip archives: new members stored or deflated (zlib, raw, level 9), members of another
// archive copied byte for byte, a central directory and the end record. Sizes and offsets are
// 32-bit: an archive that would pass 4 GiB or 65,535 members is refused, never wrapped.
//
// Archives are always written whole into a temporary file beside the target and renamed over it
// once complete, so an archive being replaced stays intact until the new one is.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/songfile/filereplacer.h"
#include "engine/songfile/zipreader.h"

namespace zel {

struct DosDateTime {
  uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
  uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};
DosDateTime dosDateTime(const std::tm& local);
DosDateTime dosDateTimeNow();  // the local time now

class ZipWriter {
 public:
  explicit ZipWriter(FileReplacer& out) : out_(out) {}

  // A new member from `data`: method 0 stores it, 8 deflates it. `rawName` is written as it is,
  // with `flags` (0x0800 when the name is UTF-8). False for another method or a failed write.
  bool addMember(std::string_view rawName, uint16_t flags, uint16_t method, std::span<const uint8_t> data,
                 DosDateTime when);
  // The same for a name given as UTF-16: written as UTF-8 with flag bit 11.
  bool addMember(std::u16string_view name, uint16_t method, std::span<const uint8_t> data, DosDateTime when);
  // Member `m` of the archive `reader` reads, unchanged: its local header, data and data
  // descriptor, and its central record with only the offset moved. False when any of it cannot be
  // read.
  bool copyMember(ZipReader& reader, const ZipMemberInfo& m);
  // Member `m` of `reader`'s archive with new content (`method` 0 or 8): its name, name flag,
  // comment and attributes stay, its data is `data`.
  bool replaceMember(ZipReader& reader, const ZipMemberInfo& m, uint16_t method, std::span<const uint8_t> data,
                     DosDateTime when);
  // Bytes before the first member of `reader`'s archive (a self-extractor's stub), unchanged.
  bool copyPrefix(ZipReader& reader, uint64_t bytes);
  // The central directory and the end record with `comment`.
  bool finish(std::string_view comment = {});

  size_t members() const { return names_; }

 private:
  bool writeLocal(std::span<const uint8_t> header, std::span<const uint8_t> name, std::span<const uint8_t> data);
  // Whether `more` bytes (and, for a member, one more record) still fit the 32-bit limits.
  bool room(uint64_t more, bool member) const;
  bool fail();

  FileReplacer& out_;
  std::vector<uint8_t> central_;
  size_t names_ = 0;
  bool failed_ = false;
};

// Writes a new archive at `path` from `members` in order (each stored or deflated, names as
// UTF-8), replacing any file there. False, with the old file untouched, on any failure.
struct ZipNewMember {
  std::u16string name;
  uint16_t method = 8;
  std::span<const uint8_t> data;
};
bool writeZipArchive(std::u16string_view path, const std::vector<ZipNewMember>& members);

// Rewrites the archive at `path` with the first member `pick` accepts (in directory order)
// holding `data` (method 0 or 8); every other member, the order of all and the archive's comment
// stay byte for byte. False, with the archive untouched, when it cannot be read whole (a member
// that cannot be copied fails the rewrite rather than going missing), no member is picked, or the
// result cannot be written.
bool rewriteZipMember(std::u16string_view path, const std::function<bool(const ZipMemberInfo&)>& pick,
                      std::span<const uint8_t> data, uint16_t method);

// The numbered writers the uploads use: one archive each, built member by member.
constexpr int32_t kZipWriters = 64;  // numbers 1..63, 0 = none
// A writer for a new archive at `path` (it replaces the file there when finished), 1..63, or 0
// when all are in use or the file cannot be started.
int32_t zipWriterCreate(std::u16string_view path);
// 1 when the member was added, 0 for a bad writer, a method other than 0 and 8, or a failed write.
int32_t zipWriterAddEntry(int32_t writer, std::u16string_view name, uint16_t method, const uint8_t* data,
                          uint32_t size);
// 1 when the directory was written and the archive took its place, 0 otherwise; the writer is
// free again either way.
int32_t zipWriterFinish(int32_t writer);

// A test's fixed clock for the members added from now on; null for the real one.
void setZipClockForTesting(bool (*now)(std::tm* local));

}  // namespace zel
