#pragma once
// The request service login as the program's settings window keeps it: the user name in the
// setting "WebApp Username" (at most 39 characters), the password only in the desktop keyring;
// and the request address the link is started with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel::app {

constexpr size_t kMaxLoginChars = 39;
constexpr const char16_t* kWebAppUserKey = u"WebApp Username";

// VER of the login fields: major x 1000 + minor x 100 + revision of the program's version.
int32_t programVersionCode();

struct RequestLogin {
  std::u16string user;
  std::optional<std::string> password;  // nullopt: none kept (or no keyring), ask the user
  ~RequestLogin();
};
RequestLogin loadRequestLogin();
// Stores the user name and, when given, keeps the password in the keyring (an empty or absent
// password forgets a kept one). False when the name cannot be stored or the keyring did not take
// the password (it is then not kept anywhere).
bool saveRequestLogin(std::u16string_view user, std::optional<std::string_view> password);

// "<endpoint>?username=<user>&password=<password>&VER=<version>", both URL-encoded. The result
// holds the password: it is handed to zelStartServer and wiped, never shown or logged.
std::string requestAddress(std::string_view endpoint, std::u16string_view user,
                           std::string_view password);

// Overwrites the text's bytes before it is dropped.
void wipeText(std::string& text);

}  // namespace zel::app
