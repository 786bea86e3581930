// Drops on the playlist and drags out of it, in the main window on the real engine: Qt drag
// events go to the list's panel (104) and the control (122) as the engine registered them, and
// come back through the window's message handling.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QUrl>
#include <QApplication>
#include <QMouseEvent>
#include <fstream>

#include "app/lines/registerlines.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/playlist/registerplaylist.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/listviewhooks.h"
#include "tests/app/lines/linestest.h"
#include "tests/app/main_fixture.h"

using namespace linestest;
using zel::app::ctlPlaylist;
using zel::app::frmMain;

namespace {

// The program's calls, but a drag runs what the test says in place of the pointer's travels,
// and the log is kept.
class DragCalls : public zel::app::PlaylistCalls {
 public:
  // Runs inside zelStartDrag, before it returns, so it sees the program as it stands in the middle
  // of a drag. When empty, the drag ends without a drop here.
  std::function<void()> duringDrag;
  // One entry for each drag begun, its paths joined with "|". The size therefore tells whether a
  // drag started at all.
  std::vector<std::string> dragged;
  std::vector<std::string> logs;
  // The paths come as one block, each closed by a zero, with an empty one ending the list. The
  // step of length + 1 jumps over that zero: "a", 0, "b", 0 is logged as "a|b".
  int32_t zelStartDrag(const std::u16string& paths) override {
    std::string joined;
    for (const char16_t* at = paths.c_str(); *at; at += std::char_traits<char16_t>::length(at) + 1)
      joined += (joined.empty() ? "" : "|") + QString::fromStdU16String(at).toStdString();
    dragged.push_back(joined);
    if (duringDrag) duringDrag();
    return 1;
  }
  void LogInfo(const QString& text) override { logs.push_back(text.toStdString()); }
};

// Runs the main window with the playlist inside it. SetUp only prepares options, factories and
// calls; a test has to call open() before it touches w or p. Rows are counted from 1 in the
// helpers, while the queue store and the view's model count from 0, so the helpers convert in both
// directions.
class PlaylistDnDTest : public LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    decks.reset();
    maintest::defaultOptions();
    m::Options.VisibleLines = 2;
    m::Options.ExtraLines = 0;
    m::Options.PlaylistPlayerShown = 1;
    // List 2 lives in the engine's store and not in the fixture, so it is emptied here and again
    // in TearDown; otherwise the entries of one case would turn up in the next.
    queDeleteAll(2);
    zelSetRegInt("Playlist Selected", 0);
    zel::app::registerDeckLines();
    zel::app::registerPlaylistPlayer();
    // The engine finds a list's panel (the drop target) through the list hooks.
    widgets::installListViewHooks();
    calls.dragged.clear();
    calls.logs.clear();
    calls.duringDrag = nullptr;
    // Set before open() builds the window, so the drags and log lines of the player go to the test
    // from its first moment.
    zel::app::setPlaylistCalls(&calls);
  }
  void TearDown() override {
    // p is borrowed from the window, so it is cleaned up and dropped before w goes. The engine's
    // message window is cleared first too, as the handle dies with w, and the calls are taken away
    // only after the player that uses them is gone.
    if (p) p->CleanUp();
    p = nullptr;
    zel::setMessageWindow(0);
    w.reset();
    zel::app::setPlaylistCalls(nullptr);
    zel::app::formFactories() = {};
    queDeleteAll(2);
    m::ResetDragState();
    m::ClearCurrentSinger();
    zelSetListViewHooks(nullptr);
    LinesTest::TearDown();
  }
  // Gives the full path in the test's folder and writes a one-second WAV only when none is there.
  // A song may thus be named repeatedly in a test without being rewritten.
  std::string song(const std::string& name) {
    const std::string path = dir.file(name);
    if (!std::ifstream(path).good()) writeWav(path, 1.0);
    return path;
  }
  // The list holds the songs s1.wav .. sn.wav, in order.
  void open(int n) {
    // The ASSERT macros leave only open() and not the test that called it, so a failure here can
    // be followed by further ones from a null p.
    for (int i = 1; i <= n; ++i) {
      const std::u16string s = QString::fromStdString(song("s" + std::to_string(i) + ".wav")).toStdU16String();
      ASSERT_GE(queAddSong(2, s.c_str(), u"", nullptr, 0, 0, -1, nullptr, nullptr), 0);
    }
    // The player reads list 2 from its saved file, so the save has to come before the window is
    // built.
    ASSERT_EQ(queSave(2), 0);
    w = std::make_unique<frmMain>(engine);
    w->resize(1400, 800);
    // The engine's reports need both steps: the window handle they are sent to, and the dispatch
    // that handles them there.
    zel::setMessageWindow(w->messageWindow());
    w->dispatch().install();
    w->Update(1);
    p = dynamic_cast<ctlPlaylist*>(w->playlist());
    ASSERT_NE(p, nullptr);
    w->show();
  }
  // The entries' file names, without their folder.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // Reads the queue store and not the view, so a row that is only drawn in the right place does
    // not pass. Tests compare the view's row count and selection separately.
    for (int i = 0; i < queGetCount(2); ++i) {
      char16_t path[kZelQueuePathUnits] = {};
      queGetSong(2, i, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      out.push_back(QFileInfo(QString::fromUtf16(path)).fileName().toStdString());
    }
    return out;
  }
  std::vector<int> selectedRows() {
    std::vector<int> out;
    for (int r = 0; r < p->lstPlaylist->cells()->rowCount(); ++r)
      if (p->lstPlaylist->selectionModel()->isRowSelected(r, {})) out.push_back(r + 1);
    return out;
  }
  // Replaces the selection with the given 1-based rows. The first one given also becomes the
  // focused row; NoUpdate moves the focus without touching what is selected. The order of the
  // argument therefore matters to a drag of several rows, which names the focused row as its
  // source.
  void select(const std::vector<int>& rows) {
    auto* sel = p->lstPlaylist->selectionModel();
    sel->clearSelection();
    bool first = true;
    for (int r : rows) {
      const QModelIndex i = p->lstPlaylist->cells()->index(r - 1, 0);
      sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      if (first) sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
      first = false;
    }
  }
  // The middle of the 1-based row, in the list panel's pixels; 0: below the last row.
  QPoint rowPoint(int row) {
    // Three pixels above the panel's lower edge, which is below the last row only while the list
    // is too short to fill the panel.
    if (row == 0) return QPoint(20, p->pDND->height() - 3);
    const QRect r = p->lstPlaylist->visualRect(p->lstPlaylist->cells()->index(row - 1, 1));
    // visualRect answers in viewport pixels, but the drag events go to the panel, so the point has
    // to be mapped up to it.
    return p->lstPlaylist->viewport()->mapTo(p->pDND, r.center());
  }
  // The caller owns the result. The files travel as local-file URLs, the form in which a file
  // manager offers them.
  static QMimeData* filesOf(const std::vector<std::string>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
    data->setUrls(urls);
    return data;
  }
  // A drag of the files over the target to the point and its drop there; true when taken.
  bool drop(QWidget* target, QPoint at, const std::vector<std::string>& paths) {
    // The events hold only a pointer to the data, so it must live until the last one has been
    // handled. Enter, move and drop are sent in the order of a real drag, but the drop is sent
    // even if the first two were refused; only its own answer is returned.
    std::unique_ptr<QMimeData> data(filesOf(paths));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent d(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &d);
    return d.isAccepted();
  }
  // The selected rows dragged out and dropped on the row (0: below the last one).
  void dragRowsOnto(int row) {
    // The paths are made from the row numbers, which holds only while row r still has s<r>.wav, as
    // after open(). Rows 3 to 5 give s3.wav, s4.wav and s5.wav. The lambda runs within
    // lstPlaylist_OLEStartDrag, so the drop arrives while the playlist is still the drag's source.
    calls.duringDrag = [this, row] {
      std::vector<std::string> paths;
      for (int r : selectedRows()) paths.push_back(dir.file("s" + std::to_string(r) + ".wav"));
      drop(p->pDND, rowPoint(row), paths);
    };
    p->lstPlaylist_OLEStartDrag();
    calls.duringDrag = nullptr;
    // The engine's end of its drag.
    w->dispatch().handle(ZM_FILES_DROPPED, 0, 0, {});
  }

  DragCalls calls;
  // The window is built on this engine and declared after it, so it is destroyed first.
  maintest::RecordingEngine engine;
  std::unique_ptr<frmMain> w;
  ctlPlaylist* p = nullptr;
};

