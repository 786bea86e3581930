/*
 * Holds the one shared set of media hooks, built on first use.
 */
#include "engine/media/mediahooks.h"

namespace zel {

MediaHooks& mediaHooks() {
  static MediaHooks hooks;
  return hooks;
}

}  // namespace zel
