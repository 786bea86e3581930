#pragma once
// What the main window's tests share: one log of calls, an engine that records its calls into it,
// and deck, playlist, list panel and mixer stand-ins that record theirs.
#include <QPainter>
#include <QWidget>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/frmmain.h"
#include "app/shell/mainengine.h"
#include "app/shell/panels.h"
#include "tests/app/shell_fixture.h"

namespace maintest {

// The static in an inline function is one object for the whole test program, whichever source file
// calls it. It keeps its entries from test to test until something clears it.
inline std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
inline void record(std::string s) { calls().push_back(std::move(s)); }
// Position of the first call equal to `name`, or -1.
inline int indexOf(const std::string& name) {
  for (size_t i = 0; i < calls().size(); ++i)
    if (calls()[i] == name) return static_cast<int>(i);
  return -1;
}
// Compares whole entries, arguments included: "queSave 1" is not counted under "queSave".
inline int countOf(const std::string& name) {
  int n = 0;
  for (const std::string& c : calls()) n += c == name;
  return n;
}

// Most overrides log their name, with an argument where it matters, and return 0 or a field that
// the test sets. A few calls go to fields of their own instead and do not appear in the log.
struct RecordingEngine : zel::app::MainEngine {
  int32_t loadResult = 0;
  int32_t importDoneResult = 0;
  int32_t playingLines = 0;
  int32_t mouseOver = 1;
  // The answer of findExtProg for every action except 4, which gets extWindow.
  int32_t extState = -1;
  int32_t extWindow = -1;
  int32_t launchResult = 0;
  // Starts as true, so false proves that launchExternalApp ran and did so on another thread. A
  // test should read it only once that call is known to be over.
  bool launchOnUiThread = true;
  // The folders in the order they were passed, duplicates included; these calls are not in the
  // log.
  std::vector<std::string> keptAlive;
  std::vector<std::pair<int, int>> numLines;
  // Runs before each recorded call, with its name.
  std::function<void(const std::string&)> onCall;

  // Does not touch the options it is given, so what a test has put there beforehand stays in
  // force.
  int32_t loadOptions(zel::app::ProgramOptions&, ZelWindow) override { return log("loadOptions", loadResult); }
  int32_t saveOptions(const zel::app::ProgramOptions&) override { return log("saveOptions"); }
  int32_t setBestMatch(int32_t) override { return log("setBestMatch"); }
  int32_t importFrom8x(ZelWindow, int32_t checkOnly) override {
    return log("importFrom8x " + std::to_string(checkOnly));
  }
  int32_t importDone() override { return log("importDone", importDoneResult); }
  int32_t startAudio() override { return log("startAudio"); }
  int32_t setHScrollProc(ZelWindow) override { return log("setHScrollProc"); }
  int32_t setSBProc(ZelWindow, int32_t index) override { return log("setSBProc " + std::to_string(index)); }
  void loadCompressorPlugins() override { log("loadCompressorPlugins"); }
  int32_t setMainVol(float, float, float) override { return log("setMainVol"); }
  int32_t vidInitialize(ZelWindow, ZelWindow, VideoSettings*) override { return log("vidInitialize"); }
  int32_t kSettingsChanged() override { return log("kSettingsChanged"); }
  // Both answers are logged the same way, with the action number, as in "findExtProg 4".
  int32_t findExtProg(int32_t action, const char*) override {
    log("findExtProg " + std::to_string(action));
    return action == 4 ? extWindow : extState;
  }
  int32_t launchExternalApp(int32_t) override {
    launchOnUiThread = plat::onUiThread();
    return launchResult;  // on a worker: not logged, the log is the UI thread's
  }
  // Keeps the numbers as pairs rather than as text, and outside the log.
  int32_t setNumLines(int32_t left, int32_t right) override {
    numLines.emplace_back(left, right);
    return 0;
  }
  // Gives the same answer for every window and is not logged.
  int32_t isMouseOverMe(ZelWindow) override { return mouseOver; }
  int32_t keepAlive(const std::string& folder) override {
    keptAlive.push_back(folder);
    return 0;
  }
  int32_t checkPlaying() override { return log("checkPlaying", playingLines); }
  int32_t killAudio() override { return log("killAudio"); }
  int32_t stopDisplays() override { return log("stopDisplays"); }
  int32_t stopServer(int32_t flag) override { return log("stopServer " + std::to_string(flag)); }
  int32_t vidCleanup() override { return log("vidCleanup"); }
  int32_t killKaraoke() override { return log("killKaraoke"); }
  int32_t saveSingers() override { return log("saveSingers"); }
  int32_t queSave(int32_t list) override { return log("queSave " + std::to_string(list)); }
  int32_t queFree(int32_t list) override { return log("queFree " + std::to_string(list)); }
  int32_t unloadAllPlugins() override { return log("unloadAllPlugins"); }
  int32_t sqlCleanup() override { return log("sqlCleanup"); }
  int32_t deleteTempFiles() override { return log("deleteTempFiles"); }
  int32_t cleanUpWebTemp() override { return log("cleanUpWebTemp"); }
  int32_t killMF() override { return log("killMF"); }
  // Only records and returns, so the code after the call goes on running and the test process
  // survives.
  void dieNow(int32_t markClean) override { log("dieNow " + std::to_string(markClean)); }
  void exitWithFailure() override { log("exitWithFailure"); }

