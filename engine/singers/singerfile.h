#pragma once
// The singer files as bytes: the singers file ("v900": every singer's record and notes), one
// songs file per singer (no header; the count is in the singers file), and the previous major
// version's singers file ("v65a", read only).
//
// The readers trust no stored length: a damaged file yields the singers or songs that were read
// whole, and says that it was damaged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singers/singerrecord.h"

namespace zel {

class SingerFile {
 public:
  static constexpr std::string_view kMagic = "v900";
  static constexpr std::string_view kOldMagic = "v65a";
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;
  static constexpr uint32_t kMaxSongPathBytes = 1024;  // a count at or above it ends a songs file

  // --- singers file ---
  static std::vector<uint8_t> serialize(const std::vector<SingerRecord>& singers);

  enum class Status {
    Ok,       // read whole
    Foreign,  // another magic (nothing read)
    Old,      // the previous version's file: parseOld reads it
    Damaged,  // the singers before the damage were read
  };
  struct Parsed {
    Status status = Status::Ok;
    std::vector<SingerRecord> singers;
    uint32_t declared = 0;
    // Names read as they were stored; the store checks them before any file is named by them.
    std::vector<bool> nameCut;  // the stored name had no terminator within its 24 characters
  };
  // Singers of an earlier release (no marker after the notes) get `now` as their last update.
  static Parsed parse(std::span<const uint8_t> bytes, uint32_t now);

  // --- songs file ---
  static std::vector<uint8_t> serializeSongs(const std::vector<SingerSong>& songs);
  // At most `expected` songs; reading ends at a short read or a path count of 1024 or more.
  static std::vector<SingerSong> parseSongs(std::span<const uint8_t> bytes, size_t expected);

  // --- previous version ---
  struct OldSong {
    std::string path;  // UTF-8
    int32_t length = 0;
    int16_t key = 0;
  };
  struct OldSinger {
    std::string name;  // UTF-8, trailing blanks removed
    uint32_t created = 0;
    uint32_t lastUpdate = 0;
    bool zel8Marker = false;  // the last update is not taken from the record
    std::vector<OldSong> songs;
    std::string notes;
  };
  enum class OldStatus {
    Ok,
    Corrupt1,   // singer count above the limit
    Corrupt2,   // a song count above the limit
    Corrupt3,   // a notes size above the limit
    Truncated,  // the singers before the end of the file were read
  };
  struct OldParsed {
    OldStatus status = OldStatus::Ok;
    std::vector<OldSinger> singers;
    size_t totalSongs = 0;
  };
  static constexpr int32_t kOldMaxSingers = 65536;
  static constexpr int32_t kOldMaxSongs = 65535;  // what a singer's 16-bit song count holds
  static constexpr int32_t kOldMaxNotes = 16384;
  static constexpr size_t kOldSingerBytes = 372;
  static constexpr size_t kOldSongBytes = 368;
  static constexpr size_t kOldSkippedBytes = 260;
  static OldParsed parseOld(std::span<const uint8_t> bytes);
};

}  // namespace zel
