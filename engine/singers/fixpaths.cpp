/*
 * Repairs saved song paths on a thread of its own: start hands over the request and launches it,
 * the thread checks, relocates and applies singer by singer, and cancel asks it to stop and waits
 * for a limited time. cancel_ goes from 0, or from 1 after a cancel, to 2 when the work is done,
 * and running_ falls last, after the thread has let go of the store and the request. The thread
 * function never takes startM_, so start and cancel can join it while holding that lock.
 */
#include "engine/singers/fixpaths.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/core/atomics.h"
#include "engine/core/errorreport.h"
#include "engine/core/messages.h"
#include "engine/core/settingsstore.h"
#include "engine/index/indexer.h"
#include "engine/index/indexreport.h"
#include "engine/singers/pathrelocator.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/filetypes.h"
#include "engine/zel_index.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxFolderListBytes = 64 * 1024;
constexpr size_t kReportNameBytes = 39;
constexpr int32_t kLengthTolerance = 1;  // seconds between two measurements of one song

std::vector<std::u16string> searchFolders() {
  auto raw = SettingsStore::global().getRaw(u"Files", u"Search Folders", kMaxFolderListBytes);
  if (!raw) return {};
  // The setting is raw bytes that hold UTF-16 units; halving the size drops an odd last byte.
  std::u16string text(raw->size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), raw->data(), text.size() * 2);
  return splitFolderList(text);
}

// Steps back over continuation bytes so that no character is split: a two-byte character at bytes
// 38 and 39 is dropped whole when `max` is 39.
std::string cutUtf8(std::string s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

}  // namespace

FixPaths& FixPaths::global() {
  static FixPaths* f = new FixPaths;  // never destroyed: the thread may outlive static teardown
  return *f;
}

void FixPaths::setRootsForTesting(std::function<std::vector<std::u16string>()> roots) {
  std::lock_guard lk(testM_);
  testRoots_ = std::move(roots);
}

void FixPaths::setReportFolderForTesting(std::string folder) {
  std::lock_guard lk(testM_);
  testReportFolder_ = std::move(folder);
}

void FixPaths::setBeforeSongForTesting(std::function<void()> f) {
  std::lock_guard lk(testM_);
  beforeSong_ = std::move(f);
}

void FixPaths::setCancelBoundForTesting(std::chrono::milliseconds bound) {
  std::lock_guard lk(testM_);
  cancelBound_ = bound.count() > 0 ? bound : kCancelBound;
}

// The configured search folders are added to the test roots as well as to the mounted ones. The
// test function runs under testM_, so it must not call the setters of this object.
std::vector<std::u16string> FixPaths::roots() {
  std::vector<std::u16string> r;
  {
    std::lock_guard lk(testM_);
    if (testRoots_) r = testRoots_();
  }
  if (r.empty()) r = PathRelocator::currentMountRoots();
  for (std::u16string& f : searchFolders()) r.push_back(std::move(f));
  return PathRelocator::normaliseRoots(std::move(r));
}

std::string FixPaths::reportFolder() {
  std::lock_guard lk(testM_);
  return testReportFolder_.empty() ? IndexReport::documentsFolder() : testReportFolder_;
}

// The lock is held through the write, so once cancel has cleared request_ no write to the
// program's request is still under way. Without a request the value is dropped.
void FixPaths::publish(int32_t FixPathsRequest::*field, int32_t value) {
  std::lock_guard lk(requestM_);
  if (request_) ast(request_->*field, value);
}

