#pragma once
// Which of the layout editor's controls and mock-up elements show and which take input, decided
// from the screen mode being edited and the values the controls hold; no layout field is read.
#include <cstdint>
#include <string>
#include <vector>

namespace zel::app {

// The control values the decision reads. List positions are -1 while nothing is selected.
struct EditControlValues {
  bool edit = false;        // "Edit Screen Layout"
  int32_t mode = 0;         // 0 Standby, 1 CDG/ZIP, 2 Video
  bool pictures = false;    // "Show Upcoming Singer Pictures"
  int32_t picStyle = 0;     // 0 square, 1 photographic
  int32_t picCount = 0;     // 0, 1, 2 for one, two, three pictures
  bool textList = false;    // "Show Upcoming Singer Text List"
  bool header = false;
  bool footer = false;
  bool qrCode = false;
  bool timer = false;
  bool albumArt = false;

  // Three photographic pictures fill the Standby screen.
  bool fullCollage() const { return pictures && picStyle == 1 && picCount == 2; }
  // The text list may be edited.
  bool listEditable() const { return mode == 0 && edit && !fullCollage(); }
};

// What the routine sets of one control: 1 on, 0 off, -1 left as it is.
struct ControlState {
  std::string name;  // the control's object name (element i of an array is NAME_i)
  int8_t visible = -1;
  int8_t enabled = -1;
};

struct EditControlStates {
  bool presetsVisible = false;  // pLayouts; the edit panel and the mode buttons take the other
  bool editVisible = false;     // pEditScreen and opTab_0..2
  bool highlightFrame = false;  // sEditing in the highlight colour, else &H808080
  int32_t polaroid2Height = 270;
  std::vector<ControlState> controls;  // the edit panel's, top to bottom
  std::vector<ControlState> mockup;    // the mock-up's elements, top to bottom

  const ControlState* find(const std::string& name) const;
};

EditControlStates ArrangeEditControls(const EditControlValues& v);

}  // namespace zel::app