using S = std::vector<std::string>;
using R = std::vector<int>;

TEST_F(PlaylistDnDTest, FilesDroppedLandBeforeTheHighlightedRow) {
  const std::string a = song("a.wav"), b = song("b.wav"), txt = dir.file("notes.txt");
  // The file does exist, so it is turned away for what it is and not for being missing.
  std::ofstream(txt) << "not a song\n";
  const std::string m3u = dir.file("three.m3u");
  std::ofstream(m3u) << "#EXTM3U\n" << song("x.wav") << "\n" << song("y.wav") << "\n" << song("z.wav") << "\n";
  struct Case {
    const char* name;
    int rows;       // the list's rows before
    int onto;       // the row under the pointer (0 below the last), -1 the control outside the list
    S paths;
    S list;
    R selected;
    int invalid;    // "Invalid File: " lines
  };
  // In the case with a bad middle file, a.wav goes before row 1 and b.wav right behind it: the
  // refused file takes no place in the run and leaves no gap in the selection. The new entries end
  // up selected in each case, and the old ones do not.
  const std::vector<Case> cases = {
      {"onto row 2", 3, 2, {a}, {"s1.wav", "a.wav", "s2.wav", "s3.wav"}, {2}, 0},
      {"below the rows: the end", 2, 0, {a}, {"s1.wav", "s2.wav", "a.wav"}, {3}, 0},
      {"on the control outside the list: the end", 2, -1, {a}, {"s1.wav", "s2.wav", "a.wav"}, {3}, 0},
      {"an empty list", 0, 0, {a, b}, {"a.wav", "b.wav"}, {1, 2}, 0},
      {"three with a bad middle one", 2, 1, {a, txt, b}, {"a.wav", "b.wav", "s1.wav", "s2.wav"}, {1, 2}, 1},
      {"a list file's entries in a run", 2, 2, {m3u}, {"s1.wav", "x.wav", "y.wav", "z.wav", "s2.wav"}, {2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty list and a new window. The framework's own SetUp and TearDown
    // enclose the loop, so this order keeps the calls paired; in the first round p is still null
    // and TearDown skips its clean-up.
    TearDown();
    SetUp();
    open(c.rows);
    // Drops what opening the window logged, so that the count below covers the drop alone.
    calls.logs.clear();
    // The point is in the target's own pixels: (5, 5) lies in the control's corner, outside the
    // list panel.
    QWidget* target = c.onto < 0 ? static_cast<QWidget*>(p) : p->pDND;
    EXPECT_TRUE(drop(target, c.onto < 0 ? QPoint(5, 5) : rowPoint(c.onto), c.paths));
    EXPECT_EQ(names(), c.list);
    EXPECT_EQ(p->lstPlaylist->cells()->rowCount(), queGetCount(2)) << "one row per entry";
    EXPECT_EQ(selectedRows(), c.selected);
    // rfind with position 0 matches only at the start of a line, so it works as a "starts with".
    EXPECT_EQ(std::count_if(calls.logs.begin(), calls.logs.end(),
                            [](const std::string& l) { return l.rfind("Invalid File: ", 0) == 0; }),
              c.invalid);
    EXPECT_EQ(p->dropHighlightRow(), 0) << "the highlight goes with the drop";
    if (c.rows == 0) EXPECT_EQ(zelGetPlayingIndex(), 0) << "the first entry became current";
  }
}

TEST_F(PlaylistDnDTest, OneDroppedFileCarriesTheDraggedSingerTwoDoNot) {
  open(1);
  // The spaces around the name are there on purpose: the entry has to come out as "Ann", with the
  // key 3 beside it.
  m::SetCurrentSinger(QStringLiteral("  Ann "), 3);
  ASSERT_TRUE(drop(p->pDND, rowPoint(0), {song("a.wav")}));
  EXPECT_EQ(m::CurrentSinger.valid, 0) << "the drop ends the drag";
  m::SetCurrentSinger(QStringLiteral("Bob"), 2);
  // With two files it would be unclear whose singer Bob is, so neither entry gets the name or the
  // key 2.
  ASSERT_TRUE(drop(p->pDND, rowPoint(0), {song("b.wav"), song("c.wav")}));
  const std::vector<std::pair<std::string, int>> want = {{"Ann", 3}, {"Unknown Singer", 0}, {"Unknown Singer", 0}};
  // Entry 0 is s1.wav from open(), so the three dropped songs are the entries 1 to 3.
  for (int i = 1; i <= 3; ++i) {
    char16_t singer[kZelQueueSingerUnits] = {};
    // Starts at a value that no entry is expected to have, so a key of 0 must really have been
    // read.
    int16_t key = 9;
    queGetSong(2, i, nullptr, nullptr, singer, nullptr, nullptr, &key, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(QString::fromUtf16(singer).toStdString(), want[static_cast<size_t>(i - 1)].first);
    EXPECT_EQ(key, want[static_cast<size_t>(i - 1)].second);
  }
}

TEST_F(PlaylistDnDTest, RowsDraggedInsideMove) {
  struct Case {
    const char* name;
    R rows;
    int onto;  // 0 below the last row
    S list;
    R selected;
  };
  // Rows land before the row under the pointer. Row 2 dropped onto row 3 would by that rule stay
  // where it is, so a single row onto its next neighbour trades places with it instead. A drop
  // onto one of the dragged rows changes neither the order nor the selection.
  const std::vector<Case> cases = {
      {"3 to 5 onto 1", {3, 4, 5}, 1, {"s3", "s4", "s5", "s1", "s2", "s6"}, {1, 2, 3}},
      {"3 to 5 past the end", {3, 4, 5}, 0, {"s1", "s2", "s6", "s3", "s4", "s5"}, {4, 5, 6}},
      {"one row onto the next: swapped", {2}, 3, {"s1", "s3", "s2", "s4", "s5", "s6"}, {3}},
      {"a run onto one of its rows: nothing", {2, 3}, 3, {"s1", "s2", "s3", "s4", "s5", "s6"}, {2, 3}},
      {"a row onto itself: nothing", {4}, 4, {"s1", "s2", "s3", "s4", "s5", "s6"}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    open(6);
    select(c.rows);
    dragRowsOnto(c.onto);
    S got = names();
    // Cuts the four characters of ".wav" to match the short names in the table.
    for (auto& n : got) n.resize(n.size() - 4);
    EXPECT_EQ(got, c.list);
    EXPECT_EQ(selectedRows(), c.selected);
    EXPECT_EQ(calls.dragged.size(), 1u);
    // 0 means that no playlist row is the source of a drag; a leftover number could make the next
    // drop look like a move.
    EXPECT_EQ(m::PlaylistSourceIndex, 0);
  }
}

TEST_F(PlaylistDnDTest, AMoveKeepsThePlayingEntry) {
  open(5);
  ASSERT_EQ(zelSetPlayingIndex(0), 0);
  // s4 moves from below the playing entry to above it, which pushes s1 from index 0 to 1. The
  // playing index has to follow the entry and not keep its number.
  select({4});
  dragRowsOnto(1);
  EXPECT_EQ(names()[0], "s4.wav");
  EXPECT_EQ(zelGetPlayingIndex(), 1) << "still s1";
}

TEST_F(PlaylistDnDTest, ABrokenSelectionCannotBeDroppedBack) {
  open(5);
  // The gap at row 3 is what matters: a connected run can be moved inside the list, separate rows
  // cannot.
  select({2, 4});
  // Starts as true so that the check fails if the drag, and with it the lambda, never runs.
  bool offeredDuring = true;
  calls.duringDrag = [&] {
    offeredDuring = p->pDND->acceptDrops() || p->acceptDrops();
    // A drop is tried anyway, and the unchanged names below show that it moved and added nothing.
    drop(p->pDND, rowPoint(1), {dir.file("s2.wav"), dir.file("s4.wav")});
  };
  p->lstPlaylist_OLEStartDrag();
  EXPECT_FALSE(offeredDuring) << "the playlist is no drop target for this drag";
  EXPECT_EQ(calls.dragged, (S{dir.file("s2.wav") + "|" + dir.file("s4.wav")})) << "it still goes out, to decks and lists";
  EXPECT_EQ(names(), (S{"s1.wav", "s2.wav", "s3.wav", "s4.wav", "s5.wav"}));
  w->dispatch().handle(ZM_FILES_DROPPED, 0, 0, {});
  EXPECT_TRUE(p->pDND->acceptDrops()) << "registered again once the drag is over";
}

TEST_F(PlaylistDnDTest, ADragThatEndsElsewhereLeavesNoStaleSource) {
  open(4);
  // Dragged out and let go outside the program: no drop here.
  select({3});
  p->lstPlaylist_OLEStartDrag();
  EXPECT_EQ(m::PlaylistSourceIndex, 0) << "cleared when the drag returns";
  // Nothing to drag (the selected row's file is gone): no drag, no source.
  QFile::remove(QString::fromStdString(dir.file("s2.wav")));
  select({2});
  p->lstPlaylist_OLEStartDrag();
  EXPECT_EQ(calls.dragged.size(), 1u) << "no drag began";
  EXPECT_EQ(m::PlaylistSourceIndex, 0);
  // The file manager's drop that follows adds its file; the selected row stays put.
  select({3});
  // Leaves the marker of a playlist drag in place by hand. With no source row set, the drop still
  // has to count as one from outside: a.wav is added at the top and the selected s3.wav is not
  // moved.
  p->lstPlaylist->setProperty("Tag", QStringLiteral("cont"));
  ASSERT_TRUE(drop(p->pDND, rowPoint(1), {song("a.wav")}));
  EXPECT_EQ(names(), (S{"a.wav", "s1.wav", "s2.wav", "s3.wav", "s4.wav"}));
}

TEST_F(PlaylistDnDTest, AMessageDragHighlightsNoRow) {
  open(3);
  // The flag is set only for the enter event. The move sent after clearing it uses the same point
  // and files, so the flag alone explains the missing highlight.
  m::MessageDragFlag = 1;
  std::unique_ptr<QMimeData> data(filesOf({song("a.wav")}));
  QDragEnterEvent enter(rowPoint(2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(p->pDND, &enter);
  EXPECT_EQ(p->dropHighlightRow(), 0);
  m::MessageDragFlag = 0;
  QDragMoveEvent move(rowPoint(2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(p->pDND, &move);
  EXPECT_EQ(p->dropHighlightRow(), 2) << "an ordinary drag does";
  // The list view counts from 0 here, so index 1 is the row that dropHighlightRow() calls 2.
  EXPECT_TRUE(p->lstPlaylist->isDropHighlighted(1));
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(p->pDND, &leave);
  EXPECT_EQ(p->dropHighlightRow(), 0);
}

TEST_F(PlaylistDnDTest, ADragOutCarriesTheRowsFilesAndSinger) {
  open(3);
  const std::u16string singer = u"Cleo";
  // Entry 1 in the store is row 2 in the list, the row dragged below.
  ASSERT_EQ(queEditSong(2, 1, nullptr, singer.c_str(), nullptr, 4, 0), 0);
  select({2});
  // Both numbers start at values the checks do not accept, so they also prove that the lambda ran.
  int32_t sourceDuring = 0, singerValid = -1;
  QString singerDuring;
  // The values are copied during the drag because the source row is cleared by the time the call
  // returns. The lambda stays installed and fills the same variables again in the second drag.
  calls.duringDrag = [&] {
    sourceDuring = m::PlaylistSourceIndex;
    singerValid = m::CurrentSinger.valid;
    singerDuring = m::CurrentSinger.name;
  };
  p->lstPlaylist_OLEStartDrag();
  EXPECT_EQ(calls.dragged, (S{dir.file("s2.wav")}));
  EXPECT_EQ(sourceDuring, 2);
  EXPECT_EQ(singerValid, 1) << "one row: its entry's singer travels";
  EXPECT_EQ(singerDuring, QStringLiteral("Cleo")) << "a named singer goes with any song";
  // The marker outlives the return of the drag call and goes only when the engine's message has
  // been handled.
  EXPECT_EQ(p->listMarker(), QStringLiteral("cont"));
  w->dispatch().handle(ZM_FILES_DROPPED, 0, 0, {});
  EXPECT_EQ(p->listMarker(), QString()) << "the marker goes with the drag";

  select({1, 2});
  p->lstPlaylist_OLEStartDrag();
  EXPECT_EQ(calls.dragged.back(), dir.file("s1.wav") + "|" + dir.file("s2.wav"));
  EXPECT_EQ(singerValid, 0) << "two rows carry none";
  EXPECT_EQ(sourceDuring, 1) << "the focused row";
}

TEST_F(PlaylistDnDTest, AMouseDragOnARowStartsTheDrag) {
  open(3);
  QWidget* vp = p->lstPlaylist->viewport();
  const QRect r = p->lstPlaylist->visualRect(p->lstPlaylist->cells()->index(1, 1));
  // Three times the drag distance, so the pointer is clearly past the threshold below which Qt
  // takes the movement for a click.
  const QPointF from = r.center(), to = from + QPointF(0, 3 * QApplication::startDragDistance());
  QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(vp, &press);
  // The view's first move arms its drag, the next one starts it.
  for (int i = 0; i < 2; ++i) {
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
  }
  QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(vp, &release);
  // Exactly one: the second move must start the drag, and neither the first move nor the release
  // may start another.
  ASSERT_EQ(calls.dragged.size(), 1u);
  EXPECT_EQ(calls.dragged[0], dir.file("s2.wav"));
}

}  // namespace
