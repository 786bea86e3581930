/*
 * Hands out the single hook table, built on first use.
 */
#include "engine/line/transporthooks.h"

namespace zel {

TransportHooks& transportHooks() {
  static TransportHooks h;
  return h;
}

}  // namespace zel
