// The playlist's file commands on the real store and a temporary folder tree: the folder scan,
// opening a playlist file into the list, and saving the list as one. The dialogs and the message
// boxes are answered by the test.
#include <QApplication>
#include <QItemSelectionModel>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/playlist/playlistfilecalls.h"
#include "tests/app/dispatch_host.h"
#include "app/widgets/enginelistview.h"
#include "tests/app/lines/linestest.h"

namespace {

namespace fs = std::filesystem;
namespace m = zel::app::mdlAPI;
using zel::app::ctlPlaylist;

using Host = apptest::DispatchHost;

// The real engine, its saves of list 2 counted.
class EngineCalls : public zel::app::PlaylistCalls {
 public:
  explicit EngineCalls(ZelWindow w) : window_(w) {}
  ZelWindow messageWindow() override { return window_; }
  int32_t deckCount() override { return 0; }
  void LogInfo(const QString& text) override { logs.push_back(text.toStdString()); }
  // Counts the attempt before the base class does the real save, so a failed save counts too.
  // Saves made by calling the engine's queSave directly, as startPlayer does, bypass this object
  // and are not counted.
  int32_t queSave(int32_t list) override {
    ++saves;
    return PlaylistCalls::queSave(list);
  }
  std::vector<std::string> logs;
  // startPlayer sets this back to 0 once the player has started, so a test reads just the saves
  // its own commands caused.
  int32_t saves = 0;

 private:
  ZelWindow window_;
};

// The dialogs answer in turn ("" cancels); the boxes are recorded by title and answer in turn.
class FileCalls : public zel::app::PlaylistFileCalls {
 public:
  std::vector<QString> answers, asked, boxes;
  std::vector<int32_t> boxAnswers;
  // Records the title before looking for an answer, so asked also lists dialogs that had none
  // queued. Those get a null string, which acts as a cancel. With answers {"", "/M"} the first
  // dialog is cancelled, the second returns /M and a third is cancelled again.
  QString take(const QString& title) {
    asked.push_back(title);
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  QString OpenFileDialog(QWidget*, const QString&, const QString& title, const QString&, bool, bool) override {
    return take(title);
  }
  QString SaveFileDialog(QWidget*, const QString&, const QString& title, const QString&, const QString&) override {
    return take(title);
  }
  // Without a queued answer the box returns 1, which the "Add or Replace?" question takes as Yes.
  // Error boxes draw from the same queue, so a test that expects a question and then an error need
  // queue just the answer to the question.
  int32_t message(const QString&, const QString& title, int32_t, const QString&, int32_t, const QString&,
                  int32_t) override {
    boxes.push_back(title);
    if (boxAnswers.empty()) return 1;
    const int32_t a = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return a;
  }
};

// The player with its additions recorded, so the scan is seen apart from the adding.
class ScanPlayer : public ctlPlaylist {
 public:
  std::vector<std::string> added;
  // The base method is deliberately not called: the engine's list stays as it was, and the paths
  // need not be playable or even exist. The position must be -1 on every call, or the test fails.
  void AddToPlaylist(const QString& fName, const QString&, int16_t, int32_t insPos) override {
    EXPECT_EQ(insPos, -1);
    added.push_back(fName.toStdString());
  }
};

// A test fills list 2 with add, calls startPlayer, queues dialog answers in files and then fires a
// menu command. Afterwards entries reads the engine's list while rows and selectedRows read the
// list view, so a command that updates one and not the other is noticed.
class PlaylistFilesTest : public linestest::LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    m::Options.PlaylistPlayerShown = 1;
    // The list is emptied here as well as in TearDown, so entries left by one test cannot show up
    // in the next.
    queDeleteAll(2);
    zelSetRegInt("Playlist Selected", 1);
    host = std::make_unique<Host>();
    // The engine calls need the host's window, so the host is made first. The two setters below
    // take plain pointers; the fixture keeps owning both objects.
    calls = std::make_unique<EngineCalls>(host->window);
    zel::app::setPlaylistCalls(calls.get());
    zel::app::setPlaylistFileCalls(&files);
  }
  void TearDown() override {
    // The player goes first, while the host and both call objects it works with still exist. The
    // pointers are then set to null before the engine calls are freed, so nothing is left pointing
    // at a dead object.
    if (p) {
      p->CleanUp();
      p.reset();
    }
    zel::app::setPlaylistFileCalls(nullptr);
    zel::app::setPlaylistCalls(nullptr);
    calls.reset();
    host.reset();
    queDeleteAll(2);
    LinesTest::TearDown();
  }
  // Creates the parent folders as needed. The content is just the letter x, so these files suit
  // tests that look at names and places, not at sound.
  void touch(const std::string& rel) {
    const fs::path f = fs::path(dir.path()) / rel;
    fs::create_directories(f.parent_path());
    zeltest::writeFile(f.string(), "x");
  }
  std::string wav(const std::string& name) { return linestest::writeWav(dir.file(name), 0.5); }
  // Writes straight to the engine's list, past the player, which is why the tests call it before
  // startPlayer. The UTF-16 copy is held in a local so that its pointer stays valid during the
  // call. A failed ASSERT here leaves this helper but does not stop the test that called it.
  void add(const std::string& path) {
    const std::u16string w = QString::fromStdString(path).toStdU16String();
    ASSERT_GE(queAddSong(2, w.c_str(), u"", nullptr, 0, 0, -1, nullptr, nullptr), 0);
  }
  template <class P = ctlPlaylist>
  P& startPlayer() {
    // The list is saved before the player is made and started. p owns the player and the host just
    // borrows it. The result has the type asked for, so a test using ScanPlayer can reach its
    // added list.
    EXPECT_EQ(queSave(2), 0);
    auto* made = new P;
    p.reset(made);
    host->player = made;
    made->Init(1);
    calls->saves = 0;
    return *made;
  }
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < queGetCount(2); ++i) {
      // The buffer is cleared on every pass, so a call that wrote nothing would give an empty path
      // and not repeat the one before.
      char16_t path[kZelQueuePathUnits] = {};
      queGetSong(2, i, path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      out.push_back(QString::fromUtf16(path).toStdString());
    }
    return out;
  }
  int32_t rows() { return p->lstPlaylist->cells()->rowCount(); }
  // Gives 1-based row numbers. They are sorted because Qt does not promise to return selected rows
  // from top to bottom.
  std::vector<int> selectedRows() {
    std::vector<int> out;
    for (const QModelIndex& i : p->lstPlaylist->selectionModel()->selectedRows()) out.push_back(i.row() + 1);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string m3u(const std::string& name, const std::string& text) {
    zeltest::writeFile(dir.file(name), text);
    return dir.file(name);
  }

  std::unique_ptr<Host> host;
  std::unique_ptr<EngineCalls> calls;
  FileCalls files;
  std::unique_ptr<ctlPlaylist> p;
};

