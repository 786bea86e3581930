/*
 * Keeps the singers and their saved songs in memory, backed by one singers file and a separate
 * songs file per singer. load fills singers_ and leaves the song lists unread; ensureSongs and
 * loadSongsLocked read a list when it is first needed. Changes normally go to disk before a call
 * returns, through saveSongsLocked for one singer's songs and saveLocked for the singers. The
 * helpers that take no lock expect m_ to be held, and several public methods call one another
 * under it, so it must be a mutex its holder can lock again. Singers are addressed by index, and
 * an index holds only until the list is sorted, shortened or loaded again. A file that exists but
 * cannot be read is never treated as empty, because the next save would then wipe it.
 */
#include "engine/singers/singerstore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "engine/core/atomics.h"
#include "engine/core/damagedcopy.h"
#include "engine/core/datafolderlock.h"
#include "engine/core/datetext.h"
#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/fileops.h"
#include "engine/core/messages.h"
#include "engine/core/storefailure.h"
#include "engine/core/textutils.h"
#include "engine/lists/queuestore.h"
#include "engine/lists/songpath.h"
#include "engine/singers/displayname.h"
#include "engine/singers/profilefiles.h"
#include "engine/songfile/filetypes.h"
#include "engine/zel_index.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// Atomic because makePolaroid reads it without relying on the store's lock. While it is null,
// polaroid requests do nothing.
std::atomic<SingerStore::PolaroidMaker> g_polaroidMaker{nullptr};

constexpr std::u16string_view kUnknown = u"Unknown Singer";
constexpr int64_t kOldestPlausibleSeconds = 473'040'000;  // 15 years of 365 days

// ASCII only: a letter with an accent is not accepted, so a strict check refuses it and a repair
// turns it into a space.
bool nameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u' ' || c == u'$' || c == u'&' || c == u'(' || c == u')' || c == u'-';
}

// Folds ASCII case only. When one text begins with the other, the shorter comes first: "Ann" sorts
// before "anna".
int compareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = plat::asciiLower(a[i]), y = plat::asciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool iequal(std::u16string_view a, std::u16string_view b) { return plat::iequalsAscii(a, b); }

// Lengths are stored in 16 bits. A length of 40000 seconds becomes 32767 here, where a bare cast
// would wrap it to a negative number.
int16_t clampLength(int64_t seconds) {
  return static_cast<int16_t>(std::clamp<int64_t>(seconds, INT16_MIN, INT16_MAX));
}

// The limits are part of the range. Callers use a key outside it, such as kKeepKey, to leave the
// key of a saved song alone.
bool validKey(int32_t key) { return key >= -5 && key <= 5; }
// What the combine passes as the key: a song the target has already keeps its own.
constexpr int32_t kKeepKey = INT32_MIN;

// The file type of a song that is gone, from its name.
uint16_t typeFromExtension(std::u16string_view path) {
  auto ends = [&](std::u16string_view e) {
    return path.size() >= e.size() && iequal(path.substr(path.size() - e.size()), e);
  };
  // An .mp3 counts as the paired type only when findPartnerFile finds its cdg file; alone it is
  // plain audio.
  if (ends(u".mp3")) return findPartnerFile(path, 3, u"cdg") ? kFileMp3Cdg : kFileMp3;
  for (auto e : {u".wav", u".wma", u".aac", u"flac", u".ac3"})
    if (ends(e)) return kFileOtherAudio;
  for (auto e : {u".kz", u".7z", u".zip"})
    if (ends(e)) return kFileArchive;
  // Whatever matched no ending above is taken for a video, a path without an extension included.
  return kFileVideo;
}

// Replaces a time in the future, or one more than 15 years back, by now. With now at 1,700,000,000
// the oldest accepted value is 1,226,960,000, so a zero becomes now. The subtraction is done in 64
// bits because unsigned 32-bit arithmetic would wrap for a small now.
uint32_t plausibleTime(uint32_t t, uint32_t now) {
  if (t > now || static_cast<int64_t>(t) < static_cast<int64_t>(now) - kOldestPlausibleSeconds)
    return now;
  return t;
}

std::u16string songDisplay(const SingerSong& s) { return s.displayName ? *s.displayName : u""; }

// Where a singer's songs file is, told apart from why it cannot be looked at.
struct SongsFile {
  enum State { Missing, There, Unreachable } state = Missing;
  std::string path;
  int error = 0;
};

// Tries the exact spelling of the name first and looks for another spelling only when that file
// does not exist. A name that gives no path at all is reported as Missing.
SongsFile findSongsFile(std::u16string_view name) {
  SongsFile f;
  auto exact = ProfileFiles::path(ProfileFile::Songs, name);
  if (!exact) return f;
  f.path = *exact;
  struct stat st {};
  if (::stat(exact->c_str(), &st) == 0) {
    f.state = S_ISREG(st.st_mode) ? SongsFile::There : SongsFile::Unreachable;
    // Set for a regular file too, but loadSongsLocked reads it only when the state is Unreachable,
    // where it stands for something other than a regular file at that path.
    f.error = EISDIR;
    return f;
  }
  if (errno != ENOENT) {
    f.state = SongsFile::Unreachable;  // a folder that cannot be searched, a disk error
    f.error = errno;
    return f;
  }
  // The exact name gave ENOENT, so a file whose name differs in spelling may still hold this
  // singer's songs. Without this step such a singer would seem to have none.
  if (auto other = ProfileFiles::existing(ProfileFile::Songs, name)) {
    f.state = SongsFile::There;
    f.path = *other;
  }
  return f;
}

}  // namespace

// The singer index must be valid: it is not checked here. The result is the same on each call, so
// a caller can report the refusal and return it in one statement.
int32_t SingerStore::songsUnreadable(int singer) {
  const SingerRecord& s = singers_[static_cast<size_t>(singer)];
  std::string path = ProfileFiles::path(ProfileFile::Songs, s.name).value_or("");
  StoreFailure(u"The songs of %ls could not be read from %ls, so nothing is saved over that "
               u"file: the change to the songs is refused",
               s.name, plat::utf8ToUtf16(path));
  return kSaveFailed;
}

SingerStore& SingerStore::global() {
  static SingerStore* s = new SingerStore;  // never destroyed: the repair thread may outlive exit
  return *s;
}

void SingerStore::setPolaroidMaker(PolaroidMaker f) { g_polaroidMaker.store(f); }

void SingerStore::makePolaroid(std::u16string_view name, bool rebuild) {
  // The pointer is loaded once, so the function tested is the function called even if another
  // thread sets a new one in between.
  if (auto f = g_polaroidMaker.load()) {
    // A view need not end in a null character, and the maker takes a plain pointer, hence the
    // copy.
    std::u16string n(name);
    f(n.c_str(), rebuild ? 1 : 0);
  }
}

void SingerStore::setClockForTesting(std::function<int64_t()> clock) {
  std::lock_guard lk(m_);
  clock_ = std::move(clock);
}

// Drops the state without flushing: songs marked as changed but not yet saved are lost, and files
// on disk stay as they are.
void SingerStore::resetForTesting() {
  std::lock_guard lk(m_);
  singers_.clear();
  singersUnreadable_ = false;
  fixing_.store(false);
  songSortKey_ = 1;
  songSortDirection_ = -1;
  clock_ = nullptr;
}

