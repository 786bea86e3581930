// The main window's layout, the deck lines' scrolling with the sidebars and their menu, and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using maintest::calls;
using zel::app::frmMain;

namespace {

struct AppFirst {
  AppFirst() {
    shelltest::ensureApp();
    shelltest::ensureEngine();
  }
};

class MainWindowTest : public ::testing::Test, private AppFirst {
 protected:
  void SetUp() override {
    maintest::defaultOptions();
    m::SeparateWindows = 0;
    m::FocusedLine = 0;
    setSetting("Interface - Pos Playlist", "0");
    setSetting("Interface - Pos Main Line", "0");
    w = std::make_unique<frmMain>(engine);
    w->tmrSlide.setInterval(0);  // the strip's slides, as fast as the events go
    m::SearchPanel = forms.panel;
    w->resize(1800, 800);
  }
  void TearDown() override {
    w.reset();
    setSetting("Interface - Pos Playlist", "0");
    setSetting("Interface - Pos Main Line", "0");
  }
  static void setSetting(const char* key, const char* value) {
    m::SaveSetting(QStringLiteral("Settings"), QString::fromUtf8(key), QString::fromUtf8(value));
  }
  void showLaidOut() {
    w->Update(1);
    w->show();
    w->Update(1);
    settle();
  }
  // Lets a slide of the strip run to its end.
  void settle() { shelltest::processUntil([&] { return !w->sliding(); }, 2000); }
  QPixmap look(const std::array<QLabel*, 2>& looks, int i) { return looks[static_cast<size_t>(i)]->pixmap(); }

  maintest::FakeForms forms;
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
};

}  // namespace

