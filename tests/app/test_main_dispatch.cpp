// The main window's message dispatch against stand-ins of the decks, the playlist player, the list
// panel and the request-service window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QApplication>
#include <QLabel>

#include "app/shell/maindispatch.h"
#include "app/widgets/darktaskdialog.h"
#include "tests/app/main_fixture.h"

namespace m = zel::app::mdlAPI;
using maintest::calls;
using maintest::FakeDeck;

namespace {

class FakeServer : public zel::app::RequestServiceWindow {
 public:
  QWidget* widget() override { return nullptr; }
  int32_t webAppRunning() override { return running; }
  void setWebAppRunning(int32_t s) override { running = s; }
  // Starts at 5, which is none of the states WebStatus expects (0, 1 and -1), so a message that
  // sets nothing can't pass for one that did.
  int32_t running = 5;
};

class FakeTrigger : public zel::app::TriggerSettingsWindow {
 public:
  QDialog* dialog() override { return nullptr; }
  void SetExternalTitle(const QString& t, int32_t s) override {
    maintest::record("trigger " + t.toStdString() + " " + std::to_string(s));
  }
};

struct Host : zel::app::MainWindowHost {
  explicit Host(int decks) {
    for (int i = 0; i < decks; ++i) deckList.push_back(std::make_unique<FakeDeck>(nullptr, i));
  }
  std::vector<std::unique_ptr<FakeDeck>> deckList;
  maintest::FakePlaylist player{nullptr};
  maintest::FakePanel panel;
  FakeServer serverWindow;
  FakeTrigger trigger;
  bool serverLoaded = true;
  // The menu-ignore timer on a clock of the test's.
  int64_t now = 0, menuTimerDue = -1;
  std::vector<std::string> webLines;

