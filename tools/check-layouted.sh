#!/bin/bash
# Drives the karaoke screen's layout editor of the real program under Xvfb with real X input
# (xdotool) on one X screen split into three RandR monitors, and checks what it stores: the
# presets panel and the edit panel, a header copied between modes and applied, a background, the
# darkening and real time, a change closed at once, "Save Current" with a valid and a too long
# name, and the advanced options' monitor label and monitor choice.
#   tools/check-layouted.sh [BUILD_DIR]        (needs Xvfb, xrandr, xdotool, python3)
set -u
CHECK=layouted
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdpyinfo xrandr xdotool python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
start_program() { start_program_showing "$1" frmMain; }  # start_program N
rect_of() { line_of "$1" | cut -f2-5 | tr '\t' ' '; }
INI=$DATA/Settings/settings.ini
CUR=$DATA/Layouts/kscreen_current.dat
ini_has() { grep -qP "^\Q$1\E\s*$" "$INI" 2>/dev/null; }
expect_ini() {
  wait_for 10 ini_has "$1" && ok "settings.ini: $1" || fail "settings.ini lacks \"$1\" ($(grep "^${1%%=*}=" "$INI"))"
}
# The UTF-16 text at a byte offset of the current layout (up to 80 units, cut at the NUL).
text_at() {
  python3 - "$CUR" "$1" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()[int(sys.argv[2]):int(sys.argv[2]) + 160]
print(b.decode("utf-16-le").split("\0")[0])
PY
}
text_is() { [ "$(text_at "$1")" = "$2" ]; }
int_at() { od -An -t d4 -j "$1" -N 4 "$CUR" 2>/dev/null | tr -d ' '; }
int_is() { [ "$(int_at "$1")" = "$2" ]; }
E=frmScreenArangement
K=ctlKaraoke1
# A combo box's list is open (a window of its own).
popup_open() { grep -q '^QComboBoxPrivateContainer' "$MAP"; }
popup_closed() { ! popup_open; }

mkdir -p "$DATA/Backgrounds"
# The exit question stays: the check answers it at the end.
"$BIN/zelcli" --data "$DATA" options defaults --save --monitor-width 1920 --set ConfirmExit=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
python3 - "$DATA/Backgrounds/stage.png" <<'PY'
import struct, sys, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
raw = b"".join(b"\0" + b"\x80\x20\x20" * 16 for _ in range(16))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
                               + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY

start_display -screen 0 3200x1080x24 -nocursor
xrandr --setmonitor MonA 1920/508x1080/286+0+0 screen &&
  xrandr --setmonitor MonB 1280/339x540/143+1920+0 none &&
  xrandr --setmonitor MonC 1280/339x540/143+1920+540 none || { say "xrandr --setmonitor failed"; exit 1; }

start_program 1
click "$K/cmdSettings"
if wait_window "Configure Video Screen"; then ok "\"Configure Video Screen\" is open"
else fail "no \"Configure Video Screen\""; close_program; finish; fi
wait_for 10 bash -c "grep -qP '/lstLayouts\t([^\t]*\t){5}rows=1$' '$MAP'" && ok "lstLayouts holds one row" ||
  fail "lstLayouts: $(line_of "lstLayouts")"
# --- the darkening slider stands out from its panel: a light cap on a dark track ---
read -r DX DY DW DH <<<"$(rect_of pDimBG)"
read -r CX CY CW CH <<<"$(rect_of iDimCap)"
if [ -n "${DH:-}" ] && [ -n "${CH:-}" ]; then
  # The track's rows above or below the cap, whichever are more.
  ABOVE=$((CY - DY)) BELOW=$((DY + DH - CY - CH))
  if [ $ABOVE -gt $BELOW ]; then TY=$DY TH=$ABOVE; else TY=$((CY + CH)) TH=$BELOW; fi
  expect_slider "the darkening slider" "$CX $CY $CW $CH" "$DX $TY $DW $TH" "$((DX - 6)) $DY 4 $DH"
else
  fail "no pDimBG or iDimCap in the map"
fi
shown "opTab_0" && fail "opTab_0 is shown before editing" || ok "no opTab_0 before editing"
click "chkEdit"
wait_for 10 shown "opTab_0" && shown "txtHF_0" && ok "chkEdit shows opTab_0 and txtHF_0" ||
  fail "after chkEdit: opTab_0 \"$(line_of "opTab_0")\" txtHF_0 \"$(line_of "txtHF_0")\""

# --- a Standby header copied onto CDG/ZIP and applied ---
click "opTab_0"
settle
click "txtHF_0"
wait_for 10 focused "txtHF_0" || fail "txtHF_0 takes no focus"
xdotool key ctrl+a
xdotool type --delay 30 "Friday Night"
click "opTab_1"
wait_for 10 shown "lblLyrics" && ok "opTab_1 shows lblLyrics" || fail "no lblLyrics on CDG/ZIP"
click "lCopyFrom_0"
settle
click "cmdApply"
if wait_for 10 text_is 136 "Friday Night" && text_is 296 "Friday Night"; then
  ok "\"Friday Night\" at bytes 136 and 296"
else
  fail "bytes 136 and 296 hold \"$(text_at 136)\" and \"$(text_at 296)\""
fi

