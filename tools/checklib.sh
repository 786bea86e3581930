# shellcheck shell=bash
# What the Xvfb checks (tools/check-*.sh) share: their folders and display, their reports, and
# driving the real program through its map of what it shows (ZEL_UI_MAP). A check sets
#   CHECK          its name, as in "check-$CHECK: ..." and /tmp/check-$CHECK.XXXXXX
#   MATCH_TAILS=1  when line_of should also find a path by its last names
# and then sources this file with its own arguments ([BUILD_DIR]). It may define its own
# variants of these functions after that.
#
# Under load nothing comes on time: a check waits for the state it needs (wait_for on a map
# value, a window, a file; settle for "the program has handled what it was sent"), and sleeps
# alone only where nothing can be observed, saying so.

BUILD=${1:-build}
BIN=$BUILD/bin
WORK=$(mktemp -d "/tmp/check-$CHECK.XXXXXX")
DATA=$WORK/data
MAP=$WORK/map.txt
# A run folder of our own: the program runs once per user and finds its other copy through
# it, so a copy running elsewhere (another check, a session) must not answer for ours. The
# display is our own too (start_display), and no session bus is the caller's: a check that
# needs one starts its own.
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
# Settings kept outside the data folder (the gain control's) are the check's own too: checks run
# side by side.
export XDG_CONFIG_HOME=$WORK/config
mkdir -m 0700 -p "$XDG_CONFIG_HOME"
unset DISPLAY DBUS_SESSION_BUS_ADDRESS
FAILED=0

say() { echo "check-$CHECK: $*"; }
fail() { say "FAIL: $*"; FAILED=1; }
ok() { say "ok: $*"; }

# The program, the display and a session bus, whichever the check started.
cleanup() {
  [ -n "${ZEL_PID:-}" ] && kill "$ZEL_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${BUS_PID:-}" ] && kill "$BUS_PID" 2>/dev/null
}
trap cleanup EXIT
# Stopped from outside (the runner's time limit, Ctrl+C): the folder stays for a look.
trap 'say "stopped; its files are kept in $WORK"; exit 143' TERM INT

# Ends the check: its folder goes when every check passed.
finish() {
  if [ $FAILED -eq 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "FAILED; its files are kept in $WORK"; fi
  exit $FAILED
}

# zelcli on the check's data folder; a failure is the check's.
z() { "$BIN/zelcli" --data "$DATA" "$@" >/dev/null || fail "zelcli $*"; }

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds, tried once more at the end
  local s=$1 us f
  shift
  if [[ $s == *.* ]]; then f=${s#*.}000000; us=$((${s%.*} * 1000000 + 10#${f:0:6})); else us=$((s * 1000000)); fi
  local end=$((${EPOCHREALTIME/./} + us))
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/./} >= end)) && { "$@"; return; }
    sleep 0.1
  done
}

# The map line of a widget path; the fields: path x y w h flags value. With MATCH_TAILS=1 also
# its last names under any window part ("ctlMain1/iPlugins" finds "frmMain/ctlMain1/iPlugins").
if [ "${MATCH_TAILS:-}" = 1 ]; then
  line_of() { grep -P "^(\Q$1\E|([^\t]*/)?\Q$1\E)\t" "$MAP" 2>/dev/null | head -1; }
else
  line_of() { grep -P "^\Q$1\E\t" "$MAP" 2>/dev/null | head -1; }
