#pragma once
// Whether a control's caption fits the room the control gives it, measured as the control draws
// it: in its own font, inside the style's frame, indicator and spacing, wrapped where it wraps.
// The caption test and the check aid's "t" flag both ask here, so that they agree.
#include <QString>
#include <vector>

class QWidget;

namespace widgets {

struct CaptionFit {
  QString text;                       // the caption as measured (empty: nothing to measure)
  int width = 0, height = 0;          // what it needs
  int roomWidth = 0, roomHeight = 0;  // what it has
  // Pixels it lacks across and down (0 when it fits).
  int overWidth() const { return width > roomWidth ? width - roomWidth : 0; }
  int overHeight() const { return height > roomHeight ? height - roomHeight : 0; }
  bool cut() const { return overWidth() > 0 || overHeight() > 0; }
};

// The captions of a label, push button, check box, option button or group box (one), or of a tab
// bar (one per tab). Other controls, and labels showing a picture, have none.
std::vector<CaptionFit> captionFits(const QWidget* w);
// Whether any caption of the control is cut.
bool captionCut(const QWidget* w);

// The property a push button that wraps its caption (and draws it from the top of its content)
// sets to true, so that the caption is measured wrapped.
inline constexpr char kWrapsCaption[] = "wrapsCaption";

}  // namespace widgets
