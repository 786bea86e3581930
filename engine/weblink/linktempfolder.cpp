/*
 * Keeps one private temporary folder for the process, made on first need and removed at
 * destruction, and hands out folders inside it. An empty root_ means that none exists at present.
 * m_ guards root_ and the counter; the methods ending in Locked expect the caller to hold it,
 * while the public ones take it themselves. Deletion is confined to items below the root.
 */
#include "engine/weblink/linktempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/fileio.h"

namespace zel {

namespace fs = std::filesystem;

namespace {

std::string baseFolder() {
  // A variable counts only if it holds an absolute path to an existing directory; the first such
  // one wins.
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v == '/' && plat::isDirectory(v)) return v;
  }
  return "/tmp";
}

// Compares whole parts, so "/a/../b" is caught but "/a..b" is not. The loop runs up to and
// including size() to cover an empty last part.
bool hasDotPart(const std::string& path) {
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + at, end - at);
    if (part == "." || part == "..") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

LinkTempFolder& LinkTempFolder::global() {
  static LinkTempFolder f;
  return f;
}

LinkTempFolder::~LinkTempFolder() {
  std::lock_guard<std::mutex> lk(m_);
  removeAllLocked();
}

std::string LinkTempFolder::rootLocked() {
  if (!root_.empty()) {
    struct stat st {};
    // The folder may have been removed meanwhile, so it is checked on each use and replaced if
    // gone. lstat does not follow links, so a link in its place is not accepted.
    if (::lstat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return root_;
    root_.clear();
  }
  std::string tmpl = baseFolder() + "/zel-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) return {};  // mkdtemp makes it 0700
  root_ = buf.data();
  return root_;
}

void LinkTempFolder::removeAllLocked() {
  if (root_.empty()) return;
  std::error_code ec;
  fs::remove_all(root_, ec);
  // Forgotten even if the removal was incomplete; the next use makes a fresh root.
  root_.clear();
}

std::string LinkTempFolder::root() {
  std::lock_guard<std::mutex> lk(m_);
  return rootLocked();
}

std::string LinkTempFolder::makeUploadFolder() {
  std::lock_guard<std::mutex> lk(m_);
  std::string r = rootLocked();
  if (r.empty()) return {};
  for (int tries = 0; tries < 1000; ++tries) {
    // The counter carries on when the root is replaced. A name already taken moves on to the next
    // number; any other error gives up at once.
    std::string p = r + "/zel" + std::to_string(++next_) + ".tmx";
    if (::mkdir(p.c_str(), 0700) == 0) return p;
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string LinkTempFolder::exportFolder() {
  std::lock_guard<std::mutex> lk(m_);
  std::string r = rootLocked();
  if (r.empty()) return {};
  std::string p = r + "/" + kExportFolder;
  // An existing folder is shared between calls, but the lstat below refuses a file or link of that
  // name.
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return p;
}

bool LinkTempFolder::contains(const std::string& path) {
  std::lock_guard<std::mutex> lk(m_);
  if (root_.empty() || hasDotPart(path)) return false;
  // The slash test keeps siblings out: with root /tmp/zel-abc, /tmp/zel-abcd/x fails. The root
  // itself is not inside either.
  return path.size() > root_.size() + 1 && path.compare(0, root_.size(), root_) == 0 &&
         path[root_.size()] == '/';
}

int32_t LinkTempFolder::deleteSubfolder(const std::string& path) {
  // contains takes m_ itself, so it must run before the lock below; std::mutex cannot be locked
  // twice by one thread.
  if (!contains(path)) return -1;
  std::lock_guard<std::mutex> lk(m_);
  // Cuts the path to the item directly below the root: root/zel3.tmx/karaoke.zip removes all of
  // root/zel3.tmx.
  size_t end = path.find('/', root_.size() + 1);
  std::string item = path.substr(0, end);
  std::error_code ec;
  fs::remove_all(item, ec);  // removes links themselves, never what they point to
  return 0;
}

int32_t LinkTempFolder::deleteUploadFolders() {
  std::lock_guard<std::mutex> lk(m_);
  if (root_.empty()) return 0;
  std::error_code ec;
  fs::directory_iterator it(root_, ec);
  if (ec) return -1;
  // Collected first, so that the folder does not change while it is being iterated.
  std::vector<fs::path> doomed;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return -1;
    std::string name = it->path().filename().string();
    // Seven is the prefix plus the suffix, so the two cannot overlap in a shorter name.
    if (name.size() >= 7 && name.compare(0, 3, "zel") == 0 &&
        name.compare(name.size() - 4, 4, ".tmx") == 0)
      doomed.push_back(it->path());
  }
  for (const fs::path& p : doomed) fs::remove_all(p, ec);
  // The root goes too once nothing else is left in it; other contents keep it.
  if (fs::is_empty(root_, ec) && !ec) removeAllLocked();
  return 0;
}

void LinkTempFolder::resetForTesting() {
  std::lock_guard<std::mutex> lk(m_);
  removeAllLocked();
  next_ = 0;
}

}  // namespace zel
