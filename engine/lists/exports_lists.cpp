// Queue store, list files, singers store, singer files, path repair and singer pictures exports.
#include <algorithm>
#include <ctime>

#include "engine/lists/playlistinfo.h"
#include "engine/lists/queuestore.h"
#include "engine/singers/displayname.h"
#include "engine/singers/fixpaths.h"
#include "engine/singers/singerpictures.h"
#include "engine/singers/singerstore.h"
#include "engine/zel_lists.h"
#include "platform/core/text.h"
#include "platform/gfx/surface.h"

using zel::QueueStore;
using zel::SingerPictures;
using zel::SingerStore;

namespace {

// The longest path, in UTF-16 units, that path() lets u16view take from a caller's pointer; queue
// entries, playlists, singer files and pictures passed through path() share this limit.
constexpr size_t kMaxPathUnits = 4096;
constexpr size_t kMaxTextUnits = 1 << 16;

// The result is a view into the caller's own buffer, not a copy, so a store must copy what it
// means to keep before the export returns. Callers narrow max where a field is short: 64 for a
// uid, 256 for a singer's name. A message keeps the default of 65536.
std::u16string_view text(const char16_t* p, size_t max = kMaxTextUnits) {
  return plat::u16view(p, max);
}
std::u16string_view path(const char16_t* p) { return plat::u16view(p, kMaxPathUnits); }

// A null dst is skipped, so a caller can pass null for a text it does not want. cap is the size of
// the whole field: s is cut to cap - 1 units first, which leaves one for the terminator. cap must
// be at least 1, since 0 - 1 would wrap to a huge size_t.
void out(char16_t* dst, size_t cap, std::u16string_view s) {
  if (dst) plat::copyToField(dst, cap, zel::cutUtf16(s, cap - 1));
}

QueueStore& queue() { return QueueStore::global(); }
SingerStore& singers() { return SingerStore::global(); }

// Keeps C++ exceptions from reaching the caller of an export: whatever f throws, onError comes
// back instead. The value differs from export to export (-1, 0, once -2), so it has to be looked
// up at each call. Nothing is rolled back: outputs that f wrote before the throw stay written.
template <class F>
int32_t guarded(int32_t onError, F&& f) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}

}  // namespace

// --- queue store ---

ZEL_API int32_t queAddSong(int32_t list, const char16_t* p, const char16_t* singer,
                           const char16_t* message, int32_t key, int32_t timeAdded,
                           int32_t position, const char16_t* requestUid, const char16_t* note) {
  if (!p) return -1;
  return guarded(-1, [&] {
    // Only a uid on the requests list makes a guest. The same uid on another list is still passed
    // on but leaves guest false, and so does a request with an empty uid.
    std::u16string_view uid = text(requestUid, 64);
    // A request that came from a guest carries its uid; its path was chosen remotely.
    bool guest = list == QueueStore::kRequests && !uid.empty();
    // The cast keeps the 32 bits of timeAdded: a time above 2147483647, which a caller can only
    // pass as a negative number, becomes the large unsigned value again (-1 gives 4294967295).
    // queGetSong casts the other way when it hands a time out.
    return queue().addSong(list, path(p), text(singer, 256), text(message), key,
                           static_cast<uint32_t>(timeAdded), position, uid, text(note, 256),
                           guest);
  });
}

ZEL_API int32_t queEditSong(int32_t list, int32_t index, const char16_t* title,
                            const char16_t* singer, const char16_t* message, int32_t key,
                            int32_t refresh) {
  return guarded(-1, [&] {
    // Keep is the starting point, so a null or empty message leaves the stored one as it is.
    // Clearing a message therefore takes the delete marker, not an empty text.
    QueueStore::MessageEdit edit = QueueStore::MessageEdit::Keep;
    std::u16string_view m;
    // The marker is recognised by its address, not by its content, so a caller has to pass the
    // constant itself. This test must stay ahead of the one that reads message[0]; that way the
    // marker is never dereferenced.
    if (message == ZEL_QUE_DELETE_MESSAGE) {
      edit = QueueStore::MessageEdit::Delete;
    } else if (message && message[0]) {
      edit = QueueStore::MessageEdit::Replace;
      m = text(message);
    }
    return queue().editSong(list, index, text(title, 1024), text(singer, 256), edit, m, key,
                            refresh);
  });
}

