#!/bin/bash
# Plays list 2 on the playlist player of the real program under Xvfb, driven with real X input
# (xdotool), and checks what it did: the list's rows, keypad + on the speed, the three songs one
# after the other in the recorded output at that speed with nothing after the last (no repeat),
# the fader's wheel notches, the settings kept at the close, after a kill while the second song
# plays, that song back on the player at the next start, then the item menu's tag editors and the
# item preview ended by the karaoke preview's "&Config", "Account" and "New Singer Pics", and break
# music after a karaoke entry with key -2 at the host's speed, the karaoke song at its key.
#   tools/check-playlist.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=playlist
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav
P=ctlPlaylist1

# --- the data folder and the songs ---
mkdir -p "$DATA" "$WORK/songs"
check_defaults --set PitchMode=0 --set PlaylistPlayerShown=1
"$BIN/zelcli" --data "$DATA" settings set Settings "Playlist Loop" 0 >/dev/null
song() {  # song NAME HZ TONE_SECONDS TOTAL_SECONDS
  ffmpeg -v error -f lavfi -i "aevalsrc=if(lt(t\,$3)\,0.3*sin(2*PI*$2*t)\,0):s=44100:d=$4" -ac 2 "$WORK/$1.wav" ||
    { say "ffmpeg cannot make $1"; exit 1; }
  lame --quiet -b 128 "$WORK/$1.wav" "$WORK/songs/$1.mp3"
  z queue add 2 "$WORK/songs/$1.mp3"
}
song a 440 6 9
song b 660 6 9
song c 880 4 7

start_display

L=$P/lstPlaylist
# The player plays (its position marker shows) the list's row N (the selection follows it).
playing_row() { shown "$P/pTracker" && row_selected "$L" "$1"; }
start_player() {  # start_player N: the program with the player's play button
  launch_program "$1"
  wait_for 90 shown "$P/btn_0" || { fail "$P/btn_0 is not shown (run $1)"; cat "$WORK/zel$1.log"; return 1; }
  wait_started
}

# --- first run: set the speed, play the list, turn the fader down ---
start_player 1 || finish
wait_for 10 rows_are "$L" 3 || fail "lstPlaylist shows \"$(value_of "$L")\", not 3 rows"
click_row "$L" 0
wait_for 10 row_selected "$L" 0 || fail "lstPlaylist#0 is not selected after its click"
xdotool key KP_Add
wait_for 10 value_is "$P/lKey" "Spd: 102%" || fail "lKey reads \"$(value_of "$P/lKey")\", not \"Spd: 102%\""
settle
click "$P/btn_0"
wait_for 10 shown "$P/pTracker" || fail "the player does not play"
# a sounds at its full level a while, then the fader's notches (a hand's, paced).
wait_recorded 2
read -r SX SY <<<"$(centre "$P/Slider")"
xdotool mousemove "$SX" "$SY"
for i in $(seq 1 10); do xdotool click 5; sleep 0.05; done
# The three songs, one after the other, and the silence after the last.
wait_for 60 playing_row 2 || fail "the player does not come to c (row 2)"
wait_for 30 hidden "$P/pTracker" || fail "the player does not stop after c"
wait_recorded 3
close_program

INI=$DATA/Settings/settings.ini
for kv in "Playlist Fader=249" "Playlist Loop=0" "Playlist Pitch=269"; do
  grep -q "^$kv\s*$" "$INI" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done

python3 - "$OUT" <<'PY' || FAILED=1
# Follows the recording: a at 440 Hz, b at 660 Hz and c at 880 Hz, each sped up by 1.027, each
# starting within a second of the tone before it ending, nothing after c; a drops to 0.62 of its
# level at the fader's notches.
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
data = w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
step = rate // 100  # 10 ms windows
env = [math.sqrt(sum(v * v for v in left[i:i + step]) / step) for i in range(0, len(left) - step, step)]
def freq(a, b):
    s = left[a * step:b * step]
    z = sum(1 for i in range(1, len(s)) if (s[i - 1] < 0) != (s[i] < 0))
    return z / 2 / max((b - a) / 100.0, 1e-9)
