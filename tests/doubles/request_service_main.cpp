// The request service's test double on its own, to try `zelcli link` or `requestdemo` by hand:
//   build/bin/request_service_double [--upload-reply TEXT] [--flood N [--malformed N] [--after K]]
// prints the command lines that reach it (its CA file and host overrides), answers the first poll
// with two guests' requests, prints every request it receives (never a body) and runs until its
// standard input ends. With --upload-reply, an upload that carries a file is answered with TEXT
// (a credentials check still gets "OK"). With --flood, the first poll brings N guests' messages
// instead ("Guest 1" .. "Guest N", each "Song I please", request ids 1 .. N), one reply under the
// link's 4 MB cap for up to about 45,000; with --malformed, N lines of ten fields follow them
// (each a line the program cannot take in); with --after, the flood comes at poll K + 1, the
// polls before it bringing nothing (in flood mode the change flag asks for a poll every cycle).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/weblink/requestservice_double.h"
#include "tests/support/testsupport.h"

namespace {

std::string line(const std::string& id, const std::string& song, const std::string& singer) {
  return zeltest::requestLine(id, "0", "u" + id, "search", song, singer, "0", "hello");
}

// The first poll of a flood: `messages` guests' messages, then `malformed` lines a field short.
std::string floodReply(long messages, long malformed) {
  std::string body = "DAYSLEFT: 30\nREQUESTS: " + std::to_string(messages + malformed);
  for (long i = 1; i <= messages; ++i) {
    const std::string n = std::to_string(i);
    body += "\n" + zeltest::requestLine(n, "0", "u" + n, "", "", "Guest " + n, "0", "Song " + n + " please");
  }
  for (long i = 1; i <= malformed; ++i) {
    const std::string full = zeltest::requestLine(std::to_string(messages + i), "0", "b" + std::to_string(i), "",
                                                  "", "Bad " + std::to_string(i), "0", "x");
    body += "\n" + full.substr(0, full.rfind('\t'));
  }
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  std::string uploadReply;
  long flood = -1, malformed = 0, after = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--upload-reply" && i + 1 < argc) {
      uploadReply = argv[++i];
    } else if (a == "--flood" && i + 1 < argc) {
      flood = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--malformed" && i + 1 < argc) {
      malformed = std::strtol(argv[++i], nullptr, 10);
      if (flood < 0) flood = 0;
    } else if (a == "--after" && i + 1 < argc) {
      after = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr,
                   "usage: request_service_double [--upload-reply TEXT] [--flood N [--malformed N] [--after K]]\n");
      return 2;
    }
  }
  linktest::RequestServiceDouble svc;
  if (!uploadReply.empty())
    svc.setResponder([uploadReply](const linktest::RequestServiceDouble::Request& r,
                                   linktest::RequestServiceDouble::Reply* reply) {
      if (r.route != "upload" || !r.part("File1")) return false;
      *reply = linktest::RequestServiceDouble::text(uploadReply);
      return true;
    });
  if (flood >= 0) {
    // The change flag says "new requests" at every look, so that the link polls each cycle.
    svc.setDefault("flag", linktest::RequestServiceDouble::text("OK"));
    for (long i = 0; i < after; ++i)
      svc.script("getrequests", linktest::RequestServiceDouble::text("DAYSLEFT: 30\nREQUESTS: 0"));
    svc.script("getrequests", linktest::RequestServiceDouble::text(floodReply(flood, malformed)));
  } else {
    svc.script("getrequests",
               linktest::RequestServiceDouble::text(
                   "DAYSLEFT: 30\nREQUESTS: 2\n" + line("101", "/music/First Song.zip", "Ann") +
                   "\n" + line("102", "/music/Second Song.zip", "Bob")));
  }
  std::printf("request service double on 127.0.0.1:%d\ntry:\n  printf 'any-password\\nreply u101 "
              "Thanks\\nnp Ann - First Song\\nupload\\n' | build/bin/zelcli --data /tmp/zd link "
              "--service %s --user alice --ca %s",
              svc.port(), svc.endpoint().c_str(), svc.caFile().c_str());
  for (const char* h : {"svc.test", "alice.svc.test"})
    std::printf(" --resolve %s:127.0.0.1", svc.authority(h).c_str());
  std::printf("\nor, with the setting \"WebApp Main Host\" = %s:\n  build/bin/requestdemo --data /tmp/zd --ca %s",
              svc.authority("svc.test").c_str(), svc.caFile().c_str());
  for (const char* h : {"svc.test", "alice.svc.test"})
    std::printf(" --resolve %s:127.0.0.1", svc.authority(h).c_str());
  std::printf(" server\n(end this program with Ctrl-D)\n");
  std::fflush(stdout);
  size_t shown = 0;
  for (;;) {
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 100) > 0) {
      char buf[256];
      if (::read(0, buf, sizeof buf) <= 0) break;
    }
    auto all = svc.requests();
    for (; shown < all.size(); ++shown)
      std::printf("%s %s (%s) %s\n", all[shown].method.c_str(), all[shown].target.c_str(),
                  all[shown].host.c_str(), all[shown].route.c_str());
    std::fflush(stdout);
  }
  return 0;
}