ZEL_API int32_t queDeleteSong(int32_t list, int32_t index) {
  return guarded(-1, [&] { return queue().deleteSong(list, index); });
}

ZEL_API int32_t queDeleteAll(int32_t list) {
  return guarded(-1, [&] { return queue().deleteAll(list); });
}

// The result is 0 whether or not freeList threw, so a caller learns nothing from it.
ZEL_API int32_t queFree(int32_t list) {
  return guarded(0, [&] {
    queue().freeList(list);
    return 0;
  });
}

ZEL_API int32_t queGetCount(int32_t list) { return queue().count(list); }

// Each output pointer may be null and is then skipped. An index without an entry gives -1 and
// leaves all the outputs untouched.
ZEL_API int32_t queGetSong(int32_t list, int32_t index, char16_t* p, char16_t* title,
                           char16_t* singer, char16_t* message, int32_t* length, int16_t* key,
                           int16_t* type, int32_t* timeAdded, char16_t* uid, char16_t* note) {
  return guarded(-1, [&] {
    // The entry still belongs to the store; its values are copied out here, and the pointer must
    // not be kept past a change to the list.
    const zel::QueueEntry* e = queue().entry(list, index);
    if (!e) return -1;
    out(p, kZelQueuePathUnits, e->path);
    out(title, kZelQueuePathUnits, e->title);
    out(singer, kZelQueueSingerUnits, e->singer);
    // An entry without a message is written as an empty text, so the caller's buffer does not keep
    // an older one. The conditional yields a temporary string, which lives until out() has copied
    // it.
    if (message) out(message, kZelQueueMessageUnits, e->message ? *e->message : u"");
    if (length) *length = e->raw.length;
    if (key) *key = e->raw.key;
    if (type) *type = e->raw.fileType;
    if (timeAdded) *timeAdded = static_cast<int32_t>(e->raw.addedLow);
    // An entry without a uid leaves the caller's buffer as it was, unlike a missing message, so a
    // caller that reuses the buffer has to clear it first. The stored uid is UTF-8 bytes in a
    // fixed field and is converted on the way out.
    if (uid && e->raw.uid[0])
      out(uid, kZelQueueUidUnits,
          plat::utf8ToUtf16(plat::fieldView(e->raw.uid, zel::kQueueUidBytes)));
    out(note, kZelQueueNoteUnits, e->note);
    return 0;
  });
}

ZEL_API int32_t queGetFType(int32_t list, int32_t index) {
  const zel::QueueEntry* e = queue().entry(list, index);
  return e ? e->raw.fileType : -1;
}

// A missing entry gives 0, the same as an entry with no flags set. Where the difference matters,
// queGetFType helps: it gives -1 when there is no entry.
ZEL_API int32_t queGetFlags(int32_t list, int32_t index) {
  const zel::QueueEntry* e = queue().entry(list, index);
  return e ? e->raw.flags : 0;
}

ZEL_API int32_t queSetFlags(int32_t list, int32_t index, int32_t flags) {
  return queue().setFlags(list, index, flags);
}

ZEL_API int32_t queGetTrigger(int32_t list, int32_t index) {
  const zel::QueueEntry* e = queue().entry(list, index);
  return e ? e->raw.trigger : -1;
}

ZEL_API int32_t queSetTrigger(int32_t list, int32_t index, int32_t value) {
  return queue().setTrigger(list, index, value);
}

ZEL_API int32_t queIsFile(int32_t list, int32_t index) { return queue().isFile(list, index); }

ZEL_API int32_t queIsMessage(int32_t list, int32_t index) { return queue().isMessage(list, index); }

// An exception comes back as -2 here, so a test for -1 alone would miss it.
ZEL_API int32_t queIsSingerSaved(int32_t list, int32_t index) {
  return guarded(-2, [&] { return queue().isSingerSaved(list, index); });
}

ZEL_API int32_t queFirstPlayable(int32_t list) {
  return guarded(-1, [&] { return queue().firstPlayable(list); });
}

