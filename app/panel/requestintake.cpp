#include "app/panel/requestintake.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/panel/requestfields.h"
#include "engine/zel.h"
#include "platform/core/text.h"

namespace zel::app {

namespace {

constexpr int32_t kRequestList = 1;
constexpr int32_t kEncodedUnits = 8192;
constexpr int32_t kPictureNameUnits = 1024;

std::u16string trimmed(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return s.substr(a, b - a);
}

std::u16string urlEncoded(const std::u16string& text) {
  std::u16string out(kEncodedUnits, u'\0');
  if (zelURLEncode(text.c_str(), out.data(), kEncodedUnits) < 0) return {};
  return std::u16string(plat::u16view(out.data(), kEncodedUnits));
}

// The song's name as a guest knows it: no folders, no extension.
std::u16string songName(const std::u16string& path) {
  std::u16string name = path;
  if (size_t dot = name.rfind(u'.'); dot != std::u16string::npos) name.resize(dot);
  if (size_t sep = name.find_last_of(u"/\\"); sep != std::u16string::npos) name.erase(0, sep + 1);
  return name;
}

// The song's name goes into the reply's HTML: a path can hold markup.
std::u16string htmlEscaped(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool keyInRange(int32_t key) { return key >= -5 && key <= 5; }

constexpr int32_t kFolderListUnits = 16384;

// A song of the index; while the index answers for none (it is being rebuilt, or the file came
// after its last run), a regular file under one of the folders it indexes.
bool knownSongFile(const std::u16string& path) {
  if (zelIsValidSong(path.c_str()) == 1) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::path(plat::utf16ToUtf8(path)), ec);
  if (ec || !fs::is_regular_file(file, ec)) return false;
  std::vector<char16_t> buffer(kFolderListUnits + 1, u'\0');
  if (zelGetReg(u"Files", u"Search Folders", buffer.data(), kFolderListUnits * 2) < 0) return false;
  const std::u16string list(plat::u16view(buffer.data(), kFolderListUnits));
  const std::string f = file.string();
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find(u'\n', from);
    if (end == std::u16string::npos) end = list.size();
    const std::u16string folder = trimmed(list.substr(from, end - from));
    from = end + 1;
    if (folder.empty() || folder[0] != u'/') continue;
    std::string root = fs::weakly_canonical(fs::path(plat::utf16ToUtf8(folder)), ec).string();
    if (ec || root.empty()) continue;
    if (root.back() != '/') root += '/';
    if (f.compare(0, root.size(), root) == 0) return true;
  }
  return false;
}

}  // namespace

RequestIntake::RequestIntake(const ProgramOptions& options, std::string dataFolder, Hooks hooks)
    : options_(options), dataFolder_(std::move(dataFolder)), hooks_(std::move(hooks)) {
  if (!hooks_.sendAction) hooks_.sendAction = [](const std::string& a) { return zelSendAction(a.c_str()); };
  if (!hooks_.knownSong) hooks_.knownSong = [](const std::u16string& p) { return knownSongFile(p); };
  if (!hooks_.saveRequestList) hooks_.saveRequestList = [] { queSave(kRequestList); };
}

void RequestIntake::saveRequestList() {
  if (inBatch_) {
    unsaved_ = true;
    return;
  }
  hooks_.saveRequestList();
  unsaved_ = false;
}

void RequestIntake::saveTaken() {
  if (unsaved_ && !inBatch_) saveRequestList();
}

void RequestIntake::queueWebRequest(std::string_view line) { queued_.emplace_back(line); }

void RequestIntake::takeNextQueued() {
  const std::string line = std::move(queued_.front());
  queued_.pop_front();
  inBatch_ = true;
  try {
    addWebRequest(line);
  } catch (...) {
    inBatch_ = false;
    throw;
  }
  inBatch_ = false;
}

void RequestIntake::flash() {
  if (inBatch_) flashPending_ = true;
  else if (hooks_.flashNewRequest) hooks_.flashNewRequest();
}

