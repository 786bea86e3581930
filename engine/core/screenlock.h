#pragma once
// The lock button: locks the user's session through the login manager.
#include <cstdint>

namespace zel {

// Starts the lock; true when it could be started. Tests put a recorder here.
using SessionLocker = bool (*)();
void setSessionLockerForTesting(SessionLocker locker);

// When the option ShowLockButton is set: locks and returns 1 when the lock was started, 0 when it
// failed. With the option clear nothing is locked: 0.
int32_t lockItUp();

}  // namespace zel
