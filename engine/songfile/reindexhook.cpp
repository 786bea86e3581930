/*
 * Keeps one process-wide function pointer in an atomic, so setting and calling it need no lock.
 */
#include "engine/songfile/reindexhook.h"

#include <atomic>

namespace zel {

namespace {
std::atomic<SongReindexer> g_reindex{nullptr};
}

void setSongReindexer(SongReindexer reindex) { g_reindex.store(reindex); }

void requestSongReindex(std::u16string_view path) {
  if (SongReindexer r = g_reindex.load()) r(path);
}

}  // namespace zel
