// The deck's buttons and how they look: play and pause, stop and fade-out, open, preview (cue)
// with the quick preview, the soft pad, the crossfader sides, main output on and off, the TV
// button, the keys and the line-number box; UpdateButtons derives every look from the state.
#include <QKeyEvent>

#include "app/lines/ctlline.h"
#include "app/common/quietly.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/markedclick.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Indices into btn and the picture arrays beside it. The first three also index pressMark, so the
// move and release handlers stop at kOpen.
constexpr int kPlay = 0, kStop = 1, kOpen = 2, kCue = 3, kPad = 4, kSideA = 19, kSideB = 20, kTrigger = 22,
              kOnOff = 23, kSettings = 24;

// The low byte is red and the third byte blue: 0x0000FF gives pure red, where Qt's own RGB integer
// would give blue.
QColor colorRef(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// Looks are 1 (off picture) and 2 (on picture); another value hides the button. The trigger
// differs: -1 hides it, and look - 1, clamped to 0..4, picks its picture, so look 3 shows
// trigger2. Each valid look also shows the button, so a caller that must not reveal a hidden one
// checks isHidden first.
void ctlLine::SetButtonLook(int index, int look) {
  if (index < 0 || index >= static_cast<int>(btn.size())) return;
  DeckPart* b = btn[static_cast<size_t>(index)];
  if (!b) return;
  const size_t i = static_cast<size_t>(index);
  if (index == kTrigger) {
    if (look == -1) {
      b->hide();
      return;
    }
    const int picture = std::clamp(look - 1, 0, 4);
    b->setPicture(bTrigger[static_cast<size_t>(picture)], QStringLiteral("trigger%1").arg(picture));
    b->setLook(look);
    b->show();
    return;
  }
  if (look == 1 || look == 2) {
    b->setPicture(look == 1 ? btnOff[i] : btnOn[i], look == 1 ? btnOffName[i] : btnOnName[i]);
    b->setLook(look);
    b->setProperty("uiChecked", look == 2);
    b->show();
  } else {
    b->hide();
  }
}

// Wraps at the end: with four decks, deck 3 gives 0. The trigger picture uses this to find the
// deck that would start next.
int ctlLine::NextLineIndex() {
  const int n = host_->lineCount();
  return number + 1 <= n - 1 ? number + 1 : 0;
}

// Wraps at the start: with four decks, deck 0 gives 3. The max keeps the result at 0 when the host
// reports no lines.
int ctlLine::PreviousLineIndex() {
  const int n = host_->lineCount();
  return number - 1 < 0 ? std::max(n - 1, 0) : number - 1;
}

// Takes coordinates relative to w itself. The far edges count as inside, so x equal to the width
// still passes.
bool ctlLine::pointInside(QWidget* w, double x, double y) const {
  return x >= 0 && y >= 0 && x <= w->width() && y <= w->height();
}

// Play, stop and open only get marked here and act in Btn_MouseUp, so the user can still slide off
// to cancel. The other buttons act at once. While a menu is open the press goes no further than
// the main window click.
void ctlLine::Btn_MouseDown(int index, int button, int, double, double) {
  m::ClickMainWindow();
  if (m::MenuOpen == 1) return;
  setFocus();
  if (button != 1) return;
  LineRecord& r = *rec_;
  switch (index) {
    case kPlay:
    case kStop:
    case kOpen:
      pressMark[static_cast<size_t>(index)] = QStringLiteral("1");
      SetButtonLook(index, 2);
      break;
    // Flips the cue flag, treating any nonzero value as on. PreviewMutesMain 1 also takes the deck
    // off the main output while it is cued; 2 does so only when the deck is not playing or is
    // paused.
    case kCue: {
      const int32_t cue = 1 - (rd(r.cue) != 0 ? 1 : 0);
      wr(r.cue, cue);
      savedCue = cue;
      SetButtonLook(kCue, cue == 1 ? 2 : 1);
      const int32_t mode = m::Options.PreviewMutesMain;
      if (mode == 1 || (mode == 2 && (rd(r.state) != 2 || rd(r.paused) == 1))) {
        // The side is saved before it becomes 0, so a deck on side 1 goes 1, 0 and back to 1 when
        // the cue is switched off. The nonzero test keeps an already muted deck from saving 0 over
        // its real side. SetVal then sends the changed main gain to the engine.
        if (cue == 1 && xfState_ != 0) {
          savedXfState = xfState_;
          xfState_ = 0;
          UpdateButtons();
          SetVal(0);
        } else if (cue == 0 && xfState_ == 0) {
          xfState_ = savedXfState;
          UpdateButtons();
          SetVal(0);
        }
      }
      zelSetPreview(&r);
      if (lineseam::zelAmIOnTV(&r) == 1) lineseam::zelSetPlayingAlbum(&r, 1);
      UpdateButtons();
      break;
    }
    case kPad: {
      const int32_t was = rd(r.duck);
      wr(r.duck, 1 - (was != 0 ? 1 : 0));
      SetButtonLook(kPad, was == 0 ? 2 : 1);
      break;
    }
    // Pressing the lit side takes the deck off the main output; pressing the unlit one moves it
    // there. xfState_ is written after the host's ClearXF, because a ClearXF that reaches this
    // deck would set it to 3.
    case kSideA:
      if (xfState_ == 1) {
        host_->ClearXF(1);
        xfState_ = 0;
        savedXfState = 0;
        XFValue = 0;
        m::XFaderLeftLine = -1;
      } else {
        if (xfState_ == 2) m::XFaderRightLine = -1;
        host_->ClearXF(1);
        xfState_ = 1;
        savedXfState = 1;
        XFValue = host_->ValueLeft();
        m::XFaderLeftLine = number;
      }
      SetVal(0);
      UpdateButtons();
      break;
    // Mirrors side A with the right-hand level. XFValue has to be set before SetVal, which
    // multiplies the fader gain by it: a level of 50 with the fader at unity gives a main gain of
    // 0.5.
    case kSideB:
      if (xfState_ == 2) {
        host_->ClearXF(2);
        xfState_ = 0;
        savedXfState = 0;
        XFValue = 0;
        m::XFaderRightLine = -1;
      } else {
        if (xfState_ == 1) {
          m::XFaderLeftLine = -1;
          host_->ClearXF(1);
        }
        host_->ClearXF(2);
        xfState_ = 2;
        savedXfState = 2;
        XFValue = host_->ValueRight();
        m::XFaderRightLine = number;
      }
      SetVal(0);
      UpdateButtons();
      break;
    case kTrigger:
      if (auto& f = deckSeams().showButtonMenu) f(*this, kTrigger, 1);
      break;
    // A deck on a crossfader side first goes to 3, full main output; further presses alternate
    // between 0 and 3. The saved side follows, so the end of a later preview restores this choice.
    case kOnOff:
      if (xfState_ == 1 || xfState_ == 2) {
        host_->ClearXF(xfState_);
        xfState_ = 3;
      } else if (xfState_ == 3) {
        xfState_ = 0;
      } else if (xfState_ == 0) {
        xfState_ = 3;
      }
      savedXfState = xfState_;
      UpdateButtons();
      SetVal(0);
      break;
    case kSettings:
      if (m::MenuOpen == 0)
        if (auto& f = deckSeams().DoSettingsMenu) f(*this, 0);
      break;
    default:
      break;
  }
}

// Here button is a mask of held buttons, unlike in the press and release handlers. Dragging off a
// marked button shows it released and dragging back shows it pressed, but the mark stays until the
// button is let go.
void ctlLine::Btn_MouseMove(int index, int button, int, double x, double y) {
  if (index < 0 || index > kOpen || !(button & 1)) return;
  if (pressMark[static_cast<size_t>(index)] != QStringLiteral("1")) return;
  SetButtonLook(index, pointInside(btn[static_cast<size_t>(index)], x, y) ? 2 : 1);
}

// The right button opens the menus. The left one completes a press that Btn_MouseDown marked;
// without the mark nothing happens, which covers presses swallowed by an open menu.
void ctlLine::Btn_MouseUp(int index, int button, int shift, double x, double y) {
  if (button == 2) {
    if ((index == kCue || index == kPad || index == kTrigger) && deckSeams().showButtonMenu)
      deckSeams().showButtonMenu(*this, index, 0);
    else if (index == kSettings && deckSeams().DoSettingsMenu)
      deckSeams().DoSettingsMenu(*this, 0);
    return;
  }
  if (button != 1 || index < 0 || index > kOpen) return;
  QString& mark = pressMark[static_cast<size_t>(index)];
  if (mark != QStringLiteral("1")) return;
  // The look and mark are cleared before the position test, so letting go outside the button
  // cancels the action and leaves no stale mark.
  SetButtonLook(index, 1);
  mark.clear();
  if (!pointInside(btn[static_cast<size_t>(index)], x, y)) return;
  LineRecord& r = *rec_;
  if (index == kPlay) {
    // A finished song is first put back to its open state, also when the press goes on to the
    // quick preview.
    if (rd(r.finished) == 1) mnuResetLine_Click();
    if (shift == 2) {
      PlayInPreview();
      return;
    }
    busy();
    // Drops the mark that mnuFadeOut_Click sets to 2, so an earlier fade-out request does not
    // carry over into this play. A value of 1 is kept.
    if (rd(r.fadeOutStop) > 1) wr(r.fadeOutStop, 0);
    // Play during a quick preview turns it into normal play. The saved side must be back before
    // SetVal, which derives the main gain from xfState_; gains and pitch then reach the engine
    // before zelPause.
    if (Previewing) endPreviewMarks();
    SetVal(0);
    SetPVal();
    SetVal(0);
    zelPause(&r, 0);
    zelSetPreview(&r);
    lineseam::zelSetPlayingAlbum(&r, 1);
    zelSetPan(&r, pan);
    // The deck becomes the last playing one only if it is on the main output and carries karaoke
    // or video. The fader must give more than 10 %: a knob top of 291 gives exactly 10 and does
    // not count, 290 gives 11 and does.
    if (xfState_ != 0 && volume > 10 && (isKaraoke() || isVideo()) && host_->LastPlaying() != number)
      host_->setLastPlaying(number);
    idle();
    m::PumpIfInputPending();
    UpdateButtons();
  } else if (index == kStop) {
    busy();
    if (shift == 2) {
      mnuFadeOut_Click();
    } else {
      wr(r.fadeOutStop, 0);
      zelStop(&r, 0, 0);
    }
    if (Previewing) endPreviewMarks();
    idle();
    m::PumpIfInputPending();
    UpdateButtons();
  } else {
    busy();
    quietly([&] {
      const QString filter = QStringLiteral("Music & Karaoke|") + m::AudioPatterns + m::KaraokePatterns +
                             QStringLiteral("|Videos|") + m::VideoPatterns + QStringLiteral("|All Files|*.*");
      const QString path =
          m::OpenFileDialog(host_->mainForm(), filter, QStringLiteral("Open File"), 0, QString(), false, false);
      // A cancelled dialog gives an empty path and leaves the loaded song alone.
      if (!path.isEmpty()) OpenFile(path);
    });
    idle();
  }
}

// Restores only the marks. The engine keeps the preview's gains until SetVal runs, and the buttons
// keep their look until UpdateButtons does.
void ctlLine::endPreviewMarks() {
  xfState_ = savedXfState;
  wr(rec_->cue, savedCue);
  Previewing = false;
}

// Replays a press and release at (1,1), inside the button, so the stop takes the same path as a
// click, including its check for an open menu. isHidden reads the button's own flag, so this works
// even when the window is not showing.
void ctlLine::StopPlayback() {
  if (btn[kStop] && !btn[kStop]->isHidden()) {
    Btn_MouseDown(kStop, 1, 0, 1, 1);
    Btn_MouseUp(kStop, 1, 0, 1, 1);
  }
  idle();
}

// Uses the Play button's visibility as its gate: UpdateButtons shows it only in states 1 and 2,
// with audio available and no stop under way. Unlike a click on Play, it neither resets a finished
// song nor ends a quick preview.
void ctlLine::Pause() {
  if (!btn[kPlay] || btn[kPlay]->isHidden()) return;
  LineRecord& r = *rec_;
  busy();
  SetVal(0);
  SetPVal();
  zelPause(&r, 0);
  zelSetPreview(&r);
  zelSetPan(&r, pan);
  idle();
  UpdateButtons();
}

// Acts only while the Stop button is shown, which UpdateButtons does in state 2. Unlike a click on
// Stop, it leaves fadeOutStop as it is.
void ctlLine::DoStop() {
  if (!btn[kStop] || btn[kStop]->isHidden()) return;
  busy();
  zelStop(rec_.get(), 0, 0);
  if (Previewing) endPreviewMarks();
  idle();
  UpdateButtons();
}

// Both marks are set before zelEndSong because engine threads work on the record and the song may
// end during the call. Setting them afterwards could leave a mark for a song already over.
void ctlLine::mnuFadeOut_Click() {
  wr(rec_->fadeOutStop, 2);
  fadingOut = 1;
  zelEndSong(rec_.get(), 0, 0);
  // With too little buffered to fade, the song is stopped at once and no end of play comes to
  // clear the mark: the user's stop shows no overlay either way.
  if (rd(rec_->state) != 2) {
    fadingOut = 0;
    UpdateButtons();
  }
}

// Works as a toggle: a running quick preview is stopped and the deck's former side and cue return,
// otherwise the song starts on the cue output only.
void ctlLine::PlayInPreview() {
  LineRecord& r = *rec_;
  // 1.
  if (FileName_.isEmpty()) return;
  // Without a preview device, only file type 5 or a song with a nonzero cdgPackets may go on; a
  // negative count passes too.
  if (m::Options.PreviewDeviceEnabled == 0 && rd(r.fileType) != 5 && rd(r.cdgPackets) == 0) return;
  // A deck already playing normally is left alone rather than pulled off the main output.
  if (rd(r.state) == 2 && !Previewing) return;
  // 2.
  busy();
  if (rd(r.state) == 2) {
    // 3.
    zelStop(&r, 0, 0);
    // Must come before SetVal, so that the main gain is worked out from the restored side and not
    // from the preview's 0.
    endPreviewMarks();
    SetVal(0);
    UpdateButtons();
  } else {
    // 4.
    for (int i = 0; i < host_->lineCount(); ++i)
      if (ctlLine* d = lineAt(i); d && d->Previewing) d->StopPreview();
    // Saved only after other previews have ended and before the two values are overwritten. If
    // this deck still had its own preview marks, StopPreview has restored them by now, so the true
    // side and cue are saved.
    savedXfState = xfState_;
    savedCue = rd(r.cue);
    Previewing = true;
    xfState_ = 0;
    wr(r.cue, 1);
    UpdateButtons();
    // With xfState_ at 0 this sends a main gain of 0 and the fader's gain for the cue. It runs
    // before zelPause so that the song does not start at the old main level.
    SetVal(0);
    zelPause(&r, 0);
    zelSetPreview(&r);
    UpdateButtons();
  }
  // 5.
  idle();
}

// Does nothing on a deck that is not previewing, so it cannot stop normal play.
void ctlLine::StopPreview() {
  if (!Previewing) return;
  zelStop(rec_.get(), 0, 0);
  endPreviewMarks();
  SetVal(0);
  UpdateButtons();
}

void ctlLine::logUpdateButtons(int step, const std::exception& e) {
  m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
             QString::number(step) + QStringLiteral(" in procedure UpdateButtons of User Control ctlLine"));
}

