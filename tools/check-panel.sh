#!/bin/bash
# Drives the list panel of the real program under Xvfb with real X input (xdotool) on a folder
# indexed by zelcli, and checks what it shows: typing into the search box fills the results as
# zelcli's search does and paints them (the first row's pixels), Esc empties them, a click on a
# column header stores the sort and repaints the header's arrow, "Options..." opens the database
# options, whose help balloons' "More on the Web..." open the shipped help page at their topics,
# and Esc closes them, a tab chosen with a click comes back after a restart, and the search type
# read at the start filters the results.
#   tools/check-panel.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg)
set -u
CHECK=panel
. "$(dirname "$0")/checklib.sh" "$@"
SONGS=$WORK/songs
INI=$DATA/Settings/settings.ini

pass() { say "ok: $*"; }
hidden() { [ -z "$(line_of "$1")" ]; }
# The panel's clicks come a moment after the pointer's move.
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
# The rows the map lists for the results list (the list shows them all: it is tall enough).
rows_of() { value_of "$P/lstSearch" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of)" = "$1" ]; }
ini_has() { grep -qxF "$1" "$INI"; }
P=frmMain/ctlSearch1

start_program() {
  launch_program "$1"
  wait_for 60 shown "$P/txtSearch" || { fail "the search box is not shown"; cat "$WORK/zel$1.log"; exit 1; }
  wait_started
  # The index's first run has been followed to its summary (on the search tab).
  [ "${2:-}" = other-tab ] || wait_for 30 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'" || fail "no index summary after the start"
  sleep 1
}
# What the screen shows: the pixels of the rectangle X Y W H that differ from the colour FILL
# (rrggbb), and the colour of one pixel.
inked() {  # inked X Y W H FILL
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${3}x${4}" -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null |
    python3 -c 'import sys; d = sys.stdin.buffer.read(); f = bytes.fromhex(sys.argv[1])
print(sum(d[i:i + 3] != f for i in range(0, len(d), 3)))' "$5"
}
pixel() {  # pixel X Y
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size 1x1 -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null | xxd -p
}
# A row's place: the list's top, its header and the rows above it. The map gives no row places
# yet: these are the results list's header and row heights at its default font (bold 12 points).
HEADER_H=${HEADER_H:-23}
ROW_H=${ROW_H:-22}
# The pixels of row ROW (from 0) of the results list that are not the list's bare fill, which
# the list shows below its last row.
row_inked() {  # row_inked ROW
  local l x y w h fill
  l=$(line_of "$P/lstSearch")
  x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3); w=$(echo "$l" | cut -f4); h=$(echo "$l" | cut -f5)
  fill=$(pixel $((x + 5)) $((y + h - 30)))
  inked $((x + 2)) $((y + HEADER_H + $1 * ROW_H)) $((w - 24)) "$ROW_H" "$fill"
}
row_painted() { [ "$(row_inked "$1")" -gt 40 ]; }
header_grab() {
  local l
  l=$(line_of "$P/lstSearch")
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "$(echo "$l" | cut -f4)x$HEADER_H" \
    -i "$DISPLAY+$(echo "$l" | cut -f2),$(echo "$l" | cut -f3)" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum | cut -c1-32
}
# Types into the search box after a click on it; the results come as the letters come.
search_for() {
  click "$P/txtSearch"
  sleep 0.3
  xdotool key ctrl+a BackSpace
  xdotool type --delay 60 "$1"
}

# --- the data folder and the songs ---
mkdir -p "$DATA" "$SONGS/Rock"
"$BIN/zelcli" --data "$DATA" options defaults --save --set ConfirmExit=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
Z() { "$BIN/zelcli" --data "$DATA" "$@" >/dev/null; }
Z settings set Settings "Audio Device Pri" "wav:$WORK/OUT.wav"
Z settings set Settings "Audio Device Sec" none
# A window tall enough for the panel, with the panel across its width.
Z settings set Settings "Main Window Width" 21000
Z settings set Settings "Main Window Height" 15000
Z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=2" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for name in "Rock/Queen - Bohemian Rhapsody" "Rock/Queen - We Will Rock You" "Rock/Toto - Africa" \
            "Abba - Waterloo" "Queen and Africa Medley" "Queen - Killer Queen"; do
  lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$name.mp3"
done
head -c 72000 /dev/zero >"$SONGS/Queen - Killer Queen.cdg"
ffmpeg -v error -f lavfi -i "testsrc=d=2:s=160x120" -f lavfi -i "sine=f=300:d=2" -shortest \
  -c:v libx264 -c:a aac "$SONGS/Queen - Radio Ga Ga.mp4" || { say "ffmpeg cannot make the video"; exit 1; }
"$BIN/zelcli" --data "$DATA" index "$SONGS" | tail -1
QUEEN=$("$BIN/zelcli" --data "$DATA" search queen | grep -c .)
BOTH=$("$BIN/zelcli" --data "$DATA" search queen africa | grep -c .)
say "zelcli finds $QUEEN songs for \"queen\" and $BOTH for \"queen africa\""
[ "$QUEEN" -gt 1 ] && [ "$BOTH" = 1 ] || fail "the folder does not give the counts the checks need"
stub_xdg_open

start_display

# --- first run ---
start_program 1
search_for queen
if wait_for 10 rows_are "$QUEEN"; then pass "\"queen\" leaves $QUEEN rows"; else fail "\"queen\" leaves $(rows_of) rows, not $QUEEN"; fi
# The rows are on the screen, not only in the map: the first hit's text is painted.
if wait_for 5 row_painted 0; then pass "the first row is painted ($(row_inked 0) pixels of text)"; else
  fail "the first row shows the bare fill ($(row_inked 0) pixels differ)"; fi
