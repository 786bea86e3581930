/*
 * Holds the queue, the requests and the playlist in memory and keeps each in its own file in the
 * data folder. Adding a single song, editing, moving or deleting one changes memory only, and the
 * caller saves; sorting, block moves, clearing, count resets and shuffle picks save by themselves.
 * The playing mark is an index, so code that reorders the playlist takes the entry's id first and
 * looks it up again afterwards. Playlist files enter through addSong, which hands them to loadM3U,
 * which calls addSong for each line.
 */
#include "engine/lists/queuestore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/damagedcopy.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/core/storefailure.h"
#include "engine/index/indexer.h"
#include "engine/lists/listfile.h"
#include "engine/lists/m3u.h"
#include "engine/lists/songpath.h"
#include "engine/singers/displayname.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/tagreader.h"
#include "engine/zel_index.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Atomic, so it can be set on one thread while another reads it. Users load it once into a local,
// so the pointer they test is the one they call.
std::atomic<QueueStore::TitleCleaner> g_titleCleaner{nullptr};

// Indexed by list number: changing the order would make load and save use another list's file.
constexpr const char* kListFiles[QueueStore::kLists] = {"queue.dat", "requests.dat", "playlist.dat"};
constexpr size_t kMaxFolderListBytes = 64 * 1024;

bool iequal(std::u16string_view a, std::u16string_view b) { return plat::iequalsAscii(a, b); }

// Only ASCII letters are folded; other characters compare by code unit. When one text begins with
// the other, the shorter comes first, as "ab" before "abc".
int compareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = plat::asciiLower(a[i]), y = plat::asciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The file's name without its folder and without the part from its last '.'.
std::u16string bareFileName(std::u16string_view path) {
  std::u16string_view name = songFileName(path);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name);
}