TEST_F(MainWindowTest, UpdateLoadsAndUnloadsLines) {
  m::Options.VisibleLines = 5;
  m::Options.ExtraLines = 2;
  w->show();
  calls().clear();
  w->Update(1);
  ASSERT_EQ(w->deckCount(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(w->ctlLine[i]->objectName(), QStringLiteral("ctlLine_%1").arg(i));
    EXPECT_EQ(w->ctlLine[i]->geometry(), QRect(i * 163, 0, 163, 348));
    EXPECT_TRUE(w->ctlLine[i]->isVisible());
    EXPECT_EQ(maintest::countOf("deck" + std::to_string(i) + ".Init 1"), 1);
  }
  EXPECT_TRUE(w->HScroll->isVisible());

  calls().clear();
  m::Options.VisibleLines = 4;
  m::Options.ExtraLines = 0;
  w->Update(0);
  EXPECT_EQ(w->deckCount(), 4);
  EXPECT_EQ(w->ctlLine.size(), 4u);
  // From the last down, each cleaned up first; the lines that stay ignore the new Init.
  const int c6 = maintest::indexOf("deck6.CleanUp"), c5 = maintest::indexOf("deck5.CleanUp"),
            c4 = maintest::indexOf("deck4.CleanUp");
  EXPECT_GE(c6, 0);
  EXPECT_LT(c6, c5);
  EXPECT_LT(c5, c4);
  EXPECT_EQ(maintest::countOf("deck3.CleanUp"), 0);
  EXPECT_EQ(maintest::indexOf("deck0.Init 0"), static_cast<int>(calls().size()) - 1);
  EXPECT_FALSE(w->HScroll->isVisible());
  EXPECT_EQ(w->pLines->x(), 16);  // no extra lines: the strip rests beside the left sidebar
  EXPECT_FALSE(w->sidebarEnabled(0));
  EXPECT_FALSE(w->sidebarEnabled(1));
  EXPECT_EQ(w->pSidebar[0]->objectName(), QStringLiteral("pSidebar_0"));
}

TEST_F(MainWindowTest, PlacementOfTheBlocks) {
  using B = frmMain::Block;
  const int W = 1800, L = 1174;
  struct Case {
    int main, playlist;
    int lines, playlistLeft, playlistWidth, mixer;
    bool hasPlaylist;
    std::vector<B> raised;
  } cases[] = {
      {0, 0, 0, L, W - 179 - L, W - 180, true, {B::Playlist, B::Mixer}},
      {0, 1, W - 180 - L - 1, 0, W - 180 - L, W - 180, true, {B::Lines}},
      {0, 2, 0, 0, 0, L - 1, false, {B::Mixer}},
      {1, 0, 0, L - 1 + 179, W - 179 - L, L, true, {B::Mixer}},
      {1, 1, W - 179 - L + 179 - 1, 0, W - 179 - L, W - 179 - L - 1, true, {B::Mixer}},
      {1, 2, 0, 0, 0, L - 1, false, {B::Mixer}},  // "middle" without a playlist: far right
      {2, 0, 179, L + 179 - 1, W - 179 - L, 0, true, {B::Mixer, B::Playlist}},
      {2, 1, W - 179 - L + 179 - 1, 179, W - 179 - L, 0, true, {B::Mixer, B::Playlist}},
      {2, 2, 179, 0, 0, 0, false, {B::Mixer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.main) + "," + std::to_string(c.playlist));
    const frmMain::Placement p = frmMain::placeBlocks(c.main, c.playlist, W, L);
    EXPECT_TRUE(p.placed);
    EXPECT_EQ(p.linesLeft, c.lines);
    EXPECT_EQ(p.mixerLeft, c.mixer);
    EXPECT_EQ(p.hasPlaylist, c.hasPlaylist);
    if (c.hasPlaylist) {
      EXPECT_EQ(p.playlistLeft, c.playlistLeft);
      EXPECT_EQ(p.playlistWidth, c.playlistWidth);
    }
    EXPECT_EQ(p.raised, c.raised);
  }
  for (auto [main, playlist] : {std::pair{3, 0}, std::pair{0, -1}, std::pair{-1, 2}})
    EXPECT_FALSE(frmMain::placeBlocks(main, playlist, W, L).placed);

  // In the window: blocks out of range stay where they were.
  showLaidOut();
  EXPECT_EQ(w->pLineContainer->x(), 0);
  EXPECT_EQ(w->ctlPlaylist1->geometry(), QRect(L, 0, w->width() - 179 - L, 348));
  EXPECT_EQ(w->ctlMain1->x(), w->width() - 180);
  setSetting("Interface - Pos Main Line", "2");
  w->Form_Resize();
  EXPECT_EQ(w->ctlMain1->x(), 0);
  EXPECT_EQ(w->pLineContainer->x(), 179);
  setSetting("Interface - Pos Main Line", "7");
  w->Form_Resize();
  EXPECT_EQ(w->ctlMain1->x(), 0);
  EXPECT_EQ(w->pLineContainer->x(), 179);
  // The crossfader centred under the lines, moved aside for the outside app's button.
  EXPECT_EQ(w->XFader->geometry(), QRect((L - 260) / 2 + 179, 365, 260, 30));
  w->pExternal->show();
  w->Form_Resize();
  EXPECT_EQ(w->XFader->x(), (L - 260) / 2 + 179 + 15);
  EXPECT_EQ(w->pExternal->pos(), QPoint(179, 365));
  EXPECT_EQ(w->pContainer->y(), 395);
}

TEST_F(MainWindowTest, SizeLimits) {
  struct Case {
    int visible, extra, playlist, separate, searchPanel;
    int minX, minY, maxX, maxY;
  } cases[] = {
      {7, 2, 1, 0, 1, 1783, 674, 7680, 2160},
      {7, 0, 1, 0, 1, 1783, 657, 7680, 2160},
      {5, 2, 0, 0, 1, 1027, 674, 1027, 2160},
      {7, 2, 1, 1, 1, 1783, 395, 7680, 395},  // separate windows: no taller than the lines band
      {7, 2, 1, 0, 0, 1783, 395, 7680, 395},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.visible) + "+" + std::to_string(c.extra));
    m::Options.VisibleLines = c.visible;
    m::Options.ExtraLines = c.extra;
    setSetting("Interface - Pos Playlist", c.playlist ? "0" : "2");  // the layout setting governs
    m::Options.SearchPanelShown = c.searchPanel;
    m::SeparateWindows = c.separate;
    w->Update(1);  // hidden: the layout waits, the limits do not
    EXPECT_EQ(m::Options.PlaylistPlayerShown, c.playlist);
    EXPECT_EQ(w->minX, c.minX);
    EXPECT_EQ(w->minY, c.minY);
    EXPECT_EQ(w->maxX, c.maxX);
    EXPECT_EQ(w->maxY, c.maxY);
    EXPECT_EQ(w->minimumSize(), QSize(c.minX, c.minY));
    EXPECT_EQ(w->maximumSize(), QSize(c.maxX, c.maxY));
  }
  m::SeparateWindows = 0;
  setSetting("Interface - Pos Playlist", "0");
  // A window smaller than the new minimum grows to it at once; a maximised one is not held back
  // by the maximum.
  maintest::defaultOptions();
  w->resize(1000, 500);
  w->show();
  w->Update(1);
  EXPECT_EQ(w->size(), QSize(1783, 674));
  w->showMaximized();
  EXPECT_TRUE(shelltest::processUntil([&] { return w->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }));
  w->showNormal();
  EXPECT_TRUE(shelltest::processUntil([&] { return w->maximumSize() == QSize(7680, 2160); }));
}

