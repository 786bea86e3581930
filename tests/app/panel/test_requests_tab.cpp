// The "Request List" tab on the engine's stores: the rows and their icons, the strip and the UID
// label, selecting a guest's entries, Ctrl+A, and where new requests go.
#include <QAction>
#include <QFile>
#include <QDir>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/shell/panels.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Tests run the panel's request list against the engine's store for list 1. Song files are made
// and indexed first, request() adds entries pointing at them, and startOnRequests() saves the
// list, starts the panel on tab 3 and loads the rows. select() then picks rows and runs the item
// handler, which sets the strip, the UID label and the save button. The later tests attach small
// service doubles to follow the connection status, or call the picture timer's handler by hand to
// control when the waiting folder is checked.
class RequestsTab : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    queDeleteAll(1);
    // The option is global and a sort menu test changes it, so it is set back both before and
    // after a test.
    m::Options.NewRequestsOnTop = 0;
  }
  void TearDown() override {
    PanelTest::TearDown();
    queDeleteAll(1);
    m::Options.NewRequestsOnTop = 0;
  }
  // Adds an entry in memory without creating its file, so tests call song() for the same path
  // first. A position of -1 appends and 0 inserts at the top. A failed assertion here leaves only
  // this helper, not the calling test.
  void request(const char16_t* singer, const std::string& rel, const char16_t* uid, int32_t time = 1700000000,
               int32_t at = -1) {
    const std::u16string p = plat::utf8ToUtf16(music.file(rel));
    ASSERT_GE(queAddSong(1, p.c_str(), singer, u"", 0, time, at, uid, nullptr), 0) << rel;
  }
  void startOnRequests() {
    queSave(1);
    start();
    panel->ctlTabStrip1->SetCurTab(3, false, true);
    panel->LoadRequests();
  }
  // The first row replaces the old selection and the others are added to it. The handler runs once
  // at the end, so it sees the complete selection and not the steps towards it.
  void select(std::initializer_list<int> rows) {
    auto* sel = panel->lstRequests->selectionModel();
    bool first = true;
    for (int r : rows) {
      sel->setCurrentIndex(panel->lstRequests->cells()->index(r, 0),
                           (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                               QItemSelectionModel::Rows);
      first = false;
    }
    panel->lstRequests_ItemClick();
  }
  QString strip() const { return panel->lStatusR->property("uiValue").toString(); }
  uint stripColour() const { return panel->lStatusR->property("StatusColour").toUInt(); }
  int selectedCount() const { return static_cast<int>(panel->lstRequests->selectionModel()->selectedRows().size()); }
};

TEST_F(RequestsTab, AnEmptyListPressedAndReleased) {
  startOnRequests();
  // The list has no rows, so the press hits none. It turns the strip grey and the release turns it
  // white again, while the count text stays.
  panel->lstRequests_MouseDown(Qt::LeftButton, QPoint(10, 10));
  EXPECT_EQ(strip(), QStringLiteral("0 Songs Requested"));
  EXPECT_EQ(stripColour(), 0xC0C0C0u);
  panel->lstRequests_MouseUp(Qt::LeftButton);
  EXPECT_EQ(strip(), QStringLiteral("0 Songs Requested"));
  EXPECT_EQ(stripColour(), 0xFFFFFFu);
}