// A cut inside a character moves back to its first byte. With 14 ASCII bytes and then a two-byte
// character, n starts at 15, finds a continuation byte there and drops to 14. The cleared field
// supplies the closing zero and leaves nothing of a longer old uid.
void setUid(QueueEntryRaw& raw, std::u16string_view uid) {
  std::memset(raw.uid, 0, sizeof raw.uid);
  std::string u8 = plat::utf16ToUtf8(uid);
  // At most 15 bytes, never ending inside a character.
  size_t n = std::min(u8.size(), kQueueUidBytes - 1);
  while (n > 0 && n < u8.size() && (static_cast<unsigned char>(u8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(raw.uid, u8.data(), n);
}

std::vector<std::u16string> searchFolders() {
  auto raw = SettingsStore::global().getRaw(u"Files", u"Search Folders", kMaxFolderListBytes);
  if (!raw) return {};
  // The setting holds UTF-16 as raw bytes, two per character; an odd last byte is dropped.
  std::u16string text(raw->size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), raw->data(), text.size() * 2);
  return splitFolderList(text);
}

}  // namespace

QueueStore& QueueStore::global() {
  static QueueStore* s = new QueueStore;  // never destroyed: exports may run during teardown
  return *s;
}

QueueStore::QueueStore() : rng_(static_cast<uint32_t>(std::random_device{}() ^ std::time(nullptr))) {}

void QueueStore::setTitleCleaner(TitleCleaner f) { g_titleCleaner.store(f); }

// nextId_ is left running, so an id taken before the reset cannot match an entry added later.
void QueueStore::resetForTesting(uint32_t seed) {
  for (auto& l : lists_) l.clear();
  playing_ = -1;
  shuffle_ = false;
  ceiling_ = 1;
  sortDirection_ = 1;
  listStart_ = 0;
  playlistTitles_ = false;
  readingM3u_.clear();
  rng_.seed(seed);
}

int64_t QueueStore::now() const { return static_cast<int64_t>(std::time(nullptr)); }

int32_t QueueStore::count(int list) const {
  return validList(list) ? static_cast<int32_t>(lists_[list].size()) : 0;
}

// The pointer leads into the vector: adding, deleting or moving entries can make it invalid or
// leave it on another entry.
const QueueEntry* QueueStore::entry(int list, int index) const {
  return inRange(list, index) ? &lists_[list][static_cast<size_t>(index)] : nullptr;
}
QueueEntry* QueueStore::entry(int list, int index) {
  return inRange(list, index) ? &lists_[list][static_cast<size_t>(index)] : nullptr;
}

// The list number is not checked here, so callers must pass a valid one.
int32_t QueueStore::indexOfId(int list, uint64_t id) const {
  const auto& l = lists_[list];
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// Returns 0 when the index lies outside the playlist, and followPlaying takes 0 as "no mark to
// move".
uint64_t QueueStore::playingId() const {
  return inRange(kPlaylist, playing_) ? lists_[kPlaylist][static_cast<size_t>(playing_)].id : 0;
}

// Sets the index directly, without the stored setting and the message of setPlayingIndex, because
// the same entry is still playing.
void QueueStore::followPlaying(uint64_t id) {
  if (id == 0) return;
  int32_t i = indexOfId(kPlaylist, id);
  if (i >= 0) playing_ = i;
}

// Singers "A", "-B", "C" get the positions 1, 0, 2: a "-" entry does not use up a number.
void QueueStore::renumber(int list) {
  if (list != kQueue) return;
  int32_t n = 0;
  for (QueueEntry& e : lists_[list])
    e.position = !e.singer.empty() && e.singer[0] == u'-' ? 0 : ++n;
}

// A path must be plain and absolute before anything else counts; then either the index knows it or
// it lies inside one of the search folders. With no folders stored, only indexed songs pass.
bool QueueStore::guestPathAccepted(std::u16string_view path) {
  if (!isPlainAbsolutePath(path)) return false;
  if (Indexer::global().lookup(path)) return true;
  for (const std::u16string& f : searchFolders())
    if (isPathInsideFolder(path, f)) return true;
  return false;
}

// --- adding and editing ---

int32_t QueueStore::addSong(int list, std::u16string_view path, std::u16string_view singer,
                            std::u16string_view message, int32_t key, int64_t timeAdded,
                            int32_t position, std::u16string_view uid, std::u16string_view note,
                            bool guest) {
  // Returns the new entry's index, but for a playlist file the result of loadM3U, which is a count
  // of songs when it succeeds.
  if (!validList(list)) return -1;
  if (isSongPath(path)) {
    // A guest's path is checked before anything looks at the file it names.
    if (guest && !guestPathAccepted(path)) return -1;
    std::u16string probe(path);
    // The queue and the request list take no list file: -2, told apart from index 0.
    if (whatIsIt(probe) == kFileList) return list == kPlaylist ? loadM3U(path, position) : -2;
  }

  QueueEntry e;
  e.id = nextId_++;
  e.path.assign(path);
  if (!note.empty()) e.note.assign(cutUtf16(note, kQueueNoteChars));
  // Taken after the cut, so that it matches the text really kept.
  e.raw.noteLength = static_cast<int32_t>(e.note.size());
  if (!uid.empty()) setUid(e.raw, uid);
  if (isSongPath(e.path)) {
    // A length of 0 marks the entry as missing, and so does the existence check below, which
    // catches a file that is gone although a length was returned for it.
    int64_t len = zelGetSongLen(e.path.c_str(), 1);
    e.raw.length = static_cast<int32_t>(len);
    if (len == 0) e.raw.flags |= kQueueMissing;
    e.raw.fileType = static_cast<uint8_t>(whatIsIt(e.path));
    if (!plat::fileExists(plat::utf16ToUtf8(e.path))) e.raw.flags |= kQueueMissing;
  }
  e.setTimeAdded(timeAdded != 0 ? timeAdded : now());
  // The entry goes to the end first because editSong and moveSong work on a list and an index. The
  // empty title passed to editSong makes it build one, and an empty singer becomes the unknown
  // singer.
  lists_[list].push_back(std::move(e));
  int32_t index = static_cast<int32_t>(lists_[list].size()) - 1;
  editSong(list, index, {}, singer, message.empty() ? MessageEdit::Keep : MessageEdit::Replace,
           message, key, 0);
  // Moving it into place, rather than inserting it there, lets moveSong keep the playing mark on
  // its entry. A position past the end leaves the song last.
  if (position >= 0) return moveSong(list, index, position);
  return index;
}

std::u16string QueueStore::autoTitle(int list, const QueueEntry& e, int32_t refresh) const {
  // A refresh ignores the setting. In the queue, refresh 1 gives the bare file name; without a
  // refresh, setting 1 gives that name run through the cleaner and a higher setting the name as it
  // is. Other cases use the display title.
  int32_t level = refresh != 0 ? 0 : SettingsStore::global().getRegInt("Queue Auto Cleanup", 0);
  if (list == kQueue && (level > 0 || refresh == 1)) {
    std::u16string t = bareFileName(e.path);
    if (level == 1) {
      if (auto clean = g_titleCleaner.load()) {
        int32_t start = clean(t.c_str());
        // The cleaner returns where the title proper starts. An offset of 0 or one at or past the
        // end is ignored, so cleaning never empties a title.
        if (start > 0 && static_cast<size_t>(start) < t.size()) t.erase(0, static_cast<size_t>(start));
      }
    }
    return t;
  }
  char16_t shown[80] = {};
  if (songDisplayTitle(e.path, shown) > 0) return std::u16string(plat::u16view(shown, 80));
  return FormatSongDisplayName(e.path, list == kQueue);
}

int32_t QueueStore::editSong(int list, int index, std::u16string_view title,
                             std::u16string_view singer, MessageEdit edit,
                             std::u16string_view message, int32_t key, int32_t refresh) {
  // Empty arguments mean "keep": an empty title leaves the present one unless there is none or a
  // refresh is asked for, and an empty singer leaves the singer. Nothing is saved here.
  QueueEntry* e = entry(list, index);
  if (!e) return -1;
  if (isSongPath(e->path)) {
    if (!title.empty()) {
      e->title.assign(cutUtf16(title, kQueueTitleChars));
    } else if (e->title.empty() || refresh != 0) {
      e->title.assign(cutUtf16(autoTitle(list, *e, refresh), kQueueTitleChars));
    }
  } else {
    // An entry that is only text shows its new message as title, or else its own text; the title
    // argument is not used for it.
    std::u16string_view t = edit == MessageEdit::Replace && !message.empty() ? message
                                                                           : std::u16string_view(e->path);
    e->title.assign(cutUtf16(t, kQueueTitleChars));
  }
  if (!singer.empty()) e->singer.assign(cutUtf16(singer, kQueueSingerChars));
  if (e->singer.empty()) e->singer.assign(kUnknownSinger);
  // Replace with an empty message changes nothing; only Delete removes a message.
  if (edit == MessageEdit::Delete) {
    e->message.reset();
  } else if (edit == MessageEdit::Replace && !message.empty()) {
    e->message.emplace(message);
  }
  // Text that is not a path names no file (a relative name would depend on the folder we run in).
  e->raw.fileType = isSongPath(e->path) ? static_cast<uint8_t>(whatIsIt(e->path)) : 0;
  // A key outside the range leaves the stored one, so a caller can pass such a value to keep it.
  if (key >= -5 && key <= 5) e->raw.key = static_cast<int16_t>(key);
  if (e->timeAdded() == 0) e->setTimeAdded(now());
  if (e->raw.length <= 0) e->raw.length = static_cast<int32_t>(zelGetSongLen(e->path.c_str(), 1));
  return 0;
}

// Returns how many entries are left, so 0 means the list is now empty and -1 that the index was
// bad.
int32_t QueueStore::deleteSong(int list, int index) {
  if (!inRange(list, index)) return -1;
  auto& l = lists_[list];
  l.erase(l.begin() + index);
  // The entry that takes the deleted one's place keeps the mark; one below moves it down.
  if (list == kPlaylist && index < playing_) --playing_;
  return static_cast<int32_t>(l.size());
}

int32_t QueueStore::deleteAll(int list) {
  if (!validList(list)) return -1;
  lists_[list].clear();
  return save(list);
}

// Empties memory only; the list's file stays as it is, unlike with deleteAll.
void QueueStore::freeList(int list) {
  if (!validList(list)) return;
  lists_[list].clear();
  lists_[list].shrink_to_fit();
}

// --- fields ---

int32_t QueueStore::setFlags(int list, int index, int32_t flags) {
  QueueEntry* e = entry(list, index);
  if (!e) return -1;
  // Replaces the flags rather than adding to them. The mask lets through stop, skip and missing,
  // so kQueueSingerMarked is cleared by this call.
  e->raw.flags = static_cast<uint8_t>(flags & 7);
  return 0;
}

int32_t QueueStore::setTrigger(int list, int index, int32_t value) {
  QueueEntry* e = entry(list, index);
  if (!e) return -1;
  // Only the low byte is kept and read as signed: 99 stays 99, 255 becomes -1.
  e->raw.trigger = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
  return 0;
}

int32_t QueueStore::isFile(int list, int index) const {
  const QueueEntry* e = entry(list, index);
  return e && isSongPath(e->path) ? 1 : 0;
}

// 0 means no message, 1 a message to show, and 2 a request that is only text, without a song.
int32_t QueueStore::isMessage(int list, int index) const {
  if (list != kQueue && list != kRequests) return 0;
  const QueueEntry* e = entry(list, index);
  if (!e || !e->message || e->message->empty()) return 0;
  if (isSongPath(e->path)) return 1;
  return list == kRequests ? 2 : 1;
}

int32_t QueueStore::isSingerSaved(int list, int index) const {
  if (list != kQueue && list != kRequests) return -2;
  const QueueEntry* e = entry(list, index);
  if (!e || e->singer.empty() || e->singer[0] == u'[' || iequal(e->singer, kUnknownSinger))
    return -2;
  // validateName works on a copy, so the entry's singer stays as it is. The result is -2 for names
  // that cannot be a saved singer, otherwise what singerId returns.
  std::u16string name = e->singer;
  if (SingerStore::validateName(name, nullptr, true) != 0) return -2;
  return SingerStore::global().singerId(e->singer);
}

// --- playing order ---

int32_t QueueStore::firstPlayable(int list) const {
  if (!validList(list)) return -1;
  const auto& l = lists_[list];
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].playable()) return static_cast<int32_t>(i);
  return -1;
}

