// The separate preview window: where it opens, its size with the preview's two layouts, what a
// close by the host does, and the on-screen ticks.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <memory>

#include "app/karaoke/frmnewkaraoke.h"
#include "tests/app/karaoke/karaoke_fixture.h"

namespace karaoketest {
namespace {

using zel::app::frmNewKaraoke;

struct WindowFixture : KaraokeFixture {
  std::unique_ptr<QWidget> ownerWindow;
  QWidget* owner = nullptr;
  void SetUp() override {
    KaraokeFixture::SetUp();
    ownerWindow = std::make_unique<QWidget>();
    owner = ownerWindow.get();
    m::Options.SmallerPreview = 0;
    m::SeparateWindows = 1;
    m::ShuttingDown = 0;
    owner->move(100, 50);
    zelSetRegInt("Karaoke Window Left", 0);
    zelSetRegInt("Karaoke Window Top", 0);
    zelSetRegInt("Show Karaoke", 1);
  }
  void TearDown() override {
    m::SeparateWindows = 0;
    m::ShuttingDown = 0;
    m::Options.SmallerPreview = 0;
    ownerWindow.reset();
    KaraokeFixture::TearDown();
  }
};

TEST_F(WindowFixture, ClosedByTheHostItHidesAndTurnsTheOutputOff) {
  frmNewKaraoke w(owner);
  EXPECT_EQ(w.windowTitle(), "Video Preview");
  EXPECT_EQ(w.size(), QSize(402, 289));
  EXPECT_EQ(w.ctlKaraoke1->pos(), QPoint(2, 2));
  EXPECT_FALSE(w.isVisible());
  // Hidden: the stored place stays.
  w.move(300, 600);
  w.SavePos();
  EXPECT_EQ(zelGetRegInt("Karaoke Window Left", -1), 0);

  w.show();
  w.move(300, 600);
  m::ProgramVideoSettings.showCdgOnTv = 1;
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(zelGetRegInt("Karaoke Window Left", -1), 4500);
  EXPECT_EQ(zelGetRegInt("Karaoke Window Top", -1), 9000);
  EXPECT_EQ(zelGetRegInt("Show Karaoke", -1), 0);
  EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 0);

  // At shut-down it really closes, and "Show Karaoke" is left alone.
  zelSetRegInt("Show Karaoke", 1);
  w.show();
  m::ShuttingDown = 1;
  EXPECT_TRUE(w.close());
  EXPECT_EQ(zelGetRegInt("Show Karaoke", -1), 1);
}

TEST_F(WindowFixture, OffScreenPlaceSmallerLayoutAndOnScreenTicks) {
  zelSetRegInt("Karaoke Window Left", (-100000) * 15);
  frmNewKaraoke placed(owner);
  EXPECT_EQ(placed.x(), -100000);
  // The first tick pulls a place off every screen back.
  placed.show();
  placed.tmrOnScreen_Timer();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(placed.frameGeometry()));
  placed.tmrOnScreen_Timer();
  EXPECT_EQ(placed.tmrOnScreen.interval(), 500);
  placed.tmrOnScreen_Timer();
  EXPECT_FALSE(placed.tmrOnScreen.isActive());

  m::Options.SmallerPreview = 1;
  placed.ctlKaraoke1->DoInit();
  EXPECT_EQ(placed.size(), QSize(296, 221));
  // "Use Smaller Window" switches the layout back and the window follows at once.
  placed.ctlKaraoke1->findChild<QAction*>("mnuSmaller")->trigger();
  EXPECT_EQ(m::Options.SmallerPreview, 0);
  EXPECT_EQ(placed.size(), QSize(402, 289));
}

}  // namespace
}  // namespace karaoketest
