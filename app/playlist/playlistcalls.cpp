/*
 * Passes the playlist player's requests on to the engine's global functions, the main window's
 * deck host and the shell's helpers. Most calls go straight through; the rest convert between
 * QString and the engine's UTF-16 or UTF-8 text, fill in arguments the player does not use, or
 * turn status codes into plain results. The player fetches the object through playlistCalls()
 * whenever it needs it, and setPlaylistCalls can put another object in its place. The pointer to
 * that replacement is the only state kept here.
 */
#include "app/playlist/playlistcalls.h"

#include <string>

#include <QMenu>

#include "app/lines/ctlline.h"
#include "app/lines/deckmenus.h"
#include "app/lines/lineseams.h"
#include "app/lines/linehost.h"
#include "app/shell/formwindow.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/shell/showinfolder.h"

namespace zel::app {

int32_t PlaylistCalls::zelInitLine(LineRecord* r, ZelWindow w) { return ::zelInitLine(r, w, nullptr, nullptr); }
int32_t PlaylistCalls::OpenOnLine(LineRecord* r, const QString& path, int32_t a, int32_t b) {
  return mdlAPI::OpenOnLine(r, path, a, b);
}
// The leading :: matters in these forwarders: without it the name would find the member itself,
// and the call would recurse without end.
int32_t PlaylistCalls::zelClose(LineRecord* r) { return ::zelClose(r); }
int32_t PlaylistCalls::zelCleanUp(LineRecord* r) { return ::zelCleanUp(r); }
int32_t PlaylistCalls::zelPlay(LineRecord* r, int32_t p) { return ::zelPlay(r, p); }
// The player uses this one call for both directions. A tracker drag, for example, calls it once to
// halt a playing song and again on release to resume it.
int32_t PlaylistCalls::zelPause(LineRecord* r, int32_t g) { return ::zelPause(r, g); }
int32_t PlaylistCalls::zelStop(LineRecord* r, int32_t k, int32_t n) { return ::zelStop(r, k, n); }
int32_t PlaylistCalls::zelEndSong(LineRecord* r, int32_t now, int32_t n) { return ::zelEndSong(r, now, n); }
int32_t PlaylistCalls::zelSetPos(LineRecord* r, int32_t p) { return ::zelSetPos(r, p); }
int32_t PlaylistCalls::zelDisplayPos(LineRecord* r, int32_t p) { return ::zelDisplayPos(r, p); }
int32_t PlaylistCalls::zelSetPreview(LineRecord* r) { return ::zelSetPreview(r); }
int32_t PlaylistCalls::zelSetPlayingAlbum(LineRecord* r, int32_t show) { return ::zelSetPlayingAlbum(r, show); }
int32_t PlaylistCalls::zelUpdatePos(LineRecord* r) { return ::zelUpdatePos(r); }
// v is the level after the crossfader and c the bare fader level, both with 1.0 for level 100.
// SetVal sends v as 0 for a channel that is off but keeps c at the fader's level, and values above
// 1.0 occur in the upper part of the fader.
int32_t PlaylistCalls::zelSetVolume(LineRecord* r, float v, float c) { return ::zelSetVolume(r, v, c); }
// A value of 1000 is normal pitch; key mode always sends that and carries its shift in the
// record's keyShift.
int32_t PlaylistCalls::zelSetPitch(LineRecord* r, int32_t p) { return ::zelSetPitch(r, p); }
int32_t PlaylistCalls::zelSetPan(LineRecord* r, int32_t p) { return ::zelSetPan(r, p); }
int32_t PlaylistCalls::zelSetAlbumInfo(LineRecord* r) { return ::zelSetAlbumInfo(r); }
// The player calls mode 2 straight after a tone change and mode 1 later from its save timer.
int32_t PlaylistCalls::zelSongSettings(LineRecord* r, int32_t mode) { return ::zelSongSettings(r, mode); }
int32_t PlaylistCalls::zelIsKChannel(LineRecord* r, int32_t c) { return ::zelIsKChannel(r, c); }
int32_t PlaylistCalls::zelCanIPreview(LineRecord* r) { return ::zelCanIPreview(r); }
int32_t PlaylistCalls::zelCheckAudio() { return ::zelCheckAudio(); }
int32_t PlaylistCalls::zelUpdateLineText(ZelDC t, const char16_t* a, const char16_t* b, const char16_t* c,
                                         const char16_t* d, int32_t focused, int32_t singer, int32_t grey,
                                         int32_t playlist) {
  return ::zelUpdateLineText(t, a, b, c, d, focused, singer, grey, playlist);
}
int32_t PlaylistCalls::zelAmIOnTV(LineRecord* r) { return lineseam::zelAmIOnTV(r); }
int32_t PlaylistCalls::zelIsVideoPlaying() { return lineseam::zelIsVideoPlaying(); }
int32_t PlaylistCalls::zelMuteVideo() { return ::zelMuteVideo(); }
int32_t PlaylistCalls::zelFindExtProg(int32_t action) { return ::zelFindExtProg(action, ""); }
int32_t PlaylistCalls::zelStartExtProg() { return ::zelStartExtProg(); }

// Indexes count from 0 while the player's list rows count from 1, so row 5 is index 4. The player
// treats a negative index as no playing entry.
int32_t PlaylistCalls::zelGetPlayingIndex() { return ::zelGetPlayingIndex(); }
int32_t PlaylistCalls::zelSetPlayingIndex(int32_t i) { return ::zelSetPlayingIndex(i); }
int32_t PlaylistCalls::queGetCount(int32_t list) { return ::queGetCount(list); }
// The engine returns 0 for success. On failure the three outputs keep what the caller had in them,
// so the result must be checked before they are used.
bool PlaylistCalls::queGetSong(int32_t list, int32_t index, QString& path, QString& singer, int16_t& key) {
  std::u16string p(kZelQueuePathUnits, u'\0'), s(kZelQueueSingerUnits, u'\0');
  int16_t k = 0;
  if (::queGetSong(list, index, p.data(), nullptr, s.data(), nullptr, nullptr, &k, nullptr, nullptr, nullptr,
                   nullptr) != 0)
    return false;
  // The buffer keeps its full size whatever the length of the text, so the conversion goes through
  // c_str() and ends at the first zero unit. Converting the whole string would carry the padding
  // along.
  path = QString::fromUtf16(p.c_str());
  singer = QString::fromUtf16(s.c_str());
  key = k;
  return true;
}
int32_t PlaylistCalls::queGetFlags(int32_t list, int32_t i) { return ::queGetFlags(list, i); }
int32_t PlaylistCalls::queSetFlags(int32_t list, int32_t i, int32_t f) { return ::queSetFlags(list, i, f); }
int32_t PlaylistCalls::queGetTrigger(int32_t list, int32_t i) { return ::queGetTrigger(list, i); }
int32_t PlaylistCalls::queSetTrigger(int32_t list, int32_t i, int32_t v) { return ::queSetTrigger(list, i, v); }
// StepToTrack passes 1 in b for the previous entry and 0 for the next, and its loop setting in w.
// It takes a negative result to mean that there is no entry to go to.
int32_t PlaylistCalls::queGetPlayable(int32_t list, int32_t i, int32_t b, int32_t w) {
  return ::queGetPlayable(list, i, b, w);
}
int32_t PlaylistCalls::queFirstPlayable(int32_t list) { return ::queFirstPlayable(list); }
int32_t PlaylistCalls::queSetShuffle(int32_t on) { return ::queSetShuffle(on); }
int32_t PlaylistCalls::queLoad(int32_t list) { return ::queLoad(list); }
int32_t PlaylistCalls::queShowPlaylistInfo(int32_t index, ZelDC target, int32_t width, int32_t height) {
  return ::queShowPlaylistInfo(index, target, width, height, "");
}
// Uses the same engine call as queShowPlaylistInfo, with the note as its last argument. The UTF-8
// bytes belong to a temporary that lasts only until the call returns.
int32_t PlaylistCalls::queShowPlaylistNote(int32_t index, ZelDC target, int32_t width, int32_t height,
                                           const QString& note) {
  return ::queShowPlaylistInfo(index, target, width, height, note.toUtf8().constData());
}
int32_t PlaylistCalls::queDeleteSong(int32_t list, int32_t i) { return ::queDeleteSong(list, i); }
int32_t PlaylistCalls::queDeleteAll(int32_t list) { return ::queDeleteAll(list); }
int32_t PlaylistCalls::queRemoveBad(int32_t list) { return ::queRemoveBad(list); }
int32_t PlaylistCalls::queSave(int32_t list) { return ::queSave(list); }
int32_t PlaylistCalls::queSortPlaylist(int32_t mode) { return ::queSortPlaylist(mode); }
int32_t PlaylistCalls::queAddSong(int32_t list, const QString& path, const QString& singer, int32_t key,
                                  int32_t position) {
  // utf16() gives a zero-terminated pointer into the QString, valid while that string lives
  // unchanged. The cast only changes the type, since both hold 16-bit units.
  return ::queAddSong(list, reinterpret_cast<const char16_t*>(path.utf16()),
                      reinterpret_cast<const char16_t*>(singer.utf16()), nullptr, key, 0, position, nullptr, nullptr);
}
int32_t PlaylistCalls::queLoadM3U(const QString& path, int32_t position) {
  return ::queLoadM3U(reinterpret_cast<const char16_t*>(path.utf16()), position);
}
int32_t PlaylistCalls::queMoveMultiple(int32_t list, int32_t first, int32_t last, int32_t target) {
  return ::queMoveMultiple(list, first, last, target);
}
int32_t PlaylistCalls::GetFileKind(const QString& path) { return mdlAPI::GetFileKind(path); }
bool PlaylistCalls::zelFileExists(const QString& path) {
  return ::zelFileExistsW(reinterpret_cast<const char16_t*>(path.utf16())) != 0;
}
// One function serves two requests. A negative n writes the number of files to count and returns
// an empty string, while n from 0 up returns that file's path and leaves count untouched. A null
// list gives a count of 0 or an empty path.
QString PlaylistCalls::zelGrabFileFromPointer(const char16_t* list, int32_t n, int32_t* count) {
  if (n < 0) {
    if (count) *count = list ? ::zelGrabFileFromPointer(list, -1, nullptr) : 0;
    return {};
  }
  // The buffer has 260 units including the closing zero, so it holds a path of up to 259.
  std::u16string out(260, u'\0');
  if (!list || ::zelGrabFileFromPointer(list, n, out.data()) != 0) return {};
  return QString::fromUtf16(out.c_str());
}
int32_t PlaylistCalls::LoadSingerFromQueue(int32_t list, int32_t index) {
  return mdlAPI::LoadSingerFromQueue(list, index);
}
int32_t PlaylistCalls::zelStartDrag(const std::u16string& paths) { return ::zelStartDrag(paths.c_str()); }
// Asks queGetSong for the length alone by passing null for every other output. A failed lookup
// also gives 0, so the caller cannot tell it from an entry whose length is 0.
int32_t PlaylistCalls::queGetLength(int32_t list, int32_t i) {
  int32_t length = 0;
  if (::queGetSong(list, i, nullptr, nullptr, nullptr, nullptr, &length, nullptr, nullptr, nullptr, nullptr,
                   nullptr) != 0)
    return 0;
  return length;
}
int32_t PlaylistCalls::iszip(const QString& path) { return ::iszip(reinterpret_cast<const char16_t*>(path.utf16())); }
int32_t PlaylistCalls::zelMessage(const char* text, const char* title, int32_t warning, const char* heading,
                                  const char* key, int32_t question) {
  // The main form is passed as the window the message belongs to.
  return ::zelMessage(FormHandle::of(mdlAPI::MainForm), text, title, warning, heading, key, question, "", 0);
}
void PlaylistCalls::showInFolder(const QString& path) { plat::showInFolder(path.toStdString()); }
int32_t PlaylistCalls::zelSetListViewProc(ZelWindow l, int32_t s, int32_t x) { return ::zelSetListViewProc(l, s, x); }
int32_t PlaylistCalls::zelRestoreListViewProc(ZelWindow l) { return ::zelRestoreListViewProc(l); }
int32_t PlaylistCalls::zelSetPlaylistFontSize(int32_t size) { return ::zelSetPlaylistFontSize(size); }
int32_t PlaylistCalls::zelSetColText(ZelWindow l, int32_t c, const char* t) { return ::zelSetColText(l, c, t); }
int32_t PlaylistCalls::zelSetPTitles(int32_t f) { return ::zelSetPTitles(f); }
int32_t PlaylistCalls::zelInitListDnD(ZelWindow l, int32_t i, int32_t f) { return ::zelInitListDnD(l, i, f); }
int32_t PlaylistCalls::zelInitCtrlDnD(ZelWindow c, int32_t i, int32_t f) { return ::zelInitCtrlDnD(c, i, f); }
int32_t PlaylistCalls::zelInitDnD(ZelWindow w, int32_t i, int32_t f) { return ::zelInitDnD(w, i, f); }
int32_t PlaylistCalls::zelGetRegInt(const char* n, int32_t d) { return ::zelGetRegInt(n, d); }
int32_t PlaylistCalls::zelSetRegInt(const char* n, int32_t v) { return ::zelSetRegInt(n, v); }

// The player also uses this count as its own number on the crossfader sides, directly after the
// decks: with four decks numbered 0 to 3 it is 4.
int32_t PlaylistCalls::deckCount() { return mainWindowLineHost().lineCount(); }
// An index without a deck gives 0 and triggers nothing.
int32_t PlaylistCalls::deckTrigger(int32_t index, int32_t fromPlaylist) {
  ctlLine* d = mainWindowLineHost().line(index);
  return d ? d->Trigger(fromPlaylist) : 0;
}
// A deck qualifies when it exists, has a file and has not finished playing it. The null test must
// stay first because the other two tests use the pointer.
bool PlaylistCalls::deckTriggerable(int32_t index) {
  ctlLine* d = mainWindowLineHost().line(index);
  return d && !d->FileName().isEmpty() && d->FinishedPlaying() == 0;
}
// The player copies this or ValueRight into XFValue when it joins a side, and SetVal then applies
// it as a percentage.
int32_t PlaylistCalls::ValueLeft() { return mainWindowLineHost().ValueLeft(); }
int32_t PlaylistCalls::ValueRight() { return mainWindowLineHost().ValueRight(); }
void PlaylistCalls::ClearXF(int32_t side) { mainWindowLineHost().ClearXF(side); }
ZelWindow PlaylistCalls::messageWindow() { return mainWindowLineHost().messageWindow(); }
void PlaylistCalls::LogInfo(const QString& text) { mdlAPI::LogInfo(text); }
void PlaylistCalls::ShowAbout() { mdlAPI::ShowAbout(); }
void PlaylistCalls::ClickMainWindow() { mdlAPI::ClickMainWindow(); }
void PlaylistCalls::popup(QMenu* menu, const QPoint& globalPos) { popupMenu(menu, globalPos); }

namespace {
// Keeping the pointer inside a function means it is set to null before its first use, even if that
// happens while other globals are still being built. Null stands for the program's own object.
PlaylistCalls*& current() {
  static PlaylistCalls* c = nullptr;
  return c;
}
}  // namespace

// The choice is made afresh on each call, so a replacement takes effect the next time a method
// asks. A reference fetched earlier still leads to the previous object.
PlaylistCalls& playlistCalls() {
  static PlaylistCalls program;
  return current() ? *current() : program;
}
// Only the pointer is stored and nothing here deletes it, so the caller keeps ownership and the
// object must live as long as it is installed. Passing null brings back the program's own object.
void setPlaylistCalls(PlaylistCalls* calls) { current() = calls; }

}  // namespace zel::app