int32_t QueueStore::getPlayable(int list, int index, bool backwards, bool wrap) {
  if (!validList(list)) return -1;
  auto& l = lists_[list];
  const int32_t n = static_cast<int32_t>(l.size());
  // Without this test the shuffle loop below would never end on a list where every entry is
  // skipped or missing.
  if (n == 0 || std::none_of(l.begin(), l.end(), [](const QueueEntry& e) { return e.playable(); }))
    return -1;
  if (shuffle_) {
    // The ceiling rises one step per kShuffleAttempts fruitless draws; when no playable entry
    // lies below it, those draws cannot succeed, so the ceiling goes straight to where they
    // would have brought it.
    int32_t lowest = INT32_MAX;
    for (const QueueEntry& e : l)
      if (e.playable()) lowest = std::min<int32_t>(lowest, e.raw.playCount);
    // Once each playable entry has a count of 1 and the ceiling is 1, no draw could succeed; the
    // ceiling becomes 2 and a new round begins.
    if (lowest >= ceiling_) ceiling_ = lowest + 1;
    // Shuffle ignores index, direction and wrap. It draws from the whole list and rejects entries
    // that are unplayable or have reached the ceiling, so songs played less often come first.
    std::uniform_int_distribution<int32_t> pick(0, n - 1);
    int attempts = 0;
    for (;;) {
      int32_t i = pick(rng_);
      if (++attempts >= kShuffleAttempts) {
        ++ceiling_;
        attempts = 0;
        continue;
      }
      QueueEntry& e = l[static_cast<size_t>(i)];
      if (e.raw.playCount < ceiling_ && e.playable()) {
        // The count stops at 65535; wrapping to 0 would make the most played entry look unplayed.
        if (e.raw.playCount < UINT16_MAX) ++e.raw.playCount;
        save(list);
        return i;
      }
    }
  }
  if (!backwards) {
    for (int32_t i = std::max(index + 1, 0); i < n; ++i)
      if (l[static_cast<size_t>(i)].playable()) return i;
    // The wrapped search ends just before index, so the entry the search started from is not
    // returned again.
    if (wrap && index > 0)
      for (int32_t i = 0; i < std::min(index, n); ++i)
        if (l[static_cast<size_t>(i)].playable()) return i;
  } else {
    for (int32_t i = std::min(index - 1, n - 1); i >= 0; --i)
      if (l[static_cast<size_t>(i)].playable()) return i;
    if (wrap)
      for (int32_t i = n - 1; i > index && i >= 0; --i)
        if (l[static_cast<size_t>(i)].playable()) return i;
  }
  return -1;
}

