/*
 * Answers the decks' questions about their surroundings by passing each call on to frmMain. The
 * window is looked up again on every call and no pointer is kept, so a deck may call while there
 * is no main window and get a neutral answer.
 */
#include "app/lines/linehost.h"

#include "app/lines/ctlline.h"
#include "app/shell/frmmain.h"

namespace zel::app {

namespace {

// The crossfader's level for a side until a crossfader control is built: full on both sides.
constexpr int32_t kNoCrossFader = 100;

class MainWindowLineHost : public LineHost {
 public:
  int32_t lineCount() override {
    frmMain* f = frmMain::instance();
    return f ? f->deckCount() : 0;
  }
  // The cast also gives null for a deck that is not a ctlLine.
  ctlLine* line(int32_t index) override {
    frmMain* f = frmMain::instance();
    return f ? dynamic_cast<ctlLine*>(f->deck(index)) : nullptr;
  }
  void ClearXF(int32_t side) override {
    if (frmMain* f = frmMain::instance()) f->ClearXF(side);
  }
  void EnsureLineVisible(int32_t index) override {
    if (frmMain* f = frmMain::instance()) f->EnsureLineVisible(index);
  }
  void ChangeFocus(int32_t index, int32_t direction) override {
    if (frmMain* f = frmMain::instance()) f->ctlLine_ChangeFocus(index, direction);
  }
  // Needs both a main window and a crossfader; if either is absent the side counts as full level,
  // 100, not as silent.
  int32_t ValueLeft() override {
    frmMain* f = frmMain::instance();
    return f && f->crossFader() ? f->crossFader()->ValueLeft() : kNoCrossFader;
  }
  int32_t ValueRight() override {
    frmMain* f = frmMain::instance();
    return f && f->crossFader() ? f->crossFader()->ValueRight() : kNoCrossFader;
  }
  int32_t LastPlaying() override {
    frmMain* f = frmMain::instance();
    return f ? f->LastPlaying : -1;
  }
  void setLastPlaying(int32_t line) override {
    if (frmMain* f = frmMain::instance()) f->LastPlaying = line;
  }
  ZelWindow messageWindow() override {
    frmMain* f = frmMain::instance();
    return f ? f->messageWindow() : 0;
  }
  QWidget* mainForm() override { return frmMain::instance(); }
  MainWindowHost* windowHost() override { return frmMain::instance(); }
  void Update(int32_t noLoad) override {
    if (frmMain* f = frmMain::instance()) f->Update(noLoad);
  }
};

}  // namespace

// Built on the first call and shared by all callers; it holds no state of its own.
LineHost& mainWindowLineHost() {
  static MainWindowLineHost h;
  return h;
}

}  // namespace zel::app