void RequestIntake::endSlice() {
  if (changed_ && hooks_.updateButtons) hooks_.updateButtons();
  if (flashPending_ && hooks_.flashNewRequest) hooks_.flashNewRequest();
  changed_ = flashPending_ = false;
  if (queued_.empty() && unsaved_) saveRequestList();
}

bool RequestIntake::takeQueued(std::chrono::steady_clock::duration budget, size_t maxLines) {
  const auto until = std::chrono::steady_clock::now() + budget;
  for (size_t n = 0; !queued_.empty();) {
    takeNextQueued();
    if (++n >= maxLines || std::chrono::steady_clock::now() >= until) break;
  }
  endSlice();
  return !queued_.empty();
}

void RequestIntake::takeAllQueued(bool showRows) {
  Hooks kept;
  if (!showRows) {
    // The views are going: only the stores take the lines in.
    kept = hooks_;
    hooks_.requestRowAdded = nullptr;
    hooks_.flashNewRequest = nullptr;
    hooks_.updateButtons = nullptr;
    hooks_.reviewPicture = nullptr;
    hooks_.singersChanged = nullptr;
  }
  while (!queued_.empty()) takeNextQueued();
  endSlice();
  if (!showRows) hooks_ = std::move(kept);
}

void RequestIntake::log(const std::string& line) const {
  if (hooks_.log) hooks_.log(line);
}

void RequestIntake::addWebRequest(std::string_view line) {
  size_t count = 0;
  const std::optional<RequestFields> fields = decodeRequestLine(line, &count);
  if (!fields) {
    log("Invaid Request (" + std::string(line) + ")");
    log(std::to_string(count - 1));
    return;
  }
  const std::u16string &terms = fields->terms, &file = fields->file, &singer = fields->singer,
                       &note = fields->note, &uid = fields->uid;
  // The link has already deleted the request at the service: a field that is no number counts
  // as 0 and the request is kept.
  if (!fields->time) log("AddWebRequest: the time is not a number; 0 is taken");
  const int32_t time = fields->time.value_or(0);

  // The link's own reading: a line it fetched a picture for is never taken for a song.
  char16_t pictureName[kPictureNameUnits] = {};
  const int32_t picture = zelGuestPictureName(std::string(line).c_str(), pictureName, kPictureNameUnits);
  if (picture != 0) {
    if (picture < 0) {
      log("AddWebRequest: the picture's singer name names no file; nothing was fetched");
      return;
    }
    takePicture(singer, std::u16string(plat::u16view(pictureName, kPictureNameUnits)));
    return;
  }
  // A path is the guest's text: only a song of the index is filed as one; anything else is
  // kept as the guest's message.
  if (!file.empty() && !(file[0] == u'/' && hooks_.knownSong(file))) {
    log("AddWebRequest: \"" + plat::utf16ToUtf8(file) + "\" is no song of the index; filed as a message");
  } else if (!file.empty()) {
    if (!fields->key) log("AddWebRequest: the key is not a number; 0 is taken");
    const int32_t key = fields->key.value_or(0);
    if (isAlreadyRequested(file)) {
      reply(u"The requested song:<br><br><b>" + htmlEscaped(songName(file)) +
                u"</b><br><br>is already in the list, or has recently been played.<br><br>Please "
                u"choose another song!",
            uid);
      return;
    }
    addRequest(singer, note, file, key, terms, time, uid, -1);
    log("Search Terms: |" + plat::utf16ToUtf8(terms) + "|");
    flash();
    return;
  } else if (singer == u"Server Message") {
    const std::string domain = hooks_.serviceDomain ? hooks_.serviceDomain() : std::string();
    const std::string footer = "Message from " + (domain.empty() ? std::string("the request service") : domain);
    const std::string text = plat::utf16ToUtf8(trimmed(note));
    if (hooks_.notice) hooks_.notice(text, footer);
    else zelMessage(0, text.c_str(), "Server Message", 0, "", "", 0, footer.c_str(), 0);
    return;
  }
  addRequest(singer, note, std::u16string(kMessageEntry), 0, u"", time, uid, -1);
  flash();
}