int32_t QueueStore::moveSong(int list, int from, int to) {
  if (!validList(list)) return 0;
  auto& l = lists_[list];
  const int32_t n = static_cast<int32_t>(l.size());
  if (from == to) return from;
  if (from < 0 || from >= n) return 0;
  // A target outside the list means its end.
  if (to < 0 || to >= n) to = n - 1;
  if (from == to) return to;
  uint64_t mark = list == kPlaylist ? playingId() : 0;
  QueueEntry moving = std::move(l[static_cast<size_t>(from)]);
  l.erase(l.begin() + from);
  // The target is the index after the move: in A B C D, moving 0 to 2 gives B C A D, with A at 2.
  l.insert(l.begin() + to, std::move(moving));
  if (list == kPlaylist) followPlaying(mark);
  return to;
}

// Unlike in moveSong, target names the gap before an entry in the old numbering, and n is the gap
// after the last one. Returns the number of entries moved, 0 when nothing changes, or -1 when
// saving fails.
int32_t QueueStore::moveMultiple(int list, int first, int last, int target) {
  if (!validList(list)) return 0;
  auto& l = lists_[list];
  const int32_t n = static_cast<int32_t>(l.size());
  if (n < 2) return 0;
  if (first < 0 || last >= n || first > last) return 0;
  if (target < 0 || target > n) target = n;
  const int32_t count = last - first + 1;
  if (count == 1 && last == target) return 0;
  if ((first == n - 1 || last == n - 1) && target >= n) return 0;
  uint64_t mark = list == kPlaylist ? playingId() : 0;
  if (first == last && target == last + 1) {
    // Dropping an entry just behind itself swaps it with the next one.
    std::swap(l[static_cast<size_t>(last)], l[static_cast<size_t>(last + 1)]);
  } else {
    if (target >= first && target <= last + 1) return 0;
    std::vector<QueueEntry> block(std::make_move_iterator(l.begin() + first),
                                  std::make_move_iterator(l.begin() + last + 1));
    l.erase(l.begin() + first, l.begin() + last + 1);
    // Taking the block out shifts later entries down by its size. In A B C D E, moving 1..2 to 4
    // inserts at 2 and gives A D B C E.
    int32_t at = target < first ? target : target - count;
    l.insert(l.begin() + at, std::make_move_iterator(block.begin()),
             std::make_move_iterator(block.end()));
  }
  if (list == kPlaylist) followPlaying(mark);
  // The entries stay moved in memory; the caller learns that the file does not hold it yet.
  return save(list) == 0 ? count : -1;
}

