// The master equaliser: the band under the pointer, the values sent, press and drag, wheel and
// double click, and the presets in eq.ini: the menu, load, save with its name rules and the
// overwrite question, delete, reset, the slope, and a file of an earlier version.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/mixer/eqpresets.h"
#include "app/widgets/markedclick.h"
#include "tests/app/mixer/paneltest.h"

using namespace paneltest;
using zel::app::ctlMain;
using zel::app::EqPresetFile;

namespace {

std::string eqFile() { return EqPresetFile::inDataFolder().path(); }

int32_t stored(const std::string& section, int band) {
  return EqPresetFile::inDataFolder().integer(section, std::to_string(band), 99);
}

QAction* entry(QMenu* menu, const QString& name) {
  for (QAction* a : menu->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

QStringList captions(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (a->isVisible()) out << a->text();
  return out;
}

// x of the middle of a band's column, relative to the panel.
double bandX(int band) { return 6 + 17 * band + 7; }

}  // namespace

TEST(MasterEq, TheBandUnderThePointerAndTheValuesSent) {
  const struct {
    double x;
    int band;
  } cases[] = {{20, 0}, {21, 1}, {22, 1}, {37, 1}, {38, 2}, {176, 9}, {4, 0}, {190, 9}, {-30, 0}};
  for (const auto& c : cases) EXPECT_EQ(ctlMain::bandOfX(c.x), c.band) << c.x;

  RecordedPanel p;
  // A press puts the handle's centre on the pointer: y 54.5 gives position 50, a third of a dB.
  p->iEQBG_MouseDown(Qt::LeftButton, QPointF(bandX(2), 54.5));
  ASSERT_EQ(p.bands.size(), 1u);
  EXPECT_EQ(p.bands[0].first, 2);
  EXPECT_NEAR(p.bands[0].second, 1.0 / 3.0, 1e-6);
  p->iEQBG_MouseUp(Qt::LeftButton, QPointF(bandX(2), 54.5), QPoint());
  p->SetEQ(7, 36);
  EXPECT_EQ(p.bands.back(), (std::pair<int32_t, float>(7, 12.0f)));
  EXPECT_EQ(p->capEQ[7]->y(), 15);
  p->SetEQ(6, -50);
  EXPECT_EQ(p.bands.back(), (std::pair<int32_t, float>(6, -12.0f)));
  EXPECT_EQ(p->GetEQ(6), -36);
  EXPECT_EQ(stored("Default", 6), -36) << "SetEQ writes the live section";
  const size_t sent = p.bands.size();
  p->SetEQ(10, 5);
  p->SetEQ(-1, 5);
  EXPECT_EQ(p.bands.size(), sent);
  EXPECT_EQ(p->GetEQ(10), 0);
  EXPECT_EQ(p->GetEQ(-1), 0);
}

TEST(MasterEq, APressOnTheAreaHandsTheDragToTheHandle) {
  RecordedPanel p;
  QWidget* area = p->iEQBG;
  // Band 4 at panel y 60: the handle's top goes to 55.5 and the press goes on as the handle's.
  press(area, QPointF(bandX(4), 60) - QPointF(area->pos()));
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 55.5);
  EXPECT_EQ(p->eqTag(4), QStringLiteral("1"));
  EXPECT_EQ(p->dragAnchor(), 4) << "4.5 inside the handle, to the even neighbour";
  EXPECT_FLOAT_EQ(p.bands.back().second, -1.5f);
  moveHeld(area, QPointF(bandX(4), 40) - QPointF(area->pos()));
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 36);
  EXPECT_FLOAT_EQ(p.bands.back().second, 5.0f);
  moveHeld(area, QPointF(bandX(9), 0) - QPointF(area->pos()));
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 15) << "the drag stays with band 4 and stops at the top";
  EXPECT_EQ(p->capEQ[4]->y(), 15);
  release(area, QPointF(bandX(9), 0) - QPointF(area->pos()));
  EXPECT_TRUE(p->eqTag(4).isEmpty());
  EXPECT_EQ(p->dragAnchor(), 0);
  const size_t sent = p.bands.size();
  moveHeld(area, QPointF(bandX(4), 80) - QPointF(area->pos()));
  EXPECT_EQ(p.bands.size(), sent);
  // Drags reach the live section only at CleanUp.
  EXPECT_EQ(stored("Default", 4), 99);

  // A drag on the handle itself.
  QWidget* h = p->capEQ[1];
  press(h, QPointF(7, 4));
  moveHeld(h, QPointF(7, 4 + 30));
  EXPECT_DOUBLE_EQ(p->eqPosition(1), 81);
  moveHeld(h, QPointF(7, 4 + 30));
  EXPECT_DOUBLE_EQ(p->eqPosition(1), 87);
  release(h, QPointF(7, 4));
  EXPECT_EQ(p->GetEQ(1), -36);
}

