// The player's face: the pictures of its buttons, the focus frames, the fader and pitch tracks,
// the pitch mode menu on its label, and the layout of the control at 96 dpi.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStyle>

#include "tests/app/playlist/playlisttest.h"

using namespace playlisttest;

namespace {

// Positions in btn, not a running count. Number 23 is left out because its picture follows the
// crossfader state, which has a test of its own below.
constexpr int kButtons[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 20, 24};

// State 0 hides a button, 1 shows its "_off" picture and 2 its "_on" picture. The images are
// compared as well as the names, since two names could still lead to the same pixels.
TEST_F(PlaylistTest, EveryButtonHasTwoLooksAtItsSize) {
  start();
  for (int i : kButtons) {
    SCOPED_TRACE(i);
    zel::app::DeckPart* b = p->btn[static_cast<size_t>(i)];
    p->SetButtonState(i, 1);
    const QImage off = b->picture().toImage();
    EXPECT_TRUE(b->pictureName().endsWith(QStringLiteral("_off")));
    EXPECT_EQ(off.size(), b->size());
    p->SetButtonState(i, 2);
    EXPECT_TRUE(b->pictureName().endsWith(QStringLiteral("_on")));
    EXPECT_NE(b->picture().toImage(), off);
    EXPECT_FALSE(b->isHidden());
    p->SetButtonState(i, 0);
    EXPECT_TRUE(b->isHidden());
  }
}

TEST_F(PlaylistTest, TheChannelTvAndModePicturesTellTheirStatesApart) {
  start();
  // Compares each pair in the half-open range once, so 1 to 5 covers the pictures 1 to 4 and
  // leaves index 0 out.
  auto distinct = [](const auto& pictures, size_t from, size_t to) {
    for (size_t a = from; a < to; ++a)
      for (size_t b = a + 1; b < to; ++b)
        if (pictures[a].isNull() || pictures[a].toImage() == pictures[b].toImage()) return false;
    return true;
  };
  EXPECT_TRUE(distinct(p->bPunch, 0, 3));
  EXPECT_TRUE(distinct(p->tvPicture, 1, 5));
  EXPECT_TRUE(distinct(p->mpxPicture, 1, 5));
  // Needed for the states 1 and 2: with the crossfader hidden, UpdateButtons would turn a side
  // into 3 before the picture is chosen.
  m::Options.ShowCrossfader = 1;
  for (auto [xf, picture] : {std::pair{0, "punch2"}, {3, "punch1"}, {1, "punch0"}, {2, "punch0"}}) {
    p->xfState_ = xf;
    p->UpdateButtons();
    EXPECT_EQ(p->btn[23]->pictureName().toStdString(), picture) << xf;
  }
}

TEST_F(PlaylistTest, TheFocusFramesShowWhileFocusedInTheOptionsColour) {
  start();
  m::Options.ColorFocus = 0xFFC0C0;
  p->focusChanged(true);
  EXPECT_FALSE(p->shFocus[0]->isHidden());
  EXPECT_FALSE(p->shFocus[1]->isHidden());
  // The frame lies over the player, so it has to let clicks through to the pieces beneath it.
  EXPECT_TRUE(p->shFocus[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
  p->focusChanged(false);
  EXPECT_TRUE(p->shFocus[0]->isHidden());
  m::Options.ColorFocus = 0;
  p->focusChanged(true);
  EXPECT_TRUE(p->shFocus[0]->isHidden()) << "colour 0: no frame";
  EXPECT_TRUE(p->shFocus[1]->isHidden());
}

TEST_F(PlaylistTest, APressOnTheFaderTrackPutsTheKnobThereWithoutTheCatch) {
  start();
  // The pointer's y counts from the track's top, while faderTop() counts in the player area.
  // Taking off bg and adding half a knob puts the knob's middle under the pointer, so 218 goes in
  // and 218 comes out.
  const int bg = p->iFaderBG->y(), half = p->Slider->height() / 2;
  p->iFaderBG_MouseDown(1, 0, 5, 218 - bg + half);
  EXPECT_EQ(p->faderTop(), 218) << "no catch at unity";
  p->iFaderBG_MouseMove(1, 0, 5, 259 - bg + half);
  EXPECT_EQ(p->faderTop(), 259);
  EXPECT_EQ(p->faderLevel, 50);
  // Far below the track: the knob stops at 299, the end of its travel.
  p->iFaderBG_MouseMove(1, 0, 5, 500);
  EXPECT_EQ(p->faderTop(), 299);
  p->iFaderBG_MouseUp(1, 0, 5, 500);
  p->iFaderBG_MouseMove(1, 0, 5, 0);
  EXPECT_EQ(p->faderTop(), 299) << "no drag after the release";
  p->iFaderBG_DblClick(1);
  EXPECT_EQ(p->faderTop(), 296) << "a wheel notch";
  p->iFaderBG_DblClick(0);
  EXPECT_EQ(p->faderTop(), 296) << "a real double click does nothing";
  m::MenuOpen = 1;
  p->iFaderBG_MouseDown(1, 0, 5, 0);
  EXPECT_EQ(p->faderTop(), 296) << "not while a menu is open";
}

TEST_F(PlaylistTest, APressOnThePitchTrackInKeyModeSnapsToTheGrid) {
  struct Row {
    int top, knob, key;
  } rows[] = {{262, 263, 2}, {289, 287, -2}, {230, 245, 5}};
  // The grid has a step of 6 pixels for each semitone around 275. 262 goes to the nearest step,
  // 263, which is 12 above and so +2; 289 goes to 287, or -2. 230 lies beyond the grid and is held
  // at 245, which is 30 above and so +5.
  songs({"k.mp3"});
  e.cdg = {"k.mp3"};
  start();
  ready(21);
  // The snapping belongs to mode 2, which the karaoke song brings once it is loaded; in another
  // mode the rows below would mean nothing.
  ASSERT_EQ(rd(p->cur().processingMode), 2);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.top);
    // The knob's middle goes to the pointer.
    p->iPitchBG_MouseDown(1, 0, 5, r.top - p->iPitchBG->y() + p->pSlider->height() / 2.0);
    p->iPitchBG_MouseUp(1, 0, 5, 0);
    EXPECT_EQ(p->pitchTop(), r.knob);
    EXPECT_EQ(rd(p->cur().keyShift), r.key);
  }
}

TEST_F(PlaylistTest, AClickOnThePitchLabelOpensTheModeMenu) {
  songs({"a.mp3"});
  start();
  p->lKey_Click(0);
  EXPECT_EQ(e.popped, "mnuPitchMode");
  e.popped.clear();
  // The earlier name was cleared first, so an empty text shows that the second click opened
  // nothing.
  m::MenuOpen = 1;
  p->lKey_Click(0);
  EXPECT_EQ(e.popped, "");
}

TEST_F(PlaylistTest, TheLayoutAt96Dpi) {
  start();
  p->show();
  // The height asked for is 500, yet the control has to end up at 378: it takes the width from
  // outside and keeps its own height.
  p->resize(664, 500);
  QApplication::processEvents();
  struct Row {
    QWidget* w;
    QRect at;
  } rows[] = {
      {p->pContainer, {0, 0, 164, 378}},  {p->pDND, {163, 0, 499, 348}},  {p->lstPlaylist, {0, 0, 500, 348}},
      {p->pInfo, {163, 348, 499, 28}},    {p->Line1, {164, 377, 500, 1}}, {p->Line3, {663, 347, 1, 33}},
      {p->shFocus[0], {1, -1, 662, 378}}, {p->shFocus[1], {0, -1, 664, 378}}, {p->pFile, {2, 1, 160, 69}},
  };
  for (const Row& r : rows) EXPECT_EQ(r.w->geometry(), r.at) << r.w->objectName().toStdString();
  EXPECT_EQ(p->height(), 378);
  const int bar = p->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, p->lstPlaylist);
  // The title column gets what the list's 500 pixels leave after the duration column, the scroll
  // bar and a margin of 8. The bar's width is asked of the style because it differs between
  // systems.
  EXPECT_EQ(p->lstPlaylist->columnWidth(1), 500 - p->lstPlaylist->columnWidth(0) - bar - 8);
}

