// The decks as the main window holds them: its deck factory, its crossfader and sliders calls, a
// deck's focus moves and drops through its own message window, a removed dead deck, and the map
// of what the program shows that scripts drive it by.
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>

#include "app/lines/registerlines.h"
#include "app/widgets/uimap.h"
#include "tests/app/lines/linestest.h"
#include "tests/app/main_fixture.h"
#include "tests/app/themetest.h"

using namespace linestest;
using zel::app::frmMain;
using zel::app::rd;

namespace {

// Runs a real frmMain with real ctlLine decks over a recording engine, so deck, window and message
// handling are tested together. Each test starts with three decks and may change Options and call
// Update again.
class DecksInMainWindow : public LinesTest {
 protected:
  // The order matters: the options and the deck factory have to be in place before the window is
  // built and Update(1) brings the decks to the wanted number.
  void SetUp() override {
    LinesTest::SetUp();
    decks.reset();
    maintest::defaultOptions();
    // Set after defaultOptions, which resets the whole Options record and would undo it. With no
    // extra lines the window ends up with exactly 3 decks.
    m::Options.VisibleLines = 3;
    m::Options.ExtraLines = 0;
    zel::app::registerDeckLines();
    w = std::make_unique<frmMain>(engine);
    w->resize(1200, 800);
    zel::setMessageWindow(w->messageWindow());
    w->Update(1);
  }
  // Goes backwards through SetUp: the message window handle is cleared while the window still
  // exists, and the factories are emptied so that the next test does not inherit the real decks.
  void TearDown() override {
    zel::setMessageWindow(0);
    w.reset();
    zel::app::formFactories() = {};
    LinesTest::TearDown();
  }
  // The cast is dereferenced without a check, so the index must be below deckCount() and the deck
  // must be a ctlLine. The first test asserts both before it uses this.
  ctlLine& deck(int i) { return *dynamic_cast<ctlLine*>(w->deck(i)); }
  // Declared before w, so by member order it outlives the window that is built on it.
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
};

}  // namespace

