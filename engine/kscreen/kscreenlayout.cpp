/*
 * Keeps the karaoke screen's layout in a live record and in files, and turns a layout's background
 * key into something to show. A load first puts the chosen preset's bytes into the current file,
 * then reads that file; a save writes the current file, then the preset, then the live record.
 * Once a live record exists, changes to it go through runBetweenFrames, which hands them to an
 * attached screen thread or otherwise runs them on the caller's. m_ guards that hand-over and is
 * released before the work runs; applyMutex_ keeps two pieces of work from running together.
 */
#include "engine/kscreen/kscreenlayout.h"

#include <cstring>
#include <span>
#include <vector>

#include "engine/core/engine.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/media/screensignals.h"
#include "engine/songfile/filetypes.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kCaptionChars = 80;
constexpr size_t kBackgroundChars = 80;
// No layout file is anywhere near this; a larger "default" is not a layout and is not copied.
constexpr size_t kMaxLayoutFileBytes = 1u << 20;
constexpr unsigned kLayoutFileMode = 0600;

// Values for videoPlayState: handed over when a request is queued, applied after a save, loaded
// after a load or a try-out.
enum : int32_t { kLayoutHandedOver = 6, kLayoutApplied = 7, kLayoutLoaded = 8 };

// The record's own bytes are the file format, so changing the size or order of its fields changes
// what existing files mean.
std::span<const uint8_t> bytesOf(const KScreenLayout& l) {
  return {reinterpret_cast<const uint8_t*>(&l), sizeof l};
}

void forEachCaption(KScreenLayout& l, const std::function<void(char16_t*)>& f) {
  for (auto& t : l.headerText) f(t);
  for (auto& t : l.footerText) f(t);
}

// The preset of that name: the exact file name first, else one that differs only in letter case
// (presets made on a system that ignores case).
std::optional<std::string> findPreset(const std::string& folder, const std::string& name) {
  return plat::findFileNoCase(folder, name + ".dat");
}

}  // namespace

// With the same buffer on both sides only the trimming runs. A field filled to the end gets no
// terminator. "ab" plus two blanks with n = 4 becomes "ab" plus two NULs, and the result is 2.
size_t copyTrimmed(char16_t* dst, const char16_t* src, size_t n) {
  if (n == 0) return 0;
  if (dst != src) {
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
  }
  size_t len = n;
  while (len > 0 && (dst[len - 1] == u' ' || dst[len - 1] == 0)) dst[--len] = 0;
  return len;
}

std::u16string layoutBackgroundKey(const KScreenLayout& layout) {
  // The extra unit keeps the buffer terminated when the key fills its whole field.
  char16_t buf[kBackgroundChars + 1] = {};
  copyTrimmed(buf, layout.background, kBackgroundChars);
  return std::u16string(plat::u16view(buf, kBackgroundChars));
}

BackgroundSpec readBackgroundSpec(std::u16string_view key, const std::string& dataFolder) {
  BackgroundSpec out;
  if (key.empty()) return out;
  if (key.substr(0, 2) == u"@1") {
    out.kind = BackgroundKind::Collage;
    return out;
  }
  std::string text = plat::utf16ToUtf8(key);
  if (key.substr(0, 7) == u"webcam:") {
    out.kind = BackgroundKind::Camera;
    out.source = std::move(text);
    return out;
  }
  // Only file keys have their separators changed; a camera address has already been returned with
  // its backslashes intact.
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text[0] == '/') {
    out.source = text;
  } else {
    // Under "Backgrounds", each part of the name found in any letter case when not exactly.
    std::string folder = plat::joinPath(dataFolder, "Backgrounds");
    out.source = plat::joinPath(folder, text);
    if (!plat::fileExists(out.source)) {
      // Walks the name part by part: for custom/beach.jpg it looks for custom in Backgrounds, then
      // for beach.jpg in the folder it found. Empty parts from doubled slashes are skipped. When a
      // part is missing, source keeps the exact path built above.
      std::string at = folder;
      bool found = true;
      size_t from = 0;
      while (found && from <= text.size()) {
        size_t cut = text.find('/', from);
        std::string part = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        if (!part.empty()) {
          auto next = plat::findFileNoCase(at, part);
          if (next) at = *next;
          else found = false;
        }
        if (cut == std::string::npos) break;
        from = cut + 1;
      }
      if (found) out.source = at;
    }
  }
  constexpr std::string_view kColour = "/COLOR";
  // The plain key COLOR has five characters and fails the size test, so it goes on to the picture
  // branch, while custom\COLOR passes. Letter case must match here.
  const bool colourKey = text.size() >= kColour.size() &&
                         std::string_view(text).substr(text.size() - kColour.size()) == kColour;
  if (colourKey) {
    if (!plat::fileExists(out.source)) {
      out.source.clear();
      return out;
    }
    out.kind = BackgroundKind::Colour;
    return out;
  }
  out.kind = isVideoType(plat::utf8ToUtf16(out.source)) == 1 ? BackgroundKind::Video
                                                               : BackgroundKind::Picture;
  return out;
}