TEST_F(PlaylistFilesTest, TheFolderScanAddsSongsOnceAndPassesOverTheRest) {
  // M is the chosen folder; O is music outside it that two links lead to.
  for (const char* f : {"M/a.mp3", "M/b.MP3", "M/c.mp3", "M/c.CDG", "M/lone.cdg", "M/v.mp4", "M/x.m3u", "M/y.pls",
                        "M/t.txt", "M/w.wav", "M/k.kz", "M/s.7Z", "M/.hidden/f.mp3", "M/sub/e.mp3", "M/sub/deeper/g.flac",
                        "O/o.mp3", "Z/z.mp3", "Z/z.cdg", "Z/readme.txt"})
    touch(f);
  const std::string d = dir.path();
  // Z lies outside the scanned folder, so its loose files play no part. One archive holds a song
  // with its graphics, the other just a text file, and only the first is expected: a .zip is
  // judged by its contents. M/s.7Z, by contrast, holds nothing but an x and is still expected.
  ASSERT_EQ(zeltest::run("cd '" + d + "/Z' && zip -q ../M/pair.zip z.mp3 z.cdg && zip -q ../M/none.Zip readme.txt"), 0);
  // The target is read from the folder that holds the link, so ".." in M/sub means M. A scan that
  // followed it blindly would meet a.mp3 again as M/sub/up/a.mp3 and keep descending.
  fs::create_directory_symlink("..", d + "/M/sub/up");  // a loop back to M
  fs::create_directory_symlink("../O", d + "/M/linked");
  fs::create_directory_symlink("../O", d + "/M/sub/again");  // O a second time
  auto& sp = startPlayer<ScanPlayer>();
  EXPECT_EQ(sp.AddFolderToPlaylist(QString::fromStdString(d + "/M")), 10);
  std::set<std::string> got;
  // Cuts off the temporary folder and the slash after it, leaving names such as M/a.mp3. The set
  // drops repeats, so a path added twice makes it smaller than the list it came from.
  for (const std::string& a : sp.added) got.insert(a.substr(d.size() + 1));
  EXPECT_EQ(sp.added.size(), got.size()) << "nothing is added twice";
  // O's song comes in through whichever of its two links the scan meets first.
  const std::string o = got.count("M/linked/o.mp3") ? "M/linked/o.mp3" : "M/sub/again/o.mp3";
  EXPECT_EQ(got, (std::set<std::string>{"M/a.mp3", "M/b.MP3", "M/c.mp3", "M/w.wav", "M/k.kz", "M/s.7Z", "M/pair.zip",
                                        "M/sub/e.mp3", "M/sub/deeper/g.flac", o}));
}