// Returns 0 once the thread is launched, or -1 for a null request, a run still going or a thread
// that cannot be created.
int32_t FixPaths::start(FixPathsRequest* request) {
  if (!request) return -1;
  // When the process ends the thread is cancelled and joined within the cancel's bound, or let
  // go past it (a program that ends through zelDieNow skips this).
  static const bool joinedAtExit = [] {
    std::atexit([] { FixPaths::global().cancel(); });
    return true;
  }();
  (void)joinedAtExit;
  std::lock_guard lk(startM_);
  if (running_.load()) return -1;
  // A finished thread stays joinable until it is joined, and assigning over a joinable std::thread
  // ends the program.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard rk(requestM_);
    request_ = request;
  }
  // The inputs are copied here so that the thread never reads the request, which may be gone after
  // a cancel that timed out.
  ZelWindow window = ald(request->window);
  int32_t singer = ald(request->singer);
  bool report = ald(request->reportAndRemove) != 0;
  // A run that ended by itself leaves a 2 here, which a later cancel would take for the end of the
  // new run.
  cancel_.store(0);
  running_.store(true);
  // Readers refuse from this moment on, before the thread has even started.
  SingerStore::global().setFixing(true);
  try {
    thread_ = std::thread(
        [this, window, singer, report] { FixSingerPathsThread(window, singer, report); });
  } catch (...) {
    // Undoes the marks set above; otherwise readers would go on refusing and no later start would
    // succeed.
    SingerStore::global().setFixing(false);
    running_.store(false);
    std::lock_guard rk(requestM_);
    request_ = nullptr;
    return -1;
  }
  return 0;
}

int32_t FixPaths::cancel() {
  std::lock_guard lk(startM_);
  if (!running_.load()) {
    if (thread_.joinable()) thread_.join();
    cancel_.store(0);
    return 0;
  }
  // A thread that has just finished keeps its mark, so that the wait below sees it.
  int idle = 0;
  cancel_.compare_exchange_strong(idle, 1);
  std::chrono::milliseconds bound;
  {
    std::lock_guard tk(testM_);
    bound = cancelBound_;
  }
  bool finished;
  {
    std::unique_lock dl(doneM_);
    // Testing the mark rather than relying on the signal covers a thread that finished before the
    // wait began.
    finished = doneCv_.wait_for(dl, bound, [&] { return cancel_.load() == 2; });
  }
  if (finished) {
    // doneM_ has been released by now, as it must be: the thread takes it once more before it
    // ends.
    if (thread_.joinable()) thread_.join();
    cancel_.store(0);
  } else {
    // The thread is stuck (a file system that does not answer): the program may drop its
    // request now, so the thread lets go of it.
    std::lock_guard rk(requestM_);
    // cancel_ stays 1, so the thread still stops at its next check, and running_ stays true, so
    // start refuses until it has.
    request_ = nullptr;
  }
  return 0;
}

bool FixPaths::joinForTesting(std::chrono::milliseconds timeout) {
  {
    std::unique_lock dl(doneM_);
    if (!doneCv_.wait_for(dl, timeout, [&] { return !running_.load(); })) return false;
  }
  std::lock_guard lk(startM_);
  if (thread_.joinable()) thread_.join();
  return true;
}

