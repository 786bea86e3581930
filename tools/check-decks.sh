#!/bin/bash
# Plays a song on deck 1 of the real program under Xvfb, driven with real X input (xdotool), and
# checks what it did: the open dialog, play, pause and resume in the recorded output, the time
# display and the level meter, a seek by the position marker, the fader and key keys, the settings
# kept at the close, the song back on the deck after a restart, and the keyboard focus moved to
# decks out of view.
#   tools/check-decks.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=decks
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav

# --- the data folder and the song ---
mkdir -p "$DATA"
check_defaults
"$BIN/zelcli" --data "$DATA" devices | grep -q '^wavlive:' || fail "zelcli devices does not list wavlive:"
SONG=$WORK/songs/Singer\ -\ Check\ Song.mp3
mkdir -p "$WORK/songs"
# A rising tone for 14 s (a place in it can be told by its pitch), then 440 Hz to the end.
ffmpeg -v error -f lavfi -i "aevalsrc=if(lt(t\,14)\,0.3*sin(2*PI*(200*t+16.67*t*t))\,0.3*sin(2*PI*440*t)):s=44100:d=30" \
  -ac 2 "$WORK/song.wav" || { say "ffmpeg cannot make the song"; exit 1; }
lame --quiet -b 128 "$WORK/song.wav" "$SONG"
head -c $((30 * 300 * 24)) /dev/zero >"${SONG%.mp3}.cdg"

start_display

# --- first run ---
start_program 1
shown "frmMain/ctlLine_0/btn_2" || { fail "ctlLine_0/btn_2 is not shown"; cat "$WORK/zel1.log"; exit 1; }
click "frmMain/ctlLine_0/btn_2"
file_dialog "Open File" "$SONG"
wait_for 30 value_is "frmMain/ctlLine_0/lKey" "Key: 0" || fail "lKey reads \"$(value_of frmMain/ctlLine_0/lKey)\", not \"Key: 0\""
wait_for 10 shown "frmMain/ctlLine_0/btn_0" || fail "btn_0 is not shown"
value_of frmMain/ctlLine_0/pFile | grep -q "Check Song" || fail "the title reads \"$(value_of frmMain/ctlLine_0/pFile)\""
settle

# Each step sounds (or stays silent) a while in the recording, for its checks.
xdotool key 1
settle 1
QUIET_VU=$(grab "frmMain/ctlLine_0/pVU")
xdotool key ctrl+1
wait_for 10 shown "frmMain/ctlLine_0/pTracker" || fail "deck 1 does not play"
wait_recorded 1.2
timer_moved() { [ "$(grab "frmMain/ctlLine_0/pTimer")" != "$1" ]; }
A=$(grab "frmMain/ctlLine_0/pTimer")
wait_for 5 timer_moved "$A" || fail "the time display stands still while playing"
# The level meter shows the song's level while it plays.
vu_lit() { [ "$(grab "frmMain/ctlLine_0/pVU")" != "$QUIET_VU" ]; }
wait_for 5 vu_lit || fail "the level meter shows nothing while playing"
xdotool key alt+1
settle 1
PAUSED=$(recorded_bytes)
# Paused: the time display stands still for 1.5 s (its last step may come just after the key).
sleep 0.3
A=$(grab "frmMain/ctlLine_0/pTimer"); sleep 1.5; B=$(grab "frmMain/ctlLine_0/pTimer")
[ "$A" = "$B" ] || fail "the time display moves while paused"
wait_recorded 2.8 "$PAUSED"
xdotool key alt+1
wait_recorded 2
# 80 pixels to the right on the position marker (a hand's drag: the pauses pace it).
read -r MX MY <<<"$(centre frmMain/ctlLine_0/pTracker)"
xdotool mousemove "$MX" "$MY" mousedown 1
for i in $(seq 1 8); do xdotool mousemove_relative 10 0; sleep 0.05; done
xdotool mouseup 1
wait_recorded 2
for i in $(seq 1 10); do xdotool key Down; done
wait_recorded 1.5
xdotool key KP_Add
wait_for 10 value_is "frmMain/ctlLine_0/lKey" "Key: +1" || fail "lKey reads \"$(value_of frmMain/ctlLine_0/lKey)\", not \"Key: +1\""
wait_recorded 2
xdotool key ctrl+1
wait_for 10 hidden "frmMain/ctlLine_0/pTracker" || fail "Ctrl+1 did not stop deck 1"

close_program

# --- what was stored and what was played ---
INI=$DATA/Settings/settings.ini
for kv in "Line 1 Fader=259" "Line 1 Pitch=269" "Line 1 Pitch Adj=2"; do
  grep -q "^$kv\s*$" "$INI" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done
LAST=$("$BIN/zelcli" --data "$DATA" settings get Files "Line 1 Lastfile" 2>/dev/null)
[ "$LAST" = "$SONG" ] || fail "\"Line 1 Lastfile\" is \"$LAST\""

python3 - "$OUT" <<'PY' || FAILED=1
# Follows the recording itself: the song starts rising from 200 Hz, pauses (silence), goes on,
# jumps to its 440 Hz part (the marker), halves in level (ten Down keys), then rises a semitone.
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
data = w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
step = rate // 100  # 10 ms windows
env = [math.sqrt(sum(v * v for v in left[i:i + step]) / step) for i in range(0, len(left) - step, step)]
def freq(a, b):  # in windows
    s = left[a * step:b * step]
    z = sum(1 for i in range(1, len(s)) if (s[i - 1] < 0) != (s[i] < 0))
    return z / 2 / max((b - a) / 100.0, 1e-9)