TEST_F(MainWindowTest, TheListsHiddenAndShownAgainGiveTheWindowItsHeightBack) {
  maintest::defaultOptions();
  w->show();
  w->Update(1);
  w->resize(1783, 1000);
  ASSERT_EQ(w->height(), 1000);
  m::Options.SearchPanelShown = 0;
  w->Update(1);
  EXPECT_EQ(w->height(), 395) << "only the lines band";
  EXPECT_EQ(w->storedHeight(), 1000) << "what the close keeps";
  m::Options.SearchPanelShown = 1;
  w->Update(1);
  EXPECT_EQ(w->height(), 1000);
  EXPECT_EQ(w->storedHeight(), 1000);
  // A window shown again below the lists' least height gets that height.
  m::Options.SearchPanelShown = 0;
  w->Update(1);
  w->heightWithLists = 500;
  m::Options.SearchPanelShown = 1;
  w->Update(1);
  EXPECT_EQ(w->height(), 674);
  // Hidden twice over, the height with the lists stays the first one's.
  w->resize(1783, 900);
  m::Options.SearchPanelShown = 0;
  w->Update(1);
  w->Update(1);
  m::Options.SearchPanelShown = 1;
  w->Update(1);
  EXPECT_EQ(w->height(), 900);
}

TEST_F(MainWindowTest, APlaylistPositionOfNoneSwitchesThePlayerOff) {
  showLaidOut();
  ASSERT_NE(forms.playlist, nullptr);
  EXPECT_TRUE(w->ctlPlaylist1->isVisible());
  EXPECT_EQ(w->ctlPlaylist1->height(), 348);
  setSetting("Interface - Pos Playlist", "2");
  w->Form_Resize();
  EXPECT_EQ(m::Options.PlaylistPlayerShown, 0);  // the layout setting governs, unsaved
  calls().clear();
  w->Update(1);
  EXPECT_EQ(maintest::indexOf("playlist.StopPlayback 1"), 0);
  EXPECT_EQ(maintest::indexOf("playlist.Uninit"), 1);
  EXPECT_TRUE(w->ctlPlaylist1->isHidden());
  EXPECT_EQ(w->maxX, w->minX);
  EXPECT_EQ(w->minX, 7 * 163 + 179 + 33);
  // Back on: the hidden player is initialised again before it shows.
  setSetting("Interface - Pos Playlist", "0");
  w->Form_Resize();
  calls().clear();
  w->Update(1);
  EXPECT_EQ(maintest::indexOf("playlist.Init 1"), 0);
  EXPECT_TRUE(w->ctlPlaylist1->isVisible());
}

