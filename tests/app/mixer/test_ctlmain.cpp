// The master mixer panel against a recording engine: the levels its faders give and exactly one
// level call per change, Init's clamps, the snap at unity, joint and mute, the wheel and keys,
// the CUE button, mono and lock, the karaoke and list switches, the menus, and CleanUp.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include "app/shell/programoptions.h"
#include "app/widgets/markedclick.h"
#include "app/widgets/surfacewidget.h"
#include "tests/app/mixer/paneltest.h"

using namespace paneltest;
using zel::app::ctlMain;

namespace {

void key(QWidget* w, Qt::Key k) {
  QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void wheel(QWidget* zone, int mark) {
  widgets::sendMarkedClick(zone, QPoint(zone->width() / 2, zone->height() / 2), mark);
}

}  // namespace

TEST(MixerPanel, LevelsFollowTheFaderPositionsOneCallPerChange) {
  RecordedPanel p;  // as created: joint off, not muted
  EXPECT_EQ(p->size(), QSize(180, 378));
  p->resize(300, 500);
  EXPECT_EQ(p->size(), QSize(180, 378)) << "the panel keeps its size";
  // Two slopes meet at unity, 219: below it the level is (299 - position) / 80, so 259 gives 0.5,
  // and above it 1 + (219 - position) / 40, so 199 gives 1.5. Positions are held within 179 and
  // 299.
  const struct {
    int position;
    float level;
  } masters[] = {{299, 0.0f}, {259, 0.5f}, {219, 1.0f}, {199, 1.5f}, {179, 2.0f}, {150, 2.0f}, {320, 0.0f}};
  for (const auto& c : masters) {
    const size_t before = p.sent.size();
    p->SetFader(1, c.position);
    // From 179 to 150 the clamped position does not move, yet one call still goes out: SetFader
    // sends once per use.
    ASSERT_EQ(p.sent.size(), before + 1) << c.position;
    EXPECT_FLOAT_EQ(std::get<0>(p.last()), c.level) << c.position;
    p->SetFader(2, c.position);
    EXPECT_FLOAT_EQ(std::get<1>(p.last()), c.level) << c.position;
    EXPECT_EQ(p->GetFader(2), std::clamp(c.position, 179, 299));
  }
  // The headphone fader has no range above unity: it is held within 219 and 299, so 200 gives 219
  // and level 1.
  for (const auto& [position, level] : {std::pair{219, 1.0f}, {259, 0.5f}, {299, 0.0f}, {200, 1.0f}}) {
    p->SetFader(3, position);
    EXPECT_FLOAT_EQ(std::get<2>(p.last()), level) << position;
    EXPECT_FLOAT_EQ(p->vH, level);
  }
  EXPECT_EQ(p->GetFader(3), 219);
  EXPECT_EQ(p->SliderHP->y(), 219);

  // SetVolume puts both master faders at a percent of their travel.
  p->SetVolume(50);
  // Half of the 120 pixels of travel is 60, so 299 - 60 = 239, which is level 60/80.
  EXPECT_EQ(p->GetFader(1), 239);
  EXPECT_EQ(p->GetFader(2), 239);
  EXPECT_FLOAT_EQ(p->vL, 0.75f);
}

TEST(MixerPanel, InitRestoresTheFadersWithinTheirRanges) {
  {
    RecordedPanel p;
    // The settings are gone, so Init takes its defaults: joint on, not muted, all three faders at
    // unity. It also sends the ten bands and gives the meter its drawing target.
    p->Init();
    ASSERT_EQ(p.sent.size(), 1u) << "the levels go once";
    EXPECT_EQ(p.last(), Levels(1, 1, 1));
    EXPECT_EQ(p->jointOn(), 1);
    EXPECT_EQ(p->muted(), 0);
    EXPECT_EQ(p->Slider[0]->y(), 219);
    EXPECT_EQ(p.meterTarget, p->pVU->drawTarget()) << "the master meter draws into pVU";
    EXPECT_NE(p.meterTarget, 0u);
    EXPECT_EQ(p.bands.size(), 10u) << "the live equaliser is sent";
    EXPECT_EQ(p->mnuCancel1->text(), QStringLiteral("Cancel\tESC"));
    EXPECT_EQ(p->mnuCancel2->text(), QStringLiteral("Cancel\tESC"));
  }
  // Stored positions outside the ranges are clamped: 150 to 179, 320 to 299, and 200 to 219 for
  // the headphones. With joint on the stored right position is dropped for the left one's.
  const struct {
    int joint, f1, f2, f3;
    int left, right, hp;
    Levels levels;
  } cases[] = {
      {0, 150, 320, 200, 179, 299, 219, {2, 0, 1}},
      {1, 150, 320, 200, 179, 179, 219, {2, 2, 1}},
      {0, 259, 259, 300, 259, 259, 299, {0.5f, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    RecordedPanel p;
    // The values have to be stored after RecordedPanel is built, since its constructor clears the
    // settings, and before Init reads them.
    zelSetRegInt("Joint", c.joint);
    zelSetRegInt("Fader 1", c.f1);
    zelSetRegInt("Fader 2", c.f2);
    zelSetRegInt("Fader 3", c.f3);
    p->Init();
    EXPECT_EQ(p->GetFader(1), c.left);
    EXPECT_EQ(p->GetFader(2), c.right);
    EXPECT_EQ(p->GetFader(3), c.hp);
    ASSERT_EQ(p.sent.size(), 1u);
    EXPECT_EQ(p.last(), c.levels) << c.f1 << " " << c.f2 << " " << c.f3;
  }
}

// Only a position less than two pixels from 219 snaps: 218 and 220 do, 217 and 221 stay where they
// are. The ends clamp as usual, 160 to 179 and 320 to 299.
TEST(MixerPanel, AMasterHandleSnapsToUnityWithinTwoPixels) {
  const struct {
    int to, stops;
  } cases[] = {{216, 216}, {217, 217}, {218, 219}, {220, 219}, {221, 221}, {160, 179}, {320, 299}};
  for (const auto& c : cases) {
    RecordedPanel p;
    p->Slider_MouseDown(0, Qt::LeftButton, 10);
    EXPECT_EQ(p->sliderTag(0), QStringLiteral("1"));
    EXPECT_EQ(p->dragAnchor(), 10);
    // The handler adds the pointer's distance from the anchor to the handle's position; starting
    // from 219, a pointer at 10 + (to - 219) asks for `to`.
    p->Slider_MouseMove(0, Qt::LeftButton, 10 + (c.to - 219));
    EXPECT_EQ(p->GetFader(1), c.stops) << c.to;
    EXPECT_EQ(p.sent.size(), 1u);
    p->Slider_MouseUp(0, Qt::LeftButton);
    EXPECT_TRUE(p->sliderTag(0).isEmpty());
    EXPECT_EQ(p->dragAnchor(), 0);
    p->Slider_MouseMove(0, Qt::LeftButton, 30);
    EXPECT_EQ(p.sent.size(), 1u) << "no drag after the release";
  }
  // The headphone handle never snaps.
  RecordedPanel p;
  p->SetFader(3, 230);
  p->SliderHP_MouseDown(Qt::LeftButton, 5);
  // 230 - 10 = 220, one pixel from unity, where a master handle would have jumped to 219.
  p->SliderHP_MouseMove(Qt::LeftButton, 5 - 10);
  EXPECT_EQ(p->GetFader(3), 220);
  EXPECT_FLOAT_EQ(std::get<2>(p.last()), 79.0f / 80.0f);
}

TEST(MixerPanel, DraggingTheLeftHandleFortyPixelsDownHalvesTheLevel) {
  RecordedPanel p;
  p->Init();
  p.sent.clear();
  QWidget* handle = p->Slider[0];
  // A press at 10 in a handle standing at 219 is y 229 in the panel, so the moves run from 234 to
  // 269 and the handle ends 40 lower, at 259. A fixed pointer y would add the distance again at
  // every move, because the handle moves along under it.
  press(handle, QPointF(13, 10));
  // The pointer moves down 40 pixels of the panel, read each time in the handle where it stands.
  for (int panelY = 229 + 5; panelY <= 269; panelY += 5) moveHeld(handle, QPointF(13, panelY - handle->y()));
  release(handle, QPointF(13, 269 - handle->y()));
  EXPECT_EQ(p->GetFader(1), 259);
  EXPECT_EQ(p->Slider[0]->y(), 259);
  EXPECT_EQ(p->GetFader(2), 259) << "joint";
  EXPECT_EQ(p.last(), Levels(0.5f, 0.5f, 1));
  EXPECT_TRUE(p->sliderTag(0).isEmpty());
  // A real double click puts it back at unity.
  doubleClick(handle, QPointF(13, 10));
  EXPECT_EQ(p->GetFader(1), 219);
  EXPECT_EQ(p.last(), Levels(1, 1, 1));
}

TEST(MixerPanel, JointKeepsTheRightFaderWithTheLeftAndMuteSendsSilenceWhileFadersMove) {
  RecordedPanel p;
  p->Init();  // joint on
  p->SetFader(2, 250);
  EXPECT_EQ(p->GetFader(1), 219);
  EXPECT_EQ(p->GetFader(2), 219) << "SetFader(2, x) with joint on keeps the left's position";
  EXPECT_EQ(p.last(), Levels(1, 1, 1));
  p->Slider_MouseDown(1, Qt::LeftButton, 10);
  p->Slider_MouseMove(1, Qt::LeftButton, 50);
  EXPECT_EQ(p->GetFader(1), 259) << "dragging the right handle moves the left one";
  EXPECT_EQ(p->Slider[0]->y(), 259);
  EXPECT_EQ(p.last(), Levels(0.5f, 0.5f, 1));
  p->Slider_MouseUp(1, Qt::LeftButton);

  p.calls.clear();
  p.sent.clear();
  // Button 0 is mute and button 1 is joint. Muting keeps the fader positions and levels and only
  // sends 0 for both master sides; the headphone level passes unchanged.
  p->Btn_MouseDown(0, Qt::LeftButton);
  EXPECT_EQ(p.calls, std::vector<std::string>{"click"});
  EXPECT_EQ(p->muted(), 1);
  EXPECT_TRUE(sameFace(p->Btn[0]->face(), zel::app::holderFace(p->btnOn[0])));
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.last(), Levels(0, 0, 1));
  p->SetFader(3, 259);
  // SetVal takes a distance, not a position: -40 brings the left fader from 259 back to 219, so vL
  // is 1 again while the level sent stays 0.
  p->SetVal(0, -40);
  EXPECT_FLOAT_EQ(p->vL, 1.0f);
  EXPECT_EQ(p.last(), Levels(0, 0, 0.5f)) << "the master stays silent, the headphones follow";
  EXPECT_EQ(p.sent.size(), 3u);

  // Joint off changes nothing else; joint on again while muted sends nothing.
  p->Btn_MouseDown(1, Qt::LeftButton);
  EXPECT_EQ(p->jointOn(), 0);
  EXPECT_TRUE(sameFace(p->Btn[1]->face(), zel::app::holderFace(p->btnOff[1])));
  p->SetVal(1, 40);
  EXPECT_EQ(p->GetFader(1), 219);
  EXPECT_EQ(p->GetFader(2), 259);
  const size_t before = p.sent.size();
  p->Btn_MouseDown(1, Qt::LeftButton);
  EXPECT_EQ(p->jointOn(), 1);
  EXPECT_EQ(p->GetFader(2), 219);
  EXPECT_FLOAT_EQ(p->vr, p->vL);
  EXPECT_EQ(p.sent.size(), before);
  p->Btn_MouseDown(0, Qt::LeftButton);
  EXPECT_EQ(p.last(), Levels(1, 1, 0.5f)) << "unmuting sends the levels";
}

TEST(MixerPanel, WheelStepsAndKeys) {
  RecordedPanel p;
  p->SetFader(1, 181);
  p->SetFader(3, 220);
  p.sent.clear();
  // A wheel step is 3 pixels: 181 would go to 178 and is held at 179, and the second step still
  // sends a call although nothing can move. One step back gives 182.
  wheel(p->iFaderBG[0], widgets::MarkedClickEvent::kWheelForward);
  wheel(p->iFaderBG[0], widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(p->GetFader(1), 179);
  EXPECT_EQ(p.sent.size(), 2u);
  EXPECT_TRUE(p.panelHasKeys()) << "a wheel step gives the panel the keyboard";
  wheel(p->Slider[0], widgets::MarkedClickEvent::kWheelBack);
  EXPECT_EQ(p->GetFader(1), 182) << "on the handle it acts as on the track";
  wheel(p->iFaderBG[0], widgets::MarkedClickEvent::kProgramClick);
  EXPECT_EQ(p->GetFader(1), 182);
  EXPECT_EQ(p.sent.size(), 3u) << "the program's own click moves nothing";
  // UpdateButtons hides the headphone zones when there is no preview device, so the test shows
  // them again before sending them the wheel.
  p->UpdateButtons();
  p->SliderHP->show();
  p->iHPBG->show();
  wheel(p->iHPBG, widgets::MarkedClickEvent::kWheelForward);
  wheel(p->iHPBG, widgets::MarkedClickEvent::kWheelForward);
  EXPECT_EQ(p->GetFader(3), 219);
  EXPECT_FLOAT_EQ(std::get<2>(p.last()), 1.0f);

  // Space mutes and unmutes; the arrows move both faders 4 pixels while joint is off.
  p.sent.clear();
  key(p.p, Qt::Key_Space);
  EXPECT_EQ(p->muted(), 1);
  EXPECT_EQ(p.last(), Levels(0, 0, 1));
  key(p.p, Qt::Key_Space);
  EXPECT_EQ(p->muted(), 0);
  EXPECT_FLOAT_EQ(std::get<0>(p.last()), p->vL);
  EXPECT_GT(std::get<0>(p.last()), 1.5f);
  p->SetFader(2, 239);
  // 182 - 4 is held at 179, so Up followed by Down does not return to 182 but ends at 183; the
  // right fader, away from its limit, comes back to 239.
  key(p.p, Qt::Key_Up);
  EXPECT_EQ(p->GetFader(1), 179);
  EXPECT_EQ(p->GetFader(2), 235);
  key(p.p, Qt::Key_Down);
  EXPECT_EQ(p->GetFader(1), 183);
  EXPECT_EQ(p->GetFader(2), 239);
  const size_t before = p.sent.size();
  key(p.p, Qt::Key_A);
  EXPECT_EQ(p.sent.size(), before);
}

TEST(MixerPanel, AMiddleClickOnTheBackgroundGivesThePanelTheKeys) {
  RecordedPanel p;
  EXPECT_FALSE(p.panelHasKeys());
  press(p.p, QPointF(60, 370), Qt::LeftButton);
  EXPECT_FALSE(p.panelHasKeys());
  press(p.p, QPointF(60, 370), Qt::MiddleButton);
  EXPECT_TRUE(p.panelHasKeys());
}

TEST(MixerPanel, TheCueButtonCyclesItsModesOrOffersTheOptions) {
  RecordedPanel p;
  m::Options.PreviewDeviceEnabled = 1;
  p->UpdateButtons();
  EXPECT_TRUE(sameFace(p->btnHP->face(), zel::app::holderFace(p->pHP[0])));
  // Presses left of, right of and above the part of the button that answers change no mode and are
  // not even passed on as a click. The press at (48, 10) further down does count.
  for (auto [x, y] : {std::pair{40.0, 20.0}, {72.0, 20.0}, {60.0, 9.0}}) {
    p->btnHP_MouseDown(Qt::LeftButton, x, y);
    EXPECT_EQ(m::Options.CueMode, 0) << x << "," << y;
  }
  EXPECT_TRUE(p.calls.empty());
  for (int want : {1, 2, 0}) {
    p->btnHP_MouseDown(Qt::LeftButton, 60, 20);
    EXPECT_EQ(m::Options.CueMode, want);
    EXPECT_TRUE(sameFace(p->btnHP->face(), zel::app::holderFace(p->pHP[static_cast<size_t>(want)])));
  }
  EXPECT_EQ(p.calls.size(), 3u);
  // Reaching the engine: the stored options carry the mode.
  p->btnHP_MouseDown(Qt::LeftButton, 48, 10);
  // Read back through the engine, so the test sees what was stored and not the global the panel
  // has just changed.
  EngineOptions stored{};
  ASSERT_EQ(zelLoadOptions(&stored, 0), 0);
  EXPECT_EQ(stored.CueMode, 1);

  // Without a preview device the panel asks; No changes nothing, Yes opens the audio devices.
  m::Options.PreviewDeviceEnabled = 0;
  m::Options.CueMode = 0;
  mixertest::AnsweredBoxes boxes;
  // The answers are used in order: No at the first press, Yes at the second; the third is there in
  // case the box comes up again while the options are open.
  boxes.answer({kZelIdNo, kZelIdYes, kZelIdYes});
  p.calls.clear();
  p->btnHP_MouseDown(Qt::LeftButton, 60, 20);
  ASSERT_EQ(mixertest::boxes().size(), 1u);
  const mixertest::Box& b = mixertest::boxes()[0];
  EXPECT_EQ(b.title, "Quintaro Studio: Feature Not Enabled");
  EXPECT_EQ(b.instruction, "Confirmation");
  EXPECT_TRUE(b.question);
  EXPECT_EQ(b.text,
            "You must have two separate audio devices configured in order to use this feature.\r\n\r\n"
            "You can configure this feature in the Options dialog.\r\n\r\n"
            "Would you like to go to the Options now?");
  EXPECT_EQ(p.calls, std::vector<std::string>{"click"});
  EXPECT_EQ(m::OptionsStartPage, 0);
  p->btnHP_MouseDown(Qt::LeftButton, 60, 20);
  EXPECT_EQ(m::OptionsStartPage, 2);
  EXPECT_EQ(p.calls.back(), "options");
  EXPECT_EQ(m::Options.CueMode, 0);
  p.optionsShown = true;
  p.calls.clear();
  p->btnHP_MouseDown(Qt::LeftButton, 60, 20);
  EXPECT_EQ(p.calls, std::vector<std::string>{"click"}) << "never a second options dialog";
}

TEST(MixerPanel, UpdateButtonsShowsTheHeadphonesOnlyWithAPreviewDevice) {
  RecordedPanel p;
  // isVisible is true only when the parents are shown too, so the host has to be shown first.
  p.host->show();
  // Face 3 stands for no preview device whatever the mode. With a device, modes 1 and 2 have their
  // own faces, while 0 and the unknown mode 7 show face 0.
  for (int cue : {0, 1, 2, 7}) {
    m::Options.CueMode = cue;
    m::Options.PreviewDeviceEnabled = 0;
    p->UpdateButtons();
    EXPECT_FALSE(p->SliderHP->isVisible());
    EXPECT_FALSE(p->iHPBG->isVisible());
    EXPECT_TRUE(sameFace(p->btnHP->face(), zel::app::holderFace(p->pHP[3]))) << cue;
    m::Options.PreviewDeviceEnabled = 1;
    p->UpdateButtons();
    EXPECT_TRUE(p->SliderHP->isVisible());
    EXPECT_TRUE(p->iHPBG->isVisible());
    EXPECT_TRUE(sameFace(p->btnHP->face(), zel::app::holderFace(p->pHP[cue == 1 || cue == 2 ? cue : 0]))) << cue;
  }
  // SetCue stores a new mode and shows it; the same mode changes nothing.
  m::Options.CueMode = 0;
  p->SetCue(2);
  EXPECT_EQ(m::Options.CueMode, 2);
  EXPECT_TRUE(sameFace(p->btnHP->face(), zel::app::holderFace(p->pHP[2])));
}

TEST(MixerPanel, MonoLockAndTheLockButton) {
  RecordedPanel p;
  p.host->show();
  p->Init();
  EXPECT_FALSE(p->pLock->isVisible());
  EXPECT_TRUE(sameFace(p->pMONO->face(), zel::app::holderFace(p->pMono1)));
  p->pMONO_Click();
  EXPECT_EQ(m::Options.MasterMono, 1975);
  EXPECT_TRUE(sameFace(p->pMONO->face(), zel::app::holderFace(p->pMono2)));
  p->pMONO_Click();
  EXPECT_EQ(m::Options.MasterMono, 0);
  // 5 is neither of the two values the click stores; it turns to 1975 instead of 0, so what counts
  // is equality with 1975 and not being nonzero.
  m::Options.MasterMono = 5;  // any other value is stereo
  p->pMONO_Click();
  EXPECT_EQ(m::Options.MasterMono, 1975);
  EXPECT_EQ(p->pMONO->toolTip(), QStringLiteral("Mono All Audio Output"));
  for (auto [s, shown] : {std::pair{1, true}, {0, false}, {2, false}}) {
    p->ShowLock(s);
    EXPECT_EQ(p->pLock->isVisible(), shown) << s;
  }
  p->pLock_Click();
  EXPECT_EQ(p.calls.back(), "lock");
}

TEST(MixerPanel, TheKaraokeAndListSwitches) {
  RecordedPanel p;
  // AdvancedOptionsOpen and ProgramVideoSettings are globals that clearPanelState leaves alone, so
  // this test sets them and puts them back itself.
  m::AdvancedOptionsOpen = -1;
  m::ProgramVideoSettings.showCdgOnTv = 1;
  // With no stored value karaoke counts as shown, so the first press stores 0 and clears
  // showCdgOnTv. `calls` is compared whole, so the order of the outward calls is checked as well.
  p->Image1_MouseDown(Qt::LeftButton);
  // The fallback 9 is neither 0 nor 1, so a missing setting cannot pass for a stored one.
  EXPECT_EQ(zelGetRegInt("Show Karaoke", 9), 0);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"click", "searchPreStop", "unloadAdvancedVideo", "cdgSet", "update 1"}));
  m::AdvancedOptionsOpen = 0;

