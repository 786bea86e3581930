#pragma once
// The mixer section's place in the program: the factories of the main window's mixer panel and
// crossfader slots, and the seams to the windows of later work that the panel opens.
#include <functional>

class QWidget;

namespace zel::app {

// Registers the factories of ctlMain1 and XFader (formFactories()); call before the main window
// is made.
void registerMixerForms();

// Windows the mixer panel opens that other work builds. Each does nothing (and answers false)
// while it is empty.
struct MixerSeams {
  // The program options dialog (frmOptions): shown modally over `owner` on the page
  // mdlAPI::OptionsStartPage names; whether it is visible now.
  std::function<void(QWidget* owner)> showOptions;
  std::function<bool()> optionsVisible;
  // The karaoke preview's resetShow (its "CDG" box unticked), on the preview in use.
  std::function<void()> resetShow;
  // Unloads the advanced video dialog (frmAdvancedVideo), loaded while
  // mdlAPI::AdvancedOptionsOpen is -1.
  std::function<void()> unloadAdvancedVideo;
};
MixerSeams& mixerSeams();

}  // namespace zel::app