void RequestIntake::takePicture(const std::u16string& singer, const std::u16string& fileName) {
  // "FROMDJ" is a field the guest types: only the host's "no verify" option skips the review.
  if (options_.RequestAppNoVerify != 1) {
    if (hooks_.reviewPicture) hooks_.reviewPicture(singer);
    flash();
    return;
  }
  if (hooks_.singersLoaded && !hooks_.singersLoaded()) {
    log("AddWebRequest: the saved singers are not loaded; the picture is not taken");
    return;
  }
  // A name that differs from a saved singer's only in letter case is that singer: looked up
  // first, so that the guest's spelling does not rename them.
  int32_t index = sngGetSingerID(singer.c_str());
  if (index < 0) index = sngAddSinger(singer.c_str());
  const std::u16string path = plat::utf8ToUtf16(dataFolder_ + "/Profiles/WebTemp/") + fileName;
  if (index >= 0) zelCreateProfilePic(index, path.c_str());
  zelDeleteFile(path.c_str());
  if (hooks_.singersChanged) hooks_.singersChanged();
}

void RequestIntake::reply(const std::u16string& html, const std::u16string& uid) {
  const std::u16string action = u"reply&msg=" + urlEncoded(html) + u"&uid=" + urlEncoded(uid);
  hooks_.sendAction(plat::utf16ToUtf8(action));
}

int32_t RequestIntake::addRequest(const std::u16string& name, const std::u16string& note,
                                  const std::u16string& file, int32_t key,
                                  const std::u16string& searchTerms, int32_t timeStamp,
                                  const std::u16string& uid, int32_t firstLast) {
  int32_t position = -1;
  bool lookUp = false;
  if (firstLast == -1) {
    position = options_.NewRequestsOnTop - 1;
    lookUp = true;
  } else if (firstLast == 0) {
    position = 0;
  }
  std::u16string singer = trimmed(name);
  if (singer == u"Server Message") singer = u"[Server Message]";
  if (file.empty()) return 0;
  if (hooks_.requestListLoaded && !hooks_.requestListLoaded()) {
    log("AddRequest: the request list is not loaded yet; the request is not filed");
    return 0;
  }
  int32_t added = 0;
  // Outside -5..+5 a new entry gets 0 and an existing one keeps its key (255 leaves it).
  const int16_t key16 = static_cast<int16_t>(keyInRange(key) ? key : 0);
  int32_t at = -1;
  if (file[0] == u'/') {
    const int32_t existing = lookUp ? queSongByFilename(kRequestList, file.c_str()) : -1;
    if (existing >= 0) {
      // Asked again: only the key changes.
      queEditSong(kRequestList, existing, nullptr, nullptr, nullptr, keyInRange(key) ? key : 255, 0);
      saveRequestList();
      return 0;
    }
    at = queAddSong(kRequestList, file.c_str(), singer.c_str(), note.c_str(), key16, timeStamp, position,
                    uid.c_str(), searchTerms.c_str());
    if (at < 0) {
      log("AddRequest: queAddSong() Failed!");
      return 0;
    }
    added = 1;
  } else {
    at = queAddSong(kRequestList, file.c_str(), singer.c_str(), note.c_str(), 0, timeStamp, position,
                    uid.c_str(), nullptr);
    // No row for an entry the store did not take: the view would be out of step.
    if (at < 0) return 0;
  }
  if (hooks_.requestRowAdded) hooks_.requestRowAdded(at);
  saveRequestList();
  if (inBatch_) changed_ = true;
  else if (hooks_.updateButtons) hooks_.updateButtons();
  return added;
}

bool RequestIntake::isAlreadyRequested(const std::u16string& song) const {
  return queSongByFilename(kRequestList, song.c_str()) >= 0;
}

}  // namespace zel::app