  // Turned on with the list panel hidden and one monitor: the output window stays where it is.
  m::Options.SearchPanelShown = 0;
  p.calls.clear();
  p->Image1_MouseDown(Qt::LeftButton);
  EXPECT_EQ(zelGetRegInt("Show Karaoke", 9), 1);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"click", "searchPreStop", "update 1"}));
  // Two monitors: the output goes full screen.
  zelSetRegInt("Show Karaoke", 0);
  p.monitors = 2;
  p.calls.clear();
  p->Image1_MouseDown(Qt::LeftButton);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"click", "searchPreStop", "cdgSet", "update 1"}));
  // With the list panel shown the preview's box is reset instead.
  zelSetRegInt("Show Karaoke", 0);
  m::Options.SearchPanelShown = 1;
  p.calls.clear();
  p->Image1_MouseDown(Qt::LeftButton);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"click", "searchPreStop", "resetShow", "update 1"}));
  p.calls.clear();
  p->Image1_MouseDown(Qt::RightButton);
  EXPECT_TRUE(p.calls.empty());
  m::ProgramVideoSettings.showCdgOnTv = 0;

  p->Image2_MouseDown(Qt::LeftButton);
  EXPECT_EQ(m::Options.SearchPanelShown, 0);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"click", "searchPreStop", "update 1"}));
  // The switch turns 1 into 0 but 3 into 1, so 3 is treated as hidden.
  m::Options.SearchPanelShown = 3;
  p->Image2_MouseDown(Qt::LeftButton);
  EXPECT_EQ(m::Options.SearchPanelShown, 1);
}

