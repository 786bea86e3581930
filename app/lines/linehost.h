#pragma once
// What a deck needs of the window that holds the decks: its neighbours by index, the crossfader,
// scrolling and focus moves, the window that receives the engine's messages. The program's is
// the main window (frmMain); tests hold their decks in a host of their own.
#include <QWidget>
#include <cstdint>

#include "app/shell/panels.h"
#include "engine/zel_types.h"

namespace zel::app {

class ctlLine;

class LineHost {
 public:
  virtual ~LineHost() = default;
  virtual int32_t lineCount() = 0;
  virtual ctlLine* line(int32_t index) = 0;  // null for an index out of range or an empty host
  virtual void ClearXF(int32_t side) = 0;    // every deck and the playlist player off that side
  virtual void EnsureLineVisible(int32_t index) = 0;
  virtual void ChangeFocus(int32_t index, int32_t direction) = 0;
  // The crossfader's side levels (0..100).
  virtual int32_t ValueLeft() = 0;
  virtual int32_t ValueRight() = 0;
  virtual int32_t LastPlaying() = 0;
  virtual void setLastPlaying(int32_t line) = 0;
  virtual ZelWindow messageWindow() = 0;  // receives the engine's messages
  virtual QWidget* mainForm() = 0;        // owns the decks' dialogs
  // The host the title windows' painting procedure asks for its decks (null: none).
  virtual MainWindowHost* windowHost() = 0;
  virtual void Update(int32_t noLoad) = 0;  // the main window's layout of the decks
};

// The main window's, while it is loaded; with no main window every call does nothing.
LineHost& mainWindowLineHost();

}  // namespace zel::app
