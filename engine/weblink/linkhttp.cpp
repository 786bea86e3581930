/*
 * Runs one blocking HTTP transfer at a time over a pair of curl handles that live as long as the
 * object. get and post set the request up through prepare, then perform drives it while collect
 * gathers the reply in response_. The next request wipes that reply, so it must be read before
 * then. An abort is seen when data arrives or around a wait, and wake cuts the wait short from
 * another thread.
 */
#include "engine/weblink/linkhttp.h"

#include <string.h>

namespace zel {

// If either handle cannot be made, ready() is false and requests return -1.
LinkHttp::LinkHttp(Timeouts t) : timeouts_(t) {
  LinkTransport::initLibrary();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
}

LinkHttp::~LinkHttp() {
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
  clearResponse();
}

void LinkHttp::clearResponse() {
  // Wipes with a call that may not be optimised away, and before clear(), while size() still
  // covers the text.
  if (!response_.empty()) explicit_bzero(response_.data(), response_.size());
  response_.clear();
}

void LinkHttp::wake() {
  if (multi_) curl_multi_wakeup(multi_);
}

void LinkHttp::prepare(const std::string& url, std::chrono::milliseconds total) {
  // A reset drops every option of the last request (its body above all) but keeps the open
  // connections and the name cache.
  curl_easy_reset(easy_);
  // libcurl does not copy option lists, so the returned one is held in a member. A total of 10 s
  // replaces the default 30 s; 0 or 60 s leaves it at 30 s.
  resolve_ = LinkTransport::apply(easy_, timeouts_.connect,
                                  total.count() > 0 && total < timeouts_.total ? total
                                                                               : timeouts_.total);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &LinkHttp::collect);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
}

int64_t LinkHttp::get(const std::string& url, size_t cap) {
  if (!ready()) return -1;
  prepare(url, {});
  curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  return perform(cap);
}

int64_t LinkHttp::post(const std::string& url, std::string_view body, size_t cap,
                       std::chrono::milliseconds total) {
  if (!ready()) return -1;
  prepare(url, total);
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  // Not copied by the library: the caller's text stays valid for the transfer and is wiped by it.
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  int64_t n = perform(cap);
  // The handle outlives the caller's text, so it must not keep pointing at it.
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, nullptr);
  return n;
}

size_t LinkHttp::collect(char* data, size_t size, size_t n, void* self) {
  auto* h = static_cast<LinkHttp*>(self);
  size_t bytes = size * n;
  // Checked before appending: with a cap of 1000 and 900 bytes held, a chunk of 200 ends the
  // transfer and nothing is kept.
  if ((h->abort_ && h->abort_()) || h->response_.size() + bytes > h->cap_) {
    h->clearResponse();
    return 0;  // anything but `bytes` ends the transfer
  }
  if (h->response_.capacity() < h->response_.size() + bytes + 1)
    h->response_.reserve(h->response_.size() + bytes + 1 + kGrowBytes);
  h->response_.append(data, bytes);
  return bytes;
}

int64_t LinkHttp::perform(size_t cap) {
  clearResponse();
  cap_ = cap;
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return -1;
  bool done = false, failed = false;
  CURLcode result = CURLE_FAILED_INIT;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) failed = true;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
        done = true;
        result = msg->data.result;
      }
    }
    // Tested before the abort check, so a transfer that has just finished still counts. If nothing
    // is running and no completion was reported, done stays false and the result is -1.
    if (done || failed || running == 0) break;
    if (abort_ && abort_()) {
      failed = true;
      break;
    }
    curl_multi_poll(multi_, nullptr, 0, kWaitMs, nullptr);
    if (abort_ && abort_()) {
      failed = true;
      break;
    }
  }
  // The handle has to leave the multi handle before the next request can add it again; the open
  // connection stays with the multi handle.
  curl_multi_remove_handle(multi_, easy_);
  status_ = 0;
  certificateRefused_ = done && (result == CURLE_PEER_FAILED_VERIFICATION ||
                                 result == CURLE_SSL_ISSUER_ERROR ||
                                 result == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
                                 result == CURLE_SSL_INVALIDCERTSTATUS);
  // Read even when the result is an error, so a reply that broke the cap still leaves its status.
  if (done) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
  if (!done || failed || result != CURLE_OK) {
    clearResponse();
    return -1;
  }
  // An empty reply is a success with length 0.
  return static_cast<int64_t>(response_.size());
}

}  // namespace zel