# --- a background, the darkening and real time ---
click "cmbBG"
wait_for 10 popup_open || fail "cmbBG opens no list"
settle 1
for _ in 1 2; do xdotool key Down; done  # from "No Background" past the heading to stage.png
xdotool key Return
wait_for 10 popup_closed || fail "cmbBG's list stays open"
settle
read -r DX DY <<<"$(centre "pDimBG")"
xdotool mousemove "$DX" "$DY" click --repeat 2 --delay 80 1
click "chkRealtime"
if wait_for 10 bash -c "python3 -c \"import sys;b=open('$CUR','rb').read()[1096:1256].decode('utf-16-le');sys.exit(b!='stage.png'+' '*71)\""; then
  ok "\"stage.png\" padded at 1096"
else fail "1096 holds \"$(text_at 1096)\""; fi
wait_for 10 int_is 1500 50 && ok "50 at 1500" || fail "1500 holds $(int_at 1500)"
expect_ini "KScreen RT=1"

# --- a change closed at once: applied, nothing asked ---
click "txtHF_1"
wait_for 10 focused "txtHF_1" || fail "txtHF_1 takes no focus"
xdotool key End
xdotool type "X"
settle
xdotool key alt+c
wait_for 10 bash -c "! grep -qP '^$E\t' '$MAP'" && ok "Alt+C closes the editor" || fail "the editor stays: $(line_of $E)"
wait_for 10 bash -c "[ \"\$(python3 -c \"print(open('$CUR','rb').read()[776:936].decode('utf-16-le').split(chr(0))[0])\")\" != '' ] && python3 -c \"import sys;t=open('$CUR','rb').read()[776:936].decode('utf-16-le').split(chr(0))[0];sys.exit(not t.endswith('X'))\"" &&
  ok "the CDG/ZIP footer ends in X" || fail "the CDG/ZIP footer is \"$(text_at 776)\""

# --- Save Current ---
click "$K/cmdSettings"
wait_window "Configure Video Screen" || fail "the editor did not open again"
click "cmdSaveLayout"
if wait_keyboard "Save Screen Layout"; then
  xdotool key ctrl+a
  xdotool type --delay 20 "Party Night"
  xdotool key Return
  wait_for 10 no_window_titled "Save Screen Layout" || fail "\"Save Screen Layout\" stays after Return"
  if wait_for 10 test -f "$DATA/Layouts/Party Night.dat" && cmp -s "$DATA/Layouts/Party Night.dat" "$CUR"; then
    ok "\"Layouts/Party Night.dat\" equals the current file"
  else fail "no \"Layouts/Party Night.dat\" equal to the current file"; fi
else fail "no \"Save Screen Layout\" prompt"; fi
click "cmdSaveLayout"
if wait_keyboard "Save Screen Layout"; then
  xdotool key ctrl+a
  xdotool type --delay 10 "abcdefghijklmnopqrstuvwxyz012345678"
  xdotool key Return
  answer "Quintaro Studio: Invalid Layout Name" && ok "35 characters: \"Invalid Layout Name\""
  if wait_keyboard "Save Screen Layout"; then
    xdotool key Escape
    wait_for 10 no_window_titled "Save Screen Layout" || fail "\"Save Screen Layout\" stays after Escape"
  else fail "\"Save Screen Layout\" does not come back after the error"; fi
  ls "$DATA/Layouts" | grep -q "^abcdef" && fail "a file for the long name" || ok "no file for the long name"
fi

# --- the advanced options ---
click "cmdAdvancedVideo"
if wait_window "Advanced Video Options"; then
  enabled "frmAdvancedVideo/cmbFSMon" && ok "cmbFSMon is enabled" || fail "cmbFSMon: $(line_of frmAdvancedVideo/cmbFSMon)"
  click "frmAdvancedVideo/cmbFSMon"
  wait_for 10 popup_open || fail "cmbFSMon opens no list"
  settle 1
  xdotool key End Return
  if wait_for 10 bash -c "grep -qP '^frmMonitorID\t1920\t540\t508\t283\t' '$MAP'"; then ok "frmMonitorID at 1920, 540, 508 x 283"
  else fail "frmMonitorID: $(line_of frmMonitorID)"; fi
  SHOWN_AT=$EPOCHREALTIME
  line_of "frmMonitorID/lNumber" | grep -q "(1280x540)" && ok "lNumber: $(value_of frmMonitorID/lNumber)" ||
    fail "lNumber: $(line_of frmMonitorID/lNumber)"
  # It shows for 5 s (the map sees it go up to a fifth of a second late, more under load).
  if wait_for 15 hidden frmMonitorID; then
    GONE=$(awk -v a="$SHOWN_AT" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
    awk -v t="$GONE" 'BEGIN { exit !(t >= 4.0 && t <= 7.5) }' && ok "frmMonitorID gone after $GONE s" ||
      fail "frmMonitorID gone after $GONE s, not 5"
  else fail "frmMonitorID is still shown after 15 s"; fi
  click "frmAdvancedVideo/cmdApplyMon"
  expect_ini "Video FS Monitor X=1920"
  expect_ini "Video FS Monitor Y=540"
else fail "no \"Advanced Video Options\""; fi
# The program closes with the editor and the advanced options open: the exit question takes the
# keys although the advanced options had the focus.
close_program --asks
finish
