/*
 * Turns numbered messages with two integers and a byte payload into calls on the decks, the
 * playlist player, the list panel and the request-service window, all reached through host_.
 * Control enters at handle, which contains exceptions, and passes to route, which picks the
 * receiver by message and often by line number or list id. File drops and web status go on to
 * filesDropped and webStatus. Drag state and the singer names live in mdlAPI, shared with the
 * windows, so they must be set or reset in step with the calls made here.
 */
#include "app/shell/maindispatch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/shell/mdlapi.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Line numbers below this one are treated as decks, so the order of the comparisons in route
// depends on it.
constexpr int32_t kFirstPlaylistLine = 21;
constexpr int32_t kSecondPlaylistLine = 22;
constexpr int32_t kListPreviewLine = 23;
constexpr int32_t kPlaylistPreviewLine = 24;
constexpr intptr_t kPlaylistListId = 104;
constexpr intptr_t kPlaylistControlId = 122;
// Counted in UTF-16 units without the closing NUL, for which the drop buffer adds one more.
constexpr int32_t kDropPathUnits = 260;
// One inch is 1440 twips, and at 96 pixels per inch that makes 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int kTitleUnits = 260;

// Narrow text (UTF-8) of at most `bytes` bytes, cut at its first NUL and trimmed.
QString narrowText(std::string_view payload, intptr_t bytes) {
  // A negative count cast to size_t would become huge and let the whole payload through.
  if (bytes < 0) bytes = 0;
  std::string_view t = payload.substr(0, std::min<size_t>(payload.size(), static_cast<size_t>(bytes)));
  if (size_t nul = t.find('\0'); nul != std::string_view::npos) t = t.substr(0, nul);
  return m::TrimBlanks(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
}

// Wide text from the payload: the units up to the first NUL after `fromUnit`.
QString wideText(std::string_view payload, size_t fromUnit, size_t maxUnits, size_t* endUnit = nullptr) {
  // The division drops an odd last byte, so no read goes past the payload.
  const size_t units = payload.size() / sizeof(char16_t);
  std::u16string out;
  size_t i = fromUnit;
  for (; i < units && out.size() < maxUnits; ++i) {
    char16_t c;
    // Copied rather than read through a char16_t pointer, because a byte view need not be aligned
    // for one.
    std::memcpy(&c, payload.data() + i * sizeof(char16_t), sizeof c);
    if (c == u'\0') break;
    out.push_back(c);
  }
  // Needed when another text follows. With maxUnits 30 and a 40-unit name, the loop above stops at
  // unit 30 and this one moves on to the NUL at 40, so the next text is looked for at 41 and not
  // inside the first.
  while (i < units) {  // past the cut, to the NUL
    char16_t c;
    std::memcpy(&c, payload.data() + i * sizeof(char16_t), sizeof c);
    if (c == u'\0') break;
    ++i;
  }
  if (endUnit) *endUnit = i;
  return QString::fromStdU16String(out);
}

// A name put into one of the 30-character rename buffers: blank-filled, as the buffers are.
QString renameBuffer(const QString& name) {
  return name.left(m::kOldNameChars).leftJustified(m::kOldNameChars, u' ');
}

}  // namespace

bool MainDispatch::playlistInUse() const { return m::Options.PlaylistPlayerShown == 1; }

DeckLine* MainDispatch::loadedDeck(intptr_t line) {
  // A deck beyond those loaded has no control to call: the message is dropped.
  if (line < 0 || line >= host_.deckCount()) return nullptr;
  // The result can still be null, so callers test it even for an index in range.
  return host_.deck(static_cast<int32_t>(line));
}

bool MainDispatch::isLocalAbsolutePath(const QString& path) {
  // "/a" passes; "/" alone, "a/b" and "//host/a" do not.
  return path.size() >= 2 && path.startsWith(u'/') && !path.startsWith(QStringLiteral("//"));
}

intptr_t MainDispatch::handle(uint32_t msg, intptr_t wParam, intptr_t lParam,
                              std::string_view payload) {
  if (!installed_) return 0;
  try {
    // An exception ends only this message: it is logged with the message number in the place of a
    // line number, and the sender gets 0.
    return route(msg, wParam, lParam, payload);
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) + QStringLiteral(") line ") +
               QString::number(msg) +
               QStringLiteral(" in procedure FrmMainWndProc of Module mdlAPI"));
  } catch (...) {
    m::LogInfo(QStringLiteral("Error 0 (unknown error) line ") + QString::number(msg) +
               QStringLiteral(" in procedure FrmMainWndProc of Module mdlAPI"));
  }
  return 0;
}