TEST_F(MainWindowTest, SnapAndSlide) {
  struct Snap {
    int value, expected;
  } snaps[] = {{80, 147}, {60, -16}, {-16, -16}, {66, 147}, {65, -16}, {229, 310}, {900, 310}, {-40, -16}};
  for (const Snap& s : snaps) EXPECT_EQ(frmMain::snapPosition(s.value, -16, 310), s.expected) << s.value;
  EXPECT_TRUE(frmMain::slideSteps(100, 91).empty());  // 9 pixels or less: a jump
  EXPECT_EQ(frmMain::slideSteps(100, 90), (std::vector<int>{98, 96, 94, 92, 90}));
  EXPECT_EQ(frmMain::slideSteps(16, -147), (std::vector<int>{-91, -105, -119, -133, -147}));
  EXPECT_EQ(frmMain::slideSteps(-310, -147), (std::vector<int>{-203, -189, -175, -161, -147}));

  showLaidOut();
  QScrollBar* bar = w->HScroll;
  EXPECT_EQ(bar->minimum(), -16);
  EXPECT_EQ(bar->maximum(), 9 * 163 - 1174 + 17);
  EXPECT_EQ(bar->singleStep(), 163);
  EXPECT_EQ(bar->pageStep(), 326);
  EXPECT_EQ(bar->value(), -16);
  EXPECT_EQ(w->pLines->x(), 16);
  EXPECT_FALSE(w->sidebarEnabled(0));
  EXPECT_TRUE(w->sidebarEnabled(1));

  // One step right slides the strip over five ticks to the next line and tells the engine.
  engine.numLines.clear();
  w->doHScroll(1, 0);
  EXPECT_EQ(bar->value(), 147);
  EXPECT_TRUE(w->sliding());
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    w->tmrSlide_Timer();
    seen.push_back(w->pLines->x());
  }
  EXPECT_EQ(seen, (std::vector<int>{-91, -105, -119, -133, -147}));
  EXPECT_FALSE(w->sliding());
  EXPECT_EQ(engine.numLines.back(), (std::pair<int, int>{1, 1}));
  EXPECT_TRUE(w->sidebarEnabled(0));

  // The pointer away from the lines block: a step does nothing.
  engine.mouseOver = 0;
  w->doHScroll(1, 0);
  EXPECT_EQ(bar->value(), 147);
  engine.mouseOver = 1;

  // The thumb let go between two lines snaps; the darkened line goes.
  bar->setValue(80);
  settle();
  w->HScroll_Scroll(80);
  EXPECT_TRUE(w->pBlackout->isVisible());
  w->doHScroll(0, 1);
  settle();
  EXPECT_EQ(bar->value(), 147);
  EXPECT_EQ(w->pLines->x(), -147);
  EXPECT_FALSE(w->pBlackout->isVisible());
  bar->setValue(60);
  w->doHScroll(0, 1);
  settle();
  EXPECT_EQ(bar->value(), -16);
  EXPECT_EQ(w->pLines->x(), 16);
}

TEST_F(MainWindowTest, EnsureLineVisible) {
  showLaidOut();
  QScrollBar* bar = w->HScroll;
  // Seven lines in view of nine: the strip comes to rest on a line boundary, and the sidebars
  // count the lines hidden on each side.
  struct Case {
    int from, index, expected;
    std::pair<int, int> hidden;
  } cases[] = {{-16, 8, 310, {2, 0}}, {-16, 7, 147, {1, 1}}, {-16, 6, -16, {0, 2}},
               {310, 0, -16, {0, 2}}, {310, 2, 310, {2, 0}}, {147, 1, 147, {1, 1}},
               {147, 8, 310, {2, 0}}};
  for (const Case& c : cases) {
    bar->setValue(c.from);
    settle();
    engine.numLines.clear();
    w->EnsureLineVisible(c.index);
    settle();
    EXPECT_EQ(bar->value(), c.expected) << c.from << " line " << c.index;
    EXPECT_EQ(w->pLines->x(), -c.expected);
    if (c.expected != c.from) {
      ASSERT_FALSE(engine.numLines.empty());
      EXPECT_EQ(engine.numLines.back(), c.hidden) << c.from << " line " << c.index;
    }
  }
  // No extra lines: nothing moves and no line is given the focus.
  m::Options.ExtraLines = 0;
  w->Update(1);
  settle();
  w->activateWindow();
  m::FocusedLine = 0;
  w->ctlPlaylist1->setFocus();
  w->EnsureLineVisible(3);
  EXPECT_EQ(bar->value(), -16);
  EXPECT_FALSE(w->ctlLine[3]->hasFocus());
}

