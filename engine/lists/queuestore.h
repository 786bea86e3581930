#pragma once
// The three song lists of a show: 0 the karaoke queue, 1 the guests' requests, 2 the playlist.
// The program never holds entries itself; it reads and changes them here one field at a time.
//
// Everything runs on the program's UI thread (the list painting reads the lists there too), so
// no lock is taken; the messages the store sends run their handlers at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lists/queueentry.h"
#include "engine/zel_types.h"

namespace zel {

class QueueStore {
 public:
  static QueueStore& global();
  static constexpr int kLists = 3;
  static constexpr int kQueue = 0, kRequests = 1, kPlaylist = 2;
  // Draws of a shuffle pick before the play-count ceiling rises.
  static constexpr int kShuffleAttempts = 10000;

  // What queEditSong does with the entry's message.
  enum class MessageEdit { Keep, Replace, Delete };

  // queAddSong; `guest` marks a request that came in through the request service, whose path is
  // taken as a local file only when the song index or a search folder holds it.
  int32_t addSong(int list, std::u16string_view path, std::u16string_view singer,
                  std::u16string_view message, int32_t key, int64_t timeAdded, int32_t position,
                  std::u16string_view uid, std::u16string_view note, bool guest = false);
  int32_t editSong(int list, int index, std::u16string_view title, std::u16string_view singer,
                   MessageEdit edit, std::u16string_view message, int32_t key, int32_t refresh);
  int32_t deleteSong(int list, int index);
  int32_t deleteAll(int list);
  void freeList(int list);
  int32_t count(int list) const;
  const QueueEntry* entry(int list, int index) const;
  QueueEntry* entry(int list, int index);

  int32_t setFlags(int list, int index, int32_t flags);
  int32_t setTrigger(int list, int index, int32_t value);
  int32_t isFile(int list, int index) const;
  int32_t isMessage(int list, int index) const;
  int32_t isSingerSaved(int list, int index) const;
  int32_t getPlayable(int list, int index, bool backwards, bool wrap);
  int32_t firstPlayable(int list) const;
  int32_t moveSong(int list, int from, int to);
  int32_t moveMultiple(int list, int first, int last, int target);
  int32_t copyBetween(int fromList, int index, int toList, int position, bool deleteSource);
  int32_t removeBad(int list);
  int32_t resetPlayCount(int list);
  int32_t cleanTitle(int index);
  int32_t songByFilename(int list, std::u16string_view path) const;
  int32_t sortPlaylist(int mode);
  int32_t sortRequests();
  int32_t setShuffle(bool on);
  int32_t setStart(int32_t index);
  int32_t playingIndex() const { return playing_; }
  int32_t setPlayingIndex(int32_t index);
  // Renames the singer in all three lists (case-blind match of the old name), saves the lists
  // that changed and tells the program; false when a list that changed could not be saved.
  bool renameSingerInLists(std::u16string_view oldName, std::u16string_view newName);

  // The list files ("queue.dat", "requests.dat", "playlist.dat" in the data folder).
  int32_t save(int list);
  int32_t load(int list);
  // The number of entries added; -1 when the playlist file cannot be read, kNotSaved when the
  // entries were added but the playlist could not be saved.
  int32_t loadM3U(std::u16string_view m3uPath, int32_t position);
  // The song lines loadM3U would read from the file, adding nothing; -1 when it cannot be read.
  static int32_t countM3U(std::u16string_view m3uPath);
  // Playlists inside playlists are read this deep at most.
  static constexpr size_t kMaxNestedPlaylists = 16;
  static constexpr int32_t kNotSaved = -2;
  int32_t saveToM3U(int list, std::u16string_view m3uPath);
  static std::string listFilePath(int list);

  // Whether a guest may name this path as a song: a plain absolute path that the song index
  // holds or that lies inside one of the search folders.
  static bool guestPathAccepted(std::u16string_view path);

  // The playlist shows (and sorts by) titles rather than paths; set by the list painting's
  // zelSetPTitles.
  void setPlaylistTitles(bool on) { playlistTitles_ = on; }
  bool playlistTitles() const { return playlistTitles_; }
  int32_t shuffleCeiling() const { return ceiling_; }

  // Where the title of a file name begins (zelCleanUpSongTitle of the line transport); until
  // the transport registers it, titles are left as the file name gives them.
  using TitleCleaner = int32_t (*)(const char16_t* text);
  static void setTitleCleaner(TitleCleaner f);

  // Tests start from empty lists with a known random sequence.
  void resetForTesting(uint32_t seed = 1);

 private:
  QueueStore();
  bool validList(int list) const { return list >= 0 && list < kLists; }
  bool inRange(int list, int index) const {
    return validList(list) && index >= 0 && index < static_cast<int>(lists_[list].size());
  }
  int64_t now() const;
  void renumber(int list);
  // Index of the entry with this identity, or -1.
  int32_t indexOfId(int list, uint64_t id) const;
  uint64_t playingId() const;
  void followPlaying(uint64_t id);
  std::u16string autoTitle(int list, const QueueEntry& e, int32_t refresh) const;

  std::vector<QueueEntry> lists_[kLists];
  uint64_t nextId_ = 1;
  int32_t playing_ = -1;
  bool shuffle_ = false;
  int32_t ceiling_ = 1;
  int32_t sortDirection_ = 1;
  int32_t listStart_ = 0;
  bool playlistTitles_ = false;
  std::mt19937 rng_;
  // The playlist files being read, outermost first: a playlist that names one of them again
  // (itself, or one that names it back) is not read a second time.
  std::vector<std::string> readingM3u_;
};

}  // namespace zel
