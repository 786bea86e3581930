/*
 * Keeps the request service login and builds the address that carries it. The user name goes
 * through the engine's settings and also serves as the keyring's lookup key, so saving and loading
 * must use the same, equally cut name. Working copies of the text are overwritten with
 * explicit_bzero, which the compiler may not drop as a dead store.
 */
#include "app/shell/requestlogin.h"

#include <string.h>

#include <vector>

#include "engine/zel.h"
#include "platform/core/text.h"
#include "platform/shell/keyring.h"

namespace zel::app {

namespace {

std::string encode(std::u16string_view text) {
  std::u16string in(text);
  // The first call has no buffer and only yields the length; the second fills a buffer with one
  // extra place for the terminator, which the resize then cuts off. A result of zero or less gives
  // an empty string.
  int32_t n = zelURLEncode(in.c_str(), nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
  if (n > 0) zelURLEncode(in.c_str(), out.data(), static_cast<int32_t>(out.size()));
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  std::string utf8 = plat::utf16ToUtf8(out);
  if (!in.empty()) explicit_bzero(in.data(), in.size() * sizeof(char16_t));
  if (!out.empty()) explicit_bzero(out.data(), out.size() * sizeof(char16_t));
  return utf8;
}

}  // namespace

int32_t programVersionCode() {
  // Version 3.2.15 would give 3000 + 200 + 15 = 3215.
  return ZEL_VERSION_MAJOR * 1000 + ZEL_VERSION_MINOR * 100 + ZEL_VERSION_PATCH;
}

RequestLogin::~RequestLogin() {
  if (password) wipeText(*password);
}

void wipeText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

RequestLogin loadRequestLogin() {
  RequestLogin l;
  char16_t buf[kMaxLoginChars + 1] = {};
  if (zelGetReg(u"Settings", kWebAppUserKey, buf, kMaxLoginChars + 1) > 0)
    l.user = std::u16string(plat::u16view(buf, kMaxLoginChars));
  // Without a user name there is no key to look up, so the password stays nullopt.
  if (!l.user.empty()) l.password = plat::lookupServicePassword(plat::utf16ToUtf8(l.user));
  return l;
}

bool saveRequestLogin(std::u16string_view user, std::optional<std::string_view> password) {
  std::u16string name(user.substr(0, kMaxLoginChars));
  if (zelSetReg(u"Settings", kWebAppUserKey, name.c_str(), static_cast<int32_t>(name.size())) < 0)
    return false;
  // The key is made from the cut name, because that is what loading reads back.
  std::string u = plat::utf16ToUtf8(name);
  if (!password || password->empty()) return plat::forgetServicePassword(u);
  return plat::storeServicePassword(u, *password);
}

std::string requestAddress(std::string_view endpoint, std::u16string_view user,
                           std::string_view password) {
  std::u16string pw = plat::utf8ToUtf16(password);
  std::string address = std::string(endpoint) + "?username=" + encode(user) +
                        "&password=" + encode(pw) +
                        "&VER=" + std::to_string(programVersionCode());
  if (!pw.empty()) explicit_bzero(pw.data(), pw.size() * sizeof(char16_t));
  return address;
}

}  // namespace zel::app
