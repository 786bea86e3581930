/*
 * Runs one multipart POST at a time to the request service, either a credentials check or a file
 * upload, and builds the song list that goes up this way. createServerDB copies the index to a
 * database file, reads that into memory, zips it and passes the zip to sendKarFile. That method
 * takes the login from the running link, claims the single upload slot, performs the transfer and
 * hands the service's reply back. The callback hears of progress as a stage from 1 to 5 with a
 * percentage.
 */
#include "engine/weblink/uploads.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string.h>

#include "engine/core/atomics.h"
#include "engine/core/errorreport.h"
#include "engine/index/indexer.h"
#include "engine/songfile/zipwriter.h"
#include "engine/weblink/linktempfolder.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/requestlink.h"
#include "engine/weblink/serverindex.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr const char* kExportDb = "zelsonglist.db";
constexpr const char* kExportZip = "zelsonglist.zip";

struct Transfer {
  ZelUploadCallback callback = nullptr;
  std::string reply;  // the first kMaxReplyBytes bytes, however many pieces they come in
};

// Bytes beyond the limit are dropped but still counted as taken, because libcurl aborts a transfer
// when its writer returns less than it was given. With 1000 bytes held and 100 arriving, 23 are
// kept and 100 returned.
size_t uploadReplyWriter(char* data, size_t size, size_t n, void* p) {
  auto* t = static_cast<Transfer*>(p);
  size_t bytes = size * n;
  size_t room = RequestUploads::kMaxReplyBytes - t->reply.size();
  t->reply.append(data, bytes < room ? bytes : room);
  return bytes;
}

// Returning 0 lets the transfer go on; libcurl would abort on another value. The total is 0 until
// the upload size is known, which is reported as 0 percent.
int uploadProgress(void* p, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  auto* t = static_cast<Transfer*>(p);
  if (!t->callback) return 0;
  if (total <= 0) {
    t->callback(3, 0);
    return 0;
  }
  // Tenths of a percent place the change to stage 4 above 99.5 percent: 1990 of 2000 bytes gives
  // 995, so stage 3 with 99; 1992 gives 996, so stage 4, still with 99.
  int64_t perMille = static_cast<int64_t>(sent) * 1000 / static_cast<int64_t>(total);
  t->callback(perMille <= 995 ? 3 : 4, static_cast<int32_t>(perMille / 10));
  return 0;
}

void copyReply(char16_t* out, std::string_view reply) {
  std::u16string w = plat::utf8ToUtf16(reply);
  size_t n = std::min(w.size(), RequestUploads::kReplyChars - 1);
  // Drops a high surrogate left at the cut, so a character stored as two units is not split: if
  // unit 298 is one, 298 units are copied instead of 299.
  if (n < w.size() && n > 0 && w[n - 1] >= 0xD800 && w[n - 1] <= 0xDBFF) --n;
  plat::copyToField(out, RequestUploads::kReplyChars, std::u16string_view(w).substr(0, n));
}

struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlMimeFree {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

}  // namespace

RequestUploads& RequestUploads::global() {
  static RequestUploads u;
  return u;
}

void RequestUploads::setTimingForTesting(const Timing& t) {
  std::lock_guard<std::mutex> lk(timingM_);
  timing_ = t;
}

// True means the caller owns the slot and must call release; false means the wait ran out and
// nothing is owed.
bool RequestUploads::claim(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lk(busyM_);
  if (!busyCv_.wait_for(lk, wait, [&] { return !busy_; })) return false;
  busy_ = true;
  return true;
}

void RequestUploads::release() {
  {
    std::lock_guard<std::mutex> lk(busyM_);
    busy_ = false;
  }
  // Notifying after the lock is gone spares the woken thread a wait for it. One is enough, since
  // only one waiter can take the slot.
  busyCv_.notify_one();
}