  int32_t deckCount() override { return static_cast<int32_t>(deckList.size()); }
  // Null for a number outside the list, negative ones too, so the dispatch has to cope with lines
  // such as -1, 15 and 20. The list keeps ownership of the deck.
  zel::app::DeckLine* deck(int32_t i) override {
    return i >= 0 && i < deckCount() ? deckList[static_cast<size_t>(i)].get() : nullptr;
  }
  zel::app::PlaylistPlayer* playlist() override { return &player; }
  zel::app::ListPanel* searchPanel() override { return &panel; }
  zel::app::RequestServiceWindow* requestService() override { return serverLoaded ? &serverWindow : nullptr; }
  zel::app::TriggerSettingsWindow* triggerSettings() override { return &trigger; }
  zel::app::KaraokeOutput* karaokeOutput() override { return nullptr; }
  void AddWebRequest(std::string_view line) override { webLines.emplace_back(line); }
  void doHScroll(intptr_t d, intptr_t f) override {
    maintest::record("doHScroll " + std::to_string(d) + " " + std::to_string(f));
  }
  void updatePreviewLabel(int32_t s) override { maintest::record("previewLabel " + std::to_string(s)); }
  void InitDND(int32_t f) override { maintest::record("InitDND " + std::to_string(f)); }
  // Due at now + 300, with -1 for a stopped timer. A second start overwrites the due time, so the
  // wait begins again and no second tick is pending.
  void startMenuIgnore() override { menuTimerDue = now + 300; }
  void stopMenuIgnore() override { menuTimerDue = -1; }
  // The clock jumps to its new time and the tick is tested once, at the end of the jump. A due
  // time that is just reached counts: 299 ms after a start leaves MenuOpen alone, 300 clears it.
  void advance(int64_t ms) {
    now += ms;
    if (menuTimerDue >= 0 && now >= menuTimerDue) {
      menuTimerDue = -1;
      m::MenuOpen = 0;  // the timer's tick
    }
  }
};

// Gives the UTF-16 units as raw bytes, two for each. The length comes from the view, so NULs
// inside are kept, and no end mark is added: a caller that needs one puts it into s.
std::string wideBytes(std::u16string_view s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// The application object before the stand-ins, which are widgets.
struct AppFirst {
  AppFirst() { shelltest::ensureApp(); }
};

// AppFirst is a base because bases are constructed before members, and host builds its deck
// widgets as a member. host in turn stands before dispatch, which is built with a reference to it.
class MainDispatchTest : public ::testing::Test, private AppFirst {
 protected:
  // The options, the drag state and the flags are globals that outlive a test, so they are set
  // again here. Without install() the dispatch would ignore what the tests send.
  void SetUp() override {
    shelltest::ensureApp();
    calls().clear();
    maintest::defaultOptions();
    m::ResetDragState();
    m::ShuttingDown = 0;
    m::TriggerSettingsOpen = 0;
    m::MenuOpen = 0;
    dispatch.install();
  }
  // Drops the functions a test put into the exports: those of FilesDroppedOnADeck refer to its
  // local variables, which are gone once it returns.
  void TearDown() override {
    zel::app::pendingExports() = {};
    m::ShuttingDown = 0;
  }
  // Calls the dispatch directly instead of posting, so the result is there on return and a payload
  // has to live only as long as the call.
  intptr_t send(uint32_t msg, intptr_t w, intptr_t l, std::string_view payload = {}) {
    return dispatch.handle(msg, w, l, payload);
  }
  Host host{7};
  zel::app::MainDispatch dispatch{host};
};

}  // namespace

TEST_F(MainDispatchTest, LineMessagesReachTheirLineByNumberAndPlaylistUse) {
  struct Case {
    uint32_t msg;
    intptr_t line;
    int inUse;
    std::vector<std::string> expected;
  } cases[] = {
      {ZM_LINE_READY, 0, 1, {"deck0.Enable 4"}},
      {ZM_LINE_READY, 20, 1, {}},  // no such deck loaded
      {ZM_LINE_READY, 15, 1, {}},
      {ZM_LINE_READY, 21, 1, {"playlist.Enable 21"}},
      {ZM_LINE_READY, 22, 0, {}},
      {ZM_LINE_READY, 23, 0, {"panel.PreviewStarted 1"}},
      {ZM_LINE_READY, 24, 1, {"playlist.Enable 24"}},
      {ZM_LINE_FAILED, 6, 1, {"deck6.Clear"}},
      {ZM_LINE_FAILED, 7, 1, {}},
      {ZM_LINE_FAILED, 21, 1, {"playlist.StopPlayback 21"}},
      {ZM_LINE_FAILED, 22, 0, {}},
      {ZM_LINE_FAILED, 23, 1, {"panel.PreviewStarted 0"}},
      {ZM_LINE_FAILED, 24, 0, {"playlist.preStop"}},  // its preview would show for good
      {ZM_LINE_HUNG, 3, 0, {"deck3.lineDead"}},
      {ZM_LINE_HUNG, 15, 0, {}},
      {ZM_LINE_HUNG, 21, 0, {"playlist.lineDead 21"}},  // whether or not the player is in use
      {ZM_LINE_HUNG, 22, 1, {"playlist.lineDead 22"}},
      {ZM_LINE_HUNG, 23, 0, {"panel.previewLineDead"}},
      {ZM_LINE_HUNG, 24, 0, {"playlist.lineDead 24"}},
      {ZM_LINE_PITCH_ENABLE, 2, 1, {"deck2.EnablePitch 4"}},
      {ZM_LINE_PITCH_ENABLE, 24, 1, {"playlist.EnablePitch 4"}},
      {ZM_LINE_PITCH_ENABLE, 21, 0, {}},
      {ZM_LINE_PITCH_ENABLE, 23, 1, {}},
      {ZM_SINGER_PERFORMED, 1, 1, {"deck1.UpdateSingerSong"}},
      {ZM_SINGER_PERFORMED, 8, 1, {}},
      {ZM_SINGER_PERFORMED, 21, 1, {}},
      {ZM_LINE_READY, -1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(zelMessageName(c.msg)) + " line " + std::to_string(c.line) + " in use " +
                 std::to_string(c.inUse));
    calls().clear();
    m::Options.PlaylistPlayerShown = c.inUse;
    // The 4 is the message's second number. It shows up in "deck0.Enable 4" and "deck2.EnablePitch
    // 4", while the player's Enable gets the line number, as in "playlist.Enable 21".
    EXPECT_EQ(send(c.msg, c.line, 4), 0);
    EXPECT_EQ(calls(), c.expected);
  }
}

TEST_F(MainDispatchTest, PanelMessagesAndTheirResults) {
  m::Options.PlaylistPlayerShown = 1;
  send(ZM_PLAYING_INDEX, 0, 0);
  send(ZM_PLAYLIST_REPAINT, 0, 0);
  send(ZM_KARAOKE_LINE_SET, 0, 0);
  send(ZM_REQUESTS_CHANGED, 0, 0);
  send(ZM_SINGER_ADDED, 0, 0);
  send(ZM_SINGER_SONG_UPDATED, 4, 0);
  send(ZM_LIST_HEADER_RCLICK, 103, 2);
  send(ZM_LIST_EMPTY_CLICK, 0, 0);
  send(ZM_PREVIEW_STATE, 2, 0);
  send(ZM_HSCROLL, -120, 0);
  const std::string edited = "Bob";
  send(ZM_LABEL_EDIT_END, 0, 3, edited);
  // The whole log is compared, so an extra call or a changed order fails the test as much as a
  // missing call does.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "playlist.cList", "playlist.checkSize", "panel.RefreshReqList", "panel.LoadSingers",
                         "panel.updateSingersIfVisible 4", "panel.UpdateList 1", "panel.ColumnRC 103",
                         "panel.DoMouseUp", "previewLabel 2", "doHScroll -120 0", "panel.editCancelled Bob"}));

  calls().clear();
  m::Options.PlaylistPlayerShown = 0;
  send(ZM_PLAYING_INDEX, 0, 0);
  send(ZM_PLAYLIST_REPAINT, 0, 0);
  EXPECT_TRUE(calls().empty());

  // The screen mode, and the queue's -1 that keeps it.
  m::ScreenMode = 0;
  send(ZM_KSCREEN_MODE, 0, 2);
  EXPECT_EQ(m::ScreenMode, 2);
  send(ZM_KSCREEN_MODE, -1, -1);
  EXPECT_EQ(m::ScreenMode, 2);
  // One list update for each of the two messages: the -1 keeps the mode but still updates the
  // list.
  EXPECT_EQ(maintest::countOf("panel.UpdateList 1"), 2);

  host.panel.statCnt = 0;
  send(ZM_INDEX_STATUS, 0, 0);
  EXPECT_EQ(host.panel.statCnt, 100);
  EXPECT_EQ(calls().back(), "panel.doCheckDB");

  // Hovering: the point in twips, the playlist's list by its id; leaving clears both.
  calls().clear();
  m::Options.PlaylistPlayerShown = 1;
  // Two 32-bit pixel coordinates, x then y, sent as 8 raw bytes. At 15 twips to the pixel the hit
  // tests get 150 for the 10 and 60 for the 4.
  const int32_t point[2] = {10, 4};
  const std::string pt(reinterpret_cast<const char*>(point), sizeof point);
  EXPECT_EQ(send(ZM_DRAG_OVER, 104, 1, pt), 5);
  EXPECT_EQ(send(ZM_DRAG_OVER, 103, 1, pt), 3);
  EXPECT_EQ(send(ZM_DRAG_OVER, 0, 0), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"playlist.DoHitTest 150 60", "panel.DoHitTest 103 150 60",
                                               "playlist.ClearDH", "panel.ClearDH"}));
  m::Options.PlaylistPlayerShown = 0;
  EXPECT_EQ(send(ZM_DRAG_OVER, 104, 1, pt), 0);

  // Not installed (before the load's hook and after the lists are saved): ignored.
  calls().clear();
  dispatch.uninstall();
  send(ZM_LINE_READY, 0, 0);
  send(ZM_SINGER_ADDED, 0, 0);
  EXPECT_TRUE(calls().empty());
}

