/*
 * Stores, finds and removes one password per user name through libsecret's blocking calls. Each
 * operation first checks that a session bus seems to be there, then uses the same schema and the
 * "username" attribute, so an entry stored by one is found by the others.
 */
#include "platform/shell/keyring.h"

#include <libsecret/secret.h>
#include <string.h>
#include <sys/stat.h>

#include <cstdlib>

namespace plat {

namespace {

// Static because libsecret gets a pointer to it. The null name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.talvero.QuintaroStudio.RequestService",
      SECRET_SCHEMA_NONE,
      {{"username", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

constexpr const char* kLabel = "Quintaro Studio request service";

}  // namespace

bool keyringReachable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A non-empty address counts as reachable without being tried; a dead bus shows up as an error
  // in the calls below.
  if (bus && *bus) return true;
  // The bus of a systemd user session, which the library finds by itself.
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || *run != '/') return false;
  struct stat st {};
  return ::stat((std::string(run) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::optional<std::string> lookupServicePassword(std::string_view user) {
  if (!keyringReachable() || user.empty()) return std::nullopt;
  std::string u(user);
  GError* error = nullptr;
  gchar* pw = secret_password_lookup_sync(schema(), nullptr, &error, "username", u.c_str(), nullptr);
  // A failed lookup and a missing entry both end as nullopt.
  if (error) g_error_free(error);
  if (!pw) return std::nullopt;
  std::string out = pw;
  secret_password_free(pw);  // wipes the library's copy
  return out;
}

bool storeServicePassword(std::string_view user, std::string_view password) {
  if (!keyringReachable() || user.empty()) return false;
  std::string u(user), p(password);
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, kLabel, p.c_str(),
                                           nullptr, &error, "username", u.c_str(), nullptr);
  // Wipes the local copy whether or not storing worked; a plain memset could be optimised away.
  if (!p.empty()) explicit_bzero(p.data(), p.size());
  if (error) g_error_free(error);
  return ok;
}

bool forgetServicePassword(std::string_view user) {
  if (!keyringReachable()) return true;  // nothing can be stored without one
  std::string u(user);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "username", u.c_str(), nullptr);
  // Judged by the error, since the call also returns false when there was simply nothing to
  // remove.
  bool ok = !error;
  if (error) g_error_free(error);
  return ok;
}

}  // namespace plat
