/*
 * Brings the singers and profiles of an earlier data folder into the current one on a background
 * thread. start() stores a Request and launches the thread, runImport checks the folders, copies
 * and calls the registered reload, and done() hands out the result and returns the state to idle.
 * The state and result are atomics so that done() can be polled without blocking; the mutex guards
 * the thread handle.
 */
#include "engine/core/importprevious.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/settingsstore.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr int32_t kIdle = 0, kRunning = 1, kFinished = 2;
constexpr int kMaxDepth = 16;  // folders below "Profiles"

// The import thread must not take this mutex, since start, done and waitForTesting join that
// thread while holding it.
std::mutex g_mutex;  // start and the thread handle
// Never destroyed: an import thread may still run when the process ends.
std::thread& g_thread = *new std::thread;
std::atomic<int32_t> g_state{kIdle};
std::atomic<int32_t> g_result{0};
std::atomic<PreviousVersionImport::SingersReload> g_reload{nullptr};

struct Request {
  ZelWindow owner = 0;
  bool checkOnly = false;
  int32_t* percent = nullptr;
  int32_t* singers = nullptr;
  int32_t* songs = nullptr;
};

// lstat describes a link itself, not its target, so a link is neither folder nor file here and
// copyTree passes over it.
bool isDir(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool isFile(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One file, written beside its new name and renamed into place; an existing one is kept.
bool copyNew(const std::string& from, const std::string& to) {
  if (plat::fileExists(to)) return true;
  auto bytes = plat::readFile(from, PreviousVersionImport::kMaxFileBytes);
  if (!bytes) return false;
  return plat::writeFileAtomic(to, *bytes, 0600);
}

// The folder's files and folders (never following links, so nothing outside it is read).
bool copyTree(const std::string& from, const std::string& to, int depth) {
  // "Profiles" itself is depth 0, so folders down to depth 16 are copied and one at depth 17 is
  // refused. The limit bounds the recursion.
  if (depth > kMaxDepth || !plat::makeDirectories(to)) return false;
  DIR* d = ::opendir(from.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  bool ok = true;
  for (const std::string& n : names) {
    const std::string src = plat::joinPath(from, n), dst = plat::joinPath(to, n);
    // The copy stands before `&& ok` on purpose: the other way round, one failure would skip the
    // remaining entries.
    if (isDir(src)) ok = copyTree(src, dst, depth + 1) && ok;
    else if (isFile(src)) ok = copyNew(src, dst) && ok;
  }
  return ok;
}

int32_t runImport(const Request& r) {
  auto named = SettingsStore::global().getText(u"Settings", PreviousVersionImport::kFolderKey);
  const std::string previous =
      named ? std::string(plat::trim(plat::utf16ToUtf8(*named))) : std::string();
  const std::string current = engine().dataFolder();
  // The named folder must be an absolute path, since a relative one would depend on the process's
  // working folder.
  if (previous.empty() || current.empty() || previous[0] != '/' || !isDir(previous) ||
      !isDir(current))
    return 0;
  const std::string oldSingers = plat::joinPath(previous, "singers.dat");
  const std::string newSingers = plat::joinPath(current, "singers.dat");
  // A "singers.dat" already in the current folder means there is nothing to import, which keeps a
  // finished import from running twice.
  if (!isFile(oldSingers) || plat::fileExists(newSingers)) return 0;
  if (r.checkOnly) return 1;

  const std::string oldProfiles = plat::joinPath(previous, "Profiles");
  if (isDir(oldProfiles)) copyTree(oldProfiles, plat::joinPath(current, "Profiles"), 0);
  // The singers file last: until it is in place the import counts as not done.
  if (!copyNew(oldSingers, newSingers)) return -1;
  const std::string stray = plat::joinPath(current, "Profiles/Polaroids/.bmp");
  if (isFile(stray)) plat::removeFile(stray);
  PreviousVersionImport::SingersReload reload = g_reload.load();
  // The reload writes through the caller's counter pointers on this thread, so they must stay
  // valid until the import has finished.
  return reload ? reload(r.owner, r.percent, r.singers, r.songs) : -1;
}

}  // namespace

int32_t PreviousVersionImport::start(ZelWindow owner, int32_t checkOnly, int32_t* percent,
                                     int32_t* singers, int32_t* songs) {
  std::lock_guard<std::mutex> lk(g_mutex);
  if (g_state.load() == kRunning) return 0;
  // A finished thread stays joinable until it is joined, and assigning a new one to a joinable
  // std::thread would terminate the process.
  if (g_thread.joinable()) g_thread.join();
  Request r;
  r.owner = owner;
  r.checkOnly = checkOnly != 0;
  r.percent = percent;
  r.singers = singers;
  r.songs = singers ? songs : nullptr;
  g_state.store(kIdle);
  g_result.store(0);
  g_state.store(kRunning);
  try {
    // The request is captured by value because start() returns while the thread is still using it.
    g_thread = std::thread([r] {
      int32_t result = -1;
      // An exception leaving a thread function would terminate the process, so it is caught and
      // the result stays -1.
      try {
        result = runImport(r);
      } catch (...) {
      }
      // The result is stored before the state: once done() sees kFinished, the result it reads
      // belongs to this run.
      g_result.store(result);
      g_state.store(kFinished);
    });
  } catch (...) {
    // When no thread could be created the run still counts as finished, with -1, so a caller
    // polling done() does not wait forever.
    g_result.store(-1);
    g_state.store(kFinished);
  }
  return 0;
}

int32_t PreviousVersionImport::done() {
  if (g_state.load() != kFinished) return -1;
  const int32_t r = g_result.load();
  std::lock_guard<std::mutex> lk(g_mutex);
  // The thread has already stored its last state by now, so this join is short.
  if (g_thread.joinable()) g_thread.join();
  g_state.store(kIdle);
  g_result.store(0);
  return r;
}

void PreviousVersionImport::setSingersReload(SingersReload reload) { g_reload.store(reload); }

// The state is left alone, so done() can still collect the result afterwards.
void PreviousVersionImport::waitForTesting() {
  std::lock_guard<std::mutex> lk(g_mutex);
  if (g_thread.joinable()) g_thread.join();
}

}  // namespace zel
