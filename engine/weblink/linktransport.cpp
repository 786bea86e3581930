/*
 * Sets up libcurl for the link's transfers and checks the addresses and host names they use.
 * initLibrary() runs the process-wide set-up once, and apply() calls it before putting the common
 * options on a handle, so callers need no separate first step. The overrides are one shared record
 * behind a mutex: setOverrides() replaces it and apply() reads it, so a handle prepared earlier
 * keeps what it had. The parsing and name checks below hold no state and may run on any thread.
 */
#include "engine/weblink/linktransport.h"

#include <mutex>

#include "platform/core/text.h"

namespace zel {

namespace {

struct Overrides {
  // Guards both fields, so apply() sees a CA file and a resolve list from the same setOverrides()
  // call.
  std::mutex m;
  std::string caFile;
  std::vector<std::string> resolve;
};

Overrides& overrides() {
  static Overrides* o = new Overrides;  // used by threads that may outlive static destruction
  return *o;
}

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> urlPart(CURLU* u, CURLUPart part) {
  char* v = nullptr;
  if (curl_url_get(u, part, &v, 0) != CURLUE_OK || !v) return std::nullopt;
  std::string s = v;
  curl_free(v);
  return s;
}

}  // namespace

int32_t LinkTransport::initLibrary() {
  static std::once_flag once;
  static int32_t result = -1;
  // Threads that arrive during the first call wait here until result is set, so none returns the
  // initial -1 by mistake.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK ? kInitResult : -1; });
  return result;
}

void LinkTransport::setOverrides(std::string caFile, std::vector<std::string> resolve) {
  Overrides& o = overrides();
  std::lock_guard<std::mutex> lk(o.m);
  o.caFile = std::move(caFile);
  o.resolve = std::move(resolve);
}

void LinkTransport::clearOverrides() { setOverrides({}, {}); }

CurlSlist LinkTransport::apply(CURL* easy, std::chrono::milliseconds connectTimeout,
                               std::chrono::milliseconds totalTimeout) {
  initLibrary();
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 60L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // The library's defaults, stated: the peer's chain and its host name are always checked.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

  Overrides& o = overrides();
  std::lock_guard<std::mutex> lk(o.m);
  if (!o.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, o.caFile.c_str());
  curl_slist* raw = nullptr;
  for (const std::string& r : o.resolve) {
    // A failed append returns null and leaves the old list intact, so the entries gathered so far
    // are kept and still freed by CurlSlist.
    curl_slist* head = curl_slist_append(raw, r.c_str());
    if (!head) break;
    raw = head;
  }
  CurlSlist list(raw);
  if (list) curl_easy_setopt(easy, CURLOPT_RESOLVE, list.get());
  return list;
}

std::optional<HttpsAddress> parseHttpsAddress(std::string_view url) {
  if (url.empty() || url.size() > 8192) return std::nullopt;
  std::unique_ptr<CURLU, CurlUrlFree> u(curl_url());
  if (!u) return std::nullopt;
  std::string text(url);
  // c_str() would end at an embedded NUL, and libcurl would then check a shorter address than the
  // caller passed.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = urlPart(u.get(), CURLUPART_SCHEME);
  if (!scheme || !plat::iequalsAscii(*scheme, "https")) return std::nullopt;
  if (urlPart(u.get(), CURLUPART_USER) || urlPart(u.get(), CURLUPART_PASSWORD) ||
      urlPart(u.get(), CURLUPART_OPTIONS))
    return std::nullopt;
  auto host = urlPart(u.get(), CURLUPART_HOST);
  auto full = urlPart(u.get(), CURLUPART_URL);
  if (!host || host->empty() || !full) return std::nullopt;
  HttpsAddress a;
  a.host = plat::toLowerAscii(*host);
  a.authority = *host;
  if (auto port = urlPart(u.get(), CURLUPART_PORT)) a.authority += ":" + *port;
  a.url = *full;
  return a;
}

bool hostWithinDomain(std::string_view host, std::string_view domain) {
  auto bare = [](std::string_view h) {
    // A bracketed IPv6 host holds colons itself, so "[::1]:443" is cut after the bracket to
    // "[::1]". Without a closing bracket, npos + 1 is 0 and the name becomes empty, which matches
    // nothing.
    if (!h.empty() && h.front() == '[') return h.substr(0, h.find(']') + 1);
    return h.substr(0, h.find(':'));
  };
  std::string h = plat::toLowerAscii(bare(host)), d = plat::toLowerAscii(bare(domain));
  while (!h.empty() && h.back() == '.') h.pop_back();
  while (!d.empty() && d.back() == '.') d.pop_back();
  if (h.empty() || d.empty()) return false;
  if (h == d) return true;
  // The dot test keeps "badexample" from passing as below "example". For "a.b.example", 11 > 7 +
  // 1, the last 7 characters match and index 3 is a dot.
  return h.size() > d.size() + 1 && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
         h[h.size() - d.size() - 1] == '.';
}

bool isDnsLabel(std::string_view name) {
  if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

}  // namespace zel