TEST(MasterEq, WheelStepsAndADoubleClick) {
  RecordedPanel p;
  QWidget* area = p->iEQBG;
  const QPoint overBand4 = QPoint(int(bandX(4)), 70) - area->pos();
  for (int i = 0; i < 3; ++i)
    widgets::sendMarkedClick(area, overBand4, widgets::MarkedClickEvent::kWheelForward);
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 48);
  EXPECT_EQ(p.bands.back(), (std::pair<int32_t, float>(4, 1.0f)));
  EXPECT_TRUE(p.panelHasKeys());
  widgets::sendMarkedClick(area, overBand4, widgets::MarkedClickEvent::kWheelBack);
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 49);
  // Over a handle the wheel moves its band too; a real double click sets it flat.
  widgets::sendMarkedClick(p->capEQ[4], QPoint(7, 4), widgets::MarkedClickEvent::kWheelForward);
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 48);
  doubleClick(p->capEQ[4], QPointF(7, 4));
  EXPECT_DOUBLE_EQ(p->eqPosition(4), 51);
  EXPECT_EQ(p.bands.back(), (std::pair<int32_t, float>(4, 0.0f)));
  // At the top a step up stays; outside x 4 to 174 nothing happens.
  p->SetEQ(9, 36);
  const size_t sent = p.bands.size();
  p->EQ_DblClick(QPointF(175, 50), widgets::MarkedClickEvent::kWheelBack);
  EXPECT_EQ(p.bands.size(), sent);
  p->EQ_DblClick(QPointF(170, 50), widgets::MarkedClickEvent::kWheelForward);
  EXPECT_DOUBLE_EQ(p->eqPosition(9), 15);
  EXPECT_EQ(p.bands.size(), sent + 1);
}

// A preset's name is the user's: its "&" shows in the menus and takes no access key, and the
// entry still loads and deletes that preset.
TEST(MasterEq, APresetNamedWithAnAmpersandShowsItInTheMenus) {
  RecordedPanel p;
  zeltest::writeFile(eqFile(), "[Default]\r\n0=0\r\n[Rock & Roll]\r\n0=6\r\n");
  p->ShowEQMenu(QPoint(5, 6));
  for (QMenu* menu : {p->mnuLoadSavedMenu, p->mnuDelSavedMenu}) {
    ASSERT_EQ(captions(menu), QStringList{QStringLiteral("Rock && Roll")});
    const QAction* a = menu->actions().value(menu->actions().size() - 1);
    EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << "no access key";
  }
  entry(p->mnuLoadSavedMenu, QStringLiteral("mnuSaved_1"))->trigger();
  EXPECT_EQ(p->GetEQ(0), 6);
}

