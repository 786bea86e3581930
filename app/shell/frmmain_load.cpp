// The main window's load, the program's real start-up, and its staged finish.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>

#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/frmstartup.h"
#include "app/shell/mdlapi.h"
#include "app/common/visualstyles.h"
#include "app/shell/windowprocs.h"
#include "app/shell/startup.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

constexpr int kLeastScreenHeight = 740;
constexpr int kStagedTicks = 12;
constexpr int kShowTick = 1, kLayoutTick = 4;

QString tagOf(const QObject* o) { return o->property("Tag").toString(); }
void setTag(QObject* o, const QString& t) { o->setProperty("Tag", t); }

// The hourglass: one on the stack, changed rather than stacked again.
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

void frmMain::step(const QString& prefix, const std::function<void()>& fn) {
  m::GuardedStep(prefix, fn);
}

void frmMain::hideSplash() {
  if (frmStartup* s = frmStartup::instance(); s && s->isVisible()) s->hide();
}

void frmMain::bringSplashBack() {
  frmStartup* s = frmStartup::load();
  if (!s->isVisible()) s->show();
  m::SetTopmost(s, true);
  s->ShowText(QStringLiteral("Loading"));
}

int frmMain::runImportProbe() {
  // Polled from a timer, with a limit: a probe that never answers must not hold the start.
  int result = engine_.importDone();
  if (result >= 0) return result;
  QEventLoop wait;
  QElapsedTimer clock;
  clock.start();
  auto poll = connect(&tmrImportProbe, &QTimer::timeout, &wait, [&] {
    result = engine_.importDone();
    if (result >= 0 || clock.elapsed() >= importProbeLimitMs) wait.quit();
  });
  tmrImportProbe.start();
  wait.exec();
  tmrImportProbe.stop();
  disconnect(poll);
  if (result < 0)
    m::LogInfo(QStringLiteral("The look for a previous version did not answer in time; no import is offered"));
  return result;
}

void frmMain::loadPanels() {
  panelsOwner() = this;
  m::PanelLinks& p = m::Panels;
  p.deckCount = [this] { return deckCount(); };
  p.deckPlaying = [this](int i) {
    DeckLine* d = deck(i);
    return d && d->AreYouPlaying() != 0;
  };
  p.deckFileName = [this](int i) {
    DeckLine* d = deck(i);
    return d ? d->FileName() : QString();
  };
  p.deckClearingAll = [this](int i) {
    if (DeckLine* d = deck(i)) d->ClearingAll();
  };
  p.playlistPlaying = [this] { return playlist_ && playlist_->AreYouPlaying() != 0; };
  p.playlistFileName = [this] { return playlist_ ? playlist_->FileName() : QString(); };
  p.playlistClearingAll = [this] {
    if (playlist_) playlist_->ClearingAll();
  };
  p.setFader = [this](int fader, int position) {
    if (mixer_) mixer_->SetFader(fader, position);
  };
  p.setEQ = [this](int band, int level) {
    if (mixer_) mixer_->SetEQ(band, level);
  };
  p.searchAddSong = [](int32_t song, int32_t type) {
    if (m::SearchPanel) m::SearchPanel->AddSong(song, type);
  };
  p.enableMainWindows = [this] { enableMainWindows(); };
}