TEST(MixerPanel, TheOptionsMenu) {
  RecordedPanel p;
  p->Init();
  // Clears questions already answered for good, else the menu entry checked below could be enabled
  // from the start.
  zelResetQuestions();
  m::Options.PlaylistPlayerShown = 1;
  // While MenuOpen is set the press is dropped, so the click that closed a menu does not open it
  // again at once.
  m::MenuOpen = 1;
  p->iOpts_MouseDown(Qt::LeftButton);
  EXPECT_EQ(p.popped, nullptr) << "a menu closed a moment ago";
  EXPECT_TRUE(p.calls.empty());
  m::MenuOpen = 0;
  p->iOpts_MouseDown(Qt::RightButton);
  EXPECT_EQ(p.popped, nullptr);
  EXPECT_FALSE(p->mnuResetConfirms->isEnabled()) << "no question was answered for good";
  // One stored "noask: " entry is enough to enable the reset; the panel notices it as the menu
  // opens, although it was stored after Init.
  zelSetRegInt("noask: Some Question", 1);
  p->iOpts_MouseDown(Qt::LeftButton);
  EXPECT_TRUE(p->mnuResetConfirms->isEnabled());
  EXPECT_EQ(p.popped, p->mnuOptions);
  EXPECT_EQ(p.poppedAt, p->iOpts->mapToGlobal(QPoint(0, 19)));
  EXPECT_EQ(p.calls, (std::vector<std::string>{"searchPreStop", "playlistPreStop"}));
  EXPECT_EQ(p->mnuOptions->defaultAction(), p->mnuProgOpts);
  QStringList captions;
  for (QAction* a : p->mnuOptions->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions.join(u'|'), QStringLiteral("Program Options...|-|Main Interface Layout...|External App "
                                                "Configuration...|-|Reset Dialog Confirmations|-|About Quintaro "
                                                "Studio|-|Cancel\tESC"));

  p.calls.clear();
  p->mnuProgOpts->trigger();
  p->mnuInterfaceOpts->trigger();
  p->mnuExternal->trigger();
  p->mnuAbout->trigger();
  p->mnuCancel1->trigger();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"options", "layout", "trigger", "about"}));

  mixertest::AnsweredBoxes boxes;
  boxes.answer({kZelIdNo, kZelIdYes});
  // No leaves the stored answers in place; the second trigger takes Yes and removes them.
  p->mnuResetConfirms->trigger();
  ASSERT_EQ(mixertest::boxes().size(), 1u);
  EXPECT_EQ(mixertest::boxes()[0].title, "Quintaro Studio: Reset Confirmations?");
  EXPECT_EQ(mixertest::boxes()[0].instruction, "Confirm Dialog Reset");
  EXPECT_GT(zelAreThereQuestions(), 0);
  p->mnuResetConfirms->trigger();
  EXPECT_EQ(zelAreThereQuestions(), 0);
}

