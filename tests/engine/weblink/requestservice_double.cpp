/*
 * Plays an HTTPS service on the loopback address, for tests of a client. One thread accepts
 * connections and gives each its own thread, which reads requests, names their route, records them
 * and answers until either side ends. An answer comes from the responder, else the route's script,
 * else its default, else a fixed fallback. The mutex m_ guards the records, the reply tables and
 * the connection list, and cv_ wakes waiting threads. On destruction the accept thread ends first,
 * then the connections, and only then are the sockets and the TLS context released.
 */
#include "tests/engine/weblink/requestservice_double.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/testsupport.h"

namespace linktest {

namespace {

// The header limit is tested before each further read, so the buffer can pass it by one read of at
// most 16384 bytes. A declared Content-Length above the body limit ends the connection before any
// more of the body is read.
constexpr size_t kMaxHeaderBytes = 64 << 10;
constexpr size_t kMaxBodyBytes = 256u << 20;

// Changes ASCII letters only, whatever the locale, which is enough for comparing HTTP header names
// and tokens.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a%2Fb+c" becomes "a/b c". A percent sign without two hex digits after it is kept as it stands,
// so "100%" is unchanged.
std::string formDecode(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '+') {
      out += ' ';
    } else if (v[i] == '%' && i + 2 < v.size() && hexValue(v[i + 1]) >= 0 &&
               hexValue(v[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(v[i + 1]) * 16 + hexValue(v[i + 2]));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// The first value of a repeated key wins and a key without an equals sign gets an empty value:
// "a=1&b&a=2" gives a = "1" and b = "". Splitting comes before decoding, so an encoded & or =
// stays inside its value.
std::map<std::string, std::string> parseForm(std::string_view body) {
  std::map<std::string, std::string> f;
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    size_t eq = pair.find('=');
    std::string key = formDecode(pair.substr(0, eq));
    if (!f.count(key))
      f[key] = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
  }
  return f;
}

// The match is on plain text and the first one counts, so name must come before filename in the
// header. A missing attribute gives an empty string; a value without its closing quote runs to the
// end.
std::string attribute(std::string_view header, const std::string& name) {
  std::string key = name + "=\"";
  size_t at = header.find(key);
  if (at == std::string_view::npos) return {};
  at += key.size();
  size_t end = header.find('"', at);
  return std::string(header.substr(at, end == std::string_view::npos ? end : end - at));
}

// Takes everything after "boundary=" as the boundary, so it must be the last parameter and
// unquoted. A body that breaks off yields the parts completed before the break.
std::vector<RequestServiceDouble::Part> parseMultipart(const std::string& type,
                                                       const std::string& body) {
  std::vector<RequestServiceDouble::Part> parts;
  size_t b = type.find("boundary=");
  if (b == std::string::npos) return parts;
  std::string boundary = "--" + type.substr(b + 9);
  size_t at = body.find(boundary);
  while (at != std::string::npos) {
    at += boundary.size();
    // Two dashes straight after a boundary mark the closing one.
    if (body.compare(at, 2, "--") == 0) break;
    at += 2;  // CRLF
    size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string::npos) break;
    std::string headers = body.substr(at, headersEnd - at);
    size_t dataStart = headersEnd + 4;
    // The line break before a boundary belongs to the boundary, not to the data. Searching for
    // both together leaves line breaks inside a binary file untouched.
    size_t next = body.find("\r\n" + boundary, dataStart);
    if (next == std::string::npos) break;
    RequestServiceDouble::Part p;
    p.name = attribute(headers, "name");
    p.filename = attribute(headers, "filename");
    p.data = body.substr(dataStart, next - dataStart);
    parts.push_back(std::move(p));
    // Skips only the line break, so the next round starts on the boundary itself, as the first one
    // did.
    at = next + 2;
  }
  return parts;
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string runFolder() {
  static zeltest::TempDir dir;  // for the whole test process, removed at its end
  return dir.path();
}

// Makes a self-signed CA, then a server key and a certificate signed by that CA. The prefix keeps
// several sets apart in one folder. The certificate's alternative names cover the host names the
// double answers to, with a wildcard for those under svc.test.
void makeCertificates(const std::string& dir, const std::string& prefix, const std::string& cn) {
  zeltest::writeFile(dir + "/" + prefix + "ca.cnf",
                     "[req]\ndistinguished_name = dn\nx509_extensions = v3ca\nprompt = no\n"
                     "[dn]\nCN = " + cn + "\n"
                     "[v3ca]\nbasicConstraints = critical,CA:TRUE\n"
                     "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
  zeltest::writeFile(dir + "/" + prefix + "srv.cnf",
                     "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = svc.test\n");
  zeltest::writeFile(dir + "/" + prefix + "ext.cnf",
                     "subjectAltName=DNS:svc.test,DNS:*.svc.test,DNS:web.test,DNS:evil.test\n"
                     "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\nauthorityKeyIdentifier=keyid\n");
  const std::string p = prefix;
  std::string cmd =
      "cd '" + dir + "' && openssl req -x509 -config " + p + "ca.cnf -newkey ec -pkeyopt "
      "ec_paramgen_curve:prime256v1 -nodes -keyout " + p + "ca.key -out " + p + "ca.pem -days 2 "
      "2>/dev/null && openssl req -new -config " + p + "srv.cnf -newkey ec -pkeyopt "
      "ec_paramgen_curve:prime256v1 -nodes -keyout " + p + "srv.key -out " + p + "srv.csr "
      "2>/dev/null && openssl x509 -req -in " + p + "srv.csr -CA " + p + "ca.pem -CAkey " + p +
      "ca.key -set_serial 2 -days 2 -out " + p + "srv.pem -extfile " + p + "ext.cnf 2>/dev/null";
  if (zeltest::run(cmd) != 0) throw std::runtime_error("openssl could not make the certificates");
}

// SSL_write takes an int length, so at most 1 MiB is offered per call, and only what it accepted
// is dropped from the front. False means the connection can no longer be used.
bool writeAll(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The first call makes both sets and later calls share them; C++ lets only one thread run the
// initialiser. Both sets name the same hosts but have different CAs, so a client that trusts only
// caFile must reject the other server certificate. The object is never deleted, so references to
// it hold until the process ends.
const TestCertificates& TestCertificates::get() {
  static TestCertificates* certs = [] {
    auto* c = new TestCertificates;
    std::string dir = runFolder();
    makeCertificates(dir, "", "Link Test CA");
    makeCertificates(dir, "other-", "Another Test CA");
    c->caFile = dir + "/ca.pem";
    c->certFile = dir + "/srv.pem";
    c->keyFile = dir + "/srv.key";
    c->otherCaFile = dir + "/other-ca.pem";
    c->otherCertFile = dir + "/other-srv.pem";
    c->otherKeyFile = dir + "/other-srv.key";
    return c;
  }();
  return *certs;
}

// The pointer leads into this request's own list and is good only while that request lives
// unchanged. Null means no part has the name; of several, the first is returned.
const RequestServiceDouble::Part* RequestServiceDouble::Request::part(const std::string& name) const {
  for (const Part& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

const std::vector<std::string>& RequestServiceDouble::testHosts() {
  static const std::vector<std::string> hosts = {"svc.test",     "alice.svc.test", "bob.svc.test",
                                                 "pics.svc.test", "web.test",       "evil.test"};
  return hosts;
}

// Sets up everything the accept thread uses before starting it on the last line. A failure on the
// way throws, and then no thread has been started.
RequestServiceDouble::RequestServiceDouble(Options options) {
  ::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test process
  const TestCertificates& certs = TestCertificates::get();
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) throw std::runtime_error("no TLS context");
  const std::string& cert = options.foreignCertificate ? certs.otherCertFile : certs.certFile;
  const std::string& key = options.foreignCertificate ? certs.otherKeyFile : certs.keyFile;
  if (SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("cannot load the test certificate");
  ctx_ = ctx;

  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below, so test processes
  // running side by side do not collide.
  a.sin_port = 0;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 64) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Writing to this descriptor ends the accept thread's poll at once instead of after its timeout.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);

  setDefault("getrequests", text("DAYSLEFT: 30\nREQUESTS: 0"));
  setDefault("flag", text("NO"));
  setDefault("upload", text("OK"));
  acceptThread_ = std::thread(&RequestServiceDouble::acceptLoop, this);
}

// The accept thread is joined first, so no connection can be added after the list is taken over.
RequestServiceDouble::~RequestServiceDouble() {
  stopping_ = true;
  uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  cv_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::pair<int, std::thread>> conns;
  {
    std::lock_guard<std::mutex> lk(m_);
    // The list is moved out so the threads can be joined without holding m_, which each of them
    // needs to finish.
    conns.swap(connections_);
    // Shutting the socket down makes a blocked read or write return, so the joins below do not
    // wait for the client.
    for (auto& c : conns) ::shutdown(c.first, SHUT_RDWR);
    released_ = true;
  }
  // Wakes threads waiting for released_. It also reaches one in pause() that missed the first
  // notification: stopping_ is set without the lock, but m_ has been taken since.
  cv_.notify_all();
  for (auto& c : conns)
    if (c.second.joinable()) c.second.join();
  ::close(listenFd_);
  ::close(wakeFd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string RequestServiceDouble::authority(const std::string& host) const {
  return host + ":" + std::to_string(port_);
}

std::string RequestServiceDouble::endpoint() const {
  return "https://" + authority("svc.test") + "/zelrequest";
}

std::string RequestServiceDouble::resolveList() const {
  std::string out;
  for (const std::string& h : testHosts()) out += authority(h) + ":127.0.0.1\n";
  return out;
}

// Scripted replies queue up per route and are used once each, in order; when the queue is empty
// the route falls back to its default.
void RequestServiceDouble::script(const std::string& route, Reply r) {
  std::lock_guard<std::mutex> lk(m_);
  scripts_[route].push_back(std::move(r));
}

void RequestServiceDouble::setDefault(const std::string& route, Reply r) {
  std::lock_guard<std::mutex> lk(m_);
  defaults_[route] = std::move(r);
}

// Returns a copy made under the lock, so a test can go through it while connection threads add
// more.
std::vector<RequestServiceDouble::Request> RequestServiceDouble::requests() const {
  std::lock_guard<std::mutex> lk(m_);
  return requests_;
}

std::vector<RequestServiceDouble::Request> RequestServiceDouble::requests(
    const std::string& route) const {
  std::vector<Request> out;
  std::lock_guard<std::mutex> lk(m_);
  for (const Request& r : requests_)
    if (r.route == route) out.push_back(r);
  return out;
}

size_t RequestServiceDouble::count(const std::string& route) const {
  return requests(route).size();
}

// done() runs without m_ held, because it may call requests() or count(), which lock it
// themselves. A notification that falls between the check and the wait is made up for by the 5 ms
// limit. The condition is tested before the clock, so even a zero timeout checks once.
bool RequestServiceDouble::waitFor(const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout) const {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait_for(lk, std::chrono::milliseconds(5));
  }
  return true;
}

// Waits so that destruction can cut the delay short, and returns false once the double is
// stopping, which tells the caller to give up the connection.
bool RequestServiceDouble::pause(int ms) {
  if (ms <= 0) return !stopping_;
  std::unique_lock<std::mutex> lk(m_);
  cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
  return !stopping_;
}

void RequestServiceDouble::setResponder(Responder f) {
  std::lock_guard<std::mutex> lk(m_);
  responder_ = std::move(f);
}

// The responder runs with m_ held, so it must not call any method here that locks it. Returning
// false from it passes the request on to the script and the defaults.
RequestServiceDouble::Reply RequestServiceDouble::replyFor(const Request& r) {
  std::lock_guard<std::mutex> lk(m_);
  if (Reply reply; responder_ && responder_(r, &reply)) return reply;
  auto s = scripts_.find(r.route);
  if (s != scripts_.end() && !s->second.empty()) {
    Reply reply = std::move(s->second.front());
    s->second.pop_front();
    // r is the connection's own copy; the mark goes on the stored record, which is the one tests
    // read.
    if (r.seq < requests_.size()) requests_[r.seq].scripted = true;
    return reply;
  }
  auto d = defaults_.find(r.route);
  if (d != defaults_.end()) return d->second;
  if (r.method == "POST" && r.path == "/zelrequest") return text("OK");
  Reply missing;
  missing.status = 404;
  return missing;
}

void RequestServiceDouble::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // The one-second limit means stopping_ is looked at again even if nothing arrives.
    if (::poll(fds, 2, 1000) <= 0) continue;
    if (fds[1].revents) break;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval tv{10, 0};  // a silent client does not hold a thread for ever
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::lock_guard<std::mutex> lk(m_);
    // A connection accepted while the double is stopping is closed here instead of getting a
    // thread.
    if (stopping_) {
      ::close(fd);
      break;
    }
    // The descriptor is kept beside its thread so the destructor can shut it down and so unblock
    // that thread.
    connections_.emplace_back(fd, std::thread(&RequestServiceDouble::serve, this, fd));
  }
}

// Bytes read beyond the current request stay in the buffer and begin the next one, so several
// requests can share a connection. Leaving the loop at any point leads to the same closing steps
// at the end.
void RequestServiceDouble::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  std::string in;
  // False covers a closed connection, an error and the ten-second receive timeout alike.
  auto fill = [&]() {
    char buf[16384];
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    in.append(buf, static_cast<size_t>(n));
    return true;
  };
  bool open = SSL_accept(ssl) == 1;
  while (open && !stopping_) {
    size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
      if (in.size() > kMaxHeaderBytes || !fill()) {
        open = false;
        break;
      }
    }
    if (!open) break;
    Request r;
    std::string head = in.substr(0, end);
    in.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The target lies between the first and the last space: "GET /a?b=1 HTTP/1.1" gives target
    // "/a?b=1" and path "/a".
    size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    r.method = requestLine.substr(0, sp1);
    r.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    r.path = r.target.substr(0, r.target.find('?'));
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
      size_t e = head.find("\r\n", at);
      if (e == std::string::npos) e = head.size();
      std::string h = head.substr(at, e - at);
      size_t colon = h.find(':');
      if (colon != std::string::npos) {
        std::string v = h.substr(colon + 1);
        // For a value of nothing but spaces the search returns npos, and the erase then empties
        // it.
        v.erase(0, v.find_first_not_of(' '));
        // Names are stored in lower case, so lookups ignore the client's spelling; of repeated
        // headers the last one stays.
        r.headers[lower(h.substr(0, colon))] = v;
      }
      at = e + 2;
    }
    r.host = r.headers["host"];
    // A client that sends this header may hold back its body until it gets the interim answer, so
    // that must go out before the body is read.
    if (lower(r.headers["expect"]) == "100-continue" && !writeAll(ssl, "HTTP/1.1 100 Continue\r\n\r\n"))
      break;
    if (r.headers.count("content-length")) {
      size_t want = std::strtoull(r.headers["content-length"].c_str(), nullptr, 10);
      if (want > kMaxBodyBytes) break;
      while (in.size() < want)
        if (!fill()) {
          open = false;
          break;
        }
      if (!open) break;
      r.body = in.substr(0, want);
      in.erase(0, want);
    } else if (lower(r.headers["transfer-encoding"]) == "chunked") {
      // Each chunk is a size in hex, a line break, the data and another line break. For "1a" the
      // loop waits for 26 + 2 bytes, keeps 26 and drops all 28.
      for (;;) {
        size_t e;
        while ((e = in.find("\r\n")) == std::string::npos)
          if (!fill()) {
            // This break leaves only the innermost loop; open carries the failure out through the
            // tests that follow.
            open = false;
            break;
          }
        if (!open) break;
        size_t size = std::strtoull(in.substr(0, e).c_str(), nullptr, 16);
        in.erase(0, e + 2);
        while (in.size() < size + 2)
          if (!fill()) {
            open = false;
            break;
          }
        if (!open) break;
        r.body += in.substr(0, size);
        in.erase(0, size + 2);
        // The zero-size chunk ends the body, and its closing line break has already been removed,
        // so the next request starts at the front of the buffer.
        if (size == 0) break;
      }
      if (!open) break;
    }
    std::string type = r.headers["content-type"];
    // Only the start of the type is compared, since parameters such as a charset or the boundary
    // may follow.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) r.form = parseForm(r.body);
    if (type.rfind("multipart/form-data", 0) == 0) r.parts = parseMultipart(type, r.body);
    // The route is the key for scripts, defaults and counts: the form's action for service calls,
    // "?" without one, a fixed name for the flag and upload paths, otherwise method and path, such
    // as "GET /x".
    if (r.method == "POST" && r.path == "/zelrequest")
      r.route = r.form.count("action") ? r.form["action"] : "?";
    else if (r.method == "GET" && r.path.rfind("/fwro/", 0) == 0)
      r.route = "flag";
    else if (r.method == "POST" && r.path == "/dj/zel9upload.php")
      r.route = "upload";
    else
      r.route = r.method + " " + r.path;
    {
      std::lock_guard<std::mutex> lk(m_);
      // The number is the record's index in requests_, which replyFor uses to find it again.
      // Recording comes before answering, so a test whose client has its reply will find the
      // request here.
      r.seq = requests_.size();
      requests_.push_back(r);
    }
    cv_.notify_all();

    Reply reply = replyFor(r);
    if (!pause(reply.delayMs)) break;
    if (reply.closeAbruptly) {
      // Promises 1000 bytes but sends 13 before closing, so the client sees a body that breaks
      // off. The reply's own status and body are not used.
      writeAll(ssl, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nDAYSLEFT: 30\n");
      break;
    }
    // The extra headers are inserted as they stand, so each must end with its own line break or it
    // would run into the next header.
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                      "\r\nContent-Type: text/plain\r\n" + reply.headers;
    if (reply.chunks > 1) {
      out += "Transfer-Encoding: chunked\r\n\r\n";
      if (!writeAll(ssl, out)) break;
      // Adding 1 keeps the step above zero and the number of pieces within the one asked for: 10
      // bytes in 3 chunks go out as 4, 4 and 2. Short bodies may take fewer pieces, and an empty
      // one sends only the end marker.
      size_t piece = reply.body.size() / static_cast<size_t>(reply.chunks) + 1;
      bool ok = true;
      for (size_t off = 0; off < reply.body.size() && ok; off += piece) {
        std::string part = reply.body.substr(off, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        ok = writeAll(ssl, std::string(size) + part + "\r\n") && pause(reply.chunkPauseMs);
      }
      if (!ok || !writeAll(ssl, "0\r\n\r\n")) break;
    } else {
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
      if (!writeAll(ssl, out)) break;
    }
    // Otherwise the connection stays open and the loop waits for another request on it.
    if (lower(r.headers["connection"]) == "close") break;
  }
  SSL_shutdown(ssl);
  // Freeing the session does not close the socket, which SSL_set_fd leaves to its owner; it is
  // closed separately below.
  SSL_free(ssl);
  ::shutdown(fd, SHUT_RDWR);
  {
    // The descriptor stays open until the destructor has shut every connection down, so its
    // number cannot be reused under a shutdown meant for this one.
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return released_; });
  }
  ::close(fd);
}

}  // namespace linktest
