// Song index, indexer, search, song names and per-folder song settings exports.
#include "engine/index/indexer.h"
#include "engine/index/keepalive.h"
#include "engine/index/songfileprobe.h"
#include "engine/index/songindex.h"
#include "engine/index/songnames.h"
#include "engine/index/songsearch.h"
#include "engine/index/songsettings.h"
#include "engine/zel_index.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

using zel::Indexer;
using zel::SongIndex;
using zel::SongSearch;

namespace {
// Limit in UTF-16 units given with each path. Queries and zelCreateDB's text take the larger limit
// below, 65536 units.
constexpr size_t kMaxPathUnits = 4096;
constexpr size_t kMaxTextUnits = 1 << 16;
// Shared by the path exports. Its callers test for null first, so a null path gets the export's
// own failure value and never reaches this helper.
std::u16string_view path(const char16_t* p) { return plat::u16view(p, kMaxPathUnits); }
}  // namespace

// Like most exports here, it catches whatever is thrown and turns it into a return value, so no
// exception crosses into the calling program. The value differs by export: -1 here, 0 in others
// such as zelClearIndex.
ZEL_API int32_t sqlInitialize(void) {
  try {
    return Indexer::global().openIndex();
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t sqlCleanup(void) {
  try {
    return Indexer::global().closeIndex();
  } catch (...) {
    return -1;
  }
}

// Returns the row id, or -1 when the path is null or the index has no row for it; in both cases
// the outputs keep what the caller had in them. Each output may be null. A given artist or title
// buffer must have room for kArtistUnits or kTitleUnits units, since those sizes are passed as its
// capacity.
ZEL_API int32_t zelGetDBidFromFilename(const char16_t* p, char16_t* artist, char16_t* title,
                                       int32_t* length, int32_t* fileType) {
  if (!p) return -1;
  try {
    auto row = Indexer::global().lookup(path(p));
    if (!row) return -1;
    if (artist) plat::copyToField(artist, zel::kArtistUnits, row->artist);
    if (title) plat::copyToField(title, zel::kTitleUnits, row->title);
    if (length) *length = row->length;
    if (fileType) *fileType = row->fileType;
    return row->id;
  } catch (...) {
    return -1;
  }
}

// Valid means that the index lookup finds a row. Unlike zelGetSongLen, this export makes no check
// of its own that the file exists.
ZEL_API int32_t zelIsValidSong(const char16_t* p) {
  if (!p) return 0;
  try {
    return Indexer::global().lookup(path(p)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Tries the cheap source first: the indexed length if asked for, then the file itself. 0 stands
// for every case without a length, including a null path.
ZEL_API int64_t zelGetSongLen(const char16_t* p, int32_t useIndex) {
  if (!p) return 0;
  try {
    std::u16string_view v = path(p);
    // The file must exist even when the index knows it, so a row left behind by a deleted song
    // gives 0. A path not starting with a slash is refused before the disk is touched.
    if (v.empty() || v[0] != u'/' || !plat::fileExists(plat::utf16ToUtf8(v))) return 0;
    if (useIndex) {
      // A row with length 0 does not settle the answer; the file is then read below.
      if (auto row = Indexer::global().lookup(v); row && row->length > 0) return row->length;
    }
    auto probe = zel::songFileProbe();
    if (!probe) return 0;
    // The probe takes a C string, while a view carries no promise of a terminator at its end; the
    // copy supplies one.
    std::u16string copy(v);
    int32_t len = probe->durationFromFname(copy.c_str(), nullptr);
    // A negative result from the probe becomes 0, so callers never see a negative length.
    return len > 0 ? len : 0;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t get_pending_count(void) {
  try {
    return SongIndex::global().pendingCount();
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelDeleteIndex(int32_t guard) {
  try {
    return Indexer::global().deleteIndex(guard);
  } catch (...) {
    return -1;
  }
}

// Three answers: 1 for an archive extension, 0 for another name, -1 for fewer than 4 units. So
// "a.kz" gives 1, "a.mp3" gives 0 and ".kz" gives -1.
ZEL_API int32_t iszip(const char16_t* p) {
  std::u16string_view v = plat::u16view(p, kMaxPathUnits);
  if (v.size() < 4) return -1;
  // ASCII case is ignored, so "SONG.ZIP" counts as well. Only the name is looked at, never the
  // file's content.
  auto endsWith = [&](std::u16string_view ext) {
    return v.size() >= ext.size() && plat::iequalsAscii(v.substr(v.size() - ext.size()), ext);
  };
  return endsWith(u".zip") || endsWith(u".kz") || endsWith(u".7z") ? 1 : 0;
}

ZEL_API int32_t zelFileExistsW(const char16_t* p) {
  if (!p) return 0;
  try {
    return plat::fileExists(plat::utf16ToUtf8(path(p))) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelLoadDB(IndexStatus* status) {
  try {
    return Indexer::global().loadDB(status);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelClearIndex(void) {
  try {
    return Indexer::global().clearIndex();
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelReIndex(void) {
  try {
    return Indexer::global().reIndex();
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelCreateDB(const char16_t* text) {
  if (!text) return -1;
  try {
    return Indexer::global().createDB(plat::u16view(text, kMaxTextUnits));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelStopStage2(void) {
  try {
    return Indexer::global().stopStage2();
  } catch (...) {
    return 0;
  }
}

// The folder is a narrow string here, unlike the UTF-16 paths of the other exports, and is passed
// on without conversion.
ZEL_API int32_t zelKeepAlive(const char* folder) {
  if (!folder) return -1;
  try {
    return zel::KeepAlive::write(folder);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelFindSong(const char16_t* query, int32_t maximum, int32_t typeFilter,
                            ZelResultCallback callback, int32_t order, int32_t descending) {
  try {
    return SongSearch::global().findSong(plat::u16view(query, kMaxTextUnits), maximum, typeFilter,
                                         callback, order, descending);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelGetResultByIndex(int32_t position, char16_t* p, int32_t* fileType,
                                    int32_t* length) {
  try {
    return SongSearch::global().resultByIndex(position, p, fileType, length);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelGetResultScore(int32_t position, double* score) {
  try {
    return SongSearch::global().resultScore(position, score);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetBestMatch(int32_t on) { return SongSearch::global().setBestMatch(on); }

ZEL_API int32_t zelSetFuzzy(int32_t on) {
  try {
    return SongSearch::global().setFuzzy(on);
  } catch (...) {
    return 0;
  }
}

// Returns 0 in every case, parsed or not, so the return value tells nothing. A caller who needs to
// know whether the name was parsed must preset the outputs and see whether they changed.
ZEL_API int32_t zelParseSong(const char16_t* p, char16_t* discId, char16_t* artist,
                             char16_t* title, int32_t* track) {
  if (!p) return 0;
  try {
    zel::ParsedSong s = zel::parseSong(path(p));
    if (!s.parsed) return 0;
    if (discId) plat::copyToField(discId, zel::kDiscIdUnits, s.discId);
    if (artist) plat::copyToField(artist, zel::kArtistUnits, s.artist);
    if (title) plat::copyToField(title, zel::kTitleUnits, s.title);
    // Written only for a track above 0; otherwise the caller's old value stays, even though the
    // other fields were filled.
    if (track && s.track > 0) *track = s.track;
    return 0;
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelSongSettings(LineRecord* record, int32_t mode) {
  try {
    return zel::SongSettings::songSettings(record, mode);
  } catch (...) {
    return -1;
  }
}