intptr_t MainDispatch::route(uint32_t msg, intptr_t w, intptr_t l, std::string_view payload) {
  ListPanel* panel = host_.searchPanel();
  PlaylistPlayer* playlist = host_.playlist();
  // Null unless the player is marked as shown. The cases below use this pointer for work that
  // matters only then, and the plain one where the player must hear of the message regardless.
  PlaylistPlayer* inUse = playlistInUse() ? playlist : nullptr;

  switch (msg) {
    case ZM_ERROR_TEXT: {
      ErrorNotice n{};
      // The notice starts zeroed, so a short payload leaves its remaining fields at zero, and a
      // longer one is cut to the structure's size.
      std::memcpy(&n, payload.data(), std::min(payload.size(), sizeof n));
      m::ErrorNoticeCopy = n;
      m::ShowNotice(narrowText(std::string_view(n.text, sizeof n.text), sizeof n.text), n.kind);
      return 0;
    }
    case ZM_EXTAPP_NOT_FOUND:
    case ZM_EXTAPP_STOPPED:
    case ZM_EXTAPP_PLAYING:
    case ZM_EXTAPP_TOGGLED:
      if (m::TriggerSettingsOpen == 1)
        if (TriggerSettingsWindow* t = host_.triggerSettings()) {
          const size_t units = l > 0 ? static_cast<size_t>(l) : 0;
          t->SetExternalTitle(wideText(payload, 0, std::min<size_t>(units, kTitleUnits)),
                              static_cast<int32_t>(msg) - static_cast<int32_t>(ZM_EXTAPP_STOPPED));
        }
      return 0;
    case ZM_PLAYING_INDEX:
      if (inUse) inUse->cList();
      return 0;
    case ZM_FILES_DROPPED:
      filesDropped(w, l);
      return 0;
    case ZM_DRAG_OVER: {
      // A nonzero l says that the payload holds a point in pixels; zero carries none and clears
      // both receivers.
      if (l != 0) {
        int32_t point[2] = {0, 0};
        std::memcpy(point, payload.data(), std::min(payload.size(), sizeof point));
        // Pixel 10, 20 becomes 150, 300 in twips.
        const int32_t x = point[0] * kTwipsPerPixel, y = point[1] * kTwipsPerPixel;
        if (w == kPlaylistListId) return inUse ? inUse->DoHitTest(x, y) : 0;
        return panel ? panel->DoHitTest(static_cast<int32_t>(w), x, y) : 0;
      }
      if (inUse) inUse->ClearDH();
      if (panel) panel->ClearDH();
      return 0;
    }
    case ZM_OLE_DROP: {
      // The list of paths, with room for its end even when the sender left it off.
      std::u16string paths(payload.size() / sizeof(char16_t), u'\0');
      std::memcpy(paths.data(), payload.data(), paths.size() * sizeof(char16_t));
      // The two added NULs end both the last path and the list, so even an empty payload gives a
      // valid empty list.
      paths.append(2, u'\0');
      intptr_t result = 0;
      if (w == kPlaylistListId || w == kPlaylistControlId) {
        if (inUse) result = inUse->AcceptDnD(paths.c_str());
      } else if (panel) {
        result = panel->AcceptDnD(static_cast<int32_t>(w), paths.c_str(), 0, -1);
      }
      // Runs whether or not anything took the drop, and after AcceptDnD, which could otherwise
      // find the drag state already cleared.
      dragReset();
      return result;
    }
    case ZM_PLAYLIST_REPAINT:
      if (inUse) inUse->checkSize();
      return 0;
    case ZM_KARAOKE_LINE_SET:
      return 0;
    case ZM_KSCREEN_MODE:
      // A negative l leaves the stored mode alone, but the list is still updated.
      if (l >= 0) m::ScreenMode = static_cast<int32_t>(l);
      if (panel) panel->UpdateList(1);
      return 0;
    case ZM_REQUESTS_CHANGED:
      if (panel) panel->RefreshReqList();
      return 0;
    case ZM_INDEX_STATUS:
      if (panel) {
        panel->setStatCnt(100);
        panel->doCheckDB();
      }
      return 0;
    case ZM_LINE_HUNG:
      // Negative numbers also take this branch, and loadedDeck drops them.
      if (w < kFirstPlaylistLine) {
        if (DeckLine* d = loadedDeck(w)) d->lineDead();
      } else if (w == kFirstPlaylistLine || w == kSecondPlaylistLine ||
                 w == kPlaylistPreviewLine) {
        // A hung line stays dead whether or not the player is in use, so nothing waits on it.
        if (playlist) playlist->lineDead(static_cast<int32_t>(w));
      } else if (w == kListPreviewLine) {
        if (panel) panel->previewLineDead();
      }
      return 0;
    case ZM_LINE_FAILED:
      if (w < kFirstPlaylistLine) {
        if (DeckLine* d = loadedDeck(w)) d->mnuClear_Click();
      } else if (w == kFirstPlaylistLine || w == kSecondPlaylistLine) {
        if (inUse) inUse->StopPlayback(static_cast<int32_t>(w));
      } else if (w == kListPreviewLine) {
        if (panel) panel->PreviewStarted(0);
      } else if (w == kPlaylistPreviewLine) {
        if (playlist) playlist->preStop();  // the playlist's preview would show on for good
      }
      return 0;
    case ZM_LINE_READY:
      if (w < kFirstPlaylistLine) {
        if (DeckLine* d = loadedDeck(w)) d->Enable(static_cast<int32_t>(l));
      } else if (w == kFirstPlaylistLine || w == kSecondPlaylistLine || w == kPlaylistPreviewLine) {
        // The player covers several lines and is told which one is ready, while a deck is given l.
        if (inUse) inUse->Enable(static_cast<int32_t>(w));
      } else if (w == kListPreviewLine) {
        if (panel) panel->PreviewStarted(1);
      }
      return 0;
    case ZM_LINE_PITCH_ENABLE:
      if (w < kFirstPlaylistLine) {
        if (DeckLine* d = loadedDeck(w)) d->EnablePitch(static_cast<int32_t>(l));
      } else if (w == kFirstPlaylistLine || w == kSecondPlaylistLine || w == kPlaylistPreviewLine) {
        if (inUse) inUse->EnablePitch(static_cast<int32_t>(l));
      }
      return 0;
    case ZM_PREVIEW_STATE:
      host_.updatePreviewLabel(static_cast<int32_t>(w));
      return 0;
    case ZM_SINGER_SONG_UPDATED:
      if (panel) {
        panel->updateSingersIfVisible(static_cast<int32_t>(w));
        panel->UpdateList(1);
      }
      return 0;
    case ZM_LABEL_EDIT_END:
      if (panel) {
        // Bounded by both the stated length and the real one; l of zero or less gives an empty
        // text.
        const size_t n = l > 0 ? std::min(payload.size(), static_cast<size_t>(l)) : 0;
        panel->editCancelled(payload.substr(0, n));
      }
      return 0;
    case ZM_SINGER_ADDED:
      if (panel) panel->LoadSingers();
      return 0;
    case ZM_SINGER_PERFORMED:
      if (w < kFirstPlaylistLine)
        if (DeckLine* d = loadedDeck(w)) d->UpdateSingerSong();
      return 0;
    case ZM_SINGER_RENAMED: {
      if (panel) panel->LoadSingers();
      size_t end = 0;
      const QString oldName = wideText(payload, 0, m::kOldNameChars, &end);
      // The new name starts just after the NUL that ended the old one: for "Ann", NUL, "Bob", end
      // is 3 and reading resumes at 4. Without that NUL, end is the unit count and the new name
      // comes out empty.
      const QString newName = wideText(payload, end + 1, m::kOldNameChars);
      // Both buffers are filled before the loop, so each deck's update runs with the old and new
      // names in place.
      m::OldSingerName = renameBuffer(oldName);
      m::NewSingerName = renameBuffer(newName);
      for (int32_t i = 0; i < host_.deckCount(); ++i)
        if (DeckLine* d = host_.deck(i)) d->updateSingerName();
      return 0;
    }
    case ZM_MENU_LOOP:
      // Stopped first, so that a tick still pending from the last menu cannot clear MenuOpen while
      // a new one is open.
      host_.stopMenuIgnore();
      if (l == 1) m::MenuOpen = 1;
      else if (l == 0) host_.startMenuIgnore();  // its tick clears MenuOpen
      return 0;
    case ZM_WEB_REQUEST: {
      const size_t n = l > 0 ? std::min(payload.size(), static_cast<size_t>(l)) : 0;
      std::string_view line = payload.substr(0, n);
      if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      // The line is a view into the payload, and it is passed on even when trimming leaves it
      // empty.
      host_.AddWebRequest(line);
      return 0;
    }
    case ZM_WEB_STATUS:
      webStatus(w, l, payload);
      return 0;
    case ZM_HSCROLL:
      host_.doHScroll(w, l);
      return 0;
    case ZM_LIST_HEADER_RCLICK:
      if (panel) panel->ColumnRC(static_cast<int32_t>(w));
      return 0;
    case ZM_LIST_EMPTY_CLICK:
      if (panel) panel->DoMouseUp();
      return 0;
    default:
      return 0;
  }
}

