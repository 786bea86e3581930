#!/bin/bash
# Drives the master section of the real program under Xvfb with real X input (xdotool), with
# deck 1 reopening a steady 1 kHz song on the crossfader's left side, and checks what it did: the
# gain control dialog and the stored AGC mode, the help page the mixer's HELP and the gain
# control's Help and F1 open (and the box when it cannot be opened), the master fader, mute and
# the crossfader's auto-fade in the recorded output, an equaliser preset saved in eq.ini, and the
# panel's settings kept at the close; then the lists below the lines hidden and shown again by the
# panel, with the window's height back and stored at the close.
#   tools/check-master.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=master
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav
MARKS=$WORK/marks.txt

# Presses on a widget's centre, moves DY pixels down (negative: up) in steps, releases.
drag_down() {
  local x y dy=$2 steps=8 i
  read -r x y <<<"$(centre "$1")"
  xdotool mousemove "$x" "$y" mousedown 1
  sleep 0.1
  for ((i = 1; i <= steps; ++i)); do xdotool mousemove "$x" $((y + dy * i / steps)); sleep 0.05; done
  sleep 0.1
  xdotool mouseup 1
}
# The AGC mode, the integer at offset 72 of the stored options.
agc_mode() { od -An -t d4 -j 72 -N 4 "$DATA/Settings/Data/zelpopt.dat" 2>/dev/null | tr -d ' '; }
agc_is() { [ "$(agc_mode)" = "$1" ]; }
# Notes how far the recording has come, for the sound checks: NAME and the bytes written so far
# (the device writes beside OUT.wav until it closes).
mark() { echo "$1 $(recorded_bytes)" >>"$MARKS"; }

# --- the data folder and the song ---
mkdir -p "$DATA"
"$BIN/zelcli" --data "$DATA" options defaults --save --set AgcMode=0 --set ReopenMode=2 --set ConfirmExit=2 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
SONG="$WORK/songs/Singer - Steady Tone.mp3"
mkdir -p "$WORK/songs"
ffmpeg -v error -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=90" -af "volume=0.5" -ac 2 "$WORK/song.wav" ||
  { say "ffmpeg cannot make the song"; exit 1; }
lame --quiet -b 192 "$WORK/song.wav" "$SONG"
head -c $((90 * 300 * 24)) /dev/zero >"${SONG%.mp3}.cdg"
z settings set Settings "Audio Device Pri" "wavlive:$OUT"
z settings set Settings "Audio Device Sec" none
# Deck 1 reopens the song, on the crossfader's left side.
z settings set Files "Line 1 Lastfile" "$SONG"
z settings set Settings "Line 1 XFState" 1
stub_xdg_open

start_display

launch_program
wait_for 90 shown "frmMain/ctlLine_0/btn_0" || { fail "deck 1 did not reopen the song"; tail -20 "$WORK/zel.log"; exit 1; }
wait_started
shown "ctlMain1/iPlugins" || { fail "the mixer panel is not shown"; exit 1; }
shown "XFader/capFader" || { fail "the crossfader is not shown"; exit 1; }

# --- the gain control dialog ---
click "ctlMain1/iPlugins"
if wait_window "Automatic Gain Control - Advanced"; then
  ok "\"Automatic Gain Control - Advanced\" opens"
  wait_for 10 shown "frmAGC/Frame1/Command1"
  disabled "frmAGC/Frame1/Command1" && ok "Command1 disabled at AGC mode 0" || fail "Command1 is not disabled at AGC mode 0 ($(line_of frmAGC/Frame1/Command1))"
  click "frmAGC/lAGC_1"
  wait_for 10 agc_is 1 && ok "lAGC_1 stores AgcMode 1" || fail "lAGC_1 stored AgcMode $(agc_mode)"
  wait_for 10 enabled "frmAGC/Frame1/Command1" && ok "Command1 enabled" || fail "Command1 is not enabled after lAGC_1"
  click "frmAGC/lAGC_0"
  wait_for 10 agc_is 0 && ok "lAGC_0 stores AgcMode 0" || fail "lAGC_0 stored AgcMode $(agc_mode)"
  xdotool key Escape
  wait_for 10 bash -c "! grep -q '^frmAGC' '$MAP'" && ok "Esc closes it" || fail "Esc did not close the gain control dialog"
else
  fail "no \"Automatic Gain Control - Advanced\" dialog"
fi
settle

