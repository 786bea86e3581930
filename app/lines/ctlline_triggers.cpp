// The deck's automation: the 100 ms display tick that watches the line's record (the end of
// play, the position marker, the trigger point, the slow pitch return), the end-of-track action
// it fires once per track, and the way a deck lets another deck or the playlist player start it.
#include "app/lines/ctlline.h"
#include "app/common/quietly.h"
#include "app/lines/linemenus.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int32_t kRepeat = 4;

template <class F>
void logged(const char* procedure, int line, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
               QString::number(line) + QStringLiteral(" in procedure ") + QString::fromLatin1(procedure) +
               QStringLiteral(" of User Control ctlLine"));
  } catch (...) {
  }
}

}  // namespace

void ctlLine::tmrDisplay_Timer() {
  LineRecord& r = *rec_;
  // 1. A dead line never ticks again.
  if (rd(r.state) == kZelLineTornDown) {
    tmrDisplay.stop();
    return;
  }
  // 2.
  quietly([&] { UpdateTvButton(); });
  // 3. The end of play.
  quietly([&] {
    if (rd(r.stopRequest) != 1 || rd(r.loading) != 0) return;
    // The track ended by itself: stopped with the overlay, or without it after the user's fade.
    auto stopAtEnd = [&](int which) {
      zelStop(&r, 0, 0);
      if (fadingOut == 0) {
        wr(r.finished, 1);
        lblFinished->show();
      } else {
        m::LogInfo(QStringLiteral("Setting FOS = 0 (%1)").arg(which));
        fadingOut = 0;
      }
    };
    auto restorePreview = [&] {
      if (!Previewing) return;
      xfState_ = savedXfState;
      wr(r.cue, savedCue);
      Previewing = false;
    };
    if (rd(r.fadeTail) > 0) {
      // A trigger that has not fired yet (no deck found at the trigger point, a tail too short
      // for a tick, a previewing line, or repeat).
      quietly([&] {
        if (!Previewing) {
          int32_t flag = 0;
          DoTheTrigger(flag);
        }
      });
      quietly([&] {
        const int32_t mode = rd(r.fadeTail);
        if (m::Options.AutoClearLine == 1 && mode != kRepeat) mnuClear_Click();
        else if (mode != kRepeat) stopAtEnd(1);
      });
      quietly(restorePreview);
      quietly([&] {
        wr(r.stopRequest, 0);
        UpdateButtons();
      });
    } else {
      quietly([&] {
        if (m::Options.AutoClearLine == 1) mnuClear_Click();
        else stopAtEnd(2);
      });
      quietly(restorePreview);
      quietly([&] {
        wr(r.stopRequest, 0);
        wr(r.fadeTail, 0);
        wr(r.endTail, 0);
        UpdateButtons();
      });
    }
    redraw = 1;
  });
  // 4. The position marker; while paused it stays where it is.
  quietly([&] {
    if (rd(r.paused) != 0) return;
    zelUpdatePos(&r);
    setTrackerLeft(leftOfPercent(rd(r.percent)));
  });
  // 5. The trigger point, while the song still plays.
  quietly([&] {
    if (rd(r.state) != 2 || rd(r.fadeTail) <= 0 || Previewing) return;
    const int32_t left = rd(r.timeLeft);
    int32_t flag = 0;
    if (m::Options.TriggerMethod == 1) {
      const int32_t point = rd(r.endTail);
      if (left <= point && point > 0) {
        m::LogInfo(QStringLiteral("v.State = 2 and autotrigger set and reached trigger point (1)"));
        DoTheTrigger(flag);
      }
    } else if (m::Options.TriggerMethod == 0) {
      if (left <= m::Options.TriggerSeconds * 100) {
        m::LogInfo(QStringLiteral("v.State = 2 and autotrigger set and reached trigger point (2)"));
        DoTheTrigger(flag);
      }
    }
  });
  // 6. The slow pitch return: a pixel a second towards neutral.
  quietly([&] {
    if (CrawlToZero != 1) return;
    const int top = pitchTop();
    if (top == kPitchNeutral) {
      CrawlToZero = 0;
      return;
    }
    if (++creepTicks < 10) return;
    creepTicks = 0;
    setPitchTop(top < kPitchNeutral ? top + 1 : top - 1);
    SetPVal();
  });
  // 7.
  quietly([&] {
    const int32_t state = rd(r.state);
    if (lastState != state) {
      UpdateButtons();
      lastState = state;
    }
  });
}

