#pragma once
// The saved singers of the show: each with its dates, performance count, picture and pinned
// flags, notes and the songs it has sung (loaded from its songs file when first needed).
//
// The records are kept sorted: pinned singers first, then by name ignoring case. The program's
// UI thread calls the exports; the karaoke screen thread asks for pictures and the path repair
// thread works on the songs, so every access holds the store's lock (a recursive one: an export
// may run again from a handler of a message that another one sent).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singers/singerfile.h"
#include "engine/singers/singerrecord.h"

namespace zel {

// The previous-version import's counters (program memory, read by its window while the singers
// load): singers done, songs done, percent done.
struct SingerImportProgress {
  int32_t* singers = nullptr;
  int32_t* songs = nullptr;
  int32_t* percent = nullptr;
};

class SingerStore {
 public:
  static SingerStore& global();

  static constexpr uint16_t kMaxSingers = 65535;  // the singers file's 16-bit count
  static constexpr int64_t kRepeatSeconds = 1800;  // a repeat within half an hour counts once
  static constexpr size_t kMaxNotesChars = 65535;
  // addSong's result when the song was taken but could not be saved (the store is unchanged);
  // -1 stays the refusal of a song that cannot be added.
  static constexpr int32_t kSaveFailed = -2;
  // addSong's result for a song the singer has already (only its key may have changed).
  static constexpr int32_t kAlreadySaved = -3;

  // Name rules: 0 valid, -1 invalid, -2 repaired, -3 repaired after a leading '.', ' ' or '_'
  // went. `against` are the names a repaired name must not clash with.
  static int32_t validateName(std::u16string& name, const std::vector<std::u16string>* against,
                              bool strict);
  // The same against the first `count` saved singers.
  int32_t validateNameAgainst(std::u16string& name, int32_t count, bool strict);

  int32_t addSinger(std::u16string_view name);
  int32_t editSinger(int singer, std::u16string_view newName);
  int32_t deleteSinger(int singer);
  int32_t combineSingers(int target, int source);
  int32_t singerCount() const;
  // The song count, -1 for a bad index or while the path repair runs.
  int32_t getSinger(int singer, std::u16string* name, int32_t* pinned) const;
  int32_t singerId(std::u16string_view name) const;
  int32_t singerDate(int singer) const;
  int32_t lastUpdate(int singer) const;
  int32_t getNotes(int singer, std::u16string* notes) const;
  int32_t setNotes(int singer, const std::u16string* notes);
  int32_t pinSinger(int singer, bool on);
  int32_t sortSingers();

  int32_t songCount(int singer) const;
  int32_t addSong(int singer, int position, std::u16string_view path, int32_t key);
  int32_t deleteSong(int singer, int song, bool keepGoing);
  struct SongOut {
    std::u16string path, displayName;
    int32_t type = 0;
    int16_t key = 0;
  };
  int32_t getSong(int singer, int song, SongOut* out, bool withDisplayName);
  int32_t songType(int singer, int song);
  int32_t singerKey(int singer, int song);
  int32_t setSingerKey(int singer, int song, int32_t key);
  // The song's length; nullopt for a bad index or while the paths are being repaired.
  std::optional<int32_t> lastPerformed(int singer, int song, std::u16string* added,
                                       std::u16string* last, int32_t* times);
  int32_t isSongSaved(int singer, std::u16string_view path);
  int32_t moveMultiple(int singer, int first, int last, int target);
  int32_t sortSongs(int singer, int key, bool descending);
  int32_t updateSingerSong(std::u16string_view name, std::u16string_view path, int32_t key,
                           bool markPerformed);
  int32_t exportSongs(int singer, bool fullPaths, const std::string& file);
  // Counts a performance of the song (or, without a path, only stamps the last update) and
  // saves.
  int32_t markPerformed(int singer, std::u16string_view path);

  // --- files ---
  int32_t load(std::u16string_view path, const SingerImportProgress* progress = nullptr);
  int32_t save(std::u16string_view path, bool withSongs);
  int32_t loadSingerSongs(int singer, bool quick);
  static std::string singersFilePath();

  // --- for the path repair ---
  bool fixing() const { return fixing_.load(); }
  void setFixing(bool on) { fixing_.store(on); }
  std::vector<std::u16string> singerNames() const;
  struct SongCheck {
    std::u16string path;
    bool missing = false;
    int32_t length = 0;
  };
  // Frees every singer's songs, loads this singer's (display names and file checks included)
  // and gives what the repair looks at; nullopt when the singer is gone.
  std::optional<std::vector<SongCheck>> beginRepair(std::u16string_view name);
  struct Repair {
    std::u16string oldPath, newPath;  // new path empty: remove the song
    int32_t type = 0;
    int32_t length = 0;
  };
  // Applies the repair's results to the singer (found by name); writes its songs file when
  // anything changed.
  void applyRepair(std::u16string_view name, const std::vector<Repair>& repairs);

  // Makes the singer's polaroid (the karaoke screen's MakePolaroid: name, rebuild); until the
  // screen registers it no polaroid is made.
  using PolaroidMaker = int32_t (*)(const char16_t* name, int32_t rebuild);
  static void setPolaroidMaker(PolaroidMaker f);
  static void makePolaroid(std::u16string_view name, bool rebuild);

  // Tests give the store a clock and start from an empty store.
  void setClockForTesting(std::function<int64_t()> clock);
  void resetForTesting();

 private:
  friend class SingerPictures;
  SingerStore() = default;
  int64_t now() const;
  bool valid(int singer) const { return singer >= 0 && singer < static_cast<int>(singers_.size()); }
  int32_t indexOfName(std::u16string_view name) const;
  void sortLocked();
  bool ensureSongs(int singer);  // quick load when not in memory
  int32_t loadSongsLocked(int singer, bool quick);
  int32_t saveSongsLocked(int singer);
  void flushChangedSongs();
  // The refusal of a change to songs that could not be read: noted and shown; kSaveFailed.
  int32_t songsUnreadable(int singer);
  int32_t saveLocked(const std::string& path, bool withSongs);
  // The add without the saves, for the combine; `added` says whether a new song was made.
  int32_t addSongLocked(int singer, int position, std::u16string_view path, int32_t key,
                        bool save, bool* added);
  void sortSongsLocked(SingerRecord& s);
  void convertOld(const SingerFile::OldParsed& old, uint32_t now,
                  const SingerImportProgress* progress);
  void removeOrphanPictures();
  void checkPictureFlags();

  mutable std::recursive_mutex m_;
  std::vector<SingerRecord> singers_;
  bool singersUnreadable_ = false;  // the singers file is there but could not be read
  std::atomic<bool> fixing_{false};
  int32_t songSortKey_ = 1;
  int32_t songSortDirection_ = -1;
  std::function<int64_t()> clock_;
};

}  // namespace zel