TEST_F(PlaylistFilesTest, AddFolderFillsTheListWithOneSave) {
  for (const char* f : {"M/a.mp3", "M/b.mp3", "M/c.mp3", "M/c.cdg", "M/d.mp3", "M/sub/e.mp3", "M/.hidden/f.mp3", "M/x.m3u"})
    touch(f);
  fs::create_directory_symlink("..", dir.file("M/sub/up"));
  add(wav("before.wav"));
  startPlayer();
  files.answers = {QString::fromStdString(dir.file("M"))};
  p->mnuAddFolder_Click();
  QCoreApplication::processEvents();  // a save left pending would run now
  EXPECT_EQ(calls->saves, 1);
  ASSERT_EQ(rows(), 6);
  auto got = entries();
  EXPECT_EQ(got.front(), dir.file("before.wav"));
  // The earlier song must stay in front, so it is checked by itself and left out of the sort. The
  // order of the new ones is the next test's concern.
  std::sort(got.begin() + 1, got.end());
  EXPECT_EQ(got, (std::vector<std::string>{dir.file("before.wav"), dir.file("M/a.mp3"), dir.file("M/b.mp3"),
                                           dir.file("M/c.mp3"), dir.file("M/d.mp3"), dir.file("M/sub/e.mp3")}));
  // Row 1 was there before; the selection covers exactly the five songs just added.
  EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(PlaylistFilesTest, AddFolderAddsTheSongsInNameOrder) {
  // Made in neither the order wanted nor its reverse, so the file system's own order shows.
  for (const char* f : {"M/track 2.mp3", "M/A.mp3", "M/Track 10.mp3", "M/Sub/x.mp3", "M/b.mp3", "M/Track 1.mp3",
                        "M/Sub/Track 01.mp3"})
    touch(f);
  startPlayer();
  files.answers = {QString::fromStdString(dir.file("M"))};
  p->mnuAddFolder_Click();
  // Letters regardless of case, numbers by their value, a folder's songs where its name stands.
  EXPECT_EQ(entries(), (std::vector<std::string>{dir.file("M/A.mp3"), dir.file("M/b.mp3"), dir.file("M/Sub/Track 01.mp3"),
                                                 dir.file("M/Sub/x.mp3"), dir.file("M/Track 1.mp3"),
                                                 dir.file("M/track 2.mp3"), dir.file("M/Track 10.mp3")}));
}

TEST(PlaylistNameOrder, Table) {
  const std::pair<const char*, const char*> before[] = {
      {"a", "B"},           {"B", "c"},           {"Track 2", "track 10"}, {"x9", "x10"},  {"x9y", "x09z"},
      {"01", "1"},          {"abc", "abcd"},      {"a b", "ab"},           {"A", "a"},     {"song", "song 1"},
      {"song 01 a", "Song 1 b"},
  };
  // Checking both directions catches a comparison that calls two different names equal. In "x9y"
  // and "x09z" the numbers tie at 9, so y against z decides. In "01" and "1" nothing else differs,
  // and the leading zero goes first. "song 01 a" before "Song 1 b" shows that such ties wait until
  // the whole name has been compared.
  for (auto [a, b] : before) {
    EXPECT_TRUE(zel::app::nameOrderLess(QString::fromUtf8(a), QString::fromUtf8(b))) << a << " < " << b;
    EXPECT_FALSE(zel::app::nameOrderLess(QString::fromUtf8(b), QString::fromUtf8(a))) << b << " !< " << a;
  }
  // A name must not sort before itself; standard sorting relies on that rule.
  EXPECT_FALSE(zel::app::nameOrderLess(QStringLiteral("same"), QStringLiteral("same")));
}

TEST_F(PlaylistFilesTest, AFolderThatCannotBeListedAddsNothing) {
  auto& sp = startPlayer<ScanPlayer>();
  // An unreadable folder has to end as a count of 0. An exception leaving the call would fail the
  // test as well.
  EXPECT_EQ(sp.AddFolderToPlaylist(QString::fromStdString(dir.file("missing"))), 0);
  EXPECT_TRUE(sp.added.empty());
}

TEST_F(PlaylistFilesTest, AddFolderRemembersTheFolderAndACancelChangesNothing) {
  touch("M/a.mp3");
  m::SaveSetting(QStringLiteral("Files"), QStringLiteral("Playlist Last Folder"), QStringLiteral("/before"));
  auto& sp = startPlayer<ScanPlayer>();
  files.answers = {QString()};
  sp.mnuAddFolder_Click();
  EXPECT_TRUE(sp.added.empty());
  EXPECT_EQ(m::GetSetting(QStringLiteral("Files"), QStringLiteral("Playlist Last Folder"), {}), QStringLiteral("/before"));
  files.answers = {QString::fromStdString(dir.file("M"))};
  sp.mnuAddFolder_Click();
  EXPECT_EQ(sp.added.size(), 1u);
  // The count spans both commands, so a save made on the cancel would raise it to 2.
  EXPECT_EQ(calls->saves, 1) << "one save for the whole folder";
  EXPECT_EQ(m::GetSetting(QStringLiteral("Files"), QStringLiteral("Playlist Last Folder"), {}),
            QString::fromStdString(dir.file("M")));
  EXPECT_EQ(files.asked, (std::vector<QString>{QStringLiteral("Add Folder to Playlist"), QStringLiteral("Add Folder to Playlist")}));
}

TEST_F(PlaylistFilesTest, AddFilesAddsTheChosenFilesInTheirOrderWithOneSave) {
  auto& sp = startPlayer<ScanPlayer>();
  // Several chosen files arrive as one string with a null character between the paths. Adding '\0'
  // as a single char keeps it, and fromStdString goes by the string's length, so it does not stop
  // at the first null. The order b, a, c shows that the choice is not sorted, unlike a folder
  // scan.
  files.answers = {QString::fromStdString(dir.file("b.mp3") + '\0' + dir.file("a.mp3") + '\0' + dir.file("c.wav"))};
  sp.mnuAddFiles_Click();
  EXPECT_EQ(sp.added, (std::vector<std::string>{dir.file("b.mp3"), dir.file("a.mp3"), dir.file("c.wav")}));
  EXPECT_EQ(calls->saves, 1);
  EXPECT_EQ(files.asked, std::vector<QString>{QStringLiteral("Open File(s)")});
}

TEST_F(PlaylistFilesTest, AddFilesOnAnEmptyListMakesTheFirstCurrent) {
  const std::string a = wav("a.wav"), b = wav("b.wav"), c = wav("c.wav");
  startPlayer();
  files.answers = {QString::fromStdString(b + '\0' + a + '\0' + c)};
  p->mnuAddFiles_Click();
  QCoreApplication::processEvents();  // a save left pending would run now
  EXPECT_EQ(entries(), (std::vector<std::string>{b, a, c}));
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3}));
  // The engine counts from 0, so this is b, the first file chosen, which the view shows as row 1.
  EXPECT_EQ(zelGetPlayingIndex(), 0);
  EXPECT_EQ(calls->saves, 1);
}