void FixPaths::FixSingerPathsThread(ZelWindow window, int32_t requested, bool reportAndRemove) {
  SingerStore& store = SingerStore::global();
  auto send = [&](intptr_t w, intptr_t l) {
    postMessageTo(window, plat::WindowEvent::simple(ZM_FIXPATHS_PROGRESS, w, l));
  };
  std::vector<std::u16string> rootList = roots();
  std::function<void()> beforeSong;
  {
    std::lock_guard tk(testM_);
    beforeSong = beforeSong_;
  }
  std::vector<std::u16string> names = store.singerNames();
  const bool all = requested < 0;
  publish(&FixPathsRequest::singersToDo, all ? static_cast<int32_t>(names.size()) : 1);
  publish(&FixPathsRequest::missingChecked, 0);
  publish(&FixPathsRequest::found, 0);
  int32_t checked = 0, found = 0;
  std::string report;
  int tick = 0;

  for (size_t i = 0; i < names.size() && !cancelled(); ++i) {
    // `requested` is a position in the store's list of names; one past its end repairs nobody.
    if (!all && static_cast<int32_t>(i) != requested) continue;
    const std::u16string& name = names[i];
    auto songs = store.beginRepair(name);
    int32_t count = songs ? static_cast<int32_t>(songs->size()) : 0;
    publish(&FixPathsRequest::currentSinger, all ? static_cast<int32_t>(i) + 1 : 1);
    publish(&FixPathsRequest::songs, count);
    publish(&FixPathsRequest::songsDone, 0);
    if (!songs || cancelled()) continue;
    std::u16string n = name;
    postMessageTo(window, plat::WindowEvent::withWide(
                              ZM_FIXPATHS_PROGRESS, n, plat::PayloadAt::WParam,
                              static_cast<intptr_t>((n.size() + 1) * sizeof(char16_t))));
    std::vector<SingerStore::Repair> repairs;
    // Walks from the last song to the first while songsDone counts up: with 10 songs, k = 9
    // publishes 1 and k = 0 publishes 10.
    for (int32_t k = count - 1; k >= 0 && !cancelled(); --k) {
      if (beforeSong) beforeSong();
      const SingerStore::SongCheck& song = (*songs)[static_cast<size_t>(k)];
      publish(&FixPathsRequest::songsDone, count - k);
      // An ordinary song adds one tick, so an event goes out with every 21st; a checked song adds
      // two and a removed one three, which brings the next event sooner.
      if (++tick > kTickEvery) {
        if (!cancelled()) send(0, 0);
        tick = 0;
      }
      // A song that exists but has no known length goes on: relocate returns its own path when
      // that is absolute, and the length is measured below.
      if (!song.missing && song.length > 0) continue;
      publish(&FixPathsRequest::missingChecked, ++checked);
      ++tick;
      // A file of the same name that is not as long as the song the singer sang is another song.
      std::optional<int32_t> measured;
      auto sameSong = [&](const std::u16string& candidate) {
        int32_t length = static_cast<int32_t>(zelGetSongLen(candidate.c_str(), 0));
        // A saved length of 200 accepts 199 to 201 seconds; an unknown one accepts any file. The
        // measured length is kept so that an accepted file is not measured twice.
        if (song.length > 0 && std::abs(length - song.length) > kLengthTolerance) return false;
        measured = length;
        return true;
      };
      auto where =
          PathRelocator::relocate(song.path, rootList, [&] { return cancelled(); }, sameSong);
      if (where) {
        publish(&FixPathsRequest::found, ++found);
        std::u16string p = *where;
        int32_t type = whatIsIt(p);
        int32_t length =
            measured ? *measured : static_cast<int32_t>(zelGetSongLen(p.c_str(), 0));
        // relocate also returns nothing when it is cancelled, so without the last test a song
        // whose search was cut short would be removed as lost.
        repairs.push_back(SingerStore::Repair{song.path, p, type, length});
      } else if (song.missing && reportAndRemove && !cancelled()) {
        report += cutUtf8(plat::utf16ToUtf8(name), kReportNameBytes);
        report += '\t';
        report += plat::utf16ToUtf8(song.path);
        report += "\r\n";
        repairs.push_back(SingerStore::Repair{song.path, {}, 0, 0});
        ++tick;
      }
    }
    // Runs after a cancel too, so the repairs found up to then are kept.
    store.applyRepair(name, repairs);
  }
  if (reportAndRemove) {
    std::string path = plat::joinPath(reportFolder(), kReportName);
    if (!plat::writeFileAtomic(path, report, 0644))
      ReportError("The list of songs that could not be found could not be written to %s",
                  path.c_str());
  }
  store.save({}, false);

  {
    std::lock_guard dl(doneM_);
    // Set under doneM_ so that a waiting cancel cannot miss it between its test and its sleep.
    cancel_.store(2);
  }
  doneCv_.notify_all();
  send(0, 0);
  send(0, 1);
  // This and the clearing of request_ must come before running_ falls: a new start could otherwise
  // set both for its own run and have this thread undo them.
  store.setFixing(false);
  {
    std::lock_guard rk(requestM_);
    request_ = nullptr;
  }
  {
    std::lock_guard dl(doneM_);
    running_.store(false);
  }
  doneCv_.notify_all();
}

}  // namespace zel
