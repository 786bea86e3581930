// The program's karaoke output window on the two screens: it covers the second one, hides when
// parked, and a wheel turn over it does not park it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "app/karaoke/frmcdg.h"
#include "app/karaoke/karaokeseams.h"
#include "app/widgets/markedclick.h"

namespace {

namespace m = zel::app::mdlAPI;

TEST(frmCDG, CoversTheSecondScreenAndHidesWhenParked) {
  auto& calls = zel::app::karaokeCalls();
  const zel::app::KaraokeCalls saved = calls;
  std::vector<int> fullScreen;
  calls.setFullScreen = [&](int32_t f) {
    fullScreen.push_back(f);
    return 0;
  };
  calls.saveVSettings = [] { return 0; };
  {
    zel::app::frmCDG w;
    m::ProgramVideoSettings.showCdgOnTv = 1;
    w.cdgSet();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), QRect(1024, 0, 1280, 720));
    EXPECT_EQ(w.shownOn(), QGuiApplication::screens()[1]);
    // A wheel turn is a marked click, which does not park it; with two screens a real double
    // click does not either.
    widgets::sendMarkedClick(&w, QPoint(10, 10), widgets::MarkedClickEvent::kWheelForward);
    w.pDisplay_DblClick();
    EXPECT_EQ(m::ProgramVideoSettings.showCdgOnTv, 1);
    EXPECT_TRUE(w.isVisible());

    m::ProgramVideoSettings.showCdgOnTv = 0;
    w.cdgSet();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(fullScreen, (std::vector<int>{1, 0}));
  }
  calls = saved;
  m::ProgramVideoSettings = {};
}

}  // namespace