// Call with the lock held, since setClockForTesting can replace clock_ from another thread.
int64_t SingerStore::now() const {
  return clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
}

// --- names ---

int32_t SingerStore::validateName(std::u16string& name, const std::vector<std::u16string>* against,
                                  bool strict) {
  // Returns 0 for a name that is fine as given, -1 for one refused, -2 for one repaired and -3 for
  // one that lost a leading dot, space or underscore. In strict mode nothing is repaired and the
  // name is left untouched. Otherwise the name may have been altered even when the result is -1,
  // so callers must not use it then.
  if (name.empty() || iequal(name, kUnknown) || name[0] == u'[') return -1;
  int32_t r = 0;
  // Keeps an earlier code: a name already marked -3 stays -3 however many further repairs follow,
  // and convertOld depends on that to pin the singer.
  auto repaired = [&] {
    if (r == 0) r = -2;
  };
  if (name.size() > kSingerNameChars) {
    if (strict) return -1;
    name.resize(kSingerNameChars);
    r = -2;
  }
  if (name.size() < 2) return -1;
  // Only one character goes here; the loops below deal with the rest. ".._Bob" becomes "._Bob"
  // with -3, then the dot and underscore turn into spaces, and trimming leaves "Bob".
  if (name[0] == u'.' || name[0] == u' ' || name[0] == u'_') {
    if (strict) return -1;
    name.erase(0, 1);
    r = -3;
  }
  for (char16_t& c : name) {
    if (!nameChar(c)) {
      if (strict) return -1;
      c = u' ';
      repaired();
    }
  }
  // Trimming comes after the replacement because that step can create spaces at both ends: "Bob!"
  // becomes "Bob " and then "Bob".
  while (!name.empty() && name.back() == u' ') {
    if (strict) return -1;
    name.pop_back();
    repaired();
  }
  while (!name.empty() && name.front() == u' ') {
    if (strict) return -1;
    name.erase(0, 1);
    repaired();
  }
  // Checked a second time because the repairs can shorten the name: "A!" passes the first check
  // and ends here as "A".
  if (name.size() < 2) return -1;
  if (!strict && against) {
    // Changes the name until nothing in the list begins with it. "Bob" against "Bobby" becomes
    // "Bob0", and if that is taken too, "Bob1" and so on up to "Bob9", after which the name is
    // refused. Each round raises the last digit, appends one or returns, so the loop ends.
    for (bool clash = true; clash;) {
      clash = false;
      for (const std::u16string& other : *against) {
        // An existing longer name that begins with the candidate counts as a clash too.
        if (other.size() >= name.size() && iequal(std::u16string_view(other).substr(0, name.size()), name)) {
          clash = true;
          break;
        }
      }
      if (!clash) break;
      char16_t& last = name.back();
      if (last >= u'0' && last <= u'8') {
        ++last;
      } else if (last == u'9') {
        return -1;
      } else {
        // The suffix may not lengthen a name that already has 23 characters; such a clash is
        // refused.
        if (name.size() >= 23) return -1;
        name.push_back(u'0');
      }
      repaired();
    }
  }
  // A repair never leaves a name the strict rules refuse.
  if (iequal(name, kUnknown) || name[0] == u'[') return -1;
  return r;
}

// Compares with the first count singers only; a larger count is cut to the list size, and zero or
// less compares with none. In strict mode the clash test is skipped, so the list then has no
// effect.
int32_t SingerStore::validateNameAgainst(std::u16string& name, int32_t count, bool strict) {
  std::lock_guard lk(m_);
  std::vector<std::u16string> names;
  size_t n = count > 0 ? std::min<size_t>(static_cast<size_t>(count), singers_.size()) : 0;
  for (size_t i = 0; i < n; ++i) names.push_back(singers_[i].name);
  return validateName(name, &names, strict);
}