TEST(MasterEq, TheMenuOffersEveryPresetButTheLiveOne) {
  RecordedPanel p;
  p->ShowEQMenu(QPoint(5, 6));
  EXPECT_EQ(p.popped, p->mnuEQ);
  EXPECT_EQ(p.poppedAt, QPoint(5, 6));
  EXPECT_FALSE(p->mnuLoadSaved->isEnabled()) << "no presets file";
  EXPECT_FALSE(p->mnuDelSaved->isEnabled());
  EXPECT_TRUE(captions(p->mnuLoadSavedMenu).isEmpty());
  EXPECT_TRUE(p->mnuDB1->isChecked()) << "24 dB per octave by default";
  EXPECT_FALSE(p->mnuDB0->isChecked());
  QStringList all;
  for (QAction* a : p->mnuEQ->actions()) all << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(all.join(u'|'), QStringLiteral("&Save Current EQ Settings...|&Load Saved EQ Settings|&Delete Saved EQ "
                                           "Settings|-|Reset EQ to Flat|-|12db / Octave|24db / Octave"));

  // An earlier version's file: CR LF, names in other letter case, and more presets than its
  // menu ever offered.
  std::string text = "[default]\r\n0=-6\r\n[PARTY]\r\n0=3\r\n4 = 18 \r\n";
  for (int i = 0; i < 120; ++i) text += "[Preset number " + std::to_string(i) + "]\r\n0=1\r\n";
  zeltest::writeFile(eqFile(), text);
  p->ShowEQMenu(QPoint(5, 6));
  const QStringList offered = captions(p->mnuLoadSavedMenu);
  ASSERT_EQ(offered.size(), 121);
  EXPECT_EQ(offered[0], QStringLiteral("PARTY"));
  EXPECT_EQ(captions(p->mnuDelSavedMenu), offered);
  EXPECT_TRUE(p->mnuLoadSaved->isEnabled());
  EXPECT_FALSE(p->mnuSaved0->isVisible());
  EXPECT_FALSE(p->mnuDelete0->isVisible());
  // Opened again: the entries of the last opening are gone.
  p->ShowEQMenu(QPoint(5, 6));
  EXPECT_EQ(captions(p->mnuLoadSavedMenu).size(), 121);

  entry(p->mnuLoadSavedMenu, QStringLiteral("mnuSaved_1"))->trigger();
  EXPECT_EQ(p->GetEQ(0), 3);
  EXPECT_EQ(p->GetEQ(4), 18);
  EXPECT_EQ(p->GetEQ(5), 0);
  EXPECT_EQ(stored("Default", 4), 18);
  EXPECT_EQ(stored("default", 0), 3) << "the live section is the file's own [default]";
  EXPECT_EQ(p.bands.size(), 10u);
  EXPECT_EQ(p.bands[4], (std::pair<int32_t, float>(4, 6.0f)));

  // The slope.
  p->mnuDB0->trigger();
  EXPECT_EQ(m::Options.EqDbRange, 0);
  p->ShowEQMenu(QPoint());
  EXPECT_TRUE(p->mnuDB0->isChecked());
  EXPECT_FALSE(p->mnuDB1->isChecked());

  // A right release on the area or on a handle opens the menu.
  p.popped = nullptr;
  release(p->iEQBG, QPointF(30, 30), Qt::RightButton);
  EXPECT_EQ(p.popped, p->mnuEQ);
  p.popped = nullptr;
  release(p->capEQ[2], QPointF(3, 3), Qt::RightButton);
  EXPECT_EQ(p.popped, p->mnuEQ);
}

TEST(MasterEq, LoadingClampsAndALiveSectionOutOfRangeComesBackClamped) {
  RecordedPanel p;
  zeltest::writeFile(eqFile(), "[Default]\n0=-5\n3=50\n5=junk\n6=-40\n7=12.9\n");
  p->Init();
  EXPECT_EQ(p->GetEQ(0), -5);
  EXPECT_EQ(p->GetEQ(3), 36);
  EXPECT_EQ(p->GetEQ(5), 0);
  EXPECT_EQ(p->GetEQ(6), -36);
  EXPECT_EQ(p->GetEQ(7), 12);
  EXPECT_EQ(stored("Default", 3), 36);
  EXPECT_EQ(stored("Default", 6), -36);
  EXPECT_EQ(stored("Default", 9), 0);
  // A preset that is not there loads flat.
  p->LoadEQPreset("Nowhere");
  for (int b = 0; b < 10; ++b) EXPECT_EQ(p->GetEQ(b), 0);
}

