// Line transport, title, utility and import exports.
#include <cstdint>
#include <cstring>

#include "engine/core/engineutils.h"
#include "engine/core/importprevious.h"
#include "engine/line/linetitles.h"
#include "engine/line/linetransport.h"
#include "engine/zel_line.h"
#include "platform/core/text.h"

using zel::LineTransport;

namespace {

// Caps the view of a song name in zelCleanUpSongTitle at 260 UTF-16 units; zelStripPath uses its
// own, longer cap of 4096.
constexpr size_t kPathUnits = 260;

// Runs the body at once, on the caller's thread, so the lambdas below can capture parameters by
// reference. An exception of any type ends here and becomes onError, because callers across the
// exported interface can't be expected to unwind C++ exceptions. Without an explicit onError a
// caller gets -1.
template <class F>
int32_t guarded(F&& f, int32_t onError = -1) {
  try {
    return f();
  } catch (...) {
    return onError;
  }
}

}  // namespace

// The third argument is ignored, but it holds its place in the signature: dropping it would shift
// `ready` for existing callers.
ZEL_API int32_t zelOpen(LineRecord* record, const char16_t* path, int32_t, int32_t ready) {
  return guarded([&] { return LineTransport::open(record, path, ready); });
}

ZEL_API int32_t zelPlay(LineRecord* record, int32_t startPaused) {
  return guarded([&] { return LineTransport::play(record, startPaused); });
}

ZEL_API int32_t zelPause(LineRecord* record, int32_t gentle) {
  return guarded([&] { return LineTransport::pause(record, gentle); });
}

ZEL_API int32_t zelStop(LineRecord* record, int32_t keepScreen, int32_t noReload) {
  return guarded([&] { return LineTransport::stop(record, keepScreen, noReload); });
}

ZEL_API int32_t zelSetPos(LineRecord* record, int32_t percent) {
  return guarded([&] { return LineTransport::setPos(record, percent); });
}

ZEL_API int32_t zelDisplayPos(LineRecord* record, int32_t percent) {
  return guarded([&] { return LineTransport::displayPos(record, percent); });
}

ZEL_API int32_t zelEndSong(LineRecord* record, int32_t now, int32_t noReload) {
  return guarded([&] { return LineTransport::endSong(record, now, noReload); });
}

ZEL_API int32_t zelSetPreview(LineRecord* record) {
  return guarded([&] { return LineTransport::setPreview(record); });
}

ZEL_API int32_t zelClose(LineRecord* record) {
  return guarded([&] { return LineTransport::close(record); });
}

ZEL_API int32_t zelCleanUp(LineRecord* record) {
  return guarded([&] { return LineTransport::cleanUp(record); });
}

// From here some exports pass 0 as the error value instead of the default -1, so an exception
// reads as 0 to the caller.
ZEL_API int32_t zelSetAlbumInfo(LineRecord* record) {
  return guarded([&] { return LineTransport::setAlbumInfo(record); }, 0);
}

ZEL_API int32_t zelMuteVideo(void) {
  return guarded([] { return LineTransport::muteVideo(); }, 0);
}

ZEL_API int32_t zelIsItStoppingVB(LineRecord* record) {
  return guarded([&] { return LineTransport::isItStopping(record); }, 0);
}

// A null name gives 0 without reaching titleStart.
ZEL_API int32_t zelCleanUpSongTitle(const char16_t* name) {
  if (!name) return 0;
  return zel::LineTitles::titleStart(plat::u16view(name, kPathUnits));
}

ZEL_API int32_t zelDec2DB(int32_t percent) { return zel::EngineUtils::dec2Db(percent); }

ZEL_API int32_t zelGrabFileFromPointer(const char16_t* list, int32_t n, char16_t* out) {
  return guarded([&] { return zel::EngineUtils::grabFileFromList(list, n, out); }, 0);
}

ZEL_API int32_t zelStripPath(const char16_t* path) {
  if (!path) return 0;
  return zel::EngineUtils::stripPath(plat::u16view(path, 4096));
}

// Returns the number of bytes copied, or 0 when a pointer is null or count is not positive. With
// both addresses multiples of 4 and no overlap, a count of 12 goes as three words; a count of 10
// fails the test on `n` and goes through memmove.
ZEL_API int32_t zelCopyMemory(void* destination, const void* source, int32_t count) {
  if (!destination || !source || count <= 0) return 0;
  const auto to = reinterpret_cast<uintptr_t>(destination), from = reinterpret_cast<uintptr_t>(source);
  const auto n = static_cast<size_t>(count);
  // The records copied are shared with the engine's threads, which read and write them a word
  // at a time: a copy apart from its source does the same, so no word is read half written.
  if ((to | from | n) % 4 == 0 && (to + n <= from || from + n <= to)) {
    auto* d = static_cast<int32_t*>(destination);
    const auto* s = static_cast<const int32_t*>(source);
    // Relaxed order keeps each word whole but not the record: a thread reading during the copy can
    // see some new words beside old ones.
    for (size_t i = 0; i < n / 4; ++i)
      __atomic_store_n(d + i, __atomic_load_n(s + i, __ATOMIC_RELAXED), __ATOMIC_RELAXED);
    return count;
  }
  // Overlapping ranges need memmove, since the ascending loop could overwrite source words before
  // reading them.
  std::memmove(destination, source, n);
  return count;
}

ZEL_API int32_t zelImportFrom8x(ZelWindow owner, int32_t checkOnly, int32_t* percent,
                                int32_t* singers, int32_t* songs) {
  return guarded([&] {
    return zel::PreviousVersionImport::start(owner, checkOnly, percent, singers, songs);
  }, 0);
}

// An exception gives -1 here, while zelImportFrom8x gives 0.
ZEL_API int32_t zelImportDone(void) {
  return guarded([] { return zel::PreviousVersionImport::done(); });
}