TEST_F(MainWindowTest, HeldSidebarRepeatsThenStopsAtTheEnd) {
  showLaidOut();
  QScrollBar* bar = w->HScroll;
  w->pSidebar_MouseDown(1, Qt::LeftButton);
  settle();
  EXPECT_EQ(bar->value(), 147);  // one line at once
  EXPECT_TRUE(w->tmrHScroll.isActive());
  EXPECT_EQ(w->tmrHScroll.interval(), 500);
  EXPECT_EQ(w->pSidebar[1]->property("Tag").toString(), QStringLiteral("1"));

  // The pointer leaves the sidebar: scrolling pauses; it comes back: it goes on at 100 ms.
  w->pSidebar_MouseMove(1, Qt::LeftButton, QPoint(40, 100));
  EXPECT_FALSE(w->tmrHScroll.isActive());
  EXPECT_EQ(w->pSidebar[1]->property("Tag").toString(), QStringLiteral("2"));
  w->pSidebar_MouseMove(1, Qt::LeftButton, QPoint(32, 100));  // on the edge: still away
  EXPECT_FALSE(w->tmrHScroll.isActive());
  w->pSidebar_MouseMove(1, Qt::LeftButton, QPoint(8, 100));
  EXPECT_TRUE(w->tmrHScroll.isActive());
  EXPECT_EQ(w->tmrHScroll.interval(), 100);

  w->tmrHScroll_Timer();
  settle();
  EXPECT_EQ(w->tmrHScroll.interval(), 50);
  EXPECT_EQ(bar->value(), 310);
  // The far right: the repeat stops at once and that sidebar is disabled.
  EXPECT_FALSE(w->tmrHScroll.isActive());
  EXPECT_FALSE(w->sidebarEnabled(1));
  EXPECT_EQ(w->pSidebar[1]->property("Tag").toString(), QString());
  w->pSidebar_MouseUp(1, Qt::LeftButton);

  w->pSidebar_MouseDown(0, Qt::LeftButton);
  settle();
  EXPECT_EQ(bar->value(), 147);
  EXPECT_TRUE(w->sidebarEnabled(1));
  w->pSidebar_MouseUp(0, Qt::LeftButton);
  EXPECT_FALSE(w->tmrHScroll.isActive());
  EXPECT_EQ(w->tmrHScroll.property("Tag").toString(), QString());
}