// Can be called after any change, since it works from current state. It is more than drawing: it
// also writes noSingerCredit and triggerBlocked in the record and may change xfState_. The order
// counts, as early steps decide which buttons are visible and later ones pick pictures only for
// those. A torn-down record ends it at once.
void ctlLine::UpdateButtons() {
  LineRecord& r = *rec_;
  // 1.
  if (rd(r.state) == kZelLineTornDown) return;
  // Each step has its own handler, so one that throws is logged and the rest still run. Only
  // exceptions derived from std::exception are caught.
  auto step = [&](int n, auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      logUpdateButtons(n, e);
    }
  };
  const bool loaded = !FileName_.isEmpty();
  // 2.
  step(2, [&] {
    shFocus->setVisible(rd(r.focused) == 1);
    shFocus->setStyleSheet(QStringLiteral("border: 1px solid %1; background: transparent;")
                               .arg(colorRef(m::Options.ColorFocus).name()));
  });
  // 3.
  step(3, [&] {
    // fadeTail holds the trigger mode here. Menu slot 4 is a separator, so mode 4 checks item 5; a
    // negative mode counts as 0.
    const int32_t mode = rd(r.fadeTail), def = m::Options.DefaultTriggerMode;
    mnuTrigMode[0]->setChecked(mode < 1);
    mnuDefTrigMode[0]->setChecked(def == 0);
    mnuTrigMode[1]->setChecked(mode == 1);
    mnuDefTrigMode[1]->setChecked(def == 1);
    mnuTrigMode[1]->setText(m::Options.TriggerSkipsEmpty == 1 ? QStringLiteral("Trigger Next Available Line")
                                                               : QStringLiteral("Trigger Next Line Only"));
    for (int k = 2; k <= 3; ++k) {
      mnuTrigMode[static_cast<size_t>(k)]->setChecked(mode == k);
      mnuDefTrigMode[static_cast<size_t>(k)]->setChecked(def == k);
    }
    mnuTrigMode[5]->setChecked(mode == 4);
    mnuDefTrigMode[5]->setChecked(def == 4);
  });
  // 4.
  step(4, [&] {
    const int32_t state = rd(r.state);
    const bool stopping = zelIsItStoppingVB(&r) != 0;
    // Open needs a state below 2 and Stop needs exactly 2, so the two are not shown together.
    // While a song in state 2 is stopping, Play disappears and Stop remains.
    btn[kPlay]->setVisible(zelCheckAudio() == 1 && (state == 1 || state == 2) && !stopping);
    btn[kStop]->setVisible(state == 2);
    btn[kOpen]->setVisible(state < 2);
    btn[kCue]->setVisible(lineseam::zelCanIPreview(&r) > 0);
  });
  // 5.
  step(5, [&] {
    tvBtn->setVisible(loaded && rd(r.finished) == 0);
    UpdateTvButton();
  });
  // 6.
  step(6, [&] {
    if (loaded && rd(r.finished) != 1) {
      // Picture slot 0 is unused, so mode 0 takes mpx1 and mode 3 takes mpx4. The clamp keeps an
      // unexpected value in the record from indexing outside the array.
      const int mode = std::clamp<int>(rd(r.channelMode), 0, 3);
      mpx->setPicture(mpxPicture[static_cast<size_t>(mode + 1)], QStringLiteral("mpx%1").arg(mode + 1));
      mpx->show();
      SetButtonLook(kPad, rd(r.duck) == 1 ? 2 : 1);
      for (ctlKnob* k : kEQ) k->setEnabled(true);
      ctlKnob1->setEnabled(true);
    } else {
      for (ctlKnob* k : kEQ) {
        k->setEnabled(false);
        k->setValue(0);
      }
      ctlKnob1->setEnabled(false);
      ctlKnob1->setValue(0);
      btn[kPad]->hide();
      mpx->hide();
    }
  });
  // 7.
  step(7, [&] {
    btn[kSideA]->setVisible(m::Options.ShowCrossfader == 1);
    btn[kSideB]->setVisible(m::Options.ShowCrossfader == 1);
    btn[kOnOff]->show();
  });
  // 8.
  step(8, [&] {
    // With the crossfader hidden, sides 1 and 2 have no button to leave them, so a deck there is
    // moved to 3, full main output. noSingerCredit serves as the off-main flag: 1 when xfState_ is
    // 0.
    if (m::Options.ShowCrossfader == 0) {
      if (xfState_ != 0) {
        xfState_ = 3;
        savedXfState = 3;
        wr(r.noSingerCredit, 0);
      } else {
        wr(r.noSingerCredit, 1);
      }
    }
  });
  // 9. (as muted is now; step 13 may change it)
  step(9, [&] { btn[kTrigger]->setVisible(loaded && rd(r.finished) == 0 && rd(r.noSingerCredit) == 0); });
  // 10.
  step(10, [&] { SetButtonLook(kSettings, loaded && rd(r.finished) != 1 ? 2 : 1); });
  // 11.
  step(11, [&] {
    // SetButtonLook would show a hidden button, so those are skipped. Reading the mark keeps a
    // button drawn as pressed when an update arrives in the middle of a click.
    for (int i : {kPlay, kStop, kOpen})
      if (!btn[static_cast<size_t>(i)]->isHidden())
        SetButtonLook(i, pressMark[static_cast<size_t>(i)] == QStringLiteral("1") ? 2 : 1);
  });
  // 12.
  step(12, [&] {
    if (!btn[kCue]->isHidden()) SetButtonLook(kCue, (rd(r.cue) != 0 ? 1 : 0) + 1);
  });
  // 13.
  step(13, [&] {
    // punch1 stands for full main output, punch0 for a crossfader side and punch2 for off.
    DeckPart* onOff = btn[kOnOff];
    if (xfState_ != 0) {
      wr(r.noSingerCredit, 0);
      const int p = xfState_ == 3 ? 1 : 0;
      onOff->setPicture(bPunch[static_cast<size_t>(p)], QStringLiteral("punch%1").arg(p));
    } else {
      wr(r.noSingerCredit, 1);
      onOff->setPicture(bPunch[2], QStringLiteral("punch2"));
    }
  });
  // 14.
  step(14, [&] {
    if (!btn[kSideA]->isHidden()) SetButtonLook(kSideA, xfState_ == 1 ? 2 : 1);
    if (!btn[kSideB]->isHidden()) SetButtonLook(kSideB, xfState_ == 2 ? 2 : 1);
  });
  // 15.
  step(15, [&] {
    DeckPart* trig = btn[kTrigger];
    // The visibility chosen in step 9 is remembered and put back at the end, so changing the
    // picture cannot alter it.
    const bool shown = !trig->isHidden();
    auto picture = [&](int p) {
      trig->setPicture(bTrigger[static_cast<size_t>(p)], QStringLiteral("trigger%1").arg(p));
      trig->setLook(p + 1);
    };
    const int32_t mode = rd(r.fadeTail);
    if (mode == 0) {
      picture(0);
      wr(r.triggerBlocked, 1);
    } else if (mode >= 2 && mode <= 4) {
      picture(mode);
      wr(r.triggerBlocked, 0);
    } else if (mode == 1) {
      // Mode 1 depends on another deck: unless empty decks are skipped, the next one must hold a
      // song that has not finished. On the last deck that means deck 0. The result is only as
      // fresh as this call, so a change on the next deck shows here after another update.
      ctlLine* next = lineAt(NextLineIndex());
      const bool nextCanPlay = next && !next->FileName().isEmpty() && next->FinishedPlaying() == 0;
      if (m::Options.TriggerSkipsEmpty == 1 || nextCanPlay) {
        picture(1);
        wr(r.triggerBlocked, 0);
      } else {
        picture(0);
        wr(r.triggerBlocked, 1);
      }
    }
    trig->setVisible(shown);
  });
  // 16.
  step(16, [&] {
    // The position marker is offered only while the song plays and is not stopping; raise keeps it
    // above its track.
    const bool shown = rd(r.state) == 2 && zelIsItStoppingVB(&r) == 0;
    pTracker->setVisible(shown);
    pTrackerBG->setVisible(shown);
    if (shown) pTracker->raise();
  });
  // 17.
  step(17, [&] { lblFinished->setVisible(rd(r.finished) == 1); });
  // 18.
  step(18, [&] { UpdateLabel(FileName_); });
}