# --- Help: the mixer's HELP, the gain control's Help button and F1, each after its question ---
click "ctlMain1/iHelp"
help_opens "the mixer's HELP" 1 support
click "ctlMain1/iPlugins"
if wait_keyboard "Automatic Gain Control - Advanced"; then
  click "frmAGC/Frame1/cmdHelp"
  help_opens "the gain control's Help" 2 support
  wait_keyboard "Automatic Gain Control - Advanced" || say "note: the gain control has no keyboard back"
  xdotool key F1
  help_opens "F1 in the gain control" 3 support
  wait_keyboard "Automatic Gain Control - Advanced" || say "note: the gain control has no keyboard back"
  xdotool key Escape
  wait_for 20 bash -c "! grep -q '^frmAGC' '$MAP'" || fail "Esc did not close the gain control dialog again"
else
  fail "no \"Automatic Gain Control - Advanced\" dialog for its help"
fi
# A page the desktop cannot open is named in a box.
stub_xdg_open 4
click "ctlMain1/iHelp"
if answer "Quintaro Studio: Zel Help"; then
  if wait_keyboard "Quintaro Studio: Cannot Open Page"; then
    grep -qF "xdg-open could not open it (exit 4)" "$MAP" && ok "a failing xdg-open: \"Cannot Open Page\" names the reason" ||
      fail "\"Cannot Open Page\" does not say \"xdg-open could not open it (exit 4)\""
    grep -qF "/assets/help.html#support" "$MAP" || fail "\"Cannot Open Page\" does not name the page"
    answer "Quintaro Studio: Cannot Open Page"
  else
    fail "a failing xdg-open leaves no box"
  fi
fi
stub_xdg_open
settle

# --- the sound: deck 1 playing ---
# Each step sounds a while in the recording; the marks place the steps in it.
: >"$MARKS"
xdotool key 1
settle 1
xdotool key ctrl+1
wait_for 10 shown "frmMain/ctlLine_0/pTracker" || fail "deck 1 does not play"
wait_recorded 2
mark full
drag_down "ctlMain1/Slider_0" 40
mark dragged
wait_recorded 2
# The panel takes the keyboard from a middle click on its background (beside the CUE button).
read -r PX PY <<<"$(corner ctlMain1)"
xdotool mousemove $((PX + 150)) $((PY + 368)) click 2
settle 1
xdotool key space
mark muted
wait_recorded 2
xdotool key space
mark unmuted
wait_recorded 2
click "XFader/btn_1"
mark fading
wait_recorded 4
mark faded
read -r CX CY <<<"$(centre XFader/capFader)"
xdotool mousemove "$CX" "$CY" click --repeat 2 --delay 80 1
mark centred
wait_recorded 2
mark end

# --- an equaliser preset ---
drag_down "ctlMain1/capEQ_4" -18
settle
read -r EX EY <<<"$(corner ctlMain1/iEQBG)"
xdotool mousemove $((EX + 160)) $((EY + 75)) click 3
if wait_for 10 shown "mnuEQ/mnuSavePreset"; then
  menu_click "mnuEQ/mnuSavePreset"
  if wait_keyboard "Save EQ Settings"; then
    xdotool key ctrl+a
    xdotool type --delay 30 "Party"
    xdotool key Return
    wait_for 10 no_window_titled "Save EQ Settings" || fail "\"Save EQ Settings\" stays after Return"
  else
    fail "no \"Save EQ Settings\" prompt"
  fi
else
  fail "a right click on iEQBG shows no mnuEQ/mnuSavePreset"
fi
EQ=$DATA/eq.ini
section_key() {  # section_key FILE SECTION KEY: the value, sections and keys ignoring case
  python3 - "$@" <<'PY'
import sys
path, want, key = sys.argv[1], sys.argv[2].lower(), sys.argv[3].lower()
sec = None
for raw in open(path, encoding="utf-8", errors="replace"):
    l = raw.strip()
    if l.startswith("[") and l.endswith("]"):
        sec = l[1:-1].strip().lower()
    elif sec == want and "=" in l:
        k, v = l.split("=", 1)
        if k.strip().lower() == key:
            print(v.strip())
            break
PY
}
party_saved() { [ "$(section_key "$EQ" Party 4 2>/dev/null)" = 18 ]; }
wait_for 10 party_saved && ok "eq.ini [Party] 4=18" ||
  fail "eq.ini's section Party has key 4 = \"$(section_key "$EQ" Party 4 2>/dev/null)\", not 18"