KScreenLayout defaultKScreenLayout() {
  // Colours are 0x00BBGGRR.
  constexpr int32_t kWhite = 0x00FFFFFF, kYellow = 0x0000FFFF, kNightBlue = 0x00401808;
  // Starting from zeros, whatever is not set below stays 0 or empty.
  KScreenLayout l{};
  l.showPictures[0] = 1;
  l.listColour = kWhite;
  l.showList = 1;
  l.listLeft = 94;
  l.listTop = 27;
  l.pictureCount[0] = 2;
  plat::copyToField(l.listFont, 32, u"Liberation Sans");
  l.listFontSize = 20;
  l.listBold = 1;
  for (int m : {0, 1}) l.showHeader[m] = l.showFooter[m] = 1;
  plat::copyToField(l.headerText[0], kCaptionChars, u"Karaoke Tonight");
  plat::copyToField(l.footerText[0], kCaptionChars, kScanPromise);
  plat::copyToField(l.headerText[1], kCaptionChars, u"Now Singing: %SINGER%");
  plat::copyToField(l.footerText[1], kCaptionChars, u"%SONG%");
  plat::copyToField(l.background, kBackgroundChars, u"COLOR");
  for (int m : {0, 1, 2}) {
    l.captionAlign[m] = 2;
    l.captionColour[m] = m == 1 ? kYellow : kWhite;
    l.qrColour[m] = kWhite;
  }
  plat::copyToField(l.captionFont, 32, u"Liberation Sans");
  l.captionFontSize = 16;  // 16 x s points fit the 27 units of a caption band
  l.captionBold = 1;
  l.showQrCode[0] = 1;
  l.lyricsBackground = 1;
  l.albumScreen = 1;
  l.timerPosition[1] = 2;
  l.fillColour = kNightBlue;
  l.listLength = 5;
  l.pictureStyle[0] = l.pictureStyle[1] = 1;
  l.smoothCdg = 1;
  l.dimLevel = 40;
  l.cropBackground = 1;
  l.cropProfilePicture = 1;
  return l;
}

KScreenLayouts& KScreenLayouts::global() {
  static KScreenLayouts* s = new KScreenLayouts;  // the screen thread may outlive static teardown
  return *s;
}

// Names become file names. No dot or slash is allowed, so a name can neither leave the layouts
// folder nor bring its own extension.
bool KScreenLayouts::validName(std::string_view name) {
  if (name.size() > kMaxNameChars) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr(" _-()&[]", c) != nullptr;
    // strchr also finds the closing NUL of its string, so a zero byte would count as allowed
    // without the separate test.
    if (!ok || c == 0) return false;
  }
  return true;
}

bool KScreenLayouts::reservedName(std::string_view name) {
  return plat::iequalsAscii(name, std::string_view("kscreen_current")) || name == kDefaultsName;
}

std::string KScreenLayouts::layoutsFolder() const {
  const std::string& data = engine().dataFolder();
  if (data.empty()) return {};
  std::string folder = plat::joinPath(data, kLayoutsFolder);
  plat::makeDirectories(folder, 0700);
  return folder;
}

std::optional<std::string> KScreenLayouts::defaultFile() const {
  const std::string& program = engine().programFolder();
  if (program.empty()) return std::nullopt;
  auto assets = plat::findFileNoCase(program, kAssetsFolder);
  if (!assets) return std::nullopt;
  return plat::findFileNoCase(*assets, kDefaultFile);
}