TEST_F(RequestsTab, AClickShowsTheGuestAndTheUidLabelSelectsTheGuestsEntries) {
  for (const char* f : {"r/Queen - Africa.mp3", "r/Abba - Hello.mp3", "r/Blur - Parklife.mp3", "r/Four.mp3"}) song(f);
  index();
  request(u"Cat", "r/Queen - Africa.mp3", u"u9");
  request(u"Cat", "r/Abba - Hello.mp3", u"u9");
  // Differs from the two entries above only in the letter case of its uid, while the fourth entry
  // has an empty one.
  request(u"Dan", "r/Blur - Parklife.mp3", u"U9");
  request(u"Eve", "r/Four.mp3", u"");
  startOnRequests();
  ASSERT_EQ(panel->lstRequests->cells()->rowCount(), 4);
  EXPECT_EQ(panel->lstRequests->cells()->cellText(0, 0), QStringLiteral("RS") + m::ItemPadding);

  select({0});
  EXPECT_TRUE(panel->lblUID1->isVisibleTo(panel.get()));
  EXPECT_EQ(panel->lblUID1->text(), QStringLiteral("UID: u9"));
  EXPECT_TRUE(panel->cmdSaveSinger->isEnabled());
  select({3});
  EXPECT_FALSE(panel->lblUID1->isVisibleTo(panel.get())) << "no uid, no label";
  // The label belongs to a single selected entry. Even though two of these three share a uid, it
  // is hidden.
  select({0, 1, 2});
  EXPECT_EQ(strip(), QStringLiteral("3 Item(s) Selected"));
  EXPECT_FALSE(panel->lblUID1->isVisibleTo(panel.get()));

  select({1});
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // The release on the label widens the selection from row 1 to rows 0 and 1. Row 2 with "U9"
  // stays out.
  QApplication::sendEvent(panel->lblUID1, &up);
  EXPECT_EQ(selectedCount(), 2) << "uids compare with their letter case";
  EXPECT_EQ(strip(), QStringLiteral("2 Entries Submitted by UID u9"));

  // On the saved singers tab nothing changes.
  panel->ctlTabStrip1->SetCurTab(2, false, true);
  // The selection is cleared first, so a count of 0 after the command shows that it selected
  // nothing on this tab.
  panel->lstRequests->selectionModel()->clearSelection();
  panel->nmSubmitterSelect_Click();
  EXPECT_EQ(selectedCount(), 0);
}

TEST_F(RequestsTab, TheUidLabelAndTheStripsButtonsLieWhereAClickReachesThem) {
  song("g/One.mp3");
  index();
  request(u"Cat", "g/One.mp3", u"u9");
  startOnRequests();
  select({0});
  ASSERT_TRUE(panel->lblUID1->isVisibleTo(panel.get()));
  // geometry() is relative to a widget's own parent, so both rectangles are mapped to the panel
  // before they are compared.
  const QRect label(panel->lblUID1->mapTo(panel.get(), QPoint(0, 0)), panel->lblUID1->size());
  const QRect save(panel->cmdSaveSinger->mapTo(panel.get(), QPoint(0, 0)), panel->cmdSaveSinger->size());
  EXPECT_FALSE(label.intersects(save));
  // childAt() returns the visible child found at a point, so this fails if another widget covers
  // the middle of the label.
  EXPECT_EQ(panel->childAt(label.center()), panel->lblUID1);
  // "Account" at the right end of the service's strip, "Connect" left of it.
  const QRect strip = panel->lStatus3->geometry();
  // geometry() is compared here without mapping, which holds only while the strip and its buttons
  // have the same parent.
  EXPECT_TRUE(strip.contains(panel->cmdServer->geometry())) << panel->cmdServer->geometry().x();
  EXPECT_EQ(panel->cmdServer->geometry().right(), strip.right());
  EXPECT_TRUE(strip.contains(panel->cmdReconnect->geometry()));
  EXPECT_LT(panel->cmdReconnect->geometry().right(), panel->cmdServer->x());
}

TEST_F(RequestsTab, CtrlASelectsEveryRowAndNothingElseDoes) {
  for (const char* f : {"c/One.mp3", "c/Two.mp3"}) song(f);
  index();
  request(u"A", "c/One.mp3", u"x");
  request(u"B", "c/Two.mp3", u"y");
  startOnRequests();
  // The refused combination goes first, while nothing is selected. After a real Ctrl+A the rows
  // would be selected already and the check could not tell.
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(panel->lstRequests, &shifted);
  EXPECT_EQ(selectedCount(), 0);
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(panel->lstRequests, &ctrlA);
  EXPECT_EQ(selectedCount(), 2);
}

