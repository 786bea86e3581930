#pragma once
// A saved singer and one song of a singer's history. The parts the singer files store raw keep
// their layout exactly (80 bytes of the singer, 20 of each song); names, notes and paths are
// owned strings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

constexpr size_t kSingerNameChars = 24;
constexpr size_t kSingerNameUnits = 32;   // the stored field, 64 bytes
constexpr int32_t kNeverPerformed = -1;
constexpr uint16_t kSingerMarker = 0xFFFF;
constexpr size_t kSingerExtensionBytes = 16;

// Bytes 0..79 of a singer's record as the singers file holds them (little-endian).
struct SingerRaw {
  char16_t name[kSingerNameUnits] = {};
  uint32_t created = 0;       // seconds since 1970
  uint32_t lastUpdate = 0;    // song added or performed, picture made, renamed
  int32_t timesPerformed = 0;
  uint8_t hasPicture = 0;     // Profiles/<name>.bmp exists
  uint8_t pinned = 0;
  uint16_t songCount = 0;     // valid also while the songs are not loaded
};
static_assert(sizeof(SingerRaw) == 80);
static_assert(offsetof(SingerRaw, created) == 64);
static_assert(offsetof(SingerRaw, lastUpdate) == 68);
static_assert(offsetof(SingerRaw, timesPerformed) == 72);
static_assert(offsetof(SingerRaw, hasPicture) == 76);
static_assert(offsetof(SingerRaw, pinned) == 77);
static_assert(offsetof(SingerRaw, songCount) == 78);

// Bytes 0..19 of a song as the songs file holds them.
struct SingerSongRaw {
  int16_t length = 0;          // seconds; 0 or less: unknown or unreadable
  int16_t key = 0;             // semitones, 0 none
  int32_t timesPerformed = 0;
  uint32_t dateAdded = 0;
  int32_t lastPerformed = kNeverPerformed;
  uint16_t missing = 0;        // 1 when the file was not found
  uint16_t type = 0;           // file-type code
};
static_assert(sizeof(SingerSongRaw) == 20);
static_assert(offsetof(SingerSongRaw, key) == 2);
static_assert(offsetof(SingerSongRaw, timesPerformed) == 4);
static_assert(offsetof(SingerSongRaw, dateAdded) == 8);
static_assert(offsetof(SingerSongRaw, lastPerformed) == 12);
static_assert(offsetof(SingerSongRaw, missing) == 16);
static_assert(offsetof(SingerSongRaw, type) == 18);

struct SingerSong {
  SingerSongRaw raw;
  std::u16string path;
  std::optional<std::u16string> displayName;  // built when the songs are loaded for display
};

struct SingerRecord {
  std::u16string name;     // at most kSingerNameChars; held in raw.name only when stored
  SingerRaw raw;
  std::optional<std::u16string> notes;
  std::optional<std::vector<SingerSong>> songs;  // none while not loaded
  uint16_t marker = 0;     // kSingerMarker once saved
  uint8_t extension[kSingerExtensionBytes] = {};  // kept as loaded
  bool namesBuilt = false;  // display names and file checks done since the songs were loaded
  bool songsChanged = false;  // songs in memory that the songs file does not hold yet
  bool songsUnreadable = false;  // the songs file is there but could not be read
};

}  // namespace zel
