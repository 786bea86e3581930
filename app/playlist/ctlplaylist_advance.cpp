// The automatic advance: every 100 ms the tick reads the two slots and the playing entry, loads
// the next entry on the other slot 2 s before the trigger point, and at that point swaps the
// slots and starts it while the old song plays out. It keeps no state besides the slots' fields:
// what they say at the tick is the machine's state. Every decision is one log line.
#include <algorithm>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/vbmath.h"
#include "app/widgets/enginelistview.h"
#include "app/common/quietly.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Preload and trigger points, counted back from the song's end in 1/100 s. A song whose time left
// is not counted yet (0, right after its start) is at neither point.
bool preloadPoint(const LineRecord& r) {
  const int32_t left = rd(r.timeLeft);
  if (m::Options.TriggerMethod == 1) {
    const int32_t tail = rd(r.endTail);
    return tail > 0 && left > 0 && left <= tail + 200;
  }
  return left > 0 && left <= m::Options.TriggerSeconds * 100 + 200;
}

bool triggerPoint(const LineRecord& r) {
  const int32_t left = rd(r.timeLeft);
  if (m::Options.TriggerMethod == 1) {
    const int32_t tail = rd(r.endTail);
    return tail > 0 && left > 0 && left <= tail + 20;
  }
  return left > 0 && left <= m::Options.TriggerSeconds * 100 + 20;
}

}  // namespace

