#pragma once
// A deck's pop-up menus: settings (behind the settings button and the title display), preview
// mute, soft pad, trigger with its default submenu, channel mode ("MultiPlex"), karaoke channel
// and the finished-line menu. Each deck's menus are built on first use; the operations below are
// what their items and openers do, callable without clicking.
#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace zel::app {

class ctlLine;

struct LineMenus : QObject {
  explicit LineMenus(ctlLine& deck);
  ctlLine& deck;
  QMenu *mnuRC = nullptr, *mnuAudMix = nullptr, *mnuChannel = nullptr;
  QMenu *mnuPreviewPopup = nullptr, *mnuBoost6 = nullptr, *mnuTrigger = nullptr, *mnuDefTrig = nullptr;
  QMenu* mnuFinished = nullptr;
  QAction *mnuReopenSep = nullptr, *mnuSep1 = nullptr, *mnuSep010 = nullptr, *mnuMonoSep12 = nullptr;
  QAction *mnuSep33 = nullptr, *mnuAbout = nullptr, *mnuCancelSep1 = nullptr, *mnuCancelSep7 = nullptr;
  std::array<QAction*, 4> mnuMono{};
  std::vector<QAction*> mnuCH;  // entry 0 always; 1..15 while the submenu was last rebuilt
  QAction *mnuPreviewTitle = nullptr, *mnuPreviewMute1 = nullptr, *mnuPreviewMute2 = nullptr,
          *mnuPreviewMute3 = nullptr;
  std::array<QAction*, 2> mnuBoost{};
  QAction* mnuTriggerSkipsEmpty = nullptr;
  QAction *mnuResetLine = nullptr, *mnuResetClear = nullptr, *mnuResetCancel = nullptr;
};

// The deck's menus (built on the first call).
LineMenus& menusOf(ctlLine& deck);

// Opens the settings menu: 0 from the settings button, non-zero from the title display.
void DoSettingsMenu(ctlLine& deck, int32_t alignToTop);
// The menu of button 3 (preview), 4 (pad) or 22 (trigger); `left` 1 for a left press.
void showButtonMenu(ctlLine& deck, int32_t index, int32_t left);
// The channel-mode button: a left press steps the mode, a right release opens "MultiPlex".
void mpxMouse(ctlLine& deck, int32_t button, int32_t down);
void lblFinishedPress(ctlLine& deck);

void mnuMono_Click(ctlLine& deck, int index);
void mnuCH_Click(ctlLine& deck, int index);
void mnuBoost_Click(ctlLine& deck, int index);
void mnuPreviewMute_Click(int32_t previewMutesMain);  // 1 "Always", 2 "Only if...", 0 "Never"
void mnuTrigMode_Click(ctlLine& deck, int index);
void mnuDefTrigMode_Click(ctlLine& deck, int index);
void mnuTriggerSkipsEmpty_Click(ctlLine& deck);
// "External App Configuration...": the outside app's settings, modal over the main window.
void showTriggerSettings(ctlLine& deck);

// Puts the menus, the display tick, the open check and the templates dialog into the deck seams,
// and registers the outside app's settings form with the main window.
void installDeckMenus();

// What the decks call of the playlist player and how a menu pops up (tests replace them).
struct LineTriggerSeams {
  // The playlist player's Trigger: starts it unless it plays. Stand-in: nothing.
  std::function<void()> playlistTrigger;
  // Pops a menu up at a screen point. Stand-in: QMenu::popup.
  std::function<void(QMenu*, QPoint)> popup;
};
LineTriggerSeams& lineTriggerSeams();

namespace lineseam {
void playlistTrigger();
}

}  // namespace zel::app
