/*
 * Builds a deck's pop-up menus, sets their check marks and visible entries before they open, and
 * carries out what their items choose. The decks reach the openers through the calls that
 * installDeckMenus puts into deckSeams(). An opener fetches the deck's LineMenus, refreshes
 * entries from the line record and m::Options, and hands the menu to pop. Item handlers are free
 * functions that write the choice back into the record or the options. Engine threads write the
 * record too, so its fields go through rd and wr.
 */
#include "app/lines/linemenus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "app/lines/ctlline.h"
#include "app/lines/deckmenus.h"
#include "app/lines/frmfiledisplay.h"
#include "app/lines/frmtriggersettings.h"
#include "app/lines/lineseams.h"
#include "app/lines/recordfield.h"
#include "app/shell/frmmain.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Positions in the deck's btn array; the first three are also the index values showButtonMenu
// answers to.
constexpr int kCue = 3, kPad = 4, kTrigger = 22, kSettings = 24;
// The highest karaoke channel number, so with channel 0 a rebuilt submenu holds 16 entries.
constexpr int kChannels = 15;

// The new action belongs to the menu and is deleted with it, unlike the deck's own actions, which
// are only listed by addAction.
QAction* item(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

QAction* separator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

// The menu and its entry in a parent menu are two objects; both get the name, so either can be
// looked up. The parent widget owns the menu.
QMenu* menu(QWidget* parent, const char* name, const QString& title = {}) {
  auto* mn = new QMenu(title, parent);
  mn->setObjectName(QString::fromLatin1(name));
  mn->menuAction()->setObjectName(QString::fromLatin1(name));
  watchMenu(mn);
  return mn;
}

// Below the control that opened the menu: its left edge, its top plus its height.
QPoint below(QWidget* w) { return w->mapToGlobal(QPoint(0, w->height())); }

// Does nothing while a menu is open, so callers may prepare a menu without knowing whether it will
// show. A replaced popup call takes the place of popupMenu but is still held back by this test.
void pop(QMenu* mn, QPoint at) {
  if (m::MenuOpen != 0) return;
  if (auto& f = lineTriggerSeams().popup) f(mn, at);
  else popupMenu(mn, at);
}

int32_t externalAppEnabled() { return zelGetRegInt("External App Enabled", 0); }

void logMenu(const std::exception& e) {
  m::LogInfo(QStringLiteral("ctlLine: ") + QString::fromUtf8(e.what()));
}

}  // namespace

// One set for the whole program, created empty on the first call.
LineTriggerSeams& lineTriggerSeams() {
  static LineTriggerSeams s;
  return s;
}

namespace lineseam {
void playlistTrigger() {
  if (auto& f = lineTriggerSeams().playlistTrigger) f();
}
}  // namespace lineseam

