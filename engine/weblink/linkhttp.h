#pragma once
// The poll thread's HTTP client: one multi handle and one easy handle for the whole run of the
// thread, so the connection to the service is kept between polls. Every request starts from a
// reset handle: a GET carries no body and no credentials; only a POST carries a body. Replies
// are size-capped; a transfer can be ended from another thread (wake) and polls an abort check
// between its waits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/weblink/linktransport.h"

namespace zel {

class LinkHttp {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{30000};
  };
  static constexpr int kWaitMs = 100;          // one wait for socket activity
  static constexpr size_t kGrowBytes = 64 << 10;

  explicit LinkHttp(Timeouts t);
  ~LinkHttp();
  LinkHttp(const LinkHttp&) = delete;
  LinkHttp& operator=(const LinkHttp&) = delete;

  bool ready() const { return multi_ && easy_; }
  // The response length, or -1 when the transfer failed, was aborted, or its reply passed `cap`
  // bytes (the response is then empty).
  int64_t get(const std::string& url, size_t cap);
  // A form POST of `body`; `total` (when above 0) bounds this transfer more tightly.
  int64_t post(const std::string& url, std::string_view body, size_t cap,
               std::chrono::milliseconds total = std::chrono::milliseconds(0));
  const std::string& response() const { return response_; }
  void clearResponse();
  // HTTP status of the last transfer that completed (0 when none).
  long status() const { return status_; }
  // The last transfer failed because the service's certificate was refused.
  bool certificateRefused() const { return certificateRefused_; }

  // From any thread: the wait in progress returns at once, so the abort check runs.
  void wake();
  // Polled between waits and while bytes arrive; true ends the transfer as failed.
  void setAbortCheck(std::function<bool()> abort) { abort_ = std::move(abort); }

 private:
  void prepare(const std::string& url, std::chrono::milliseconds total);
  int64_t perform(size_t cap);
  static size_t collect(char* data, size_t size, size_t n, void* self);

  Timeouts timeouts_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  CurlSlist resolve_;
  std::string response_;
  size_t cap_ = 0;
  long status_ = 0;
  bool certificateRefused_ = false;
  std::function<bool()> abort_;
};

}  // namespace zel