bool frmMain::Form_Load() {
  const QString prefix = QStringLiteral("frmMain.Load() - ");
  auto s = [&](const std::function<void()>& fn) { step(prefix, fn); };
  // The program ends here, with no shut-down: nothing was started that needs one. A machine it
  // cannot run on is a failed start (exit code 1); the host's Cancel is not.
  auto end = [this](bool failed = false) {
    ended_ = true;
    if (failed) engine_.exitWithFailure();
    else engine_.dieNow(0);
    return false;
  };
  bool stop = false;
  int soundDevices = 0;
  ProgramOptions& o = m::Options;

  // 1. Disabled, and not shown, until the staged finish.
  s([&] {
    m::MainWindowLoaded = 1;
    VisualStyles::ApplyFormTheme(this);
    setEnabled(false);
    meLoading = 1;
    loadPanels();
  });
  // 2. One running copy per user: Main claimed it before this window was made.
  // 3.
  busy();
  // 4.
  s([&] {
    soundDevices = soundDeviceCount ? soundDeviceCount() : m::CountSoundDevices();
    if (soundDevices != 0) return;
    zelMessage(0,
               "Zel Requires a Sound Card to function.\r\nThe system reports that no audio devices are "
               "present. Please install a supported Sound Card and try again.",
               "Zel Initialization Error", 1, "", "", 0, "", 0);
    stop = true;
  });
  if (stop) return end(true);
  // 5. No settings page can be opened from here: the box only says why the program ends.
  s([&] {
    const int32_t h = m::PrimaryMonitorHeight();
    if (h >= kLeastScreenHeight) return;
    const QString text =
        QStringLiteral("Your Vertical Resolution is only ") + QString::number(h) +
        QStringLiteral(" Pixels; Quintaro Studio requires a resolution of at least 1360x768 in order to "
                       "fit on your screen properly.\r\n\r\nPlease adjust your settings, then re-launch "
                       "Zel to proceed.\r\n\r\nNote: If you have your Scale set to higher than 100%, this "
                       "can cause the effective resolution to be too low. We recommend using 100% "
                       "scaling on most PCs and Laptops.");
    zelMessage(0, text.toUtf8().constData(), "Resolution Too Low (or Scaling Too High)", 1,
               "Adjust Screen Scaling", "", 0, "Click \"OK\" to Exit the Program doing Nothing", 0);
    stop = true;
  });
  if (stop) return end(true);
  // 6. A run count that is no number counts as 0.
  s([&] {
    bool ok = false;
    int32_t runs = m::TrimBlanks(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Run Count"),
                                               QStringLiteral("0")))
                       .toInt(&ok);
    if (!ok || runs < 0) runs = 0;
    if (runs == 0) m::FirstRun = 1;
    zelSetRegInt("Run Count", runs + 1);
  });
  // 7.
  s([&] {
    frmStartup* splash = frmStartup::load();
    if (!splash->isVisible()) splash->show();
    m::SetTopmost(splash, true);
    splash->ShowText(QStringLiteral("Loading Options"));
  });
  // 8. The options, with this window as the target of every engine message.
  s([&] {
    OptionsLoadHooks hooks;
    hooks.beforeBox = [this] {
      hideSplash();
      normalCursor();
    };
    hooks.showWizard = [this] {
      if (dialogs.wizard) dialogs.wizard();
    };
    hooks.showResetNotice = [this] { showOptionsResetNotice(messageWindow()); };
    loadOptionsAtStart(o, messageWindow(), engine_, m::MaxVisibleLinesFor(true), hooks);
    busy();
    bringSplashBack();
  });
  // 9. (The preview size's fix is among the start fixes of step 14.)
  s([&] {
    m::BestMatch = zelGetRegInt("Best Match", 1);
    engine_.setBestMatch(m::BestMatch);
  });
  // 10.
  s([&] {
    dispatch_.install();
    engine_.setHScrollProc(scrollHandle_->handle());
    frmHelp::setWindowProc(&frmHelpWndProc);
  });
  // 11. The one-time import of the previous version's singers.
  s([&] {
    if (m::FileExists(m::DataFolder + QStringLiteral("/singers.dat"))) return;
    m::LogInfo(QStringLiteral("No Profiles and/or singers.dat"));
    engine_.importFrom8x(messageWindow(), 1);
    importResult_ = runImportProbe();
    if (importResult_ != 1) return;
    hideSplash();
    normalCursor();
    const int32_t answer = zelMessage(
        0,
        "Would you like to import your \"Saved Singers\", along with their Profile Pictures and Saved "
        "Songs, from your Quintaro Studio 8 installation?\r\n\r\nThis will NOT affect your Zel8 "
        "installation in any way - it will simply COPY the information for use with \r\nQuintaro "
        "Studio 9.\r\n\r\nIf you choose NO at this time, we will create an empty Singers List, and you "
        "WILL NOT have a chance to perform this action in the future!",
        "Import Saved Singers", 0, "Import Singers from Zel 8.x?", "", 1,
        "Click Cancel to Exit and Do Nothing", 1);
    if (answer == -1) {
      stop = true;
      return;
    }
    if (answer == 1) {
      busy();
      m::LogInfo(QStringLiteral("Loading frmProgress..."));
      if (dialogs.importWindow) dialogs.importWindow();
      m::LogInfo(QStringLiteral("Import Done!"));
    }
    busy();
    bringSplashBack();
  });
  if (stop) return end();
  // 12 and 13 are among the start fixes of step 14.
  busy();
  // 14. The last run did not end cleanly.
  s([&] {
    if (m::TrimBlanks(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Running"),
                                    QStringLiteral("0"))) == QStringLiteral("1")) {
      hideSplash();
      normalCursor();
      if (dialogs.crash) dialogs.crash();  // its Cancel ends the program there
    }
  });
  // The fixes of every start (those of steps 9, 12, 13, 14 and 17), once the crash dialog has
  // answered, and the options saved with them.
  s([&] {
    StartFixInputs in;
    in.crashDialogNoReindex = m::NoBackgroundIndex == 1;
    in.waveOutDevices = soundDevices;
    in.maxVisibleLines = m::MaxVisibleLines();
    applyStartFixes(o, in, [](const std::string& line) { m::LogInfo(QString::fromStdString(line)); });
    busy();
    frmStartup* splash = frmStartup::load();
    if (!splash->isVisible()) splash->show();
    m::SetTopmost(splash, true);
    engine_.saveOptions(o);
  });
  // 15. "Running" stays 1 until a clean shut-down.
  s([&] {
    status(QStringLiteral("Loading Settings"));
    zelSetRegInt("Running", 1);
  });
  // 16.
  s([&] { m::FillGenreTable(); });
  // 18.
  s([&] {
    status(QStringLiteral("Initializing Audio"));
    engine_.startAudio();
  });
  // 19.
  s([&] {
    for (int i = 0; i < 2; ++i) engine_.setSBProc(sidebarHandles_[i]->handle(), i);
  });
  // 20.
  busy();
  // 21.
  s([&] {
    status(QStringLiteral("Loading Plugins"));
    engine_.loadCompressorPlugins();
  });
  // 22.
  s([&] {
    // The mixer panel sends the master levels; until one is built, its default levels go out
    // here, or the main output stays silent.
    if (mixer_) mixer_->Init();
    else engine_.setMainVol(1.0f, 1.0f, 1.0f);
  });
  // 23.
  s([&] {
    // 1 means separate windows; anything else stored is the single window.
    const QString stored = m::TrimBlanks(
        m::GetSetting(QStringLiteral("Settings"), QStringLiteral("Separate Windows"), QStringLiteral("0")));
    m::SeparateWindows = stored.toInt() == 1 ? 1 : 0;
  });
  // 24. The panels in use: the separate windows', or this window's.
  s([&] {
    if (m::SeparateWindows == 1) {
      hideSplash();
      FormFactories& f = formFactories();
      if (f.separateSearch) separateSearch_ = f.separateSearch(this);
      if (f.separateKaraoke) separateKaraoke_ = f.separateKaraoke(this);
      for (SeparateWindow* w : {separateSearch_, separateKaraoke_})
        if (w) w->widget()->setEnabled(false);
      QCoreApplication::processEvents();
      bringSplashBack();
      m::SearchHost = separateSearch_ ? separateSearch_->widget() : static_cast<QWidget*>(this);
      m::SearchPanel = separateSearch_ ? separateSearch_->searchPanel() : nullptr;
      m::KaraokePanel = separateKaraoke_ ? separateKaraoke_->karaokePanel() : nullptr;
    } else {
      m::SearchHost = this;
      m::SearchPanel = listPanel_;
      m::KaraokePanel = karaokePreview_;
    }
  });
  // 25.
  m::LogInfo(QStringLiteral("Initializing Usercontrols ... "));
  s([&] {
    if (m::SearchPanel) m::SearchPanel->DoInit();
  });
  s([&] {
    if (m::KaraokePanel) m::KaraokePanel->DoInit();
  });
  // 26. The karaoke output; the engine takes the windows only once both exist, since a zero
  // window would delete the stored video settings.
  s([&] {
    if (auto& make = formFactories().karaokeOutput) karaokeOutput_ = make();
    const ZelWindow tv = karaokeOutput_ ? karaokeOutput_->pHwnd() : 0;
    const ZelWindow preview = m::KaraokePanel ? m::KaraokePanel->pHwnd() : 0;
    if (tv != 0 && preview != 0) engine_.vidInitialize(tv, preview, &m::ProgramVideoSettings);
    if (karaokeOutput_) {
      karaokeOutput_->Init();
      karaokeOutput_->LoadCurrentLayout();
    }
    engine_.kSettingsChanged();
  });
  // 27.
  tmrCheckAudio.start();
  // 28.
  setEnabled(false);
  busy();
  // 29.
  s([&] {
    if (m::SearchPanel) m::SearchPanel->UpdateList(1);
  });
  // 30.
  s([&] {
    if (m::NoReopenFiles == 0) status(QStringLiteral("Opening Previous Files & Lists"));
    Update(m::NoReopenFiles);
  });
  // 31.
  setEnabled(false);
  busy();
  // 32.
  s([&] {
    status(QStringLiteral("Loading HTTP Web Server"));
    if (auto& make = formFactories().requestService) server_ = make(this);
  });
  // 33.
  status(QStringLiteral("Welcome to Quintaro Studio 9!"));
  // 34.
  setEnabled(false);
  setTag(&tmrSkinReload, QStringLiteral("0"));
  tmrSkinReload.start();
  setEnabled(false);
  // 35.
  s([&] { engine_.findExtProg(4, ""); });
  // 36.
  m::DragSourceLine = -1;
  loaded_ = true;
  return true;
}

