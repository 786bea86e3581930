#include "engine/songfile/songsave.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/picture/imageload.h"
#include "engine/songfile/filereplacer.h"
#include "engine/songfile/reindexhook.h"
#include "engine/songfile/sharedfiles.h"
#include "engine/songfile/songfiles.h"
#include "engine/songfile/tagwriter.h"
#include "engine/songfile/zipwriter.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kTailSize = 128;
constexpr char kJpegMime[] = "image/jpeg";

std::u16string lowerExtension(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string e(path.substr(dot));
  for (char16_t& c : e) c = plat::asciiLower(c);
  return e;
}

// The editor's fields: everything up to the cover. The cover bitmap stays the slot's own (the
// program's copies share it), and the attached new cover stays as the cover art call left it.
void takeEditedFields(TagRecord& to, const TagRecord& from) {
  std::memcpy(to.title, from.title, sizeof to.title);
  std::memcpy(to.artist, from.artist, sizeof to.artist);
  std::memcpy(to.album, from.album, sizeof to.album);
  std::memcpy(to.comment, from.comment, sizeof to.comment);
  std::memcpy(to.genreText, from.genreText, sizeof to.genreText);
  std::memcpy(to.displayTitle, from.displayTitle, sizeof to.displayTitle);
  // Fields are NUL-terminated within their width whatever the caller left in them.
  to.title[sizeof to.title - 1] = to.artist[sizeof to.artist - 1] = to.album[sizeof to.album - 1] = 0;
  to.comment[sizeof to.comment - 1] = to.genreText[sizeof to.genreText - 1] = 0;
  to.displayTitle[sizeof to.displayTitle - 1] = 0;
  to.year = from.year;
  to.track = from.track;
  to.trackTotal = from.trackTotal;
  to.genreNumber = from.genreNumber;
}

}  // namespace

bool saveSongFile(int32_t n, bool dropExtraTags, const TagRecord& edited) {
  const SongFileSlot* s = songFileSlot(n);
  if (!s) return false;
  const std::u16string path = s->songPath;
  std::u16string ext = lowerExtension(path);
  bool archive = ext == u".zip" || ext == u".7z" || ext == u".kz";
  if (!archive && ext != u".mp3") return false;
  // Nothing damaged is copied into a new archive.
  if (archive && !s->damaged.empty()) return false;
  std::string full = fullSongPath(path);
  if (full.empty()) return false;

  try {
    TagRecord rec;
    if (s->tags) rec = *s->tags;
    else clearTagRecord(&rec);
    takeEditedFields(rec, edited);

    // The cover: the record still showing the slot's own cover means the old picture stays and a
    // cover attached since was undone; no cover shown means the old picture goes and an attached
    // cover (if any) takes its place.
    const ZelImage* own = s->tags ? s->tags->coverBitmap : nullptr;
    bool attached = rec.newCoverData && rec.newCoverSize > 0;
    bool showsOwn = edited.coverBitmap && edited.coverBitmap == own;
    bool writeNew = attached && !showsOwn;
    TagRewrite how;
    how.keepOldPictures = !writeNew && edited.coverBitmap != nullptr;
    how.dropExtraTags = dropExtraTags;
    std::string mime(plat::fieldView(rec.newCoverMime, sizeof rec.newCoverMime));
    if (mime.empty()) mime = kJpegMime;
    if (writeNew) {
      how.newPicture = std::span<const uint8_t>(rec.newCoverData, size_t(rec.newCoverSize));
      how.newPictureMime = mime;
    }

    uint32_t first = 0;
    std::vector<uint8_t> blocks = RewriteId3Tag(rec, s->tagBlocks, how, &first);
    if (first > kMaxTagBlockBytes) return false;
    std::array<uint8_t, 128> tail = buildId3v1Tail(rec);
    // The file gets a fresh tail in place of the one the audio may end with.
    size_t audio = s->audioSize <= s->audioData.size() ? s->audioSize : s->audioData.size();
    if (s->id3v1Tail && audio >= kTailSize) audio -= kTailSize;

    // Only a song we may write is written, though the new file replaces it rather than being
    // written into it.
    int fd = -1, mode = 0;
    if (!openSharedFile(path, &fd, &mode)) return false;
    bool ok = false;
    if (mode & kSharedReadWrite) {
      if (archive) {
        std::vector<uint8_t> member;
        member.reserve(blocks.size() + audio + kTailSize);
        member.insert(member.end(), blocks.begin(), blocks.end());
        member.insert(member.end(), s->audioData.data(), s->audioData.data() + audio);
        member.insert(member.end(), tail.begin(), tail.end());
        const std::u16string name = s->audioName;
        ok = rewriteZipMember(
            path, [&](const ZipMemberInfo& m) { return m.isMp3 && m.name == name; }, member, kZipStored);
      } else {
        FileReplacer out(full);
        ok = out.append(blocks) && out.append(s->audioData.data(), audio) && out.append(tail) && out.commit();
      }
    }
    closeSharedFile(path, &fd);
    if (!ok) return false;

    // The slot's cover is the file's from now on: the one written, or none.
    ZelImage* written = writeNew ? DecodeImage(how.newPicture.data(), how.newPicture.size()) : nullptr;
    updateSongFileSlot(n, [&](SongFileSlot& slot) {
      if (writeNew) {
        slot.cover.mime = mime;
        slot.cover.pictureType = 3;
        slot.cover.data.assign(how.newPicture.begin(), how.newPicture.end());
      } else if (!how.keepOldPictures) {
        slot.cover = Id3Picture{};
      }
      if (slot.tags) {
        takeEditedFields(*slot.tags, edited);
        if (writeNew || !how.keepOldPictures) {
          if (slot.tags->coverBitmap) slot.replacedCovers.push_back(slot.tags->coverBitmap);
          slot.tags->coverBitmap = written;
          written = nullptr;
        }
        // An attached cover is in the file now, or was undone: either way it is done with.
        if (attached) {
          std::free(slot.tags->newCoverData);
          slot.tags->newCoverData = nullptr;
          slot.tags->newCoverSize = 0;
          std::memset(slot.tags->newCoverMime, 0, sizeof slot.tags->newCoverMime);
        }
      }
      slot.firstTagSize = first;
      slot.tagBlocksSize = uint32_t(blocks.size());
      slot.tagBlocks = std::move(blocks);
    });
    if (written) FreeImage(written);
    requestSongReindex(path);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int32_t checkExtraTags(int32_t n, uint32_t* bytes) {
  if (bytes) *bytes = 0;
  const SongFileSlot* s = songFileSlot(n);
  if (!s) return 0;
  return countExtraTagBlocks(s->tagBlocks, s->firstTagSize, bytes);
}

}  // namespace zel
