#!/bin/bash
# Two decks under Xvfb, driven with real X input (xdotool): the templates dialog from the settings
# menu, the outside app's settings from the trigger menu (a session bus with no player on it),
# deck 1's end-of-track trigger at its quiet tail starting deck 2, checked in the recorded output
# and in what the program stored; then a cover added to deck 2's song in the ID3 editor, shown
# when the editor opens again and after a restart.
#   tools/check-deckmenus.sh [BUILD_DIR]   (needs Xvfb, xdotool, lame, ffmpeg, python3, dbus-daemon)
set -u
CHECK=deckmenus
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav

# The window of a map entry that names a window (its title is the entry's value).
win_of_title() { xdotool search --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1; }
# The colour of a widget's middle pixel on the screen, as RRGGBB.
middle_colour() {
  local l x y
  l=$(line_of "$1")
  x=$(echo "$l" | awk -F'\t' '{ print int($2 + $4 / 2) }'); y=$(echo "$l" | awk -F'\t' '{ print int($3 + $5 / 2) }')
  ffmpeg -v error -f x11grab -video_size 1x1 -i "$DISPLAY+$x,$y" -frames:v 1 -pix_fmt rgb24 -f rawvideo - 2>/dev/null |
    od -An -tx1 | tr -d ' \n'
}
# Whether an RRGGBB colour lies within 24 (summed over the channels) of another.
near_colour() {
  [ ${#1} -eq 6 ] || return 1
  local i d sum=0
  for i in 0 2 4; do
    d=$((16#${1:$i:2} - 16#${2:$i:2}))
    sum=$((sum + ${d#-}))
  done
  [ $sum -lt 24 ]
}

# --- the data folder and the songs ---
mkdir -p "$DATA" "$WORK/songs"
check_defaults --set TriggerMethod=1 --set DefaultTriggerMode=1 --set TriggerSkipsEmpty=0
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

start_display

start_program 1
wait_for 30 shown "frmMain/ctlLine_0/btn_0" || fail "deck 1 has not re-opened a.mp3"
wait_for 30 shown "frmMain/ctlLine_1/btn_0" || fail "deck 2 has not re-opened b.mp3"
settle

# --- the templates dialog from the settings menu ---
click "frmMain/ctlLine_0/btn_24"
if menu_click "mnuRC/mnuDisplay"; then
  wait_window "File Display Options" || fail "no \"File Display Options\" dialog"
  click "frmFileDisplay/txtID3Format_3"
  wait_for 10 focused "frmFileDisplay/txtID3Format_3" || fail "txtID3Format_3 takes no focus"
  xdotool key ctrl+a
  xdotool type --delay 30 "%T !"
  wait_typed "frmFileDisplay/txtID3Format_3" "%T !" || fail "txtID3Format_3 reads \"$(value_of frmFileDisplay/txtID3Format_3)\""
  click "frmFileDisplay/cmdOK"
  wait_for 10 bash -c "! grep -q '^frmFileDisplay' '$MAP'" || fail "the dialog stays after OK"
fi
settle

# --- the outside app's settings from the trigger menu ---
click "frmMain/ctlLine_0/btn_22"
if menu_click "mnuTrigger/mnuTrigMode_7"; then
  wait_window "External App Trigger Settings" || fail "no \"External App Trigger Settings\" dialog"
  [ "$(value_of frmTriggerSettings/chkExternal)" = "0" ] || fail "chkExternal is ticked at the start"
  click "frmTriggerSettings/chkExternal"
  wait_for 10 value_is "frmTriggerSettings/lblWindowCaption" "[App Window Not Found]" ||
    fail "lblWindowCaption reads \"$(value_of frmTriggerSettings/lblWindowCaption)\""
  wait_for 10 shown "frmTriggerSettings/cmdLaunch" || fail "cmdLaunch is not offered"
  click "frmTriggerSettings/Command1"
  wait_for 10 bash -c "! grep -q '^frmTriggerSettings' '$MAP'" || fail "the settings stay after Close"
fi
settle

# --- deck 1 plays; its quiet tail starts deck 2 ---
xdotool key 1
settle 1
xdotool key ctrl+1
wait_for 10 shown "frmMain/ctlLine_0/pTracker" || fail "deck 1 does not play"
wait_for 30 shown "frmMain/ctlLine_1/pTracker" || fail "deck 2 does not start"
wait_for 30 shown "frmMain/ctlLine_0/lblFinished" || fail "ctlLine_0/lblFinished does not show"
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

# --- a cover added in deck 2's ID3 editor, shown when the editor opens again and after a restart ---
COVER=$WORK/cover.png
ffmpeg -v error -f lavfi -i "color=c=0x3366cc:s=60x40" -frames:v 1 "$COVER" || { say "ffmpeg cannot make the cover"; exit 1; }
# The menu's mnuID3 is enabled once the deck has its song's tags: until then the menu is closed
# and opened again, a second apart (5 fresh maps).
open_id3() {  # deck 2's "View/Edit ID3 Tag..." from its menu, once the deck has its song ready
  local try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    click "frmMain/ctlLine_1/btn_24"
    wait_for 10 shown "mnuRC/mnuID3" || { fail "no mnuID3 in deck 2's menu"; return 1; }
    settle 1
    enabled "mnuRC/mnuID3" && break
    xdotool key Escape
    wait_for 10 hidden "mnuRC/mnuID3"
    settle 5
  done
  menu_click "mnuRC/mnuID3" || return 1
  wait_for 20 shown "frmID3/cmdAddArt" || { fail "no ID3 editor after mnuID3 ($(line_of mnuRC/mnuID3))"; return 1; }
  settle
}
close_id3() {
  click "frmID3/cmdClose"
  wait_for 20 bash -c "! grep -q '^frmID3' '$MAP'" || fail "the ID3 editor stays after Close"
  settle 1
}
shows_cover() {  # shows_cover WHEN: Remove Art enabled, no "No Album Art", the cover's blue
  local c
  if enabled "frmID3/cmdDeleteArt"; then ok "$1: Remove Art is enabled"; else fail "$1: cmdDeleteArt: $(line_of frmID3/cmdDeleteArt)"; fi
  if shown "frmID3/lNoArt"; then fail "$1: \"No Album Art\" shows"; else ok "$1: no \"No Album Art\""; fi
  c=$(middle_colour "frmID3/pAlbumArt")
  if near_colour "$c" 3366cc; then ok "$1: the picture box shows the cover ($c)"; else fail "$1: the picture box's middle is $c, not 3366cc"; fi
}

start_program 2
wait_for 30 shown "frmMain/ctlLine_1/btn_0" || fail "deck 2 has not re-opened b.mp3"
settle
if open_id3; then
  if shown "frmID3/lNoArt" && disabled "frmID3/cmdDeleteArt"; then ok "b.mp3 starts without a cover"
  else fail "before the cover: lNoArt $(line_of frmID3/lNoArt), cmdDeleteArt $(line_of frmID3/cmdDeleteArt)"; fi
  click "frmID3/cmdAddArt"
  answer "Quintaro Studio: Album Artwork Note"
  file_dialog "Choose Cover Art" "$COVER"
  wait_for 20 enabled "frmID3/cmdSave" || fail "cmdSave is not enabled after the cover"
  click "frmID3/cmdSave"
  wait_for 20 bash -c "! grep -q '^frmID3' '$MAP'" || fail "the ID3 editor stays after Save Tag"
  wait_for 10 grep -q APIC "$B" && ok "b.mp3 holds a picture frame" || fail "b.mp3 holds no APIC frame"
  settle
  if open_id3; then
    shows_cover "opened again"
    close_id3
  fi
fi
close_program

start_program 3
wait_for 30 shown "frmMain/ctlLine_1/btn_0" || fail "after the restart deck 2 has not re-opened b.mp3"
settle
if open_id3; then
  shows_cover "after the restart"
  close_id3
fi
close_program

finish
