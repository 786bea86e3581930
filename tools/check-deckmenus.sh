#!/bin/bash
# Two decks under Xvfb, driven with real X input (xdotool): the templates dialog from the settings
# menu, the outside app's settings from the trigger menu (a session bus with no player on it), and
# deck 1's end-of-track trigger at its quiet tail starting deck 2, checked in the recorded output
# and in what the program stored.
#   tools/check-deckmenus.sh [BUILD_DIR]   (needs Xvfb, xdotool, lame, ffmpeg, python3, dbus-daemon)
set -u
BUILD=${1:-build}
BIN=$BUILD/bin
WORK=$(mktemp -d /tmp/check-deckmenus.XXXXXX)
DATA=$WORK/data
OUT=$WORK/OUT.wav
MAP=$WORK/map.txt
# A display of our own, and a run folder of our own: the program runs once per user, and
# another copy of it (another check, another session) must not answer for ours.
for n in $(seq 150 199); do [ -e /tmp/.X$n-lock ] || { DISPLAY_NUM=:$n; break; }; done
export DISPLAY=$DISPLAY_NUM
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
FAILED=0

say() { echo "check-deckmenus: $*"; }
fail() { say "FAIL: $*"; FAILED=1; }

cleanup() {
  [ -n "${ZEL_PID:-}" ] && kill "$ZEL_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${BUS_PID:-}" ] && kill "$BUS_PID" 2>/dev/null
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
value_is() { [ "$(value_of "$1")" = "$2" ]; }
centre() { line_of "$1" | awk -F'\t' '{ printf "%d %d", $2 + $4 / 2, $3 + $5 / 2 }'; }
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy click 1; }
# A picture of a widget's screen rectangle, as a checksum.
grab() {
  local l x y w h
  l=$(line_of "$1")
  x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3); w=$(echo "$l" | cut -f4); h=$(echo "$l" | cut -f5)
  ffmpeg -v error -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum | cut -c1-32
}
close_window() {  # WM_DELETE_WINDOW to the main window, as a window manager's close button sends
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
# Closes the main window as its close button would, answers the exit question with its default
# (Yes) and waits up to 20 s for the program to end.
close_program() {
  local win
  local title
  title=$(value_of frmMain)
  win=$(xdotool search --onlyvisible --pid "$ZEL_PID" --name "^$title\$" | head -1)
  [ -n "$win" ] || { fail "no main window to close"; return; }
  close_window "$win"
  if wait_for 5 bash -c "grep -qP '\tQuintaro Studio: Confirm Exit$' '$MAP'"; then
    sleep 0.3
    xdotool key Return
  fi
  for ((i = 0; i < 200; ++i)); do kill -0 "$ZEL_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$ZEL_PID" 2>/dev/null; then
    fail "the program did not end within 20 s of the close"
    kill "$ZEL_PID"
    wait "$ZEL_PID" 2>/dev/null
  fi
  ZEL_PID=
}
start_program() {
  rm -f "$MAP"
  ZEL_UI_MAP=$MAP "$BIN/zel" --allow-root --data "$DATA" >"$WORK/zel$1.log" 2>&1 &
  ZEL_PID=$!
  wait_for 60 shown "frmMain/ctlLine_0/btn_2" || wait_for 30 shown "frmMain/ctlLine_0/btn_0"
  # The start has finished when the splash has gone and the main window takes input.
  wait_for 30 bash -c "! grep -q '^frmStartup' '$MAP' && grep -qP '^frmMain\t([^\t]*\t){4}e' '$MAP'"
  sleep 1
}


# The window of a map entry that names a window (its title is the entry's value).
win_of_title() { xdotool search --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1; }
menu_click() {  # menu_click MENU/ACTION: waits for the open menu's item and clicks it
  wait_for 5 shown "$1" || { fail "no \"$1\" in the open menu"; return 1; }
  sleep 0.3
  click "$1"
}

# --- the data folder and the songs ---
mkdir -p "$DATA" "$WORK/songs"
"$BIN/zelcli" --data "$DATA" options defaults --save --set AgcMode=0 --set ReopenMode=2 --set ConfirmExit=0 \
  --set TriggerMethod=1 --set DefaultTriggerMode=1 --set TriggerSkipsEmpty=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
"$BIN/zelcli" --data "$DATA" settings set Settings "Audio Device Pri" "wavlive:$OUT" >/dev/null
"$BIN/zelcli" --data "$DATA" settings set Settings "Audio Device Sec" none >/dev/null
A=$WORK/songs/a.mp3
B=$WORK/songs/b.mp3
ffmpeg -v error -f lavfi -i "aevalsrc=if(lt(t\,6)\,0.3*sin(2*PI*440*t)\,0):s=44100:d=9" -ac 2 "$WORK/a.wav" ||
  { say "ffmpeg cannot make the songs"; exit 1; }
ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*660*t):s=44100:d=6" -ac 2 "$WORK/b.wav"
lame --quiet -b 128 "$WORK/a.wav" "$A"
lame --quiet -b 128 "$WORK/b.wav" "$B"
"$BIN/zelcli" --data "$DATA" settings set Files "Line 1 Lastfile" "$A" >/dev/null
"$BIN/zelcli" --data "$DATA" settings set Files "Line 2 Lastfile" "$B" >/dev/null

