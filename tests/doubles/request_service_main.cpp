// The request service's test double on its own, to try `zelcli link` by hand:
//   build/bin/request_service_double
// prints the zelcli command line that reaches it (its CA file and host overrides), answers the
// first poll with two guests' requests, prints every request it receives (never a body) and runs
// until its standard input ends.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/engine/weblink/requestservice_double.h"
#include "tests/support/testsupport.h"

namespace {

std::string line(const std::string& id, const std::string& song, const std::string& singer) {
  return zeltest::requestLine(id, "0", "u" + id, "search", song, singer, "0", "hello");
}

}  // namespace

int main() {
  linktest::RequestServiceDouble svc;
  svc.script("getrequests",
             linktest::RequestServiceDouble::text(
                 "DAYSLEFT: 30\nREQUESTS: 2\n" + line("101", "/music/First Song.zip", "Ann") +
                 "\n" + line("102", "/music/Second Song.zip", "Bob")));
  std::printf("request service double on 127.0.0.1:%d\ntry:\n  printf 'any-password\\nreply u101 "
              "Thanks\\nnp Ann - First Song\\nupload\\n' | build/bin/zelcli --data /tmp/zd link "
              "--service %s --user alice --ca %s",
              svc.port(), svc.endpoint().c_str(), svc.caFile().c_str());
  for (const char* h : {"svc.test", "alice.svc.test"})
    std::printf(" --resolve %s:127.0.0.1", svc.authority(h).c_str());
  std::printf("\n(end this program with Ctrl-D)\n");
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