void ctlPlaylist::tmrDisplay_Timer() {
  PlaylistCalls& c = playlistCalls();
  // 1.
  if (rd(slot(0).state) == kDead || rd(slot(1).state) == kDead) {
    tmrDisplay.stop();
    return;
  }
  // 2.
  int32_t playing = -1;
  quietly([&] { playing = c.zelGetPlayingIndex(); });
  // 3.
  quietly([&] {
    if (buttonTick < 10) ++buttonTick;
    if (buttonTick >= 10) {
      UpdateButtons();
      buttonTick = 0;
    }
  });
  const bool rows = listHasRows();
  int32_t flags = 0, trigger = 0;
  // 4.
  quietly([&] {
    if (!rows) return;
    flags = std::max(c.queGetFlags(2, playing), 0) & 7;
    if ((flags & 1) && rd(cur().fadeOutStop) != 1) {
      log(QStringLiteral("SETTING STOPAFTER FLAGS = %1").arg(flags));
      wr(cur().fadeOutStop, 1);
    }
    if (shuffleOn == 1) {
      wr(cur().fadeOutStop, 0);
      trigger = 0;
    } else {
      trigger = c.queGetTrigger(2, playing);
    }
  });
  // An open that failed is handled once: the entry is marked missing and the advance goes on.
  quietly([&] { checkOpenFailures(); });
  // 5.
  quietly([&] {
    if (rd(other().stopRequest) == 1) {
      log(QStringLiteral("1-CP DONE: Closing Player %1").arg(1 - curSlot));
      c.zelClose(&other());
      wr(other().stopRequest, 0);
    }
  });
  // 6. The cut's swap, once the other slot is open.
  quietly([&] {
    if (!swapWhenReady || rd(other().openStatus) != 1) return;
    swapWhenReady = false;
    cutPending = 0;
    SwapSlots();
    SetVal(0);
    c.zelPlay(&cur(), 0);
    c.zelSetPreview(&cur());
    c.zelSetPlayingAlbum(&cur(), 1);
    c.zelEndSong(&other(), 1, 1);
    setEnabled(true);
    if (rows) scrollToRow(playing + 1);
  });
  // 7.
  if (rd(cur().paused) == 1) return;
  // 8.
  quietly([&] {
    LineRecord& now = cur();
    if (rd(now.fadeTail) != 1 && rd(now.stopRequest) != 1) return;
    // External app trigger while the app is not there: the backup decides.
    auto backupTrigger = [&](bool rowCheck) {
      if (trigger != 99 || c.zelFindExtProg(4) >= 0) return;
      const int32_t backup = m::Options.ExtAppBackupTrigger;
      if (backup != 1 && backup != 2) return;
      const int32_t to = backup == 1 ? 1 : 0;
      if (!rowCheck || rows) {
        c.queSetTrigger(2, playing, to);
        UpdateIcon(playing + 1);
      }
      trigger = to;
    };
    // The next entry; false ends the tick (nothing can be played).
    auto chooseNext = [&]() -> bool {
      if (rows) {
        nextIndex = c.queGetPlayable(2, playing, 0, loopOn);
        if (nextIndex < 0) nextIndex = c.queGetPlayable(2, -1, 0, loopOn);
        if (nextIndex < 0 && rd(now.fadeOutStop) != 1) {
          log(QStringLiteral("NO VALID PLAYABLE SONGS IN PLAYLIST ???"));
          wr(now.fadeOutStop, 1);
          return false;
        }
      } else if (rd(now.fadeOutStop) != 1) {
        log(QStringLiteral("SETTING STOPAFTER - Empty Playlist"));
        wr(now.fadeOutStop, 1);
      }
      return true;
    };
    // An entry the engine refuses is marked missing by the load; the next playable one is tried,
    // at most once per row.
    auto loadNext = [&]() -> bool {
      const int o = 1 - curSlot;
      for (int32_t tries = rowCount(); rows && nextIndex >= 0 && tries > 0; --tries) {
        if (loadEntry(o, nextIndex, 1)) {
          wr(slot(o).preloaded, 1);
          return true;
        }
        if (!chooseNext()) return false;
      }
      return true;
    };

    const bool curPlays = rd(now.state) == 2;
    // 8a, preload.
    if (curPlays && rd(other().state) == 0 && rd(now.fadeOutStop) == 0 && preloadPoint(now)) {
      for (int i = 0; i < 2; ++i) wr(slot(i).startWhenReady, 0);
      backupTrigger(true);
      if (!chooseNext()) return;
      log(QStringLiteral("Loading Next Track 2s Early"));
      if (!loadNext()) return;
      UpdateButtons();
      return;
    }
    // 8b, advance.
    const bool atTrigger = triggerPoint(now) && rd(now.fadeTail) == 1 && rd(now.fadeOutStop) == 0;
    if (!(curPlays && rd(other().state) < 2 && (atTrigger || rd(now.stopRequest) == 1))) return;
    bool noRows = false;
    if (!rows) {
      if (rd(now.fadeOutStop) != 1) {
        log(QStringLiteral("EMPTY PLAYLIST"));
        wr(now.fadeOutStop, 1);
      }
      noRows = true;
    }
    if (!noRows) {
      backupTrigger(false);
      // The preloaded entry is the next one: a second search could draw another under shuffle.
      if (rd(other().preloaded) == 1 && entryOf(1 - curSlot) >= 0)
        nextIndex = entryOf(1 - curSlot);
      else if (!chooseNext())
        return;
    }
    if (rd(other().preloaded) == 0) {
      log(QStringLiteral("Loading Next Track (EOF)"));
      if (!loadNext()) return;
      SetPVal();
    }
    UpdateButtons();
    SwapSlots();
    LineRecord& next = cur();
    LineRecord& old = other();
    wr(next.preloaded, 0);
    if (!noRows) {
      // 6. The selection follows the playing entry unless the user picked several rows.
      quietly([&] {
        if (selectedRow() == playing + 1) {
          selCount = m::AreMultipleSelected(lstPlaylist, 1);
          if (selCount < 2) selectRow(nextIndex + 1);
        }
      });
      // 7.
      c.zelSetPlayingIndex(nextIndex);
    }
    const int32_t oldStop = rd(old.fadeOutStop);
    if (!noRows && oldStop == 0 && trigger == 0) {
      // 8. Play on, unless the ending entry stops the list or the list would start over.
      const bool stopMark = (flags & 1) || (flags & 4);
      const bool noLoop = shuffleOn == 0 && loopOn == 0 && nextIndex == c.queFirstPlayable(2);
      if (rd(next.openStatus) == 1) {
        log(QStringLiteral("AT Reached Point: Starting Player %1 TP = %2 remain = %3")
                .arg(curSlot)
                .arg(rd(old.endTail))
                .arg(rd(old.timeLeft)));
        if (stopMark) {
          log(QStringLiteral("STOPPING PLAYLIST"));
        } else if (noLoop) {
          log(QStringLiteral("Stopping (no loop!)"));
        } else {
          SetVal(0);
          c.zelPlay(&next, 0);
          c.zelSetPreview(&next);
          c.zelSetPlayingAlbum(&next, 1);
        }
      } else if (stopMark) {
        log(QStringLiteral("STOPPING PLAYLIST 2"));
        wr(next.startWhenReady, 0);
      } else if (noLoop) {
        log(QStringLiteral("Stopping (no loop!) 2"));
      } else {
        wr(next.startWhenReady, 1);
      }
      if (rows) scrollToRow(playing + 1);
      for (int i = 0; i < 2; ++i) wr(slot(i).endTail, 0);
    } else {
      // 9. Stopped by a mark or handed to a trigger.
      if (trigger == 99) {
        wr(next.startWhenReady, 0);
        c.zelStartExtProg();
        if (rows) {
          c.queSetTrigger(2, playing, 0);
          UpdateIcon(playing + 1);
        }
        log(QStringLiteral("Triggered External Player"));
      } else if (trigger <= 0) {
        if (oldStop == 1) {
          wr(old.fadeOutStop, 0);
          if (rows) {
            c.queSetFlags(2, playing, c.queGetFlags(2, playing) & ~1);
            UpdateIcon(playing + 1);
          }
          log(QStringLiteral("Stop After - Advanced and cleared flag"));
        }
      } else {
        const int32_t decks = c.deckCount();
        c.deckTrigger(trigger <= decks ? trigger - 1 : 0, 1);
        if (rows) {
          c.queSetTrigger(2, playing, 0);
          UpdateIcon(playing + 1);
        }
        log(QStringLiteral("Triggered Player Line %1").arg(trigger));
      }
      c.zelSetPlayingAlbum(&next, 1);
    }
    UpdateButtons();
  });
  // 9. Position.
  quietly([&] {
    c.zelUpdatePos(&slot(0));
    c.zelUpdatePos(&slot(1));
    if (rd(cur().paused) != 1) {
      trackerLeft_ = std::clamp(vb::Round(rd(cur().percent) * 141.0 / 100.0 + 2.0), kTrackerLeft, kTrackerRight);
      if (pTracker) pTracker->move(trackerLeft_, pTracker->y());
    }
  });
}

}  // namespace zel::app