TEST_F(MainDispatchTest, OleDropGoesToItsTargetAndResetsTheDrag) {
  // The length must be given, as the string would otherwise end at the first NUL. It counts 6
  // units and a NUL for each path, which makes 14, and one more NUL that ends the list: 15.
  const std::string paths = wideBytes(std::u16string(u"/a.mp3\0/b.mp3\0\0", 15));
  m::Options.PlaylistPlayerShown = 1;
  m::QueueSourceCount = 3;
  m::MessageDragFlag = 1;
  EXPECT_EQ(send(ZM_OLE_DROP, 122, 0, paths), 7);
  EXPECT_EQ(calls()[0], "playlist.AcceptDnD /a.mp3");
  EXPECT_EQ(m::QueueSourceCount, 0);
  EXPECT_EQ(m::MessageDragFlag, 0);
  calls().clear();
  EXPECT_EQ(send(ZM_OLE_DROP, 105, 0, paths), 9);
  EXPECT_EQ(calls(), (std::vector<std::string>{"panel.AcceptDnD 105 /a.mp3 0 -1", "panel.ReRegLists", "InitDND 0"}));
  m::Options.PlaylistPlayerShown = 0;
  EXPECT_EQ(send(ZM_OLE_DROP, 104, 0, paths), 0);
}

