#!/bin/bash
# Drives the karaoke windows of the real program under Xvfb with real X input (xdotool) on one
# X screen split into RandR monitors, and checks what they show and store: the preview's standby
# screen, the output window put on the second monitor by "CDG Window" and following it when the
# monitors change, "Hide Video Window", the sync slider's wheel steps kept over a restart, the
# standby footer's "Scan the code" only with a QR code drawn, and the separate "Video Preview"
# window's place and its close box.
#   tools/check-karaoke.sh [BUILD_DIR]        (needs Xvfb, xrandr, xdotool, xprop, python3)
set -u
CHECK=karaoke
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
FB=$WORK/fb/Xvfb_screen0
mkdir -p "$WORK/fb"
for tool in Xvfb xrandr xdotool xprop python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done

rect_of() { line_of "$1" | cut -f2-5 | tr '\t' ' '; }
checked() { [[ "$(flags_of "$1")" == *c* ]]; }
unchecked() { shown "$1" && ! checked "$1"; }
rect_is() { [ "$(rect_of "$1")" = "$2" ]; }
# The program's shown X window of that title (--all: the pid and the name both).
x_window() { xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$1\$" 2>/dev/null | head -1; }
# The start has finished once the main window is up, the splash has gone and it takes input.
start_program() { start_program_showing "$1" frmMain; }  # start_program N

# Two counts of the screen inside X Y W H, read from the X server's frame buffer: the share in
# percent of its pixels (every second one) within 3 of RGB(8, 24, 64), the default layout's fill
# colour; and how many pixels of its last 27 of 270 rows (the standby screen's footer band) are
# the white of the default layout's captions (every channel 240 or more).
screen_counts() {
  python3 - "$FB" "$@" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
x0, y0, w, h = map(int, sys.argv[2:6])
f = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, line, ncolours = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
masks = f[14:17]
base = header + 12 * ncolours
shift = [(m & -m).bit_length() - 1 for m in masks]
step = bpp // 8
def rgb(x, y):
    at = base + y * line + x * step
    p = int.from_bytes(data[at:at + step], "little" if order == 0 else "big")
    return [(p & m) >> s for m, s in zip(masks, shift)]
xs, ys = range(max(0, x0), min(width, x0 + w)), range(max(0, y0), min(height, y0 + h))
near = total = 0
for y in ys[::2]:
    for x in xs[::2]:
        r, g, b = rgb(x, y)
        total += 1
        near += abs(r - 8) <= 3 and abs(g - 24) <= 3 and abs(b - 64) <= 3
white = sum(all(c >= 240 for c in rgb(x, y)) for y in ys if y >= y0 + h * 243 // 270 for x in xs)
print(100 * near // total if total else 0, white)
PY
}
fill_share() { screen_counts "$@" | cut -d' ' -f1; }
footer_white() { screen_counts "$@" | cut -d' ' -f2; }
footer_blank() { [ "$(footer_white $(rect_of "$1"))" = 0 ]; }
footer_written() { [ "$(footer_white $(rect_of "$1"))" -gt 20 ]; }
filled() {  # filled WIDGET: at least 30 % of its pixels in the fill colour
  local share
  share=$(fill_share $(rect_of "$1"))
  [ "${share:-0}" -ge 30 ]
}
expect_filled() {
  if wait_for 10 filled "$1"; then ok "$1 shows the fill colour ($(fill_share $(rect_of "$1")) %)"
  else fail "$1 shows $(fill_share $(rect_of "$1")) % of the fill colour, not 30"; fi
}

VST=$DATA/Settings/Data/zelvst.dat
INI=$DATA/Settings/settings.ini
shown_flag() { od -An -t d4 -j 16 -N 4 "$VST" 2>/dev/null | tr -d ' '; }
shown_flag_is() { [ "$(shown_flag)" = "$1" ]; }
expect_stored() {  # expect_stored FLAG
  if wait_for 10 shown_flag_is "$1"; then
    local size; size=$(stat -c %s "$VST")
    [ "$size" = 28 ] && ok "zelvst.dat is 28 bytes with $1 at offset 16" || fail "zelvst.dat is $size bytes"
  else
    fail "zelvst.dat holds \"$(shown_flag)\" at offset 16, not $1"
  fi
}
ini_has() { grep -qP "^\Q$1\E\s*$" "$INI" 2>/dev/null; }
expect_ini() {
  wait_for 10 ini_has "$1" && ok "settings.ini: $1" || fail "settings.ini lacks \"$1\" ($(grep "^${1%%=*}=" "$INI"))"
}
K=ctlKaraoke1

# --- the data folder ---
mkdir -p "$DATA"
"$BIN/zelcli" --data "$DATA" options defaults --save --monitor-width 1920 --set ConfirmExit=2 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
z settings set Settings "Karaoke Sync Reset" 2

# --- one 3200 x 1080 screen, two monitors; -noreset keeps them when xrandr disconnects ---
start_display -screen 0 3200x1080x24 -fbdir "$WORK/fb" -nocursor
xrandr --setmonitor MonA 1920/508x1080/286+0+0 screen &&
  xrandr --setmonitor MonB 1280/339x720/190+1920+0 none || { say "xrandr --setmonitor failed"; exit 1; }
xrandr --listmonitors | sed 's/^/  /'

# --- the first start: no output window, the standby screen in the preview ---
start_program 1
hidden frmCDG && ok "no frmCDG at the start" || fail "frmCDG is shown at the start: $(line_of frmCDG)"
wait_for 20 shown "$K/kPreview" || fail "$K/kPreview is not shown"
expect_filled "$K/kPreview"
# The sync slider stands out from the control: a light cap on a dark track.
read -r TX TY TW TH <<<"$(rect_of "$K/pSliderBG")"
read -r CX CY CW CH <<<"$(rect_of "$K/pSliderCap")"
if [ -n "${TH:-}" ] && [ -n "${CH:-}" ]; then
  # The track left of the cap; the control left of the track.
  expect_slider "the sync slider" "$CX $CY $CW $CH" "$TX $TY $((CX - TX)) $TH" "$((TX - 6)) $TY 4 $TH"
else
  fail "no $K/pSliderBG or $K/pSliderCap in the map"
fi

# --- "CDG Window": the output on the second monitor ---
click "$K/chkShowCDG"
wait_for 10 checked "$K/chkShowCDG" && ok "$K/chkShowCDG is checked" || fail "$K/chkShowCDG: $(line_of $K/chkShowCDG)"
if wait_for 10 rect_is frmCDG "1920 0 1280 720"; then ok "frmCDG covers MonB (1920, 0, 1280 x 720)"
else fail "frmCDG is at \"$(rect_of frmCDG)\", not 1920 0 1280 720"; fi
expect_filled frmCDG
# No request app address, no QR code: the standby footer asks nobody to scan one. A footer would
# be drawn with the window's first frames: the program has come round five times since.
settle 5
footer_blank frmCDG && footer_blank "$K/kPreview" && ok "without a QR code the standby footer is blank" ||
  fail "without a QR code the footer shows $(footer_white $(rect_of frmCDG)) white pixels on frmCDG"
expect_stored 1
# A real double click does not hide it with two monitors.
xdotool mousemove 2500 300 click --repeat 2 --delay 80 1
settle 3
rect_is frmCDG "1920 0 1280 720" && ok "a double click leaves it shown" || fail "after a double click frmCDG is \"$(rect_of frmCDG)\""

# --- the monitors change: it follows within 2 s, the choice unwritten ---
xrandr --setmonitor MonC 1280/339x360/190+1920+720 none && xrandr --delmonitor MonB ||
  fail "xrandr could not change the monitors"
if wait_for 2 rect_is frmCDG "1920 720 1280 360"; then ok "frmCDG moved to MonC (1920, 720, 1280 x 360)"
else fail "frmCDG is at \"$(rect_of frmCDG)\" 2 s after the change"; fi
grep -q "^Video FS Monitor X=" "$INI" && fail "\"Video FS Monitor X\" was written" || ok "\"Video FS Monitor X\" stays unwritten"

# --- the right-click menu hides it ---
read -r CX CY <<<"$(centre frmCDG)"
xdotool mousemove "$CX" "$CY" click 3
if wait_for 10 shown "mnuRC/mnuHideCDG"; then
  menu_click "mnuRC/mnuHideCDG"
  wait_for 10 hidden frmCDG && ok "mnuRC/mnuHideCDG hides frmCDG" || fail "frmCDG stays: $(line_of frmCDG)"
  expect_stored 0
  wait_for 10 unchecked "$K/chkShowCDG" && ok "$K/chkShowCDG follows" || fail "$K/chkShowCDG stays checked"
else
  fail "a right click on frmCDG shows no mnuRC/mnuHideCDG"
fi

# --- three wheel notches up over the slider: +0.30 s, kept over a restart ---
read -r SX SY <<<"$(centre "$K/pSliderBG")"
xdotool mousemove "$SX" "$SY"
settle 1
for _ in 1 2 3; do xdotool click 4; settle 1; done
expect_ini "Karaoke Frame Delay=6"
close_program
# The request app's own address is known from the account: the code comes, and with it the footer.
z settings set Settings "WebApp Main Host" svc.test
z settings set Settings "WebApp Username" alice
start_program 2
expect_ini "HTTP URL=https://alice.svc.test/"
wait_for 20 footer_written "$K/kPreview" && ok "with the account's QR code the standby footer is written" ||
  fail "with the account's QR code the footer shows $(footer_white $(rect_of "$K/kPreview")) white pixels"
wait_for 20 bash -c "grep -qP '/\Q$K\E/Label1\t.*\+0[.,]30s$' '$MAP'" && ok "$K/Label1 shows +0.30s after the restart" ||
  fail "$K/Label1 shows \"$(line_of $K/Label1 | cut -f7)\" after the restart"
expect_ini "Karaoke Frame Delay=6"
close_program

# --- separate windows: "Video Preview" under the search window's right edge ---
z settings set Settings "Separate Windows" 1
# The separate windows take their default places from the main window's place at their load,
# before the main window moves to its stored place: keep the two the same.
z settings set Settings "Main Window Left" 0
z settings set Settings "Main Window Top" 0
start_program 3
V=frmNewKaraoke
if wait_for 20 window_titled "Video Preview"; then
  read -r MX MY _ <<<"$(rect_of frmMain)"
  read -r _ _ SW _ <<<"$(rect_of frmNewSearch)"
  WANT="$((MX + SW)) $((MY + 412)) 402 289"
  rect_is $V "$WANT" && ok "\"Video Preview\" at $WANT" || fail "\"Video Preview\" is at \"$(rect_of $V)\", not $WANT"
  VWIN=$(x_window "Video Preview")
  MWIN=$(x_window "$(line_of frmMain | cut -f7)")
  TRANSIENT=$(xprop -id "$VWIN" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*')
  [ -n "$TRANSIENT" ] && [ $((TRANSIENT)) = "$MWIN" ] && ok "it is transient for the main window" ||
    fail "WM_TRANSIENT_FOR is \"$TRANSIENT\", the main window $(printf 0x%x "${MWIN:-0}")"
  xdotool windowmove "$VWIN" 300 600
  wait_for 10 bash -c "grep -qP '^$V\t300\t600\t' '$MAP'" || fail "\"Video Preview\" did not move: $(rect_of $V)"
  close_window "$VWIN"
  wait_for 10 hidden $V && ok "its close box hides it" || fail "its close box leaves it: $(line_of $V)"
  close_program
  for kv in "Show Karaoke=0" "Karaoke Window Left=4500" "Karaoke Window Top=9000"; do expect_ini "$kv"; done
else
  fail "no \"Video Preview\" window with \"Separate Windows\" = 1"
  close_program
fi

finish