 private:
  // The hook runs before the entry is added: during the first "killAudio" it still finds
  // countOf("killAudio") at 0, and can look at the window as it was when the call came.
  int32_t log(const std::string& name, int32_t result = 0) {
    if (onCall) onCall(name);
    record(name);
    return result;
  }
};

// A deck line that records what it is asked, as "deckN.What".
class FakeDeck : public QWidget, public zel::app::DeckLine {
 public:
  FakeDeck(QWidget* parent, int index) : QWidget(parent), index_(index) { setFocusPolicy(Qt::StrongFocus); }
  int playing = 0;
  // 3 stands for no side, the value that ClearXF returns to; 0 makes AreYouPlaying answer 0 even
  // while the deck plays.
  int xf = 3;
  // Stays -1 until SetXFValue is called, so a test can tell a deck that was never reached from one
  // set to 0.
  int xfValue = -1;
  bool accepts = true;
  bool refuses = false;  // dead, or playing with drops refused
  int finished = 0;
  int index() const { return index_; }

  QWidget* widget() override { return this; }
  // Also changes the prefix of later entries: after setNumber(1) on deck 2, its calls are logged
  // as "deck1.".
  void setNumber(int32_t n) override { index_ = n; }
  QString FileName() override { return QStringLiteral("/music/deck%1.mp3").arg(index_); }
  int32_t xfState() override { return xf; }
  void setXfState(int32_t s) override { xf = s; }
  void Init(int32_t noLoad) override { log("Init " + std::to_string(noLoad)); }
  void CleanUp() override { log("CleanUp"); }
  void UpdateButtons() override {}
  void InitDND(int32_t flag) override { log("InitDND " + std::to_string(flag)); }
  // Reduces the state to 0 or 1, while IsPlaying passes the raw value on: with playing at 2 and xf
  // at 3 this gives 1 and IsPlaying gives 2.
  int32_t AreYouPlaying() override { return playing && xf != 0 ? 1 : 0; }
  int32_t IsPlaying() override { return playing; }
  void Pause() override { log("Pause"); }
  void DoStop() override { log("DoStop"); }
  void mnuFadeOut_Click() override { log("FadeOut"); }
  void SetXFValue(int32_t v) override { xfValue = v; }
  // Gives up the side only if it is the one being cleared, so the window can call this on every
  // deck without disturbing the other side.
  void ClearXF(int32_t side) override {
    if (xf == side) xf = 3;
  }
  void SetVal() override { log("SetVal"); }
  void lineDead() override { log("lineDead"); }
  void mnuClear_Click() override { log("Clear"); }
  void Enable(int32_t f) override { log("Enable " + std::to_string(f)); }
  void EnablePitch(int32_t s) override { log("EnablePitch " + std::to_string(s)); }
  void UpdateSingerSong() override { log("UpdateSingerSong"); }
  // The path is logged even when the file is then refused. A false result has two forms: a
  // refusal, or a drop back on the source line, also sets DragSourceLine to -2, whereas accepts at
  // false leaves it alone. With DragSourceLine at 1, a drop on deck 1 gives false and -2.
  bool AcceptDroppedFile(const QString& path) override {
    log("Accept " + path.toStdString());
    if (refuses || zel::app::mdlAPI::DragSourceLine == index_) {
      zel::app::mdlAPI::DragSourceLine = -2;  // refused, or a drop on the line it came from
      return false;
    }
    return accepts;
  }
  void updateSingerName() override { log("updateSingerName"); }
  int32_t FinishedPlaying() override { return finished; }
  void DoLineText(QPainter&, int32_t grey) override { log("DoLineText " + std::to_string(grey)); }
  void ClearingAll() override { log("ClearingAll"); }

