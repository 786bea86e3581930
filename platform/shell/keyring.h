#pragma once
// The request service's password in the desktop keyring (the Secret Service over the session
// bus), one entry per user name. It is never written to a settings file; where no keyring runs,
// nothing is kept and the user types the password again.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// True when a session bus is there to ask (no bus is ever started for it).
bool keyringReachable();
// The stored password of `user`; nullopt when there is none or no keyring answers.
std::optional<std::string> lookupServicePassword(std::string_view user);
// Keeps `password` for `user`, replacing an older one: false when no keyring took it.
bool storeServicePassword(std::string_view user, std::string_view password);
// Removes the stored password of `user`: true when none is stored afterwards.
bool forgetServicePassword(std::string_view user);

}  // namespace plat
