// The separate search window: where it comes up, its least size, and what its close does.
#include <gtest/gtest.h>

#include <QWindow>

#include "app/shell/frmnewsearch.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using zel::app::frmNewSearch;

namespace {

const char* const kKeys[] = {"Search Window Left", "Search Window Top", "Search Window Width",
                             "Search Window Height", "Search Window State"};

struct AppFirst {
  AppFirst() {
    shelltest::ensureApp();
    shelltest::ensureEngine();
  }
};

class SeparateSearchTest : public ::testing::Test, private AppFirst {
 protected:
  void SetUp() override {
    zel::app::formFactories() = {};
    clearGeometry();
    m::ShuttingDown = 0;
    maintest::defaultOptions();
    owner.move(200, 100);
    // A desktop the stored places fit on (the offscreen screen is smaller than the windows).
    m::SetMonitorSource([] { return std::vector<m::MonitorEntry>{{nullptr, 0, 0, 2560, 1440, 1}}; });
  }
  void TearDown() override {
    m::SetMonitorSource(nullptr);
    m::ShuttingDown = 0;
    clearGeometry();
    zel::app::formFactories() = {};
  }
  static void clearGeometry() {
    for (const char* k : kKeys) zelDelReg(u"Settings", QString::fromUtf8(k).toStdU16String().c_str());
  }
  static void store(const char* key, const char* value) {
    m::SaveSetting(QStringLiteral("Settings"), QString::fromUtf8(key), QString::fromUtf8(value));
  }
  static QString stored(const char* key) {
    return m::GetSetting(QStringLiteral("Settings"), QString::fromUtf8(key), QStringLiteral("<none>"));
  }
  // A window as the main window's load makes it; the on-screen tick is left out (the offscreen
  // screen is smaller than the window).
  std::unique_ptr<frmNewSearch> make() {
    auto w = std::make_unique<frmNewSearch>(&owner);
    w->tmrOnScreen.stop();
    w->saveOptions = [this](const zel::app::ProgramOptions& o) {
      savedShown.push_back(o.SearchPanelShown);
      return 0;
    };
    return w;
  }

  QWidget owner;
  std::vector<int32_t> savedShown;
};

}  // namespace

TEST_F(SeparateSearchTest, FirstRunPlacementAndWindowKind) {
  auto w = make();
  EXPECT_EQ(w->objectName(), QStringLiteral("frmNewSearch"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Search & Requests"));
  EXPECT_FALSE(w->isVisible());
  // The main window's left, 412 below its top, 950 x 332 (the height does not grow with the top).
  EXPECT_EQ(w->pos(), QPoint(200, 512));
  EXPECT_EQ(w->size(), QSize(950, 332));
  // Owned by the main window, no taskbar entry, no minimise or maximise button.
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), &owner);
  EXPECT_EQ(w->windowType(), Qt::Tool);
  EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

  // The empty list panel slot fills the client area.
  w->show();
  ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible(); }));
  EXPECT_EQ(w->searchPanel(), nullptr);
  ASSERT_NE(w->ctlSearch1, nullptr);
  EXPECT_EQ(w->ctlSearch1->objectName(), QStringLiteral("ctlSearch1"));
  EXPECT_EQ(w->ctlSearch1->geometry(), w->rect());
  EXPECT_EQ(w->minimumSize(), QSize(750, 332));
  w->resize(900, 500);
  EXPECT_EQ(w->ctlSearch1->geometry(), QRect(0, 0, 900, 500));
}

TEST_F(SeparateSearchTest, TheRegisteredListPanelFillsTheWindow) {
  maintest::FakePanel* panel = nullptr;
  zel::app::formFactories().listPanel = [&](QWidget* parent) { return panel = new maintest::FakePanel(parent); };
  auto w = make();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(w->searchPanel(), panel);
  EXPECT_EQ(w->ctlSearch1, panel);
  w->show();
  ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible(); }));
  EXPECT_EQ(panel->geometry(), w->rect());
}

