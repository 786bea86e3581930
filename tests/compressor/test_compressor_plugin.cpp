/*
 * Checks what surrounds the compressor's arithmetic: the settings file, the two plug-in libraries
 * and the settings dialog. The Store fixture points the configuration folder at a temporary one,
 * so each test begins with no stored settings. The libraries are loaded with dlopen and driven
 * through their C entry points, with plugin_init called before the others that need a running
 * stage and plugin_uninit before the library is closed. The dialog is tested on a stage made in
 * the test itself and again through a loaded library.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <dlfcn.h>

#include "compressor/settingsdialog.h"
#include "compressor/settingsfile.h"
#include "engine/zel_plugins.h"
#include "tests/support/testsupport.h"

using namespace compressor;

namespace {

// Made on the first call and kept for the whole process, as Qt allows one application object.
// QApplication holds on to argc and argv, which is why they are static.
QApplication& app() {
  static int argc = 1;
  static char name[] = "test_compressor";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// GoogleTest makes a new fixture object for each test, so each gets its own empty folder. The
// variable is set before the test body runs and so before any settings path is worked out.
class Store : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
  zeltest::TempDir config;
};

// A plug-in library as the host loads it, with its six entry points.
struct Plugin {
  explicit Plugin(int stage) {
    std::string p = std::string(ZEL_BIN_DIR) + "/plugins/compressor" + std::to_string(stage) + ".so";
    // Both libraries export the same entry point names; RTLD_LOCAL keeps the symbols of one from
    // being used to resolve those of the other. On failure h is null and the entry points stay
    // null, so a test must check h first.
    h = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return;
    info = reinterpret_cast<ZelPluginInfoFn>(::dlsym(h, "plugin_info"));
    init = reinterpret_cast<ZelPluginInitFn>(::dlsym(h, "plugin_init"));
    process = reinterpret_cast<ZelPluginProcessFn>(::dlsym(h, "plugin_process"));
    uninit = reinterpret_cast<ZelPluginUninitFn>(::dlsym(h, "plugin_uninit"));
    settings = reinterpret_cast<ZelPluginSettingsFn>(::dlsym(h, "plugin_settings"));
    about = reinterpret_cast<ZelPluginAboutFn>(::dlsym(h, "plugin_about"));
  }
  ~Plugin() {
    // Closing can unmap the library's code, so whatever the library made must be gone by then. The
    // tests call uninit before the Plugin goes out of scope.
    if (h) ::dlclose(h);
  }
  void* h;
  ZelPluginInfoFn info = nullptr;
  ZelPluginInitFn init = nullptr;
  ZelPluginProcessFn process = nullptr;
  ZelPluginUninitFn uninit = nullptr;
  ZelPluginSettingsFn settings = nullptr;
  ZelPluginAboutFn about = nullptr;
};

// Finds the dialogs by their title among the visible top-level windows, so a dialog that is closed
// but not yet destroyed is not counted.
QList<SettingsDialog*> openDialogs() {
  QList<SettingsDialog*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<QDialog*>(w); d && d->isVisible() &&
                                             d->windowTitle() == "Compressor/Limiter Settings")
      out.push_back(static_cast<SettingsDialog*>(d));
  return out;
}

}  // namespace

TEST_F(Store, FirstRunTakesTheDefaultsAndStoresAllEight) {
  for (const CompressorBuild* b : {&kCompressor1, &kCompressor2}) {
    std::string path = settingsPath(*b);
    EXPECT_EQ(path, config.path() + "/Talvero Vevuvedeza Inc/ZEL9/" + b->storeName + ".ini");
    EXPECT_EQ(loadSettings(*b, path), b->defaults);
    ASSERT_TRUE(writeSettings(path, loadSettings(*b, path)));
    // loadSettings fills gaps with defaults and would hide a value that was not written. The
    // stored values are therefore read with readSettings, and below as plain text.
    auto back = readSettings(path);
    for (int i = 0; i < kSettingCount; ++i) EXPECT_EQ(back[static_cast<size_t>(i)], b->defaults[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(zeltest::readFile(settingsPath(kCompressor2)),
            "[Default]\nThreshold=-2\nAttack=5\nRelease=8\nGain=0\nEnhance=5\nSoft Knee=1\n"
            "SC Filter=1\nJoint LR=1\n");
}

TEST_F(Store, AValueThatIsNotAWholeNumberTakesItsDefaultAlone) {
  std::string path = settingsPath(kCompressor2);
  ASSERT_TRUE(writeSettings(path, kCompressor2.defaults));
  // The lines try one rule each: an attack in another section is not taken, "12x" and an empty
  // value are not numbers, "gain = 3 " matches despite its case and blanks, and Release2 is not
  // mistaken for Release. 99999999999 is above the 32-bit limit of 2147483647.
  zeltest::writeFile(path,
                     "; kept\n[Other]\nAttack=77\n[Default]\nThreshold=-7\nAttack=12x\nRelease=\n"
                     "gain = 3 \nEnhance=99999999999\nSoft Knee=0\nJoint LR=1\nRelease2=4\n");
  auto s = loadSettings(kCompressor2, path);
  EXPECT_EQ(s[kThreshold], -7);
  EXPECT_EQ(s[kAttack], 5);     // default
  EXPECT_EQ(s[kRelease], 8);    // default
  EXPECT_EQ(s[kGain], 3);
  EXPECT_EQ(s[kEnhance], 5);    // not a 32-bit number: default
  EXPECT_EQ(s[kSoftKnee], 0);
  EXPECT_EQ(s[kScFilter], 1);   // missing: default
  // Rewriting keeps the other section.
  ASSERT_TRUE(writeSettings(path, s));
  std::string text = zeltest::readFile(path);
  EXPECT_NE(text.find("[Other]\nAttack=77\n"), std::string::npos) << text;
  // What was written must read back as the same eight values, including those that came from the
  // defaults.
  EXPECT_EQ(loadSettings(kCompressor2, path), s);
  // Out of range on disk: held to the range.
  zeltest::writeFile(path, "[Default]\nAttack=0\nRelease=0\n");
  EXPECT_EQ(loadSettings(kCompressor2, path)[kAttack], 1);
  EXPECT_EQ(loadSettings(kCompressor2, path)[kRelease], 5);
}

TEST_F(Store, PluginEntryPointsOfBothBuilds) {
  struct Expect {
    int stage;
    const char* name;
    std::array<int32_t, kSettingCount> defaults;
  };
  for (const Expect& e : {Expect{1, "Compressor/Limiter Plugin 1.0a", kCompressor1.defaults},
                          Expect{2, "Compressor/Limiter Plugin 1.1a", kCompressor2.defaults}}) {
    // Loaded anew on each round and closed at the end of it, so the two stages are never loaded
    // together here.
    Plugin p(e.stage);
    ASSERT_TRUE(p.h) << ::dlerror();
    // The entry points are looked up by name, so a missing one shows up as null here and not as a
    // crash in the calls below.
    ASSERT_TRUE(p.info && p.init && p.process && p.uninit && p.settings && p.about);
    char name[ZEL_PLUGIN_NAME_BYTES];
    EXPECT_EQ(p.info(name), 1);
    EXPECT_STREQ(name, e.name);
    EXPECT_EQ(p.init(ZEL_PLUGIN_BLOCK_FRAMES, p.h, 0), 1);
    const CompressorBuild& b = e.stage == 1 ? kCompressor1 : kCompressor2;
    EXPECT_EQ(loadSettings(b, settingsPath(b)), e.defaults);  // stored by the first init
    // The block is processed as the stage's own code does it, frame by frame.
    std::vector<float> block(2 * ZEL_PLUGIN_BLOCK_FRAMES), ref;
    // The peaks of 0.9 are above the default threshold of both builds, 0.1575 and 0.7937, so the
    // block is really compressed.
    for (size_t i = 0; i < block.size(); ++i) block[i] = 0.9f * std::sin(static_cast<float>(i) * 0.01f);
    ref = block;
    p.process(block.data());
    // A fresh stage with the build's defaults starts in the same state as the plug-in just
    // initialised, so the two results can be compared for exact equality.
    Compressor c(b);
    c.processBlock(ref.data(), ZEL_PLUGIN_BLOCK_FRAMES);
    EXPECT_EQ(block, ref);
    p.uninit();
  }
}

TEST_F(Store, SettingsDialogShowsTheStageAndStoresChanges) {
  app();
  Compressor stage(kCompressor1);
  int saves = 0;
  auto* d = new SettingsDialog(stage, [&] { ++saves; }, nullptr);
  d->show();
  EXPECT_EQ(d->windowTitle(), "Compressor/Limiter Settings");
  // The controls are named by number: the sliders from 1000 to 1004, the check boxes from 1005 to
  // 1007, and the value labels from 1008 to 1012. A slider's label is its own number plus 8, so
  // 1000 goes with 1008.
  auto* threshold = d->findChild<QSlider*>("1000");
  auto* attack = d->findChild<QSlider*>("1001");
  ASSERT_TRUE(threshold && attack && d->findChild<QSlider*>("1004"));
  EXPECT_EQ(threshold->minimum(), -40);
  EXPECT_EQ(threshold->maximum(), 20);
  EXPECT_EQ(attack->maximum(), 200);
  EXPECT_EQ(d->findChild<QSlider*>("1002")->maximum(), 500);
  EXPECT_EQ(threshold->value(), -16);
  const char* labels[5] = {"-16 db", "100 ms", "5000 ms", "12 db", "2.0"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(d->findChild<QLabel*>(QString::number(1008 + i))->text(), labels[i]);
  auto* knee = d->findChild<QCheckBox*>("1005");
  auto* sc = d->findChild<QCheckBox*>("1006");
  ASSERT_TRUE(knee && sc && d->findChild<QCheckBox*>("1007"));
  EXPECT_TRUE(knee->isChecked());
  EXPECT_FALSE(sc->isChecked());
  EXPECT_EQ(sc->text(), "Sidechain Filter");
  // Filling the controls from the stage when the dialog opens must not count as a change by the
  // user.
  EXPECT_EQ(saves, 0);

  threshold->setValue(-3);  // as a key press moves it: in effect and stored
  EXPECT_EQ(stage.setting(kThreshold), -3);
  EXPECT_EQ(d->findChild<QLabel*>("1008")->text(), "-3 db");
  EXPECT_FLOAT_EQ(stage.coefficients().threshold,
                  deriveCoefficients(kCompressor1, stage.settings()).threshold);
  EXPECT_EQ(saves, 1);
  // During a drag every step is in effect, the store is written when the slider is let go.
  attack->setSliderDown(true);
  attack->setValue(50);
  attack->setValue(60);
  EXPECT_EQ(stage.setting(kAttack), 60);
  EXPECT_EQ(saves, 1);
  attack->setSliderDown(false);
  EXPECT_EQ(saves, 2);
  sc->click();
  EXPECT_EQ(stage.setting(kScFilter), 1);
  EXPECT_EQ(saves, 3);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(d, &esc);  // no Cancel: Escape leaves the dialog open
  EXPECT_TRUE(d->isVisible());
  // The dialog is not touched after this click; the stage belongs to the test and can still be
  // asked for its settings.
  d->findChild<QPushButton*>("1")->click();  // OK closes; the settings stay
  QApplication::processEvents();
  EXPECT_TRUE(openDialogs().isEmpty());
  EXPECT_EQ(stage.setting(kScFilter), 1);
}

TEST_F(Store, OneDialogPerStageAndUninitClosesIt) {
  app();
  Plugin p(2);
  ASSERT_TRUE(p.h);
  p.init(ZEL_PLUGIN_BLOCK_FRAMES, p.h, 0);
  // Declared after the plug-in and so destroyed before it, which means the library is still loaded
  // while the owner goes.
  QWidget owner;
  EXPECT_EQ(p.settings(&owner), 1);
  EXPECT_EQ(p.settings(&owner), 1);  // raises the one that is open
  auto dialogs = owner.findChildren<QDialog*>();
  // Asserted and not just expected, because the next lines take the first entry of the list.
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0]->isVisible());
  // Label 1009 belongs to the attack, and the text is the default of this build, since the store
  // was empty when the plug-in started.
  EXPECT_EQ(dialogs[0]->findChild<QLabel*>("1009")->text(), "0.5 ms");
  p.uninit();  // the host's unload: no dialog may outlive the library's code
  // An empty child list means the dialog was destroyed; one that was only hidden would still be
  // found.
  EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty());
}
