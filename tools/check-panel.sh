#!/bin/bash
# Drives the list panel of the real program under Xvfb with real X input (xdotool) on a folder
# indexed by zelcli, and checks what it shows: typing into the search box fills the results as
# zelcli's search does, Esc empties them, a click on a column header stores the sort, "Options..."
# opens the database options and Esc closes them, a tab chosen with a click comes back after a
# restart, and the search type read at the start filters the results.
#   tools/check-panel.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg)
set -u
BUILD=${1:-build}
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/check-panel.XXXXXX)
DATA=$WORK/data
SONGS=$WORK/songs
MAP=$WORK/map.txt
INI=$DATA/Settings/settings.ini
# A display of our own, and a run folder of our own: the program runs once per user.
for n in $(seq 150 199); do [ -e /tmp/.X$n-lock ] || { DISPLAY_NUM=:$n; break; }; done
export DISPLAY=$DISPLAY_NUM
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
FAILED=0

say() { echo "check-panel: $*"; }
fail() { say "FAIL: $*"; FAILED=1; }
pass() { say "ok: $*"; }

cleanup() {
  [ -n "${ZEL_PID:-}" ] && kill "$ZEL_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

# The map line of a widget path; the fields: path x y w h flags value.
line_of() { grep -P "^\Q$1\E\t" "$MAP" 2>/dev/null | head -1; }
value_of() { line_of "$1" | cut -f7; }
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local t=$1; shift
  for ((i = 0; i < t * 10; ++i)); do "$@" && return 0; sleep 0.1; done
  return 1
}
shown() { [ -n "$(line_of "$1")" ]; }
hidden() { [ -z "$(line_of "$1")" ]; }
value_is() { [ "$(value_of "$1")" = "$2" ]; }
centre() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2 + $4 / 2, $3 + $5 / 2 }'; }
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
# The rows the map lists for the results list (the list shows them all: it is tall enough).
rows_of() { value_of "$P/lstSearch" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of)" = "$1" ]; }
ini_has() { grep -qxF "$1" "$INI"; }
P=frmMain/ctlSearch1