// The target counts from 1, so target 3 is deck index 2. Once the path has been read, each return
// must first call finish to release the drop handle.
void MainDispatch::filesDropped(intptr_t target, intptr_t drop) {
  // 0/0 ends the engine's own drag; a window beyond the decks names no line.
  if (target < 1 || target > host_.deckCount()) {
    dragReset();
    return;
  }
  PendingExports& ex = pendingExports();
  // Zero-filled, so when the path function is not set the path is empty and the drop is turned
  // away below.
  char16_t buffer[kDropPathUnits + 1] = {};
  if (ex.zelGetDropFile) ex.zelGetDropFile(drop, 0, buffer, kDropPathUnits);
  buffer[kDropPathUnits] = u'\0';
  const QString path = m::TrimBlanks(QString::fromUtf16(buffer));
  auto finish = [&] {
    if (ex.DragFinish) ex.DragFinish(drop);
  };
  if (!isLocalAbsolutePath(path)) {
    finish();
    dragReset();
    return;
  }
  // Kept from before AcceptDroppedFile, whereas the test for -2 below reads the value as it stands
  // after that call.
  const int32_t source = m::DragSourceLine;
  const int32_t line = static_cast<int32_t>(target - 1);
  DeckLine* deck = host_.deck(line);
  const bool taken = deck && deck->AcceptDroppedFile(path);
  finish();
  // With -2 no source deck is cleared, even if the file was taken.
  if (m::DragSourceLine == -2) {
    m::DragSourceLine = -1;
  } else if (taken && source >= 0 && source != line) {
    // A drag from one deck to another moves the file, unless the source still plays it.
    DeckLine* from = loadedDeck(source);
    // A muted or previewing deck still plays: only a stopped one is cleared.
    if (from && from->IsPlaying() == 0) from->mnuClear_Click();
  }
  dragReset();
}