// The first match wins: audio only (4), on the TV now (3), video or graphics (2). A negative
// cdgPackets leaves the present picture alone. Anything else shows 2 while it plays and no video
// is playing, otherwise 1.
void ctlLine::UpdateTvButton() {
  LineRecord& r = *rec_;
  int picture = 0;
  if (rd(r.audioOnly) == 1) picture = 4;
  else if (lineseam::zelAmIOnTV(&r) != 0) picture = 3;
  else if (isVideo() || rd(r.cdgPackets) > 0) picture = 2;
  else if (rd(r.cdgPackets) < 0) return;
  else picture = rd(r.state) == 2 && lineseam::zelIsVideoPlaying() == 0 ? 2 : 1;
  tvBtn->setPicture(tvPicture[static_cast<size_t>(picture)], QStringLiteral("tv%1").arg(picture));
}

void ctlLine::tvBtn_MouseDown(int button, int, double, double) {
  m::ClickMainWindow();
  if (m::MenuOpen == 1) return;
  setFocus();
  if (button != 1) return;
  LineRecord& r = *rec_;
  const int32_t kind = rd(r.fileType);
  if (isVideo() || rd(r.cdgPackets) > 0) {
    // If the deck is not playing, is off the main output or is cued, only the audioOnly flag flips
    // and the screen is left alone.
    if (rd(r.state) != 2 || rd(r.noSingerCredit) == 1 || rd(r.cue) == 1) {
      wr(r.audioOnly, 1 - (rd(r.audioOnly) != 0 ? 1 : 0));
    } else if (lineseam::zelAmIOnTV(&r) == 1 && rd(r.audioOnly) != 1) {
      wr(r.audioOnly, 1);
      zelMuteVideo();
    } else {
      wr(r.audioOnly, 0);
      zelSetPreview(&r);
    }
  } else if ((kind == 1 || kind == 2) && rd(r.noSingerCredit) == 0) {
    // For file types 1 and 2 the same flag governs the album display, which is switched on only
    // while the song plays uncued.
    if (lineseam::zelAmIOnTV(&r) != 0 && rd(r.audioOnly) != 1) {
      wr(r.audioOnly, 1);
      lineseam::zelSetPlayingAlbum(&r, 0);
    } else {
      wr(r.audioOnly, 0);
      if (rd(r.state) == 2 && rd(r.cue) == 0) lineseam::zelSetPlayingAlbum(&r, 1);
    }
  }
  UpdateTvButton();
  zelSongSettings(&r, 1);
}