close_window() {  # WM_DELETE_WINDOW to a window, as a window manager's close button sends
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
d = x.XOpenDisplay(None)
class Ev(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
e = Ev()
e.type = 33  # ClientMessage
e.window = int(sys.argv[1])
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
PY
}
close_program() {
  local win title
  title=$(value_of frmMain)
  win=$(xdotool search --onlyvisible --pid "$ZEL_PID" --name "^$title\$" | head -1)
  [ -n "$win" ] || { fail "no main window to close"; return; }
  close_window "$win"
  # The exit question, answered with its default (Yes).
  if wait_for 5 bash -c "grep -qP '\tQuintaro Studio: Confirm Exit$' '$MAP'"; then
    sleep 0.3
    xdotool key Return
  fi
  for ((i = 0; i < 200; ++i)); do kill -0 "$ZEL_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$ZEL_PID" 2>/dev/null; then
    fail "the program did not end within 20 s of the close"
    kill "$ZEL_PID"
  fi
  wait "$ZEL_PID" 2>/dev/null
  ZEL_PID=
}
start_program() {
  rm -f "$MAP"
  ZEL_UI_MAP=$MAP "$BIN/zel" --allow-root --data "$DATA" >"$WORK/zel$1.log" 2>&1 &
  ZEL_PID=$!
  wait_for 60 shown "$P/txtSearch" || { fail "the search box is not shown"; cat "$WORK/zel$1.log"; exit 1; }
  # The start has finished when the splash has gone and the main window takes input.
  wait_for 30 bash -c "! grep -q '^frmStartup' '$MAP' && grep -qP '^frmMain\t([^\t]*\t){4}e' '$MAP'"
  # The index's first run has been followed to its summary (on the search tab).
  [ "${2:-}" = other-tab ] || wait_for 30 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'" || fail "no index summary after the start"
  sleep 1
}
# Types into the search box after a click on it; the results come as the letters come.
search_for() {
  click "$P/txtSearch"
  sleep 0.3
  xdotool key ctrl+a BackSpace
  xdotool type --delay 60 "$1"
}

# --- the data folder and the songs ---
mkdir -p "$DATA" "$SONGS/Rock"
"$BIN/zelcli" --data "$DATA" options defaults --save --set ConfirmExit=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
Z() { "$BIN/zelcli" --data "$DATA" "$@" >/dev/null; }
Z settings set Settings "Audio Device Pri" "wav:$WORK/OUT.wav"
Z settings set Settings "Audio Device Sec" none
# A window tall enough for the panel, with the panel across its width.
Z settings set Settings "Main Window Width" 21000
Z settings set Settings "Main Window Height" 15000
Z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=2" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for name in "Rock/Queen - Bohemian Rhapsody" "Rock/Queen - We Will Rock You" "Rock/Toto - Africa" \
            "Abba - Waterloo" "Queen and Africa Medley" "Queen - Killer Queen"; do
  lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$name.mp3"
done
head -c 72000 /dev/zero >"$SONGS/Queen - Killer Queen.cdg"
ffmpeg -v error -f lavfi -i "testsrc=d=2:s=160x120" -f lavfi -i "sine=f=300:d=2" -shortest \
  -c:v libx264 -c:a aac "$SONGS/Queen - Radio Ga Ga.mp4" || { say "ffmpeg cannot make the video"; exit 1; }
"$BIN/zelcli" --data "$DATA" index "$SONGS" | tail -1
QUEEN=$("$BIN/zelcli" --data "$DATA" search queen | grep -c .)
BOTH=$("$BIN/zelcli" --data "$DATA" search queen africa | grep -c .)
say "zelcli finds $QUEEN songs for \"queen\" and $BOTH for \"queen africa\""
[ "$QUEEN" -gt 1 ] && [ "$BOTH" = 1 ] || fail "the folder does not give the counts the checks need"

Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
sleep 1

# --- first run ---
start_program 1
search_for queen
if wait_for 10 rows_are "$QUEEN"; then pass "\"queen\" leaves $QUEEN rows"; else fail "\"queen\" leaves $(rows_of) rows, not $QUEEN"; fi
xdotool type --delay 60 " africa"
if wait_for 10 rows_are 1; then pass "\"queen africa\" leaves one row"; else fail "\"queen africa\" leaves $(rows_of) rows"; fi
xdotool key Escape
if wait_for 10 rows_are 0; then pass "Esc empties the list"; else fail "after Esc the list has $(rows_of) rows"; fi

# The map names the header's sections but gives no place for them: "Dur" is the last column, at
# the list's right edge before the scroll bar's room, in the header's row.
xdotool mousemove $(line_of "$P/lstSearch" | awk -F'\t' '{ printf "%d %d", $2 + $4 - 50, $3 + 8 }')
sleep 0.1
xdotool click 1
if wait_for 10 ini_has "Search sortKey=2"; then pass "the Dur header stores Search sortKey=2"; else fail "no \"Search sortKey=2\" in settings.ini"; fi

click "$P/cmdOptions"
if wait_for 15 bash -c "grep -qP '^frmSearchOptions\tQ*.*\tQuintaro Studio 9 - Database Options$' '$MAP'"; then
  pass "Options... opens the database options"
else
  fail "no \"Quintaro Studio 9 - Database Options\""
fi
sleep 0.5
xdotool key Escape
if wait_for 10 bash -c "! grep -q '^frmSearchOptions' '$MAP'"; then pass "Esc closes them"; else fail "Esc leaves the options open"; fi
wait_for 30 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'"
search_for queen
if wait_for 10 rows_are "$QUEEN"; then pass "\"queen\" still finds its songs"; else fail "after the options \"queen\" leaves $(rows_of) rows"; fi

click "$P/ctlTabStrip1/iClicker_2"
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "iClicker_2 shows pTabs_2"; else fail "iClicker_2 does not show pTabs_2"; fi
close_program
ini_has "Search Tab=2" || fail "no \"Search Tab=2\" in settings.ini after the close"

# --- second run: the tab comes back ---
start_program 2 other-tab
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "after a restart the panel is on pTabs_2"; else fail "after a restart the panel is not on pTabs_2"; fi
close_program

# --- third run: "Search Search Type" 3 before the start ---
Z settings set Settings "Search Tab" 0
Z settings set Settings "Search Search Type" 3
start_program 3
search_for queen
if wait_for 10 rows_are 1; then pass "with the video type \"queen\" shows one row"; else fail "with the video type \"queen\" leaves $(rows_of) rows"; fi
STATUS=$(value_of "$P/lStatus2")
[ "$STATUS" = "Found 1 Results" ] || fail "the status line reads \"$STATUS\", not \"Found 1 Results\""
# A click on the row (the first, under the header) shows its file in the status line.
xdotool mousemove $(line_of "$P/lstSearch" | awk -F'\t' '{ printf "%d %d", $2 + 100, $3 + 32 }')
sleep 0.1
xdotool click 1
if wait_for 5 value_is "$P/lStatus2" "$SONGS/Queen - Radio Ga Ga.mp4"; then pass "the row is the video"; else
  fail "the selected row is \"$(value_of "$P/lStatus2")\", not the video"; fi
close_program

if [ "$FAILED" = 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "work folder kept: $WORK"; fi
exit $FAILED