TEST(MixerPanel, TheAnalyserMenuShowsTheStyleAndPeakHold) {
  RecordedPanel p;
  for (int style : {0, 1, 2, 3, 4, 5}) {
    for (int hold : {0, 1}) {
      m::Options.AnalyzerStyle = style;
      m::Options.AnalyzerPeakHold = hold;
      p.popped = nullptr;
      release(p->pVU, QPointF(20, 20), Qt::RightButton);
      ASSERT_EQ(p.popped, p->AnalRC);
      EXPECT_EQ(p.poppedAt, p->pVU->mapToGlobal(QPoint(20, 20)));
      // The mark is set for 0, 4 and 5 too, though those entries are hidden; peak hold can be
      // chosen only for styles 1 to 3.
      for (int i = 0; i < 6; ++i) EXPECT_EQ(p->mnuAnalStyle[i]->isChecked(), i == style);
      EXPECT_EQ(p->mnuAnalPH->isChecked(), hold == 1);
      EXPECT_EQ(p->mnuAnalPH->isEnabled(), style >= 1 && style <= 3) << style;
    }
  }
  p.popped = nullptr;
  release(p->pVU, QPointF(20, 20), Qt::LeftButton);
  EXPECT_EQ(p.popped, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p->mnuAnalStyle[i]->isVisible(), i >= 1 && i <= 3);
  EXPECT_EQ(p->AnalRC->defaultAction(), p->mnuAnalStyle[1]);
  p->mnuAnalStyle[3]->trigger();
  EXPECT_EQ(m::Options.AnalyzerStyle, 3);
  m::Options.AnalyzerPeakHold = 1;
  // The loop ended on style 5, which left the peak hold entry disabled, and a disabled action does
  // nothing when triggered. Preparing the menu again for style 3 enables and ticks it, so the
  // first trigger turns it off.
  p->prepareAnalyserMenu();
  p->mnuAnalPH->trigger();
  EXPECT_EQ(m::Options.AnalyzerPeakHold, 0);
  p->mnuAnalPH->trigger();
  EXPECT_EQ(m::Options.AnalyzerPeakHold, 1);
  EngineOptions stored{};
  ASSERT_EQ(zelLoadOptions(&stored, 0), 0);
  EXPECT_EQ(stored.AnalyzerStyle, 3);
  EXPECT_EQ(stored.AnalyzerPeakHold, 1);
}

