#include "app/lines/lineseams.h"

#include <algorithm>
#include <cstring>

#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"

namespace zel::app {

namespace m = mdlAPI;

DeckSeams& deckSeams() {
  static DeckSeams s;
  return s;
}

namespace lineseam {

namespace {

constexpr int32_t kVideo = 5;
constexpr size_t kSingerUnits = std::size(LineRecord{}.singer);

}  // namespace

int32_t zelCanIPreview(LineRecord* r) {
  if (auto& f = deckSeams().zelCanIPreview) return f(r);
  if (!r || rd(r->state) == 0 || rd(r->state) == kZelLineTornDown || rd(r->path[0]) == u'\0') return 0;
  if (m::Options.PreviewDeviceEnabled == 1) return 1;
  return rd(r->fileType) == kVideo || rd(r->cdgPackets) > 0 ? 1 : 0;
}

int32_t zelAmIOnTV(LineRecord* r) {
  if (auto& f = deckSeams().zelAmIOnTV) return f(r);
  return 0;
}

int32_t zelSetPlayingAlbum(LineRecord* r, int32_t show) {
  if (auto& f = deckSeams().zelSetPlayingAlbum) return f(r, show);
  return 0;
}

int32_t zelIsVideoPlaying() {
  if (auto& f = deckSeams().zelIsVideoPlaying) return f();
  return 0;
}

int32_t zelUpdateLineSinger(LineRecord* r, const char* utf8Name) {
  if (auto& f = deckSeams().zelUpdateLineSinger) return f(r, utf8Name);
  if (!r || rd(r->state) == kZelLineTornDown) return -1;
  const std::u16string name = QString::fromUtf8(utf8Name ? utf8Name : "").left(kSingerUnits - 1).toStdU16String();
  for (size_t i = 0; i < kSingerUnits; ++i) wr(r->singer[i], i < name.size() ? name[i] : u'\0');
  return 0;
}

int32_t zelStartDrag(const char16_t* paths) {
  if (auto& f = deckSeams().zelStartDrag) return f(paths);
  return ::zelStartDrag(paths);
}

void removeUsedEntry(int32_t list, const QString& path) {
  if (auto& f = deckSeams().removeUsedEntry) f(list, path);
}

}  // namespace lineseam

}  // namespace zel::app
