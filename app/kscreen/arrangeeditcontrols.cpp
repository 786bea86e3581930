/*
 * Turns the values of the editor's controls into a list of visible and enabled states, without
 * touching a widget. The inputs are first reduced to short flags, then each row combines them with
 * the mode; the edit panel's rows go to one list and the mock-up's elements to another.
 */
#include "app/kscreen/arrangeeditcontrols.h"

namespace zel::app {

// The result points into one of the two vectors, so it is valid only while this object lives and
// its lists are not changed.
const ControlState* EditControlStates::find(const std::string& name) const {
  for (const auto* list : {&controls, &mockup})
    for (const ControlState& c : *list)
      if (c.name == name) return &c;
  return nullptr;
}

EditControlStates ArrangeEditControls(const EditControlValues& v) {
  EditControlStates out;
  const bool E = v.edit, P = v.pictures, T = v.textList, H = v.header, B = v.footer;
  const int m = v.mode, S = v.picStyle, N = v.picCount;
  const bool F = v.fullCollage(), L = v.listEditable();
  out.presetsVisible = !E;
  out.editVisible = E;
  out.highlightFrame = E;
  // An unselected count (-1) takes the tall size as well.
  out.polaroid2Height = N == 0 ? 130 : 270;

  // -1 leaves the property alone.
  using O = int8_t;
  constexpr O keep = -1;
  auto on = [](bool b) -> O { return b ? 1 : 0; };
  auto row = [&](const char* name, O visible, O enabled) {
    out.controls.push_back({name, visible, enabled});
  };
  row("chkLyricTrans", on(m == 1), on(E));
  row("chkAA", on(m == 1), on(E));
  row("chkEnhance", on(m == 1), on(E));
  row("chkVidAsKar", on(m == 2), on(E));
  row("lblVidAsKar", on(m == 2), keep);
  // Away from Standby the text-list rows are only hidden, and on the Video tab the picture rows:
  // their enabled state stays.
  const O listOnly = m == 0 ? on(L && T) : keep;
  row("chkShowUCText", on(m == 0), m == 0 ? on(L) : keep);
  row("chkUCTextSongs", on(m == 0), listOnly);
  row("cmbUCNum_1", on(m == 0), listOnly);
  // No mode test is needed, as L already implies Standby, editing on and no full collage.
  row("cmdSFont", on(L && T), keep);
  const O pics = m < 2 ? on(E && P) : keep;
  row("chkShowUCPics", on(m < 2), m < 2 ? on(E) : keep);
  row("cmbUCPics", on(m < 2), pics);
  row("cmbUCNum_0", on(m < 2), pics);
  for (const char* n : {"lUC1", "lUC2", "Line6"}) row(n, on(m < 2), keep);
  // One colour box serves both the text list and the square pictures, so either of them shows it.
  row("lColor_1", on(m < 2 && ((L && T) || (P && S == 0))), keep);
  row("chkShowHF_0", keep, on(E));
  row("chkShowHF_1", keep, on(E));
  row("txtHF_0", keep, on(E && H));
  row("txtHF_1", keep, on(E && B));
  row("cmbJustify", keep, on(E && (H || B)));
  row("lColor_0", on(E && (H || B)), keep);
  row("cmdFont", on(E && (H || B)), keep);
  row("chkShowQR", keep, on(E));
  row("lColor_2", on(v.qrCode && E), keep);
  row("chkShowTimer", on(m > 0), on(E));
  row("cmbTimerPos", on(m > 0), on(E && v.timer));
  // Under a full collage the box stays visible but takes no input, because the pictures cover the
  // Standby screen.
  row("chkAlbumArt", on(E && m == 0), on(E && m == 0 && !F));

  auto mock = [&](std::string name, bool visible) {
    out.mockup.push_back({std::move(name), on(visible), keep});
  };
  mock("Text1", H);
  mock("Text2", B);
  mock("lblSingerText", T && m == 0 && !F);
  const bool square = P && m < 2 && S == 0;
  // The count is zero-based: N = 1 shows elements 0 and 1, N = 2 all three, and -1 only the first.
  const bool shown[3] = {square, square && N >= 1, square && N == 2};
  for (int i = 0; i < 3; ++i) {
    const std::string k = "_" + std::to_string(i);
    mock("imgSinger" + k, shown[i]);
    mock("sSingerRect" + k, shown[i]);
    mock("lSinger" + k, shown[i]);
  }
  // These two never show together: one needs N == 2, the other N < 2.
  mock("imgPolaroid1", P && m == 0 && S == 1 && N == 2);
  mock("imgPolaroid2", P && m < 2 && S == 1 && N < 2);
  mock("imgQR", v.qrCode);
  mock("shQR", v.qrCode);
  mock("imgTimer", v.timer && m > 0);
  mock("lblLyrics", m == 1);
  mock("imgAnalyzer", v.albumArt && m == 0 && !T && !F);
  return out;
}

}  // namespace zel::app