// backwards and wrap are switches: every non-zero value counts as true.
ZEL_API int32_t queGetPlayable(int32_t list, int32_t index, int32_t backwards, int32_t wrap) {
  return guarded(-1, [&] { return queue().getPlayable(list, index, backwards != 0, wrap != 0); });
}

ZEL_API int32_t queMoveSong(int32_t list, int32_t from, int32_t to) {
  return guarded(0, [&] { return queue().moveSong(list, from, to); });
}

ZEL_API int32_t queMoveMultiple(int32_t list, int32_t first, int32_t last, int32_t target) {
  return guarded(0, [&] { return queue().moveMultiple(list, first, last, target); });
}

ZEL_API int32_t queQ2Q(int32_t fromList, int32_t index, int32_t toList, int32_t position,
                       int32_t deleteSource) {
  return guarded(-1, [&] {
    return queue().copyBetween(fromList, index, toList, position, deleteSource != 0);
  });
}

ZEL_API int32_t queRemoveBad(int32_t list) {
  return guarded(-1, [&] { return queue().removeBad(list); });
}

ZEL_API int32_t queResetPlayCount(int32_t list) {
  return guarded(-1, [&] { return queue().resetPlayCount(list); });
}

ZEL_API int32_t queCleanTitle(int32_t index) {
  return guarded(-1, [&] { return queue().cleanTitle(index); });
}

ZEL_API int32_t queSongByFilename(int32_t list, const char16_t* p) {
  if (!p) return -1;
  return queue().songByFilename(list, path(p));
}

ZEL_API int32_t queSortPlaylist(int32_t mode) {
  return guarded(0, [&] { return queue().sortPlaylist(mode); });
}

ZEL_API int32_t queSortRequests(void) {
  return guarded(0, [&] { return queue().sortRequests(); });
}

ZEL_API int32_t queSetShuffle(int32_t on) {
  return guarded(0, [&] { return queue().setShuffle(on != 0); });
}

ZEL_API int32_t queSetStart(int32_t index) { return queue().setStart(index); }

ZEL_API int32_t zelGetPlayingIndex(void) { return queue().playingIndex(); }

ZEL_API int32_t zelSetPlayingIndex(int32_t index) {
  return guarded(0, [&] { return queue().setPlayingIndex(index); });
}

ZEL_API int32_t queShowPlaylistInfo(int32_t index, ZelDC target, int32_t width, int32_t height,
                                    const char* t) {
  return guarded(0, [&] {
    // Unlike the titles and paths above, t is UTF-8 and at most 4096 bytes of it are viewed. Null
    // becomes an empty line, so show() gets a valid string either way.
    std::u16string line = t ? plat::utf8ToUtf16(plat::fieldView(t, 4096)) : std::u16string();
    return zel::PlaylistInfo::show(index, target, width, height, line);
  });
}

// --- list files ---

ZEL_API int32_t queSave(int32_t list) {
  return guarded(-1, [&] { return queue().save(list); });
}

ZEL_API int32_t queLoad(int32_t list) {
  return guarded(-1, [&] { return queue().load(list); });
}

ZEL_API int32_t queLoadM3U(const char16_t* m3u, int32_t position) {
  if (!m3u) return -1;
  return guarded(-1, [&] { return queue().loadM3U(path(m3u), position); });
}

ZEL_API int32_t queCountM3U(const char16_t* m3u) {
  if (!m3u) return -1;
  return guarded(-1, [&] { return zel::QueueStore::countM3U(path(m3u)); });
}

ZEL_API int32_t queSaveToM3U(int32_t list, const char16_t* m3u) {
  if (!m3u) return -1;
  return guarded(-1, [&] { return queue().saveToM3U(list, path(m3u)); });
}

// --- singers store ---