close_program

# --- what was stored ---
INI=$DATA/Settings/settings.ini
for kv in "Fader 1=259" "Fader 2=259" "Joint=1" "Mute=0"; do
  grep -qP "^\Q$kv\E\s*$" "$INI" && ok "settings.ini: $kv" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done
[ "$(section_key "$EQ" Default 4 2>/dev/null)" = 18 ] && ok "eq.ini [Default] 4=18" ||
  fail "eq.ini's section Default has key 4 = \"$(section_key "$EQ" Default 4 2>/dev/null)\", not 18"

# --- what was played ---
python3 - "$OUT" "$MARKS" <<'PY' || FAILED=1
# The recording in 10 ms windows, placed by the marks taken at each step: the full level, half
# after the fader drag, silent while muted, half again, gone within 3 s of the auto-fade, and
# back at half after the crossfader is centred.
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate, ch, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
data = w.readframes(w.getnframes())
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::ch]
step = rate // 100
env = [math.sqrt(sum(v * v for v in left[i:i + step]) / step) for i in range(0, len(left) - step, step)]
marks = {}
for l in open(sys.argv[2]):
    name, size = l.split()
    marks[name] = max(0, (int(size) - 44) // (ch * width) // step)
ok = True
def check(cond, text):
    global ok
    print("check-master: %s: %s" % ("ok" if cond else "FAIL", text))
    ok &= bool(cond)
def level(a, b):
    v = sorted(env[max(0, a):max(0, b)])
    return v[len(v) // 2] if v else 0
m = marks
full = level(m["full"] - 100, m["full"])
check(full > 200, "deck 1 plays into OUT.wav (%.0f)" % full)
if full <= 200: sys.exit(1)
half = level(m["dragged"] + 60, m["muted"] - 20)
check(0.45 < half / full < 0.55, "Slider_0 40 px down halves the level (%.3f)" % (half / full))
muted = level(m["muted"] + 60, m["unmuted"] - 20)
check(muted < 0.01 * full, "Space mutes (%.4f)" % (muted / full))
back = level(m["unmuted"] + 60, m["fading"] - 20)
check(0.45 < back / full < 0.55, "Space again brings it back (%.3f)" % (back / full))
gone = next((k for k in range(m["fading"], m["faded"]) if env[k] < 0.01 * full and
             max(env[k:m["faded"]] or [0]) < 0.01 * full), None)
check(gone is not None and gone - m["fading"] <= 300,
      "XFader/btn_1 fades deck 1 out within 3 s (%s s)" % (None if gone is None else (gone - m["fading"]) / 100))
again = level(m["centred"] + 60, m["end"])
check(0.45 < again / full < 0.55, "a double click on capFader brings it back (%.3f)" % (again / full))
sys.exit(0 if ok else 1)
PY

# --- second run: the lists hidden and shown again from the mixer panel keep the window's height ---
z settings set Settings "Main Window Height" 15000
z settings set Settings "Main Window" 0
launch_program 2
wait_for 90 shown "frmMain/ctlLine_0/btn_0" || fail "deck 1 did not reopen the song"
wait_started
height_is() { [ "$(line_of frmMain | cut -f5)" = "$1" ]; }
if wait_for 20 height_is 1000; then ok "the window starts 1000 px high"; else fail "frmMain: $(line_of frmMain)"; fi
click "ctlMain1/Image2"
if wait_for 20 height_is 395 && wait_for 10 hidden "frmMain/ctlSearch1"; then ok "the lists hidden: the window is the lines band, 395 px"
else fail "after hiding the lists: $(line_of frmMain)"; fi
settle
click "ctlMain1/Image2"
if wait_for 20 height_is 1000 && wait_for 10 shown "frmMain/ctlSearch1"; then ok "the lists shown again: 1000 px again"
else fail "after showing the lists again: $(line_of frmMain)"; fi
settle
click "ctlMain1/Image2"
wait_for 20 height_is 395 || fail "hidden once more: $(line_of frmMain)"
settle
close_program
H=$("$BIN/zelcli" --data "$DATA" settings get Settings "Main Window Height" 2>/dev/null)
[ "$H" = 15000 ] && ok "closed with the lists hidden, \"Main Window Height\" is 15000" ||
  fail "\"Main Window Height\" is \"$H\", not 15000"

finish