TEST_F(RequestsTab, PlacementAndSortNow) {
  for (const char* f : {"p/Old.mp3", "p/New.mp3", "p/Mid.mp3"}) song(f);
  index();
  // The times are out of order on purpose: neither the order of adding nor its reverse is sorted
  // by time.
  request(u"A", "p/Old.mp3", u"a", 1000);
  request(u"B", "p/New.mp3", u"b", 3000);
  request(u"C", "p/Mid.mp3", u"c", 2000);
  startOnRequests();
  // Choosing the placement comes before sorting, since the sort follows it. With new requests on
  // top, the times run 3000, 2000, 1000, which puts B first and A last.
  panel->mnuRRSort_Click(1);
  EXPECT_EQ(m::Options.NewRequestsOnTop, 1);
  panel->mnuRRSort_Click(3);
  ASSERT_EQ(panel->lstRequests->cells()->rowCount(), 3);
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(1, 0).singer, QStringLiteral("B"));
  EXPECT_EQ(zel::app::ctlSearch::readQueueEntry(1, 2).singer, QStringLiteral("A"));
  panel->mnuRRSort_Click(0);
  EXPECT_EQ(m::Options.NewRequestsOnTop, 0);
}

TEST_F(RequestsTab, ARowInsertedAtTheTopSetsEveryIconAgain) {
  song("i/Audio.mp3");
  song("i/Karaoke.mp3");
  song("i/Karaoke.cdg");
  index();
  request(u"A", "i/Audio.mp3", u"a");
  startOnRequests();
  // The cache key identifies the icon's image, so equal keys later mean that the same icon is
  // shown.
  const qint64 audio = panel->lstRequests->cells()->rowIcon(0).cacheKey();
  // The entry goes into the store at position 0, and addRequestRow(0) then adds its row without
  // loading the list again. The audio entry moves to row 1 and must take its icon along, while row
  // 0 gets the karaoke one, since an mp3 with a cdg of the same name counts as karaoke.
  request(u"B", "i/Karaoke.mp3", u"b", 1700000000, 0);
  panel->addRequestRow(0);
  ASSERT_EQ(panel->lstRequests->cells()->rowCount(), 2);
  EXPECT_EQ(panel->lstRequests->cells()->rowIcon(1).cacheKey(), audio);
  EXPECT_NE(panel->lstRequests->cells()->rowIcon(0).cacheKey(), audio);
  EXPECT_EQ(zel::app::ctlSearch::RequestEntryIcon(0), 3);
}

TEST_F(RequestsTab, TheServiceLineRefreshesTheQueueOnlyWhenTheStateChanges) {
  startOnRequests();
  EXPECT_EQ(panel->lStatus3->property("uiValue").toString(), QStringLiteral("Not Enabled"));
  EXPECT_FALSE(panel->cmdServer->isHidden());
  // UpdateList hands the service its copy: one call per change of state.
  struct Server : zel::app::RequestServiceWindow {
    QWidget* widget() override { return nullptr; }
    int32_t webAppRunning() override { return 0; }
    void setWebAppRunning(int32_t) override {}
    void updateServerString(const QString&, bool) override { ++calls; }
    int calls = 0;
  } server;
  // Attached after the start, so the loads done by then are not in the count.
  panel->requestService = [&] { return &server; };
  panel->updateStatus(1, QString());
  // The same state a second time must not hand the list over again, which keeps the count at 1.
  panel->updateStatus(1, QString());
  EXPECT_EQ(server.calls, 1);
  EXPECT_EQ(panel->lStatus3->property("uiValue").toString(), QStringLiteral("Requests Online"));
  // Going from 1 to 0 is a change, so the count becomes 2. The line break in the text turns into a
  // space in the stored tag, and the strip shows only a short hint.
  panel->updateStatus(0, QStringLiteral("ERROR 8: Timeout\nWaiting"));
  EXPECT_EQ(server.calls, 2);
  EXPECT_EQ(panel->lStatus3->property("uiValue").toString(), QStringLiteral("Error (Click)"));
  EXPECT_EQ(panel->linkStatusTag, QStringLiteral("ERROR 8: Timeout Waiting"));
  EXPECT_FALSE(panel->cmdReconnect->isHidden());
  EXPECT_EQ(panel->cmdReconnect->text(), QStringLiteral("Reconnect"));
  // With state 1 and a text, the strip keeps its error, but the reconnect button is hidden because
  // the connection is up.
  panel->updateStatus(1, QStringLiteral("something"));
  EXPECT_EQ(panel->lStatus3->property("uiValue").toString(), QStringLiteral("Error (Click)")) << "kept";
  EXPECT_TRUE(panel->cmdReconnect->isHidden());
}