// The deck is the parent, so the menus object dies with it, and the object name is what menusOf
// searches for. The deck's own actions (mnuCancel, mnuOpen, mnuTrigMode and so on) must already
// exist, since they are put into the menus here.
LineMenus::LineMenus(ctlLine& d) : QObject(&d), deck(d) {
  setObjectName(QStringLiteral("lineMenus"));
  ctlLine* dp = &d;

  // The channel modes, shared by the settings menu and the channel-mode button.
  mnuAudMix = menu(dp, "mnuAudMix", QStringLiteral("MultiPlex"));
  static const char* const kMono[4] = {"Normal Playback (Stereo)", "Mix Down LEFT Channel Only",
                                       "Mix Down RIGHT Channel Only", "Mix Down BOTH Channels (MONO)"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = item(mnuAudMix, "", QString::fromLatin1(kMono[i]));
    a->setObjectName(QStringLiteral("mnuMono_%1").arg(i));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { mnuMono_Click(deck, i); });
    mnuMono[static_cast<size_t>(i)] = a;
  }
  mnuCancelSep7 = separator(mnuAudMix, "mnuCancelSep7");
  mnuAudMix->addAction(d.mnuCancel[7]);

  mnuChannel = menu(dp, "mnuChannel", QStringLiteral("Karaoke Channel"));
  QAction* ch0 = item(mnuChannel, "mnuCH_0", QStringLiteral("Channel 0 Only (Default)"));
  ch0->setCheckable(true);
  connect(ch0, &QAction::triggered, this, [this] { mnuCH_Click(deck, 0); });
  // Channel 0 is the only permanent entry; DoSettingsMenu adds and removes the others, so this
  // connection is made just once.
  mnuCH.push_back(ch0);

  mnuRC = menu(dp, "mnuRC");
  mnuRC->addAction(d.mnuReopen);
  mnuRC->addAction(d.mnuClear);
  mnuRC->addAction(d.mnuOpenInFolder);
  mnuReopenSep = separator(mnuRC, "mnuReopenSep");
  mnuRC->addAction(d.mnuOpen);
  mnuSep1 = separator(mnuRC, "mnuSep1");
  mnuRC->addAction(d.mnuID3);
  mnuRC->addAction(d.mnuDisplay);
  mnuRC->addAction(d.mnuEditSinger);
  mnuSep010 = separator(mnuRC, "mnuSep010");
  mnuRC->addAction(d.mnuFadeOut);
  mnuMonoSep12 = separator(mnuRC, "mnuMonoSep12");
  mnuRC->addMenu(mnuAudMix);
  mnuRC->addMenu(mnuChannel);
  mnuSep33 = separator(mnuRC, "mnuSep33");
  mnuAbout = item(mnuRC, "mnuAbout", QStringLiteral("About Zel Studio..."));
  connect(mnuAbout, &QAction::triggered, this, [] { m::ShowAbout(); });
  mnuCancelSep1 = separator(mnuRC, "mnuCancelSep1");
  mnuRC->addAction(d.mnuCancel[1]);

  mnuPreviewPopup = menu(dp, "mnuPreviewPopup");
  mnuPreviewTitle = item(mnuPreviewPopup, "mnuPreviewTitle", QStringLiteral("Clicking Preview Mutes Main Audio"));
  // Disabled because it is a heading: it is the menu's default entry, yet cannot be chosen.
  mnuPreviewTitle->setEnabled(false);
  mnuPreviewPopup->setDefaultAction(mnuPreviewTitle);
  mnuPreviewPopup->addSeparator();
  mnuPreviewMute1 = item(mnuPreviewPopup, "mnuPreviewMute1", QStringLiteral("Always"));
  mnuPreviewMute2 = item(mnuPreviewPopup, "mnuPreviewMute2", QStringLiteral("Only if Not Currently Playing"));
  mnuPreviewMute3 = item(mnuPreviewPopup, "mnuPreviewMute3", QStringLiteral("Never"));
  for (QAction* a : {mnuPreviewMute1, mnuPreviewMute2, mnuPreviewMute3}) a->setCheckable(true);
  connect(mnuPreviewMute1, &QAction::triggered, this, [] { mnuPreviewMute_Click(1); });
  connect(mnuPreviewMute2, &QAction::triggered, this, [] { mnuPreviewMute_Click(2); });
  connect(mnuPreviewMute3, &QAction::triggered, this, [] { mnuPreviewMute_Click(0); });
  mnuPreviewPopup->addSeparator();
  mnuPreviewPopup->addAction(d.mnuCancel[4]);

  mnuBoost6 = menu(dp, "mnuBoost6");
  mnuBoost[0] = item(mnuBoost6, "mnuBoost_0", QStringLiteral("No Pad (Normal)"));
  mnuBoost[1] = item(mnuBoost6, "mnuBoost_1", QStringLiteral("-24db Soft Pad"));
  for (int i = 0; i < 2; ++i) {
    mnuBoost[static_cast<size_t>(i)]->setCheckable(true);
    connect(mnuBoost[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { mnuBoost_Click(deck, i); });
  }
  mnuBoost6->addSeparator();
  mnuBoost6->addAction(d.mnuCancel[6]);

  mnuDefTrig = menu(dp, "mnuDefTrigMode", QStringLiteral("Default Trigger on File Open..."));
  // The handler gets the position in the array, separators counted, and not the mode: position 5
  // stands for mode 4.
  for (int i = 0; i < 6; ++i) {
    QAction* a = d.mnuDefTrigMode[static_cast<size_t>(i)];
    mnuDefTrig->addAction(a);
    if (!a->isSeparator()) connect(a, &QAction::triggered, this, [this, i] { mnuDefTrigMode_Click(deck, i); });
  }
  mnuTrigger = menu(dp, "mnuTrigger");
  for (int i = 0; i < 10; ++i) {
    QAction* a = d.mnuTrigMode[static_cast<size_t>(i)];
    // Entry 7 opens a dialog and entry 9 a submenu, so neither is a state that could carry a check
    // mark.
    if (i == 7 || i == 9) a->setCheckable(false);
    if (i == 9) a->setMenu(mnuDefTrig);
    mnuTrigger->addAction(a);
    if (!a->isSeparator() && i != 9)
      connect(a, &QAction::triggered, this, [this, i] { mnuTrigMode_Click(deck, i); });
  }
  mnuTrigger->addSeparator();
  mnuTriggerSkipsEmpty = item(mnuTrigger, "mnuTriggerSkipsEmpty", QStringLiteral("\"Trigger Next\" Skips Empty Lines"));
  mnuTriggerSkipsEmpty->setCheckable(true);
  connect(mnuTriggerSkipsEmpty, &QAction::triggered, this, [this] { mnuTriggerSkipsEmpty_Click(deck); });
  mnuTrigger->addSeparator();
  mnuTrigger->addAction(d.mnuCancel[3]);

  mnuFinished = menu(dp, "mnuFinished");
  mnuResetLine = item(mnuFinished, "mnuResetLine", QStringLiteral("Restore to Open State"));
  mnuFinished->addSeparator();
  mnuResetClear = item(mnuFinished, "mnuResetClear", QStringLiteral("Clear File"));
  mnuFinished->addSeparator();
  // Has no handler: choosing it just closes the menu.
  mnuResetCancel = item(mnuFinished, "mnuResetCancel", QStringLiteral("Cancel"));
  mnuFinished->setDefaultAction(mnuResetLine);
  connect(mnuResetLine, &QAction::triggered, this, [this] { deck.mnuResetLine_Click(); });
  connect(mnuResetClear, &QAction::triggered, this, [this] { deck.mnuClear_Click(); });

  // "Slowly Creep to Zero" has nothing to do on a knob at neutral.
  if (d.mnuPitchMode)
    connect(d.mnuPitchMode, &QMenu::aboutToShow, this,
            [this] { deck.mnuZero->setEnabled(deck.pitchTop() != ctlLine::kPitchNeutral); });
}

