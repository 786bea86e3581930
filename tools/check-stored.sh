#!/bin/bash
# The real program's start on damaged stored data, under Xvfb (1920 x 1200):
# - one options field out of its range, as `zelcli options defaults --save --set
#   SearchPanelShown=1630434966` stores it: mended at the load (and stored so), no notice, and a
#   working window with its lists (not one 1783 x 0);
# - a stored options record of the right size that holds random bytes: the "Options Reset to
#   Defaults" notice, then a working window, and the defaults stored;
# - stored geometry and list font sizes out of range ("Main Window Width=2147483647",
#   "Main Window Left=-2147483647", "Search List Font Size=100000", "Playlist Font Size=100000"):
#   the window on the screen and no larger than it, the lists at fixed columns and 12 points.
# A working window: shown and taking input, its lists' tab strip drawn on the screen.
#   tools/check-stored.sh [BUILD_DIR]        (needs Xvfb, xdotool, ffmpeg, python3)
set -u
CHECK=stored
FIRST_DISPLAY=820
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
OUT=$WORK/out.wav
INI=$DATA/Settings/settings.ini
OPTIONS=$DATA/Settings/Data/zelpopt.dat
option_at() { od -An -t d4 -j "$1" -N 4 "$OPTIONS" 2>/dev/null | tr -d ' '; }
ini_value() { grep -P "^\Q$1\E=" "$INI" 2>/dev/null | tail -1 | cut -d= -f2- | tr -d ' \r'; }

# How many colours a screen rectangle shows ("X Y W H").
colours() {
  ffmpeg -v error -f x11grab -video_size "${3}x$4" -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - \
    2>/dev/null | python3 -c '
import sys
d = sys.stdin.buffer.read()
print(len({d[i:i + 3] for i in range(0, len(d) - 2, 3)}))'
}

# The start ends with the window taking input; a notice of the load comes before it.
start() {  # start N
  launch_program "$1"
  wait_for 60 shown "frmMain/ctlLine_0/btn_2" || wait_for 30 shown "frmMain" ||
    { fail "run $1: the program did not start"; tail -20 "$WORK/zel$1.log"; exit 1; }
}

working_window() {  # working_window WHAT
  local x y w h tx ty tw th n
  wait_started || { fail "$1: the start did not end ($(line_of frmMain | cut -f2-6))"; return; }
  sleep 1
  read -r x y w h <<<"$(line_of frmMain | cut -f2-5)"
  read -r tx ty tw th <<<"$(line_of "frmMain/ctlSearch1/ctlTabStrip1" | cut -f2-5)"
  if [ -z "${h:-}" ] || [ "$h" -lt 600 ] || [ "$w" -lt 1000 ]; then
    fail "$1: the main window is ${w:-?} x ${h:-?}"
  elif [ -z "${th:-}" ] || [ $((ty + th)) -gt $((y + h)) ]; then
    fail "$1: the window shows no lists (tab strip: $(line_of "frmMain/ctlSearch1/ctlTabStrip1" | cut -f2-5))"
  elif [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt 1920 ] || [ $((y + h)) -gt 1200 ]; then
    fail "$1: the main window ($x, $y, $w x $h) is not on the 1920 x 1200 screen"
  else
    n=$(colours "$tx" "$ty" "$tw" "$th")
    if [ "${n:-0}" -ge 4 ]; then ok "$1: a working window of $w x $h at ($x, $y), its lists' tab strip drawn ($n colours)"
    else fail "$1: the tab strip at ($tx, $ty) shows ${n:-0} colours"; fi
  fi
}

mkdir -p "$DATA"
start_display

# --- 1: one options field out of its range ---
check_defaults --set SearchPanelShown=1630434966
[ "$(option_at 52)" = 1630434966 ] || fail "zelcli did not store SearchPanelShown=1630434966 ($(option_at 52))"
start 1
working_window "SearchPanelShown=1630434966"
window_titled "Quintaro Studio: Options Reset to Defaults" && fail "one field out of range reset the options"
close_program
[ "$(option_at 52)" = 1 ] && ok "SearchPanelShown is stored as 1" || fail "SearchPanelShown is stored as $(option_at 52)"
[ "$(option_at 72)" = 0 ] && ok "the other options are kept (AgcMode 0)" || fail "AgcMode is stored as $(option_at 72)"

# --- 2: a record of the right size with random bytes ---
python3 -c 'import random, sys; random.seed(57); sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(884)))' >"$OPTIONS"
launch_program 2
wait_for 30 test -f "$MAP"
if wait_for 60 window_titled "Quintaro Studio: Options Reset to Defaults"; then
  ok "a random record brings \"Options Reset to Defaults\" ($(grep -P '/lblText\t' "$MAP" | head -1 | cut -f7 | cut -c1-60)...)"
  sleep 0.3
  xdotool key Return
else fail "a random record brings no \"Options Reset to Defaults\""; fi
working_window "a random options record"
close_program
[ "$(stat -c %s "$OPTIONS")" = 884 ] && [ "$(option_at 52)" = 1 ] && [ "$(option_at 8)" = 1 ] && [ "$(option_at 24)" = 20 ] &&
  [ "$(option_at 128)" = -18 ] && ok "the defaults are stored (SearchPanelShown 1, AutoFadeSpeed 1, SilenceThreshold 20, TriggerLevelDb -18)" ||
  fail "stored: $(stat -c %s "$OPTIONS") bytes, SearchPanelShown $(option_at 52), AutoFadeSpeed $(option_at 8), SilenceThreshold $(option_at 24)"

# --- 3: stored geometry and list font sizes out of range ---
check_defaults
z settings set Settings "Main Window Left" -2147483647
z settings set Settings "Main Window Top" 2147483647
z settings set Settings "Main Window Width" 2147483647
z settings set Settings "Main Window Height" 2147483647
z settings set Settings "Main Window" 0
z settings set Settings "Search List Font Size" 100000
z settings set Settings "Playlist Font Size" 100000
start 3
working_window "Main Window Width=2147483647 and the others"
if wait_for 5 shown "frmMain/ctlSearch1/pTabs_0"; then
  [ -z "$(line_of lFontSize)" ] && ok "the lists show no font size of their own (fixed columns)" || fail "lFontSize: $(line_of lFontSize)"
fi
close_program
[ "$(ini_value "Search List Font Size")" = 0 ] && ok "\"Search List Font Size\" is stored as 0 (fixed columns)" ||
  fail "\"Search List Font Size\" is stored as $(ini_value "Search List Font Size")"
W=$(ini_value "Main Window Width")
[ -n "$W" ] && [ "$W" -le $((1920 * 15)) ] && ok "\"Main Window Width\" is stored as $W twips ($((W / 15)) px)" ||
  fail "\"Main Window Width\" is stored as $W"
finish
