/*
 * Loads songs into a fixed table and hands out their bytes until the owning line frees them.
 * loadSongFile gathers everything in a local Loading without the table's lock: it reads the files,
 * cuts the leading tag blocks off the audio, checks for an MPEG frame and parses the tags. Only
 * then does it lock the table and move the result into a free slot, which a non-empty songPath
 * marks as taken. Pointers are looked up under the lock but used after it, so callers must be done
 * with them before the slot is freed.
 */
#include "engine/songfile/songfiles.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/errorreport.h"
#include "engine/picture/imageload.h"
#include "engine/songfile/bytesource.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/mp3length.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/zipreader.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMinSongPath = 5;
constexpr size_t kId3v1Size = 128;
constexpr size_t kShrinkAbove = 1u << 20;

struct SlotTable {
  std::mutex lock;  // claims, frees and lookups; loading itself runs outside it
  // A fixed array keeps each slot at one address, which lets songFileSlot return a pointer into
  // it.
  std::array<SongFileSlot, kSongFileSlots> slots;
};

SlotTable& slotTable() {
  static SlotTable t;
  return t;
}

bool validSlot(int32_t n) { return n >= 1 && n < kSongFileSlots; }

// Only the beginning is compared, so ".MP3" and ".zipx" both pass, while saveSongFile wants the
// exact extension.
bool startsNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && plat::iequalsAscii(s.substr(0, prefix.size()), prefix);
}

// A whole file read through the shared table; false (and closed again) when it cannot be read.
bool readWhole(std::u16string_view path, int* fd, std::vector<uint8_t>* out) {
  int mode = 0;
  if (!openSharedFile(path, fd, &mode)) return false;
  FdSource src(*fd);
  // The size is checked before the buffer is made, so an empty file or one above 1 GiB costs no
  // allocation.
  bool ok = src.valid() && src.size() > 0 && src.size() <= kMaxSongFileBytes;
  if (ok) {
    out->resize(size_t(src.size()));
    ok = src.readExact(0, out->data(), out->size());
  }
  if (!ok) {
    out->clear();
    closeSharedFile(path, fd);
  }
  return ok;
}

// What a load gathers before it takes a slot; releases what it holds unless handed over.
struct Loading {
  std::u16string songPath, audioName, cdgName;
  int audioFd = -1, cdgFd = -1;
  std::vector<uint8_t> audio, cdg, tagBlocks;
  uint32_t firstTagSize = 0;
  ~Loading() {
    closeSharedFile(cdgName, &cdgFd);
    closeSharedFile(songPath, &audioFd);
  }
};

// Frees what the tags hold by raw pointer, then resets the slot. Its files must be closed first,
// because the reset forgets their descriptors and names.
void clearSlot(SongFileSlot& s) {
  if (s.tags && s.tags->coverBitmap) FreeImage(s.tags->coverBitmap);
  if (s.tags && s.tags->newCoverData) std::free(s.tags->newCoverData);
  for (ZelImage* old : s.replacedCovers) FreeImage(old);
  s = SongFileSlot{};
}

}  // namespace

