#!/bin/bash
# Opens the main window's four list tabs, every page of the program options, the database
# options and the layout editor (plain and each edit tab) of the real program under Xvfb with
# real X input (xdotool), and checks that the map of what it shows marks no caption that does not
# fit (flag t). With SHOTS=DIR it also leaves a picture of each view there.
#   tools/check-captions.sh [BUILD_DIR]        (needs Xvfb, xdotool, ffmpeg, lame)
set -u
CHECK=captions
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav

# The map's lines under a window that carry the flag t.
cut_captions() { awk -F'\t' -v w="$1" 'index($1, w) == 1 && $6 ~ /t/ { print $1 " \"" $7 "\"" }' "$MAP"; }
# check_view NAME WINDOW: no cut caption in the window's lines (waits for the map to show it).
check_view() {
  local cuts
  wait_for 20 shown "$2" || { fail "$1: $2 is not shown"; return; }
  # Maps written after the view was laid out.
  settle
  cuts=$(cut_captions "$2")
  if [ -z "$cuts" ]; then ok "$1: no caption cut"; else fail "$1: captions that do not fit: $cuts"; fi
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    local l x y w h
    l=$(line_of "$2")
    x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3); w=$(echo "$l" | cut -f4); h=$(echo "$l" | cut -f5)
    ffmpeg -v error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 "$SHOTS/${1// /_}.png"
  fi
}

gone() { ! grep -qP "^\Q$1\E\t" "$MAP"; }
close_with() {  # close_with WINDOW BUTTON
  click "$1/$2"
  wait_for 20 gone "$1" || fail "$1 stays open after $2"
}

# --- a data folder with songs in the playlist and the queue, and a saved singer ---
mkdir -p "$DATA" "$WORK/songs"
check_defaults --set PlaylistPlayerShown=1
for n in "Abba - Dancing Queen" "Queen - Bohemian Rhapsody" "The Beatles - Let It Be"; do
  ffmpeg -v error -y -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg failed"; exit 1; }
  lame --quiet -b 128 "$WORK/tone.wav" "$WORK/songs/$n.mp3"
  z queue add 2 "$WORK/songs/$n.mp3"
  z queue add 0 "$WORK/songs/$n.mp3" --singer "Ann"
done
z singers add "Ann"
z singers add-song "Ann" "$WORK/songs/Abba - Dancing Queen.mp3"

start_display
start_program_showing 1 frmMain/ctlSearch1/cmdOptions

# --- the main window and its list tabs ---
check_view "main window" frmMain
for t in 1 2 3; do
  click "ctlTabStrip1/lTab_$t"
  wait_for 10 shown "pTabs_$t" || fail "lTab_$t shows no pTabs_$t"
  check_view "list tab $t" frmMain
done
click "ctlTabStrip1/lTab_0"
wait_for 10 shown "pTabs_0" || fail "lTab_0 shows no pTabs_0"
settle

# --- the program options, page by page ---
click "ctlMain1/iOpts"
menu_click "mnuOptions/mnuProgOpts" || fail "no Program Options entry"
if wait_for 20 shown frmOptions; then
  for p in 0 1 2 3 4 5; do
    click "frmOptions/lblSelection_$p"
    wait_for 10 shown "frmOptions/fSelection_$p" || fail "lblSelection_$p shows no page"
    check_view "options page $p" frmOptions
  done
  close_with frmOptions cmdOk
else
  fail "no options dialog"
fi

# --- the database options ---
click "frmMain/ctlSearch1/cmdOptions"
if wait_for 20 shown frmSearchOptions; then
  check_view "database options" frmSearchOptions
  close_with frmSearchOptions cmdOK
else
  fail "no database options"
fi

# --- the layout editor, plain and on each edit tab ---
click "ctlKaraoke1/cmdSettings"
if wait_for 20 shown frmScreenArangement; then
  check_view "layout editor" frmScreenArangement
  click "frmScreenArangement/chkEdit"
  for t in 0 1 2; do
    wait_for 10 shown "frmScreenArangement/opTab_$t" || fail "chkEdit shows no opTab_$t"
    click "frmScreenArangement/opTab_$t"
    check_view "layout editor tab $t" frmScreenArangement
  done
else
  fail "no layout editor"
fi

close_program
finish