int32_t QueueStore::copyBetween(int fromList, int index, int toList, int position,
                                bool deleteSource) {
  if ((fromList != kQueue && fromList != kRequests) || (toList != kQueue && toList != kRequests))
    return -1;
  const QueueEntry* src = entry(fromList, index);
  if (!src) return -1;
  // The copy and the id are taken before addSong, which may make the vector reallocate and leave
  // src dangling.
  QueueEntry copy = *src;
  const uint64_t sourceId = src->id;
  // A singer in "[" brackets is not carried over. Flags, trigger, play count and title are not
  // passed on either, so the new entry starts with fresh ones.
  std::u16string singer = !copy.singer.empty() && copy.singer[0] == u'[' ? std::u16string(kUnknownSinger)
                                                                         : copy.singer;
  std::u16string uid(plat::utf8ToUtf16(plat::fieldView(copy.raw.uid, kQueueUidBytes)));
  // Nothing copied, nothing removed.
  if (addSong(toList, copy.path, singer, copy.message ? std::u16string_view(*copy.message) : u"",
              copy.raw.key, copy.timeAdded(), position, uid, copy.note) < 0)
    return -1;
  if (deleteSource) {
    // The copy may have landed in front of the source in the same list.
    int32_t at = indexOfId(fromList, sourceId);
    deleteSong(fromList, at >= 0 ? at : index);
  }
  return 0;
}

