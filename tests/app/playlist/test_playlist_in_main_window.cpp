// The playlist player as the main window holds it: made by its factory, started by the window's
// update, its list rows and buttons under the names scripts use, a song played through the
// window's own message handling, and a deck with trigger mode 2 starting it.
#include "app/lines/linemenus.h"
#include "app/lines/registerlines.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/playlist/registerplaylist.h"
#include "app/widgets/enginelistview.h"
#include "tests/app/lines/linestest.h"
#include "tests/app/main_fixture.h"

using namespace linestest;
using zel::app::ctlPlaylist;
using zel::app::frmMain;
using zel::app::rd;

namespace {

class PlaylistInMainWindow : public LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    decks.reset();
    maintest::defaultOptions();
    m::Options.VisibleLines = 2;
    m::Options.ExtraLines = 0;
    m::Options.PlaylistPlayerShown = 1;
    queDeleteAll(2);
    zelSetRegInt("Playlist Selected", 1);
    zelSetRegInt("Playlist Pitch", 275);
    zel::app::registerDeckLines();
    zel::app::registerPlaylistPlayer();
  }
  void open() {
    ASSERT_EQ(queSave(2), 0);
    w = std::make_unique<frmMain>(engine);
    w->resize(1400, 800);
    zel::setMessageWindow(w->messageWindow());
    w->dispatch().install();
    w->Update(0);  // the player opens its saved row (1 would only select it)
    p = dynamic_cast<ctlPlaylist*>(w->playlist());
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    if (p) p->CleanUp();
    zel::setMessageWindow(0);
    w.reset();
    zel::app::formFactories() = {};
    queDeleteAll(2);
    LinesTest::TearDown();
  }
  void add(const std::string& path) {
    const std::u16string s = QString::fromStdString(path).toStdU16String();
    ASSERT_GE(queAddSong(2, s.c_str(), u"", nullptr, 0, 0, -1, nullptr, nullptr), 0);
  }
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
  ctlPlaylist* p = nullptr;
};

TEST_F(PlaylistInMainWindow, TheWindowsPlayerPlaysItsList) {
  add(writeWav(dir.file("a.wav"), 2.0));
  add(writeWav(dir.file("b.wav"), 2.0));
  add(writeWav(dir.file("c.wav"), 2.0));
  open();
  EXPECT_EQ(p->objectName(), QStringLiteral("ctlPlaylist1"));
  auto* list = p->findChild<widgets::EngineListView*>(QStringLiteral("lstPlaylist"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 3);
  ASSERT_TRUE(waitUntil([&] { return rd(p->cur().openStatus) == 1; }));
  ASSERT_NE(p->findChild<QWidget*>(QStringLiteral("btn_0")), nullptr);
  EXPECT_FALSE(p->btn[0]->isHidden());
  p->Btn_MouseDown(0, 1, 0, 1, 1);
  p->btn_MouseUp(0, 1, 0, 1, 1);
  ASSERT_TRUE(waitUntil([&] { return rd(p->cur().state) == 2; }));
  EXPECT_EQ(p->AreYouPlaying(), 1);
  p->DoStop();
}

TEST_F(PlaylistInMainWindow, ADeckThatEndsWithTriggerModeTwoStartsThePlayer) {
  add(writeWav(dir.file("a.wav"), 2.0));
  open();
  ASSERT_TRUE(waitUntil([&] { return rd(p->cur().openStatus) == 1; }));
  zel::app::lineTriggerSeams().playlistTrigger();
  ASSERT_TRUE(waitUntil([&] { return rd(p->cur().state) == 2; }));
  p->DoStop();
}

}  // namespace
