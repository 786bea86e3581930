// Plug-in host exports.
#include <cstring>

#include "engine/mixer/pluginhost.h"
#include "engine/zel_plugins.h"
#include "platform/core/text.h"

using zel::PluginHost;

namespace {
constexpr size_t kMaxPath = 4096;
}

// The second argument is accepted and ignored.
ZEL_API int32_t zelLoadPlugin(const char16_t* path, int32_t) {
  if (!path) return -1;
  try {
    return PluginHost::instance().load(plat::u16view(path, kMaxPath));
  } catch (...) {
    return -1;
  }
}

// Applies the same length limit as zelLoadPlugin, so both give the host the same view of a path.
ZEL_API int32_t zelGetPluginID(const char16_t* path) {
  if (!path) return -1;
  try {
    return PluginHost::instance().find(plat::u16view(path, kMaxPath));
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelShowSettings(int32_t index, void* owner) {
  try {
    return PluginHost::instance().showSettings(index, owner);
  } catch (...) {
    return 0;
  }
}

// An exception gives 0 here, not the -1 of the load and lookup calls.
ZEL_API int32_t zelUnloadPlugin(int32_t index) {
  try {
    return PluginHost::instance().unload(index);
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelUnloadAllPlugins(void) {
  try {
    return PluginHost::instance().unloadAll();
  } catch (...) {
    return 0;
  }
}

ZEL_API int32_t zelRunPluginChain(float* frames) {
  if (!frames) return -1;
  return PluginHost::instance().process(frames) ? 0 : -1;
}

ZEL_API int32_t zelGetPluginName(int32_t index, char* buffer, int32_t size) {
  try {
    std::string n = PluginHost::instance().name(index);
    // This check decides the result: an index outside 0 to count() - 1 gives -1, whatever name()
    // returned.
    if (index < 0 || index >= PluginHost::instance().count()) return -1;
    if (buffer && size > 0) plat::copyToField(buffer, static_cast<size_t>(size), n);
    // The full length in bytes without a terminator, even when the buffer is null or too small, so
    // a caller can ask for the length first and return with one byte more.
    return static_cast<int32_t>(n.size());
  } catch (...) {
    return -1;
  }
}