// The new object is not leaked: its constructor makes it a child of the deck, where the next call
// finds it by name.
LineMenus& menusOf(ctlLine& deck) {
  if (auto* mn = deck.findChild<LineMenus*>(QStringLiteral("lineMenus"), Qt::FindDirectChildrenOnly)) return *mn;
  return *new LineMenus(deck);
}

// Prepares and opens the settings menu in numbered steps whose order matters: 2, 3 and 6 use the
// finished flag read in 1, 13 and 14 use the visibility set in 11 and 12, and the pop-up comes
// last. The early return also keeps step 6 from deleting channel entries while a menu is open.
void DoSettingsMenu(ctlLine& d, int32_t alignToTop) {
  if (m::MenuOpen != 0) return;
  LineMenus& mn = menusOf(d);
  LineRecord& r = d.record();
  // Runs one step by itself: an exception ends that step only, and the later ones, with the pop-up
  // among them, still run. Standard exceptions are logged, others are dropped.
  auto step = [](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      logMenu(e);
    } catch (...) {
    }
  };
  const bool loaded = !d.FileName().isEmpty();
  bool finished = false;
  // 1.
  step([&] { d.UpdateButtons(); });
  step([&] { finished = rd(r.finished) != 0; });
  // 2.
  step([&] {
    const bool shown = loaded && !finished;
    for (QAction* a : {d.mnuID3, d.mnuDisplay, d.mnuEditSinger, mn.mnuSep1}) a->setVisible(shown);
  });
  // 3.
  step([&] {
    const bool shown = loaded && alignToTop == 0 && !finished;
    // A submenu is hidden through its menuAction, which is its entry in the parent menu.
    for (QAction* a : {mn.mnuSep010, d.mnuFadeOut, mn.mnuMonoSep12, mn.mnuAudMix->menuAction(),
                       mn.mnuChannel->menuAction(), mn.mnuSep33})
      a->setVisible(shown);
  });
  // 4.
  step([&] { mn.mnuAbout->setVisible(alignToTop == 0); });
  // 5. Inside the settings menu "MultiPlex" has no Cancel item.
  step([&] {
    // The same QMenu also opens by itself from the channel-mode button, where mpxMouse shows these
    // two again.
    mn.mnuCancelSep7->setVisible(false);
    d.mnuCancel[7]->setVisible(false);
  });
  // 6. The karaoke channels the song uses.
  step([&] {
    // Without packets, on a finished line or from the title display the submenu is greyed out and
    // its old entries stay as they are.
    if (alignToTop != 0 || rd(r.cdgPackets) < 1 || finished) {
      mn.mnuChannel->menuAction()->setEnabled(false);
      return;
    }
    mn.mnuChannel->menuAction()->setEnabled(true);
    // Drops the channels of the previous opening but keeps entry 0, which the constructor
    // connected. Deleting an action also ends its connection.
    while (mn.mnuCH.size() > 1) {
      QAction* a = mn.mnuCH.back();
      mn.mnuCH.pop_back();
      mn.mnuChannel->removeAction(a);
      delete a;
    }
    QAction* ch0 = mn.mnuCH[0];
    ch0->setText(QStringLiteral("Channel 0 Only (Default)"));
    ch0->setChecked(true);
    ch0->setVisible(true);
    // Unused channels are created hidden instead of being left out, so that an entry's position in
    // mnuCH equals its channel number: mnuCH[5] is channel 5 even if 1 to 4 are unused.
    for (int n = 1; n <= kChannels; ++n) {
      QAction* a = item(mn.mnuChannel, "", QStringLiteral("Channel ") + QString::number(n));
      a->setObjectName(QStringLiteral("mnuCH_%1").arg(n));
      a->setCheckable(true);
      a->setChecked(false);
      a->setVisible(zelIsKChannel(&r, n) == 1);
      QObject::connect(a, &QAction::triggered, &mn, [&d, n] { mnuCH_Click(d, n); });
      mn.mnuCH.push_back(a);
    }
  });
  // 7. Channel 0 is always drawn: it keeps its check beside the chosen one.
  step([&] {
    // The bound is the current list size, not kChannels: before the first rebuild only entry 0
    // exists, and a stored channel 3 then checks nothing.
    const int32_t c = rd(r.cdgChannel);
    if (c >= 0 && static_cast<size_t>(c) < mn.mnuCH.size()) mn.mnuCH[static_cast<size_t>(c)]->setChecked(true);
  });
  // 8.
  step([&] {
    // Exclusive checks are kept by hand, as the actions are in no group; a mode outside 0 to 3
    // leaves the four unchecked.
    const int mode = rd(r.channelMode);
    for (int i = 0; i < 4; ++i) mn.mnuMono[static_cast<size_t>(i)]->setChecked(i == mode);
  });
  // 9. The main window's Ctrl+Shift+digit keys reach the first ten decks.
  step([&] {
    // The doubled ampersand shows as one, and the text after the tab stands in the shortcut
    // column. It is caption only and binds no key: deck 0 shows 1, deck 8 shows 9, deck 9 shows 0,
    // and higher decks show no hint.
    QString caption = QStringLiteral("Fade Out && Stop");
    if (d.number >= 0 && d.number <= 8) caption += QStringLiteral("\t(CTRL+SHIFT+%1)").arg(d.number + 1);
    else if (d.number == 9) caption += QStringLiteral("\t(CTRL+SHIFT+0)");
    d.mnuFadeOut->setText(caption);
  });
  // 10.
  step([&] { d.mnuEditSinger->setEnabled(loaded && d.isKaraoke() && zelGetRegInt("Show Singer", 1) == 1); });
  // 11.
  step([&] {
    const bool stopped = rd(r.state) == 1;
    d.mnuClear->setVisible(stopped);
    d.mnuOpenInFolder->setVisible(stopped);
  });
  // 12.
  step([&] {
    // Reopen asks for state 0 where Clear asks for state 1, so the two normally do not appear
    // together.
    d.mnuReopen->setVisible(!d.reopenFile.isEmpty() && rd(r.state) == 0);
    d.mnuReopen->setEnabled(!d.reopenFile.isEmpty());
  });
  // 13.
  step([&] { mn.mnuReopenSep->setVisible(d.mnuClear->isVisible() || d.mnuReopen->isVisible()); });
  // 14.
  step([&] {
    // The first visible of Clear, Reopen and Open becomes the default entry.
    mn.mnuRC->setDefaultAction(d.mnuClear->isVisible()    ? d.mnuClear
                               : d.mnuReopen->isVisible() ? d.mnuReopen
                                                          : d.mnuOpen);
  });
  // 15.
  step([&] {
    // From the title display the menu opens at a fixed point in the deck's own coordinates,
    // otherwise below the settings button.
    if (alignToTop != 0) pop(mn.mnuRC, d.mapToGlobal(QPoint(1, 70)));
    else pop(mn.mnuRC, below(d.btn[kSettings]));
  });
}

