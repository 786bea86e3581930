#pragma once
// The list file of one show list ("LSTv9.00"): the magic, a signed 32-bit count, then per entry
// the path, title, singer and message (each a 32-bit length in characters and that many UTF-16
// units), the entry's 48 raw bytes and, when its length is not 0, the note.
//
// The reader trusts no stored length: whatever a damaged file claims, it reads only what is
// there, cuts texts to what an entry holds, and keeps the entries that were whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/lists/queueentry.h"

namespace zel {

class ListFile {
 public:
  static constexpr std::string_view kMagic = "LSTv9.00";
  static constexpr size_t kMaxFileBytes = size_t{256} << 20;

  static std::vector<uint8_t> serialize(const std::vector<QueueEntry>& entries);

  enum class Status {
    Ok,       // the whole file was read
    Foreign,  // not a list file (too short for the magic, or another magic)
    Damaged,  // the entries before the damage were read (or bytes follow the last entry)
  };
  struct Parsed {
    Status status = Status::Ok;
    std::vector<QueueEntry> entries;
    int64_t declared = 0;  // the count the file claims
  };
  static Parsed parse(std::span<const uint8_t> bytes);
};

}  // namespace zel