TEST_F(RequestsTab, TheStatusLinesClickAndDoubleClickEachShowTheirOwnBox) {
  startOnRequests();
  struct Server : zel::app::RequestServiceWindow {
    QWidget* widget() override { return nullptr; }
    int32_t webAppRunning() override { return 0; }
    void setWebAppRunning(int32_t) override {}
    // Decides whether the double click shows a box; the test switches it off for the last part.
    bool accountGiven() override { return given; }
    bool given = true;
  } server;
  panel->requestService = [&] { return &server; };
  panel->updateStatus(0, QStringLiteral("ERROR 8: Timeout Waiting for Server"));
  shelltest::RecordedBoxes seen;
  using shelltest::boxes;
  const QPoint at = panel->lStatus3->rect().center();
  // The condition is never true, so events are processed for the whole double-click time plus 200
  // ms. That is long enough for a delayed single-click box to appear.
  auto settle = [] { shelltest::processUntil([] { return false; }, QApplication::doubleClickInterval() + 200); };
  // One click: its box, after the double-click time.
  QTest::mouseClick(panel->lStatus3, Qt::LeftButton, {}, at);
  EXPECT_TRUE(boxes().empty()) << "not before a second click could come";
  settle();
  ASSERT_EQ(boxes().size(), 1u);
  // A result of 0 from rfind() with start 0 means that the text begins with this prefix; the rest
  // of the box is left open.
  EXPECT_EQ(boxes()[0].text.rfind("Server Connection Status: ", 0), 0u) << boxes()[0].text;
  // A double click: its own box only.
  boxes().clear();
  // A double click begins with a single one, so the delayed box of the first click has to be
  // dropped. Waiting before the count proves that it does not follow.
  QTest::mouseDClick(panel->lStatus3, Qt::LeftButton, {}, at);
  settle();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Server Status: ERROR 8: Timeout Waiting for Server\r\n\r\nClick the \"Account\" "
                             "Button for more details.");
  // No account given: the double click shows nothing.
  boxes().clear();
  server.given = false;
  QTest::mouseDClick(panel->lStatus3, Qt::LeftButton, {}, at);
  settle();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(RequestsTab, SetAddrStoresOnlyAWebAddress) {
  startOnRequests();
  // An address is stored beforehand, so a refused value shows as the old one still being there.
  // The second call then replaces it with a plain http address.
  m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("HTTP URL"), QStringLiteral("https://old.example/x"));
  panel->setAddr(QStringLiteral("\"; rm -rf ~; echo \""));
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("HTTP URL"), {}), QStringLiteral("https://old.example/x"));
  panel->setAddr(QStringLiteral("http://app.example/ann"));
  EXPECT_EQ(m::GetSetting(QStringLiteral("Settings"), QStringLiteral("HTTP URL"), {}), QStringLiteral("http://app.example/ann"));
}