// Sets check marks from the stored values before opening, because a click toggles a checkable
// entry by itself and may leave the marks out of step. An index other than the three known ones
// opens nothing.
void showButtonMenu(ctlLine& d, int32_t index, int32_t left) {
  try {
    LineMenus& mn = menusOf(d);
    LineRecord& r = d.record();
    if (index == kCue) {
      const int32_t mode = m::Options.PreviewMutesMain;
      mn.mnuPreviewMute1->setChecked(mode == 1);
      mn.mnuPreviewMute2->setChecked(mode == 2);
      mn.mnuPreviewMute3->setChecked(mode == 0);
      mn.mnuPreviewPopup->setDefaultAction(mn.mnuPreviewTitle);
      pop(mn.mnuPreviewPopup, below(d.btn[kCue]));
    } else if (index == kPad) {
      // Any non-zero duck counts as pad on. With pad 1, entry 1 is checked and entry 0, found as 1
      // - pad, is cleared.
      const int32_t pad = rd(r.duck) != 0 ? 1 : 0;
      mn.mnuBoost[static_cast<size_t>(pad)]->setChecked(true);
      mn.mnuBoost[static_cast<size_t>(1 - pad)]->setChecked(false);
      pop(mn.mnuBoost6, below(d.btn[kPad]));
    } else if (index == kTrigger) {
      if (left == 1) {
        // Mode 3 depends on the "External App Enabled" setting. While that is 0, entry 3 is greyed
        // in both trigger menus and a default of 3 falls back to 1.
        const bool ext = externalAppEnabled() != 0;
        d.mnuTrigMode[3]->setEnabled(ext);
        d.mnuDefTrigMode[3]->setEnabled(ext);
        if (!ext && m::Options.DefaultTriggerMode == 3) m::Options.DefaultTriggerMode = 1;
        const int32_t def = m::Options.DefaultTriggerMode;
        // Turns the mode into its menu position, the reverse of mnuDefTrigMode_Click: mode 2
        // checks entry 2, mode 4 checks entry 5.
        for (int i = 0; i < 6; ++i)
          if (!d.mnuDefTrigMode[static_cast<size_t>(i)]->isSeparator())
            d.mnuDefTrigMode[static_cast<size_t>(i)]->setChecked(i == (def == 4 ? 5 : def));
      }
      mn.mnuTriggerSkipsEmpty->setChecked(m::Options.TriggerSkipsEmpty == 1);
      pop(mn.mnuTrigger, below(d.btn[kTrigger]));
    }
  } catch (const std::exception& e) {
    logMenu(e);
  }
}

