// "Automatic Gain Control - Advanced" with the two compressor stages and the slow stand-in
// plug-in loaded from the program's own folder: the stored mode on opening, a label click, Esc,
// and each stage button opening its own stage, or disabled once that stage left the chain.
#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <vector>

#include "app/mixer/frmagc.h"
#include "app/shell/programoptions.h"
#include "tests/app/mixer/paneltest.h"

using namespace paneltest;
using zel::app::frmAGC;

namespace {

std::u16string wide(const QString& s) { return s.toStdU16String(); }

// The engine started on the build's program folder, so that plug-ins load from its "plugins"
// folder beside the tests; the next test's engine is the usual one again.
class GainControl : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    const std::string data = shelltest::ensureEngine();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = config ? config : "";
    hadConfig_ = config != nullptr;
    setenv("XDG_CONFIG_HOME", configDir.path().c_str(), 1);  // the compressors keep settings there
    zel::engine().resetForTesting();
    const std::u16string prog = plat::utf8ToUtf16(ZEL_BIN_DIR), d = plat::utf8ToUtf16(data);
    ASSERT_EQ(zelInitLine(nullptr, 0, prog.c_str(), d.c_str()), 1);
    m::Options = {};
    zel::app::resetToDefaults(m::Options, 12);
  }
  void TearDown() override {
    zelUnloadAllPlugins();
    const std::string data = zel::engine().dataFolder();
    zel::engine().resetForTesting();
    const std::u16string prog = u"/nonexistent", d = plat::utf8ToUtf16(data);
    zelInitLine(nullptr, 0, prog.c_str(), d.c_str());
    if (hadConfig_) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  static int32_t load(const QString& file) {
    return zelLoadPlugin(wide(QStringLiteral(ZEL_BIN_DIR "/plugins/") + file).c_str(), 0);
  }
  static void loadStages() {
    zel::app::mdlAPI::LoadCompressorPlugins();
  }
  static EngineOptions stored() {
    EngineOptions e{};
    zelLoadOptions(&e, 0);
    return e;
  }
  static int settingsDialogs(frmAGC& f) { return static_cast<int>(f.findChildren<QDialog*>().size()); }

  zeltest::TempDir configDir;
  std::string oldConfig_;
  bool hadConfig_ = false;
};

}  // namespace

TEST_F(GainControl, TheStoredModeOnOpeningAndALabelClick) {
  loadStages();
  ASSERT_EQ(frmAGC::stageSlot(1), 0);
  ASSERT_EQ(frmAGC::stageSlot(2), 1);
  // Opening saves the options even when nothing changes.
  m::Options.AgcMode = 1;
  zel::app::saveProgramOptions(m::Options);
  m::Options.AgcMode = 0;
  {
    frmAGC f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Automatic Gain Control - Advanced"));
    EXPECT_EQ(f.size(), QSize(366, 258));
    EXPECT_TRUE(f.opUseAGC[0]->isChecked());
    EXPECT_FALSE(f.Command1->isEnabled());
    EXPECT_FALSE(f.Command2->isEnabled());
    EXPECT_EQ(stored().AgcMode, 0);
    EXPECT_EQ(frmAGC::shown(), &f);
    EXPECT_EQ(f.lAGC[1]->text(), QStringLiteral("Apply AGC to All Audio"));
    // A click on the text beside an option selects it and stores the mode at once.
    release(f.lAGC[1], QPointF(5, 5));
    EXPECT_TRUE(f.opUseAGC[1]->isChecked());
    EXPECT_EQ(m::Options.AgcMode, 1);
    EXPECT_EQ(stored().AgcMode, 1);
    EXPECT_TRUE(f.Command1->isEnabled());
    EXPECT_TRUE(f.Command2->isEnabled());
    release(f.lAGC[0], QPointF(5, 5));
    EXPECT_EQ(stored().AgcMode, 0);
    EXPECT_FALSE(f.Command1->isEnabled());
  }
  EXPECT_EQ(frmAGC::shown(), nullptr);
  // Mode 2 selects nothing that shows and leaves both stages open to settings.
  m::Options.AgcMode = 2;
  frmAGC f;
  EXPECT_FALSE(f.opUseAGC[0]->isChecked());
  EXPECT_FALSE(f.opUseAGC[1]->isChecked());
  EXPECT_TRUE(f.opUseAGC[2]->isChecked());
  EXPECT_TRUE(f.opUseAGC[2]->isHidden());
  EXPECT_TRUE(f.Command1->isEnabled());
  EXPECT_TRUE(f.Command2->isEnabled());
  EXPECT_EQ(stored().AgcMode, 2);
  // Esc closes it.
  f.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &esc);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(GainControl, EachStageButtonOpensItsOwnStageWhereverItStandsInTheChain) {
  mixertest::AnsweredBoxes boxes;
  // The slow stand-in first, so the stages stand at slots 1 and 2 until it is dropped.
  ASSERT_EQ(load(QStringLiteral("zelcli_slow.so")), 0);
  loadStages();
  ASSERT_EQ(frmAGC::stageSlot(1), 1);
  ASSERT_EQ(frmAGC::stageSlot(2), 2);
  m::Options.AgcMode = 1;
  frmAGC f;
  f.Command1->click();
  EXPECT_TRUE(mixertest::boxes().empty()) << "stage 1 has settings; slot 0 (the stand-in) has none";
  EXPECT_EQ(settingsDialogs(f), 1);
  f.Command1->click();
  EXPECT_EQ(settingsDialogs(f), 1) << "the stage's own dialog comes forward again";

  // Blocks that take 45 ms each drop the stand-in; the stages move down one slot.
  std::vector<float> block(2 * ZEL_PLUGIN_BLOCK_FRAMES, 0.0f);
  for (int i = 0; i < 60 && frmAGC::stageSlot(2) != 1; ++i) {
    zelRunPluginChain(block.data());
    shelltest::processUntil([] { return false; }, 1);
  }
  ASSERT_TRUE(shelltest::processUntil([] { return frmAGC::stageSlot(2) == 1; }));
  EXPECT_EQ(frmAGC::stageSlot(1), 0);
  f.Command2->click();
  EXPECT_EQ(settingsDialogs(f), 2);
  EXPECT_TRUE(mixertest::boxes().empty()) << mixertest::titles();

  // Stage 1 leaves the chain: its button is disabled, and stage 2 still opens its own.
  zelUnloadPlugin(0);
  EXPECT_EQ(settingsDialogs(f), 1) << "the dropped stage's dialog goes with it";
  f.Command1->click();
  EXPECT_FALSE(f.Command1->isEnabled());
  f.Command2->click();
  EXPECT_EQ(settingsDialogs(f), 1);
  EXPECT_TRUE(mixertest::boxes().empty());
  // Opened again, the missing stage's button starts disabled.
  frmAGC again;
  EXPECT_FALSE(again.Command1->isEnabled());
  EXPECT_TRUE(again.Command2->isEnabled());
}
