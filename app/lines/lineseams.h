#pragma once
// The calls the decks make into other parts of the program and the engine, each under its own
// name. An empty member calls the engine's export (or the stand-in described beside it, for work
// that has not landed yet); tests put in calls of their own.
#include <QString>
#include <cstdint>
#include <functional>

#include "engine/zel_types.h"

class QWidget;

namespace zel::app {

class ctlLine;

struct DeckSeams {
  // --- the karaoke screen's exports (empty: the engine's) ---
  // 1 when the line can be previewed.
  std::function<int32_t(LineRecord*)> zelCanIPreview;
  // 1 when the line is the one the karaoke screen shows.
  std::function<int32_t(LineRecord*)> zelAmIOnTV;
  // Shows (1) or clears (0) the line's album page on the karaoke screen.
  std::function<int32_t(LineRecord*, int32_t)> zelSetPlayingAlbum;
  // 1 while a line's video is on the karaoke screen.
  std::function<int32_t()> zelIsVideoPlaying;
  // The singer the engine credits and shows (UTF-8).
  std::function<int32_t(LineRecord*, const char*)> zelUpdateLineSinger;

  // --- the engine's drag source ---
  // How a drag of the listed paths runs. Empty: the engine's zelStartDrag (its URLs and its drop
  // list, then ZM_FILES_DROPPED (0, 0) when the drag has ended); tests put in a drag of their own.
  std::function<int32_t(const char16_t* paths)> zelStartDrag;

  // --- the show lists ---
  // "Remove on Use": the entry of list 0 (karaoke queue) or 1 (requests) that was just opened on
  // a deck, named by where the open or the drag came from, leaves its list. Empty: the list panel's
  // RemoveSelectedQueue / RemoveSelectedRequest.
  std::function<void(int32_t list, const QString& path)> removeUsedEntry;

  // --- the deck's menus, display tick, triggers and templates dialog ---
  // The settings menu (0 from the settings button, 1 from the title display).
  std::function<void(ctlLine&, int32_t alignToTop)> DoSettingsMenu;
  // The menu of a button: 3 preview, 4 pad, 22 trigger (`left` 1 for a left press).
  std::function<void(ctlLine&, int32_t index, int32_t left)> showButtonMenu;
  // The channel-mode button: a left press steps the mode, a right release opens its menu.
  std::function<void(ctlLine&, int32_t button, int32_t down)> mpxMouse;
  // The "finished" overlay was pressed.
  std::function<void(ctlLine&)> lblFinishedPress;
  // The 100 ms display tick, and the check 8 s after an open.
  std::function<void(ctlLine&)> tmrDisplay_Timer;
  std::function<void(ctlLine&)> tmrCheckTopo_Timer;
  // The line display templates dialog, modal over `owner`; afterwards mdlAPI::templatesAccepted
  // and templateWorkCopy hold its result.
  std::function<void(QWidget* owner)> showTemplatesDialog;
};

DeckSeams& deckSeams();

// The calls, through the seam or its stand-in.
namespace lineseam {
int32_t zelCanIPreview(LineRecord* r);
int32_t zelAmIOnTV(LineRecord* r);
int32_t zelSetPlayingAlbum(LineRecord* r, int32_t show);
int32_t zelIsVideoPlaying();
int32_t zelUpdateLineSinger(LineRecord* r, const char* utf8Name);
int32_t zelStartDrag(const char16_t* paths);
void removeUsedEntry(int32_t list, const QString& path);
}  // namespace lineseam

}  // namespace zel::app