// Returns true when the key is used up, even if it changed nothing: Up with Ctrl does nothing but
// goes no further.
bool ctlLine::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  switch (key) {
    case Qt::Key_Left:
      host_->ChangeFocus(number, -1);
      return true;
    case Qt::Key_Right:
      host_->ChangeFocus(number, 1);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // A smaller top is louder, so Up is negative. Four pixels are 5 % below unity and 10 % above
      // it; with Shift the step is one pixel.
      const int sign = key == Qt::Key_Up ? -1 : 1;
      if (mods == Qt::NoModifier) AdjustSlider(4 * sign);
      else if (mods == Qt::ShiftModifier) AdjustSlider(sign);
      return true;
    }
    case Qt::Key_Plus:
    case Qt::Key_Equal: {
      if (key == Qt::Key_Equal && keypad) return false;
      // Moves one key step up, from the neutral 275 to 269, and stops at the pitch track's end.
      // SetPVal then applies the knob's new place.
      const int t = pitchTop() - kKeyStep;
      setPitchTop(t <= kPitchTop ? kPitchTop : t);
      SetPVal();
      return true;
    }
    case Qt::Key_Minus:
    case Qt::Key_Underscore: {
      const int t = pitchTop() + kKeyStep;
      setPitchTop(t >= kPitchBottom ? kPitchBottom : t);
      SetPVal();
      return true;
    }
    case Qt::Key_F2:
      if (!FileName_.isEmpty() && isKaraoke()) BeginSingerEdit();
      return true;
    default:
      return false;
  }
}

void ctlLine::imgLNum_DblClick(int mark) {
  // A nonzero mark is a wheel turn delivered as a double click; only a real double click resets
  // the line.
  if (mark != 0) return;
  mnuResetLine_Click();
}

}  // namespace zel::app
