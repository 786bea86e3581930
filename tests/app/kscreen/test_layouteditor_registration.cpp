// The editor reached as the karaoke windows, the options dialog and the main window reach it:
// shown once by the preview's Config or the options' button, visible while shown, and closed by
// the shut-down without Cancel.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/karaoke/karaokeseams.h"
#include "app/kscreen/frmscreenarangement.h"
#include "app/kscreen/layouteditorseams.h"
#include "app/mixer/frmoptions.h"
#include "app/mixer/mixerforms.h"
#include "app/shell/mdlapi.h"
#include "app/shell/panels.h"
#include "tests/app/shell_fixture.h"

namespace {

namespace m = zel::app::mdlAPI;

TEST(LayoutEditorRegistration, ShownOnceAndUnloadedAtShutDown) {
  shelltest::ensureApp();
  shelltest::ensureEngine();
  const zel::app::KaraokeCalls savedK = zel::app::karaokeCalls();
  const zel::app::LayoutEditorCalls savedE = zel::app::layoutEditorCalls();
  const auto savedUnload = zel::app::mixerSeams().unloadAdvancedVideo;
  const zel::app::OptionsSeams savedO = zel::app::optionsSeams();
  auto& e = zel::app::layoutEditorCalls();
  std::vector<int32_t> buttons;
  e.message = [&buttons](ZelWindow, const char*, const char*, int32_t, const char*, const char*,
                         int32_t, const char*, int32_t b) {
    buttons.push_back(b);
    return 0;
  };
  e.saveLayout = [](const char*, ::KScreenLayout*) { return 0; };
  e.currentMode = [] { return 0; };
  m::KScreenLayout = {};
  zelSetRegInt("KScreen RT", 0);
  zel::app::registerLayoutEditorForms();
  auto& k = zel::app::karaokeCalls();
  ASSERT_TRUE(k.showLayoutEditor && k.layoutEditorVisible);
  EXPECT_FALSE(k.layoutEditorVisible());
  k.showLayoutEditor();
  EXPECT_TRUE(k.layoutEditorVisible());
  auto editors = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      n += w->objectName() == "frmScreenArangement" && w->isVisible();
    return n;
  };
  k.showLayoutEditor();
  ASSERT_TRUE(zel::app::optionsSeams().showScreenArangement);
  zel::app::optionsSeams().showScreenArangement(nullptr);
  EXPECT_EQ(editors(), 1);
  // A change waits for Apply: the shut-down asks Yes or No only.
  zel::app::frmScreenArangement* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<zel::app::frmScreenArangement*>(w); x && x->isVisible()) f = x;
  ASSERT_NE(f, nullptr);
  f->chkBGZoom->setChecked(true);
  m::ShuttingDown = 1;
  zel::app::formFactories().unloadLayoutEditor();
  m::ShuttingDown = 0;
  EXPECT_EQ(buttons, std::vector<int32_t>{0});
  EXPECT_FALSE(k.layoutEditorVisible());
  // The options' "Open Karaoke / Video Screen Settings" opens it again.
  QWidget owner;
  zel::app::optionsSeams().showScreenArangement(&owner);
  EXPECT_TRUE(k.layoutEditorVisible());
  EXPECT_EQ(editors(), 1);
  zel::app::formFactories().unloadLayoutEditor();
  EXPECT_FALSE(k.layoutEditorVisible());
  zel::app::optionsSeams() = savedO;
  zel::app::karaokeCalls() = savedK;
  zel::app::layoutEditorCalls() = savedE;
  zel::app::formFactories().unloadLayoutEditor = nullptr;
  zel::app::mixerSeams().unloadAdvancedVideo = savedUnload;
}

}  // namespace
