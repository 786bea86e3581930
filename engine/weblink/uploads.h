#pragma once
// Uploads to the request service: the song list guests search (an exported, compacted and
// zipped copy of the song index) and the karaoke graphics of the song on the karaoke screen.
// Both go as an HTTPS multipart POST to "https://<user>.<service host>/dj/zel9upload.php" with
// the password as the form field "password"; the same POST without a file checks the
// credentials. The user name must be a valid host label, so the password can only ever go to a
// host below the service host.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "engine/zel_weblink.h"

namespace zel {

class RequestUploads {
 public:
  static RequestUploads& global();

  static constexpr const char* kUploadPath = "/dj/zel9upload.php";
  static constexpr size_t kReplyChars = 300;       // the caller's reply buffer, terminator included
  static constexpr size_t kMaxReplyBytes = 1023;   // what is kept of the service's reply
  static constexpr size_t kMaxPathBytes = 259;
  static constexpr size_t kMaxExportBytes = 1u << 30;
  static constexpr const char* kNoReply = "Connection Failure";

  struct Timing {
    std::chrono::milliseconds busyWait{19900};  // for another upload to end
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds transferTimeout{300000};
  };

  // The exports (zel_weblink.h); `path` is UTF-8, null for a credentials check.
  int32_t sendKarFile(const std::string* path, char16_t* reply, ZelUploadCallback callback);
  int32_t createServerDB(ZelUploadCallback callback, char16_t* text);

  void setTimingForTesting(const Timing& t);

 private:
  RequestUploads() = default;

  // One upload at a time; a second one waits up to Timing::busyWait for the first to end.
  bool claim(std::chrono::milliseconds wait);
  void release();
  std::mutex busyM_;
  std::condition_variable busyCv_;
  bool busy_ = false;
  std::mutex timingM_;
  Timing timing_;
};

// Writes a zip at `zipPath` holding one deflated member `member` with `data`; false on failure,
// with `stage` telling which step failed (0 creating the file, 1 adding the member, 2 finishing).
bool writeOneMemberZip(const std::string& zipPath, std::u16string_view member,
                       std::span<const uint8_t> data, int* stage);

}  // namespace zel