int32_t QueueStore::removeBad(int list) {
  if (!validList(list) || lists_[list].empty()) return -1;
  int32_t removed = 0;
  // Going from the end keeps the indexes still to be visited valid after a deletion. A length of
  // -1 is only unmeasured and stays.
  for (int32_t i = static_cast<int32_t>(lists_[list].size()) - 1; i >= 0; --i) {
    if (lists_[list][static_cast<size_t>(i)].raw.length == 0) {
      deleteSong(list, i);
      ++removed;
    }
  }
  return removed;
}

int32_t QueueStore::resetPlayCount(int list) {
  if (!validList(list)) return -1;
  for (QueueEntry& e : lists_[list]) e.raw.playCount = 0;
  return save(list);
}

int32_t QueueStore::cleanTitle(int index) {
  QueueEntry* e = entry(kQueue, index);
  if (!e) return -1;
  if (auto clean = g_titleCleaner.load()) {
    int32_t start = clean(e->title.c_str());
    if (start > 0 && static_cast<size_t>(start) < e->title.size())
      e->title.erase(0, static_cast<size_t>(start));
  }
  return 0;
}

// The match is exact, including case, and the first of several equal paths wins.
int32_t QueueStore::songByFilename(int list, std::u16string_view path) const {
  if (!validList(list)) return -1;
  const auto& l = lists_[list];
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].path == path) return static_cast<int32_t>(i);
  return -1;
}

int32_t QueueStore::sortPlaylist(int mode) {
  auto& l = lists_[kPlaylist];
  if (l.empty()) return 0;
  uint64_t mark = playingId();
  if (mode == 0 || mode == 1) {
    sortDirection_ = mode == 0 ? 1 : -1;
    const bool titles = playlistTitles_;
    const int dir = sortDirection_;
    std::stable_sort(l.begin(), l.end(), [&](const QueueEntry& a, const QueueEntry& b) {
      int c = titles ? compareNoCase(a.title, b.title) : compareNoCase(a.path, b.path);
      // Turning the sign, instead of reversing the sorted list, keeps equal entries in their order
      // in both directions.
      return c * dir < 0;
    });
  } else {
    // Each entry from the last down swaps with one at or before it, which makes every order
    // equally likely. The empty check above matters here, as size() - 1 would wrap around.
    for (size_t i = l.size() - 1; i >= 1; --i) {
      std::uniform_int_distribution<size_t> pick(0, i);
      std::swap(l[i], l[pick(rng_)]);
    }
  }
  followPlaying(mark);
  return save(kPlaylist);
}

int32_t QueueStore::sortRequests() {
  auto& l = lists_[kRequests];
  const bool newestFirst = option(&EngineOptions::NewRequestsOnTop) != 0;
  std::stable_sort(l.begin(), l.end(), [&](const QueueEntry& a, const QueueEntry& b) {
    return newestFirst ? a.timeAdded() > b.timeAdded() : a.timeAdded() < b.timeAdded();
  });
  return save(kRequests);
}

int32_t QueueStore::setShuffle(bool on) {
  // The switch takes effect even when storing it fails; the result tells only about the setting.
  shuffle_ = on;
  return SettingsStore::global().setText(u"Settings", u"Playlist Shuffle", on ? u"1" : u"0") ? 0 : -1;
}