void frmMain::tmrSkinReload_Timer() {
  const QString prefix = QStringLiteral("tmrSkinReload_Timer(): ");
  int counter = tagOf(&tmrSkinReload).toInt();
  if (counter >= kStagedTicks) {
    tmrSkinReload.stop();
    normalCursor();
    meLoading = 0;
    // The splash goes two seconds later, and then gives the input to this window.
    if (frmStartup* splash = frmStartup::instance()) splash->InitDeath();
    else enableMainWindows();
    update();
    return;
  }
  step(prefix, [&] {
    busy();
    disableMainWindows();
    if (frmStartup* splash = frmStartup::instance(); splash && splash->isVisible()) splash->setFocus();
    update();
  });
  setTag(&tmrSkinReload, QString::number(++counter));
  if (counter == kShowTick) {
    tmrSkinReload.stop();
    step(prefix, [&] {
      setEnabled(true);
      const int left = zelGetRegInt("Main Window Left", 0) / kTwipsPerPixel;
      const int top = zelGetRegInt("Main Window Top", 0) / kTwipsPerPixel;
      const int w = zelGetRegInt("Main Window Width", 1024) / kTwipsPerPixel;
      const int h = zelGetRegInt("Main Window Height", 0) / kTwipsPerPixel;
      const int state = zelGetRegInt("Main Window", 0);
      // Kept on the monitors: a stored size larger than they are, or a place off them (a damaged
      // setting, a monitor since gone), is not taken.
      const QRect placed = m::WithinMonitors(QRect(left, top, w, h), QSize(minX, minY));
      move(placed.topLeft());
      // With the lists off the window is only the lines band: their height waits for their return.
      if (listsHidden() && placed.height() > maxY) heightWithLists = placed.height();
      resize(placed.width(), placed.height());
      setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    });
    step(prefix, [&] {
      for (DeckSlot& d : decks_) {
        d.widget->show();
        if (d.deck) d.deck->UpdateButtons();
      }
    });
    step(prefix, [&] {
      hideSplash();
      // Laid out before the first frame: the toolkit's first resize comes while the window is
      // still hidden.
      layingOutForShow_ = true;
      Form_Resize();
      if (!isVisible()) show();
      layingOutForShow_ = false;
      update();
      frmStartup* splash = frmStartup::load();
      if (!splash->isVisible()) splash->show();
      m::SetTopmost(splash, true);
      splash->activateWindow();
      splash->setFocus();
      disableMainWindows();
    });
    tmrSkinReload.start();
  } else if (counter == kLayoutTick) {
    tmrSkinReload.stop();
    step(prefix, [&] { Update(1); });
    tmrSkinReload.start();
  }
}

}  // namespace zel::app
