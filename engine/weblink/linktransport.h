#pragma once
// What every transfer to the request service has in common: HTTPS only, the peer's certificate
// and host name always checked, no redirects followed, the library's global set-up done once,
// and the two overrides a local test service needs (a CA file to trust, host names pointed at a
// local address). The overrides live in memory only; the program never sets them, and nothing
// turns verification off.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct CurlSlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

class LinkTransport {
 public:
  static constexpr const char* kUserAgent = "Mozilla/5.0 (Compatible; Quintaro Studio 9.1.0)";
  static constexpr int32_t kInitResult = 21;

  // The library's global set-up, once for the process (later calls give the first result):
  // kInitResult when the library set itself up, -1 when it could not.
  static int32_t initLibrary();

  // A CA bundle trusted in place of the system's (empty: the system's) and "HOST:PORT:ADDRESS"
  // entries that send those names to a fixed address. Handles made afterwards use them.
  static void setOverrides(std::string caFile, std::vector<std::string> resolve);
  static void clearOverrides();

  // Puts the common options on a new or reset handle. The returned list must stay alive as long
  // as the handle may run a transfer (the library reads it then).
  static CurlSlist apply(CURL* easy, std::chrono::milliseconds connectTimeout,
                         std::chrono::milliseconds totalTimeout);
};

// The parts of an "https://" address that the link checks: the host in lower case and the
// authority (host and port, without user information). Nullopt for another scheme, an address
// that carries a user name or password, or one that does not parse.
struct HttpsAddress {
  std::string host;       // lower case
  std::string authority;  // host[:port], as given
  std::string url;        // the address as the library normalised it
};
std::optional<HttpsAddress> parseHttpsAddress(std::string_view url);

// True when `host` is `domain` or a name below it ("a.b.example" is below "example"). Ports are
// ignored on both sides; both compared without regard to letter case.
bool hostWithinDomain(std::string_view host, std::string_view domain);

// A name usable as the first label of a host: letters, digits and inner hyphens, 1..63.
bool isDnsLabel(std::string_view name);

}  // namespace zel