 private:
  // Puts the current number in front, as in "deck0.Init 1".
  void log(const std::string& what) { record("deck" + std::to_string(index_) + "." + what); }
  int index_;
};

class FakePlaylist : public QWidget, public zel::app::PlaylistPlayer {
 public:
  explicit FakePlaylist(QWidget* parent) : QWidget(parent) {}
  int playing = 0;
  int xf = 3;
  int xfValue = -1;
  // The row that DoHitTest reports whatever the point; its default differs from the 3 of
  // FakePanel, so the two can be told apart.
  int32_t hit = 5;
  QWidget* widget() override { return this; }
  QString FileName() override { return {}; }
  int32_t xfState() override { return xf; }
  void setXfState(int32_t s) override { xf = s; }
  void SetXFValue(int32_t v) override { xfValue = v; }
  void ClearXF(int32_t side) override {
    if (xf == side) xf = 3;
  }
  void Init(int32_t noLoad) override { log("Init " + std::to_string(noLoad)); }
  void Update() override { log("Update"); }
  void UpdateButtons() override {}
  void cList() override { log("cList"); }
  void checkSize() override { log("checkSize"); }
  int32_t DoHitTest(int32_t x, int32_t y) override {
    log("DoHitTest " + std::to_string(x) + " " + std::to_string(y));
    return hit;
  }
  void ClearDH() override { log("ClearDH"); }
  // The fixed 7 shows in the caller's result that the playlist took the drop; FakePanel answers 9.
  int32_t AcceptDnD(const char16_t* paths) override {
    log("AcceptDnD " + plat::utf16ToUtf8(paths));
    return 7;
  }
  void ReRegList() override { log("ReRegList"); }
  void killAcceptDnD() override { log("killAcceptDnD"); }
  void lineDead(int32_t line) override { log("lineDead " + std::to_string(line)); }
  void StopPlayback(int32_t line) override { log("StopPlayback " + std::to_string(line)); }
  void Enable(int32_t line) override { log("Enable " + std::to_string(line)); }
  void EnablePitch(int32_t s) override { log("EnablePitch " + std::to_string(s)); }
  void DoLineText(QPainter&) override { log("DoLineText"); }
  int32_t AreYouPlaying() override { return playing; }
  // Not logged, unlike the same call on a deck.
  void ClearingAll() override {}
  void preStop() override { log("preStop"); }
  void CleanUp() override { log("CleanUp"); }
  void Uninit() override { log("Uninit"); }

