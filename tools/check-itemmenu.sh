#!/bin/bash
# Drives the list panel's item commands in the real program under Xvfb with real X input
# (xdotool): a search hit added to the queue with F4, two hits added to the request list from
# the side button's menu, the item menu on a queue row with its key submenu, the entry opened on
# deck 2 (Remove on Use takes it from the queue), "Start Now" on a queued song moved away (the
# error names the file) and put back (it starts), and the request list emptied with Ctrl+A,
# Delete and the question's Return; then checks that the stores hold nothing. A second run takes
# a guest's message and a guest's request: the menu of a right click is the right-clicked row's,
# opens once, and opens the request's folder (xdg-open, a stand-in, records what it is given)
# while the message alone opens none; each UID label shows on its own tab only.
#   tools/check-itemmenu.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3, dbus-daemon)
set -u
CHECK=itemmenu
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3 dbus-daemon; do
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

# --- "Start Now" on a queued song moved away names the file; back in place, it opens ---
PARK="$LIB/Abba - Parklife.mp3"
click "ctlTabStrip1/iClicker_0"
wait_for 10 shown pTabs_0 || fail "no pTabs_0 after iClicker_0"
click "$P/txtSearch"
wait_for 10 focused "$P/txtSearch" || fail "txtSearch takes no focus"
xdotool key ctrl+a
xdotool type --delay 60 "parklife"
if wait_for 20 rows_are lstSearch 1; then
  wait_for 10 row_shown lstSearch 0
  click_row lstSearch 0
  wait_for 10 row_selected lstSearch 0 || fail "lstSearch#0 is not selected after its click"
  xdotool key F4
  wait_for 20 rows_are lstQueue 1 || fail "F4 leaves lstQueue with $(rows_of lstQueue) rows"
  no_editor
  settle
else fail "\"parklife\" leaves $(rows_of lstSearch) rows"; fi
mv "$PARK" "$WORK/moved.mp3"
wait_for 10 row_shown lstQueue 0
click_row lstQueue 0
wait_for 10 row_selected lstQueue 0 || fail "lstQueue#0 is not selected after its click"
if wait_for 10 value_is cmdAddQueue "Start Now on #1"; then click cmdAddQueue; else fail "cmdAddQueue: $(line_of cmdAddQueue)"; fi
if wait_keyboard "Quintaro Studio: Zel Error"; then
  if wait_for 10 value_is "widgets::DarkTaskDialog/lblText" "Unable to Open File\n\n$PARK"; then
    ok "Start Now on the moved song: \"Unable to Open File\" naming $PARK"
  else fail "the box reads \"$(value_of "widgets::DarkTaskDialog/lblText")\""; fi
  answer "Quintaro Studio: Zel Error"
else fail "no \"Quintaro Studio: Zel Error\" after Start Now on a moved song"; fi
settle
rows_are lstQueue 1 && ok "the entry stays in the queue" || fail "lstQueue has $(rows_of lstQueue) rows after the failed start"
mv "$WORK/moved.mp3" "$PARK"
click_row lstQueue 0
wait_for 10 row_selected lstQueue 0 || fail "lstQueue#0 is not selected after its click"
click cmdAddQueue
if wait_for 30 shown "ctlLine_0/btn_0" && wait_for 20 rows_are lstQueue 0; then ok "back in place it starts on deck 1 and leaves the queue"
else fail "the song back in place: deck 1 $(line_of ctlLine_0/btn_0), lstQueue $(rows_of lstQueue) rows"; fi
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

# --- second run: a guest's message alone and a saved singer's request with a message ---
OPENED=$WORK/opened.txt
stub_xdg_open
# A session bus of our own with no file manager on it: the folder goes to xdg-open.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r BUS_PID; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
z singers add Ann
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# As the request service hands them over: id, time, guest, -, -, terms, -, file, singer, key, message.
printf '1\t0\tu1\t\t\t\t\t\t%s\t0\t%s\n2\t0\tu2\t\t\t%s\t\t%s\t%s\t0\t%s\n' \
  "$(hex Bob)" "$(hex "Hello DJ")" "$(hex hello)" "$(hex "$LIB/Queen - Hello.mp3")" "$(hex Ann)" "$(hex "Play it loud")" |
  "$BIN/zelcli" --data "$DATA" request-line >"$WORK/request-line.log" 2>&1 || fail "zelcli request-line: $(cat "$WORK/request-line.log")"
z settings set Settings "Search Tab" 3
start_program_showing 2 lstRequests
wait_for 20 rows_are lstRequests 2 || fail "lstRequests has $(rows_of lstRequests) rows, not 2"
wait_for 10 row_shown lstRequests 1
uid_label() { value_of "$(line_of lblUID1 | cut -f1)"; }
click_row lstRequests 0
if wait_for 10 bash -c "grep -qP '/lblUID1\t.*\tUID: u1\$' '$MAP'"; then ok "a click on the message shows \"UID: u1\""
else fail "lblUID1: $(line_of lblUID1)"; fi
settle
click_row lstRequests 0 3
if wait_for 10 shown nmOpenFolder; then
  if disabled nmOpenFolder; then ok "the message alone: nmOpenFolder is disabled"; else fail "the message alone: $(line_of nmOpenFolder)"; fi
  if disabled nmSingerProps; then ok "Bob's message: nmSingerProps is disabled"; else fail "Bob's message: $(line_of nmSingerProps)"; fi
  settle 1
  xdotool key Escape
  wait_for 10 hidden nmOpenFolder || fail "Escape leaves the item menu open"
else
  fail "the right click on the message opens no nmListRC"
fi
settle
# The saved singer's row right-clicked without a left click first.
click_row lstRequests 1 3
if wait_for 10 shown nmOpenFolder; then
  if enabled nmSingerProps; then ok "Ann's request: nmSingerProps is enabled"; else fail "Ann's request: $(line_of nmSingerProps)"; fi
  if [ "$(uid_label)" = "UID: u2" ]; then ok "the right click shows \"UID: u2\""; else fail "lblUID1: $(line_of lblUID1)"; fi
  menu_click nmOpenFolder
  if wait_for 20 test -s "$OPENED"; then
    if grep -qxF "file://$LIB" "$OPENED"; then ok "xdg-open opens file://$LIB"; else fail "xdg-open was given \"$(cat "$OPENED")\""; fi
  else
    fail "xdg-open was not run"
  fi
  # A second menu would come at once: the program has come round five times without one.
  settle 5
  if shown nmOpenFolder; then fail "the menu opens again after its command"; xdotool key Escape; else ok "the menu opened once"; fi
else
  fail "the right click on Ann's request opens no nmListRC"
fi
# The request tab's UID label stays on its tab.
click "ctlTabStrip1/iClicker_1"
wait_for 10 shown pTabs_1 || fail "no pTabs_1 after iClicker_1"
settle
if shown lblUID1 || shown lblUID2; then fail "on the queue tab: $(line_of lblUID1) $(line_of lblUID2)"; else ok "no UID label on the empty queue's tab"; fi
click "ctlTabStrip1/iClicker_0"
wait_for 10 shown pTabs_0 || fail "no pTabs_0 after iClicker_0"
settle
if shown lblUID1 || shown lblUID2; then fail "on the search tab: $(line_of lblUID1) $(line_of lblUID2)"; else ok "no UID label on the search tab"; fi
close_program

finish
