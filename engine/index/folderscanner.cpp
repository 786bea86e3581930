#include "engine/index/folderscanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/index/songrowwriter.h"
#include "engine/index/songsettings.h"
#include "engine/zel_index.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxFolderUnits = 259;
constexpr size_t kMaxPruneFolderUnits = 230;
constexpr size_t kMaxShownFolderUnits = 260;
constexpr size_t kMinNameUnits = 5;
constexpr size_t kExtensionUnits = 8;

// Names of a folder, read whole before any of them is handled, so that the folder is closed
// again before the walk goes down into its subfolders.
std::vector<std::string> folderNames(int fd) {
  std::vector<std::string> names;
  int dup = ::dup(fd);
  if (dup < 0) return names;
  DIR* d = ::fdopendir(dup);
  if (!d) {
    ::close(dup);
    return names;
  }
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

}  // namespace

bool FolderScanner::isMediaName(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string ext(name.substr(dot, kExtensionUnits));
  for (char16_t& c : ext) c = plat::asciiLower(c);
  ext.push_back(u' ');
  return kMediaExtensions.find(ext) != std::u16string_view::npos;
}

bool FolderScanner::stopRequested() const { return status_ && ald(status_->stopRequest) != 0; }

void FolderScanner::showFolder(std::u16string_view folder) {
  char16_t* buf = ald(status_->currentFolder);
  if (!buf) return;
  // The program reads the text while it changes: every unit goes through an atomic store.
  size_t n = folder.size() < kMaxShownFolderUnits ? folder.size() : kMaxShownFolderUnits;
  for (size_t i = 0; i < n; ++i) ast(buf[i], folder[i], std::memory_order_relaxed);
  ast(buf[n], u'\0');
}

int FolderScanner::ScanFolder(const std::u16string& folder) {
  if (!status_ || folder.empty() || folder.size() > kMaxFolderUnits || folder[0] != u'/') return 0;
  std::string folder8 = plat::utf16ToUtf8(folder);
  int fd = ::open(folder8.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::string> names = folderNames(fd);
  if (folder.size() < kMaxPruneFolderUnits) SongSettings::PruneSongSettings(folder8, &names);
  showFolder(folder);
  const bool endsInSlash = folder.back() == u'/';
  for (const std::string& name : names) {
    if (stopRequested()) {
      ::close(fd);
      return -1;
    }
    if (name == "." || name == "..") continue;
    std::u16string name16 = plat::utf8ToUtf16(name);
    // A name that is not UTF-8 cannot be given to a line as a path; it is left out.
    if (plat::utf16ToUtf8(name16) != name) continue;
    if (folder.size() + name16.size() + 1 >= kMaxPathUnits) continue;
    std::u16string full = folder;
    if (!endsInSlash) full.push_back(u'/');
    full += name16;

    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A linked file counts as the file; a linked folder is not followed (it could loop).
      if (::fstatat(fd, name.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
    }
    int64_t mtime = st.st_mtim.tv_sec;
    if (mtime < 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ScanFolder(full);  // a stop is seen again at the next entry
      continue;
    }
    // Devices, pipes and sockets are not songs.
    if (!S_ISREG(st.st_mode)) continue;
    if (name16.size() < kMinNameUnits || st.st_size < kMinFileBytes) continue;
    if (!isMediaName(name16)) continue;
    writer_.insertSongRow(full, mtime);
  }
  ::close(fd);
  return 0;
}

}  // namespace zel