def level(a, b):
    v = sorted(env[a:b])
    return v[len(v) // 2] if v else 0
ok = True
def check(cond, text):
    global ok
    print("check-decks: %s: %s" % ("ok" if cond else "FAIL", text))
    ok &= cond
loud = [i for i, e in enumerate(env) if e > 500]
check(bool(loud), "the song is in OUT.wav")
if not loud: sys.exit(1)
start = loud[0]
# The pause: the first quiet run of a second or more.
i, pause, resume = start, None, None
while i < len(env):
    if env[i] < 30:
        j = i
        while j < len(env) and env[j] < 30: j += 1
        if j - i >= 100:
            pause, resume = i, j
            break
        i = j
    i += 1
check(pause is not None and resume - pause >= 200, "silent for the pause (%s s)" % (None if pause is None else (resume - pause) / 100))
if pause is None: sys.exit(1)
check(level(start + 30, pause - 10) > 1000, "sound while playing")
fp, fr = freq(pause - 40, pause - 5), freq(resume + 15, resume + 50)
# The two windows' middles lie 0.55 s of song apart: the tone rises 33.3 Hz a second.
check(fr > 240 and abs(fr - fp - 18.3) < 6, "goes on where it paused (%.0f Hz before, %.0f Hz after)" % (fp, fr))
# The jump to the 440 Hz part.
first440 = next((k for k in range(resume, len(env) - 50, 10) if env[k] > 500 and abs(freq(k, k + 50) - 440) < 4), None)
check(first440 is not None, "the marker dragged forward reached the song's later part")
if first440 is None: sys.exit(1)
# A resumed line fades back in: the full level is the plateau it reaches.
top = max(env[first440:first440 + 300])
plateau = next(k for k in range(first440, len(env)) if env[k] > 0.95 * top)
full = level(plateau, plateau + 50)
drop = next((k for k in range(plateau, len(env)) if 30 < env[k] < full * 0.7), None)
check(drop is not None, "the level drops")
if drop is None: sys.exit(1)
half = level(drop + 30, drop + 80)
check(0.45 < half / full < 0.55, "ten Down keys halve the level (%.3f)" % (half / full))
base = freq(plateau, drop - 5)
up = next((k for k in range(drop, len(env) - 100, 5) if freq(k, k + 25) > 455), None)
check(up is not None, "the pitch rises")
if up is None: sys.exit(1)
f1 = freq(up + 30, up + 130)
check(abs(f1 / base / 1.0595 - 1) < 0.006, "a semitone up (x%.4f)" % (f1 / base))
sys.exit(0 if ok else 1)
PY

# --- second run: the song is back at its key; four of six decks in view ---
check_defaults --set VisibleLines=4 --set ExtraLines=2
start_program 2
wait_for 30 value_is "frmMain/ctlLine_0/lKey" "Key: +1" || fail "after the restart lKey reads \"$(value_of frmMain/ctlLine_0/lKey)\""
shown "frmMain/ctlLine_0/btn_0" || fail "after the restart deck 1 holds no song"
value_of frmMain/ctlLine_0/pFile | grep -q "Check Song" || fail "after the restart the title reads \"$(value_of frmMain/ctlLine_0/pFile)\""

# The sidebars' pictures with one and with two decks hidden on the left, scrolled by the right
# sidebar (the pointer away from them, so they show their normal look).
sidebar_pics() { echo "$(grab frmMain/pSidebar_0) $(grab frmMain/pSidebar_1)"; }
# PICS: the sidebars' pictures once they have stopped changing (the same over two fresh maps).
steady_pics() {
  local a i
  PICS=$(sidebar_pics)
  for ((i = 0; i < 30; ++i)); do
    a=$PICS
    settle 2
    PICS=$(sidebar_pics)
    [ "$a" = "$PICS" ] && return 0
  done
  say "note: the sidebars' pictures did not come to rest"
}
sidebars_at() {  # sidebars_at VALUE: PICS, both sidebars' pictures once the strip rests there
  wait_for 20 value_is frmMain/HScroll "$1" || fail "HScroll reads $(value_of frmMain/HScroll), not $1"
  xdotool mousemove $(centre frmMain/HScroll)
  steady_pics
}
hscroll_moved_from() { ! value_is frmMain/HScroll "$1"; }
click "frmMain/pSidebar_1"
sidebars_at 147
ONE=$PICS
click "frmMain/pSidebar_1"
sidebars_at 310
TWO=$PICS
click "frmMain/pSidebar_0"
wait_for 20 hscroll_moved_from 310 || fail "the left sidebar does not scroll back: HScroll reads $(value_of frmMain/HScroll)"
settle
click "frmMain/pSidebar_0"
sidebars_at -16
# The focus moved by the keyboard to the decks out of view brings each in as the last in view.
click "frmMain/ctlLine_3/pTimer"
wait_for 10 focused frmMain/ctlLine_3 || say "note: deck 4 has no keyboard focus after the click"
settle
for step in "5 147 -147 $ONE" "6 310 -310 $TWO"; do
  read -r deck value left pics0 pics1 <<<"$step"
  xdotool key Right
  if wait_for 20 value_is frmMain/HScroll "$value"; then ok "Right to deck $deck scrolls to $value"
  else fail "Right to deck $deck: HScroll reads $(value_of frmMain/HScroll), not $value"; fi
  wait_for 20 bash -c "grep -qP '^frmMain/pLines\t$left\t' '$MAP'" || fail "pLines: $(line_of frmMain/pLines)"
  steady_pics
  if [ "$PICS" = "$pics0 $pics1" ]; then
    ok "deck $deck in view: the sidebars count the hidden decks as the sidebar's scroll does"
  else fail "deck $deck in view: the sidebars differ from the scroll's to $value"; fi
done
close_program

finish
