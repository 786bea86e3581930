/*
 * Runs a ctlPlaylist against an engine held in memory, so that a test decides when each thing
 * happens. The fixture installs the engine before a player is built; the player's calls then
 * change the line records and the list, and leave a trace in calls, in logs or in a counter.
 * Events that a real engine would report by itself are made by writing a record field and, where
 * needed, calling the player's handler. A test usually fills the list, calls start, then ready and
 * pressPlay, moves time on with tick, and compares what takeCalls returns.
 */
#pragma once
// What the playlist player's tests share: a scripted engine in place of the real one (lines that
// open, get ready, play and run dry when the test says so; list 2 as a plain vector; decks and
// the outside app as counters), recording each call that changes something and each log line.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/widgets/enginelistview.h"
#include "tests/app/shell_fixture.h"

namespace playlisttest {

namespace m = zel::app::mdlAPI;
using zel::app::ctlPlaylist;
using zel::app::rd;
using zel::app::wr;

// An aggregate whose defaults describe a playable, measured song, so a file name alone is enough
// to make one.
struct Entry {
  std::string file;
  int32_t flags = 0;
  int32_t trigger = 0;
  int16_t key = 0;
  int32_t length = 100;  // seconds; below 0 not measured, 0 unreadable
  std::string singer = {};
};

// Most calls return 0 and ignore the list number, since one vector stands for the list. Volume,
// pitch and pan are kept as the last value for a line and are not noted in calls, so tests
// comparing calls don't see them.
class FakeEngine : public zel::app::PlaylistCalls {
 public:
  std::vector<Entry> list;
  int32_t playing = -1;
  bool shuffle = false;
  std::vector<int32_t> shuffleDraws;  // the entries a shuffled search hands out, in turn
  // Counts shuffled searches, including those that find no usable pick, but not searches in a list
  // without a playable entry.
  int32_t draws = 0;
  std::set<std::string> refused;       // zelOpen refuses these
  std::set<std::string> cdg;           // these carry CD+G packets
  // Only read by the player: zelSetRegInt stores in written, so a setting the player saves does
  // not come back from zelGetRegInt.
  std::map<std::string, int32_t> reg;  // settings by name
  std::map<std::string, int32_t> written;
  int32_t decks = 3;
  int32_t extApp = -1;  // zelFindExtProg's answer
  std::vector<std::string> calls;
  std::vector<std::string> logs;
  std::map<int32_t, int32_t> pitchOf;  // line -> last pitch
  std::map<int32_t, int32_t> panOf;
  std::map<int32_t, float> volumeOf;

  static std::string name(LineRecord* r) { return std::to_string(rd(r->lineNumber)); }
  void note(const std::string& s) { calls.push_back(s); }