// Call with the lock held. Names match whatever their ASCII case, so two singers may not differ by
// case alone. An empty name matches nobody.
int32_t SingerStore::indexOfName(std::u16string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < singers_.size(); ++i)
    if (iequal(singers_[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

// Pinned singers come first, then names without regard to case. Records move, so an index taken
// before this call may mean another singer afterwards; find the singer again by name.
void SingerStore::sortLocked() {
  std::stable_sort(singers_.begin(), singers_.end(), [](const SingerRecord& a, const SingerRecord& b) {
    if ((a.raw.pinned != 0) != (b.raw.pinned != 0)) return a.raw.pinned != 0;
    return compareNoCase(a.name, b.name) < 0;
  });
}

// --- singers ---

int32_t SingerStore::addSinger(std::u16string_view name) {
  std::unique_lock lk(m_);
  // Returns the singer's index, whether the singer is new or already there. Only strict names
  // pass: a name that would need a repair is refused.
  std::u16string n(name);
  if (validateName(n, nullptr, true) != 0) return -1;
  int32_t existing = indexOfName(n);
  if (existing >= 0) {
    // The same name in another case is a respelling: with "bob" stored and "Bob" given, the singer
    // is renamed. editSinger does not re-sort, so the index is still good when it is returned.
    if (singers_[static_cast<size_t>(existing)].name != n) {
      if (editSinger(existing, n) != 0) return -1;
    }
    return existing;
  }
  if (singers_.size() >= kMaxSingers) return -1;
  SingerRecord s;
  s.name = n;
  s.raw.created = s.raw.lastUpdate = static_cast<uint32_t>(now());
  singers_.push_back(std::move(s));
  sortLocked();
  if (saveLocked(singersFilePath(), false) != 0) {
    // A singer the file does not hold would be gone at the next start.
    singers_.erase(singers_.begin() + indexOfName(n));
    return -1;
  }
  // The push put the new singer at the end and the sort then moved it, so the place has to be
  // looked up.
  int32_t index = indexOfName(n);
  lk.unlock();
  postMessage(ZM_SINGER_ADDED, 0, 0);
  return index;
}

int32_t SingerStore::editSinger(int singer, std::u16string_view newName) {
  std::unique_lock lk(m_);
  if (fixing() || !valid(singer)) return -1;
  std::u16string n(newName);
  if (validateName(n, nullptr, true) != 0) return -1;
  int32_t other = indexOfName(n);
  // A match on the singer itself is allowed through, which is what makes a change of case such as
  // "bob" to "Bob" possible.
  if (other >= 0 && other != singer) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (s.name == n) return -1;
  // The old name is copied before it is overwritten: the files and, further down, the queue lists
  // are still found under it.
  std::u16string old = s.name;
  // Names match ignoring case but files here do not: the files follow every rename.
  ProfileFiles::move(ProfileFile::Picture, old, n);
  ProfileFiles::move(ProfileFile::Thumbnail, old, n);
  ProfileFiles::move(ProfileFile::Songs, old, n);
  // Removed and not moved, because a new polaroid is requested under the new name a few lines
  // below.
  ProfileFiles::remove(ProfileFile::Polaroid, old);
  s.name = n;
  makePolaroid(n, true);
  // With an empty path this only stamps the time of the last update and writes the singers file;
  // no song is counted as performed.
  bool saved = markPerformed(singer, {}) == 0;
  lk.unlock();
  // The call stands on the left of the && so that the lists are renamed even when the singers file
  // could not be saved.
  saved = QueueStore::global().renameSingerInLists(old, n) && saved;
  return saved ? 0 : -1;
}

int32_t SingerStore::deleteSinger(int singer) {
  std::lock_guard lk(m_);
  if (!valid(singer)) return -1;
  // A copy, because the record is moved out and erased below while the name is still needed to
  // find the files.
  const std::u16string name = singers_[static_cast<size_t>(singer)].name;
  SingerRecord gone = std::move(singers_[static_cast<size_t>(singer)]);
  singers_.erase(singers_.begin() + singer);
  // The singer's files go only once the singers file no longer names it.
  if (saveLocked(singersFilePath(), false) != 0) {
    // Put back at the same index, so a failed delete leaves the order and the callers' indexes as
    // they were.
    singers_.insert(singers_.begin() + singer, std::move(gone));
    return -1;
  }
  for (ProfileFile f : {ProfileFile::Picture, ProfileFile::Thumbnail, ProfileFile::WebPicture,
                        ProfileFile::Polaroid, ProfileFile::Songs})
    ProfileFiles::remove(f, name);
  return 0;
}

int32_t SingerStore::combineSingers(int target, int source) {
  std::lock_guard lk(m_);
  // Moves the source's songs to the target in an order that loses nothing on failure: the target's
  // list is saved first, and only then is the source deleted. A song that both have keeps the
  // target's version.
  if (!valid(target) || !valid(source) || target == source) return -1;
  ensureSongs(target);
  ensureSongs(source);
  SingerRecord& src = singers_[static_cast<size_t>(source)];
  // loadSongsLocked sets the count to 0 when the songs file does not exist. A count above 0
  // without a list therefore means the file is there but could not be read, and deleting this
  // singer would lose it.
  if (src.raw.songCount > 0 && !src.songs) return -1;
  // The source goes at the end: its songs must have somewhere to go.
  const SingerRecord& tgt = singers_[static_cast<size_t>(target)];
  if (tgt.raw.songCount > 0 && !tgt.songs) {
    songsUnreadable(target);
    return -1;
  }
  std::vector<SingerSong> from = src.songs ? *src.songs : std::vector<SingerSong>{};
  for (const SingerSong& song : from) {
    bool added = false;
    // Not saved song by song; one save after the loop writes the whole list. kKeepKey lies outside
    // the valid keys, so a song the target already has is not changed.
    int32_t at = addSongLocked(target, -1, song.path, kKeepKey, false, &added);
    SingerRecord& t = singers_[static_cast<size_t>(target)];
    // addSongLocked gives a new song a fresh date and no performances, so the source's record
    // replaces those values and the key, dates and play count carry over.
    if (added && at >= 0) {
      (*t.songs)[static_cast<size_t>(at)].raw = song.raw;
    } else if (at < 0 && t.songs && t.raw.songCount < UINT16_MAX &&
               std::none_of(t.songs->begin(), t.songs->end(),
                            [&](const SingerSong& s) { return s.path == song.path; })) {
      // A song whose file cannot be read now (a disk not plugged in) keeps its history: it is
      // carried over as it was, for the path repair to find later.
      t.songs->push_back(song);
      t.raw.songCount = static_cast<uint16_t>(t.songs->size());
    }
    // A song the target has already stays as it is, its key too.
  }
  singers_[static_cast<size_t>(target)].raw.lastUpdate = static_cast<uint32_t>(now());
  // Must succeed before the source is deleted; on failure the source singer and its songs file are
  // still there.
  if (saveSongsLocked(target) != 0) return -1;
  // Removing the source shifts the singers behind it, so neither index may be used after this
  // line.
  if (deleteSinger(source) != 0) return -1;
  return saveLocked(singersFilePath(), true);
}

int32_t SingerStore::singerCount() const {
  std::lock_guard lk(m_);
  return static_cast<int32_t>(singers_.size());
}

int32_t SingerStore::getSinger(int singer, std::u16string* name, int32_t* pinned) const {
  std::lock_guard lk(m_);
  // Refuses while a repair runs. On success the result is the song count, so 0 means a singer
  // without songs and not an error.
  if (!valid(singer) || fixing()) return -1;
  const SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (name) *name = s.name;
  if (pinned) *pinned = s.raw.pinned;
  return s.raw.songCount;
}

int32_t SingerStore::singerId(std::u16string_view name) const {
  std::lock_guard lk(m_);
  return indexOfName(name);
}

int32_t SingerStore::singerDate(int singer) const {
  std::lock_guard lk(m_);
  return valid(singer) ? static_cast<int32_t>(singers_[static_cast<size_t>(singer)].raw.created) : -1;
}

int32_t SingerStore::lastUpdate(int singer) const {
  std::lock_guard lk(m_);
  return valid(singer) ? static_cast<int32_t>(singers_[static_cast<size_t>(singer)].raw.lastUpdate)
                       : -1;
}

int32_t SingerStore::getNotes(int singer, std::u16string* notes) const {
  std::lock_guard lk(m_);
  // Returns the length of the notes: 0 for a singer without notes, with the output cleared, and -1
  // for a bad index.
  if (!valid(singer)) return -1;
  const SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (!s.notes) {
    if (notes) notes->clear();
    return 0;
  }
  if (notes) *notes = *s.notes;
  return static_cast<int32_t>(s.notes->size());
}

int32_t SingerStore::setNotes(int singer, const std::u16string* notes) {
  std::lock_guard lk(m_);
  if (!valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  // Null and empty both remove the notes; a longer text is cut to kMaxNotesChars.
  if (notes && !notes->empty())
    s.notes = notes->substr(0, kMaxNotesChars);
  else
    s.notes.reset();
  return saveLocked(singersFilePath(), false);
}

int32_t SingerStore::pinSinger(int singer, bool on) {
  std::lock_guard lk(m_);
  if (!valid(singer)) return -1;
  // The list is not re-sorted here, so indexes stay valid. The singer moves to its new place at
  // the next sort.
  singers_[static_cast<size_t>(singer)].raw.pinned = on ? 1 : 0;
  return saveLocked(singersFilePath(), false);
}

int32_t SingerStore::sortSingers() {
  std::lock_guard lk(m_);
  // Indexes held by callers may point at other singers after this.
  sortLocked();
  return 0;
}

// --- songs ---

int32_t SingerStore::songCount(int singer) const {
  // Answers from the singer's record without reading the songs file. The count is corrected once
  // loadSongsLocked has read the list.
  std::lock_guard lk(m_);
  return valid(singer) ? singers_[static_cast<size_t>(singer)].raw.songCount : -1;
}

// Loads in quick mode, so display names and missing flags may not be up to date. False means there
// is no list, which is the case for a singer with no songs as well as for an unreadable file.
bool SingerStore::ensureSongs(int singer) {
  if (!valid(singer)) return false;
  if (!singers_[static_cast<size_t>(singer)].songs) loadSongsLocked(singer, true);
  return singers_[static_cast<size_t>(singer)].songs.has_value();
}

int32_t SingerStore::addSong(int singer, int position, std::u16string_view path, int32_t key) {
  std::lock_guard lk(m_);
  bool added = false;
  const int32_t r = addSongLocked(singer, position, path, key, true, &added);
  // A result of 0 is ambiguous: it is both the place of a song inserted at the front and the
  // answer for a song already there. The added flag tells them apart.
  return r >= 0 && !added ? kAlreadySaved : r;
}

int32_t SingerStore::addSongLocked(int singer, int position, std::u16string_view path,
                                   int32_t key, bool save, bool* added) {
  if (added) *added = false;
  // Returns the place of a new song, 0 for one already in the list and a negative value on
  // failure. With save false only memory changes, and the caller must save the list itself.
  if (path.empty() || !valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (s.raw.songCount > 0 && !s.songs) loadSongsLocked(singer, true);
  // The songs file is there but could not be read: a list of the new song alone would replace
  // the whole history.
  if (!s.songs && s.raw.songCount > 0) return songsUnreadable(singer);
  if (!s.songs) s.songs.emplace();
  auto& songs = *s.songs;
  const int32_t n = static_cast<int32_t>(songs.size());
  // A position out of range means the end, which is what callers ask for with -1.
  if (position < 0 || position > n) position = n;

  std::u16string p(path);
  int32_t type = whatIsIt(p);  // a ".cdg" becomes its ".mp3"
  if (type == kFileNone || type == kFilePls || type == kFileList) return -1;
  int64_t length = zelGetSongLen(p.c_str(), 1);
  // Only a length of exactly 0 refuses the song. A negative one is let through and stored, but the
  // song then gets no display name here.
  if (length == 0) return -1;

  for (SingerSong& song : songs) {
    // Compared after whatIsIt, so a song given by its ".cdg" is recognised as the ".mp3" already
    // saved.
    if (song.path == p) {
      if (validKey(key) && song.raw.key != key) {
        song.raw.key = static_cast<int16_t>(key);
        if (save && saveSongsLocked(singer) != 0) return kSaveFailed;
      }
      return 0;
    }
  }
  // The count is stored in 16 bits: one more than 65535 would wrap to 0 and make the singer look
  // empty.
  if (songs.size() >= UINT16_MAX) return -1;
  SingerSong song;
  song.path = p;
  song.raw.length = clampLength(length);
  // A key outside -5 to 5, kKeepKey among them, is stored as 0 for a new song.
  song.raw.key = validKey(key) ? static_cast<int16_t>(key) : 0;
  if (song.raw.length > 0) {
    std::u16string shown = FormatSongDisplayName(p, false);
    if (!shown.empty()) song.displayName = std::move(shown);
  }
  song.raw.dateAdded = static_cast<uint32_t>(now());
  song.raw.lastPerformed = kNeverPerformed;
  song.raw.type = static_cast<uint16_t>(type);
  songs.insert(songs.begin() + position, std::move(song));
  s.raw.songCount = static_cast<uint16_t>(songs.size());
  if (added) *added = true;
  if (save) {
    if (saveSongsLocked(singer) != 0) {
      // A song the file does not hold would be gone at the next start.
      songs.erase(songs.begin() + position);
      s.raw.songCount = static_cast<uint16_t>(songs.size());
      if (added) *added = false;
      return kSaveFailed;
    }
    // Stamps the singer's last update. If this save fails the song stays in the list, because its
    // own file already holds it.
    if (markPerformed(singer, {}) != 0) return kSaveFailed;
  }
  return position;
}

int32_t SingerStore::deleteSong(int singer, int song, bool keepGoing) {
  std::lock_guard lk(m_);
  if (!ensureSongs(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (song < 0 || song >= static_cast<int>(s.songs->size())) return -1;
  s.songs->erase(s.songs->begin() + song);
  s.raw.songCount = static_cast<uint16_t>(s.songs->size());
  // Lets a run of deletions go without a write for each. The songsChanged mark makes
  // flushChangedSongs write the list later, and any other save of this singer's songs clears it
  // too.
  if (keepGoing) {
    s.songsChanged = true;
    return 0;
  }
  // The singers file is written even when the songs could not be saved. Its failure gives -1;
  // otherwise the result of the songs save is returned.
  int32_t r = saveSongsLocked(singer);
  return saveLocked(singersFilePath(), false) == 0 ? r : -1;
}

int32_t SingerStore::getSong(int singer, int song, SongOut* out, bool withDisplayName) {
  std::lock_guard lk(m_);
  if (fixing() || !valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  // withDisplayName counts only when the list is not loaded yet. The full load then also sorts the
  // songs, before the index is applied.
  if (!s.songs) loadSongsLocked(singer, !withDisplayName);
  if (!s.songs || song < 0 || song >= static_cast<int>(s.songs->size())) return -1;
  const SingerSong& so = (*s.songs)[static_cast<size_t>(song)];
  if (out) {
    out->path = so.path;
    out->displayName = songDisplay(so);
    out->type = so.raw.type;
    out->key = so.raw.key;
  }
  // Returns 0 for a usable song, 2 for a missing file and 3 for a length of 0. The length is
  // tested first, so a song with both conditions gives 3.
  if (so.raw.length == 0) return 3;
  return so.raw.missing ? 2 : 0;
}

int32_t SingerStore::songType(int singer, int song) {
  std::lock_guard lk(m_);
  if (!ensureSongs(singer)) return 0;
  const auto& songs = *singers_[static_cast<size_t>(singer)].songs;
  // An index out of range gives 0 and not an error code.
  return song >= 0 && song < static_cast<int>(songs.size()) ? songs[static_cast<size_t>(song)].raw.type : 0;
}

int32_t SingerStore::singerKey(int singer, int song) {
  std::lock_guard lk(m_);
  if (!ensureSongs(singer)) return 0;
  const auto& songs = *singers_[static_cast<size_t>(singer)].songs;
  // A bad index and a song in its normal key both give 0, so the result cannot tell them apart.
  return song >= 0 && song < static_cast<int>(songs.size()) ? songs[static_cast<size_t>(song)].raw.key : 0;
}

int32_t SingerStore::setSingerKey(int singer, int song, int32_t key) {
  std::lock_guard lk(m_);
  if (!ensureSongs(singer)) return -1;
  auto& songs = *singers_[static_cast<size_t>(singer)].songs;
  if (song < 0 || song >= static_cast<int>(songs.size())) return -1;
  songs[static_cast<size_t>(song)].raw.key = static_cast<int16_t>(key);
  return saveSongsLocked(singer);
}

std::optional<int32_t> SingerStore::lastPerformed(int singer, int song, std::u16string* added,
                                                  std::u16string* last, int32_t* times) {
  std::lock_guard lk(m_);
  // No value means that a repair is running, the singer has no list or the index is bad. Otherwise
  // the result is the song's length, and each output pointer may be null.
  if (fixing() || !ensureSongs(singer)) return std::nullopt;
  const auto& songs = *singers_[static_cast<size_t>(singer)].songs;
  if (song < 0 || song >= static_cast<int>(songs.size())) return std::nullopt;
  const SingerSong& s = songs[static_cast<size_t>(song)];
  // Taken once, so both texts are worded against the same moment.
  int64_t t = now();
  if (added) *added = shortDateTimeText(s.raw.dateAdded, true, t);
  if (last) *last = shortDateTimeText(static_cast<uint32_t>(s.raw.lastPerformed), true, t);
  if (times) *times = s.raw.timesPerformed;
  return s.raw.length;
}

int32_t SingerStore::isSongSaved(int singer, std::u16string_view path) {
  std::lock_guard lk(m_);
  if (!valid(singer)) return 0;
  if (!ensureSongs(singer)) return 0;
  // The path must match exactly, upper and lower case included.
  for (const SingerSong& s : *singers_[static_cast<size_t>(singer)].songs)
    if (s.path == path) return 1;
  return 0;
}

int32_t SingerStore::moveMultiple(int singer, int first, int last, int target) {
  std::lock_guard lk(m_);
  // Works only on a list already in memory: the indexes come from what the caller was shown, and a
  // fresh load could have another order.
  if (!valid(singer) || !singers_[static_cast<size_t>(singer)].songs) return 0;
  auto& l = *singers_[static_cast<size_t>(singer)].songs;
  const int32_t n = static_cast<int32_t>(l.size());
  // target is the gap in front of which the block goes, counted before anything is taken out, so n
  // is allowed and means the end.
  if (n < 2 || first < 0 || last >= n || first > last || target < 0 || target > n) return 0;
  const int32_t count = last - first + 1;
  if (count == 1 && last == target) return 0;
  if ((first == n - 1 || last == n - 1) && target >= n) return 0;
  // One song moved to the next place down. By the gap rule this target would change nothing, so it
  // is treated as a swap. The line above has already returned for the last song, so last + 1 is
  // inside the list.
  if (first == last && target == last + 1) {
    std::swap(l[static_cast<size_t>(last)], l[static_cast<size_t>(last + 1)]);
  } else {
    // A gap inside the block or at either edge of it leaves the order as it is.
    if (target >= first && target <= last + 1) return 0;
    std::vector<SingerSong> block(std::make_move_iterator(l.begin() + first),
                                  std::make_move_iterator(l.begin() + last + 1));
    l.erase(l.begin() + first, l.begin() + last + 1);
    // Taking the block out shifts what follows it. In A B C D E, moving 1 to 2 to gap 4 takes out
    // B C and leaves A D E; 4 - 2 gives place 2, and the result is A D B C E.
    int32_t at = target < first ? target : target - count;
    l.insert(l.begin() + at, std::make_move_iterator(block.begin()),
             std::make_move_iterator(block.end()));
  }
  return saveSongsLocked(singer) == 0 ? count : -1;
}

void SingerStore::sortSongsLocked(SingerRecord& s) {
  if (!s.songs) return;
  const int key = songSortKey_, dir = songSortDirection_;
  // A sort column outside 1 to 6 leaves the order untouched.
  if (key < 1 || key > 6) return;
  auto byName = [](const SingerSong& a, const SingerSong& b) {
    return compareNoCase(songDisplay(a), songDisplay(b));
  };
  // Widened to 64 bits because the columns mix signed and unsigned fields of different sizes.
  auto numeric = [&](const SingerSong& a) -> int64_t {
    switch (key) {
      case 2: return a.raw.length;
      case 3: return a.raw.key;
      case 4: return a.raw.dateAdded;
      case 5: return a.raw.lastPerformed;
      default: return a.raw.timesPerformed;
    }
  };
  std::sort(s.songs->begin(), s.songs->end(), [&](const SingerSong& a, const SingerSong& b) {
    int c;
    if (key == 1) {
      c = byName(a, b);
    } else {
      int64_t x = numeric(a), y = numeric(b);
      // Equal numbers are ordered by display name, so songs with the same value do not end up in
      // an arbitrary order.
      c = x < y ? -1 : (x > y ? 1 : byName(a, b));
    }
    // The direction flips the whole result, the name tie-break included: descending order also
    // runs the names backwards within equal values.
    return c * dir < 0;
  });
}

int32_t SingerStore::sortSongs(int singer, int key, bool descending) {
  std::lock_guard lk(m_);
  if (fixing() || !valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (s.raw.songCount == 0 && (!s.songs || s.songs->empty())) return 0;
  // Key 0 sorts again by the column in force and ignores descending. The choice belongs to the
  // whole store, so later full loads of other singers use it too.
  if (key != 0) {
    songSortKey_ = key;
    songSortDirection_ = descending ? -1 : 1;
  }
  // Sorting needs display names, which a quick load does not build. The full load sorts on its way
  // out, so nothing is left to do here; this path returns the song count where the other returns
  // 0.
  if (!s.songs || !s.namesBuilt) {
    int32_t n = loadSongsLocked(singer, false);
    return s.songs ? n : -1;
  }
  sortSongsLocked(s);
  return 0;
}

int32_t SingerStore::markPerformed(int singer, std::u16string_view path) {
  std::lock_guard lk(m_);
  if (!valid(singer)) return 0;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  const int64_t t = now();
  // With an empty path the songs are not touched and only the singer's last update is stamped and
  // saved.
  if (!path.empty()) {
    if (!ensureSongs(singer)) return -1;
    for (SingerSong& song : *s.songs) {
      if (song.path != path) continue;
      int32_t last = song.raw.lastPerformed;
      // A second mark within kRepeatSeconds is taken as the same performance and not counted. If
      // the clock went back (t < last), or either count is still 0, it is counted as a new one.
      bool repeat = last != kNeverPerformed && last != 0 && t - last <= kRepeatSeconds &&
                    t >= last && song.raw.timesPerformed > 0 && s.raw.timesPerformed > 0;
      if (!repeat) {
        ++song.raw.timesPerformed;
        ++s.raw.timesPerformed;
      }
      // Moved forward for a repeat too, so several marks that each follow the last within the
      // limit count as one performance.
      song.raw.lastPerformed = static_cast<int32_t>(t);
      break;
    }
    if (saveSongsLocked(singer) != 0) return -1;
  }
  s.raw.lastUpdate = static_cast<uint32_t>(t);
  return saveLocked(singersFilePath(), false);
}

int32_t SingerStore::updateSingerSong(std::u16string_view name, std::u16string_view path,
                                      int32_t key, bool mark) {
  // An empty or refused name returns 0, the same as success: there is no singer to save anything
  // for.
  if (name.empty()) return 0;
  // Only the UI thread adds, removes or re-sorts singers, so the index stays good between the
  // calls below.
  int32_t singer = addSinger(name);
  if (singer < 0) return 0;
  // A song refused as unreadable or a playlist is no failure; a save that failed is.
  bool saved = true;
  if (!path.empty() && addSong(singer, -1, path, key) == kSaveFailed) saved = false;
  if (markPerformed(singer, mark ? path : std::u16string_view()) != 0) saved = false;
  // Posted even when a save failed, since the singer or song may have changed in memory.
  postMessage(ZM_SINGER_SONG_UPDATED, singer, 0);
  return saved ? 0 : -1;
}

int32_t SingerStore::exportSongs(int singer, bool fullPaths, const std::string& file) {
  std::lock_guard lk(m_);
  if (fixing() || !valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (!s.songs) loadSongsLocked(singer, true);
  // A singer without songs still gets a file, with a count of 0. Only a list that exists and
  // cannot be read stops the export.
  if (!s.songs && s.raw.songCount > 0) return -1;
  size_t n = s.songs ? s.songs->size() : 0;
  char head[160];
  std::snprintf(head, sizeof head, "# %zu Songs for Singer: %s\r\n\r\n", n,
                plat::utf16ToUtf8(s.name).c_str());
  std::string out = head;
  for (size_t i = 0; i < n; ++i) {
    const std::u16string& p = (*s.songs)[i].path;
    out += plat::utf16ToUtf8(fullPaths ? std::u16string_view(p) : songFileName(p));
    out += "\r\n";
  }
  out += "\r\n# End of Song List\r\n";
  return plat::writeFileAtomic(file, out, 0644) ? 0 : -1;  // the user's own file
}

// --- files ---

std::string SingerStore::singersFilePath() {
  return plat::joinPath(engine().dataFolder(), "singers.dat");
}

int32_t SingerStore::saveSongsLocked(int singer) {
  if (!valid(singer)) return -1;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  // A list that was never loaded cannot have changed, so its file is left alone and this counts as
  // success.
  if (!s.songs) return 0;
  // An empty list is stored as no file at all, which findSongsFile later reports as Missing and
  // not as an error.
  if (s.songs->empty()) {
    if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return -1;
    if (!ProfileFiles::remove(ProfileFile::Songs, s.name)) {
      // Copied at once, because building the message can change errno.
      int err = errno;
      return StoreFailure(u"Can't remove the songs file of %ls\n\n%s (Error %d)", s.name,
                          std::string(std::strerror(err)), err);
    }
    s.songsChanged = false;
    return 0;
  }
  auto path = ProfileFiles::path(ProfileFile::Songs, s.name);
  if (!path) return -1;
  if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return -1;
  ProfileFiles::makeFolders();
  std::vector<uint8_t> bytes = SingerFile::serializeSongs(*s.songs);
  if (!plat::writeFileAtomic(*path, std::span<const uint8_t>(bytes), 0600)) {
    int err = errno;
    return StoreFailure(u"Can't save the songs of %ls to %ls\n\n%s (Error %d)", s.name,
                        plat::utf8ToUtf16(*path), std::string(std::strerror(err)), err);
  }
  // Comes after the write: if that fails, a file under another spelling still holds the songs.
  // Left in place, it could be found in place of the exact one once that is removed.
  ProfileFiles::removeOtherSpellings(ProfileFile::Songs, s.name);
  s.songsChanged = false;
  return 0;
}

// Call with the lock held and before singers_ or the song lists are dropped; deletions that were
// only marked would otherwise come back from disk.
void SingerStore::flushChangedSongs() {
  for (size_t i = 0; i < singers_.size(); ++i)
    if (singers_[i].songsChanged) saveSongsLocked(static_cast<int>(i));
}

int32_t SingerStore::saveLocked(const std::string& path, bool withSongs) {
  // Blocks only the store's own file. A save to another path still goes through, since it
  // overwrites nothing that was left unread.
  if (singersUnreadable_ && path == singersFilePath())
    return StoreFailure(u"The singers file %ls could not be read, so it is not written over: "
                        u"no change to the singers is saved",
                        plat::utf8ToUtf16(path));
  if (!DataFolderLock::global().requireForWriting(engine().dataFolder())) return -1;
  for (SingerRecord& s : singers_) s.marker = kSingerMarker;
  std::vector<uint8_t> bytes = SingerFile::serialize(singers_);
  if (!plat::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600)) {
    int err = errno;
    return StoreFailure(u"Can't open %ls\n\n%s (Error %d)", plat::utf8ToUtf16(path),
                        std::string(std::strerror(err)), err);
  }
  int32_t r = 0;
  // Writes the lists that are in memory. One failure does not stop the others; it only turns the
  // result into -1.
  if (withSongs)
    for (size_t i = 0; i < singers_.size(); ++i)
      if (saveSongsLocked(static_cast<int>(i)) != 0) r = -1;
  return r;
}

int32_t SingerStore::save(std::u16string_view path, bool withSongs) {
  std::lock_guard lk(m_);
  // An empty path means the store's own file. The songs go to the singers' own files in either
  // case, not beside the given path.
  return saveLocked(path.empty() ? singersFilePath() : plat::utf16ToUtf8(path), withSongs);
}

int32_t SingerStore::loadSingerSongs(int singer, bool quick) {
  std::lock_guard lk(m_);
  return loadSongsLocked(singer, quick);
}

int32_t SingerStore::loadSongsLocked(int singer, bool quick) {
  // Quick mode reads the list and stops. Full mode also builds display names, checks that each
  // song's file exists and sorts. The result is the number of songs, and 0 also covers a bad index
  // or an unreadable file.
  if (!valid(singer)) return 0;
  SingerRecord& s = singers_[static_cast<size_t>(singer)];
  if (s.raw.songCount == 0 && !s.songs) return 0;
  if (s.songs) {
    // The full pass runs once for each loaded list: namesBuilt stops it from checking the disk on
    // every call.
    if (quick || s.namesBuilt) return static_cast<int32_t>(s.songs->size());
  } else {
    SongsFile file = findSongsFile(s.name);
    if (file.state == SongsFile::Missing) {
      s.raw.songCount = 0;
      s.songsUnreadable = false;
      return 0;
    }
    std::optional<std::vector<uint8_t>> bytes;
    if (file.state == SongsFile::There) bytes = plat::readFile(file.path, SingerFile::kMaxFileBytes);
    if (!bytes) {
      // Only a file that is not there means "no songs": this one is kept as it is, and the
      // singer's songs stay out of reach until it can be read.
      int err = file.state == SongsFile::There ? errno : file.error;
      // Reported once. The flag is cleared when the file is read or found to be gone, so a later
      // failure is reported again.
      if (!s.songsUnreadable)
        ReportError("The songs file %s cannot be read (%s): the songs of %s are not shown, and "
                    "nothing is saved over the file",
                    file.path.c_str(), std::strerror(err), plat::utf16ToUtf8(s.name).c_str());
      s.songsUnreadable = true;
      return 0;
    }
    s.songsUnreadable = false;
    auto path = std::optional<std::string>(file.path);
    s.songs = SingerFile::parseSongs(std::span<const uint8_t>(*bytes), s.raw.songCount);
    if (s.songs->size() < s.raw.songCount) {
      // The next change rewrites the file with the songs read: the rest is kept aside first.
      std::string copy = keepDamagedCopy(*path);
      ReportError("The songs file %s holds %zu of its singer's %u songs%s%s", path->c_str(),
                  s.songs->size(), static_cast<unsigned>(s.raw.songCount),
                  copy.empty() ? "" : "; it was kept as ", copy.c_str());
    }
    // The list that was read decides the count, which then agrees with what callers can index.
    s.raw.songCount = static_cast<uint16_t>(s.songs->size());
    s.namesBuilt = false;
    s.songsChanged = false;
    if (quick) return static_cast<int32_t>(s.songs->size());
  }
  bool changed = false;
  for (SingerSong& song : *s.songs) {
    std::u16string shown = FormatSongDisplayName(song.path, false);
    song.displayName = std::move(shown);
    bool exists = isSongPath(song.path) && plat::fileExists(plat::utf16ToUtf8(song.path));
    // A file that is back, for example on a disk plugged in again, loses its missing mark. The
    // length is measured only if it was unknown, since a known one is still good.
    if (exists && song.raw.missing) {
      song.raw.missing = 0;
      if (song.raw.length <= 0) song.raw.length = clampLength(zelGetSongLen(song.path.c_str(), 1));
      changed = true;
    } else if (!exists && !song.raw.missing) {
      song.raw.missing = 1;
      changed = true;
    }
  }
  // Saved before the sort below, so a load does not write the display order to the file. A later
  // save writes the list in its sorted order.
  if (changed) saveSongsLocked(singer);
  s.namesBuilt = true;
  sortSongsLocked(s);
  return static_cast<int32_t>(s.songs->size());
}

void SingerStore::checkPictureFlags() {
  // The flag follows what is on disk, not what the singers file said. A thumbnail or polaroid is
  // kept only while the singer has a picture.
  for (SingerRecord& s : singers_) {
    s.raw.hasPicture = ProfileFiles::existing(ProfileFile::Picture, s.name) ? 1 : 0;
    if (!s.raw.hasPicture) {
      ProfileFiles::remove(ProfileFile::Thumbnail, s.name);
      ProfileFiles::remove(ProfileFile::Polaroid, s.name);
    }
  }
}

void SingerStore::removeOrphanPictures() {
  // Run only when singers_ is complete: a picture whose singer was not loaded would be deleted.
  auto sweep = [&](const std::string& folder, bool thumbsToo) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> doomed;
    while (dirent* e = ::readdir(d)) {
      std::string_view name(e->d_name);
      // A singer's name cannot contain a dot, so the first one ends the name: "Bob.bmp" belongs to
      // "Bob". The last dot decides the file type.
      size_t dot = name.find('.');
      if (dot == std::string_view::npos) continue;
      size_t lastDot = name.rfind('.');
      std::string_view ext = name.substr(lastDot);
      bool picture = plat::iequalsAscii(ext, ".bmp") || (thumbsToo && plat::iequalsAscii(ext, ".thumb"));
      if (!picture) continue;
      std::u16string stem = plat::utf8ToUtf16(name.substr(0, dot));
      if (indexOfName(stem) >= 0) continue;
      std::string p = plat::joinPath(folder, std::string(name));
      if (plat::isRegularFile(p)) doomed.push_back(std::move(p));
    }
    ::closedir(d);
    // Deleted only after the folder is closed, so its entries do not change while they are being
    // read.
    for (const std::string& p : doomed) deleteFile(p);
  };
  sweep(ProfileFiles::folderOf(ProfileFile::Picture), true);
  sweep(ProfileFiles::folderOf(ProfileFile::Polaroid), false);
}

int32_t SingerStore::load(std::u16string_view path, const SingerImportProgress* progress) {
  std::lock_guard lk(m_);
  // One time for the whole load, so singers whose dates are replaced all get the same value.
  const uint32_t t = static_cast<uint32_t>(now());
  // Must come before the clear, while the records with unsaved deletions still exist.
  flushChangedSongs();
  singers_.clear();
  const bool given = !path.empty();
  std::string file = given ? plat::utf16ToUtf8(path) : singersFilePath();
  auto bytes = plat::readFile(file, SingerFile::kMaxFileBytes);
  // Only a read of the store's own file settles whether it may be written; an import from a given
  // path must not lift the block.
  if (!given) singersUnreadable_ = false;
  if (!bytes) {
    int err = errno;
    if (given) {
      ErrorMessageBox(u"Can't open %ls\n\n%s (Error: 0x%08X)", plat::utf8ToUtf16(file),
                      std::string(std::strerror(err)), static_cast<uint32_t>(err));
    } else if (err != ENOENT) {
      // Only a singers file that is not there means "no singers": one that cannot be read is
      // kept, and nothing is saved over it.
      singersUnreadable_ = true;
      StoreFailure(u"The singers file %ls cannot be read\n\n%s (Error %d)\n\nNo change to the "
                   u"singers is saved over it.",
                   plat::utf8ToUtf16(file), std::string(std::strerror(err)), err);
    }
    return 0;
  }
  std::span<const uint8_t> data(*bytes);
  SingerFile::Parsed parsed = SingerFile::parse(data, t);
  bool sound = parsed.status == SingerFile::Status::Ok;
  if (parsed.status == SingerFile::Status::Old) {
    SingerFile::OldParsed old = SingerFile::parseOld(data);
    const char* which = nullptr;
    switch (old.status) {
      case SingerFile::OldStatus::Corrupt1: which = "1"; break;
      case SingerFile::OldStatus::Corrupt2: which = "2"; break;
      case SingerFile::OldStatus::Corrupt3: which = "3"; break;
      default: break;
    }
    if (which) {
      ErrorMessageBox(u"Your Old Singer's List seems to be corrupted and cannot be loaded\n\n(Error %hs)",
                      which);
      return 0;  // nothing is loaded, and no picture is an orphan of a store that failed
    }
    if (old.status == SingerFile::OldStatus::Truncated) {
      sound = false;
      // The conversion is saved over the singers file, which may be this very file.
      std::string copy = keepDamagedCopy(file);
      ReportError("The old singers file %s ends early: %zu singers could be read%s%s",
                  file.c_str(), old.singers.size(), copy.empty() ? "" : "; it was kept as ",
                  copy.c_str());
    } else {
      sound = true;
    }
    convertOld(old, t, progress);
    // A converted list goes to the store's own file at once, with its songs, even when it was read
    // from a given path.
    saveLocked(singersFilePath(), true);
  } else if (parsed.status == SingerFile::Status::Foreign) {
    return 0;
  } else {
    if (parsed.status == SingerFile::Status::Damaged) {
      std::string copy = keepDamagedCopy(file);
      ReportError("The singers file %s is damaged: %zu of its %u singers could be read%s%s",
                  file.c_str(), parsed.singers.size(), parsed.declared,
                  copy.empty() ? "" : "; it was kept as ", copy.c_str());
    }
    std::vector<std::u16string> names;
    for (size_t i = 0; i < parsed.singers.size(); ++i) {
      SingerRecord& s = parsed.singers[i];
      std::u16string name = s.name;
      // Compared with the singers before it, so the first of two equal names keeps it and the
      // later one is changed.
      bool clash = std::any_of(names.begin(), names.end(),
                               [&](const std::u16string& o) { return iequal(o, name); });
      if (parsed.nameCut[i] || clash || validateName(name, nullptr, true) != 0) {
        // A name this store never writes: it names no file until it is repaired.
        name = s.name;
        if (validateName(name, &names, false) == -1) {
          char buf[24];
          // Stands in for a name beyond repair, numbered by its place in the file: the first
          // singer becomes "01 Invalid Name". If that is taken, the check below adds a digit,
          // giving "01 Invalid Name0".
          std::snprintf(buf, sizeof buf, "%02d Invalid Name", static_cast<int>(i + 1));
          name = plat::utf8ToUtf16(buf);
          validateName(name, &names, false);
        }
        // The singer's picture may still carry the old name and would look like an orphan, so this
        // load must not sweep.
        sound = false;
        s.name = name;
      }
      names.push_back(s.name);
      singers_.push_back(std::move(s));
    }
    checkPictureFlags();
  }
  sortLocked();
  // After a damaged or foreign read the store does not know every singer: no file is an orphan.
  if (sound) removeOrphanPictures();
  if (progress) {
    // What came in, whichever version wrote the file: an import reports these.
    int32_t songs = 0;
    for (const SingerRecord& s : singers_) songs += s.raw.songCount;
    if (progress->singers) ast(*progress->singers, static_cast<int32_t>(singers_.size()));
    if (progress->songs) ast(*progress->songs, songs);
    if (progress->percent) ast(*progress->percent, 100);
  }
  return static_cast<int32_t>(singers_.size());
}

void SingerStore::convertOld(const SingerFile::OldParsed& old, uint32_t t,
                             const SingerImportProgress* progress) {
  // Call with the lock held and singers_ empty. It only fills memory; load saves the result
  // afterwards.
  size_t songsDone = 0;
  int invalidNumber = 0;
  std::vector<std::u16string> names;
  auto publish = [&](size_t singer) {
    if (!progress) return;
    if (progress->singers) ast(*progress->singers, static_cast<int32_t>(singer));
    if (progress->songs) ast(*progress->songs, static_cast<int32_t>(songsDone));
    // An old file without songs has a total of 0, and the test avoids dividing by it. With 50 of
    // 200 songs done the percentage is 25.
    if (progress->percent && old.totalSongs > 0)
      ast(*progress->percent, static_cast<int32_t>(songsDone * 100 / old.totalSongs));
  };
  for (size_t i = 0; i < old.singers.size(); ++i) {
    const SingerFile::OldSinger& o = old.singers[i];
    publish(i);
    SingerRecord s;
    s.raw.created = plausibleTime(o.created, t);
    // With zel8Marker set the stored update time is not used and the time of this load takes its
    // place.
    s.raw.lastUpdate = plausibleTime(o.zel8Marker ? t : o.lastUpdate, t);
    std::u16string name = plat::utf8ToUtf16(o.name);
    int32_t r = validateName(name, &names, false);
    std::u16string explanation;
    // Covers repaired names as well as refused ones: the singer is no longer called what the user
    // typed, so the old name is kept in the notes.
    if (r < 0) {
      std::u16string oldName = plat::utf8ToUtf16(o.name);
      explanation = u"Singer Name from Zel8 was \"" + oldName +
                    u"\"\nName Must be 2 to 25 Characters\n\n";
      if (r == -1) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02d Invalid Name", ++invalidNumber);
        name = plat::utf8ToUtf16(buf);
        validateName(name, &names, false);
      }
      // A name that lost a leading dot, space or underscore becomes a pinned singer.
      if (r == -3) s.raw.pinned = 1;
      // Pictures follow the new name. No songs file is moved, because the songs come from the old
      // singers file and are written by the save that follows.
      for (ProfileFile f : {ProfileFile::Picture, ProfileFile::Thumbnail, ProfileFile::Polaroid})
        ProfileFiles::moveLegacy(f, o.name, name);
    }
    s.name = name;
    names.push_back(name);
    std::u16string notes = explanation + plat::utf8ToUtf16(o.notes);
    // The explanation stands first, so when the text is too long it is the end of the old notes
    // that is cut.
    if (!notes.empty()) s.notes = notes.substr(0, kMaxNotesChars);
    s.songs.emplace();
    for (const SingerFile::OldSong& os : o.songs) {
      SingerSong song;
      song.path = plat::utf8ToUtf16(os.path);
      NormalizePathSeparators(song.path);
      song.displayName = FormatSongDisplayName(song.path, false);
      song.raw.key = os.key;
      int64_t length = os.length;
      if (isSongPath(song.path) && plat::fileExists(plat::utf16ToUtf8(song.path))) {
        if (length <= 0) length = zelGetSongLen(song.path.c_str(), 0);
        // whatIsIt can change the path it is given, so it works on a copy and the song keeps its
        // own.
        std::u16string p = song.path;
        song.raw.type = static_cast<uint16_t>(whatIsIt(p));
        song.raw.missing = 0;
      } else {
        song.raw.missing = 1;
        song.raw.type = typeFromExtension(song.path);
      }
      // An unknown length becomes -1 and not 0, because getSong reports a 0 as a state of its own.
      // loadSongsLocked measures it once a missing file is back.
      if (length <= 0) length = -1;
      song.raw.length = clampLength(length);
      song.raw.dateAdded = s.raw.created;
      song.raw.lastPerformed = kNeverPerformed;
      song.raw.timesPerformed = 0;
      s.songs->push_back(std::move(song));
      ++songsDone;
      publish(i);
    }
    s.raw.songCount = static_cast<uint16_t>(s.songs->size());
    // The loop above has already built the names and checked the files, so a later full load has
    // nothing to repeat.
    s.namesBuilt = true;
    s.marker = kSingerMarker;
    makePolaroid(s.name, true);
    s.raw.hasPicture = ProfileFiles::existing(ProfileFile::Picture, s.name) ? 1 : 0;
    singers_.push_back(std::move(s));
  }
  publish(old.singers.size());
}

// --- path repair ---

std::vector<std::u16string> SingerStore::singerNames() const {
  // Copies the names so that the caller can go through the singers without holding the lock; a
  // name still finds its singer after the indexes have shifted.
  std::lock_guard lk(m_);
  std::vector<std::u16string> out;
  for (const SingerRecord& s : singers_) out.push_back(s.name);
  return out;
}

std::optional<std::vector<SingerStore::SongCheck>> SingerStore::beginRepair(std::u16string_view name) {
  std::lock_guard lk(m_);
  int32_t i = indexOfName(name);
  if (i < 0) return std::nullopt;
  // Unsaved deletions are written first, since the loop below drops every list from memory.
  flushChangedSongs();
  for (SingerRecord& s : singers_) {
    s.songs.reset();
    s.namesBuilt = false;
  }
  // A full load from disk, so the missing flags handed out reflect which files exist now.
  loadSongsLocked(i, false);
  std::vector<SongCheck> out;
  const SingerRecord& s = singers_[static_cast<size_t>(i)];
  // An empty result means the singer has no list to check; no value at all means there is no such
  // singer.
  if (!s.songs) return out;
  for (const SingerSong& song : *s.songs)
    out.push_back(SongCheck{song.path, song.raw.missing != 0, song.raw.length});
  return out;
}

void SingerStore::applyRepair(std::u16string_view name, const std::vector<Repair>& repairs) {
  if (repairs.empty()) return;
  std::lock_guard lk(m_);
  // The lock was free between beginRepair and this call, so the singer is looked up again by name
  // and each song by its old path. What has gone in the meantime is skipped.
  int32_t i = indexOfName(name);
  if (i < 0 || !ensureSongs(i)) return;
  SingerRecord& s = singers_[static_cast<size_t>(i)];
  bool changed = false;
  for (const Repair& r : repairs) {
    auto it = std::find_if(s.songs->begin(), s.songs->end(),
                           [&](const SingerSong& so) { return so.path == r.oldPath; });
    if (it == s.songs->end()) continue;
    // An empty new path means the song is to be dropped. Otherwise only what depends on the file
    // is replaced, and the key, dates and play count stay.
    if (r.newPath.empty()) {
      s.songs->erase(it);
    } else {
      it->path = r.newPath;
      it->raw.type = static_cast<uint16_t>(r.type);
      it->raw.length = clampLength(r.length);
      it->raw.missing = 0;
      it->displayName = FormatSongDisplayName(r.newPath, false);
    }
    changed = true;
  }
  s.raw.songCount = static_cast<uint16_t>(s.songs->size());
  // If the repairs removed the last song, this removes the songs file too.
  if (changed) saveSongsLocked(i);
}

}  // namespace zel