void mpxMouse(ctlLine& d, int32_t button, int32_t down) {
  try {
    LineRecord& r = d.record();
    if (down == 1) {
      m::ClickMainWindow();
      if (m::MenuOpen == 1 || button != 1) return;
      // Steps round the four modes, 0 to 1 and finally 3 back to 0. Pictures sit one place higher
      // than modes: after the step from 3 to 0 the button shows mpxPicture[1], named "mpx1".
      const int mode = (rd(r.channelMode) + 1) % 4;
      wr(r.channelMode, mode);
      d.mpx->setPicture(d.mpxPicture[static_cast<size_t>(mode + 1)], QStringLiteral("mpx%1").arg(mode + 1));
      zelSongSettings(&r, 1);
      return;
    }
    if (button != 2) return;
    LineMenus& mn = menusOf(d);
    const int mode = rd(r.channelMode);
    for (int i = 0; i < 4; ++i) mn.mnuMono[static_cast<size_t>(i)]->setChecked(i == mode);
    // DoSettingsMenu hides the separator and Cancel in this shared menu; opened by itself, the
    // menu needs them back.
    mn.mnuCancelSep7->setVisible(true);
    d.mnuCancel[7]->setVisible(true);
    pop(mn.mnuAudMix, below(d.mpx));
  } catch (...) {
  }
}