TEST_F(PlaylistTest, ThePlayerAreaPiecesNeitherOverlapNorLeaveIt) {
  start();
  // Each piece over its whole travel; a knob lies on its own track and the open button stands
  // where the stop button does (never both at once).
  std::vector<std::pair<std::string, QRect>> pieces;
  for (QWidget* w : p->pContainer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const std::string n = w->objectName().toStdString();
    // The knobs are replaced below by the whole area they can reach, so an overlap at any position
    // is found and not just at the current one.
    if (n == "pTracker" || n == "Slider" || n == "pSlider" || n == "btn_2" || n.empty()) continue;
    pieces.push_back({n, w->geometry()});
  }
  // The height is the travel plus one knob: 299 - 179 + 33 = 153 for the fader, and 310 - 240 + 25
  // = 95 for the pitch.
  pieces.push_back({"Slider travel", QRect(p->Slider->x(), 179, 27, 299 - 179 + 33)});
  pieces.push_back({"pSlider travel", QRect(p->pSlider->x(), 240, 17, 310 - 240 + 25)});
  // Guards against an empty pass: without enough named pieces the loops would have little to
  // compare.
  ASSERT_GT(pieces.size(), 25u);
  const std::set<std::pair<std::string, std::string>> onTrack = {
      {"iFaderBG", "Slider travel"}, {"Slider travel", "iFaderBG"}, {"iPitchBG", "pSlider travel"}, {"pSlider travel", "iPitchBG"}};
  for (const auto& [n, r] : pieces) {
    EXPECT_TRUE(QRect(0, 0, 164, 378).contains(r)) << n;
    for (const auto& [n2, r2] : pieces) {
      // The comparison of names takes each pair once and never a piece with itself. A knob on its
      // own track is the one overlap allowed.
      if (n < n2 && !onTrack.count({n, n2})) {
        EXPECT_FALSE(r.intersects(r2)) << n << " and " << n2;
      }
    }
  }
}