TEST(MixerPanel, TheGainControlAndHelpButtons) {
  RecordedPanel p;
  bool disabledMeanwhile = false;
  // Looks at the button from inside the call: it is disabled while the call runs and enabled again
  // afterwards, so a second press meanwhile cannot open another dialog.
  p->outside.showAGC = [&] {
    disabledMeanwhile = !p->iPlugins->isEnabled();
    p.calls.push_back("agc");
  };
  p->iPlugins_MouseDown(Qt::LeftButton);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(p->iPlugins->isEnabled());
  p->outside.agcVisible = [] { return true; };
  p->iPlugins_MouseDown(Qt::LeftButton);
  p->iHelp_MouseDown();
  EXPECT_EQ(p.calls, (std::vector<std::string>{"agc", "help"}));
}

TEST(MixerPanel, CleanUpStopsTheMeterAndStoresTheFaders) {
  RecordedPanel p;
  // Stored before Init because the default is joint on, which would keep the two faders together
  // and hide a mix-up of their values.
  zelSetRegInt("Joint", 0);
  p->Init();
  p->SetFader(1, 259);
  // A press on the track puts the handle's centre at the pointer: 193 + 50 - 16.5.
  p->Slider_MouseDown(1, Qt::LeftButton, 3);
  p->iFaderBG_MouseMove(1, Qt::LeftButton, 50);
  EXPECT_DOUBLE_EQ(p->sliderPosition(1), 226.5);
  EXPECT_EQ(p->GetFader(2), 226) << "halves go to the even neighbour";
  // Muted before CleanUp to show that the real positions are stored, not the silence sent to the
  // engine.
  p->Btn_MouseDown(0, Qt::LeftButton);
  p->SetFader(3, 290);
  p->CleanUp();
  EXPECT_EQ(p.displaysStopped, 1);
  EXPECT_EQ(zelGetRegInt("Fader 1", 0), 259);
  EXPECT_EQ(zelGetRegInt("Fader 2", 0), 226);
  EXPECT_EQ(zelGetRegInt("Fader 3", 0), 290);
  EXPECT_EQ(zelGetRegInt("Joint", 9), 0);
  EXPECT_EQ(zelGetRegInt("Mute", 9), 1);
  EXPECT_EQ(zel::app::EqPresetFile::inDataFolder().integer("Default", "9", 99), 0) << "the live equaliser is stored";
}