// The once-a-second check lists the waiting folder only when the folder changed, and never misses
// a picture that came in the same tick of the file times as the last listing.
TEST_F(RequestsTab, TheWaitingFolderIsListedOnlyWhenItChanged) {
  namespace fs = std::filesystem;
  startOnRequests();
  const QString folder = m::DataFolder + QStringLiteral("/Profiles/WebTemp");
  // Removed and made again, so the folder exists and is empty whatever an earlier test left in it.
  QDir(folder).removeRecursively();
  plat::makeDirectories(folder.toStdString());
  const fs::path dir(folder.toStdString());
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // The folder is dated an hour back, because one changed just now would be listed on each tick
  // and the skipped listing could not be shown.
  fs::last_write_time(dir, old);
  // Runs one check and returns how many listings it made, 1 or 0, from the growth of the panel's
  // counter.
  auto tick = [&] {
    const int32_t before = panel->newPicListings;
    panel->tmrChecknewPic_Timer();
    return panel->newPicListings - before;
  };
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 0) << "an unchanged folder is not listed again";
  EXPECT_FALSE(panel->cmdNewPics->isEnabled());
  // A picture arrives: the folder's time moves.
  zeltest::writeFile((folder + QStringLiteral("/Cat.jpg")).toStdString(), "jpeg");
  EXPECT_EQ(tick(), 1);
  EXPECT_TRUE(panel->cmdNewPics->isEnabled());
  EXPECT_EQ(tick(), 1) << "changed just now: a second change could carry the same time";
  // A picture that arrives without moving the folder's time, right after a listing of a folder
  // changed just now, is still seen.
  QFile::remove(folder + QStringLiteral("/Cat.jpg"));
  // This time is noted after the removal and put back once the new file is written. The folder
  // then looks the same as at the last listing, although its content differs.
  const auto recent = fs::last_write_time(dir);
  EXPECT_EQ(tick(), 1);
  EXPECT_FALSE(panel->cmdNewPics->isEnabled());
  zeltest::writeFile((folder + QStringLiteral("/Dan.jpg")).toStdString(), "jpeg");
  fs::last_write_time(dir, recent);
  // Comparing times alone would skip this listing and leave the button off. It is made because the
  // folder's time was still recent at the listing before.
  EXPECT_EQ(tick(), 1);
  EXPECT_TRUE(panel->cmdNewPics->isEnabled());
  // Settled again; then the folder goes away.
  fs::last_write_time(dir, old);
  // Moving the time back is a change too, so one listing follows. The next tick finds the same old
  // time and skips, with the button keeping its state.
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 0);
  EXPECT_TRUE(panel->cmdNewPics->isEnabled());
  QDir(folder).removeRecursively();
  // A folder that has gone counts as a change and turns the button off.
  EXPECT_EQ(tick(), 1);
  EXPECT_FALSE(panel->cmdNewPics->isEnabled());
}

TEST_F(RequestsTab, TheNewPicturesButtonFollowsTheWaitingFolder) {
  startOnRequests();
  const QString folder = m::DataFolder + QStringLiteral("/Profiles/WebTemp");
  QDir(folder).removeRecursively();
  panel->tmrChecknewPic_Timer();
  EXPECT_FALSE(panel->cmdNewPics->isEnabled());
  // Taken after the first tick, so the layouts done while starting are not counted.
  const int32_t layouts = panel->newPicLayouts;
  panel->tmrChecknewPic_Timer();
  EXPECT_EQ(panel->newPicLayouts, layouts) << "an unchanged tick lays nothing out";

  plat::makeDirectories(folder.toStdString());
  zeltest::writeFile((folder + QStringLiteral("/Cat.jpg")).toStdString(), "jpeg");
  panel->tmrChecknewPic_Timer();
  EXPECT_TRUE(panel->cmdNewPics->isEnabled());
  EXPECT_FALSE(panel->shNewPics->isHidden());
  // The button coming on costs one layout. The second picture finds it on already and adds none.
  EXPECT_EQ(panel->newPicLayouts, layouts + 1);
  zeltest::writeFile((folder + QStringLiteral("/Dan.jpg")).toStdString(), "jpeg");
  panel->tmrChecknewPic_Timer();
  EXPECT_EQ(panel->newPicLayouts, layouts + 1);

  // The review opens once, however often the button is pressed while it shows.
  int reviews = 0;
  // Presses the button again from inside the review. Without a guard against this, each press
  // would open another review and the calls would never end.
  panel->showNewPictures = [&] {
    ++reviews;
    panel->cmdNewPics_Click();
  };
  panel->cmdNewPics_Click();
  EXPECT_EQ(reviews, 1);

  // With the folder gone, the next check has to undo both effects: the button goes off and the
  // shape beside it is hidden again.
  QDir(folder).removeRecursively();
  panel->tmrChecknewPic_Timer();
  EXPECT_FALSE(panel->cmdNewPics->isEnabled());
  EXPECT_TRUE(panel->shNewPics->isHidden());
}

}  // namespace
}  // namespace paneltest
