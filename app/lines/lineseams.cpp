/*
 * Routes the decks' calls to the engine and the list panel through one shared, replaceable table.
 * Each wrapper looks up its member of deckSeams() at the time of the call, so a replacement takes
 * effect at once, and an empty member leads to the real function.
 */
#include "app/lines/lineseams.h"

#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "engine/zel.h"

namespace zel::app {

DeckSeams& deckSeams() {
  static DeckSeams s;
  return s;
}

namespace lineseam {

int32_t zelCanIPreview(LineRecord* r) {
  if (auto& f = deckSeams().zelCanIPreview) return f(r);
  // The leading :: is essential: without it the name would mean this wrapper, which would call
  // itself endlessly.
  return ::zelCanIPreview(r);
}

int32_t zelAmIOnTV(LineRecord* r) {
  if (auto& f = deckSeams().zelAmIOnTV) return f(r);
  return ::zelAmIOnTV(r);
}

int32_t zelSetPlayingAlbum(LineRecord* r, int32_t show) {
  if (auto& f = deckSeams().zelSetPlayingAlbum) return f(r, show);
  return ::zelSetPlayingAlbum(r, show);
}

int32_t zelIsVideoPlaying() {
  if (auto& f = deckSeams().zelIsVideoPlaying) return f();
  return ::zelIsVideoPlaying();
}

int32_t zelUpdateLineSinger(LineRecord* r, const char* utf8Name) {
  if (auto& f = deckSeams().zelUpdateLineSinger) return f(r, utf8Name);
  return ::zelUpdateLineSinger(r, utf8Name);
}

int32_t zelStartDrag(const char16_t* paths) {
  if (auto& f = deckSeams().zelStartDrag) return f(paths);
  return ::zelStartDrag(paths);
}

void removeUsedEntry(int32_t list, const QString& path) {
  if (auto& f = deckSeams().removeUsedEntry) return f(list, path);
  // The panel knows which entry was handed over and checks it is still that file.
  ListPanel* panel = mdlAPI::SearchPanel;
  // Without a panel nothing is removed, and a list number other than 0 or 1 is ignored.
  if (!panel) return;
  if (list == 0) panel->RemoveSelectedQueue();
  else if (list == 1) panel->RemoveSelectedRequest();
}

}  // namespace lineseam

}  // namespace zel::app