def level(a, b):
    v = sorted(env[a:b])
    return v[len(v) // 2] if v else 0
ok = True
def check(cond, text):
    global ok
    print("check-playlist: %s: %s" % ("ok" if cond else "FAIL", text))
    ok &= cond
# Each song's stretch: the 50 ms windows whose tone is its own (its frequency x1.027).
win = rate // 20
def wfreq(i):
    s = left[i * win:(i + 1) * win]
    return sum(1 for k in range(1, len(s)) if (s[k - 1] < 0) != (s[k] < 0)) / 2 * 20
def precise(a, b):  # in 10 ms windows, by interpolated upward zero crossings
    s, cr = left[a * step:b * step], []
    for k in range(1, len(s)):
        if s[k - 1] < 0 <= s[k]: cr.append(k - 1 + (-s[k - 1]) / (s[k] - s[k - 1]))
    return (len(cr) - 1) / ((cr[-1] - cr[0]) / rate) if len(cr) > 2 else 0
bases = (440, 660, 880)
owner = []
for i in range(len(left) // win):
    e = math.sqrt(sum(v * v for v in left[i * win:(i + 1) * win]) / win)
    f = wfreq(i) if e > 300 else 0
    owner.append(next((n for n, base in enumerate(bases) if abs(f / (base * 1.027) - 1) < 0.05), -1 if e > 300 else None))
runs = []
for n in range(3):
    ws = [i for i, o in enumerate(owner) if o == n]
    check(len(ws) > 20, "%s is in OUT.wav" % "abc"[n])
    if len(ws) <= 20: sys.exit(1)
    runs.append((ws[0] * 5, (ws[-1] + 1) * 5))
for (a, b), base, name in zip(runs, bases, "abc"):
    f = precise(a + 20, b - 20)
    check(abs(f / base / 1.027 - 1) < 0.004, "%s at x1.027 (%.1f Hz, x%.4f)" % (name, f, f / base))
for (a0, b0), (a1, b1), name in zip(runs, runs[1:], ("b", "c")):
    check(a0 < a1 and a1 - b0 <= 100, "%s starts %.2f s after the tone before it ends" % (name, (a1 - b0) / 100))
later = [i for i, o in enumerate(owner) if o is not None and i * 5 > runs[2][1]]
check(not later and len(env) - runs[2][1] > 150,
      "silence after c (%.1f s recorded after it, %d sounding windows)" % ((len(env) - runs[2][1]) / 100, len(later)))
a, b = runs[0]
before, after = level(a + 30, a + 120), level(b - 80, b - 10)
check(abs(after / before - 0.62) <= 0.05, "the fader's ten notches leave x%.3f of a's level" % (after / before))
sys.exit(0 if ok else 1)
PY

# --- second run: killed while b plays ---
start_player 2 || finish
click "$P/btn_0"
wait_for 10 shown "$P/pTracker" || fail "the player does not play at the second start"
# b plays a while (a's tone ends at 6 s, and b starts at its quiet tail).
wait_for 30 playing_row 1 || fail "the player does not come to b (row 1)"
wait_recorded 3
kill -9 "$ZEL_PID"
wait "$ZEL_PID" 2>/dev/null
ZEL_PID=
rm -f "$OUT" "$OUT".*

# --- third run: the crash protection's Continue, then b on the player ---
launch_program 3
wait_for 90 window_titled "Quintaro Studio - Crash Protection"
answer "Quintaro Studio - Crash Protection" alt+c || fail "no \"Quintaro Studio - Crash Protection\" after the kill"
wait_for 90 shown "$P/btn_0" || fail "$P/btn_0 is not shown after the crash"
wait_started
click "$P/btn_0"
wait_for 10 shown "$P/pTracker" || fail "the player does not play after the crash"
wait_recorded 3
close_program
python3 - "$OUT" <<'PY' || FAILED=1
import struct, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
data = w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
first = next((i for i, v in enumerate(left) if abs(v) > 3000), None)
if first is None:
    print("check-playlist: FAIL: nothing played after the crash"); sys.exit(1)
s, cr = left[first + rate // 2:first + rate * 5 // 2], []
for k in range(1, len(s)):
    if s[k - 1] < 0 <= s[k]: cr.append(k - 1 + (-s[k - 1]) / (s[k] - s[k - 1]))
f = (len(cr) - 1) / ((cr[-1] - cr[0]) / rate) if len(cr) > 2 else 0
ok = abs(f / 660 / 1.027 - 1) < 0.004
print("check-playlist: %s: after the crash b plays (%.1f Hz, x%.4f of 660)" % ("ok" if ok else "FAIL", f, f / 660))
sys.exit(0 if ok else 1)
PY

# --- fourth run: the item menu's tag editors, and the item preview ended by the windows that
# open over it (the karaoke preview's "&Config", "Account", "New Singer Pics") ---
ffmpeg -v error -f lavfi -i "color=c=black:s=64x48:d=3" -f lavfi -i "sine=f=500:d=3" -c:v mpeg4 -c:a aac \
  -shortest "$WORK/songs/v.mp4" || fail "ffmpeg cannot make v.mp4"
z queue add 2 "$WORK/songs/v.mp4"
check_defaults --set PitchMode=0 --set PlaylistPlayerShown=1 --set PreviewDeviceEnabled=1
z settings set Settings "Audio Device Sec" "wavlive:$WORK/PREV.wav"
z settings set Settings "Search Tab" 3
mkdir -p "$DATA/Profiles/WebTemp"
ffmpeg -v error -f lavfi -i "color=c=red:s=32x32" -frames:v 1 "$DATA/Profiles/WebTemp/Cat.jpg" || fail "no picture"
editor_opens() {  # editor_opens N CAPTION TITLE: the item menu's tag entry on list row N opens TITLE
  click_row "$L" "$1"
  wait_for 10 row_selected "$L" "$1" || fail "lstPlaylist#$1 is not selected after its click"
  click_row "$L" "$1" 3
  if wait_for 10 value_is "mnuQue/mnuPLDoID3" "$2"; then
    menu_click "mnuQue/mnuPLDoID3"
    if wait_keyboard "$3"; then
      ok "\"$2\" opens \"$3\""
      xdotool key Escape
      wait_for 20 bash -c "! grep -qP '\t\Q$3\E$' '$MAP'" || fail "Esc leaves \"$3\" open"
    else
      fail "\"$2\" opens no \"$3\" with the keyboard"
    fi
  else
    fail "row $1's item menu has no \"$2\": $(line_of mnuQue/mnuPLDoID3)"
    xdotool key Escape
  fi
  wait_for 10 hidden "mnuQue/mnuPLDoID3" || fail "the item menu stays open"
  settle
}
previewing() { [[ "$(value_of "$P/btn_9")" == *_on ]]; }
not_previewing() { ! previewing; }
preview_row() {  # the first row on the preview line, until the preview button shows it playing
  click_row "$L" 0
  wait_for 10 row_selected "$L" 0 || fail "lstPlaylist#0 is not selected after its click"
  click "$P/btn_9"
  wait_for 20 previewing || { fail "the item preview does not start: $(line_of "$P/btn_9")"; return 1; }
}
preview_ends_with() {  # preview_ends_with WHAT TITLE: WHAT opens TITLE and the preview has ended
  if wait_for 20 window_titled "$2"; then
    wait_for 10 not_previewing && ok "$1 opens \"$2\" and ends the item preview" ||
      fail "$1 leaves the item preview playing: $(line_of "$P/btn_9")"
  else
    fail "$1 opens no \"$2\""
  fi
}
start_player 4 || finish
wait_for 20 rows_are "$L" 4 || fail "lstPlaylist shows \"$(value_of "$L")\", not 4 rows"
editor_opens 0 "View/Edit ID3 Tag..." "ID3 Tag Information"
editor_opens 3 "View/Edit MP4 Display Title..." "MP4 Display Title"
if preview_row; then
  click "ctlKaraoke1/cmdSettings"
  preview_ends_with "\"&Config\"" "Configure Video Screen"
  close_window "$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name '^Configure Video Screen$' | head -1)"
  wait_for 20 bash -c "! grep -qP '\tConfigure Video Screen$' '$MAP'" || fail "the layout editor stays open"
  settle
fi
if preview_row; then
  click "ctlSearch1/cmdServer"
  preview_ends_with "\"Account\"" "Request App"
  wait_keyboard "Request App" || say "note: \"Request App\" has no keyboard"
  xdotool key Escape
  wait_for 20 bash -c "! grep -qP '^frmServer\t' '$MAP'" || fail "Esc leaves \"Request App\" open"
  settle
fi
if preview_row; then
  wait_for 10 enabled "ctlSearch1/cmdNewPics" || fail "cmdNewPics is not enabled with a picture waiting"
  click "ctlSearch1/cmdNewPics"
  preview_ends_with "\"New Singer Pics\"" "New Web-Submitted Pictures"
  wait_keyboard "New Web-Submitted Pictures" || say "note: the picture review has no keyboard"
  xdotool key Escape
  wait_for 20 bash -c "! grep -q '^frmNewPic' '$MAP'" || fail "Esc leaves the picture review open"
fi
close_program

# --- fifth run: break music after a karaoke entry with key -2 ---
# The karaoke song (an MP3 with CD+G beside it) plays two semitones down; the plain song after it
# plays at the host's knob as set in the first run (x1.027), not at the karaoke entry's key.
for i in 3 2 1 0; do z queue remove 2 $i; done  # the three songs and the video
ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=6" -ac 2 "$WORK/k.wav" &&
  lame --quiet -b 128 "$WORK/k.wav" "$WORK/songs/k.mp3" || { say "cannot make the karaoke song"; exit 1; }
head -c $((6 * 300 * 24)) /dev/zero >"$WORK/songs/k.cdg"
z queue add 2 "$WORK/songs/k.mp3" --key -2
song p 550 5 6
z settings set Settings "Playlist Selected" 1  # the list starts at the karaoke entry
rm -f "$OUT"
start_player 5 || finish
click "$P/btn_0"
wait_for 20 value_is "$P/lKey" "Key: -2" && ok "the karaoke entry plays with \"Key: -2\"" ||
  fail "lKey reads \"$(value_of "$P/lKey")\" on the karaoke entry"
wait_for 30 value_is "$P/lKey" "Spd: 102%" && ok "the plain song after it shows \"Spd: 102%\"" ||
  fail "lKey reads \"$(value_of "$P/lKey")\" on the plain song"
# The plain song plays to its end in the recorded sound.
wait_recorded 7
close_program
python3 - "$OUT" "$(dirname "$0")" <<'PY' || FAILED=1
# The karaoke tone at 440 x 2^(-2/12), the plain one at 550 x 1.027, each over the middle of its stretch.
import sys
sys.path.insert(0, sys.argv[2])
import wavtone
left, rate = wavtone.read_left(sys.argv[1])
win = rate // 20
def wfreq(i):
    s = left[i * win:(i + 1) * win]
    return sum(1 for k in range(1, len(s)) if (s[k - 1] < 0) != (s[k] < 0)) / 2 * 20
ok = True
for name, want in (("the karaoke song", 440 * 2 ** (-2 / 12)), ("the plain song", 550 * 1.027)):
    ws = [i for i in range(len(left) // win) if abs(wfreq(i) / want - 1) < 0.04]
    if len(ws) < 20:
        heard = sorted(set(round(wfreq(i) / 10) * 10 for i in range(len(left) // win)) - {0})
        print("check-playlist: FAIL: %s is not at %.1f Hz in OUT.wav (heard about %s Hz)" % (name, want, heard))
        ok = False
        continue
    a, b = ws[len(ws) // 4] * win, ws[3 * len(ws) // 4] * win
    f = wavtone.tone_hz(left[a:b], rate)
    good = abs(f / want - 1) < 0.004
    print("check-playlist: %s: %s at %.1f Hz (%.1f wanted)" % ("ok" if good else "FAIL", name, f, want))
    ok &= good
sys.exit(0 if ok else 1)
PY

finish