fi
value_of() { line_of "$1" | cut -f7; }
flags_of() { line_of "$1" | cut -f6; }
shown() { [ -n "$(line_of "$1")" ]; }
hidden() { ! shown "$1"; }
enabled() { [[ "$(flags_of "$1")" == *e* ]]; }
disabled() { shown "$1" && ! enabled "$1"; }
focused() { [[ "$(flags_of "$1")" == *f* ]]; }
value_is() { [ "$(value_of "$1")" = "$2" ]; }
window_titled() { grep -qP "^[^\t/]+\t([^\t]*\t){5}\Q$1\E$" "$MAP" 2>/dev/null; }
no_window_titled() { ! window_titled "$1"; }
centre() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2 + $4 / 2, $3 + $5 / 2 }'; }
corner() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2, $3 }'; }
# click PATH [BUTTON]: the pointer goes there first and the click comes after a moment, as a
# hand's would (the engine's painted controls light up on the move).
click() {
  local xy
  xy=$(centre "$1")
  [ -n "$xy" ] || { say "note: no $1 to click"; return 1; }
  xdotool mousemove $xy
  sleep 0.1
  xdotool click "${2:-1}"
}
# A picture of a widget's screen rectangle, as a checksum.
grab() {
  local l x y w h
  l=$(line_of "$1")
  x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3); w=$(echo "$l" | cut -f4); h=$(echo "$l" | cut -f5)
  ffmpeg -v error -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum | cut -c1-32
}

# --- lists: their rows ("PATH#N") and header sections ("PATH/header#N") where they are drawn ---
# A widget's whole path in the map, from its path or its last names ("lstQueue" finds
# "frmMain/ctlSearch1/.../lstQueue"); lists are named so.
path_of() {
  if grep -qP "^\Q$1\E\t" "$MAP" 2>/dev/null; then echo "$1"; return; fi
  grep -oP "^([^\t#]*/)?\Q$1\E(?=\t)" "$MAP" 2>/dev/null | head -1
}
list_path() { path_of "$1"; }
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }  # the list's row count
rows_are() { [ "$(rows_of "$1")" = "$2" ]; }
row_line() { grep -P "^\Q$(list_path "$1")#$2\E\t" "$MAP" 2>/dev/null | head -1; }  # row_line LIST N
row_of() { row_line "$1" "$2" | cut -f2-5 | tr '\t' ' '; }  # row_of LIST N: "x y w h" of row N in view
row_shown() { [ -n "$(row_line "$1" "$2")" ]; }
row_value() { row_line "$1" "$2" | cut -f7; }  # its cells, " | " between them
row_selected() { [[ "$(row_line "$1" "$2" | cut -f6)" == *s* ]]; }
# row_with LIST TEXT: the number of the first row in view whose cells hold TEXT.
row_with() { grep -P "^\Q$(list_path "$1")\E#\d+\t([^\t]*\t){5}.*\Q$2\E" "$MAP" 2>/dev/null | head -1 | sed -n 's/^[^\t]*#\([0-9]*\)\t.*/\1/p'; }
# row_centre LIST N [DX]: where a click on row N lands: its middle, or DX pixels from its left.
row_centre() {
  row_line "$1" "$2" | awk -F'\t' -v dx="${3:-}" '{ printf "%d %d", dx == "" ? $2 + $4 / 2 : $2 + dx, $3 + $5 / 2 }'
}
click_row() {  # click_row LIST N [BUTTON [DX]]
  local xy
  xy=$(row_centre "$1" "$2" "${4:-}")
  [ -n "$xy" ] || { say "note: row $2 of $1 is not in view"; return 1; }
  xdotool mousemove $xy
  sleep 0.1
  xdotool click "${3:-1}"
}
# row_showing LIST PATH TEXT: clicks LIST's rows in view from the top until the widget PATH
# (a status line) ends in TEXT, and prints that row's number: for rows the engine paints, whose
# cells hold its tags rather than their texts.
row_showing() {
  local n
  for n in $(grep -oP "^\Q$(list_path "$1")#\E\K\d+(?=\t)" "$MAP" 2>/dev/null); do
    click_row "$1" "$n" >/dev/null || continue
    settle 2
    if wait_for 2 bash -c "grep -qP '^\Q$(path_of "$2")\E\t.*\Q$3\E$' '$MAP'"; then echo "$n"; return 0; fi
  done
  return 1
}
header_line() { grep -P "^\Q$(list_path "$1")/header#$2\E\t" "$MAP" 2>/dev/null | head -1; }
header_of() { header_line "$1" "$2" | cut -f2-5 | tr '\t' ' '; }  # header_of LIST N: "x y w h" of section N
# header_with LIST CAPTION: the number of the section of that caption.
header_with() { grep -P "^\Q$(list_path "$1")/header#\E\d+\t([^\t]*\t){5}\Q$2\E$" "$MAP" 2>/dev/null | head -1 | sed -n 's/^[^\t]*#\([0-9]*\)\t.*/\1/p'; }
click_header() {  # click_header LIST N [BUTTON]
  local xy
  xy=$(header_line "$1" "$2" | awk -F'\t' '{ printf "%d %d", $2 + $4 / 2, $3 + $5 / 2 }')
  [ -n "$xy" ] || { say "note: no header section $2 of $1"; return 1; }
  xdotool mousemove $xy
  sleep 0.1
  xdotool click "${3:-1}"
}
# list_below LIST: a point of the list under its last row in view (where a click hits no row).
list_below() {
  local path last
  path=$(list_path "$1")
  last=$(grep -P "^\Q$path#\E\d+\t" "$MAP" 2>/dev/null | tail -1 | cut -f3,5 | awk -F'\t' '{ print $1 + $2 }')
  if [ -z "$last" ]; then
    last=$(header_line "$1" 0 | cut -f3,5 | awk -F'\t' '{ print $1 + $2 }')
    [ -n "$last" ] || last=$(line_of "$path" | cut -f3)
  fi
  line_of "$path" | awk -F'\t' -v y="$last" '{ printf "%d %d", $2 + 60, (y + 10 < $3 + $5) ? y + 10 : $3 + $5 - 2 }'
}