 private:
  void log(const std::string& what) { record("playlist." + what); }
};

// Several panels can share the log if each gets its own name, which becomes the prefix of its
// entries. One made without a parent belongs to the test that made it.
class FakePanel : public QWidget, public zel::app::ListPanel {
 public:
  explicit FakePanel(QWidget* parent = nullptr, std::string name = "panel")
      : QWidget(parent), name_(std::move(name)) {}
  int32_t index = 0;
  // Holds the last value from setStatCnt; the call itself is not logged.
  int32_t statCnt = 0;
  QWidget* widget() override { return this; }
  void DoInit() override { log("DoInit"); }
  void Uninit() override { log("Uninit"); }
  void SaveSettings() override { log("SaveSettings"); }
  void preStop() override { log("preStop"); }
  void PreviewStarted(int32_t r) override { log("PreviewStarted " + std::to_string(r)); }
  void previewLineDead() override { log("previewLineDead"); }
  void DoValidateColumns() override {}
  void ColumnRC(int32_t id) override { log("ColumnRC " + std::to_string(id)); }
  void DoMouseUp() override { log("DoMouseUp"); }
  void LoadSingers() override { log("LoadSingers"); }
  void AddSong(int32_t, int32_t) override {}
  void updateSingersIfVisible(int32_t s) override { log("updateSingersIfVisible " + std::to_string(s)); }
  void UpdateList(int32_t w) override { log("UpdateList " + std::to_string(w)); }
  void RefreshReqList() override { log("RefreshReqList"); }
  int32_t DoHitTest(int32_t id, int32_t x, int32_t y) override {
    log("DoHitTest " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
    return 3;
  }
  void ClearDH() override { log("ClearDH"); }
  void ReRegLists() override { log("ReRegLists"); }
  // Logs the list id, the path as UTF-8 and both numbers, in that order and parted by blanks.
  int32_t AcceptDnD(int32_t id, const char16_t* paths, int32_t a, int32_t b) override {
    log("AcceptDnD " + std::to_string(id) + " " + plat::utf16ToUtf8(paths) + " " + std::to_string(a) +
        " " + std::to_string(b));
    return 9;
  }
  void editCancelled(std::string_view t) override { log("editCancelled " + std::string(t)); }
  void updateStatus(int32_t s, const QString& text) override {
    log("updateStatus " + std::to_string(s) + " " + text.toStdString());
  }
  void setStatCnt(int32_t v) override { statCnt = v; }
  void doCheckDB() override { log("doCheckDB"); }
  int32_t indexState() override { return index; }

 private:
  void log(const std::string& what) { record(name_ + "." + what); }
  std::string name_;
};

// Only Init and CleanUp leave an entry; fader, EQ, lock and button updates are dropped.
class FakeMixer : public QWidget, public zel::app::MixerPanel {
 public:
  explicit FakeMixer(QWidget* parent) : QWidget(parent) {}
  QWidget* widget() override { return this; }
  void Init() override { record("mixer.Init"); }
  void CleanUp() override { record("mixer.CleanUp"); }
  void ShowLock(int32_t) override {}
  void UpdateButtons() override {}
  void SetFader(int32_t, int32_t) override {}
  void SetEQ(int32_t, int32_t) override {}
};

// The decks of the window, by index.
inline FakeDeck* fakeDeck(zel::app::frmMain& w, int i) { return dynamic_cast<FakeDeck*>(w.deck(i)); }

// Registers the stand-ins' factories for the life of the object, and a primary monitor of
// 1,920 x 1,080.
struct FakeForms {
  // Empties the log before anything is built, so entries from an earlier test cannot satisfy a
  // check. The playlist and panel factories capture this object, so it must not move or go away
  // while a window may still call them.
  FakeForms() {
    calls().clear();
    auto& f = zel::app::formFactories();
    // Drops factories that another fixture may have registered; any form not set below then has
    // none.
    f = {};
    f.deck = [](QWidget* strip, int32_t i) { return new FakeDeck(strip, i); };
    // Stores the new widget and returns it in one step, so the field names the latest one made.
    // The widget belongs to its Qt parent, and the pointer must not be used after that parent is
    // gone.
    f.playlist = [this](QWidget* parent) { return playlist = new FakePlaylist(parent); };
    f.listPanel = [this](QWidget* parent) { return panel = new FakePanel(parent); };
    f.mixer = [](QWidget* parent) { return new FakeMixer(parent); };
    shelltest::primaryMonitorOfWidth(1920);
  }
  // The factories must go with the object, since two of them hold its address; the monitor source
  // set for the test is taken back as well.
  ~FakeForms() {
    zel::app::formFactories() = {};
    zel::app::mdlAPI::SetMonitorSource(nullptr);
  }
  // Null until the window asks its factory for a playlist; the same holds for panel.
  FakePlaylist* playlist = nullptr;
  FakePanel* panel = nullptr;
};

// The default options for a 1,920-pixel monitor: 7 visible and 2 extra lines, the playlist player.
inline void defaultOptions() {
  // Cleared first, so a field that resetToDefaults might leave alone cannot carry a value over
  // from an earlier test.
  zel::app::mdlAPI::Options = {};
  zel::app::resetToDefaults(zel::app::mdlAPI::Options, 7);
}

}  // namespace maintest