TEST(MasterEq, SavingChecksTheNameAndAsksBeforeOverwriting) {
  RecordedPanel p;
  mixertest::AnsweredBoxes boxes;
  p->SetEQ(4, 18);
  p->SetEQ(0, -3);
  // "Default" in any case is the live section; brackets and control characters would break the
  // file; blanks alone end the save.
  p.typed = {QStringLiteral("Default"), QStringLiteral(" dEfAuLt "), QStringLiteral("a]b"), QStringLiteral("x\ty"),
             QStringLiteral("   ")};
  p->mnuSavePreset_Click();
  ASSERT_EQ(p.prompts.size(), 5u);
  EXPECT_EQ(p.prompts[0].prompt, QStringLiteral("Preset Name:"));
  EXPECT_EQ(p.prompts[0].text, QStringLiteral("My Saved EQ"));
  EXPECT_EQ(p.prompts[0].title, QStringLiteral("Save EQ Settings"));
  EXPECT_EQ(p.prompts[1].text, QStringLiteral("Default")) << "the prompt comes back with what was typed";
  EXPECT_EQ(p.prompts[3].text, QStringLiteral("a]b"));
  ASSERT_EQ(mixertest::boxes().size(), 4u);
  EXPECT_EQ(mixertest::boxes()[0].title, "Quintaro Studio: Reserved Name");
  EXPECT_EQ(mixertest::boxes()[0].instruction, "Error");
  EXPECT_EQ(mixertest::boxes()[0].text,
            "The name \"Default\" is reserved to store the current settings. Please choose a different name.");
  EXPECT_EQ(mixertest::boxes()[1].title, "Quintaro Studio: Reserved Name");
  EXPECT_EQ(mixertest::boxes()[2].title, "Quintaro Studio: Invalid Name");
  EXPECT_EQ(mixertest::boxes()[2].text, "Please choose a name without [ or ] or control characters.");
  EXPECT_EQ(mixertest::boxes()[3].title, "Quintaro Studio: Invalid Name");
  EXPECT_EQ(EqPresetFile::inDataFolder().sectionNames(), std::vector<std::string>{"Default"});

  // A good name, trimmed.
  p.prompts.clear();
  p.typed = {QStringLiteral("  Party ")};
  p->mnuSavePreset_Click();
  EXPECT_EQ(stored("Party", 4), 18);
  EXPECT_EQ(stored("Party", 0), -3);
  EXPECT_EQ(stored("Party", 9), 0);
  EXPECT_EQ(EqPresetFile::inDataFolder().sectionNames(), (std::vector<std::string>{"Default", "Party"}));

  // The same preset in other letter case exists: No asks for a name again, Yes rewrites it.
  mixertest::boxes().clear();
  p->SetEQ(4, -9);
  boxes.answer({kZelIdNo});
  p.prompts.clear();
  p.typed = {QStringLiteral("PARTY"), QString()};
  p->mnuSavePreset_Click();
  ASSERT_EQ(mixertest::boxes().size(), 1u);
  EXPECT_EQ(mixertest::boxes()[0].title, "Quintaro Studio: Confirm Overwrite");
  EXPECT_EQ(mixertest::boxes()[0].text, "Overwrite existing preset?");
  EXPECT_TRUE(mixertest::boxes()[0].question);
  ASSERT_EQ(p.prompts.size(), 2u);
  EXPECT_EQ(p.prompts[1].text, QStringLiteral("PARTY"));
  EXPECT_EQ(stored("Party", 4), 18) << "No keeps the preset";
  boxes.answer({kZelIdYes});
  p.typed = {QStringLiteral("party")};
  p->mnuSavePreset_Click();
  EXPECT_EQ(stored("Party", 4), -9);
  EXPECT_EQ(stored("Default", 4), -9);
  EXPECT_EQ(EqPresetFile::inDataFolder().sectionNames().size(), 2u);
  EXPECT_EQ(zeltest::readFile(eqFile()).find("[party]"), std::string::npos) << "the stored name is kept";

  // A cancelled prompt writes nothing.
  p.typed = {};
  p->mnuSavePreset_Click();
  EXPECT_EQ(EqPresetFile::inDataFolder().sectionNames().size(), 2u);
}