# --- states ---
# A fresh map is written every 200 ms while the program's event loop turns. settle waits for N of
# them (2 unless given): the program has handled the input it was sent before, and the map tells
# what followed.
# (A program that has ended writes none: MAP_PID names the one the map is of, the program's
# unless set.)
map_stamp() { stat -c '%i %.9Y' "$MAP" 2>/dev/null; }
map_writer_gone() { local pid=${MAP_PID:-${ZEL_PID:-}}; [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; }
map_changed() { [ "$(map_stamp)" != "$1" ] || map_writer_gone; }
settle() {  # settle [N]
  local k last from=${EPOCHREALTIME/./}
  for ((k = 0; k < ${1:-2}; ++k)); do
    last=$(map_stamp)
    wait_for 30 map_changed "$last" || { say "note: the program wrote no map for 30 s"; return 1; }
  done
  # A program that stops coming round for seconds is worth a line in the log.
  ((${EPOCHREALTIME/./} - from < 5000000)) || say "note: settle waited $(((${EPOCHREALTIME/./} - from) / 1000000)) s for a fresh map"
}
# The X input focus is on the program's window of that title: keys typed now go to it.
x_focus_titled() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }
# The window of that title has the keyboard: the X input focus is on it (a box, a modal dialog),
# or one of its named controls has the focus (the program sends keys to its active window).
window_named_by() { grep -P "^[^\t/]+\t([^\t]*\t){5}\Q$1\E$" "$MAP" 2>/dev/null | head -1 | cut -f1; }
keyboard_in() {
  x_focus_titled "$1" && return 0
  local name
  name=$(window_named_by "$1")
  [ -n "$name" ] && grep -qP "^\Q$name\E/[^\t]*\t([^\t]*\t){4}[^\t]*f" "$MAP"
}
# wait_window TITLE [SECONDS]: the window is in the map and the program has come round.
wait_window() { wait_for "${2:-20}" window_titled "$1" && settle 1; }
# wait_keyboard TITLE [SECONDS]: the window (a box, a modal dialog, a prompt) has the keyboard too.
wait_keyboard() { wait_for "${2:-20}" window_titled "$1" && wait_for 10 keyboard_in "$1" && settle 1; }
# answer TITLE [KEY]: waits for a box or dialog of that title to have the keyboard and presses
# KEY (Return, its default button, unless given); then waits for it to go.
answer() {
  wait_keyboard "$1" || { fail "no \"$1\" with the keyboard"; return 1; }
  xdotool key "${2:-Return}"
  wait_for 20 no_window_titled "$1" || { fail "\"$1\" stays after ${2:-Return}"; return 1; }
}
# menu_click MENU/ACTION: waits for the open menu's item and clicks it.
menu_click() {
  wait_for 10 shown "$1" || { fail "no \"$1\" in the open menu"; return 1; }
  settle 1
  click "$1"
}
# file_dialog TITLE PATH: waits for the file dialog of that title, types PATH into its file name
# and accepts it with Return; it must go.
file_dialog() {
  local edit
  wait_keyboard "$1" || { fail "no \"$1\" with the keyboard"; return 1; }
  wait_for 10 bash -c "grep -qP '^[^\t]*/fileNameEdit\t([^\t]*\t){4}[^\t]*f' '$MAP'" ||
    { fail "\"$1\" has no file name box with the focus"; return 1; }
  edit=$(path_of fileNameEdit)
  xdotool type --delay 20 "$2"
  wait_typed "$edit" "$2" || { fail "\"$1\" reads \"$(value_of "$edit")\", not \"$2\""; return 1; }
  xdotool key Return
  wait_for 20 no_window_titled "$1" || { fail "\"$1\" stays after Return"; return 1; }
}
# wait_typed PATH TEXT: a line edit reads TEXT (xdotool types faster than a loaded program reads).
wait_typed() { wait_for 20 value_is "$1" "$2"; }
# type_into PATH TEXT: clicks into a line edit, waits for its focus and types.
type_into() {
  local before
  click "$1" || return 1
  wait_for 10 focused "$1" || { fail "$1 takes no focus"; return 1; }
  before=$(value_of "$1")
  xdotool type --delay 40 "$2"
  # On a loaded machine a key can go missing while the box takes the keyboard: a box that was
  # empty and does not come to show the text is typed again whole (a password's mask cannot tell).
  [ -n "$2" ] && [ -z "$before" ] || return 0
  wait_for 5 value_ends "$1" "$2" && return 0
  [ "$(value_of "$1")" = "********" ] && return 0
  click "$1" && wait_for 10 focused "$1" && xdotool key ctrl+a && xdotool type --delay 40 "$2"
}
value_ends() { [[ "$(value_of "$1")" == *"$2" ]]; }
# The bytes of sound recorded so far into $OUT (the device writes beside it until it closes).
recorded_bytes() {
  local f
  f=$(ls -t "$OUT".* 2>/dev/null | head -1)
  stat -c %s "${f:-$OUT}" 2>/dev/null || echo 0
}
recorded_past() { [ "$(recorded_bytes)" -ge "$1" ]; }
# wait_recorded SECONDS [FROM_BYTES]: until the recording holds that much more sound (at up to
# 48 kHz, stereo, 16 bits) than now (or than at FROM_BYTES): the program's output has gone on
# that long, however slow the machine is.
wait_recorded() {
  local want
  want=$(awk -v b="${2:-$(recorded_bytes)}" -v s="$1" 'BEGIN { printf "%d", b + s * 192000 }')
  wait_for "$(awk -v s="$1" 'BEGIN { printf "%d", s * 3 + 30 }')" recorded_past "$want" ||
    { fail "the recording did not grow by $1 s"; return 1; }
}
# A file of at least SIZE bytes.
file_has() { [ -s "$1" ] && [ "$(stat -c %s "$1")" -ge "${2:-1}" ]; }

