// The "Karaoke Queue" tab on the engine's stores: rows, the status strip and its presses, the
// count texts, "Save Singer/Song", key steps, the title commands and what UpdateList hands over.
#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include "app/common/frmgetinput.h"
#include "app/shell/panels.h"
#include "engine/kscreen/upcoming.h"
#include "engine/kscreen/upcomingelements.h"
#include "app/widgets/markedclick.h"
#include "tests/app/panel/panel_fixture.h"

namespace paneltest {
namespace {

// Tests run the panel's queue list against the engine's store for list 0, with a double standing
// in for the request service. Each test adds entries in memory; startOnQueue() then saves them,
// starts the panel, attaches the double, shows tab 1 and loads the rows. click() selects one row
// and runs the item handler, which sets the status strip, the save button and the selected singer
// index. Saving and loading the store are separate steps, so a test can tell a change written to
// the file from one held only in memory.
class ServerDouble : public zel::app::RequestServiceWindow {
 public:
  QWidget* widget() override { return nullptr; }
  int32_t webAppRunning() override { return 0; }
  void setWebAppRunning(int32_t) override {}
  void updateServerString(const QString& s, bool force) override {
    strings.push_back(s);
    forced = force;
  }
  std::vector<QString> strings;
  // Starts true, so a later false proves that a call arrived and passed false.
  bool forced = true;
};

class QueueTab : public PanelTest {
 protected:
  // The queue and the singers belong to the engine, not to the fixture object, so both are emptied
  // before a test adds its own.
  void SetUp() override {
    PanelTest::SetUp();
    // New entries are titled by their file names: the test's files carry no tags.
    zelSetRegInt("Queue Auto Cleanup", 2);
    queDeleteAll(0);
    // Going down from the last index, a deletion cannot shift the singers still to be visited.
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  void TearDown() override {
    PanelTest::TearDown();
    queDeleteAll(0);
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  // Creates the file and appends an entry at the end of the queue, in memory only. The path comes
  // back in UTF-16 so that a test can compare it with the strip's text. An entry added after
  // startOnQueue() needs its own queSave() and LoadQueue() to show up.
  std::u16string add(const char16_t* singer, const std::string& rel, const std::u16string& message = u"",
                     int32_t key = 0) {
    const std::u16string p = plat::utf8ToUtf16(song(rel));
    EXPECT_GE(queAddSong(0, p.c_str(), singer, message.c_str(), key, 1700000000, -1, nullptr, nullptr), 0);
    return p;
  }
  // The save comes first so that a read of the file finds the entries. The service is attached
  // before LoadQueue(), otherwise the double would miss the string handed over by that load.
  void startOnQueue() {
    queSave(0);
    start();
    panel->requestService = [this] { return &server; };
    panel->ctlTabStrip1->SetCurTab(1, false, true);
    panel->LoadQueue();
  }
  // The new row replaces any earlier selection, and the handler is called directly once the
  // selection is in place.
  void click(int row) {
    panel->lstQueue->selectionModel()->setCurrentIndex(panel->lstQueue->cells()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel->lstQueue_ItemClick();
  }
  void press() { panel->statusStrip_MouseDown(panel->lStatusQ, Qt::LeftButton); }
  QString stripValue() const { return panel->lStatusQ->property("uiValue").toString(); }
  // The values seen in these tests are -1 for a count text, 0 for a path alone, 1 for a cut
  // message, 2 for a whole one and 3 for a message folded to "[...]".
  int32_t strip() const { return panel->stripStates[0]; }
  // Reads the store's copy in memory, not the row on screen, so a check of the file needs
  // queLoad() before it.
  zel::app::ctlSearch::QueueEntryText entry(int i) const { return zel::app::ctlSearch::readQueueEntry(0, i); }

  ServerDouble server;
};

TEST_F(QueueTab, RowsAndCountTexts) {
  startOnQueue();
  EXPECT_EQ(panel->lstQueue->cells()->rowCount(), 0);
  // With no row to select, the handler falls back to the count text and state -1, which the strip
  // does not unfold.
  panel->lstQueue_ItemClick();
  EXPECT_EQ(stripValue(), QStringLiteral("0 Songs in the Queue"));
  EXPECT_EQ(strip(), -1);

  add(u"Ann", "a/A - One.mp3");
  add(u"Bob", "a/B - Two.mp3");
  queSave(0);
  panel->LoadQueue();
  ASSERT_EQ(panel->lstQueue->cells()->rowCount(), 2);
  // The cell holds a fixed text with padding, not the singer's name "Ann".
  EXPECT_EQ(panel->lstQueue->cells()->cellText(0, 0), QStringLiteral("QS") + m::ItemPadding);
  EXPECT_EQ(panel->lstQueue->cells()->cellText(1, 4), QStringLiteral("QC"));
  panel->lstQueue->selectAll();
  panel->lstQueue_ItemClick();
  EXPECT_EQ(stripValue(), QStringLiteral("2 Item(s) Selected"));
  EXPECT_FALSE(panel->cmdSaveSinger->isEnabled());
  press();
  EXPECT_EQ(stripValue(), QStringLiteral("2 Item(s) Selected")) << "a press on a count text changes nothing";
}

TEST_F(QueueTab, F5ReadsTheQueueAndTheRequestsFilesAgain) {
  add(u"Ann", "a/A - One.mp3");
  // The fixture clears only list 0, and this test also counts the rows of list 1.
  queDeleteAll(1);
  const std::u16string asked = plat::utf8ToUtf16(song("a/R - Asked.mp3"));
  ASSERT_GE(queAddSong(1, asked.c_str(), u"Guest", u"", 0, 1700000000, -1, nullptr, nullptr), 0);
  queSave(1);
  startOnQueue();
  panel->LoadRequests();
  struct Case {
    int tab, list;
    widgets::EngineListView* view;
  } cases[] = {{1, 0, panel->lstQueue}, {3, 1, panel->lstRequests}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab == 1 ? "Karaoke Queue" : "Request List");
    panel->ctlTabStrip1->SetCurTab(c.tab, false, true);
    const int before = c.view->cells()->rowCount();
    ASSERT_EQ(before, 1);
    // Another writer adds an entry to the file: here the store writes it and then forgets it.
    const std::u16string p = plat::utf8ToUtf16(song("a/C - Three.mp3"));
    // After these three calls the file holds two entries and memory one, so only a fresh read of
    // the file can bring the second back.
    ASSERT_GE(queAddSong(c.list, p.c_str(), u"Cleo", u"", 0, 1700000000, -1, nullptr, nullptr), 0);
    queSave(c.list);
    queDeleteSong(c.list, 1);
    const QRgb fill = c.view->palette().color(QPalette::Base).rgb();
    const int rowH = c.view->rowPixels();
    const QRect second(0, rowH, c.view->viewport()->width(), rowH);
    // The second row's area must be bare first, or the ink counted after F5 would prove nothing.
    EXPECT_EQ(inked(onScreen(c.view->viewport()), second, fill), 0);
    // False means the key is not consumed, although the reload has been done by then. The view,
    // the store and the painted pixels are then checked separately.
    EXPECT_FALSE(panel->UserControl_KeyDown(Qt::Key_F5, Qt::NoModifier)) << "F5 goes on";
    ASSERT_EQ(c.view->cells()->rowCount(), 2) << "F5 did not read the file again";
    ASSERT_EQ(queGetCount(c.list), 2);
    EXPECT_GT(inked(onScreen(c.view->viewport()), second, fill), 40) << "the new entry is not shown";
  }
  queDeleteAll(1);
}

TEST_F(QueueTab, StripUnfoldsALongMessageOnPresses) {
  // The two messages lie on either side of the limit: 41 characters are shown whole and 42 are
  // cut. The "yz" at the end of the longer one shows whether its tail is there.
  const std::u16string m41(41, u'm'), m42 = std::u16string(40, u'x') + u"yz";
  const std::u16string p41 = add(u"Ann", "s/One.mp3", m41);
  const std::u16string p42 = add(u"Bob", "s/Two.mp3", m42);
  const std::u16string none = add(u"Cy", "s/Three.mp3");
  // This entry has a marker in place of a file path, so there is no path to put after the message.
  queAddSong(0, u"[Message]", u"Dee", u"hello there", 0, 1700000000, -1, nullptr, nullptr);
  startOnQueue();
  const QString path42 = QString::fromStdU16String(p42);
  const QString cut = QString(33, u'x') + QStringLiteral("...(more) ") + path42;
  const QString whole42 = QString::fromStdU16String(m42) + u' ' + path42;
  const QString folded = QStringLiteral("[...] ") + path42;

  click(0);
  EXPECT_EQ(stripValue(), QString::fromStdU16String(m41) + u' ' + QString::fromStdU16String(p41)) << "41 shows whole";
  EXPECT_EQ(strip(), 2);

  click(1);
  EXPECT_EQ(stripValue(), cut);
  EXPECT_EQ(strip(), 1);
  // Presses go round in a ring: from 1, the cut text, to 2, the whole text, to 3, the folded one,
  // and back to 1.
  press();
  EXPECT_EQ(stripValue(), whole42);
  EXPECT_EQ(strip(), 2);
  press();
  EXPECT_EQ(stripValue(), folded);
  EXPECT_EQ(strip(), 3);
  press();
  EXPECT_EQ(stripValue(), cut);
  EXPECT_EQ(strip(), 1);
  // A quick second press arrives as a double-click: it is a press too.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel->lStatusQ, &dbl);
  EXPECT_EQ(strip(), 2);
  // The item click always starts from the normal view.
  click(1);
  EXPECT_EQ(strip(), 1);

  click(2);
  EXPECT_EQ(stripValue(), QString::fromStdU16String(none));
  EXPECT_EQ(strip(), 0);
  // With no message there is nothing to unfold, so state 0 stays.
  press();
  EXPECT_EQ(strip(), 0);

  click(3);
  EXPECT_EQ(stripValue(), QStringLiteral("hello there")) << "a message-only entry shows its message alone";
  press();
  EXPECT_EQ(stripValue(), QStringLiteral("hello there"));
}

TEST_F(QueueTab, CtrlAndTheWheelStepTheListFontWithinEightToEighteen) {
  add(u"Ann", "w/One.mp3");
  startOnQueue();
  const int forward = widgets::MarkedClickEvent::kWheelForward, back = widgets::MarkedClickEvent::kWheelBack;
  // Each row gives a size, the modifiers, the wheel mark and the expected size. A step is 2, so 16
  // becomes 18, while 18 and 8 hold at the ends. Size 0 is not stepped at all, and neither a
  // missing Ctrl nor a mark other than the wheel's changes anything.
  struct Case {
    int32_t from;
    Qt::KeyboardModifiers mods;
    int mark;
    int32_t to;
  } cases[] = {{16, Qt::ControlModifier, forward, 18}, {18, Qt::ControlModifier, forward, 18},
               {10, Qt::ControlModifier, back, 8},     {8, Qt::ControlModifier, back, 8},
               {0, Qt::ControlModifier, forward, 0},   {12, Qt::NoModifier, forward, 12},
               {12, Qt::ControlModifier, widgets::MarkedClickEvent::kProgramClick, 12}};
  for (const Case& c : cases) {
    panel->listFontSize = c.from;
    panel->listWheel(panel->lstQueue, c.mark, c.mods);
    EXPECT_EQ(panel->listFontSize, c.to) << c.from << " mark " << c.mark;
  }
  // The lists' wheel goes through the panel: a marked click on the list's face is taken there.
  EXPECT_TRUE(widgets::sendMarkedClick(panel->lstQueue->viewport(), QPoint(10, 10), forward));
}

TEST_F(QueueTab, SaveSingerEnabledOnlyWhenTheStoreCanSave) {
  const std::u16string saved = add(u"Ann", "v/Saved.mp3");
  add(u"ANN", "v/Other.mp3");
  add(u"Unknown Singer", "v/Third.mp3");
  add(u"New Guest", "v/Fourth.mp3");
  const int32_t ann = sngAddSinger(u"Ann");
  ASSERT_GE(ann, 0);
  ASSERT_GE(sngAddSong(ann, -1, saved.c_str(), 0), 0);
  startOnQueue();
  struct Case {
    int row;
    bool enabled;
    int32_t selected;
  };
  // Row 0 is off because Ann already has that song. Row 1 is on, since "ANN" matches Ann but the
  // song is new to her. "Unknown Singer" gives -2 and cannot be saved, while a name not in the
  // store gives -1 and can.
  const Case cases[] = {{0, false, ann}, {1, true, ann}, {2, false, -2}, {3, true, -1}};
  for (const Case& c : cases) {
    click(c.row);
    EXPECT_EQ(panel->cmdSaveSinger->isEnabled(), c.enabled) << c.row;
    EXPECT_EQ(m::SelectedSingerIndex, c.selected) << c.row;
  }
  click(0);
  // The action carries the index plus one, so index 0 is stored as 1.
  EXPECT_EQ(panel->nmSingerProps->data().toInt(), ann + 1);

  // "ANN" is Ann: the song joins her songs and her spelling stays.
  click(1);
  panel->cmdSaveSinger_Click();
  // Still one singer: a match that minded letter case would have made a second.
  ASSERT_EQ(sngGetSingerCount(), 1);
  char16_t name[kZelSingerNameUnits] = {};
  sngGetSinger(ann, name, nullptr, 0);
  EXPECT_EQ(std::u16string(plat::u16view(name, kZelSingerNameUnits)), u"Ann");
  EXPECT_EQ(sngGetSongCount(ann), 2);
  EXPECT_FALSE(panel->cmdSaveSinger->isEnabled()) << "the repeated item click sees the song saved";
}

TEST_F(QueueTab, KeyStepsStopAtFiveAndAreSaved) {
  add(u"Ann", "k/One.mp3", u"", 2);
  startOnQueue();
  click(0);
  // From 2, six steps up would reach 8, but the key stops at 5. Twelve steps down from there would
  // reach -7 and stop at -5.
  for (int i = 0; i < 6; ++i) panel->lstQueue_KeyDown(Qt::Key_Equal);
  EXPECT_EQ(entry(0).key, 5);
  // Reading the file again replaces the copy in memory, so the 5 below must have been saved by the
  // key steps themselves.
  queLoad(0);
  EXPECT_EQ(entry(0).key, 5) << "written to the file";
  for (int i = 0; i < 12; ++i) panel->lstQueue_KeyDown(Qt::Key_Minus);
  EXPECT_EQ(entry(0).key, -5);
}

TEST_F(QueueTab, TitleCommands) {
  add(u"Ann", "t/Queen - Africa.mp3", u"", 3);
  startOnQueue();
  QStringList answers;
  // Stands in for the prompt: it checks that the current title is offered and returns the next
  // queued answer. A test must queue one answer per command, as takeFirst() needs a list that is
  // not empty.
  panel->askTitle = [&](const QString&, const QString& def, const QString& title) {
    EXPECT_EQ(title, QStringLiteral("Manual Type Song Title"));
    EXPECT_EQ(def, entry(0).title);
    return answers.takeFirst();
  };
  click(0);
  const QString before = entry(0).title;
  // Cancel and an empty answer save nothing: an unsaved change in memory stays unsaved.
  queEditSong(0, 0, u"unsaved", nullptr, nullptr, 255, 0);
  answers << QString() << QString();
  panel->nmQueEditTitle_Click();
  panel->nmQueEditTitle_Click();
  queLoad(0);
  EXPECT_EQ(entry(0).title, before);

  // 30 + 3 + 27 makes 60 characters, with a separator inside that must survive the save.
  const QString sixty = QString(30, u'a') + QStringLiteral(" | ") + QString(27, u'b');
  answers << sixty;
  panel->nmQueEditTitle_Click();
  queLoad(0);
  EXPECT_EQ(entry(0).title, sixty);
  EXPECT_EQ(entry(0).key, 3) << "a typed title keeps the key";

  // The reset takes the title from the file name again and drops the key from 3 to 0; the clean-up
  // after it removes the artist part.
  panel->nmQueReset_Click();
  EXPECT_EQ(entry(0).title, QStringLiteral("Queen - Africa"));
  EXPECT_EQ(entry(0).key, 0);
  panel->nmQueCleanUp_Click();
  EXPECT_EQ(entry(0).title, QStringLiteral("Africa"));
  // Raises the key to 1 first, so that the 0 after the second reset is a real change.
  panel->lstQueue_KeyDown(Qt::Key_Equal);
  panel->nmQueReset2_Click();
  EXPECT_EQ(entry(0).key, 0);

  // On another tab the keys change nothing.
  panel->ctlTabStrip1->SetCurTab(3, false, true);
  const QString now = entry(0).title;
  panel->lstQueue_KeyDown(Qt::Key_F8);
  EXPECT_EQ(entry(0).title, now);
}

// With the title limit passed in, the field takes 260 characters; without it the limit is 40, too
// short for the 60-character title typed in the test before.
TEST_F(QueueTab, TheTitlePromptTakesAWholeTitle) {
  zel::app::frmGetInput f;
  f.begin(QStringLiteral("Song Title"), QString(), QStringLiteral("Manual Type Song Title"), zel::app::ctlSearch::kTitleUnits);
  EXPECT_EQ(f.txtInput()->maxLength(), 260);
  zel::app::frmGetInput g;
  g.begin(QStringLiteral("Name"), QString(), QStringLiteral("Name"));
  EXPECT_EQ(g.txtInput()->maxLength(), 40);
}

TEST_F(QueueTab, UpdateListHandsOverNamesTextStringAndIcons) {
  add(u"Ann", "u/A.mp3");
  add(u"Bob", "u/B.mp3", u"hi");
  queAddSong(0, plat::utf8ToUtf16(song("u/C.mp3")).c_str(), u"Cy", u"", 0, 1700000000, -1, nullptr, nullptr);
  add(u"Dee", "u/D.mp3", u"yo");
  // Singers are added before the load, because the row icons depend on who is saved at that time.
  sngAddSinger(u"Cy");
  sngAddSinger(u"Dee");
  startOnQueue();
  // The four rows cover each pairing: 1 is a singer not saved and no message, 2 the same with a
  // message, 3 a saved singer without one, 4 a saved singer with one.
  EXPECT_EQ(panel->queueRowIcons, (std::vector<int32_t>{1, 2, 3, 4}));
  zel::UpcomingSingers& up = zel::upcomingSingers();
  EXPECT_EQ(up.pendingName(0), u"Ann");
  EXPECT_EQ(up.pendingName(2), u"Cy");
  ASSERT_FALSE(server.strings.empty());
  // Singer and title are joined by one bar and entries by two. All four entries are in the string.
  EXPECT_EQ(server.strings.back(), QStringLiteral("Ann|A||Bob|B||Cy|C||Dee|D"));
  EXPECT_FALSE(server.forced);

  // An emptied queue clears the three names and hands over the empty string.
  queDeleteAll(0);
  queSave(0);
  panel->LoadQueue();
  EXPECT_EQ(up.pendingName(0), u"");
  EXPECT_EQ(up.pendingName(2), u"");
  EXPECT_EQ(server.strings.back(), QString());
}

}  // namespace
}  // namespace paneltest