int32_t RequestUploads::sendKarFile(const std::string* path, char16_t* reply,
                                    ZelUploadCallback callback) {
  if (RequestLink::global().state() != RequestLink::kRunning) return -1;
  // The link can leave the running state after the test above, so a missing login is checked
  // separately.
  std::optional<RequestLink::Login> login = RequestLink::global().login();
  if (!login) return -1;
  Timing timing;
  {
    std::lock_guard<std::mutex> lk(timingM_);
    timing = timing_;
  }
  if (!claim(timing.busyWait)) return -1;
  // Declared before the curl objects and so destroyed after them: the slot comes free on every
  // return, once the handle is closed.
  struct Release {
    RequestUploads* u;
    ~Release() { u->release(); }
  } releaseOnReturn{this};
  if (path && (path->size() > kMaxPathBytes || !plat::isRegularFile(*path))) return -1;
  // The name becomes part of the host the password goes to: only a plain host label will do.
  if (!isDnsLabel(login->user)) {
    static constexpr const char* kBadName =
        "The request service user name can only hold letters, digits and inner hyphens "
        "(at most 63) to upload";
    if (reply) copyReply(reply, kBadName);
    else ReportErrorText(kBadName);
    return -1;
  }
  if (login->serviceHost.empty()) return -1;
  std::string url = "https://" + login->user + "." + login->serviceHost + kUploadPath;

  std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
  if (!easy) return -1;
  CurlSlist resolve = LinkTransport::apply(easy.get(), timing.connectTimeout,
                                           timing.transferTimeout);
  Transfer t;
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &uploadReplyWriter);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);
  if (path && callback) {
    t.callback = callback;
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &uploadProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &t);
    // libcurl leaves progress calls off by default, so setting the function alone would have no
    // effect.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  }
  std::unique_ptr<curl_mime, CurlMimeFree> form(curl_mime_init(easy.get()));
  if (!form) return -1;
  curl_mimepart* part = curl_mime_addpart(form.get());
  curl_mime_name(part, "password");
  curl_mime_data(part, login->password.data(), login->password.size());
  if (path) {
    part = curl_mime_addpart(form.get());
    curl_mime_name(part, "File1");
    if (curl_mime_filedata(part, path->c_str()) != CURLE_OK) return -1;
  }
  curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, form.get());

  CURLcode rc = curl_easy_perform(easy.get());
  // The form must outlive the transfer that reads from it, and is released before the uploaded
  // file may be removed.
  form.reset();
  t.callback = nullptr;

  // Only files of our own temporary folder are removed once they are up.
  if (rc == CURLE_OK && path && LinkTempFolder::global().contains(*path)) plat::removeFile(*path);

  const bool came = !t.reply.empty();
  if (reply) copyReply(reply, came ? std::string_view(t.reply) : std::string_view(kNoReply));
  // With a file the result stays 0 even when the transfer failed. For a check only the first two
  // bytes count, so "OK ready" passes and "O" fails.
  int32_t result = 0;
  // A check passes on "OK" alone: no reply (no connection, a time-out) is a failure.
  if (!path) result = came && t.reply.compare(0, 2, "OK") == 0 ? 0 : -1;
  if (!t.reply.empty()) explicit_bzero(t.reply.data(), t.reply.size());
  return result;
}

// The text buffer works both ways: it may bring in the check command, and it receives the
// service's reply.
int32_t RequestUploads::createServerDB(ZelUploadCallback callback, char16_t* text) {
  std::u16string_view in = text ? plat::u16view(text, kReplyChars) : std::u16string_view();
  if (callback && in.substr(0, 10) == u"checkfirst")
    return sendKarFile(nullptr, text, callback) == 0 ? 0 : -1;

  if (IndexStatus* st = Indexer::global().status(); st && ald(st->active) == 1) {
    ReportErrorText("Please wait for all Indexing processes to complete!");
    return -2;
  }
  std::string folder = LinkTempFolder::global().exportFolder();
  if (folder.empty()) {
    ReportErrorText("Failed to create the temporary folder for the song list");
    return -2;
  }
  const std::string db = plat::joinPath(folder, kExportDb);
  const std::string zip = plat::joinPath(folder, kExportZip);
  // From here on the folder goes, with everything in it, however the export ends.
  struct Cleanup {
    std::string path;
    ~Cleanup() { LinkTempFolder::global().deleteSubfolder(path); }
  } cleanup{zip};

  if (callback) callback(1, 0);
  plat::removeFile(db);
  plat::removeFile(zip);
  int32_t built = buildServerIndex(db);
  // The value -1 was already reported by buildServerIndex, so only positive database codes get a
  // message here.
  if (built != 0) {
    // A copy that failed part-way is no song list: it is never uploaded.
    if (built > 0) ReportError("Failed to copy the song index (%d)", built);
    return -2;
  }
  if (callback) callback(2, 0);
  // A value left by an earlier call could otherwise select the wrong message below.
  errno = 0;
  std::optional<std::vector<uint8_t>> bytes = plat::readFile(db, kMaxExportBytes);
  if (!bytes) {
    ReportErrorText(errno == EFBIG || errno == ENOMEM ? "Out of Memory"
                                                      : "Failed to open temp database file");
    return -2;
  }
  int stage = 0;
  if (!writeOneMemberZip(zip, u"zelsonglist.db", *bytes, &stage)) {
    ReportErrorText(stage == 0   ? "Failed to create zip (0)"
                    : stage == 1 ? "Failed to create ZIP file (1)"
                                 : "Failed to create ZIP file (2)");
    return -2;
  }
  // Frees the database copy, up to 1 GiB, before an upload that may take minutes; the zip is on
  // disk by now.
  bytes.reset();
  if (callback) callback(3, 0);
  sendKarFile(&zip, text, callback);
  if (callback) callback(5, 0);
  return 0;
}

bool writeOneMemberZip(const std::string& zipPath, std::u16string_view member,
                       std::span<const uint8_t> data, int* stage) {
  auto failed = [&](int at) {
    if (stage) *stage = at;
    return false;
  };
  // The writer takes a 32-bit length, so larger data would be cut short by the cast below.
  if (data.size() > UINT32_MAX) return failed(1);
  int32_t writer = zipWriterCreate(plat::utf8ToUtf16(zipPath));
  if (writer == 0) return failed(0);
  if (!zipWriterAddEntry(writer, member, 8, data.data(), static_cast<uint32_t>(data.size()))) {
    zipWriterFinish(writer);
    plat::removeFile(zipPath);
    return failed(1);
  }
  if (!zipWriterFinish(writer)) return failed(2);
  return true;
}

}  // namespace zel
