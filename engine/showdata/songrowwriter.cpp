/*
 * Turns a file path into search keywords and song names and writes them as one row of the songs
 * table. insertSongRow probes the file type, derives the fields, updates the run's counters and
 * binds everything to one prepared statement, which is reset for the next file. The keywords come
 * from the folded path, with the file name and the folders kept apart.
 */
#include "engine/showdata/songrowwriter.h"

#include <vector>

#include "engine/playback/atomics.h"
#include "engine/showdata/songindex.h"
#include "engine/showdata/songnames.h"
#include "engine/zel_index.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// A file is known by raw_path and raw_file. If its mtime is unchanged, the stored length, keywords
// and names stay; if it differs, they are replaced, len returns to -1 and kw_xtra to NULL. The
// CASE tests see the old row, so setting mtime in the same statement does not disturb them.
// last_seen moves on in both cases.
constexpr const char* kUpsert =
    "INSERT INTO songs (discid, artist, title, track, kw_file, kw_path, kw_xtra, raw_path, "
    "raw_file, ftype, len, mtime, last_seen) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, -1, ?, ?) "
    "ON CONFLICT(raw_path, raw_file) DO UPDATE SET len =       CASE WHEN mtime IS NOT "
    "excluded.mtime THEN -1 ELSE len END,kw_file =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.kw_file  ELSE kw_file END,kw_path =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.kw_path  ELSE kw_path END,kw_xtra =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "NULL ELSE kw_xtra END,artist =    CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.artist   ELSE artist END,title =     CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.title    ELSE title END,track =     CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.track    ELSE track END,ftype =     excluded.ftype,mtime =     "
    "excluded.mtime,last_seen = excluded.last_seen;";

// The folded path is cut to this many characters before it is split.
constexpr size_t kMaxFoldedPath = 1023;
constexpr size_t kProbePathUnits = 260;

}  // namespace

// The folded text "/ music / abba / waterloo mp3" gives the file "/ waterloo" and the path "/ abba
// / music", nearest folder first.
SongKeywords songKeywords(std::u16string_view path) {
  std::u16string folded;
  FoldKeywords(path, folded, FoldMode::Index);
  if (folded.size() > kMaxFoldedPath) folded.resize(kMaxFoldedPath);
  // Names are separated by " / "; the first begins right after the leading "/ ".
  std::vector<std::u16string_view> names;
  std::u16string_view f(folded);
  size_t start = f.size() >= 2 ? 2 : f.size();
  // The search starts past the first character of the first name, so the leading slash is not
  // taken for a separator.
  size_t from = 3;
  while (from < f.size()) {
    size_t sep = f.find(u" / ", from);
    if (sep == std::u16string_view::npos) break;
    names.push_back(f.substr(start, sep > start ? sep - start : 0));
    start = sep + 3;
    from = sep + 3;
  }
  names.push_back(start <= f.size() ? f.substr(start) : std::u16string_view());
  std::u16string_view file = names.back();
  size_t blank = file.rfind(u' ');
  // A name without a blank has no extension word to drop and is kept whole.
  if (blank != std::u16string_view::npos) file = file.substr(0, blank);  // the extension word
  SongKeywords k;
  k.file = u"/ ";
  k.file += file;
  k.path = u"/ ";
  // `names` has at least one entry, so size() - 1 cannot wrap; with just a file name the path
  // stays "/ ".
  for (size_t i = names.size() - 1; i-- > 0;) {
    k.path += names[i];
    if (i > 0) k.path += u" / ";
  }
  return k;
}

SongRowWriter::SongRowWriter(sqlite3* db, SongFileProbe probe, IndexStatus* status,
                             int64_t runStart)
    : upsert_(db, kUpsert), probe_(probe), status_(status), runStart_(runStart) {}

void SongRowWriter::insertSongRow(std::u16string_view path, int64_t mtime) {
  // 259 units is the longest path taken, because the zeroed buffer must keep a terminating zero
  // for the probe. Longer paths are skipped silently.
  if (path.empty() || path.size() >= kProbePathUnits || !ok()) return;
  char16_t buf[kProbePathUnits] = {};
  path.copy(buf, path.size());
  int32_t ftype = probe_.whatIsIt(buf);

  SongKeywords kw = songKeywords(path);
  ParsedSong names = parseSong(path);
  auto parts = splitSongPath(path);
  // Leaves before the counters, so a path that cannot be split is not counted.
  if (!parts) return;

  if (status_) {
    // Counted before the insert runs, so a row that then fails is still included.
    afetchAdd(status_->fileCount, 1);
    if (ftype == kFileTypeMp3Cdg || ftype == kFileTypeZip) afetchAdd(status_->karaokeCount, 1);
    if (ftype == kFileTypeVideo) afetchAdd(status_->videoCount, 1);
  }
  // Plain audio has no disc id to speak of.
  upsert_.bindText(1, std::u16string_view(ftype >= kFileTypeMp3 ? names.discId : u""));
  upsert_.bindText(2, std::u16string_view(names.artist));
  upsert_.bindText(3, std::u16string_view(names.title));
  upsert_.bind(4, names.track);
  upsert_.bindText(5, std::u16string_view(kw.file));
  upsert_.bindText(6, std::u16string_view(kw.path));
  upsert_.bindText(7, parts->first);
  upsert_.bindText(8, parts->second);
  upsert_.bind(9, ftype);
  upsert_.bind(10, mtime);
  upsert_.bind(11, runStart_);
  upsert_.step();  // a failing row is not reported; the run goes on with the next file
  // SQLite refuses new bindings on a statement that has been stepped but not reset.
  upsert_.reset();
}

}  // namespace zel