  int32_t zelInitLine(LineRecord* r, ZelWindow) override {
    r->slot = nullptr;
    return 0;
  }
  // A refused file returns -1 and leaves the record as it was. Otherwise the line is open (state
  // 1) but not yet ready: openStatus stays 0 until the test calls ready or failAsync.
  int32_t OpenOnLine(LineRecord* r, const QString& path, int32_t, int32_t) override {
    const std::string f = path.toStdString();
    // The word "loud" is added when quietErrors is 0, so a test can tell from the trace which way
    // the file was opened.
    note("open " + name(r) + " " + f + (rd(r->quietErrors) ? "" : " loud"));
    if (refused.count(f)) return -1;
    wr(r->state, 1);
    wr(r->openStatus, 0);
    wr(r->stopRequest, 0);
    wr(r->paused, 0);
    wr(r->endTail, 0);
    wr(r->timeLeft, 0);
    wr(r->cdgPackets, cdg.count(f) ? 3000 : 0);
    wr(r->fileType, cdg.count(f) ? 2 : 1);
    return 0;
  }
  // Puts the line back to state 0 but leaves stopRequest, endTail and fileType alone; the next
  // successful open resets those.
  int32_t zelClose(LineRecord* r) override {
    note("close " + name(r));
    wr(r->state, 0);
    wr(r->openStatus, 0);
    wr(r->paused, 0);
    wr(r->timeLeft, 0);
    wr(r->cdgPackets, 0);
    return 0;
  }
  int32_t zelCleanUp(LineRecord* r) override {
    note("cleanup " + name(r));
    return 0;
  }
  // Starts the line whatever its state or openStatus, so a play that comes too early shows in the
  // trace and not as an error.
  int32_t zelPlay(LineRecord* r, int32_t) override {
    note("play " + name(r));
    wr(r->state, 2);
    wr(r->paused, 0);
    return 0;
  }
  int32_t zelPause(LineRecord* r, int32_t gentle) override {
    note("pause " + name(r) + " " + std::to_string(gentle));
    // On an open but stopped line pause starts playback; on a playing line it flips paused between
    // 0 and 1. In state 0 the call is only noted.
    if (rd(r->state) == 1) {
      wr(r->state, 2);
      wr(r->paused, 0);
    } else if (rd(r->state) == 2) {
      wr(r->paused, 1 - rd(r->paused));
    }
    return 0;
  }
  int32_t zelStop(LineRecord* r, int32_t, int32_t) override {
    note("stop " + name(r));
    // The file stays open after a stop, so a playing line falls back to 1; a closed line stays at
    // 0.
    if (rd(r->state) == 2) wr(r->state, 1);
    wr(r->paused, 0);
    return 0;
  }
  // Only noted: the record is unchanged, and a test that wants the song to finish must do that
  // itself, for example with runDry.
  int32_t zelEndSong(LineRecord* r, int32_t now, int32_t noReload) override {
    note("endsong " + name(r) + " " + std::to_string(now) + " " + std::to_string(noReload));
    return 0;
  }
  int32_t previews = 0;
  int32_t zelSetPreview(LineRecord*) override {
    ++previews;
    return 0;
  }
  int32_t zelSetPos(LineRecord* r, int32_t p) override {
    note("seek " + name(r) + " " + std::to_string(p));
    return 0;
  }
  int32_t zelDisplayPos(LineRecord* r, int32_t p) override {
    note("show " + name(r) + " " + std::to_string(p));
    return 0;
  }
  std::vector<int32_t> albums;  // each album page shown (1) or cleared (0)
  int32_t zelSetPlayingAlbum(LineRecord*, int32_t show) override {
    albums.push_back(show);
    return 0;
  }
  int32_t positions = 0;
  int32_t zelUpdatePos(LineRecord*) override {
    ++positions;
    return 0;
  }
  int32_t zelSetVolume(LineRecord* r, float v, float) override {
    volumeOf[rd(r->lineNumber)] = v;
    return 0;
  }
  int32_t zelSetPitch(LineRecord* r, int32_t p) override {
    pitchOf[rd(r->lineNumber)] = p;
    return 0;
  }
  int32_t zelSetPan(LineRecord* r, int32_t p) override {
    panOf[rd(r->lineNumber)] = p;
    return 0;
  }
  int32_t zelSetAlbumInfo(LineRecord*) override { return 0; }
  int32_t zelSongSettings(LineRecord* r, int32_t mode) override {
    note("settings " + name(r) + " " + std::to_string(mode));
    return 0;
  }
  // Channel 4 alone counts, whichever line asks.
  int32_t zelIsKChannel(LineRecord*, int32_t c) override { return c == 4 ? 1 : 0; }
  int32_t zelCanIPreview(LineRecord* r) override { return rd(r->state) > 0 ? 1 : 0; }
  int32_t zelCheckAudio() override { return 1; }
  std::array<std::string, 4> shown;  // the display's lines as last drawn
  int32_t zelUpdateLineText(ZelDC, const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d,
                            int32_t, int32_t, int32_t, int32_t) override {
    // Copied into strings of its own, so a test can look at the text after the caller's buffers
    // are gone.
    shown = {QString::fromUtf16(a).toStdString(), QString::fromUtf16(b).toStdString(),
             QString::fromUtf16(c).toStdString(), QString::fromUtf16(d).toStdString()};
    return 0;
  }
  int32_t zelFindExtProg(int32_t) override { return extApp; }
  int32_t zelStartExtProg() override {
    note("start app");
    return 0;
  }