TEST_F(MainWindowTest, SidebarHoverLookLastsNineTicksAfterThePointerLeaves) {
  showLaidOut();
  bool buttonDown = false;
  QPoint pointer = w->pSidebar[1]->mapToGlobal(QPoint(8, 100));
  w->cursorPos = [&] { return pointer; };
  w->leftButtonDown = [&] { return buttonDown; };
  const QImage normal = w->sbNormal[1]->pixmap().toImage();
  const QImage hover = w->pSBHover[1]->pixmap().toImage();
  auto shown = [&] { return w->pSidebar[1]->grab().toImage().convertToFormat(normal.format()); };
  EXPECT_EQ(shown(), normal);
  w->pSidebar_MouseMove(1, Qt::NoButton, QPoint(8, 100));
  EXPECT_EQ(w->pSBHover[1]->property("Tag").toString(), QStringLiteral("1"));
  EXPECT_TRUE(w->tmrSidebarHover.isActive());
  EXPECT_EQ(shown(), hover);
  w->tmrSidebarHover_Timer();  // still over it
  EXPECT_EQ(w->tmrSidebarHover.property("Tag").toString(), QStringLiteral("0"));
  pointer = QPoint(-1000, -1000);
  buttonDown = true;
  w->tmrSidebarHover_Timer();  // held button: no count
  buttonDown = false;
  for (int i = 0; i < 8; ++i) w->tmrSidebarHover_Timer();
  EXPECT_EQ(shown(), hover);
  w->tmrSidebarHover_Timer();
  EXPECT_FALSE(w->tmrSidebarHover.isActive());
  EXPECT_EQ(shown(), normal);
  EXPECT_EQ(w->pSBHover[1]->property("Tag").toString(), QString());
  // A disabled sidebar shows no hover look.
  w->pSidebar_MouseMove(0, Qt::NoButton, QPoint(8, 100));
  EXPECT_EQ(w->pSBHover[0]->property("Tag").toString(), QString());
}

TEST_F(MainWindowTest, SidebarMenu) {
  struct Case {
    int visible, extra, playlist;
    std::array<bool, 5> enabled;  // less, more, add, remove, hide bar
    const char* removeCaption;
  } cases[] = {
      {7, 2, 1, {true, false, true, true, true}, "- Remove One Extra Line"},
      {6, 3, 1, {true, true, true, true, true}, "- Remove One Extra Line"},
      {3, 0, 1, {false, false, true, false, false}, "- Remove One Line"},
      {9, 2, 0, {true, true, true, true, true}, "- Remove One Extra Line"},
      {10, 2, 0, {true, false, true, true, true}, "- Remove One Extra Line"},  // the next start's cap
      {12, 8, 0, {true, false, false, true, true}, "- Remove One Extra Line"},
      {5, 0, 1, {true, false, true, true, false}, "- Remove One Line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.visible) + "+" + std::to_string(c.extra));
    m::Options.VisibleLines = c.visible;
    m::Options.ExtraLines = c.extra;
    m::Options.PlaylistPlayerShown = c.playlist;
    w->prepareSidebarMenu();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->mnuSidebarItem[i]->isEnabled(), c.enabled[i]) << i;
    EXPECT_TRUE(w->mnuSidebarItem[5]->isEnabled());
    EXPECT_EQ(w->mnuSidebarItem[3]->text(), QString::fromUtf8(c.removeCaption));
  }
  EXPECT_EQ(w->mnuSidebarItem[0]->text(), QStringLiteral("<< Show One Less Line"));
  EXPECT_EQ(w->mnuSidebarItem[5]->text(), QStringLiteral("Main Interfacce Layout..."));

  // 20 lines: adding one does nothing, not even a save.
  m::Options.VisibleLines = 12;
  m::Options.ExtraLines = 8;
  calls().clear();
  w->mnuSidebar_Click(2);
  EXPECT_EQ(m::Options.ExtraLines, 8);
  EXPECT_EQ(maintest::countOf("saveOptions"), 0);

  // One less line: saved, and the window laid out again with its new minimum.
  maintest::defaultOptions();
  showLaidOut();
  calls().clear();
  w->mnuSidebar_Click(0);
  EXPECT_EQ(m::Options.VisibleLines, 6);
  EXPECT_EQ(m::Options.ExtraLines, 3);
  EXPECT_EQ(maintest::countOf("saveOptions"), 1);
  EXPECT_EQ(w->minimumWidth(), 1620);
  EXPECT_EQ(w->deckCount(), 9);
  w->mnuSidebar_Click(4);
  EXPECT_EQ(m::Options.HideHScroll, 1);
  EXPECT_TRUE(w->HScroll->isHidden());
  w->mnuSidebar_Click(4);

  // Removing the playing last line asks first; No keeps it.
  maintest::fakeDeck(*w, 8)->playing = 1;
  {
    shelltest::RecordedBoxes no(kZelIdNo);
    w->mnuSidebar_Click(3);
    ASSERT_EQ(shelltest::boxes().size(), 1u);
    EXPECT_EQ(shelltest::boxes()[0].title, "Quintaro Studio: Confirm Remove Active Player");
    EXPECT_EQ(shelltest::boxes()[0].instruction, "Playback will Stop");
    EXPECT_EQ(shelltest::boxes()[0].text,
              "Removing Player #9 will stop Playback and clear that player line!\r\n\r\nAre you sure?");
    EXPECT_EQ(w->deckCount(), 9);
  }
  // With the don't-ask-again answer stored it goes without the box.
  zelSetRegInt("noask: Delete Active Player", 1);
  {
    shelltest::RecordedBoxes boxes;
    w->mnuSidebar_Click(3);
    EXPECT_TRUE(shelltest::boxes().empty());
  }
  zelSetRegInt("noask: Delete Active Player", 0);
  EXPECT_EQ(m::Options.ExtraLines, 2);
  EXPECT_EQ(w->deckCount(), 8);
  // Without extra lines, a visible one goes.
  m::Options.ExtraLines = 0;
  w->mnuSidebar_Click(3);
  EXPECT_EQ(m::Options.VisibleLines, 5);
}

