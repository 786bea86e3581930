#pragma once
// A local HTTPS stand-in for the request service, on 127.0.0.1 with a certificate from a CA made
// for this test run. It speaks what the client speaks:
// - POST /zelrequest (form-encoded, login fields then action fields): route = the form's action
//   ("getrequests", "deleterequest", "resetkupdate", "reply", ...); polls answer
//   "DAYSLEFT: 30\nREQUESTS: 0" unless scripted, everything else "OK";
// - GET /fwro/<user>.txt.<n>: route "flag", answers "NO" unless scripted;
// - POST /dj/zel9upload.php (multipart: "password", "File1"): route "upload", answers "OK";
// - any other GET: route "GET <path>" (guest pictures), 404 unless scripted.
// Every request is recorded (request line, Host, headers, body, form fields, multipart parts)
// before it is answered. Replies can be delayed, cut off, sent in chunks, oversized or given an
// HTTP status; a double made with `foreignCertificate` shows a certificate of another CA.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// Made once per test process with the openssl tool: a CA and a server certificate it signed for
// the test names (svc.test and every name below it, web.test, evil.test), and a second CA with
// its own certificate for the same names.
struct TestCertificates {
  std::string caFile, certFile, keyFile;
  std::string otherCaFile, otherCertFile, otherKeyFile;
  static const TestCertificates& get();
};

class RequestServiceDouble {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    int delayMs = 0;             // wait this long before answering
    bool closeAbruptly = false;  // promise a body, send part of it and drop the connection
    int chunks = 1;              // above 1: chunked transfer in that many pieces
    int chunkPauseMs = 0;        // between the pieces
    std::string headers;         // more header lines, each ending in CRLF
  };
  static Reply text(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
  }

  struct Part {
    std::string name, filename, data;
  };
  struct Request {
    size_t seq = 0;
    std::string method, target, path, host, route;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::map<std::string, std::string> form;     // form-encoded bodies, decoded
    std::vector<Part> parts;                     // multipart bodies
    bool scripted = false;                       // answered by a scripted reply
    const Part* part(const std::string& name) const;
  };

  struct Options {
    bool foreignCertificate = false;
  };
  explicit RequestServiceDouble(Options options);
  RequestServiceDouble() : RequestServiceDouble(Options{}) {}
  ~RequestServiceDouble();

  int port() const { return port_; }
  std::string authority(const std::string& host) const;  // "host:port"
  std::string endpoint() const;                          // "https://svc.test:port/zelrequest"
  // "HOST:PORT:127.0.0.1" lines for every test name, separated by line feeds.
  std::string resolveList() const;
  std::string caFile() const { return TestCertificates::get().caFile; }

  // `route` answers with the scripted replies in order, then with its default.
  void script(const std::string& route, Reply r);
  void setDefault(const std::string& route, Reply r);
  // Asked before the scripts: true when it wrote the reply to a request.
  using Responder = std::function<bool(const Request& request, Reply* reply)>;
  void setResponder(Responder f);

  std::vector<Request> requests() const;
  std::vector<Request> requests(const std::string& route) const;
  size_t count(const std::string& route) const;
  // Waits until `done` holds (checked whenever a request arrives and every few ms).
  bool waitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  static const std::vector<std::string>& testHosts();

 private:
  struct Connection;
  void acceptLoop();
  void serve(int fd);
  Reply replyFor(const Request& r);
  bool pause(int ms);  // false when the double is shutting down

  void* ctx_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  bool released_ = false;  // under m_: every connection was shut down, descriptors may close
  std::thread acceptThread_;

  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<std::pair<int, std::thread>> connections_;
  std::vector<Request> requests_;
  std::map<std::string, std::deque<Reply>> scripts_;
  std::map<std::string, Reply> defaults_;
  Responder responder_;
};

}  // namespace linktest
