// The main window's close: the questions, then the shut-down in its fixed order, to the end of
// the process.
#include <QApplication>
#include <QDateTime>
#include <QLocale>

#include "app/shell/frmmain.h"
#include "app/shell/frmstartup.h"
#include "app/shell/mdlapi.h"
#include "app/common/visualstyles.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

void busy() {
  if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(Qt::WaitCursor);
  else QApplication::setOverrideCursor(Qt::WaitCursor);
}

void normalCursor() {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void status(const QString& text) {
  if (frmStartup* s = frmStartup::instance()) s->ShowText(text);
}

}  // namespace

bool frmMain::Form_QueryUnload() {
  busy();
  auto keepRunning = [] {
    normalCursor();
    return false;
  };
  const int32_t index = m::SearchPanel ? m::SearchPanel->indexState() : 0;
  if (index == 1) {
    if (zelMessage(messageWindow(),
                   "Are you sure you want to exit now? This will cancel your Music Indexing, and leave "
                   "your Database in an unknown / unstable state!",
                   "Confirm Exit - Index Incomplete", 1, "Please Wait!", "", 1, "", 0) != 1)
      return keepRunning();
  } else if (index == 2) {
    // Ticked when it opens: Yes with the tick kept skips the box on later closes.
    if (zelMessage(messageWindow(),
                   "Background Indexing is not complete. Quintaro Studio will resume where it left off "
                   "on the next launch, or you can leave Zel running until it has completed.\r\n\r\n"
                   "Would you still like to close Zel now?",
                   "Confirm Close", 0, "Background Index Pausing", "Background Index Warning", 1, "",
                   99) != 1)
      return keepRunning();
  }
  const int32_t confirm = m::Options.ConfirmExit;
  if (confirm == 0 || (confirm == 1 && engine_.checkPlaying() >= 1)) {
    if (zelMessage(messageWindow(), "Closing Zel will stop playback -- Are you sure you want to exit now?",
                   "Confirm Exit", 0, "Confirm Exit", "", 1, "", 0) != 1)
      return keepRunning();
  }
  return true;
}

void frmMain::SessionEnd() {
  if (shutDownStarted_ || ended_) return;
  if (!loaded_) {
    // A start-up dialog is open (the crash dialog, the wizard, the import, a notice): no control
    // holds what it will save yet, so the shut-down would store empty decks, reset faders and a
    // cleared "Running" over the user's own. Nothing is saved.
    m::LogInfo(QStringLiteral("The session ends during the start: ending without saving"));
    ended_ = true;
    engine_.dieNow(0);
    return;
  }
  m::LogInfo(QStringLiteral("The session ends: shutting down without questions"));
  ShutDown();
}