TEST_F(MainWindowTest, DigitKeysAndFocusMoves) {
  auto press = [](int key, Qt::KeyboardModifiers mods, quint32 scanCode) {
    return QKeyEvent(QEvent::KeyPress, key, mods, scanCode, 0, 0);
  };
  struct Digit {
    int key;
    Qt::KeyboardModifiers mods;
    quint32 scan;
    int digit;
  } digits[] = {
      {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 1},  // Ctrl+Shift+1
      {Qt::Key_Ampersand, Qt::ControlModifier, 10, 1},                    // a French keyboard
      {Qt::Key_0, Qt::NoModifier, 19, 0},
      {Qt::Key_1, Qt::KeypadModifier, 87, -1},  // the keypad is not the digit row
      {Qt::Key_5, Qt::NoModifier, 0, 5},        // no native code: the key itself
      {Qt::Key_5, Qt::KeypadModifier, 0, -1},
      {Qt::Key_A, Qt::NoModifier, 38, -1},
  };
  for (const Digit& d : digits) EXPECT_EQ(frmMain::digitOfKey(press(d.key, d.mods, d.scan)), d.digit) << d.key;

  showLaidOut();
  auto* line0 = maintest::fakeDeck(*w, 0);
  struct Command {
    Qt::KeyboardModifiers mods;
    int playing;
    bool used;
    std::vector<std::string> expected;
  } commands[] = {
      {Qt::ControlModifier, 0, true, {"deck0.Pause"}},
      {Qt::ControlModifier, 1, true, {"deck0.DoStop"}},
      {Qt::ControlModifier | Qt::ShiftModifier, 0, true, {}},
      {Qt::ControlModifier | Qt::ShiftModifier, 1, true, {"deck0.FadeOut"}},
      {Qt::AltModifier, 1, true, {"deck0.Pause"}},
      {Qt::NoModifier, 1, false, {}},
      {Qt::ShiftModifier, 1, false, {}},
      {Qt::AltModifier | Qt::ShiftModifier, 1, false, {}},
  };
  for (const Command& c : commands) {
    calls().clear();
    line0->playing = c.playing;
    EXPECT_EQ(w->DigitKey(1, c.mods), c.used);
    EXPECT_EQ(calls(), c.expected);
  }
  // A deck that plays off the main output (muted or previewing) is stopped, not paused.
  calls().clear();
  line0->playing = 1;
  line0->xf = 0;
  EXPECT_TRUE(w->DigitKey(1, Qt::ControlModifier));
  EXPECT_EQ(calls(), (std::vector<std::string>{"deck0.DoStop"}));
  line0->xf = 3;
  // "0" is line 9, when there are ten lines.
  EXPECT_FALSE(w->DigitKey(0, Qt::ControlModifier));
  m::Options.ExtraLines = 3;
  w->Update(1);
  calls().clear();
  EXPECT_TRUE(w->DigitKey(0, Qt::ControlModifier));
  EXPECT_EQ(calls(), (std::vector<std::string>{"deck9.Pause"}));

  // The window sees the key before the control that has the focus.
  calls().clear();
  QKeyEvent key = press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 11);
  maintest::fakeDeck(*w, 1)->playing = 1;
  QApplication::sendEvent(w->ctlLine[4], &key);
  EXPECT_EQ(calls(), (std::vector<std::string>{"deck1.FadeOut"}));

  // Focus moves: past the last line to the visible playlist player, or round to line 0.
  w->activateWindow();
  w->ctlLine_ChangeFocus(9, 1);
  EXPECT_EQ(m::FocusedLine, 10);
  w->ctlLine_ChangeFocus(0, -1);
  EXPECT_EQ(m::FocusedLine, 10);
  w->ctlLine_ChangeFocus(3, 1);
  EXPECT_EQ(m::FocusedLine, 4);
  w->ctlPlaylist1_ChangeFocus(-1);
  EXPECT_EQ(m::FocusedLine, 9);
  w->ctlPlaylist1_ChangeFocus(1);
  EXPECT_EQ(m::FocusedLine, 0);
  w->ctlPlaylist1->hide();
  w->ctlLine_ChangeFocus(9, 1);
  EXPECT_EQ(m::FocusedLine, 0);
  w->ctlLine_ChangeFocus(0, -1);
  EXPECT_EQ(m::FocusedLine, 9);
  EXPECT_EQ(w->HScroll->value(), w->HScroll->maximum());  // scrolled to the last line, at rest
}