# --- the display and the program ---
display_answers() { xdpyinfo >/dev/null 2>&1; }
# start_display [XVFB_OPTIONS...]: a virtual display of our own (the server picks a free number),
# up and answering; 1920x1200 unless the options give -screen. -noreset keeps the server (and
# the pointer's place) when its last client leaves.
start_display() {
  local args=("$@") tool
  for tool in Xvfb xdpyinfo xdotool; do
    command -v $tool >/dev/null || { say "$tool is not installed (tools/install-deps.sh --checks)"; FAILED=1; finish; }
  done
  [[ " $* " == *" -screen "* ]] || args=(-screen 0 1920x1200x24 "${args[@]}")
  : >"$WORK/display.txt"
  Xvfb -displayfd 3 -noreset -nolisten tcp "${args[@]}" 3>"$WORK/display.txt" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  if ! wait_for 60 test -s "$WORK/display.txt"; then
    say "Xvfb did not start"; cat "$WORK/xvfb.log"; FAILED=1; finish
  fi
  export DISPLAY=:$(head -1 "$WORK/display.txt")
  wait_for 60 display_answers || { say "$DISPLAY does not answer"; cat "$WORK/xvfb.log"; FAILED=1; finish; }
  # What runs from here on shows on it.
  export QT_QPA_PLATFORM=xcb
}
# Starts the program on the data folder with a fresh map; its output goes to $WORK/zelN.log.
launch_program() {  # launch_program [N]
  rm -f "$MAP"
  ZEL_UI_MAP=$MAP "$BIN/zel" --allow-root --data "$DATA" >"$WORK/zel${1:-}.log" 2>&1 &
  ZEL_PID=$!
}
# The start has finished when the splash has gone and the main window takes input.
started() { ! grep -q '^frmStartup' "$MAP" && grep -qP '^frmMain\t([^\t]*\t){4}e' "$MAP"; }
wait_started() {
  wait_for 90 started || { fail "the start did not finish within 90 s"; return 1; }
  # The start's last steps come from timers: they have run once the program has come round.
  settle 3
}
# Starts the program and waits for deck 1's open button (or its song) and the end of the start.
start_program() {  # start_program N
  launch_program "$1"
  wait_for 90 shown "frmMain/ctlLine_0/btn_2" || wait_for 30 shown "frmMain/ctlLine_0/btn_0"
  wait_started
}
# Starts the program and waits for the first of the paths to show (90 s for the first, 10 s for
# each other) and the end of the start; the check ends when none shows.
start_program_showing() {  # start_program_showing N PATH...
  local n=$1 path wait=90 seen=0
  shift
  launch_program "$n"
  for path in "$@"; do
    if wait_for "$wait" shown "$path"; then seen=1; break; fi
    wait=10
  done
  [ "$seen" = 1 ] || { fail "none of $* is shown"; tail -20 "$WORK/zel$n.log"; finish; }
  wait_started
}
# The options' defaults for a check, with the options given (--set NAME=VALUE ...), and sound to
# the recorded file $OUT only. No exit question (ConfirmExit 2: never ask) unless the check
# sets ConfirmExit itself.
check_defaults() {  # check_defaults [--set NAME=VALUE]...
  "$BIN/zelcli" --data "$DATA" options defaults --save --set AgcMode=0 --set ReopenMode=2 \
    --set ConfirmExit=2 "$@" >/dev/null || { say "zelcli options failed"; exit 1; }
  z settings set Settings "Audio Device Pri" "wavlive:$OUT"
  z settings set Settings "Audio Device Sec" none
}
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
e.data[1] = 0
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
PY
}
program_ended() { ! kill -0 "$ZEL_PID" 2>/dev/null; }
ended_or_asked() { program_ended || window_titled "Quintaro Studio: Confirm Exit"; }
# Closes the main window as its close button would and waits up to 60 s for the program to end.
# An exit question is answered with its default (Yes); with --asks it must come.
close_program() {  # close_program [--asks]
  local win title
  title=$(value_of frmMain)
  # --all: the pid and the title both (by default either one matches any of the windows).
  win=$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$title\$" | head -1)
  [ -n "$win" ] || { fail "no main window to close"; return; }
  close_window "$win"
  wait_for 60 ended_or_asked
  if ! program_ended && window_titled "Quintaro Studio: Confirm Exit"; then
    [ "${1:-}" = --asks ] && ok "the close asks \"Quintaro Studio: Confirm Exit\""
    wait_keyboard "Quintaro Studio: Confirm Exit" || say "note: the exit question has no keyboard"
    xdotool key Return
  elif [ "${1:-}" = --asks ]; then
    fail "the close asked no \"Quintaro Studio: Confirm Exit\""
  fi
  if ! wait_for 60 program_ended; then
    fail "the program did not end within 60 s of the close"
    kill "$ZEL_PID"
  fi
  wait "$ZEL_PID" 2>/dev/null
  ZEL_PID=
}