ZEL_API int32_t sngValidateSingerName(char16_t* name, int32_t count, int32_t strict) {
  // name is input and output at once. With strict at 0, a result other than 0 and -1 means that
  // the changed n is written back over the caller's text; with strict set the text is left alone.
  // The buffer's size is not passed in, and n.size() + 1 stands in for it, so a caller must
  // provide room for the longest repair: 25 units and the terminator, 26 in all.
  if (!name) return -1;
  return guarded(-1, [&] {
    std::u16string n(text(name, 256));
    int32_t r = singers().validateNameAgainst(n, count, strict != 0);
    // A repair cuts the name to 24 characters and appends at most one digit: 25 units.
    if (strict == 0 && r != 0 && r != -1) plat::copyToField(name, n.size() + 1, n);
    return r;
  });
}

ZEL_API int32_t sngAddSinger(const char16_t* name) {
  if (!name) return -1;
  return guarded(-1, [&] { return singers().addSinger(text(name, 256)); });
}

ZEL_API int32_t sngEditSinger(int32_t singer, const char16_t* newName) {
  if (!newName) return -1;
  return guarded(-1, [&] { return singers().editSinger(singer, text(newName, 256)); });
}

ZEL_API int32_t sngDeleteSinger(int32_t singer) {
  return guarded(-1, [&] { return singers().deleteSinger(singer); });
}

ZEL_API int32_t sngCombineSingers(int32_t target, int32_t source) {
  return guarded(-1, [&] { return singers().combineSingers(target, source); });
}

ZEL_API int32_t sngGetSingerCount(void) { return singers().singerCount(); }

// The last parameter is unnamed and ignored. name is written only when the result is 0 or more,
// while pinned goes straight to the store, which sees it even when the call fails.
ZEL_API int32_t sngGetSinger(int32_t singer, char16_t* name, int32_t* pinned, int32_t) {
  return guarded(-1, [&] {
    std::u16string n;
    int32_t r = singers().getSinger(singer, &n, pinned);
    if (r >= 0) out(name, kZelSingerNameUnits, n);
    return r;
  });
}

ZEL_API int32_t sngGetSingerID(const char16_t* name) {
  if (!name) return -1;
  return guarded(-1, [&] { return singers().singerId(text(name, 256)); });
}

ZEL_API int32_t sngGetSingerDate(int32_t singer) { return singers().singerDate(singer); }

ZEL_API int32_t sngGetLastUpdate(int32_t singer) { return singers().lastUpdate(singer); }

ZEL_API int32_t sngGetNotes(int32_t singer, char16_t* notes) {
  return guarded(-1, [&] {
    std::u16string n;
    int32_t r = singers().getNotes(singer, &n);
    // Notes are written only for a result above 0. On 0 or a failure the caller's buffer keeps its
    // old content, so it must not be shown without checking the result.
    if (r > 0) out(notes, kZelSingerNotesUnits, n);
    return r;
  });
}

ZEL_API int32_t sngSetNotes(int32_t singer, const char16_t* notes) {
  return guarded(-1, [&] {
    // One unit more than the limit is viewed on purpose: a text that is too long still arrives
    // longer than kMaxNotesChars, so setNotes can tell it from one that just fits. A plain cut at
    // the limit would hide the difference.
    std::u16string n(text(notes, SingerStore::kMaxNotesChars + 1));
    // Null notes reach the store as a null pointer, which keeps them distinct from an empty text.
    return singers().setNotes(singer, notes ? &n : nullptr);
  });
}

ZEL_API int32_t sngPinSinger(int32_t singer, int32_t on) {
  return guarded(-1, [&] { return singers().pinSinger(singer, on != 0); });
}

ZEL_API int32_t sngSortSingers(void) {
  return guarded(0, [&] { return singers().sortSingers(); });
}

ZEL_API int32_t sngGetSongCount(int32_t singer) { return singers().songCount(singer); }

ZEL_API int32_t sngAddSong(int32_t singer, int32_t position, const char16_t* p, int32_t key) {
  if (!p) return -1;
  return guarded(-1, [&] {
    const int32_t r = singers().addSong(singer, position, path(p), key);
    // kAlreadySaved is tested first so that it keeps an answer of its own, -2. std::max then folds
    // the other negative results into -1: -7 becomes -1, while 3 stays 3.
    return r == SingerStore::kAlreadySaved ? -2 : std::max(r, -1);
  });
}