// An empty or null name just reads the current file. Otherwise the name is emptied once its preset
// has become the current file. The first `out` loaded becomes the live record, so it must outlive
// the screen's use of it.
int32_t KScreenLayouts::load(char* name, KScreenLayout* out) {
  if (!out) return -1;
  std::string folder = layoutsFolder();
  if (folder.empty()) return -1;
  const std::string current = plat::joinPath(folder, kCurrentFile);

  // Without a current file the shipped default takes its place; if that fails, the read further
  // down returns -1.
  if (!plat::fileExists(current)) {
    if (auto def = defaultFile())
      if (auto bytes = plat::readFile(*def, kMaxLayoutFileBytes))
        plat::writeFileAtomic(current, *bytes, kLayoutFileMode);
  }

  if (name && name[0]) {
    std::string_view n(name);
    if (!validName(n)) return -1;
    std::optional<std::string> source = n == kDefaultsName ? defaultFile()
                                                           : findPreset(folder, std::string(n));
    if (!source) return -1;
    auto bytes = plat::readFile(*source, kMaxLayoutFileBytes);
    // A preset that could not be put in place is not reported as loaded.
    if (!bytes || !plat::writeFileAtomic(current, *bytes, kLayoutFileMode)) return -1;
    name[0] = 0;
  }

  // Reading no more than the record's size keeps the copies below inside the record, even for a
  // longer file.
  auto bytes = plat::readFilePrefix(current, sizeof(KScreenLayout));
  if (!bytes) return -1;
  // A shorter file leaves the rest of the record as it was.
  const size_t n = bytes->size();

  KScreenLayout* live = this->live();
  if (!live) {
    // The first record: the screen does not know it yet, so it is filled, trimmed and adopted
    // here; a screen thread that waits for it reads it only once it is complete.
    std::memcpy(out, bytes->data(), n);
    forEachCaption(*out, [](char16_t* t) { copyTrimmed(t, t, kCaptionChars); });
    std::lock_guard<std::mutex> g(applyMutex_);
    // The release store pairs with the acquire in live(): a thread that sees this pointer also
    // sees the filled record.
    live_.store(out, std::memory_order_release);
    finishLoad(out, false);
    return 0;
  }
  // A record the screen does not draw from can be filled at once, on this thread.
  if (out != live) std::memcpy(out, bytes->data(), n);
  // The screen's own record changes only between two frames.
  return runBetweenFrames([this, out, live, &bytes, n] {
    // `bytes` is captured by reference, which works because runBetweenFrames does not return while
    // this can still run.
    if (out == live) std::memcpy(live, bytes->data(), n);
    finishLoad(live);
    return 0;
  });
}

void KScreenLayouts::finishLoad(KScreenLayout* live, bool trim) {
  // Read once into f, so that the null test and the call use the same pointer. The hook runs with
  // applyMutex_ held.
  if (auto f = kscreenHooks().layoutBackgroundChanged.load()) f(*live);
  if (trim) forEachCaption(*live, [](char16_t* t) { copyTrimmed(t, t, kCaptionChars); });
  screenSignals().videoPlayState.store(kLayoutLoaded);
}

// An empty name saves the current layout without a preset.
int32_t KScreenLayouts::save(const char* name, KScreenLayout* record) {
  if (!record) return -1;
  std::string n = name ? std::string(name) : std::string();
  if (!validName(n) || reservedName(n)) return -1;
  if (layoutsFolder().empty()) return -1;
  return runBetweenFrames([this, n, record] { return apply(n, record); });
}

int32_t KScreenLayouts::apply(const std::string& name, KScreenLayout* record) {
  // Ends each caption within its field, cutting a full one to 79 characters. This changes the
  // caller's record too.
  forEachCaption(*record, [](char16_t* t) { t[kCaptionChars - 1] = 0; });
  std::string folder = layoutsFolder();
  bool ok = !folder.empty() &&
            plat::writeFileAtomic(plat::joinPath(folder, kCurrentFile), bytesOf(*record),
                                  kLayoutFileMode);
  if (ok && !name.empty()) {
    // Saving "My Set" over "my set" replaces that preset under the new spelling.
    std::string exact = plat::joinPath(folder, name + ".dat");
    // Looked up before the write, because afterwards the exact name exists and would be found
    // first, hiding the old spelling. The old file goes only after the new one is written.
    auto twin = findPreset(folder, name);
    ok = plat::writeFileAtomic(exact, bytesOf(*record), kLayoutFileMode);
    if (ok && twin && *twin != exact) plat::removeFile(*twin);
  }
  KScreenLayout* live = this->live();
  // The screen takes the record even when a file could not be written; the result speaks of the
  // files alone.
  if (live && live != record) std::memcpy(live, record, sizeof *live);
  if (live)
    if (auto f = kscreenHooks().layoutBackgroundChanged.load()) f(*live);
  ScreenSignals& s = screenSignals();
  s.videoPlayState.store(kLayoutApplied);
  s.decoderReset.store(7);
  s.screenDirty.fetch_add(1);
  return ok ? 0 : -1;
}