TEST_F(MainDispatchTest, FilesDroppedOnADeck) {
  std::vector<std::u16string> dropped;
  int finished = 0;
  auto& ex = zel::app::pendingExports();
  // Plays the system's list of dropped files: 0 with the path copied, -1 past the last one. At
  // most units characters are copied and no NUL is added, so where a shorter path ends depends on
  // what the buffer held before.
  ex.zelGetDropFile = [&](intptr_t, int32_t index, char16_t* buffer, int32_t units) {
    if (index >= static_cast<int32_t>(dropped.size())) return -1;
    const std::u16string& p = dropped[static_cast<size_t>(index)];
    std::memcpy(buffer, p.data(), std::min<size_t>(p.size(), static_cast<size_t>(units)) * 2);
    return 0;
  };
  ex.DragFinish = [&](intptr_t) { ++finished; };

  struct Case {
    const char* name;
    std::vector<std::u16string> files;
    int32_t sourceLine;
    int sourcePlaying;
    bool targetTakes;
    bool targetRefuses;
    intptr_t target;  // line + 1
    std::vector<std::string> expected;
    int finishes;
  } cases[] = {
      {"relative path", {u"music/a.mp3"}, -1, 0, true, false, 2, {}, 1},
      {"network share", {u"//server/share/a.mp3"}, -1, 0, true, false, 2, {}, 1},
      {"several files: the first", {u" /m/a.mp3 ", u"/m/b.mp3"}, -1, 0, true, false, 2,
       {"deck1.Accept /m/a.mp3"}, 1},
      {"from a stopped deck: moved", {u"/m/a.mp3"}, 3, 0, true, false, 2,
       {"deck1.Accept /m/a.mp3", "deck3.Clear"}, 1},
      {"from a playing deck: copied", {u"/m/a.mp3"}, 3, 1, true, false, 2, {"deck1.Accept /m/a.mp3"}, 1},
      {"the target failed to take it", {u"/m/a.mp3"}, 3, 0, false, false, 2, {"deck1.Accept /m/a.mp3"}, 1},
      {"the target refused it (-2)", {u"/m/a.mp3"}, 3, 0, false, true, 2, {"deck1.Accept /m/a.mp3"}, 1},
      {"onto itself", {u"/m/a.mp3"}, 1, 0, true, false, 2, {"deck1.Accept /m/a.mp3"}, 1},
      {"a window beyond the decks", {u"/m/a.mp3"}, 3, 0, true, false, 8, {}, 0},
      {"the engine's own drag ended", {}, 3, 0, true, false, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls().clear();
    finished = 0;
    dropped = c.files;
    m::DragSourceLine = c.sourceLine;
    m::SongSourceSong = 2;
    m::PlaylistSourceIndex = 4;
    m::ListDragActive = 1;
    // The same decks serve all the cases, so what the last one set has to be undone before this
    // one's values go in.
    for (auto& d : host.deckList) {
      d->playing = 0;
      d->accepts = true;
      d->refuses = false;
    }
    // A source line of -1 means the files came from outside the decks; cast to size_t it would
    // index far beyond the list.
    if (c.sourceLine >= 0) host.deckList[static_cast<size_t>(c.sourceLine)]->playing = c.sourcePlaying;
    host.deckList[1]->accepts = c.targetTakes;
    host.deckList[1]->refuses = c.targetRefuses;
    send(ZM_FILES_DROPPED, c.target, 77);
    std::vector<std::string> expected = c.expected;
    // These two calls close a drop in each case, also when the path was rejected or no deck was
    // hit, so they are added here and not repeated in the table.
    expected.insert(expected.end(), {"panel.ReRegLists", "InitDND 0"});
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(finished, c.finishes);
    // The whole drag state is forgotten, so a later drop never sees this drag's source.
    EXPECT_EQ(m::DragSourceLine, -1);
    EXPECT_EQ(m::SongSourceSong, 0);
    EXPECT_EQ(m::PlaylistSourceIndex, 0);
    EXPECT_EQ(m::ListDragActive, 0);
  }
  // A path counts as local and absolute when it starts at the root. A drive letter doesn't
  // qualify, and the table above shows that a "//server" path is turned away too.
  EXPECT_TRUE(zel::app::MainDispatch::isLocalAbsolutePath(QStringLiteral("/x")));
  EXPECT_FALSE(zel::app::MainDispatch::isLocalAbsolutePath(QStringLiteral("C:\\x.mp3")));

  // A source deck that plays muted (off the main output) still plays: it keeps its song.
  calls().clear();
  dropped = {u"/m/a.mp3"};
  m::DragSourceLine = 3;
  host.deckList[3]->playing = 1;
  host.deckList[3]->xf = 0;
  host.deckList[1]->accepts = true;
  host.deckList[1]->refuses = false;
  send(ZM_FILES_DROPPED, 2, 77);
  EXPECT_EQ(calls(), (std::vector<std::string>{"deck1.Accept /m/a.mp3", "panel.ReRegLists", "InitDND 0"}));
  host.deckList[3]->xf = 3;
  ex.zelGetDropFile = {};
  ex.DragFinish = {};
}

TEST_F(MainDispatchTest, WebStatus) {
  auto status = [&](const std::string& text) {
    calls().clear();
    send(ZM_WEB_STATUS, static_cast<intptr_t>(text.size()), 1, text);
  };
  status("ERROR: Login refused");
  EXPECT_EQ(host.serverWindow.running, 0);
  EXPECT_EQ(m::WebStatusText, QStringLiteral("ERROR: Login refused"));
  EXPECT_EQ(calls(), (std::vector<std::string>{"panel.updateStatus 0 ERROR: Login refused"}));
  status("PROGRESS: Connecting");
  EXPECT_EQ(host.serverWindow.running, -1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"panel.updateStatus -1 PROGRESS: Connecting"}));
  status("Error in mixed case");  // the test for "ERROR" keeps its case
  EXPECT_EQ(host.serverWindow.running, 1);
  EXPECT_TRUE(m::WebStatusText.isEmpty());
  EXPECT_EQ(calls(), (std::vector<std::string>{"panel.updateStatus 1 "}));
  // The 10 takes in "ERROR", the NUL and "junk" (5 + 1 + 4). Without it the string would end at
  // the NUL by itself and the cut would go untested.
  status(std::string("ERROR\0junk", 10));  // cut at the NUL
  EXPECT_EQ(m::WebStatusText, QStringLiteral("ERROR"));

  calls().clear();
  // With 0 as the second number no text is sent, and the first number alone gives the state: 1
  // running, 0 stopped. The error text from before is cleared.
  send(ZM_WEB_STATUS, 1, 0);  // a good poll
  EXPECT_EQ(host.serverWindow.running, 1);
  EXPECT_TRUE(m::WebStatusText.isEmpty());
  EXPECT_EQ(calls(), (std::vector<std::string>{"panel.updateStatus 1 "}));
  send(ZM_WEB_STATUS, 0, 0);  // stopped
  EXPECT_EQ(host.serverWindow.running, 0);

  // Shutting down, or without the request-service window: nothing.
  calls().clear();
  host.serverWindow.running = 7;
  m::ShuttingDown = 1;
  status("ERROR x");
  m::ShuttingDown = 0;
  host.serverLoaded = false;
  status("ERROR x");
  EXPECT_EQ(host.serverWindow.running, 7);
  EXPECT_TRUE(calls().empty());
}

