#pragma once
// The messages the engine sends to the program's message window (the window given to
// zelLoadOptions), or to the window a caller named. Numbers are WM_APP (0x8000) + offset.
//
// Every event from an engine thread is queued to the program's UI thread and carries its own copy
// of any text a parameter points to; the pointer is valid while the handler runs.
#include <cstdint>

constexpr uint32_t ZM_APP_BASE = 0x8000;

enum : uint32_t {
  ZM_PLAYER_EVENT = 0x8065,         // media player slot -> its own video window (engine-internal)
  ZM_ERROR_TEXT = 0x8191,           // w: ErrorNotice*  l: 0
  ZM_EXTAPP_STATE_BASE = 0x81C6,    // + (state + 1): -1 not found, 0 found, 1 playing; w: title (wide)  l: its length
  ZM_EXTAPP_NOT_FOUND = 0x81C6,
  ZM_EXTAPP_STOPPED = 0x81C7,
  ZM_EXTAPP_PLAYING = 0x81C8,
  ZM_EXTAPP_TOGGLED = 0x81C9,       // as above
  ZM_PLAYING_INDEX = 0x81D5,        // 0, 0
  ZM_FILES_DROPPED = 0x81D6,        // w: line + 1 (1..20) l: drop; or 0, 0 when the engine's drag ended
  ZM_DRAG_OVER = 0x81D8,            // w: list index + 100 l: point in client pixels; or 0, 0 on leave
  ZM_OLE_DROP = 0x81D9,             // w: target's user data l: wide paths, each NUL-ended, empty one last
  ZM_PLAYLIST_REPAINT = 0x81DA,     // 0, 0
  ZM_KARAOKE_LINE_SET = 0x81DB,     // 0, 0
  ZM_KSCREEN_MODE = 0x81F2,         // w: previous mode l: new mode (0 idle, 1 CD+G, 2 video); -1/-1 queue renamed
  ZM_REQUESTS_CHANGED = 0x81F3,     // 0, 0
  ZM_FIXPATHS_PROGRESS = 0x81F5,    // w: singer name (wide) l: its byte length with NUL; 0,0 tick; 0,1 finished
  ZM_MIDI_DATA = 0x81F6,            // w: packed short MIDI message l: 1
  ZM_INDEX_STATUS = 0x81FF,         // 0, 0
  ZM_LINE_HUNG = 0x8201,            // w: line
  ZM_LINE_FAILED = 0x8202,          // w: line
  ZM_LINE_READY = 0x8203,           // w: line
  ZM_LINE_PITCH_ENABLE = 0x8204,    // w: line l: 1 rate control usable, 0 not, 255 no sample grabber
  ZM_PREVIEW_STATE = 0x8205,        // w: 0 nothing, 1 a video line in the preview, 2 the preview monitor shows a CD+G line
  ZM_SINGER_SONG_UPDATED = 0x8206,  // w: saved singer index
  ZM_LABEL_EDIT_END = 0x8207,       // w: edited text (narrow) or null l: its byte length
  ZM_SINGER_ADDED = 0x8208,         // 0, 0
  ZM_SINGER_PERFORMED = 0x8209,     // w: line
  ZM_SINGER_RENAMED = 0x820A,       // w: old name (wide) l: new name (wide)
  ZM_MENU_LOOP = 0x8220,            // l: 1 a menu loop began, 0 it ended
  ZM_WEB_REQUEST = 0x8259,          // w: one request line (narrow, not NUL-ended) l: its byte length
  ZM_WEB_STATUS = 0x825A,           // w: text byte length l: status text (narrow); 1,0 good poll; 0,0 stopped
  ZM_HSCROLL = 0x82BF,              // w: signed wheel delta; or 0, 1 when the thumb is released
  ZM_LIST_HEADER_RCLICK = 0x82C0,   // w: list id l: header column
  ZM_LIST_EMPTY_CLICK = 0x82C1,     // 0, 0
};

// "no sample grabber" in ZM_LINE_PITCH_ENABLE; -1 would read as "line cleared" on the deck side.
constexpr intptr_t kZelPitchNoGrabber = 255;
// Web status texts are cut to this many bytes.
constexpr int kZelWebStatusMaxBytes = 1023;

// An engine error for the program's message box (264 bytes).
struct ErrorNotice {
  char text[256];  // at most 255 characters, NUL-terminated
  int32_t kind;    // 2 = error
  int32_t reserved;
};
static_assert(sizeof(ErrorNotice) == 264);

// The message's name, for logs and tools; null for a number not in the table.
inline const char* zelMessageName(uint32_t msg) {
  switch (msg) {
    case ZM_PLAYER_EVENT: return "ZM_PLAYER_EVENT";
    case ZM_ERROR_TEXT: return "ZM_ERROR_TEXT";
    case ZM_EXTAPP_NOT_FOUND: return "ZM_EXTAPP_NOT_FOUND";
    case ZM_EXTAPP_STOPPED: return "ZM_EXTAPP_STOPPED";
    case ZM_EXTAPP_PLAYING: return "ZM_EXTAPP_PLAYING";
    case ZM_EXTAPP_TOGGLED: return "ZM_EXTAPP_TOGGLED";
    case ZM_PLAYING_INDEX: return "ZM_PLAYING_INDEX";
    case ZM_FILES_DROPPED: return "ZM_FILES_DROPPED";
    case ZM_DRAG_OVER: return "ZM_DRAG_OVER";
    case ZM_OLE_DROP: return "ZM_OLE_DROP";
    case ZM_PLAYLIST_REPAINT: return "ZM_PLAYLIST_REPAINT";
    case ZM_KARAOKE_LINE_SET: return "ZM_KARAOKE_LINE_SET";
    case ZM_KSCREEN_MODE: return "ZM_KSCREEN_MODE";
    case ZM_REQUESTS_CHANGED: return "ZM_REQUESTS_CHANGED";
    case ZM_FIXPATHS_PROGRESS: return "ZM_FIXPATHS_PROGRESS";
    case ZM_MIDI_DATA: return "ZM_MIDI_DATA";
    case ZM_INDEX_STATUS: return "ZM_INDEX_STATUS";
    case ZM_LINE_HUNG: return "ZM_LINE_HUNG";
    case ZM_LINE_FAILED: return "ZM_LINE_FAILED";
    case ZM_LINE_READY: return "ZM_LINE_READY";
    case ZM_LINE_PITCH_ENABLE: return "ZM_LINE_PITCH_ENABLE";
    case ZM_PREVIEW_STATE: return "ZM_PREVIEW_STATE";
    case ZM_SINGER_SONG_UPDATED: return "ZM_SINGER_SONG_UPDATED";
    case ZM_LABEL_EDIT_END: return "ZM_LABEL_EDIT_END";
    case ZM_SINGER_ADDED: return "ZM_SINGER_ADDED";
    case ZM_SINGER_PERFORMED: return "ZM_SINGER_PERFORMED";
    case ZM_SINGER_RENAMED: return "ZM_SINGER_RENAMED";
    case ZM_MENU_LOOP: return "ZM_MENU_LOOP";
    case ZM_WEB_REQUEST: return "ZM_WEB_REQUEST";
    case ZM_WEB_STATUS: return "ZM_WEB_STATUS";
    case ZM_HSCROLL: return "ZM_HSCROLL";
    case ZM_LIST_HEADER_RCLICK: return "ZM_LIST_HEADER_RCLICK";
    case ZM_LIST_EMPTY_CLICK: return "ZM_LIST_EMPTY_CLICK";
    default: return nullptr;
  }
}