int32_t QueueStore::setStart(int32_t index) {
  listStart_ = index;
  return 0;
}

// The index is not checked against the list; playingId does that when it is used. The message is
// posted even if the setting could not be stored.
int32_t QueueStore::setPlayingIndex(int32_t index) {
  playing_ = index;
  // Stored 1-based, as the player reads it back at its start (0: none).
  std::u16string text = plat::utf8ToUtf16(std::to_string(index < 0 ? 0 : index + 1));
  bool stored = SettingsStore::global().setText(u"Settings", u"Playlist Selected", text);
  postMessage(ZM_PLAYING_INDEX, 0, 0);
  return stored ? 0 : -1;
}

bool QueueStore::renameSingerInLists(std::u16string_view oldName, std::u16string_view newName) {
  bool changed[kLists] = {};
  bool saved = true;
  for (int list = 0; list < kLists; ++list) {
    for (QueueEntry& e : lists_[list]) {
      // The old name matches in any ASCII case, while the exact test on the new one skips entries
      // already spelled that way. A change from "ann" to "Ann" is thus still made.
      if (iequal(e.singer, oldName) && e.singer != newName) {
        e.singer.assign(cutUtf16(newName, kQueueSingerChars));
        changed[list] = true;
      }
    }
    // Only lists that changed are written, and a failed save does not stop the others.
    if (changed[list] && save(list) != 0) saved = false;
  }
  if (changed[kQueue]) notifyProgram(ZM_KSCREEN_MODE, -1, -1);
  if (changed[kRequests]) notifyProgram(ZM_REQUESTS_CHANGED, 0, 0);
  // Both names live only while the program handles the message; from another thread it gets
  // its own copy of them, the new name right behind the old one's NUL.
  std::u16string both(oldName);
  both.push_back(u'\0');
  both.append(newName);
  // A string_view need not end in a NUL, but the handler gets plain pointers, so both names need
  // terminated copies that last until notifyProgram returns.
  std::u16string oldCopy(oldName), newCopy(newName);
  if (plat::onUiThread()) {
    plat::WindowEvent ev = plat::WindowEvent::simple(ZM_SINGER_RENAMED,
                                                     reinterpret_cast<intptr_t>(oldCopy.c_str()),
                                                     reinterpret_cast<intptr_t>(newCopy.c_str()));
    ev.payload.assign(reinterpret_cast<const char*>(both.data()), both.size() * 2);
    // Two zero bytes close the UTF-16 text, so the payload reads old name, NUL, new name, NUL.
    ev.payload.append(2, '\0');
    notifyProgram(std::move(ev));
  } else {
    notifyProgram(plat::WindowEvent::withWide(ZM_SINGER_RENAMED, both, plat::PayloadAt::WParam, 0));
  }
  return saved;
}

// --- list files ---

std::string QueueStore::listFilePath(int list) {
  if (list < 0 || list >= kLists) return {};
  return plat::joinPath(engine().dataFolder(), kListFiles[list]);
}

int32_t QueueStore::save(int list) {
  if (!validList(list)) return -1;
  // Done before anything can fail, so the positions in memory are right even when the file cannot
  // be written.
  renumber(list);
  std::string path = listFilePath(list);
  if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return -1;
  std::vector<uint8_t> bytes = ListFile::serialize(lists_[list]);
  if (!plat::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600)) {
    // errno is read at once, since the calls that build the message could overwrite it.
    int err = errno;
    return StoreFailure(u"Can't open %ls for Writing\n\n%s (Error %d)", plat::utf8ToUtf16(path),
                        std::string(std::strerror(err)), err);
  }
  return 0;
}