# The share in percent of the pixels of a screen rectangle within TOL (default 8) of the colour
# RRGGBB in each channel, as the display shows them.
colour_share() {  # colour_share X Y W H RRGGBB [TOL]
  ffmpeg -v error -f x11grab -video_size "${3}x$4" -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - \
    2>/dev/null | python3 -c '
import sys
data, want, tol = sys.stdin.buffer.read(), int(sys.argv[1], 16), int(sys.argv[2])
rgb = ((want >> 16) & 255, (want >> 8) & 255, want & 255)
n = len(data) // 3
near = sum(all(abs(data[3 * i + k] - rgb[k]) <= tol for k in range(3)) for i in range(n))
print(100 * near // n if n else 0)' "$5" "${6:-8}"
}
# A slider as the display shows it: its light cap (&HA0A0A0) on its dark track (&H202020) in a
# panel of &H404040, each colour in at least 90 % of its rectangle's pixels ("X Y W H" each),
# within 10 s (the first frames may come late).
slider_shares() {  # slider_shares CAP_RECT TRACK_RECT PANEL_RECT: sets CAP, TRACK and PANEL (percent)
  # shellcheck disable=SC2086
  CAP=$(colour_share $1 A0A0A0) TRACK=$(colour_share $2 202020) PANEL=$(colour_share $3 404040)
}
slider_stands_out() {
  slider_shares "$@"
  [ "${CAP:-0}" -ge 90 ] && [ "${TRACK:-0}" -ge 90 ] && [ "${PANEL:-0}" -ge 90 ]
}
expect_slider() {  # expect_slider NAME CAP_RECT TRACK_RECT PANEL_RECT
  if wait_for 10 slider_stands_out "$2" "$3" "$4"; then
    ok "$1: its cap &HA0A0A0 ($CAP %) on its track's &H202020 ($TRACK %) in the panel's &H404040 ($PANEL %)"
  else
    fail "$1: cap $CAP % &HA0A0A0, track $TRACK % &H202020, panel beside it $PANEL % &H404040"
  fi
}
# A stand-in for xdg-open, first on PATH for the program started after it: it adds each address
# it is given as a line of $OPENED and ends with EXIT (0 unless given).
stub_xdg_open() {  # stub_xdg_open [EXIT]
  OPENED=$WORK/opened.txt
  mkdir -p "$WORK/path"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\nexit %s\n' "$OPENED" "${1:-0}" >"$WORK/path/xdg-open"
  chmod +x "$WORK/path/xdg-open"
  case ":$PATH:" in *":$WORK/path:"*) ;; *) export PATH=$WORK/path:$PATH ;; esac
}
opened_count() { grep -c . "$OPENED" 2>/dev/null || echo 0; }
# Line N of $OPENED (the Nth address given) is a file:// page that exists, at its section TOPIC.
opened_page() {  # opened_page N TOPIC
  local a f
  a=$(sed -n "$1p" "$OPENED" 2>/dev/null)
  [[ "$a" == file:///*"#$2" ]] || return 1
  f=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1]))' "${a%%#*}")
  [ -f "${f#file://}" ]
}
# Help asks first ("Zel Help" unless QUESTION is given): Yes, then the Nth address given to
# xdg-open is the shipped page at the section TOPIC.
help_opens() {  # help_opens WHAT N TOPIC [QUESTION]
  local q="Quintaro Studio: ${4:-Zel Help}"
  if ! wait_for 20 window_titled "$q"; then fail "$1 asks nothing"; return 1; fi
  answer "$q" || return 1
  if wait_for 20 opened_page "$2" "$3"; then ok "$1 opens $(sed -n "$2p" "$OPENED")"
  else fail "$1 opened \"$(sed -n "$2p" "$OPENED" 2>/dev/null)\", not the shipped help page at #$3"; fi
}

