// Preloaded into the program by a check (LD_PRELOAD=.../libzel_linkshim.so): as the engine library
// is loaded, the request link is given the test double's certificate authority and host
// overrides from ZEL_CHECK_CA (a PEM file) and ZEL_CHECK_RESOLVE ("HOST:PORT:ADDRESS" entries,
// separated by line feeds or blanks), as `zelcli link --ca --resolve` gives them. Without
// ZEL_CHECK_CA it does nothing.
#include <cstdlib>
#include <string>

#include "engine/zel.h"

namespace {

__attribute__((constructor)) void pointLinkAtTheDouble() {
  const char* ca = std::getenv("ZEL_CHECK_CA");
  if (!ca || !*ca) return;
  std::string resolve;
  if (const char* r = std::getenv("ZEL_CHECK_RESOLVE"))
    for (const char* c = r; *c; ++c) resolve += *c == ' ' ? '\n' : *c;
  zelSetLinkTransport(ca, resolve.c_str());
}

}  // namespace