int32_t QueueStore::load(int list) {
  if (!validList(list)) return -1;
  // The list is emptied first, so after a failed read it is empty rather than holding its former
  // entries.
  freeList(list);
  std::string path = listFilePath(list);
  auto bytes = plat::readFile(path, ListFile::kMaxFileBytes);
  if (!bytes) return -1;
  ListFile::Parsed parsed = ListFile::parse(std::span<const uint8_t>(*bytes));
  if (parsed.status != ListFile::Status::Ok) {
    // Whatever the damage (cut short, overwritten, not a list file at all), the host is told and
    // the file is kept aside before the next save writes over it.
    std::string copy = keepDamagedCopy(path);
    ReportError("The list file %s is damaged: %zu of its entries could be read%s%s",
                path.c_str(), parsed.entries.size(), copy.empty() ? "" : "; it was kept as ",
                copy.c_str());
    // Only a foreign file ends the load; from a damaged list file the entries that could be read
    // are still used.
    if (parsed.status == ListFile::Status::Foreign) return -1;
  }
  for (QueueEntry& e : parsed.entries) {
    // Ids count only within the running process, so loaded entries get new ones.
    e.id = nextId_++;
    if (!isSongPath(e.path) || !plat::fileExists(plat::utf16ToUtf8(e.path))) {
      e.raw.length = 0;
      e.raw.flags |= kQueueMissing;
    } else if (e.raw.length == 0) {
      // The file is back although the entry was stored as missing: -1 has it measured again, and
      // the missing flag goes.
      e.raw.length = -1;
      e.raw.flags &= static_cast<uint8_t>(~kQueueMissing);
    }
    if (list == kPlaylist) e.raw.playCount = 0;
  }
  lists_[list] = std::move(parsed.entries);
  renumber(list);
  return 0;
}

int32_t QueueStore::loadM3U(std::u16string_view m3uPath, int32_t position) {
  std::string path = plat::utf16ToUtf8(m3uPath);
  // A playlist read again inside itself would be read without end; the same file is known by
  // its real path, whatever links or ".." name it.
  char real[PATH_MAX];
  std::string key = ::realpath(path.c_str(), real) ? std::string(real) : path;
  // The first limit also bounds a long chain of different playlists, each naming the next.
  if (readingM3u_.size() >= kMaxNestedPlaylists ||
      std::find(readingM3u_.begin(), readingM3u_.end(), key) != readingM3u_.end())
    return -1;
  auto bytes = plat::readFile(path, ListFile::kMaxFileBytes);
  if (!bytes) return -1;
  readingM3u_.push_back(key);
  // Takes the key off again on each way out below. Nested reads finish before this one, so the
  // last element is then its own.
  struct Done {
    std::vector<std::string>& reading;
    ~Done() { reading.pop_back(); }
  } done{readingM3u_};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  int32_t added = 0;
  for (const std::u16string& song : M3u::parse(text, M3u::folderOf(m3uPath))) {
    // Songs that were refused are not counted and leave no gap: with position 5, the first two
    // accepted songs go to 5 and 6.
    int32_t pos = position < 0 ? -1 : position + added;
    if (addSong(kPlaylist, song, {}, {}, 0, now(), pos, {}, {}) >= 0) ++added;
  }
  // The songs stay in the playlist; the caller learns that its file does not hold them.
  if (save(kPlaylist) != 0) return kNotSaved;
  return added;
}

int32_t QueueStore::countM3U(std::u16string_view m3uPath) {
  auto bytes = plat::readFile(plat::utf16ToUtf8(m3uPath), ListFile::kMaxFileBytes);
  if (!bytes) return -1;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Counts the lines that parse accepts without looking at the files; a playlist named inside
  // counts as one.
  return static_cast<int32_t>(M3u::parse(text, M3u::folderOf(m3uPath)).size());
}

int32_t QueueStore::saveToM3U(int list, std::u16string_view m3uPath) {
  // An empty list writes nothing, so an existing playlist file is not replaced by an empty one.
  if (!validList(list) || lists_[list].empty()) return -1;
  std::vector<std::u16string> paths;
  paths.reserve(lists_[list].size());
  for (const QueueEntry& e : lists_[list]) paths.push_back(e.path);
  std::string text = M3u::format(paths, M3u::folderOf(m3uPath));
  return plat::writeFileAtomic(plat::utf16ToUtf8(m3uPath), text, 0644) ? 0 : -1;
}

}  // namespace zel