// Opening a playlist file: the rows before, the file's lines, the answer to "Add or Replace?"
// (1 Yes, 0 No, -1 Cancel), and what the list holds afterwards.
TEST_F(PlaylistFilesTest, OpeningAPlaylistFile) {
  const std::string a = wav("a.wav"), b = wav("b.wav"), x = wav("xsong.wav"), y = wav("ysong.wav");
  // Mixes a bare name with a full path. The bare name is looked up beside the playlist file, so
  // both lines end up as full paths in the list.
  const std::string two = m3u("two.m3u8", "xsong.wav\n" + y + "\n");
  const std::string zel = m3u("two.zel", "xsong.wav\nysong.wav\n");
  const std::string comments = m3u("only.m3u", "#EXTM3U\n#EXTINF:1,a\n");
  const std::string pls = m3u("old.pls", "[playlist]\nFile1=" + a + "\n");
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string file;
    std::vector<int32_t> answers;
    std::vector<std::string> after;
    std::vector<QString> boxes;
    // Left empty, the selection is not checked for that case.
    std::vector<int> selected;
  };
  const QString ask = QStringLiteral("Load Playlist into Current List");
  const QString error = QStringLiteral("Playlist Load Error");
  // Loading into an empty list or replacing selects row 1, while appending to two songs selects
  // the new rows 3 and 4. A file without entries leaves the old songs even after Yes, so the list
  // may not be emptied before the file has yielded something. The PLS file is refused before the
  // question is put.
  const std::vector<Case> cases = {
      {"into an empty list: no question", {}, two, {}, {x, y}, {}, {1}},
      {"a .zel list alike", {}, zel, {}, {x, y}, {}, {1}},
      {"Cancel", {a, b}, two, {-1}, {a, b}, {ask}, {}},
      {"No appends", {a, b}, two, {0}, {a, b, x, y}, {ask}, {3, 4}},
      {"Yes replaces", {a, b}, two, {1}, {x, y}, {ask}, {1}},
      {"Yes with a file of no entries keeps the list", {a, b}, comments, {1}, {a, b}, {ask, error}, {}},
      {"No with a file of no entries", {a, b}, comments, {0}, {a, b}, {ask, error}, {}},
      {"a missing file", {a, b}, dir.file("gone.m3u"), {}, {a, b}, {}, {}},
      {"a PLS file is refused", {a, b}, pls, {}, {a, b}, {QStringLiteral("Unsupported Format")}, {}},
      {"the dialog cancelled", {a, b}, "", {}, {a, b}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new player on a refilled list. The old one is shut down before the list
    // changes beneath it.
    if (p) p->CleanUp();
    p.reset();
    queDeleteAll(2);
    for (const std::string& s : c.before) add(s);
    startPlayer();
    p->lstPlaylist->selectionModel()->clearSelection();
    // Clears the queued answers and the recorded titles in place. The object's address does not
    // change, so the pointer handed over in SetUp stays good.
    files = {};
    files.answers = {QString::fromStdString(c.file)};
    files.boxAnswers = c.answers;
    p->mnuOpenList_Click();
    EXPECT_EQ(entries(), c.after);
    EXPECT_EQ(rows(), static_cast<int32_t>(c.after.size()));
    EXPECT_EQ(files.boxes, c.boxes);
    if (!c.selected.empty()) EXPECT_EQ(selectedRows(), c.selected);
    if (c.before.empty()) EXPECT_EQ(zelGetPlayingIndex(), 0) << "the first entry becomes current";
  }
}