TEST(MasterEq, DeletingTheLoadedPresetKeepsTheEqualiserAndResetWritesFlat) {
  RecordedPanel p;
  mixertest::AnsweredBoxes boxes;
  zeltest::writeFile(eqFile(), "[Default]\n0=0\n[Warm]\n0=6\n1=6\n[Bright]\n9=9\n");
  p->ShowEQMenu(QPoint());
  entry(p->mnuLoadSavedMenu, QStringLiteral("mnuSaved_1"))->trigger();
  EXPECT_EQ(p->GetEQ(1), 6);
  p->ShowEQMenu(QPoint());
  QAction* del = entry(p->mnuDelSavedMenu, QStringLiteral("mnuDelete_1"));
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->text(), QStringLiteral("Warm"));
  boxes.answer({kZelIdNo, kZelIdYes});
  del->trigger();
  EXPECT_EQ(stored("Warm", 0), 6) << "No keeps it";
  del->trigger();
  ASSERT_EQ(mixertest::boxes().size(), 2u);
  EXPECT_EQ(mixertest::boxes()[1].title, "Quintaro Studio: Confirm Delete");
  EXPECT_EQ(mixertest::boxes()[1].text, "Delete Equalizer Preset \"Warm\"?");
  EXPECT_EQ(EqPresetFile::inDataFolder().sectionNames(), (std::vector<std::string>{"Default", "Bright"}));
  EXPECT_EQ(p->GetEQ(1), 6);
  EXPECT_EQ(stored("Default", 1), 6);

  p.bands.clear();
  p->mnuEQFlat->trigger();
  ASSERT_EQ(p.bands.size(), 10u);
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(p.bands[static_cast<size_t>(b)], (std::pair<int32_t, float>(b, 0.0f)));
    EXPECT_EQ(EqPresetFile::inDataFolder().text("Default", std::to_string(b)), "0");
    EXPECT_EQ(p->capEQ[b]->y(), 51);
  }
  EXPECT_EQ(stored("Bright", 9), 9);
}

TEST(EqPresetFile, WritesWholeFilesAndReadsTheNumbersAsTheProfileFunctionsDo) {
  shelltest::ensureApp();
  zeltest::TempDir dir;
  EqPresetFile f(dir.file("eq.ini"));
  EXPECT_TRUE(f.sectionNames().empty());
  EXPECT_EQ(f.integer("Default", "0", 7), 7);
  ASSERT_TRUE(f.write("Live Set", {{"0", "-12"}, {"1", " +4x"}, {"2", "  "}}));
  EXPECT_EQ(f.integer("live set", "0", 0), -12);
  EXPECT_EQ(f.integer("Live Set", "1", 0), 4);
  EXPECT_EQ(f.integer("Live Set", "2", 5), 0);
  EXPECT_FALSE(f.write("Bad]Name", {{"0", "1"}}));
  EXPECT_TRUE(f.removeSection("Missing"));
  EXPECT_TRUE(f.removeSection("LIVE SET"));
  EXPECT_TRUE(f.sectionNames().empty());
  // An unwritable folder: the old file stays as it was.
  ASSERT_TRUE(f.write("A", {{"0", "1"}}));
  EqPresetFile nowhere(dir.file("missing/eq.ini"));
  EXPECT_FALSE(nowhere.write("A", {{"0", "1"}}));
  EXPECT_FALSE(nowhere.lastError().isEmpty());
  // A file that is there but cannot be read is never replaced by what little we would write.
  const std::string big = dir.file("big.ini");
  const std::string content = "[Keep]\n0=1\n" + std::string(5 * 1024 * 1024, ';');
  zeltest::writeFile(big, content);
  EqPresetFile tooLarge(big);
  EXPECT_FALSE(tooLarge.write("Default", {{"0", "0"}}));
  EXPECT_FALSE(tooLarge.removeSection("Keep"));
  EXPECT_TRUE(zeltest::readFile(big) == content);
  // A name an earlier version wrote in its own code page is shown as text.
  EXPECT_EQ(EqPresetFile::displayName("Caf\xE9"), QStringLiteral("Caf\u00E9"));
  EXPECT_EQ(EqPresetFile::displayName("Caf\xC3\xA9"), QStringLiteral("Caf\u00E9"));

  using zel::app::checkPresetName;
  using zel::app::PresetNameCheck;
  EXPECT_EQ(checkPresetName(QString()), PresetNameCheck::kEmpty);
  EXPECT_EQ(checkPresetName(QStringLiteral("DEFAULT")), PresetNameCheck::kReserved);
  EXPECT_EQ(checkPresetName(QStringLiteral("Defaults")), PresetNameCheck::kOk);
  EXPECT_EQ(checkPresetName(QStringLiteral("[x")), PresetNameCheck::kInvalid);
  EXPECT_EQ(checkPresetName(QStringLiteral("a\nb")), PresetNameCheck::kInvalid);
  EXPECT_EQ(checkPresetName(QStringLiteral("Rock & Roll = 2; 100%")), PresetNameCheck::kOk);
}
