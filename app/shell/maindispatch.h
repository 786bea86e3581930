#pragma once
// The main window's handling of the engine's messages: each message turned into calls on the
// decks, the playlist player, the list panel and the other windows, through the main window's
// host interface only, so the whole table runs without widgets.
//
// Texts and records arrive as the event's own payload (a copy made when the engine queued it);
// the pointer parameters are never followed.
#include <QString>
#include <cstdint>
#include <string_view>

#include "app/shell/panels.h"

namespace zel::app {

class MainDispatch {
 public:
  explicit MainDispatch(MainWindowHost& host) : host_(host) {}

  // From the main window's load until its shut-down has saved the lists; outside that, messages
  // are ignored.
  void install() { installed_ = true; }
  void uninstall() { installed_ = false; }
  bool installed() const { return installed_; }

  intptr_t handle(uint32_t msg, intptr_t wParam, intptr_t lParam, std::string_view payload);

  // The drop of files on a deck (ZM_FILES_DROPPED).
  void filesDropped(intptr_t target, intptr_t drop);
  // The request service's status (ZM_WEB_STATUS).
  void webStatus(intptr_t wParam, intptr_t lParam, std::string_view payload);
  // Where a drag came from is forgotten and the drop targets are registered again.
  void dragReset();

  // A dropped path a deck may take: absolute and local (not "//" of a network share).
  static bool isLocalAbsolutePath(const QString& path);

 private:
  intptr_t route(uint32_t msg, intptr_t w, intptr_t l, std::string_view payload);
  DeckLine* loadedDeck(intptr_t line);
  bool playlistInUse() const;

  MainWindowHost& host_;
  bool installed_ = false;
};

}  // namespace zel::app