TEST_F(DecksInMainWindow, TheWindowsDecksAreDeckLines) {
  ASSERT_EQ(w->deckCount(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(dynamic_cast<ctlLine*>(w->deck(i)), nullptr);
    EXPECT_EQ(deck(i).number, i);
    EXPECT_EQ(deck(i).objectName(), QStringLiteral("ctlLine_%1").arg(i));
    EXPECT_EQ(deck(i).initialised, 1);
    EXPECT_EQ(&deck(i).host(), &zel::app::mainWindowLineHost());
  }
  EXPECT_EQ(zel::app::mainWindowLineHost().line(1), &deck(1));
  EXPECT_EQ(zel::app::mainWindowLineHost().ValueLeft(), 100) << "no crossfader: full on both sides";

  // The crossfader's moves reach the deck on its side.
  deck(0).setXfState(1);
  // Deck 0 has side state 1, so it takes the first value, 30, and not 80; XFaderLeftLine then
  // holds its number, 0.
  w->XFader_Scroll(30, 80);
  EXPECT_EQ(deck(0).XFValue, 30);
  EXPECT_EQ(m::XFaderLeftLine, 0);
  // The side button takes the side from every other deck through the window.
  deck(1).Btn_MouseDown(19, 1, 0, 1, 1);
  // State 1 has moved to deck 1, and deck 0 falls back to 3, the state of a deck without a side.
  EXPECT_EQ(deck(1).xfState(), 1);
  EXPECT_EQ(deck(0).xfState(), 3);

  // A file dropped on a deck goes through the window's message handling.
  const std::string song = writeMp3(dir.file("a.mp3"), 2.0);
  w->InitDND(0);
  EXPECT_TRUE(deck(2).acceptDrops());
  w->dispatch().install();
  // The events keep only a pointer to the data, so it has to live until both have been sent.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(song))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&deck(2), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&deck(2), &drop);
  // The load goes on after the drop returns. Both conditions are needed: the name shows that this
  // file was taken, the flag that its loading is over.
  ASSERT_TRUE(waitUntil([&] { return deck(2).FileName().toStdString() == song && rd(deck(2).record().loading) == 0; }));

  // The title window is painted by its deck through the window's procedure.
  EXPECT_EQ(deck(2).pFile->property("UserData").toInt(), 3);

  // A dead deck that the window removes leaves nothing behind in the engine.
  LINES_IN_OWN_PROCESS(
    LineSlot* slot = deck(2).record().slot;
    deck(2).lineDead();
    ASSERT_TRUE(waitUntil([&] { return slot->feedRunning.load() == 0; }));
    m::Options.VisibleLines = 2;
    w->Update(1);
    EXPECT_EQ(w->deckCount(), 2);
    EXPECT_EQ(slot->record.load(), nullptr);
  );
}

// A map line has seven fields parted by tabs: path first, then global x and y, with the state
// flags in field 5 and the shown value in field 6.
TEST_F(DecksInMainWindow, TheMapNamesWhatIsShown) {
  w->show();
  // The condition is never true, so this simply runs the event loop for 100 ms, which lets the
  // shown window settle before the map is taken.
  shelltest::processUntil([] { return false; }, 100);
  const QString map = widgets::uiMapText();
  const QStringList lines = map.split(u'\n');
  // The tab after the path makes the match exact: without it "btn_2" would also find "btn_23". An
  // unknown path gives an empty list, whose value(6) is an empty string rather than an error.
  auto lineOf = [&](const QString& path) -> QStringList {
    for (const QString& l : lines)
      if (l.startsWith(path + u'\t')) return l.split(u'\t');
    return {};
  };
  const QStringList btn2 = lineOf(QStringLiteral("frmMain/ctlLine_0/btn_2"));
  ASSERT_EQ(btn2.size(), 7) << map.left(2000).toStdString();
  const QPoint at = deck(0).btn[2]->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(btn2[1].toInt(), at.x());
  EXPECT_EQ(btn2[2].toInt(), at.y());
  EXPECT_EQ(btn2[3], QStringLiteral("38"));
  EXPECT_EQ(btn2[5], QStringLiteral("e"));
  EXPECT_EQ(btn2[6], QStringLiteral("open_off"));
  EXPECT_EQ(lineOf(QStringLiteral("frmMain/ctlLine_0/btn_23")).value(6), QStringLiteral("punch1"));
  EXPECT_TRUE(lineOf(QStringLiteral("frmMain/ctlLine_0/lKey")).isEmpty()) << "an empty deck shows no key";
  EXPECT_EQ(lineOf(QStringLiteral("frmMain")).value(6), w->windowTitle());
  EXPECT_TRUE(lineOf(QStringLiteral("frmMain/ctlLine_0/pTracker")).isEmpty()) << "hidden widgets are left out";
}

// Builds a small window of plain Qt widgets, one for each kind of value the map can show, then
// checks the map as text and as a file that is kept up to date.
TEST(UiMap, ValuesRowsHeadersAndARenamedFile) {
  shelltest::ensureApp();
  QWidget win;
  win.setObjectName(QStringLiteral("frmTest"));
  win.setWindowTitle(QStringLiteral("Test\tWindow"));
  auto* box = new QWidget(&win);  // a plain container: left out of the paths
  box->setObjectName(QStringLiteral("pBox"));
  auto* edit = new QLineEdit(QStringLiteral("typed"), box);
  edit->setObjectName(QStringLiteral("txtName"));
  auto* check = new QCheckBox(QStringLiteral("Tick"), box);
  check->setObjectName(QStringLiteral("chkTick"));
  check->setChecked(true);
  check->move(0, 30);
  auto* slider = new QSlider(&win);
  slider->setObjectName(QStringLiteral("sldLevel"));
  slider->setValue(42);
  slider->setEnabled(false);
  slider->move(100, 0);
  auto* table = new QTableView(&win);
  table->setObjectName(QStringLiteral("lstSongs"));
  QStandardItemModel model(2, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Length")});
  model.setItem(0, 0, new QStandardItem(QStringLiteral("One")));
  model.setItem(0, 1, new QStandardItem(QStringLiteral("3:00")));
  // The cell at row 1, column 1 is left unset on purpose for the test of a row with an empty cell,
  // "Two | ".
  model.setItem(1, 0, new QStandardItem(QStringLiteral("Two")));
  table->setModel(&model);
  table->setGeometry(0, 60, 300, 200);
  auto* hidden = new QLineEdit(&win);
  hidden->setObjectName(QStringLiteral("txtHidden"));
  hidden->hide();
  win.resize(400, 300);
  win.show();
  shelltest::processUntil([] { return false; }, 50);
  const QString map = widgets::uiMapText();
  // Looks for one line that has this exact path and ends in the tail; the fields between them,
  // such as the position, are not compared.
  auto has = [&](const QString& start, const QString& tail) {
    for (const QString& l : map.split(u'\n'))
      if (l.startsWith(start + u'\t') && l.endsWith(tail)) return true;
    return false;
  };
  // The tab in the title comes out as a backslash and a t, since a real one would be read as the
  // start of another field.
  EXPECT_TRUE(has(QStringLiteral("frmTest"), QStringLiteral("Test\\tWindow")));
  // The container does have a line of its own; it is only missing from its children's paths, as in
  // frmTest/txtName. Any line ends with an empty tail, so just the path is checked.
  EXPECT_TRUE(has(QStringLiteral("frmTest/pBox"), QString()));
  EXPECT_TRUE(has(QStringLiteral("frmTest/txtName"), QStringLiteral("\ttyped")));
  // The flags are "e" for enabled and "c" for checked; the disabled slider below has neither and
  // shows "-".
  EXPECT_TRUE(has(QStringLiteral("frmTest/chkTick"), QStringLiteral("\tec\t1")));
  EXPECT_TRUE(has(QStringLiteral("frmTest/sldLevel"), QStringLiteral("\t-\t42")));
  EXPECT_TRUE(has(QStringLiteral("frmTest/lstSongs"), QStringLiteral("\trows=2")));
  // Rows are numbered from 0 after the table's path, with their cells joined by " | ".
  EXPECT_TRUE(has(QStringLiteral("frmTest/lstSongs#0"), QStringLiteral("One | 3:00")));
  EXPECT_TRUE(has(QStringLiteral("frmTest/lstSongs#1"), QStringLiteral("Two | ")));
  EXPECT_TRUE(has(QStringLiteral("frmTest/lstSongs/header#1"), QStringLiteral("Length")));
  EXPECT_FALSE(map.contains(QStringLiteral("txtHidden")));

  zeltest::TempDir dir;
  const QString path = QString::fromStdString(dir.file("map.txt"));
  widgets::startUiMap(path, 20);
  // Changed after the start, so the wait below succeeds only on a file written with the new text.
  // A file that cannot be opened yet just counts as not ready.
  edit->setText(QStringLiteral("changed"));
  EXPECT_TRUE(shelltest::processUntil([&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("\tchanged\n");
  }, 2000));
  // Stopped before the folder is listed, so that no write is under way while its files are
  // counted.
  widgets::stopUiMap();
  EXPECT_EQ(zeltest::listFolder(dir.path()), (std::vector<std::string>{"map.txt"})) << "no temporary file left";
}

// The window's theme leaves each deck its own black: the first deck, there when the window is
// themed, is drawn as the ones made after it.
TEST_F(DecksInMainWindow, TheFirstDeckIsDrawnLikeTheOthersUnderTheTheme) {
  themetest::ProgramTheme theme;
  // Only one deck exists when the theme is applied; the other two are made by the second Update(1)
  // and never go through ApplyFormTheme here.
  m::Options.VisibleLines = 1;
  auto main = std::make_unique<frmMain>(engine);
  main->resize(1200, 800);
  main->Update(1);
  ASSERT_GE(main->deckCount(), 1);
  zel::app::VisualStyles::ApplyFormTheme(main.get());
  m::Options.VisibleLines = 3;
  main->Update(1);
  ASSERT_EQ(main->deckCount(), 3);
  auto* first = dynamic_cast<ctlLine*>(main->deck(0));
  auto* third = dynamic_cast<ctlLine*>(main->deck(2));
  const QImage a = first->grab().toImage(), b = third->grab().toImage();
  // The loop below reads both images at the same coordinates, so equal sizes are a precondition.
  ASSERT_EQ(a.size(), b.size());
  // Counts the pixels whose colour differs; the mask drops the alpha byte.
  int differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += (a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu);
  // Fewer than one pixel in 50 may differ: for 40,000 pixels the count must stay below 800.
  EXPECT_LT(differ, a.width() * a.height() / 50) << "pixels that differ";
  // Two decks that were both wrong would still match, so a point near the lower left corner is
  // also checked to be black.
  EXPECT_EQ(themetest::pixel(first, {2, a.height() - 3}), 0x000000u);
}
