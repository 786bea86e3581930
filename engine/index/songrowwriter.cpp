/*
 * Turns paths into database rows, queued in pending_ and written as upserts. insertSongRow probes
 * the file type, derives keywords and names, and queues the row; flush sends a full batch through
 * batch_ and a shorter rest row by row through one_. Both statements come from upsertText, so the
 * column list, the placeholders, kParamsPerRow and the bind order in write must change together.
 */
#include "engine/index/songrowwriter.h"

#include <vector>

#include "engine/core/atomics.h"
#include "engine/index/songindex.h"
#include "engine/index/songnames.h"
#include "engine/zel_index.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// One file's row: its names and keywords from the path, pending (length -1) until stage 2. An
// existing row keeps its id, length and tags while the file's mtime is unchanged.
constexpr const char* kInsertHead =
    "INSERT INTO songs (discid, artist, title, track, kw_file, kw_path, kw_xtra, raw_path, "
    "raw_file, ftype, len, mtime, last_seen) VALUES ";
// Thirteen values for thirteen columns, eleven of them bound: kw_xtra starts as NULL and len as
// -1.
constexpr const char* kRowValues = "(?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, -1, ?, ?)";
// SQLite evaluates every right-hand side against the old row, so the CASEs compare the stored
// mtime although mtime is assigned here too. IS NOT also treats a NULL mtime as changed. ftype and
// last_seen are refreshed either way.
constexpr const char* kOnConflict =
    " ON CONFLICT(raw_path, raw_file) DO UPDATE SET len =       CASE WHEN mtime IS NOT "
    "excluded.mtime THEN -1 ELSE len END,kw_file =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.kw_file  ELSE kw_file END,kw_path =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.kw_path  ELSE kw_path END,kw_xtra =   CASE WHEN mtime IS NOT excluded.mtime THEN "
    "NULL ELSE kw_xtra END,artist =    CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.artist   ELSE artist END,title =     CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.title    ELSE title END,track =     CASE WHEN mtime IS NOT excluded.mtime THEN "
    "excluded.track    ELSE track END,ftype =     excluded.ftype,mtime =     "
    "excluded.mtime,last_seen = excluded.last_seen;";
// Row i of a batch binds from i * 11 + 1, so the second row uses 12 to 22. A full batch needs 128
// * 11 = 1408 parameters, which the connection's limit must allow.
constexpr int kParamsPerRow = 11;

// The folded path is cut to this many characters before it is split.
constexpr size_t kMaxFoldedPath = 1023;
// Includes the terminating zero, so the longest path taken has 259 characters, as many as the
// folding reads.
constexpr size_t kProbePathUnits = 260;

}  // namespace

// "/Music/Abba/Waterloo.mp3" folds to "/ music / abba / waterloo mp3". The file keyword becomes "/
// waterloo" and the path keyword "/ abba / music".
SongKeywords songKeywords(std::u16string_view path) {
  std::u16string folded;
  FoldKeywords(path, folded, FoldMode::Index);
  if (folded.size() > kMaxFoldedPath) folded.resize(kMaxFoldedPath);
  // Names are separated by " / "; the first begins right after the leading "/ ".
  std::vector<std::u16string_view> names;
  std::u16string_view f(folded);
  size_t start = f.size() >= 2 ? 2 : f.size();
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
  if (blank != std::u16string_view::npos) file = file.substr(0, blank);  // the extension word
  SongKeywords k;
  k.file = u"/ ";
  k.file += file;
  k.path = u"/ ";
  // Starts below the last name, which is the file, and counts down to the outermost folder. With
  // no folder the loop does not run and the path stays "/ ".
  for (size_t i = names.size() - 1; i-- > 0;) {
    k.path += names[i];
    if (i > 0) k.path += u" / ";
  }
  return k;
}

std::string SongRowWriter::upsertText(size_t rows) {
  // Needs at least one row; with none, VALUES would have nothing after it and the text could not
  // be prepared.
  std::string sql = kInsertHead;
  for (size_t i = 0; i < rows; ++i) {
    if (i) sql += ", ";
    sql += kRowValues;
  }
  return sql + kOnConflict;
}