TEST_F(SeparateSearchTest, StoredPlaceIsKeptAndSmallSizesGrow) {
  struct Case {
    const char *left, *top, *width, *height;
    QRect expected;
  } cases[] = {
      {"1500", "7500", "14250", "4980", QRect(100, 500, 950, 332)},
      {"1500", "7500", "3000", "1500", QRect(100, 500, 750, 332)},   // 200 x 100 grows
      {"-300", "0", "18000", "6000", QRect(0, 0, 1200, 400)},  // onto the monitor
      // Larger than the monitors, or far off them: kept within them.
      {"1500", "7500", "2147483647", "2147483647", QRect(0, 0, 2560, 1440)},
      {"-2147483648", "2147483647", "14250", "4980", QRect(0, 1108, 950, 332)},
      {"junk", "", "x", "", QRect(0, 512, 750, 332)},  // not numbers are 0; empty ones are not stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    store("Search Window Left", c.left);
    store("Search Window Top", c.top);
    store("Search Window Width", c.width);
    store("Search Window Height", c.height);
    auto w = make();
    EXPECT_EQ(QRect(w->pos(), w->size()), c.expected);
  }
}

TEST_F(SeparateSearchTest, CloseHidesAndSwitchesThePanelOff) {
  auto w = make();
  w->show();
  ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible(); }));
  w->move(100, 500);
  ASSERT_TRUE(shelltest::processUntil([&] { return w->pos() == QPoint(100, 500); }));

  EXPECT_FALSE(w->close());  // the close is cancelled: the window stays loaded, hidden
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(m::Options.SearchPanelShown, 0);
  EXPECT_EQ(savedShown, std::vector<int32_t>{0});
  EXPECT_EQ(stored("Search Window Left"), QStringLiteral("1500"));
  EXPECT_EQ(stored("Search Window Top"), QStringLiteral("7500"));
  EXPECT_EQ(stored("Search Window Width"), QStringLiteral("14250"));
  EXPECT_EQ(stored("Search Window Height"), QStringLiteral("4980"));
  EXPECT_EQ(stored("Search Window State"), QStringLiteral("0"));

  // Shown again (the panel switched on), it is where it was.
  w->show();
  ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible(); }));
  EXPECT_EQ(w->pos(), QPoint(100, 500));

  // During the shut-down the close goes ahead, and options are not touched.
  m::ShuttingDown = 1;
  m::Options.SearchPanelShown = 1;
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(m::Options.SearchPanelShown, 1);
  EXPECT_EQ(savedShown.size(), 1u);

  // A hidden window saves nothing.
  store("Search Window Left", "42");
  w->SavePos();
  EXPECT_EQ(stored("Search Window Left"), QStringLiteral("42"));
}

TEST_F(SeparateSearchTest, AWindowClosedMaximisedReopensMaximisedWithItsNormalPlace) {
  {
    auto w = make();
    w->show();
    ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible(); }));
    w->move(100, 50);
    w->resize(760, 400);
    ASSERT_TRUE(shelltest::processUntil([&] { return w->pos() == QPoint(100, 50); }));
    const QRect normal = w->geometry();
    w->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(shelltest::processUntil([&] { return w->isMaximized() && w->geometry() != normal; }));
    w->close();
    EXPECT_TRUE(w->isMaximized());  // never taken out of the maximised state to be read
    EXPECT_EQ(stored("Search Window State"), QStringLiteral("2"));
    EXPECT_EQ(stored("Search Window Left"), QStringLiteral("1500"));
    EXPECT_EQ(stored("Search Window Top"), QStringLiteral("750"));
    EXPECT_EQ(stored("Search Window Width"), QStringLiteral("11400"));
    EXPECT_EQ(stored("Search Window Height"), QStringLiteral("6000"));
  }
  auto w = make();
  w->show();
  ASSERT_TRUE(shelltest::processUntil([&] { return w->isVisible() && w->isMaximized(); }));
  EXPECT_EQ(w->normalGeometry().size(), QSize(760, 400));
  w->setWindowState(Qt::WindowNoState);
  ASSERT_TRUE(shelltest::processUntil([&] { return w->size() == QSize(760, 400); }));
  EXPECT_EQ(w->pos(), QPoint(100, 50));
}