// A new size of the window lays the list panel out once, at that size, and as a panel made at
// that size lays itself out: no layout at the width before the height follows.
TEST_F(MainWindowTest, AResizeLaysTheListPanelOutOnceAtItsNewSize) {
  zel::app::registerPanelForms();
  auto main = std::make_unique<frmMain>(engine);
  main->resize(1783, 674);
  main->Update(1);
  main->show();
  main->Update(1);
  settle();
  auto* panel = qobject_cast<zel::app::ctlSearch*>(main->ctlSearch1);
  ASSERT_NE(panel, nullptr);
  struct Sizes : QObject {
    std::vector<QSize> seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) seen.push_back(static_cast<QWidget*>(o)->size());
      return false;
    }
  } sizes;
  panel->installEventFilter(&sizes);
  for (const QSize window : {QSize(1366, 768), QSize(1800, 950), QSize(1500, 700)}) {
    sizes.seen.clear();
    main->resize(window);
    QCoreApplication::processEvents();
    ASSERT_EQ(sizes.seen.size(), 1u) << window.width() << "x" << window.height() << ": one layout";
    EXPECT_EQ(panel->size(), QSize(main->ctlKaraoke1->x() - 8, main->pContainer->height() - 8));

    zel::app::ctlSearch fresh;
    fresh.resize(panel->size());
    fresh.Form_Resize(0);  // hidden, it has its resize still to come
    for (QWidget* c : fresh.findChildren<QWidget*>()) {
      // The panel's own controls: the tab strip lays out its inside by itself.
      if (c->objectName().isEmpty() || c->objectName().startsWith(QStringLiteral("qt_")) ||
          c->parentWidget() == fresh.ctlTabStrip1)
        continue;
      auto* same = panel->findChild<QWidget*>(c->objectName());
      if (!same) continue;
      EXPECT_EQ(same->geometry(), c->geometry()) << c->objectName().toStdString() << " at " << window.width() << "x"
                                                 << window.height();
    }
  }
  panel->removeEventFilter(&sizes);
}