// The menu opens at the lower left corner of pTrackerBG. Its geometry is relative to its parent
// widget, so mapping it through the deck relies on the deck being that parent.
void lblFinishedPress(ctlLine& d) {
  if (m::MenuOpen == 1) return;
  LineMenus& mn = menusOf(d);
  mn.mnuFinished->setDefaultAction(mn.mnuResetLine);
  const QRect bg = d.pTrackerBG->geometry();
  pop(mn.mnuFinished, d.mapToGlobal(QPoint(bg.left(), bg.top() + bg.height())));
}

// The record is written first, so that zelSongSettings and UpdateButtons already find the new
// mode. An index outside 0 to 3 changes nothing.
void mnuMono_Click(ctlLine& d, int index) {
  if (index < 0 || index > 3) return;
  LineRecord& r = d.record();
  wr(r.channelMode, index);
  zelSongSettings(&r, 1);
  d.UpdateButtons();
}

void mnuCH_Click(ctlLine& d, int index) {
  if (index < 0 || index > kChannels) return;
  LineRecord& r = d.record();
  wr(r.cdgChannel, index);
  // Called after the new channel is stored and before the position goes back to 0.
  zelKChannelChanged(&r);
  // The karaoke screen draws again from the first packet with the new channel.
  wr(r.karaokePosition, 0);
}

void mnuBoost_Click(ctlLine& d, int index) {
  // The chosen entry is the pad's new state.
  wr(d.record().duck, index == 1 ? 1 : 0);
  d.UpdateButtons();
}

// The choice holds for the whole program, hence no deck argument, and is saved at once.
void mnuPreviewMute_Click(int32_t value) {
  m::Options.PreviewMutesMain = value;
  saveProgramOptions(m::Options);
}

// The trigger mode is kept in the record's fadeTail. Menu positions 0 to 3 are the mode itself and
// position 5 is mode 4; 7 opens the settings form and leaves the mode alone. Other positions store
// nothing, though UpdateButtons still runs.
void mnuTrigMode_Click(ctlLine& d, int index) {
  LineRecord& r = d.record();
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
      wr(r.fadeTail, index);
      break;
    case 5:
      wr(r.fadeTail, 4);
      break;
    case 7:
      showTriggerSettings(d);
      break;
    default:
      break;
  }
  d.UpdateButtons();
}

void mnuDefTrigMode_Click(ctlLine& d, int index) {
  if (index >= 0 && index <= 3) m::Options.DefaultTriggerMode = index;
  else if (index == 5) m::Options.DefaultTriggerMode = 4;
  d.UpdateButtons();
}

void mnuTriggerSkipsEmpty_Click(ctlLine& d) {
  // Flips between 0 and 1; a stored value other than 1 counts as off and becomes 1.
  m::Options.TriggerSkipsEmpty = 1 - (m::Options.TriggerSkipsEmpty == 1 ? 1 : 0);
  saveProgramOptions(m::Options);
  d.UpdateButtons();
}

void showTriggerSettings(ctlLine& d) {
  // The main window shows it, so that its message dispatch reaches the open form.
  if (frmMain* f = frmMain::instance()) {
    f->mnuExtConfig_Click();
    return;
  }
  // The form has a parent that could destroy it while exec runs its event loop. QPointer then
  // turns null and the delete does nothing, instead of freeing the form twice.
  QPointer<frmTriggerSettings> form = new frmTriggerSettings(d.host().mainForm());
  form->exec();
  delete form.data();
}

// Until this has run, these seam members stay empty unless something else fills them. The lambdas
// capture nothing, so calling it again merely sets the same calls anew.
void installDeckMenus() {
  DeckSeams& s = deckSeams();
  s.DoSettingsMenu = [](ctlLine& d, int32_t alignToTop) { DoSettingsMenu(d, alignToTop); };
  s.showButtonMenu = [](ctlLine& d, int32_t index, int32_t left) { showButtonMenu(d, index, left); };
  s.mpxMouse = [](ctlLine& d, int32_t button, int32_t down) { mpxMouse(d, button, down); };
  s.lblFinishedPress = [](ctlLine& d) { lblFinishedPress(d); };
  s.tmrDisplay_Timer = [](ctlLine& d) { d.tmrDisplay_Timer(); };
  s.tmrCheckTopo_Timer = [](ctlLine& d) { d.tmrCheckTopo_Timer(); };
  s.showTemplatesDialog = [](QWidget* owner) { showFileDisplay(owner); };
  formFactories().triggerSettings = [](QWidget* owner) -> TriggerSettingsWindow* {
    return new frmTriggerSettings(owner);
  };
}

}  // namespace zel::app