// Saving: the name chosen, the file written (or the error shown).
TEST_F(PlaylistFilesTest, SavingThePlaylist) {
  fs::create_directories(dir.file("my.lists"));
  const std::string a = wav("song-a.wav");
  const std::string outside = "/nonexistent-folder/z.mp3";
  struct Case {
    std::string chosen, written;
  };
  // A name without an ending gains .m3u8. The dot in the folder my.lists must not pass for an
  // ending, so party gains one too, whereas the .2 of v1.2 does count and the name is kept.
  const std::vector<Case> cases = {
      {dir.file("list"), dir.file("list.m3u8")},
      {dir.file("my.lists/party"), dir.file("my.lists/party.m3u8")},
      {dir.file("kept.m3u"), dir.file("kept.m3u")},
      {dir.file("my.lists/v1.2"), dir.file("my.lists/v1.2")},
  };
  add(a);
  add(outside);
  startPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    files = {};
    files.answers = {QString::fromStdString(c.chosen)};
    p->mnuSaveList_Click();
    EXPECT_TRUE(files.boxes.empty());
    ASSERT_TRUE(fs::exists(c.written));
    // Saved next to the song, the list holds just song-a.wav. Saved in my.lists, the song lies
    // outside that folder and its full path is expected. The second entry is written in full both
    // times, though no such file exists.
    const std::string rel = fs::path(c.written).parent_path() == fs::path(dir.path()) ? "song-a.wav" : a;
    EXPECT_EQ(zeltest::readFile(c.written), rel + "\n" + outside + "\n") << "relative below its folder, else in full";
  }
  files = {};
  files.answers = {QString::fromStdString(dir.file("nowhere/x"))};
  p->mnuSaveList_Click();
  EXPECT_EQ(files.boxes, std::vector<QString>{QStringLiteral("Error Writing Playlist")});
  // Empties the engine's list directly, without telling the player, before the last save is tried.
  queDeleteAll(2);
  files = {};
  files.answers = {QString::fromStdString(dir.file("empty"))};
  p->mnuSaveList_Click();
  EXPECT_EQ(files.boxes, std::vector<QString>{QStringLiteral("Error Writing Playlist")}) << "an empty list";
  EXPECT_FALSE(fs::exists(dir.file("empty.m3u8")));
}

}  // namespace
