#pragma once
// One entry of a show list (karaoke queue, requests, playlist). The 48 bytes that the list files
// store raw keep their layout exactly; the strings are owned by the entry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zel {

// Flag bits of an entry.
enum : uint8_t {
  kQueueStopAfter = 1,
  kQueueSkip = 2,
  kQueueMissing = 4,
  kQueueSingerMarked = 8,
};
// Trigger values: 0 continue, 1..n start that player line, this one the outside music app.
constexpr int8_t kQueueTriggerOutsideApp = 99;

constexpr size_t kQueueTitleChars = 260;
constexpr size_t kQueueSingerChars = 39;
constexpr size_t kQueueNoteChars = 30;
constexpr size_t kQueueUidBytes = 16;  // UTF-8, the last byte always 0
constexpr std::u16string_view kUnknownSinger = u"Unknown Singer";

// Bytes 16..63 of the entry's record, as the list files hold them (little-endian).
struct QueueEntryRaw {
  int32_t length = 0;        // seconds; -1 not measured yet, 0 missing or unreadable
  uint32_t addedLow = 0;     // time added, seconds since 1970
  uint32_t addedHigh = 0;
  int16_t key = 0;           // semitones, -5..5
  uint8_t reserved30 = 0;    // kept as loaded
  uint8_t fileType = 0;      // low byte of the file-type code
  uint16_t playCount = 0;
  char uid[kQueueUidBytes] = {};
  uint8_t flags = 0;
  int8_t trigger = 0;
  uint8_t reserved52[8] = {};  // kept as loaded
  int32_t noteLength = 0;
};
static_assert(sizeof(QueueEntryRaw) == 48);
static_assert(offsetof(QueueEntryRaw, addedLow) == 20 - 16);
static_assert(offsetof(QueueEntryRaw, addedHigh) == 24 - 16);
static_assert(offsetof(QueueEntryRaw, key) == 28 - 16);
static_assert(offsetof(QueueEntryRaw, reserved30) == 30 - 16);
static_assert(offsetof(QueueEntryRaw, fileType) == 31 - 16);
static_assert(offsetof(QueueEntryRaw, playCount) == 32 - 16);
static_assert(offsetof(QueueEntryRaw, uid) == 34 - 16);
static_assert(offsetof(QueueEntryRaw, flags) == 50 - 16);
static_assert(offsetof(QueueEntryRaw, trigger) == 51 - 16);
static_assert(offsetof(QueueEntryRaw, reserved52) == 52 - 16);
static_assert(offsetof(QueueEntryRaw, noteLength) == 60 - 16);

struct QueueEntry {
  std::u16string path;     // a song file, or for a message entry any text that is not a path
  std::u16string title;    // at most kQueueTitleChars
  std::u16string singer;   // at most kQueueSingerChars
  std::optional<std::u16string> message;
  std::u16string note;     // at most kQueueNoteChars; raw.noteLength follows it
  QueueEntryRaw raw;
  int32_t position = 0;    // list 0: running number of the entries not sung by a "-" singer
  uint64_t id = 0;         // identity within the process, so the playing mark follows its entry

  int64_t timeAdded() const {
    return static_cast<int64_t>((static_cast<uint64_t>(raw.addedHigh) << 32) | raw.addedLow);
  }
  void setTimeAdded(int64_t t) {
    raw.addedLow = static_cast<uint32_t>(static_cast<uint64_t>(t));
    raw.addedHigh = static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32);
  }
  bool playable() const { return (raw.flags & (kQueueSkip | kQueueMissing)) == 0; }
};

}  // namespace zel
