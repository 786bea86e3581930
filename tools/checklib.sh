# shellcheck shell=bash
# What the Xvfb checks (tools/check-*.sh) share: their folders and display, their reports, and
# driving the real program through its map of what it shows (ZEL_UI_MAP). A check sets
#   CHECK          its name, as in "check-$CHECK: ..." and /tmp/check-$CHECK.XXXXXX
#   FIRST_DISPLAY  the first of the 50 display numbers it may take (150 unless set)
#   MATCH_TAILS=1  when line_of should also find a path by its last names
# and then sources this file with its own arguments ([BUILD_DIR]). It may define its own
# variants of these functions after that.

BUILD=${1:-build}
BIN=$BUILD/bin
WORK=$(mktemp -d "/tmp/check-$CHECK.XXXXXX")
DATA=$WORK/data
MAP=$WORK/map.txt
# A display of our own, and a run folder of our own: the program runs once per user, and
# another copy of it (another check, another session) must not answer for ours.
for n in $(seq "${FIRST_DISPLAY:-150}" $((${FIRST_DISPLAY:-150} + 49))); do
  [ -e /tmp/.X$n-lock ] || { DISPLAY_NUM=:$n; break; }
done
export DISPLAY=$DISPLAY_NUM
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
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

# Ends the check: its folder goes when every check passed.
finish() {
  if [ $FAILED -eq 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "kept $WORK"; fi
  exit $FAILED
}

# zelcli on the check's data folder; a failure is the check's.
z() { "$BIN/zelcli" --data "$DATA" "$@" >/dev/null || fail "zelcli $*"; }

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local t=$1; shift
  for ((i = 0; i < t * 10; ++i)); do "$@" && return 0; sleep 0.1; done
  return 1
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
enabled() { [[ "$(flags_of "$1")" == *e* ]]; }
disabled() { shown "$1" && ! enabled "$1"; }
value_is() { [ "$(value_of "$1")" = "$2" ]; }
window_titled() { grep -qP "^[^\t/]+\t([^\t]*\t){5}\Q$1\E$" "$MAP"; }
centre() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2 + $4 / 2, $3 + $5 / 2 }'; }
corner() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2, $3 }'; }
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy click "${2:-1}"; }  # click PATH [BUTTON]
# A picture of a widget's screen rectangle, as a checksum.
grab() {
  local l x y w h
  l=$(line_of "$1")
  x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3); w=$(echo "$l" | cut -f4); h=$(echo "$l" | cut -f5)
  ffmpeg -v error -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum | cut -c1-32
}

start_display() {
  Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  sleep 1
}
# Starts the program on the data folder with a fresh map; its output goes to $WORK/zelN.log.
launch_program() {  # launch_program [N]
  rm -f "$MAP"
  ZEL_UI_MAP=$MAP "$BIN/zel" --allow-root --data "$DATA" >"$WORK/zel${1:-}.log" 2>&1 &
  ZEL_PID=$!
}
# The start has finished when the splash has gone and the main window takes input.
wait_started() {
  wait_for 30 bash -c "! grep -q '^frmStartup' '$MAP' && grep -qP '^frmMain\t([^\t]*\t){4}e' '$MAP'"
}
# Starts the program and waits for deck 1's open button (or its song) and the end of the start.
start_program() {  # start_program N
  launch_program "$1"
  wait_for 60 shown "frmMain/ctlLine_0/btn_2" || wait_for 30 shown "frmMain/ctlLine_0/btn_0"
  wait_started
  sleep 1
}
# Starts the program and waits for the first of the paths to show (60 s for the first, 10 s for
# each other) and the end of the start; the check ends when none shows.
start_program_showing() {  # start_program_showing N PATH...
  local n=$1 path wait=60 seen=0
  shift
  launch_program "$n"
  for path in "$@"; do
    if wait_for "$wait" shown "$path"; then seen=1; break; fi
    wait=10
  done
  [ "$seen" = 1 ] || { fail "none of $* is shown"; tail -20 "$WORK/zel$n.log"; exit 1; }
  wait_started
  sleep 1
}
# The options' defaults for a check, with the options given (--set NAME=VALUE ...), and sound to
# the recorded file $OUT only.
check_defaults() {  # check_defaults [--set NAME=VALUE]...
  "$BIN/zelcli" --data "$DATA" options defaults --save --set AgcMode=0 --set ReopenMode=2 \
    --set ConfirmExit=0 "$@" >/dev/null || { say "zelcli options failed"; exit 1; }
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
# Closes the main window as its close button would, answers an exit question with its default
# (Yes) and waits up to 20 s for the program to end.
close_program() {
  local win title
  title=$(value_of frmMain)
  # --all: the pid and the title both (by default either one matches any of the windows).
  win=$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$title\$" | head -1)
  [ -n "$win" ] || { fail "no main window to close"; return; }
  close_window "$win"
  if wait_for 5 window_titled "Quintaro Studio: Confirm Exit"; then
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
# panel of &H404040, each colour in at least 90 % of its rectangle's pixels ("X Y W H" each).
expect_slider() {  # expect_slider NAME CAP_RECT TRACK_RECT PANEL_RECT
  local cap track panel
  # shellcheck disable=SC2086
  cap=$(colour_share $2 A0A0A0) track=$(colour_share $3 202020) panel=$(colour_share $4 404040)
  if [ "$cap" -ge 90 ] && [ "$track" -ge 90 ] && [ "$panel" -ge 90 ]; then
    ok "$1: its cap &HA0A0A0 ($cap %) on its track's &H202020 ($track %) in the panel's &H404040 ($panel %)"
  else
    fail "$1: cap $cap % &HA0A0A0, track $track % &H202020, panel beside it $panel % &H404040"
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
  if ! wait_for 10 window_titled "Quintaro Studio: ${4:-Zel Help}"; then fail "$1 asks nothing"; return 1; fi
  sleep 0.3
  xdotool key Return
  if wait_for 10 opened_page "$2" "$3"; then ok "$1 opens $(sed -n "$2p" "$OPENED")"
  else fail "$1 opened \"$(sed -n "$2p" "$OPENED" 2>/dev/null)\", not the shipped help page at #$3"; fi
}