TEST_F(PlaylistTest, ADragOfTheDurationDividerRefitsTheTitleColumn) {
  start();
  p->show();
  p->resize(664, 378);
  QApplication::processEvents();
  const int bar = p->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, p->lstPlaylist);
  p->lstPlaylist->setColumnWidth(0, 60);
  EXPECT_EQ(p->lstPlaylist->columnWidth(1), 500 - 60 - bar - 8);
  // Sets a width the refit would never choose, so its survival shows that checkSize() left the
  // column alone.
  p->lstPlaylist->setColumnWidth(1, 100);
  p->checkSize();
  EXPECT_EQ(p->lstPlaylist->columnWidth(1), 100) << "an unchanged duration column changes nothing";
}

TEST_F(PlaylistTest, TheFontSizeNoticeShowsAndGoes) {
  start();
  p->show();
  p->resize(500, 378);
  QApplication::processEvents();
  p->fontSize = 14;
  p->ShowFontSize();
  EXPECT_EQ(p->lFontSize->text(), QStringLiteral("Font Size: 14pt"));
  // The notice sits at the left edge of the list, at y = 378 - 69 - 30 = 279.
  EXPECT_EQ(p->pFontSize->pos(), QPoint(164, 378 - 69 - 30));
  EXPECT_FALSE(p->pFontSize->isHidden());
  EXPECT_TRUE(p->tmrFontSize.isActive());
  EXPECT_EQ(p->tmrFontSize.interval(), 2200);
  // Called directly, so the test need not wait the 2200 ms. It must also stop the timer, or the
  // notice would be hidden again and again.
  p->tmrFontSize_Timer();
  EXPECT_TRUE(p->pFontSize->isHidden());
  EXPECT_FALSE(p->tmrFontSize.isActive());
}

}  // namespace

namespace {

TEST_F(PlaylistTest, AControlSizedWhileHiddenIsLaidOutWhenShown) {
  start();
  // Both sizes are too small on purpose. The width is raised to 430 and the height to 378, and the
  // panel gets 430 - 165 = 265. Qt holds back the resize event of a hidden widget until it is
  // shown, so the layout has to be right after show() alone.
  p->resize(300, 100);
  p->show();
  QApplication::processEvents();
  EXPECT_EQ(p->size(), QSize(430, 378));
  EXPECT_EQ(p->pDND->geometry(), QRect(163, 0, 265, 348));
  EXPECT_EQ(p->lstPlaylist->width(), 266);
  EXPECT_EQ(p->pInfo->geometry(), QRect(163, 348, 265, 28));
}

}  // namespace