if [ "$(row_inked "$QUEEN")" = 0 ]; then pass "the row after the last hit is bare"; else fail "the row after the last hit is not bare"; fi
xdotool type --delay 60 " africa"
if wait_for 10 rows_are 1; then pass "\"queen africa\" leaves one row"; else fail "\"queen africa\" leaves $(rows_of) rows"; fi
# The map names the header's sections but gives no place for them: "Dur" is the last column, at
# the list's right edge before the scroll bar's room, in the header's row. The click sorts the
# hits again: the sort arrow moves, so the header is painted again.
HEADER_BEFORE=$(header_grab)
header_changed() { [ "$(header_grab)" != "$HEADER_BEFORE" ]; }
xdotool mousemove $(line_of "$P/lstSearch" | awk -F'\t' '{ printf "%d %d", $2 + $4 - 50, $3 + 8 }')
sleep 0.1
xdotool click 1
if wait_for 10 ini_has "Search sortKey=2"; then pass "the Dur header stores Search sortKey=2"; else fail "no \"Search sortKey=2\" in settings.ini"; fi
if wait_for 5 header_changed; then pass "the header shows the new sort arrow"; else fail "the header did not change after the sort"; fi
if row_painted 0; then pass "the sorted hit is painted"; else fail "after the sort the first row shows the bare fill"; fi
xdotool key Escape
if wait_for 10 rows_are 0; then pass "Esc empties the list"; else fail "after Esc the list has $(rows_of) rows"; fi

click "$P/cmdOptions"
if wait_for 15 bash -c "grep -qP '^frmSearchOptions\tQ*.*\tQuintaro Studio 9 - Database Options$' '$MAP'"; then
  pass "Options... opens the database options"
else
  fail "no \"Quintaro Studio 9 - Database Options\""
fi
sleep 0.5
# The help balloons of the options and their "More on the Web..." link.
n=0
for icon in iHelp:keep_disks_spinning Image1:local_search_terms; do
  ICON=$(grep -oP "^frmSearchOptions/([^\t]*/)?${icon%%:*}(?=\t)" "$MAP" | head -1)
  click "$ICON"
  if wait_for 5 shown frmHelp/lWeb; then
    sleep 0.3
    click frmHelp/lWeb
    n=$((n + 1))
    if wait_for 10 opened_page $n "${icon#*:}"; then pass "${icon%%:*}'s \"More on the Web...\" opens $(sed -n "${n}p" "$OPENED")"
    else fail "${icon%%:*}'s \"More on the Web...\" opened \"$(sed -n "${n}p" "$OPENED" 2>/dev/null)\""; fi
    wait_for 5 bash -c "! grep -q '^frmHelp' '$MAP'" || fail "the balloon stays after its link"
  else
    fail "${icon%%:*} shows no balloon with a link ($ICON)"
  fi
  sleep 0.3
done
# The balloon took the keyboard: it goes back to the options (no window manager gives it back).
xdotool windowfocus "$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name 'Database Options$' | head -1)"
sleep 0.5
xdotool key Escape
if wait_for 10 bash -c "! grep -q '^frmSearchOptions' '$MAP'"; then pass "Esc closes them"; else fail "Esc leaves the options open"; fi
wait_for 30 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'"
search_for queen
if wait_for 10 rows_are "$QUEEN"; then pass "\"queen\" still finds its songs"; else fail "after the options \"queen\" leaves $(rows_of) rows"; fi
# The run the options started has ended: no indexing notice stands over the rows below the hits.
notice=0
for r in $(seq "$QUEEN" $((QUEEN + 6))); do [ "$(row_inked "$r")" = 0 ] || notice=1; done
if [ $notice = 0 ]; then pass "no indexing notice over the results"; else fail "an indexing notice stands over the results"; fi

click "$P/ctlTabStrip1/iClicker_2"
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "iClicker_2 shows pTabs_2"; else fail "iClicker_2 does not show pTabs_2"; fi
close_program
ini_has "Search Tab=2" || fail "no \"Search Tab=2\" in settings.ini after the close"

# --- second run: the tab comes back ---
start_program 2 other-tab
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "after a restart the panel is on pTabs_2"; else fail "after a restart the panel is not on pTabs_2"; fi
close_program

# --- third run: "Search Search Type" 3 before the start ---
Z settings set Settings "Search Tab" 0
Z settings set Settings "Search Search Type" 3
start_program 3
search_for queen
if wait_for 10 rows_are 1; then pass "with the video type \"queen\" shows one row"; else fail "with the video type \"queen\" leaves $(rows_of) rows"; fi
STATUS=$(value_of "$P/lStatus2")
[ "$STATUS" = "Found 1 Results" ] || fail "the status line reads \"$STATUS\", not \"Found 1 Results\""
# A click on the row (the first, under the header) shows its file in the status line.
xdotool mousemove $(line_of "$P/lstSearch" | awk -F'\t' '{ printf "%d %d", $2 + 100, $3 + 32 }')
sleep 0.1
xdotool click 1
if wait_for 5 value_is "$P/lStatus2" "$SONGS/Queen - Radio Ga Ga.mp4"; then pass "the row is the video"; else
  fail "the selected row is \"$(value_of "$P/lStatus2")\", not the video"; fi
close_program

if [ "$FAILED" = 0 ]; then say "all checks passed"; rm -rf "$WORK"; else say "work folder kept: $WORK"; fi
exit $FAILED
