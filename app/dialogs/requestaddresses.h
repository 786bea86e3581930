#pragma once
// The request service's addresses as the program builds them from its settings: "WebApp Main Host"
// (host[:port] of the log-in, the browser's configuration page and the sign-up page) and "WebApp
// Service Host" (the domain under which each account has its own app address; empty: the main
// host). All HTTPS.
#include <QString>
#include <string>

namespace zel::app::requestaddr {

constexpr const char* kMainHostKey = "WebApp Main Host";
constexpr const char* kServiceHostKey = "WebApp Service Host";

// A host with an optional port and nothing else ("svc.test", "svc.test:8443"): the only form of a
// host setting that is used.
bool isHostAndPort(const QString& host);
// Letters, digits and inner hyphens, 1 to 63 characters: a user name that can stand in a host
// name (the uploads refuse any other).
bool isDnsLabel(const QString& name);

// The hosts as set; empty when not set or not a plain host.
QString mainHost();
QString serviceHost();  // falls back to the main host

// "https://<main host>/zelrequest": the request endpoint the link is started with; empty
// without a main host.
std::string requestEndpoint();
// The browser's configuration page for the user: "https://<main host>/zelloginredir?username=
// <encoded user>". The password goes into no address.
QString browserLogin(const QString& user);
QString signUpPage();
// "https://<user>.<service host>/"; empty when the user name cannot be a host label or no host
// is set.
QString accountAddress(const QString& user);

}  // namespace zel::app::requestaddr