TEST_F(MainDispatchTest, MenuLoopKeepsClicksBlockedFor300msAfterAMenuCloses) {
  send(ZM_MENU_LOOP, 0, 1);
  EXPECT_EQ(m::MenuOpen, 1);
  host.advance(1000);
  EXPECT_EQ(m::MenuOpen, 1);  // open for as long as the menu is
  send(ZM_MENU_LOOP, 0, 0);
  host.advance(299);
  EXPECT_EQ(m::MenuOpen, 1);
  send(ZM_MENU_LOOP, 0, 1);  // another menu opens in time: the timer stops
  host.advance(500);
  EXPECT_EQ(m::MenuOpen, 1);
  send(ZM_MENU_LOOP, 0, 0);
  host.advance(200);
  // On the test's clock the menu closed at 1799, so the tick was due at 2099. This second close,
  // at 1999, moves it to 2299. At 2199 clicks are still blocked, though the first due time has
  // passed; 100 ms later they are free.
  send(ZM_MENU_LOOP, 0, 0);  // started again
  host.advance(200);
  EXPECT_EQ(m::MenuOpen, 1);
  host.advance(100);
  EXPECT_EQ(m::MenuOpen, 0);
}

TEST_F(MainDispatchTest, TextMessages) {
  // The engine's notices wait for no answer: one box of each kind, which later notices join, and
  // nothing that holds the program up (no box that waits).
  shelltest::RecordedBoxes boxes;
  auto notices = [](const char* title) {
    QList<widgets::DarkTaskDialog*> found;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<widgets::DarkTaskDialog*>(t);
          d && d->isVisible() && d->windowTitle() == QString::fromLatin1(title))
        found << d;
    return found;
  };
  // Sends one notice as the raw bytes of its struct. The struct starts zeroed and the copy stops
  // one short of the field, so the text keeps its NUL; the X behind it would show in the box if
  // the whole field were read.
  auto notice = [&](const std::string& text, int32_t kind) {
    ErrorNotice n{};
    std::strncpy(n.text, text.c_str(), sizeof n.text - 1);
    n.text[sizeof n.text - 2] = 'X';  // after the NUL: not shown
    n.kind = kind;
    send(ZM_ERROR_TEXT, 0, 0, std::string_view(reinterpret_cast<const char*>(&n), sizeof n));
    EXPECT_EQ(m::ErrorNoticeCopy.kind, kind);
  };
  notice("Can't open the file", 1);
  notice("Can't open the file", 2);
  const QList<widgets::DarkTaskDialog*> warning = notices("Quintaro Studio: Zel Warning");
  ASSERT_EQ(warning.size(), 1);
  EXPECT_EQ(warning[0]->textLabel()->text(), QStringLiteral("Can't open the file"));
  EXPECT_EQ(warning[0]->instructionLabel()->text(), QStringLiteral("Zel Warning"));
  EXPECT_FALSE(warning[0]->isModal());
  // A stream of skipped requests during a show: still one box, the first ten in full.
  for (int i = 1; i <= 40; ++i) notice("A request was skipped (request " + std::to_string(i) + ")", 2);
  // The error box took 41 notices: the file error and 40 requests. The first ten in full are the
  // file error and requests 1 to 9, so request 10 is missing and 41 - 10 = 31 are only counted.
  const QList<widgets::DarkTaskDialog*> error = notices("Quintaro Studio: Zel Error");
  ASSERT_EQ(error.size(), 1);
  const QString text = error[0]->textLabel()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Can't open the file\n\nA request was skipped (request 1)"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("(request 9)")));
  EXPECT_FALSE(text.contains(QStringLiteral("(request 10)")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("(and 31 more)"))) << text.toStdString();
  EXPECT_TRUE(shelltest::boxes().empty()) << "no box that waits";
  for (auto* d : warning + error) d->close();

  // Renamed: both names cut to 30 characters and blank-filled, every deck told.
  calls().clear();
  const std::u16string longName = u"A Singer With A Name Much Longer Than Thirty";
  // Old name, NUL, new name, NUL. The NULs are appended as single characters, since a NUL inside a
  // literal would end it. The old name has 44 characters and is cut to 30; "Bob" gets 27 blanks.
  send(ZM_SINGER_RENAMED, 0, 0, wideBytes(longName + u'\0' + u"Bob" + u'\0'));
  EXPECT_EQ(m::OldSingerName, QString::fromStdU16String(longName.substr(0, 30)));
  EXPECT_EQ(m::NewSingerName, QStringLiteral("Bob").leftJustified(30, u' '));
  EXPECT_EQ(calls().front(), "panel.LoadSingers");
  EXPECT_EQ(maintest::countOf("deck6.updateSingerName"), 1);
  // One reload of the singers and one call for each of the seven decks.
  EXPECT_EQ(calls().size(), 8u);

  // The outside app's title only while its settings are open; the state from the message.
  calls().clear();
  const std::string title = wideBytes(u"Artist - Song");
  // Sent while the settings are closed, so it leaves no entry. Of the three that follow, not found
  // gives state -1, playing 1 and toggled 2. The second number counts characters, not bytes: 13 is
  // the full title, 6 leaves "Artist".
  send(ZM_EXTAPP_PLAYING, 0, 13, title);
  m::TriggerSettingsOpen = 1;
  send(ZM_EXTAPP_NOT_FOUND, 0, 13, title);
  send(ZM_EXTAPP_PLAYING, 0, 6, title);
  send(ZM_EXTAPP_TOGGLED, 0, 13, title);
  EXPECT_EQ(calls(), (std::vector<std::string>{"trigger Artist - Song -1", "trigger Artist 1",
                                               "trigger Artist - Song 2"}));

  // A request line: its bytes, cut at a NUL and trimmed, to the intake.
  const std::string line = "  1\t2\t3  ";
  send(ZM_WEB_REQUEST, 0, static_cast<intptr_t>(line.size()), line);
  const std::string cut("x\ty\0z", 5);
  send(ZM_WEB_REQUEST, 0, 5, cut);
  EXPECT_EQ(host.webLines, (std::vector<std::string>{"1\t2\t3", "x\ty"}));
}