# fill_data_folder SONGS: content for the data folder, as a host's after some use: in SONGS an
# MP3+G pair, plain MP3s (one with "&" in its name) and a video, indexed; the saved singers Ann (a
# song) and Bob (whose song has moved away: "Fix Bad / Missing Files..."); the karaoke queue (Ann's
# song with a key, a message and a UID, a break, Bob's video), a request, the playlist's two songs;
# decks 1 and 2 reopening a song and the video; a guest's picture waiting for review; an equaliser
# preset whose name holds an ampersand. The options and sound devices are the caller's.
fill_data_folder() {
  local songs=$1 s
  mkdir -p "$DATA" "$songs"
  ffmpeg -v error -f lavfi -i "sine=f=440:d=20" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
  for s in "Abba - Hello" "Queen - Africa" "Blur - Parklife" "Rock & Roll Band - Tonight"; do
    lame --quiet -b 64 "$WORK/tone.wav" "$songs/$s.mp3" || { say "lame cannot make the songs"; exit 1; }
  done
  head -c $((20 * 300 * 24)) /dev/zero >"$songs/Queen - Africa.cdg"
  ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=5 -f lavfi -i sine=f=330:d=5 -c:v libx264 \
    -pix_fmt yuv420p -c:a aac -shortest "$songs/Muse - Clip.mp4" || { say "ffmpeg cannot make the video"; exit 1; }
  cp "$songs/Blur - Parklife.mp3" "$WORK/gone.mp3"
  (
    cd "$WORK" || exit 1
    z index "$songs"
    z singers add Ann
    z singers add-song Ann "$songs/Abba - Hello.mp3"
    z singers add Bob
    z singers add-song Bob "$WORK/gone.mp3"
    z singers save
    z queue add 0 "$songs/Queen - Africa.mp3" --singer Ann --key 2 --uid u7 --message "Play it loud"
    z queue add 0 "$songs/Abba - Hello.mp3" --singer "- BREAK -"
    z queue add 0 "$songs/Muse - Clip.mp4" --singer Bob
    z queue add 1 "$songs/Blur - Parklife.mp3" --singer Cat --key -1
    z queue add 2 "$songs/Abba - Hello.mp3"
    z queue add 2 "$songs/Rock & Roll Band - Tonight.mp3"
    [ $FAILED -eq 0 ]
  ) || FAILED=1
  rm -f "$WORK/gone.mp3"
  z settings set Files "Line 1 Lastfile" "$songs/Abba - Hello.mp3"
  z settings set Files "Line 2 Lastfile" "$songs/Muse - Clip.mp4"
  mkdir -p "$DATA/Profiles/WebTemp"
  ffmpeg -v error -f lavfi -i "color=c=0xC03030:s=320x240" -frames:v 1 "$DATA/Profiles/WebTemp/Ann.jpg"
  printf '[Default]\r\n0=0\r\n[Rock & Roll]\r\n0=6\r\n4=-6\r\n' >"$DATA/eq.ini"
}