int32_t loadSongFile(std::u16string_view path, TagRecord* tagsOut, int32_t owner, std::string* why) {
  std::string reason;
  auto refuse = [&](std::string text) {
    if (why) *why = std::move(text);
    return 0;
  };
  if (why) why->clear();
  if (path.size() < kMinSongPath || path.size() > kMaxPathUnits) return refuse("the path is too short or too long");
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return refuse("the file name has no extension");
  std::u16string_view ext = path.substr(dot);
  bool archive = startsNoCase(ext, u".zip") || startsNoCase(ext, u".7z") || startsNoCase(ext, u".kz");
  if (!archive && !startsNoCase(ext, u".mp3")) return refuse("it is not an MP3 file or a karaoke archive");

  try {
    Loading L;
    // Set before a descriptor is taken: the destructor closes audioFd under this name, and
    // closeSharedFile does nothing for an empty path.
    L.songPath.assign(path);
    std::vector<std::u16string> damaged;
    if (archive) {
      ZipSongPair pair;
      if (!zipFindSongPair(path, &pair, true, true, 0)) return refuse(pair.why);
      L.audioFd = pair.fd;
      L.audio = std::move(pair.mp3Data);
      L.cdg = std::move(pair.cdgData);
      L.audioName = std::move(pair.mp3Name);
      L.cdgName = std::move(pair.cdgName);
      damaged = std::move(pair.damaged);
    } else {
      if (!readWhole(path, &L.audioFd, &L.audio)) return refuse("the file cannot be read (or it is empty)");
      L.audioName.assign(path);
      // A .cdg that is there but cannot be read leaves the song without graphics.
      if (auto cdg = findPartnerFile(path, 4, u".cdg")) {
        // The name is set only after a complete read, so an unreadable .cdg leaves cdgName empty
        // and the song looks like one without graphics.
        if (readWhole(*cdg, &L.cdgFd, &L.cdg)) L.cdgName = *cdg;
      }
    }

    // Leading tag blocks (often several stacked) are kept apart from the audio; behind one that
    // cannot fit, the audio begins at its first frames.
    size_t size = L.audio.size();
    Mp3Start start = findMp3Start(L.audio.data(), size);
    size_t off = start.audio;
    L.firstTagSize = start.firstTagSize;
    // With 3,000,000 bytes and off at 4,096, tagBlocks gets the first 4,096 and audio keeps
    // 2,995,904. With off at 0, or not below size, nothing is cut and the first tag size is zeroed
    // to match the empty tagBlocks.
    if (off > 0 && off < size) {
      L.tagBlocks.assign(L.audio.begin(), L.audio.begin() + ptrdiff_t(off));
      L.audio.erase(L.audio.begin(), L.audio.begin() + ptrdiff_t(off));
      if (off >= kShrinkAbove) L.audio.shrink_to_fit();
    } else {
      L.firstTagSize = 0;
    }

    // Looked for only after the cut, since erasing the front moves the audio bytes and would leave
    // an earlier pointer wrong.
    const uint8_t* tail = nullptr;
    if (L.audio.size() > kId3v1Size && std::memcmp(L.audio.data() + L.audio.size() - kId3v1Size, "TAG", 3) == 0)
      tail = L.audio.data() + L.audio.size() - kId3v1Size;

    // The same search the tag reader makes: what is indexed with a length also plays.
    if (findFirstMp3Frame(L.audio.data(), L.audio.size(), L.audio.size()).seconds == 0)
      return refuse("no MPEG audio was found at its start");

    auto tags = std::make_unique<TagRecord>();
    clearTagRecord(tags.get());
    Id3Picture cover;
    if (!L.tagBlocks.empty()) {
      ParseId3Tag(tags.get(), L.tagBlocks.data(), L.firstTagSize, false, &cover);
      // The last byte of an ID3v1 tail is its genre number; below kId3GenreCount and other than
      // 126, it replaces the number from the ID3v2 block.
      if (tail && tail[127] < kId3GenreCount && tail[127] != 126) tags->genreNumber = tail[127];
    } else if (tail) {
      unpackId3v1(tags.get(), tail);
    }

    int32_t n = 1;
    {
      SlotTable& t = slotTable();
      // Held from the search until the slot is filled, otherwise two loads could pick the same
      // free slot.
      std::lock_guard<std::mutex> lk(t.lock);
      while (n < kSongFileSlots && !t.slots[n].songPath.empty()) ++n;
      // The descriptors still belong to L here, so its destructor closes them on this refusal.
      if (n == kSongFileSlots) return refuse("too many songs are open");
      SongFileSlot& s = t.slots[n];
      s = SongFileSlot{};
      s.owner = owner;
      s.songPath = L.songPath;
      s.audioFd = L.audioFd;
      s.cdgFd = L.cdgFd;
      L.audioFd = L.cdgFd = -1;  // the slot holds the files now
      s.audioName = L.audioName;
      s.cdgName = L.cdgName;
      // Each size is taken before its vector is moved, as the moved-from vector no longer holds
      // the data.
      s.cdgSize = uint32_t(L.cdg.size());
      s.cdgData = std::move(L.cdg);
      s.audioSize = uint32_t(L.audio.size());
      s.audioData = std::move(L.audio);
      s.firstTagSize = L.firstTagSize;
      s.tagBlocksSize = uint32_t(L.tagBlocks.size());
      s.tagBlocks = std::move(L.tagBlocks);
      // Points into the slot's own buffer: for 2,995,904 audio bytes the tail starts at 2,995,776.
      // Resizing audioData later would leave it dangling.
      if (tail) s.id3v1Tail = s.audioData.data() + s.audioData.size() - kId3v1Size;
      s.cover = std::move(cover);
      s.tags = std::move(tags);
      s.damaged = damaged;
      // Copied while the lock is held; the copy shares coverBitmap with the slot and must not free
      // it.
      if (tagsOut) *tagsOut = *s.tags;
    }
    if (!damaged.empty()) {
      // A flipped byte in an old rip still plays; the host hears of it once per load.
      std::string names;
      for (const std::u16string& d : damaged) names += (names.empty() ? "" : ", ") + plat::utf16ToUtf8(d);
      ReportError("%s in %s is damaged (its checksum does not match): it plays as it is, but "
                  "its tags cannot be saved into this archive.",
                  names.c_str(), plat::utf16ToUtf8(path).c_str());
    }
    return n;
  } catch (const std::bad_alloc&) {
    // Unwinding has already destroyed L, so files it still held are closed by now.
    return refuse("out of memory");
  }
}