  int32_t zelGetPlayingIndex() override { return playing; }
  int32_t zelSetPlayingIndex(int32_t i) override {
    playing = i;
    // The saved number counts from 1 with 0 for none: index 4 is written as 5, and -1 as 0.
    written["Playlist Selected"] = i < 0 ? 0 : i + 1;
    return 0;
  }
  int32_t queGetCount(int32_t) override { return static_cast<int32_t>(list.size()); }
  bool queGetSong(int32_t, int32_t i, QString& path, QString& singer, int16_t& key) override {
    if (i < 0 || i >= static_cast<int32_t>(list.size())) return false;
    path = QString::fromStdString(list[static_cast<size_t>(i)].file);
    singer = QString::fromStdString(list[static_cast<size_t>(i)].singer);
    key = list[static_cast<size_t>(i)].key;
    return true;
  }
  // An index outside the list gives -1, which can't be confused with an entry whose flags are 0;
  // queGetTrigger gives 0 there instead.
  int32_t queGetFlags(int32_t, int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)].flags : -1;
  }
  // The call is noted even when the index is outside the list and nothing changes.
  int32_t queSetFlags(int32_t, int32_t i, int32_t f) override {
    note("flags " + std::to_string(i) + " " + std::to_string(f));
    if (i >= 0 && i < static_cast<int32_t>(list.size())) list[static_cast<size_t>(i)].flags = f;
    return 0;
  }
  int32_t queGetTrigger(int32_t, int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)].trigger : 0;
  }
  int32_t queSetTrigger(int32_t, int32_t i, int32_t v) override {
    note("trigger " + std::to_string(i) + " " + std::to_string(v));
    if (i >= 0 && i < static_cast<int32_t>(list.size())) list[static_cast<size_t>(i)].trigger = v;
    return 0;
  }
  // An entry with bit 2 or bit 4 set is passed over; flags of 1 still leave it playable. The index
  // is not checked, so callers must keep it within the list.
  bool playable(int32_t i) const { return (list[static_cast<size_t>(i)].flags & 6) == 0; }
  int32_t queGetPlayable(int32_t, int32_t index, int32_t backwards, int32_t wrap) override {
    const int32_t n = static_cast<int32_t>(list.size());
    // Settled first, so that a list with nothing playable answers -1 in every mode and uses up no
    // shuffle draw.
    bool any = false;
    for (int32_t i = 0; i < n; ++i) any = any || playable(i);
    if (!any) return -1;
    if (shuffle) {
      ++draws;
      for (int32_t pick : shuffleDraws)
        if (pick < n && playable(pick)) {
          shuffleDraws.erase(shuffleDraws.begin());
          return pick;
        }
      return -1;
    }
    if (!backwards) {
      // The search starts after index, so -1 begins at entry 0; the lower bound keeps smaller
      // values from reaching outside the list.
      for (int32_t i = std::max(index + 1, 0); i < n; ++i)
        if (playable(i)) return i;
      // The wrapped part stops before index, so the entry itself is not offered again. With five
      // entries and index 3 the order is 4, 0, 1, 2.
      if (wrap && index > 0)
        for (int32_t i = 0; i < std::min(index, n); ++i)
          if (playable(i)) return i;
    } else {
      // An index beyond the end is brought back to the last entry before walking down.
      for (int32_t i = std::min(index - 1, n - 1); i >= 0; --i)
        if (playable(i)) return i;
      // Wraps from the end down to the entry after index. From -1 the first loop does nothing and
      // this one covers the whole list, so going back from no entry finds the last playable one.
      if (wrap)
        for (int32_t i = n - 1; i > index && i >= 0; --i)
          if (playable(i)) return i;
    }
    return -1;
  }
  int32_t queFirstPlayable(int32_t) override {
    for (int32_t i = 0; i < static_cast<int32_t>(list.size()); ++i)
      if (playable(i)) return i;
    return -1;
  }
  int32_t queSetShuffle(int32_t on) override {
    shuffle = on != 0;
    return 0;
  }
  // Loads nothing, so the list stays as the test filled it.
  int32_t queLoad(int32_t) override { return 0; }
  std::string columnTitle;
  int32_t friendly = -1, fontSize = -1, listProc = 0;
  int32_t zelSetListViewProc(ZelWindow, int32_t, int32_t) override {
    listProc = 1;
    return 0;
  }
  int32_t zelRestoreListViewProc(ZelWindow) override {
    listProc = 0;
    return 0;
  }
  int32_t zelSetPlaylistFontSize(int32_t size) override {
    fontSize = size;
    return 0;
  }
  int32_t zelSetColText(ZelWindow, int32_t, const char* t) override {
    columnTitle = t;
    return 0;
  }
  int32_t zelSetPTitles(int32_t f) override {
    friendly = f;
    return 0;
  }
  // Kept apart from calls, so registering drop targets doesn't disturb a comparison of the
  // playback trace.
  std::vector<std::string> registrations;  // "list 4 1", "ctrl 22 0", "files 22 0" as made
  int32_t zelInitListDnD(ZelWindow, int32_t i, int32_t f) override {
    registrations.push_back("list " + std::to_string(i) + " " + std::to_string(f));
    return 0;
  }
  int32_t zelInitCtrlDnD(ZelWindow, int32_t i, int32_t f) override {
    registrations.push_back("ctrl " + std::to_string(i) + " " + std::to_string(f));
    return 0;
  }
  int32_t zelInitDnD(ZelWindow, int32_t i, int32_t f) override {
    registrations.push_back("files " + std::to_string(i) + " " + std::to_string(f));
    return 0;
  }
  // A name the test has not put in reg gives the caller's default.
  int32_t zelGetRegInt(const char* n, int32_t d) override {
    auto it = reg.find(n);
    return it == reg.end() ? d : it->second;
  }
  int32_t zelSetRegInt(const char* n, int32_t v) override {
    written[n] = v;
    return 0;
  }
  int32_t deckCount() override { return decks; }
  int32_t deckTrigger(int32_t index, int32_t fromPlaylist) override {
    note("deck " + std::to_string(index) + " " + std::to_string(fromPlaylist));
    return 1;
  }
  // Fixed and unequal, so a mix-up of the left and right sides would show.
  int32_t ValueLeft() override { return 40; }
  int32_t ValueRight() override { return 60; }
  void ClearXF(int32_t side) override { note("clearxf " + std::to_string(side)); }
  ZelWindow messageWindow() override { return 0; }
  void LogInfo(const QString& text) override { logs.push_back(text.toStdString()); }
  int32_t onTV = 0, videoShown = 0;
  int32_t zelAmIOnTV(LineRecord*) override { return onTV; }
  int32_t zelIsVideoPlaying() override { return videoShown; }
  int32_t zelMuteVideo() override {
    note("mute video");
    return 0;
  }
  int32_t queShowPlaylistInfo(int32_t index, ZelDC, int32_t, int32_t) override {
    note("info " + std::to_string(index));
    return 0;
  }
  int32_t queShowPlaylistNote(int32_t index, ZelDC, int32_t, int32_t, const QString& text) override {
    note("info " + std::to_string(index) + " " + text.toStdString());
    return 0;
  }
  int32_t queDeleteSong(int32_t, int32_t i) override {
    note("delete " + std::to_string(i));
    if (i < 0 || i >= static_cast<int32_t>(list.size())) return -1;
    list.erase(list.begin() + i);
    // Entries after the deleted one move down by one, so playing follows: with 3 playing, deleting
    // 1 makes it 2. Deleting the playing entry leaves the number unchanged.
    if (playing > i) --playing;
    return 0;
  }
  int32_t queDeleteAll(int32_t) override {
    note("delete all");
    list.clear();
    playing = -1;
    return 0;
  }
  // Drops unreadable entries (length 0) and keeps unmeasured ones (below 0). An empty list gives
  // -1, while 0 means that nothing had to go.
  int32_t queRemoveBad(int32_t) override {
    if (list.empty()) return -1;
    const size_t before = list.size();
    std::erase_if(list, [](const Entry& x) { return x.length == 0; });
    return static_cast<int32_t>(before - list.size());
  }
  int32_t queSave(int32_t) override {
    note("save");
    return 0;
  }
  int32_t queSortPlaylist(int32_t mode) override {
    note("sort " + std::to_string(mode));
    // Mode 0 sorts by file name upwards and mode 1 downwards; other modes are noted and leave the
    // order alone.
    if (mode == 1 || mode == 0) {
      // The playing entry is found again by its file name after the sort, so the names should
      // differ; with duplicates the last match is taken.
      const std::string keep = playing >= 0 ? list[static_cast<size_t>(playing)].file : "";
      std::sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) { return mode == 0 ? a.file < b.file : a.file > b.file; });
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].file == keep) playing = static_cast<int32_t>(i);
    }
    return 0;
  }
  // Additions as the store makes them: at the position (the end when beyond it), the playing
  // entry kept; a list file ("*.m3u", its entries in m3u) loads its entries there.
  std::map<std::string, std::vector<std::string>> m3u;
  // Flag 4 is one of the bits playable rejects, so such an entry is listed but skipped by the
  // searches.
  std::set<std::string> missing;  // entries added for these get flag 4
  int32_t insert(const std::string& f, const std::string& singer, int16_t key, int32_t pos) {
    const int32_t n = static_cast<int32_t>(list.size());
    if (pos < 0 || pos > n) pos = n;
    list.insert(list.begin() + pos, Entry{f, missing.count(f) ? 4 : 0, 0, key, 100, singer});
    // An insertion at or before the playing entry pushes it up: with 2 playing, adding at 1 makes
    // it 3, and adding at 3 leaves it at 2.
    if (playing >= pos) ++playing;
    return pos;
  }
  // Returns the position for a single file, but the number of entries loaded for a list file.
  int32_t queAddSong(int32_t, const QString& path, const QString& singer, int32_t key, int32_t pos) override {
    const std::string f = path.toStdString();
    note("add " + f + " " + std::to_string(pos) + " " + singer.toStdString() + " " + std::to_string(key));
    if (m3u.count(f)) return queLoadM3U(path, pos);
    return insert(f, singer.toStdString(), static_cast<int16_t>(key), pos);
  }
  int32_t queLoadM3U(const QString& path, int32_t pos) override {
    auto it = m3u.find(path.toStdString());
    if (it == m3u.end()) return -1;
    // Must be settled before the loop adds i: with -1 the first entry would go to the end and the
    // second to position 0.
    if (pos < 0 || pos > static_cast<int32_t>(list.size())) pos = static_cast<int32_t>(list.size());
    for (size_t i = 0; i < it->second.size(); ++i) insert(it->second[i], "", 0, pos + static_cast<int32_t>(i));
    return static_cast<int32_t>(it->second.size());
  }
  // The target is the gap before that entry, counted before the block is taken out; n means the
  // end. Returns the number of entries moved, or 0 when the order stays as it is.
  int32_t queMoveMultiple(int32_t, int32_t first, int32_t last, int32_t target) override {
    note("move " + std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(target));
    const int32_t n = static_cast<int32_t>(list.size());
    if (n < 2 || first < 0 || last >= n || first > last) return 0;
    if (target < 0 || target > n) target = n;
    const int32_t count = last - first + 1;
    if (count == 1 && last == target) return 0;
    // A block already at the end has nowhere further to go. This also ensures that entry last + 1
    // exists for the swap below.
    if (last == n - 1 && target >= n) return 0;
    const std::string keep = playing >= 0 ? list[static_cast<size_t>(playing)].file : "";
    // A single entry sent to the very next position changes places with its neighbour, though as a
    // gap that target would mean no move.
    if (first == last && target == last + 1) {
      std::swap(list[static_cast<size_t>(last)], list[static_cast<size_t>(last + 1)]);
    } else {
      // A gap inside the block or at either edge of it would put the entries back where they were.
      if (target >= first && target <= last + 1) return 0;
      std::vector<Entry> block(list.begin() + first, list.begin() + last + 1);
      list.erase(list.begin() + first, list.begin() + last + 1);
      // Taking the block out shifts later positions down by its length. Moving 0 to 1 before 4 in
      // A B C D E inserts at 2 and gives C D A B E.
      const int32_t at = target < first ? target : target - count;
      list.insert(list.begin() + at, block.begin(), block.end());
    }
    // The index may have changed even if the playing entry was not in the block, so it is looked
    // up by file name.
    for (size_t i = 0; i < list.size(); ++i)
      if (!keep.empty() && list[i].file == keep) playing = static_cast<int32_t>(i);
    return count;
  }
  // 512 a list file, 0 a ".txt", 256 a ".pls", else 1.
  int32_t GetFileKind(const QString& path) override {
    if (m3u.count(path.toStdString())) return 512;
    if (path.endsWith(QLatin1String(".txt"))) return 0;
    if (path.endsWith(QLatin1String(".pls"))) return 256;
    return 1;
  }
  bool zelFileExists(const QString& path) override { return !missing.count(path.toStdString()); }
  std::vector<std::string> dragged;  // each drag's paths, joined by "|"
  std::function<void()> duringDrag;  // what happens while the drag runs (a drop, say)
  int32_t zelStartDrag(const std::u16string& paths) override {
    std::string joined;
    // The paths lie one after another, each closed by a null, and an empty one ends the run. The
    // last path needs its own null within the string, or the step past it would leave the buffer.
    for (const char16_t* at = paths.c_str(); *at; at += std::char_traits<char16_t>::length(at) + 1)
      joined += (joined.empty() ? "" : "|") + QString::fromStdU16String(at).toStdString();
    dragged.push_back(joined);
    // Runs before the call returns, so a drop made here reaches the player while it is still
    // inside its own drag.
    if (duringDrag) duringDrag();
    return 1;
  }
  // Writes the singer and key to the shared state in mdlAPI; an index outside the list returns -1
  // and leaves that state alone.
  int32_t LoadSingerFromQueue(int32_t, int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return -1;
    m::SetCurrentSinger(QString::fromStdString(list[static_cast<size_t>(index)].singer), list[static_cast<size_t>(index)].key);
    return 0;
  }
  int32_t queGetLength(int32_t, int32_t i) override {
    return i >= 0 && i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)].length : 0;
  }
  // Goes by the ending alone, in any case: "A.ZIP" counts, and the file need not exist.
  int32_t iszip(const QString& path) override {
    const QString l = path.toLower();
    return l.endsWith(".zip") || l.endsWith(".kz") || l.endsWith(".7z") ? 1 : 0;
  }
  struct Asked {
    std::string text, title, heading, key;
    int32_t warning, question;
  };
  std::vector<Asked> asked;
  std::vector<int32_t> answers;  // the next answers, in turn; Yes once they run out
  int32_t zelMessage(const char* text, const char* title, int32_t warning, const char* heading, const char* key,
                     int32_t question) override {
    asked.push_back({text, title, heading, key, warning, question});
    // With no answer queued the question gets 1, so a test only has to queue answers when it wants
    // something else.
    if (answers.empty()) return 1;
    const int32_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void showInFolder(const QString& path) override { note("show folder " + path.toStdString()); }
  std::set<int32_t> triggerableDecks;
  bool deckTriggerable(int32_t index) override { return triggerableDecks.count(index) > 0; }
  void ShowAbout() override { note("about"); }
  void ClickMainWindow() override {}
  std::string popped;  // the menu popped up last, and where (in the player's pixels)
  QPoint poppedAt;
  // Records the menu by its object name and shows nothing, so the test goes on at once.
  void popup(QMenu* menu, const QPoint& at) override {
    popped = menu->objectName().toStdString();
    poppedAt = at;
  }
};

