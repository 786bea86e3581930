/*
 * Classifies a path by its ending and by the files that exist, and finds partner files whatever
 * the case of their names. whatIsIt tests the endings in turn, asks findPartnerFile to pair .mp3
 * with .cdg and leaves the remaining names to isVideoType. The last folder listing and the last
 * video answer are kept per thread, so the caches need no lock.
 */
#include "engine/songfile/filetypes.h"

#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMinPath = 5;
constexpr size_t kMaxPath = 259;
constexpr size_t kMaxVideoExtension = 8;

// The size test comes first because the subtraction would wrap for a string shorter than the
// ending.
bool endsNoCase(std::u16string_view s, std::u16string_view end) {
  return s.size() >= end.size() && plat::iequalsAscii(s.substr(s.size() - end.size()), end);
}

bool isRegular(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names of the last folder looked into, by lower-case name. A listing is reused only while
// the folder's modification time is unchanged and was already old when it was taken, so that
// a change within the file system's timestamp granularity cannot hide.
struct FolderNames {
  std::string folder;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool valid = false;
  // When names differ only in case, emplace keeps the first one the listing gave.
  std::unordered_map<std::string, std::string> byLower;
};
thread_local FolderNames t_folder;

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::optional<std::string> findNoCase(const std::string& folder, const std::string& name) {
  std::string exact = plat::joinPath(folder, name);
  if (isRegular(exact)) return exact;
  struct stat ds {};
  if (::stat(folder.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return std::nullopt;
  FolderNames& c = t_folder;
  // Device and inode are compared too, since another folder may have taken the same path.
  if (!(c.valid && c.folder == folder && c.dev == ds.st_dev && c.ino == ds.st_ino &&
        sameTime(c.mtime, ds.st_mtim))) {
    // Invalid until refilled, so a failed opendir cannot leave the old key on an empty list.
    c.valid = false;
    c.byLower.clear();
    DIR* d = ::opendir(folder.c_str());
    if (!d) return std::nullopt;
    while (dirent* e = ::readdir(d)) c.byLower.emplace(plat::toLowerAscii(e->d_name), e->d_name);
    ::closedir(d);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    c.folder = folder;
    c.dev = ds.st_dev;
    c.ino = ds.st_ino;
    // This time was read before the listing, so a change made meanwhile shows as a difference at
    // the next call.
    c.mtime = ds.st_mtim;
    // With a folder changed at second 100, a listing taken at 102 serves this call only; one taken
    // at 103 is reused.
    c.valid = ds.st_mtim.tv_sec + 2 < now.tv_sec;
  }
  auto it = c.byLower.find(plat::toLowerAscii(name));
  if (it == c.byLower.end()) return std::nullopt;
  std::string found = plat::joinPath(folder, it->second);
  // The listing also holds folders, and a file may have gone since it was taken.
  if (!isRegular(found)) return std::nullopt;
  return found;
}

struct VideoAnswer {
  std::u16string path;
  int32_t answer = 0;
  bool valid = false;
};
thread_local VideoAnswer t_video;

}  // namespace

// For "Song.mp3", 3 and "cdg" it looks for "Song.cdg" and returns the name as spelled on disk,
// perhaps "Song.CDG".
std::optional<std::u16string> findPartnerFile(std::u16string_view path, size_t replace,
                                              std::u16string_view ending) {
  if (path.size() < replace) return std::nullopt;
  std::u16string want(path.substr(0, path.size() - replace));
  want += ending;
  std::string narrow = plat::utf16ToUtf8(want);
  std::string folder = plat::parentPath(narrow);
  auto found = findNoCase(folder.empty() ? "." : folder, plat::fileName(narrow));
  if (!found) return std::nullopt;
  // The "." stood in for an empty folder; its prefix is removed so that a relative path keeps its
  // form and length.
  if (folder.empty() && found->rfind("./", 0) == 0) found->erase(0, 2);
  return plat::utf8ToUtf16(*found);
}

int32_t isVideoType(std::u16string_view path) {
  VideoAnswer& c = t_video;
  if (c.valid && c.path == path) return c.answer;
  int32_t answer = 0;
  size_t dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    std::u16string ext(path.substr(dot, kMaxVideoExtension));
    // The closing ';' demands a whole extension: ".mp" becomes ".mp;" and matches nothing, while
    // ".MP4" becomes ".mp4;" and is found.
    ext += u';';
    for (char16_t& ch : ext) ch = plat::asciiLower(ch);
    answer = kVideoPatterns.find(ext) != std::u16string_view::npos ? 1 : 0;
  }
  c.path.assign(path);
  c.answer = answer;
  c.valid = true;
  return answer;
}

int32_t whatIsIt(std::u16string& path) {
  if (path.size() < kMinPath || path.size() > kMaxPath) return kFileNone;
  if (!plat::fileExists(plat::utf16ToUtf8(path))) return kFileNone;
  std::u16string_view p = path;
  if (endsNoCase(p, u".cdg")) {
    auto mp3 = findPartnerFile(p, 3, u"mp3");
    if (!mp3 || mp3->size() != path.size()) return kFileNone;
    // p views the buffer of path, so it must not be used after this assignment.
    path = *mp3;
    return kFileMp3Cdg;
  }
  if (endsNoCase(p, u".pls")) return kFilePls;
  if (endsNoCase(p, u".m3u") || endsNoCase(p, u".m3u8") || endsNoCase(p, u".zel")) return kFileList;
  if (endsNoCase(p, u".kz") || endsNoCase(p, u".7z") || endsNoCase(p, u".zip")) return kFileArchive;
  for (std::u16string_view e : {u"flac", u".wav", u".wma", u".aac", u".ac3"})
    if (endsNoCase(p, e)) return kFileOtherAudio;
  if (!endsNoCase(p, u".mp3")) return isVideoType(p) == 1 ? kFileVideo : kFileNone;
  return findPartnerFile(p, 3, u"cdg") ? kFileMp3Cdg : kFileMp3;
}

}  // namespace zel