// The common end of a drop, whether accepted, refused or cancelled.
void MainDispatch::dragReset() {
  if (ListPanel* panel = host_.searchPanel()) panel->ReRegLists();
  host_.InitDND(0);
  m::ResetDragState();
  // A singer left from a cancelled drag would name the next outside file dropped.
  m::ClearCurrentSinger();
}

// The meaning of w depends on l: with l at 0 it is the running state itself, otherwise it is the
// byte length of a status text.
void MainDispatch::webStatus(intptr_t w, intptr_t l, std::string_view payload) {
  if (m::ShuttingDown == 1) return;
  RequestServiceWindow* server = host_.requestService();
  if (!server) return;
  QString text;
  if (l == 0) {
    server->setWebAppRunning(static_cast<int32_t>(w));
    // Other states leave the last stored status text in place.
    if (w == 1) m::WebStatusText.clear();
  } else {
    text = narrowText(payload, w);
    // Tested before PROGRESS, so a text holding both words counts as an error. The states set here
    // are 0 for an error, -1 for progress and 1 for anything else.
    if (text.contains(QStringLiteral("ERROR"))) {
      m::WebStatusText = text;
      server->setWebAppRunning(0);
    } else if (text.contains(QStringLiteral("PROGRESS"))) {
      m::WebStatusText = text;
      server->setWebAppRunning(-1);
    } else {
      m::WebStatusText.clear();
      server->setWebAppRunning(1);
      // An ordinary status text is not shown: the panel receives an empty one with state 1.
      text.clear();
    }
  }
  // The state is read back from the server window, so the panel follows what that window holds
  // rather than the raw message.
  if (ListPanel* panel = host_.searchPanel()) panel->updateStatus(server->webAppRunning(), text);
}

}  // namespace zel::app