int32_t ctlLine::DoTheTrigger(int32_t& flag) {
  LineRecord& r = *rec_;
  int32_t result = 0;
  // 1. A line off the main output never triggers anything.
  if (rd(r.noSingerCredit) == 1) return 0;
  // 2. The outside app, else its backup.
  bool done = false;
  logged("DoTheTrigger", 2, [&] {
    if (rd(r.fadeTail) != 3) return;
    if (zelFindExtProg(4, "") < 0) {
      wr(r.fadeTail, m::Options.ExtAppBackupTrigger);
      UpdateButtons();
      return;
    }
    zelStartExtProg();
    result = 1;
    wr(r.fadeTail, -1);
    UpdateButtons();
    done = true;
  });
  if (done) return result;
  const int32_t mode = rd(r.fadeTail);
  // 3. The next deck that can play, searching onwards with wrap, never this one.
  if (mode == 1 && m::Options.TriggerSkipsEmpty == 1) {
    const int n = host_->lineCount();
    for (int k = 1; k < n; ++k) {
      ctlLine* d = lineAt((number + k) % n);
      if (!d || d == this || d->FileName().isEmpty() || (d->FinishedPlaying() != 0 && flag != 1)) continue;
      logged("DoTheTrigger", 3, [&] { d->Trigger(flag); });
      wr(r.fadeTail, -1);
      logged("DoTheTrigger", 3, [&] {
        if (!FileName_.isEmpty() && fadingOut == 0) {
          wr(r.finished, 1);
          lblFinished->show();
        }
      });
      logged("DoTheTrigger", 3, [&] { UpdateButtons(); });
      return 1;
    }
    logged("DoTheTrigger", 3, [&] { UpdateButtons(); });
    return 0;
  }
  logged("DoTheTrigger", 0, [&] {
    if (mode == 1) {
      // 4. The next deck only; whether it starts is its own decision.
      const int n = host_->lineCount();
      if (ctlLine* d = lineAt(number >= n - 1 ? 0 : number + 1)) d->Trigger(0);
    } else if (mode == 2) {
      // 5.
      if (m::Options.PlaylistPlayerShown == 1) lineseam::playlistTrigger();
    } else if (mode == kRepeat) {
      // 6. Pause, back to the start, play on.
      SetVal(0);
      zelPause(&r, 0);
      zelSetPos(&r, 0);
      zelPause(&r, 0);
    }
  });
  // 7.
  logged("DoTheTrigger", 7, [&] {
    if (rd(r.fadeTail) != kRepeat) wr(r.fadeTail, -1);
    UpdateButtons();
  });
  return result;
}

int32_t ctlLine::Trigger(int32_t fromPlaylist) {
  LineRecord& r = *rec_;
  int32_t result = 0;
  // 1. An empty deck passes a playlist trigger on to the next deck that can play.
  if (FileName_.isEmpty() && fromPlaylist == 1 && m::Options.TriggerSkipsEmpty == 1) {
    logged("Trigger", 1, [&] {
      m::LogInfo(QStringLiteral("Player ") + QString::number(number) +
                 QStringLiteral(" CANNOT trigger, pushing on to next available"));
      wr(r.fadeTail, 1);
      int32_t flag = 0;
      if (DoTheTrigger(flag) != 0) {
        result = 1;
      } else {
        wr(r.fadeTail, 1);
        flag = 1;
        result = DoTheTrigger(flag);
      }
      UpdateButtons();
    });
    return result;
  }
  // 2. Refusals: nothing loaded, or played to its end and asked by a neighbour.
  if (FileName_.isEmpty()) return 0;
  if (rd(r.finished) == 1 && fromPlaylist == 0) return 0;
  // 3.
  logged("Trigger", 3, [&] {
    wr(r.finished, 0);
    lblFinished->hide();
    result = 1;
    host_->EnsureLineVisible(number);
  });
  // 4.
  logged("Trigger", 4, [&] {
    if ((isKaraoke() || isVideo()) && host_->LastPlaying() != number) host_->setLastPlaying(number);
  });
  // 5. A deck already playing is not touched.
  logged("Trigger", 5, [&] {
    const int32_t state = rd(r.state);
    if (!(state == 1 || (state == 2 && rd(r.paused) == 1))) return;
    if (m::Options.TriggerEnsureAudible == 1) {
      xfState_ = 3;
      savedXfState = 3;
      wr(r.cue, 0);
      if (faderTop() > 279) setFaderTop(kFaderUnity);
    }
    SetVal(0);
    zelPause(&r, 1);
    zelSetPreview(&r);
  });
  // 6.
  logged("Trigger", 6, [&] { UpdateButtons(); });
  return 1;
}

void ctlLine::tmrCheckTopo_Timer() {
  // Eight seconds after an open: a deck still loading asks the media player whether its slot can
  // play, and is made ready or cleared with a message.
  tmrCheckTopo.stop();
  LineRecord& r = *rec_;
  if (rd(r.state) == kZelLineTornDown || rd(r.loading) != 1 || FileName_.isEmpty()) return;
  if (zelIsTopoGood(number) == 1) {
    Enable(0);
    return;
  }
  const QString file = FileName_;
  mnuClear_Click();
  m::ShowMessage(QStringLiteral("Line ") + QString::number(number + 1) +
                     QStringLiteral(" - Zel is unable to open the following file:\r\n\r\n") + file,
                 0);
}

}  // namespace zel::app
