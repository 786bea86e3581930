/*
 * Holds the one set of hooks, created on first use.
 */
#include "engine/kscreen/kscreenhooks.h"

namespace zel {

KScreenHooks& kscreenHooks() {
  static KScreenHooks h;
  return h;
}

}  // namespace zel