int32_t getSongFileAudio(int32_t n, const uint8_t** data, uint32_t* size) {
  if (!validSlot(n)) return 0;
  SlotTable& t = slotTable();
  std::lock_guard<std::mutex> lk(t.lock);
  const SongFileSlot& s = t.slots[n];
  if (s.audioData.empty() || s.audioSize == 0) return -1;
  if (data) *data = s.audioData.data();
  if (size) *size = s.audioSize;
  return 0;
}

int32_t getSongFileCdg(int32_t n, const uint8_t** data, uint32_t* size) {
  if (!validSlot(n)) return 0;
  SlotTable& t = slotTable();
  std::lock_guard<std::mutex> lk(t.lock);
  const SongFileSlot& s = t.slots[n];
  if (s.cdgData.empty() || s.cdgSize == 0) return -1;
  if (data) *data = s.cdgData.data();
  if (size) *size = s.cdgSize;
  return 0;
}

int32_t freeSongFileSlot(int32_t n, int32_t owner) {
  if (!validSlot(n)) return 0;
  SlotTable& t = slotTable();
  std::lock_guard<std::mutex> lk(t.lock);
  SongFileSlot& s = t.slots[n];
  // The path test is needed beside the owner test: a free slot has owner -1, which a caller
  // passing -1 would match.
  if (s.songPath.empty() || s.owner != owner) return -1;
  closeSharedFile(s.cdgName, &s.cdgFd);
  closeSharedFile(s.songPath, &s.audioFd);
  clearSlot(s);
  return 0;
}

const SongFileSlot* songFileSlot(int32_t n) {
  if (!validSlot(n)) return nullptr;
  SlotTable& t = slotTable();
  std::lock_guard<std::mutex> lk(t.lock);
  const SongFileSlot& s = t.slots[n];
  return s.songPath.empty() ? nullptr : &s;
}

bool updateSongFileSlot(int32_t n, const std::function<void(SongFileSlot&)>& change) {
  if (!validSlot(n)) return false;
  SlotTable& t = slotTable();
  std::lock_guard<std::mutex> lk(t.lock);
  SongFileSlot& s = t.slots[n];
  if (s.songPath.empty()) return false;
  // Runs with the table's mutex held, and std::mutex is not recursive: `change` must not call the
  // slot functions here, or it would deadlock.
  change(s);
  return true;
}

}  // namespace zel
