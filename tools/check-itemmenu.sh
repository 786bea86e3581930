#!/bin/bash
# Drives the list panel's item commands in the real program under Xvfb with real X input
# (xdotool): a search hit added to the queue with F4, two hits added to the request list from
# the side button's menu, the item menu on a queue row with its key submenu, the entry opened on
# deck 2 (Remove on Use takes it from the queue), and the request list emptied with Ctrl+A,
# Delete and the question's Return; then checks that the stores hold nothing.
#   tools/check-itemmenu.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=itemmenu
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
LIB=$WORK/lib
OUT=$WORK/OUT.wav
P=frmMain/ctlSearch1

# An editor the add to the queue opened on the new row goes with Escape.
no_editor() {
  if wait_for 10 focused txtEditSinger; then
    xdotool key Escape
    wait_for 10 hidden txtEditSinger || fail "txtEditSinger stays after Escape"
  else say "note: no txtEditSinger after the add"; fi
}

# --- the data folder, the songs and the index ---
mkdir -p "$DATA" "$LIB"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
z settings set Settings "Search Tab" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in "Queen - Africa" "Queen - Hello" "Abba - Parklife"; do lame --quiet -b 64 "$WORK/tone.wav" "$LIB/$s.mp3"; done
for s in "Queen - Africa" "Queen - Hello"; do head -c 7200 /dev/zero >"$LIB/$s.cdg"; done
cd "$WORK" || exit 1
z index lib
cd - >/dev/null || exit 1

start_display
start_program_showing 1 txtSearch

# --- a search hit to the end of the queue with F4 ---
type_into "$P/txtSearch" "queen"
if wait_for 10 rows_are lstSearch 2; then ok "\"queen\" finds 2 hits"; else fail "lstSearch has $(rows_of lstSearch) rows, not 2"; fi
wait_for 10 row_shown lstSearch 1
click_row lstSearch 0
wait_for 10 row_selected lstSearch 0 || fail "lstSearch#0 is not selected after its click"
xdotool key F4
if wait_for 10 shown pTabs_1; then ok "F4 shows the queue tab"; else fail "no pTabs_1 after F4"; fi
if wait_for 10 rows_are lstQueue 1; then ok "lstQueue has 1 row"; else fail "lstQueue has $(rows_of lstQueue) rows, not 1"; fi
no_editor

# --- both hits to the bottom of the request list from the side button ---
click "ctlTabStrip1/iClicker_0"
wait_for 10 shown pTabs_0 || fail "no pTabs_0 after iClicker_0"
wait_for 10 row_shown lstSearch 1
click_row lstSearch 0
wait_for 10 row_selected lstSearch 0 || fail "lstSearch#0 is not selected after its click"
xdotool keydown shift
click_row lstSearch 1
xdotool keyup shift
wait_for 10 row_selected lstSearch 1 && row_selected lstSearch 0 ||
  fail "shift and a click leave lstSearch#0 and #1: $(row_line lstSearch 0 | cut -f6), $(row_line lstSearch 1 | cut -f6)"
click cmdAddToRequests
if menu_click nmAddToRequest_1; then
  if wait_for 10 shown pTabs_3; then ok "\"Bottom of List\" shows the request tab"; else fail "no pTabs_3 after nmAddToRequest_1"; fi
  if wait_for 10 rows_are lstRequests 2; then ok "lstRequests has 2 rows"; else fail "lstRequests has $(rows_of lstRequests) rows, not 2"; fi
fi

# --- the item menu on the queue's row and its key submenu ---
click "ctlTabStrip1/iClicker_1"
wait_for 10 shown pTabs_1 || fail "no pTabs_1 after iClicker_1"
wait_for 10 row_shown lstQueue 0
click_row lstQueue 0
wait_for 10 row_selected lstQueue 0 || fail "lstQueue#0 is not selected after its click"
click_row lstQueue 0 3
if wait_for 5 shown nmQueEditTitle; then
  if enabled nmQueEditTitle; then ok "nmQueEditTitle is enabled"; else fail "nmQueEditTitle: $(line_of nmQueEditTitle)"; fi
  if disabled nmAddQueue; then ok "nmAddQueue is disabled"; else fail "nmAddQueue: $(line_of nmAddQueue)"; fi
  if menu_click nmSetKeyAdjust && menu_click nmSetKey_2; then ok "nmSetKey_2 chosen"; fi
  wait_for 10 hidden nmQueEditTitle || fail "the item menu stays open"
else
  fail "the right click opens no nmListRC"
fi
settle

# --- the entry opened on deck 2; Remove on Use takes it from the queue ---
click_row lstQueue 0
wait_for 10 row_selected lstQueue 0 || fail "lstQueue#0 is not selected after its click"
click cmdOpenInPlayer
if menu_click nmOpenIn_1; then
  if wait_for 15 shown "ctlLine_1/btn_0"; then ok "deck 2 has the entry"; else fail "deck 2: $(line_of ctlLine_1/btn_0)"; fi
  if wait_for 5 value_is "ctlLine_1/lKey" "Key: +3"; then ok "ctlLine_1/lKey reads \"Key: +3\""
  else fail "ctlLine_1/lKey: $(line_of ctlLine_1/lKey)"; fi
  if wait_for 10 rows_are lstQueue 0; then ok "lstQueue has 0 rows"; else fail "lstQueue has $(rows_of lstQueue) rows"; fi
fi
settle

# --- the request list emptied with Ctrl+A and Delete ---
click "ctlTabStrip1/iClicker_3"
wait_for 10 shown pTabs_3 || fail "no pTabs_3 after iClicker_3"
wait_for 10 row_shown lstRequests 1
click_row lstRequests 0
wait_for 10 row_selected lstRequests 0 || fail "lstRequests#0 is not selected after its click"
xdotool key ctrl+a
wait_for 10 row_selected lstRequests 1 || fail "Ctrl+A leaves lstRequests#1 unselected"
xdotool key Delete
if answer "Quintaro Studio: Multiple Request Delete"; then
  ok "Delete asks \"Multiple Request Delete\""
  if wait_for 10 rows_are lstRequests 0; then ok "lstRequests has 0 rows"; else fail "lstRequests has $(rows_of lstRequests) rows"; fi
else fail "no \"Quintaro Studio: Multiple Request Delete\" after Ctrl+A and Delete"; fi
close_program

# --- what the stores hold after the exit ---
Q0=$("$BIN/zelcli" --data "$DATA" queue list 0)
Q1=$("$BIN/zelcli" --data "$DATA" queue list 1)
if [ -z "$Q0" ]; then ok "queue list 0 prints nothing"; else fail "queue list 0: $Q0"; fi
if [ -z "$Q1" ]; then ok "queue list 1 prints nothing"; else fail "queue list 1: $Q1"; fi

finish