ZEL_API int32_t sngDeleteSong(int32_t singer, int32_t song, int32_t keepGoing) {
  return guarded(-1, [&] { return singers().deleteSong(singer, song, keepGoing != 0); });
}

ZEL_API int32_t sngGetSong(int32_t singer, int32_t song, char16_t* p, char16_t* displayName,
                           int32_t* type, int16_t* key) {
  return guarded(-1, [&] {
    SingerStore::SongOut o;
    // The store is told whether a display name is wanted at all. On a negative result the function
    // returns before any output is written.
    int32_t r = singers().getSong(singer, song, &o, displayName != nullptr);
    if (r < 0) return r;
    out(p, kZelSongTextUnits, o.path);
    out(displayName, kZelSongTextUnits, o.displayName);
    if (type) *type = o.type;
    if (key) *key = o.key;
    return r;
  });
}

ZEL_API int32_t sngGetSongType(int32_t singer, int32_t song) {
  return guarded(0, [&] { return singers().songType(singer, song); });
}

ZEL_API int32_t sngGetSingerKey(int32_t singer, int32_t song) {
  return guarded(0, [&] { return singers().singerKey(singer, song); });
}

ZEL_API int32_t sngSetSingerKey(int32_t singer, int32_t song, int32_t key) {
  return guarded(-1, [&] { return singers().setSingerKey(singer, song, key); });
}

ZEL_API int32_t sngGetLastPerformed(int32_t singer, int32_t song, char16_t* dateAdded,
                                    char16_t* lastPerformed, int32_t* timesPerformed) {
  return guarded(-1, [&] {
    std::u16string a, l;
    auto length = singers().lastPerformed(singer, song, &a, &l, timesPerformed);
    // The test is for a missing length, not for a length of 0: a present 0 is returned as a valid
    // answer. When it is missing, both date buffers stay untouched.
    if (!length) return -1;
    out(dateAdded, kZelDateTextUnits, a);
    out(lastPerformed, kZelDateTextUnits, l);
    return *length;
  });
}

ZEL_API int32_t sngIsSongSaved(int32_t singer, const char16_t* p) {
  // A null path answers -1, but an exception inside the lookup answers 0.
  if (!p) return -1;
  return guarded(0, [&] { return singers().isSongSaved(singer, path(p)); });
}

ZEL_API int32_t sngMoveMultiple(int32_t singer, int32_t first, int32_t last, int32_t target) {
  return guarded(0, [&] { return singers().moveMultiple(singer, first, last, target); });
}

ZEL_API int32_t sngSortSongs(int32_t singer, int32_t key, int32_t descending) {
  return guarded(-1, [&] { return singers().sortSongs(singer, key, descending != 0); });
}

ZEL_API int32_t sngUpdateSingerSong(const char16_t* name, const char16_t* p, int32_t key,
                                    int32_t markPerformed) {
  return guarded(0, [&] {
    return singers().updateSingerSong(text(name, 256), path(p), key, markPerformed != 0);
  });
}

ZEL_API int32_t sngExport(int32_t singer, int32_t fullPaths, const char* file) {
  // The file name is narrow text here, not UTF-16. Null and empty names are refused before the
  // store is asked to write anything.
  if (!file || !file[0]) return -1;
  return guarded(-1, [&] {
    return singers().exportSongs(singer, fullPaths != 0, std::string(plat::fieldView(file, 4096)));
  });
}

// --- singer files ---

ZEL_API int32_t sngLoad(const char16_t* p) {
  // An exception gives 0 here but -1 in sngSave, so the two results cannot be tested in the same
  // way.
  return guarded(0, [&] { return singers().load(path(p)); });
}

ZEL_API int32_t sngSave(const char16_t* p, int32_t withSongs) {
  return guarded(-1, [&] { return singers().save(path(p), withSongs != 0); });
}

ZEL_API int32_t sngLoadSingerSongs(int32_t singer, int32_t quick) {
  return guarded(0, [&] { return singers().loadSingerSongs(singer, quick != 0); });
}

// --- path repair ---

ZEL_API int32_t sngFixPaths(FixPathsRequest* request) {
  return guarded(-1, [&] { return zel::FixPaths::global().start(request); });
}