int32_t KScreenLayouts::tryOut(const KScreenLayout& record) {
  KScreenLayout* live = this->live();
  if (!live) return -1;
  return runBetweenFrames([this, live, &record] {
    if (live != &record) std::memcpy(live, &record, sizeof *live);
    finishLoad(live);
    return 0;
  });
}

// A null or empty name and a preset that does not exist both give 0; -1 is for names that are
// invalid or reserved.
int32_t KScreenLayouts::remove(const char* name) {
  if (!name || !name[0]) return 0;
  std::string n(name);
  // Deleting "kscreen_current" would delete the current layout itself.
  if (!validName(n) || reservedName(n)) return -1;
  std::string folder = layoutsFolder();
  if (folder.empty()) return 0;
  if (auto file = findPreset(folder, n)) plat::removeFile(*file);
  return 0;
}

// applyMutex_ is not recursive, so work must not come back here on the same thread.
int32_t KScreenLayouts::runHere(const Work& work) {
  std::lock_guard<std::mutex> g(applyMutex_);
  return work();
}

// The request lives on this stack, so the method returns only when nothing points to it or runs it
// any more. An attached screen thread must not call this: it would wait for its own applyPending.
int32_t KScreenLayouts::runBetweenFrames(Work work) {
  std::unique_lock<std::mutex> lk(m_);
  if (!attached_) {
    lk.unlock();
    return runHere(work);
  }
  Request req{std::move(work)};
  // If save A is queued when save B arrives, A returns -1 and B is queued. A request already taken
  // is no longer in pending_ and finishes undisturbed.
  if (pending_) {
    // A newer hand-over replaces one the screen has not taken: that one never happens.
    pending_->done = true;
    pending_->result = -1;
  }
  pending_ = &req;
  screenSignals().videoPlayState.store(kLayoutHandedOver);
  cv_.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  // All waiters share one condition variable, so each wake-up checks its own request again. The
  // deadline is fixed beforehand and wake-ups do not extend it.
  while (!req.done) {
    // A replaced request would be done, so pending_ still points to this one and may be cleared.
    if (!req.taken && !attached_) {
      // The screen thread ended without taking it.
      pending_ = nullptr;
      lk.unlock();
      return runHere(req.work);
    }
    if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && !req.done) {
      if (!req.taken) {
        pending_ = nullptr;  // withdrawn: a later frame must not apply a stale record
        return -1;
      }
      // No time limit here: the running work may refer to the caller's locals, which must stay
      // until it ends.
      cv_.wait(lk, [&] { return req.done; });  // being applied right now
    }
  }
  return req.result;
}

bool KScreenLayouts::applyPending() {
  std::unique_lock<std::mutex> lk(m_);
  Request* r = pending_;
  if (!r) return false;
  pending_ = nullptr;
  // Set under the lock, this keeps the owner waiting, so r stays valid while m_ is free for others
  // to queue.
  r->taken = true;
  lk.unlock();
  int32_t result = runHere(r->work);
  lk.lock();
  // r is not touched after the lock is released, since its owner may then return and the request
  // is gone.
  r->result = result;
  r->done = true;
  cv_.notify_all();
  return true;
}

void KScreenLayouts::attachScreenThread() {
  std::lock_guard<std::mutex> lk(m_);
  attached_ = true;
}

void KScreenLayouts::detachScreenThread() {
  std::lock_guard<std::mutex> lk(m_);
  attached_ = false;
  // Wakes the waiters, so that a request not yet taken runs on its caller's thread instead of
  // sitting out the deadline.
  cv_.notify_all();
}

void KScreenLayouts::resetForTesting() {
  std::lock_guard<std::mutex> lk(m_);
  // Only the pointer is dropped; the record belongs to whoever passed it to load.
  live_.store(nullptr);
  pending_ = nullptr;
  attached_ = false;
  wait_ = kHandOverWait;
}

}  // namespace zel