void frmMain::ShutDown() {
  if (shutDownStarted_) return;
  shutDownStarted_ = true;
  // Every step runs even when an earlier one failed.
  auto s = [](int line, const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      m::LogInfo(QStringLiteral("frmMain.QueryUnload() - ") + QString::fromUtf8(e.what()) +
                 QStringLiteral(" Line # ") + QString::number(line));
    } catch (...) {
      m::LogInfo(QStringLiteral("frmMain.QueryUnload() - unknown error Line # ") + QString::number(line));
    }
  };
  ProgramOptions& o = m::Options;

  s(4, busy);
  // 5. The frame's place and the client's size in twips; a minimised window keeps the last ones.
  s(5, [&] {
    if (isMinimized()) return;
    const bool maximised = isMaximized();
    zelSetRegInt("Main Window", maximised ? 2 : 0);
    if (windowState() != Qt::WindowNoState) return;
    zelSetRegInt("Main Window Left", x() * kTwipsPerPixel);
    zelSetRegInt("Main Window Top", y() * kTwipsPerPixel);
    zelSetRegInt("Main Window Width", width() * kTwipsPerPixel);
    zelSetRegInt("Main Window Height", storedHeight() * kTwipsPerPixel);
  });
  s(6, [&] {
    busy();
    setEnabled(false);
  });
  s(7, [] { m::ShuttingDown = 1; });
  s(8, [&] {
    if (karaokeOutput_) {
      QWidget* w = karaokeOutput_->widget();
      karaokeOutput_ = nullptr;
      if (w) {
        w->hide();
        delete w;
      }
    }
    if (server_ && server_->widget()->isVisible()) server_->widget()->hide();
    if (auto& unload = formFactories().unloadLayoutEditor) unload();
    if (m::SeparateWindows == 1)
      for (SeparateWindow* w : {separateSearch_, separateKaraoke_})
        if (w) {
          w->SavePos();
          w->widget()->hide();
        }
  });
  s(9, [&] {
    if (isVisible()) hide();
  });
  s(10, [&] { engine_.killAudio(); });
  s(11, [&] {
    frmStartup* splash = frmStartup::load();
    splash->show();
    m::SetTopmost(splash, true);
  });
  s(12, [&] {
    status(QStringLiteral("Shutting Down Server Thread"));
    engine_.stopServer(1);
  });
  // The requests of the last poll that were not taken in yet go into the list before it is saved.
  s(12, [&] { takeQueuedRequests(false); });
  // 13. Players save their state before their engine slots go.
  s(13, [&] {
    status(QStringLiteral("Saving Line Settings"));
    if (m::SearchPanel) m::SearchPanel->preStop();
    if (playlist_) playlist_->preStop();
  });
  for (int i = deckCount() - 1; i >= 0; --i)
    s(13, [&] {
      if (DeckLine* d = deck(i)) d->CleanUp();
    });
  s(13, [&] {
    if (o.PlaylistPlayerShown == 1 && playlist_) playlist_->CleanUp();
  });
  // The lines are cleaned up: their display threads and the master meter end before the windows go.
  s(13, [&] { engine_.stopDisplays(); });
  s(14, [&] {
    status(QStringLiteral("Shutting Down Subsystems"));
    engine_.vidCleanup();
  });
  s(14, [&] { engine_.killKaraoke(); });
  // 15. Only what this run loaded is saved: an empty store never replaces the user's file.
  s(15, [&] {
    status(QStringLiteral("Saving Lists"));
    if (m::SingersLoaded == 1) engine_.saveSingers();
  });
  s(15, [&] {
    for (int32_t list : {0, 1})
      if (m::ListLoaded[static_cast<size_t>(list)] == 1) engine_.queSave(list);
    engine_.queFree(0);
    engine_.queFree(1);
  });
  // 16. The hook goes after the lists are saved.
  s(16, [&] {
    dispatch_.uninstall();
    // The playlist is kept whenever it was loaded, also after its player was switched off.
    if (m::ListLoaded[2] == 1) engine_.queSave(2);
    if (o.PlaylistPlayerShown == 1) {
      engine_.queFree(2);
      if (playlist_) playlist_->Uninit();
    }
  });
  s(16, [&] {
    if (m::SearchPanel) {
      m::SearchPanel->SaveSettings();
      m::SearchPanel->Uninit();
    }
  });
  s(16, [&] {
    setEnabled(false);
    hideSplash();
    if (server_) {
      QWidget* w = server_->widget();
      server_ = nullptr;
      delete w;
    }
    if (m::SeparateWindows == 1) {
      for (SeparateWindow** w : {&separateSearch_, &separateKaraoke_})
        if (*w) {
          QWidget* widget = (*w)->widget();
          *w = nullptr;
          delete widget;
        }
      m::SearchPanel = nullptr;
      m::KaraokePanel = nullptr;
    }
    frmStartup* splash = frmStartup::load();
    if (!splash->isVisible()) splash->show();
    m::SetTopmost(splash, true);
  });
  s(17, [&] {
    status(QStringLiteral("Unloading Plugins"));
    engine_.unloadAllPlugins();
  });
  // 18. "Running" is cleared once everything was saved.
  s(18, [&] {
    status(QStringLiteral("Saving Settings"));
    engine_.saveOptions(o);
  });
  s(18, [&] {
    if (mixer_) mixer_->CleanUp();
  });
  s(18, [] { zelSetRegInt("Running", 0); });
  s(19, [&] {
    status(QStringLiteral("Optimizing Database"));
    engine_.sqlCleanup();
  });
  s(20, [&] {
    status(QStringLiteral("Deleting Temporary Files"));
    engine_.deleteTempFiles();
    engine_.cleanUpWebTemp();
  });
  s(21, [&] {
    m::Panels.enableMainWindows = nullptr;  // the splash's unload must not wake this window
    if (frmStartup* splash = frmStartup::instance()) {
      splash->hide();
      delete splash;
    }
    normalCursor();
  });
  s(22, [] {
    const QDateTime now = QDateTime::currentDateTime();
    m::LogInfo(QStringLiteral("Quintaro Studio - CLEAN EXIT: ") +
               QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
               QLocale().toString(now.time(), QLocale::ShortFormat));
  });
  s(23, [] { m::MainWindowLoaded = 0; });
  s(24, [&] { engine_.killMF(); });
  s(25, [&] { engine_.dieNow(1); });
}

}  // namespace zel::app