// A player on the scripted engine, its options at the program's defaults.
class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    // Comes before the single settings below, which it could otherwise overwrite.
    zel::app::resetToDefaults(m::Options, 12);
    m::Options.TriggerMethod = 1;
    m::Options.TriggerSeconds = 3;
    m::Options.PitchRange = 1;
    m::Options.PitchMode = 0;
    m::MenuOpen = 0;
    zel::app::playlistSeams() = {};
    zel::app::setPlaylistCalls(&e);
  }
  void TearDown() override {
    // The player goes first, while the engine is still installed, so that calls made during its
    // destruction still have somewhere to go.
    p.reset();
    zel::app::setPlaylistCalls(nullptr);
    zel::app::playlistSeams() = {};
  }
  void songs(std::initializer_list<std::string> files) {
    // Added to what is there already. Fill the list before start, because Init opens an entry from
    // it.
    for (const auto& f : files) e.list.push_back({f});
  }
  // Init with the saved row; the entry opens on slot 0 (line 21).
  ctlPlaylist& start(int32_t noLoad = 0) {
    // The engine must be installed by now. On a second start the new player is built before the
    // old one is destroyed.
    p = std::make_unique<ctlPlaylist>();
    p->Init(noLoad);
    return *p;
  }
  // The engine's ready report for a line, as the main window hands it on.
  void ready(int line) {
    wr(p->slot(line - 21).openStatus, 1);
    p->Enable(line);
  }
  // Changes the record without calling a handler, so the player learns of the failure when it next
  // reads the line.
  void failAsync(int line) {
    wr(p->slot(line - 21).openStatus, -1);
    wr(p->slot(line - 21).state, 0);
  }
  // Calls the handler directly, with the tag of button 0 set beforehand, so no mouse event or
  // event loop is involved.
  void pressPlay() {
    p->btnTag[0] = QStringLiteral("1");
    p->btn_MouseUp(0, 1, 0, 1, 1);
  }
  // One tick with the current song `left` hundredths from its end (and its measured tail).
  void tick(int32_t left, int32_t tail = -1) {
    // In hundredths of a second: tick(300) is three seconds before the end. Without a tail
    // argument the endTail already in the record stays.
    wr(p->cur().timeLeft, left);
    if (tail >= 0) wr(p->cur().endTail, tail);
    p->tmrDisplay_Timer();
  }
  void runDry(int i) { wr(p->slot(i).stopRequest, 1); }
  std::vector<std::string> takeCalls() {
    auto c = std::move(e.calls);
    // A moved-from vector has no guaranteed content, so it is cleared; the next take then holds
    // only later calls.
    e.calls.clear();
    return c;
  }
  std::vector<std::string> takeLogs() {
    auto l = std::move(e.logs);
    e.logs.clear();
    return l;
  }
  // Plays entry 0 from the start: loaded, ready and started on line 21.
  void playFirst() {
    start();
    ready(21);
    pressPlay();
    // A failed assertion leaves only this helper, and the calling test carries on.
    ASSERT_EQ(rd(p->cur().state), 2);
    // What loading and starting recorded is thrown away, so the test's own comparison starts from
    // empty lists.
    takeCalls();
    takeLogs();
  }

  // Declared before the player because members are destroyed in reverse order, which lets the
  // engine outlive it.
  FakeEngine e;
  std::unique_ptr<ctlPlaylist> p;
};

using Calls = std::vector<std::string>;

}  // namespace playlisttest