# A session bus of our own, with no media player on it.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r BUS_PID; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
[ -n "$BUS_PID" ] || { say "dbus-daemon failed"; exit 1; }

Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
sleep 1

start_program 1
wait_for 30 shown "frmMain/ctlLine_0/btn_0" || fail "deck 1 has not re-opened a.mp3"
wait_for 30 shown "frmMain/ctlLine_1/btn_0" || fail "deck 2 has not re-opened b.mp3"
sleep 1

# --- the templates dialog from the settings menu ---
click "frmMain/ctlLine_0/btn_24"
if menu_click "mnuRC/mnuDisplay"; then
  wait_for 10 bash -c "grep -qP '\tFile Display Options$' '$MAP'" || fail "no \"File Display Options\" dialog"
  sleep 0.5
  click "frmFileDisplay/txtID3Format_3"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 "%T !"
  wait_for 5 value_is "frmFileDisplay/txtID3Format_3" "%T !" || fail "txtID3Format_3 reads \"$(value_of frmFileDisplay/txtID3Format_3)\""
  click "frmFileDisplay/cmdOK"
  wait_for 5 bash -c "! grep -q '^frmFileDisplay' '$MAP'" || fail "the dialog stays after OK"
fi
sleep 1

# --- the outside app's settings from the trigger menu ---
click "frmMain/ctlLine_0/btn_22"
if menu_click "mnuTrigger/mnuTrigMode_7"; then
  wait_for 10 bash -c "grep -qP '\tExternal App Trigger Settings$' '$MAP'" || fail "no \"External App Trigger Settings\" dialog"
  sleep 0.5
  [ "$(value_of frmTriggerSettings/chkExternal)" = "0" ] || fail "chkExternal is ticked at the start"
  click "frmTriggerSettings/chkExternal"
  wait_for 10 value_is "frmTriggerSettings/lblWindowCaption" "[App Window Not Found]" ||
    fail "lblWindowCaption reads \"$(value_of frmTriggerSettings/lblWindowCaption)\""
  wait_for 5 shown "frmTriggerSettings/cmdLaunch" || fail "cmdLaunch is not offered"
  click "frmTriggerSettings/Command1"
  wait_for 5 bash -c "! grep -q '^frmTriggerSettings' '$MAP'" || fail "the settings stay after Close"
fi
sleep 1

# --- deck 1 plays; its quiet tail starts deck 2 ---
xdotool key 1
sleep 0.3
xdotool key ctrl+1
wait_for 10 shown "frmMain/ctlLine_0/pTracker" || fail "deck 1 does not play"
wait_for 20 shown "frmMain/ctlLine_0/lblFinished" || fail "ctlLine_0/lblFinished does not show"
sleep 1
close_program

# --- what was stored and what was played ---
INI=$DATA/Settings/settings.ini
for kv in "External App Enabled=1" "Line 1 Finished=1"; do
  grep -q "^$kv\s*$" "$INI" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done
POPT=$DATA/Settings/Data/zelpopt.dat
GOT=$(dd if="$POPT" bs=1 skip=500 count=20 2>/dev/null | od -An -c | tr -s ' ')
WANT=$(printf '%%T !%16s' '' | od -An -c | tr -s ' ')
[ "$GOT" = "$WANT" ] || fail "bytes 500-519 of zelpopt.dat are\"$GOT\", not\"$WANT\""

python3 - "$OUT" <<'PY' || FAILED=1
# Where the 440 Hz tone ends and where the 660 Hz song begins.
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
data = w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
step = rate // 20  # 50 ms windows
def freq(s):
    z = sum(1 for i in range(1, len(s)) if (s[i - 1] < 0) != (s[i] < 0))
    return z / 2 / (len(s) / rate)
wins = []
for i in range(0, len(left) - step, step):
    s = left[i:i + step]
    rms = math.sqrt(sum(v * v for v in s) / step)
    wins.append((rms, freq(s) if rms > 500 else 0))
ok = True
def check(cond, text):
    global ok
    print("check-deckmenus: %s: %s" % ("ok" if cond else "FAIL", text))
    ok &= cond
a = [i for i, (r, f) in enumerate(wins) if r > 500 and abs(f - 440) < 25]
b = [i for i, (r, f) in enumerate(wins) if r > 500 and abs(f - 660) < 25]
check(bool(a), "the 440 Hz song is in OUT.wav")
check(bool(b), "the 660 Hz song is in OUT.wav")
if not a or not b: sys.exit(1)
gap = (b[0] - a[-1]) * 0.05
check(b[0] > a[0], "the 660 Hz song follows the 440 Hz one")
check(gap < 1.0, "the 660 Hz song starts %.2f s after the 440 Hz tone stops" % gap)
sys.exit(0 if ok else 1)
PY

if [ $FAILED -eq 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "kept $WORK"; fi
exit $FAILED
