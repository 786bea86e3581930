#!/bin/bash
# Drives the "Saved Singers" tab of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, and checks what reaches the store's files: the panel opens on the tab,
# a click on a singer shows its songs, typing into the songs' filter narrows them and Esc gives
# them back, keypad + raises a song's key, and F2 renames a singer in place.
#   tools/check-singers.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
BUILD=${1:-build}
BIN=$(cd "$BUILD/bin" && pwd) || exit 1
WORK=$(mktemp -d /tmp/check-singers.XXXXXX)
DATA=$WORK/data
SONGS=$WORK/songs
OUT=$WORK/OUT.wav
MAP=$WORK/map.txt
# A display of our own, and a run folder of our own: the program runs once per user.
for n in $(seq 150 199); do [ -e /tmp/.X$n-lock ] || { DISPLAY_NUM=:$n; break; }; done
export DISPLAY=$DISPLAY_NUM
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
FAILED=0

say() { echo "check-singers: $*"; }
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
P=frmMain/ctlSearch1
# The map gives a list's rows by number and text; a row's place is the list's top, its header's
# height when it has one, and the row height of the panel's fixed layout.
ROW_H=${ROW_H:-17}
HEADER_H=${HEADER_H:-22}
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of "$1")" = "$2" ]; }
list_path() { grep -oP "^[^\t#]*/$1(?=\t)" "$MAP" 2>/dev/null | head -1; }
# The row (from 0) of LIST whose cells hold TEXT.
row_with() { grep -P "^\Q$(list_path "$1")\E#\d+\t.*\Q$2\E" "$MAP" | head -1 | sed -n 's/^[^#]*#\([0-9]*\)\t.*/\1/p'; }
click_row() {  # click_row LIST ROW
  local path top
  path=$(list_path "$1")
  top=$(line_of "$path" | cut -f3)
  [ -n "$(grep -P "^\Q$path\E/header#0\t" "$MAP")" ] && top=$((top + HEADER_H))
  xdotool mousemove $(line_of "$path" | awk -F'\t' -v y=$((top + $2 * ROW_H + ROW_H / 2)) '{ printf "%d %d", $2 + 40, y }')
  sleep 0.1
  xdotool click 1
}
label_path() { grep -oP "^[^\t]*/lSingerLabel(?=\t)" "$MAP" 2>/dev/null | head -1; }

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
  wait_for 60 shown "$P/txtSearch" || wait_for 10 shown "$P/pTabs_2" ||
    { fail "the list panel is not shown"; cat "$WORK/zel$1.log"; exit 1; }
  # The start has finished when the splash has gone and the main window takes input.
  wait_for 30 bash -c "! grep -q '^frmStartup' '$MAP' && grep -qP '^frmMain\t([^\t]*\t){4}e' '$MAP'"
  sleep 1
}

# --- the data folder (the decks' check's), the songs and the singers ---
mkdir -p "$DATA" "$SONGS"
"$BIN/zelcli" --data "$DATA" options defaults --save --set AgcMode=0 --set ReopenMode=2 --set ConfirmExit=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
Z() { "$BIN/zelcli" --data "$DATA" "$@" >/dev/null || fail "zelcli $*"; }
Z settings set Settings "Audio Device Pri" "wavlive:$OUT"
Z settings set Settings "Audio Device Sec" none
# A window tall enough for the panel, with the panel across its width.
Z settings set Settings "Main Window Width" 21000
Z settings set Settings "Main Window Height" 15000
Z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in s1 s2 s3; do lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$s.mp3"; done
cd "$SONGS" || exit 1
Z singers add Ann
Z singers add-song Ann s1.mp3
Z singers add-song Ann s2.mp3
Z singers add Bob
Z singers add-song Bob s3.mp3
cd - >/dev/null || exit 1
Z settings set Settings "Search Tab" 2

Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
sleep 1

start_program 1
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "the panel opens on pTabs_2"; else fail "the panel is not on pTabs_2"; fi
if wait_for 10 rows_are lstSingers 2; then pass "lstSingers has 2 rows"; else fail "lstSingers has $(rows_of lstSingers) rows, not 2"; fi

ANN=$(row_with lstSingers Ann)
click_row lstSingers "${ANN:-0}"
if wait_for 10 rows_are lstSongs 2; then pass "after a click on Ann lstSongs has 2 rows"; else fail "after a click on Ann lstSongs has $(rows_of lstSongs) rows"; fi
if wait_for 5 value_is "$(label_path)" "Ann's Songs:"; then pass "lSingerLabel reads \"Ann's Songs:\""; else fail "lSingerLabel reads \"$(value_of "$(label_path)")\""; fi

click "$(grep -oP "^[^\t]*/txtSearchSaved(?=\t)" "$MAP" | head -1)"
sleep 0.3
xdotool type --delay 80 s1
if wait_for 10 rows_are lstSongs 1; then pass "\"s1\" leaves 1 row"; else fail "\"s1\" leaves $(rows_of lstSongs) rows"; fi
xdotool key Escape
if wait_for 10 rows_are lstSongs 2; then pass "Esc gives back 2 rows"; else fail "after Esc lstSongs has $(rows_of lstSongs) rows"; fi

# The map gives the song rows by their store numbers: a click on a row shows its file in the
# status line, which tells which row is s1.
status_path() { grep -oP "^[^\t]*/lStatusS(?=\t)" "$MAP" | head -1; }
S1=
for r in 0 1; do
  click_row lstSongs $r
  if wait_for 3 bash -c "grep -qP '^\Q$(status_path)\E\t.*/s1\.mp3$' '$MAP'"; then S1=$r; break; fi
done
[ -n "$S1" ] || fail "no row of lstSongs shows s1.mp3 in the status line"
sleep 0.3
xdotool key KP_Add
sleep 0.2
xdotool key KP_Add
if wait_for 5 bash -c "grep -P '^\Q$(list_path lstSongs)#${S1:-0}\E\t' '$MAP' | grep -q ' | 2 | '"; then
  pass "keypad + twice: the Key column of s1 reads 2"; else fail "the Key column of s1 does not read 2"; fi

BOB=$(row_with lstSingers Bob)
click_row lstSingers "${BOB:-1}"
if wait_for 5 value_is "$(label_path)" "Bob's Songs:"; then pass "a click on Bob's row shows \"Bob's Songs:\""; else
  fail "a click on Bob's row shows \"$(value_of "$(label_path)")\""; fi
sleep 0.3
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 80 Carl
xdotool key Return
if wait_for 10 bash -c "grep -qP '^\Q$(list_path lstSingers)\E#\d+\tCarl' '$MAP'"; then pass "F2, Carl and Enter rename Bob"; else fail "no Carl in lstSingers"; fi
close_program

SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -P '/s1\.mp3\t' | grep -qP '\tkey 2\t'; then pass "zelcli shows key 2 for s1"; else
  fail "zelcli singers songs Ann: $SONGS_ANN"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tCarl\t' && ! echo "$LIST" | grep -qP '\tBob\t'; then pass "zelcli lists Carl and not Bob"; else
  fail "zelcli singers list: $LIST"; fi
if [ -e "$DATA/Profiles/Carl.dat" ]; then pass "Profiles/Carl.dat exists"; else fail "no $DATA/Profiles/Carl.dat"; fi

if [ "$FAILED" = 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "work folder kept: $WORK"; fi
exit $FAILED
