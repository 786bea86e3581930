/*
 * Uploads the graphics of the current song from one background thread. handOver copies the line's
 * packets into pending_ and starts the thread if needed; run takes the song out, encodes it, zips
 * it into its own temporary folder and sends it. The mutex guards pending_, the flags and the
 * thread handle, while encoding and upload run without it so that callers do not wait for them.
 * The thread ends by itself when the option is off, the login is gone or a file cannot be made,
 * and a later handOver starts a new one.
 */
#include "engine/weblink/karaokeupload.h"

#include <climits>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/core/atomics.h"
#include "engine/core/options.h"
#include "engine/songfile/cdgpackets.h"
#include "engine/weblink/cdgstream.h"
#include "engine/weblink/linktempfolder.h"
#include "engine/weblink/requestlink.h"
#include "engine/weblink/uploads.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {
// On Linux setpriority with a thread id changes that thread alone, so the rest of the program
// keeps its priority.
constexpr int kBelowNormalNice = 10;
constexpr size_t kPathUnits = 260;
}  // namespace

KaraokeUpload& KaraokeUpload::global() {
  // What the thread uses is made first, so that it is destroyed after the thread was stopped.
  RequestLink::global();
  RequestUploads::global();
  LinkTempFolder::global();
  static KaraokeUpload k;
  return k;
}

KaraokeUpload::~KaraokeUpload() { shutdown(); }

void KaraokeUpload::setStepForTesting(std::chrono::milliseconds step) {
  std::lock_guard<std::mutex> lk(m_);
  step_ = step;
}

bool KaraokeUpload::running() {
  std::lock_guard<std::mutex> lk(m_);
  return running_;
}

void KaraokeUpload::handOver(const LineRecord* line) {
  if (!line || ald(line->state) == kZelLineTornDown) return;
  if (option(&EngineOptions::RequestAppKaraokeScreen) == 0) return;
  std::optional<Song> song;
  const uint8_t* data = ald(line->cdgData);
  int32_t count = ald(line->cdgPackets);
  std::u16string_view path = plat::u16view(line->path, kPathUnits);
  // A line without a slot, packets or path leaves song empty, which below also discards a song
  // still waiting.
  if (ald(line->slot) && data && count > 0 && !path.empty()) {
    song.emplace();
    song->path = std::u16string(path);
    song->channel = ald(line->cdgChannel);
    song->packets.assign(data, data + static_cast<size_t>(count) * kCdgPacketBytes);
  }
  std::thread finished;
  {
    std::lock_guard<std::mutex> lk(m_);
    // There is one place to wait in: a newer song replaces one the thread has not taken yet.
    pending_ = std::move(song);
    if (running_ || !pending_) return;
    finished = std::move(thread_);  // a thread that left its loop; it is about to end
    running_ = true;
    quit_ = false;
  }
  // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
  // first.
  if (finished.joinable()) finished.join();
  std::lock_guard<std::mutex> lk(m_);
  try {
    thread_ = std::thread(&KaraokeUpload::run, this);
  } catch (...) {
    // Lets the next handOver try to start a thread again.
    running_ = false;
  }
}

void KaraokeUpload::shutdown() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lk(m_);
    quit_ = true;
    t = std::move(thread_);
  }
  cv_.notify_all();
  // Joined without the lock, since run needs m_ to see quit_ and to clear running_.
  if (t.joinable()) t.join();
  std::lock_guard<std::mutex> lk(m_);
  pending_.reset();
  running_ = false;
}

void KaraokeUpload::run() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBelowNormalNice);
  std::string folder = LinkTempFolder::global().makeUploadFolder();
  std::u16string lastPath;
  int32_t lastChannel = INT32_MIN;
  while (!folder.empty() && option(&EngineOptions::RequestAppKaraokeScreen) != 0) {
    std::optional<Song> song;
    {
      std::unique_lock<std::mutex> lk(m_);
      // A new song does not end this wait, only quit_ does. Songs handed over within one step (100
      // ms by default) therefore shrink to the last of them.
      cv_.wait_for(lk, step_, [&] { return quit_; });
      if (quit_) break;
      song = std::move(pending_);
      pending_.reset();
    }
    // The password is known only while the link is logged in.
    if (!RequestLink::global().login()) break;
    if (!song || (song->path == lastPath && song->channel == lastChannel)) continue;
    // Noted before the work, so a song whose stream comes out empty is not encoded again at the
    // next handover.
    lastPath = song->path;
    lastChannel = song->channel;
    std::vector<uint8_t> stream = CdgStreamEncoder::encode(
        song->packets.data(), song->packets.size() / kCdgPacketBytes, song->channel);
    // Frees the packet copy before the slow part.
    song.reset();
    if (stream.empty()) continue;
    std::string zip = plat::joinPath(folder, "karaoke.zip");
    if (!writeOneMemberZip(zip, u"karaoke.dat", stream, nullptr)) break;
    RequestUploads::global().sendKarFile(&zip, nullptr, nullptr);
    plat::removeFile(zip);
  }
  if (!folder.empty()) LinkTempFolder::global().deleteSubfolder(folder);
  std::lock_guard<std::mutex> lk(m_);
  running_ = false;
}

}  // namespace zel