SongRowWriter::SongRowWriter(sqlite3* db, SongFileProbe probe, IndexStatus* status,
                             int64_t runStart)
    : one_(db, upsertText(1)),
      batch_(db, upsertText(kBatchRows)),
      probe_(probe),
      status_(status),
      runStart_(runStart) {
  pending_.reserve(kBatchRows);
}

// The destructor body runs before the members are destroyed, so both statements still work here;
// the connection must still be open.
SongRowWriter::~SongRowWriter() { flush(); }

void SongRowWriter::write(SqlStatement& st, size_t first, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The views bound below point into pending_, so flush clears it only after the step.
    const Row& r = pending_[first + i];
    int p = static_cast<int>(i) * kParamsPerRow;
    st.bindText(p + 1, std::string_view(r.discId));
    st.bindText(p + 2, std::string_view(r.artist));
    st.bindText(p + 3, std::string_view(r.title));
    st.bind(p + 4, r.track);
    st.bindText(p + 5, std::string_view(r.kwFile));
    st.bindText(p + 6, std::string_view(r.kwPath));
    st.bindText(p + 7, std::string_view(r.folder));
    st.bindText(p + 8, std::string_view(r.file));
    st.bind(p + 9, r.fileType);
    st.bind(p + 10, r.mtime);
    st.bind(p + 11, runStart_);
  }
  st.step();  // a failing row is not reported; the run goes on with the next files
  st.reset();
}

void SongRowWriter::flush() {
  // When the statements could not be prepared, waiting rows are dropped, not kept for later.
  if (pending_.empty() || !ok()) {
    pending_.clear();
    return;
  }
  // The queue does not grow past kBatchRows because insertSongRow flushes on reaching it. Of 130
  // files, 128 go in one statement and the last two singly.
  if (pending_.size() == kBatchRows) {
    write(batch_, 0, kBatchRows);
  } else {
    // The rows left at the end of a folder or a run.
    for (size_t i = 0; i < pending_.size(); ++i) write(one_, i, 1);
  }
  pending_.clear();
}

void SongRowWriter::insertSongRow(std::u16string_view path, int64_t mtime) {
  if (path.empty() || path.size() >= kProbePathUnits || !ok()) return;
  // Zero-filled, so the copied path is terminated for the probe.
  char16_t buf[kProbePathUnits] = {};
  path.copy(buf, path.size());
  int32_t ftype = probe_.whatIsIt(buf);

  SongKeywords kw = songKeywords(path);
  // A path that parseSong cannot take apart leaves the names empty, and the row is still written.
  ParsedSong names = parseSong(path);
  auto parts = splitSongPath(path);
  if (!parts) return;

  // Counted when queued, after the last early return: a skipped path does not count, but a row
  // whose write fails later does.
  if (status_) {
    afetchAdd(status_->fileCount, 1);
    if (ftype == kFileTypeMp3Cdg || ftype == kFileTypeZip) afetchAdd(status_->karaokeCount, 1);
    if (ftype == kFileTypeVideo) afetchAdd(status_->videoCount, 1);
  }
  Row r;
  // Plain audio has no disc id to speak of.
  if (ftype >= kFileTypeMp3) r.discId = plat::utf16ToUtf8(names.discId);
  r.artist = plat::utf16ToUtf8(names.artist);
  r.title = plat::utf16ToUtf8(names.title);
  r.track = names.track;
  r.kwFile = plat::utf16ToUtf8(kw.file);
  r.kwPath = plat::utf16ToUtf8(kw.path);
  r.folder = plat::utf16ToUtf8(parts->first);
  r.file = plat::utf16ToUtf8(parts->second);
  r.fileType = ftype;
  r.mtime = mtime;
  pending_.push_back(std::move(r));
  if (pending_.size() == kBatchRows) flush();
}

}  // namespace zel
