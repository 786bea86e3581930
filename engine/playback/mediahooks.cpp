/*
 * Keeps one process-wide set of hooks, built on first use.
 */
#include "engine/playback/mediahooks.h"

namespace zel {

MediaHooks& mediaHooks() {
  static MediaHooks hooks;
  return hooks;
}

}  // namespace zel