// Start and cancel work on the same global FixPaths object, which is why no handle is passed
// between them.
ZEL_API int32_t sngFixPathsCancel(void) {
  return guarded(0, [&] { return zel::FixPaths::global().cancel(); });
}

// --- pictures ---

ZEL_API int32_t zelCreateProfilePic(int32_t singer, const char16_t* image) {
  // Without an image the answer depends on singer alone: singer -1 gives 0, singer 5 gives -1.
  // Neither reaches createProfilePic.
  if (!image) return singer < 0 ? 0 : -1;
  return guarded(-1, [&] { return SingerPictures::createProfilePic(singer, path(image)); });
}

ZEL_API int32_t sngIsSingerPic(int32_t singer, int32_t check) {
  return guarded(-1, [&] { return SingerPictures::isSingerPic(singer, check != 0); });
}

ZEL_API int32_t sngGetSingerPic(const char16_t* name, char16_t* p) {
  if (!name) return -1;
  return guarded(-1, [&] {
    std::string file;
    if (SingerPictures::getSingerPic(text(name, 256), &file) != 0) return -1;
    std::u16string w = plat::utf8ToUtf16(file);
    // A path cut to fit would name another file, so one that is too long is refused whole. The
    // limit includes the terminator, hence >= and not >.
    if (w.size() >= static_cast<size_t>(kZelPicturePathUnits)) return -1;
    out(p, kZelPicturePathUnits, w);
    return 0;
  });
}

ZEL_API int32_t sngLoadPic(int32_t singer, ZelDC target, char16_t* p) {
  return guarded(-1, [&] {
    // p is read before it is written: its text goes to loadPic as the starting value of file. With
    // p null, loadPic gets a null pointer instead of an empty string.
    std::string file = p ? plat::utf16ToUtf8(plat::u16view(p, kZelPicturePathUnits)) : "";
    int32_t r = SingerPictures::loadPic(singer, target, p ? &file : nullptr);
    // file is copied back only after a success without a drawing target. When a target is given, p
    // is purely input and stays unchanged.
    if (r == 0 && p && !target && !file.empty()) {
      std::u16string w = plat::utf8ToUtf16(file);
      if (w.size() < static_cast<size_t>(kZelPicturePathUnits)) out(p, kZelPicturePathUnits, w);
    }
    return r;
  });
}

ZEL_API int32_t sngClearSingerPic(int32_t singer) {
  return guarded(-1, [&] { return SingerPictures::clearSingerPic(singer); });
}

ZEL_API int32_t zelGetPic(ZelDC target, const char16_t* image) {
  return guarded(0, [&] { return SingerPictures::drawPicture(target, path(image)); });
}

ZEL_API int32_t zelSavePic(ZelDC target, const char16_t* p, int32_t width, int32_t height,
                           int32_t brightness, int32_t stretch) {
  if (!p) return -1;
  return guarded(-1, [&] {
    return SingerPictures::savePicture(target, path(p), width, height, brightness, stretch != 0);
  });
}

ZEL_API int32_t zelCopyPicFromBitmap(ZelDC target, ZelImage* bitmap, int32_t width,
                                     int32_t height) {
  return guarded(0, [&] { return SingerPictures::copyFromBitmap(target, bitmap, width, height); });
}

ZEL_API int32_t zelCleanUpWebTemp(void) {
  return guarded(0, [&] { return SingerPictures::cleanUpWebTemp(std::time(nullptr)); });
}

// p must have room for 260 bytes, as its size is not passed in. A folder of 259 bytes still fits
// with its terminator; one of 260 gives an empty text. The result is 0 in each case, so a caller
// has to look at the text.
ZEL_API int32_t zelGetDesktopFolder(char* p) {
  if (!p) return 0;
  return guarded(0, [&] {
    std::string d = SingerPictures::desktopFolder();
    // A folder that does not fit is not given in part.
    plat::copyToField(p, 260, d.size() < 260 ? std::string_view(d) : std::string_view());
    return 0;
  });
}

// Does nothing: the window is ignored and the result is a constant 0.
ZEL_API int32_t zelUndoProc(ZelWindow) { return 0; }
