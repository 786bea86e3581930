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
# The results list's row count.
hits() { rows_of "$P/lstSearch"; }
hits_are() { rows_are "$P/lstSearch" "$1"; }
ini_has() { grep -qxF "$1" "$INI"; }
P=frmMain/ctlSearch1

start_program() {
  launch_program "$1"
  wait_for 90 shown "$P/txtSearch" || { fail "the search box is not shown"; cat "$WORK/zel$1.log"; exit 1; }
  wait_started
  # The index's first run has been followed to its summary (on the search tab).
  [ "${2:-}" = other-tab ] || wait_for 60 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'" || fail "no index summary after the start"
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
# The list's bare fill, which it shows below its last row (the list is far taller than its hits).
list_fill() {
  local x y w h
  read -r x y w h <<<"$(line_of "$P/lstSearch" | cut -f2-5 | tr '\t' ' ')"
  pixel $((x + 5)) $((y + h - 30))
}
# The pixels of row ROW of the results list, where the map puts it, that are not the bare fill.
row_inked() {  # row_inked ROW
  local x y w h
  read -r x y w h <<<"$(row_of "$P/lstSearch" "$1")"
  [ -n "${h:-}" ] || { echo 0; return; }
  inked $((x + 2)) "$y" $((w - 4)) "$h" "$(list_fill)"
}
row_painted() { [ "$(row_inked "$1")" -gt 40 ]; }
# The pixels that are not the bare fill in N rows' height (the first row's) under the last row in
# view: where a row past the hits, or a notice over the list, would be drawn.
below_inked() {  # below_inked N
  local path x y w h lx ly lw lh
  path=$(list_path "$P/lstSearch")
  read -r x y w h <<<"$(grep -P "^\Q$path#\E\d+\t" "$MAP" | tail -1 | cut -f2-5 | tr '\t' ' ')"
  read -r lx ly lw lh <<<"$(line_of "$path" | cut -f2-5 | tr '\t' ' ')"
  [ -n "${h:-}" ] || { echo "no rows"; return; }
  inked $((x + 2)) $((y + h)) $((w - 4)) $(($1 * h < ly + lh - y - h - 2 ? $1 * h : ly + lh - y - h - 2)) "$(list_fill)"
}
# A picture of the header, from its first section's top and height across the list.
header_grab() {
  local x w hy hh
  read -r x _ w _ <<<"$(line_of "$P/lstSearch" | cut -f2-5 | tr '\t' ' ')"
  read -r _ hy _ hh <<<"$(header_of "$P/lstSearch" 0)"
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${w}x${hh}" \
    -i "$DISPLAY+$x,$hy" -frames:v 1 -f rawvideo - 2>/dev/null | md5sum | cut -c1-32
}
# Types into the search box after a click on it; the results come as the letters come.
search_for() {
  click "$P/txtSearch"
  wait_for 10 focused "$P/txtSearch" || fail "txtSearch takes no focus"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 60 "$1"
}

# --- the data folder and the songs ---
mkdir -p "$DATA" "$SONGS/Rock"
"$BIN/zelcli" --data "$DATA" options defaults --save --set ConfirmExit=2 >/dev/null ||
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
if wait_for 20 hits_are "$QUEEN"; then pass "\"queen\" leaves $QUEEN rows"; else fail "\"queen\" leaves $(hits) rows, not $QUEEN"; fi
# The rows are on the screen, not only in the map: the first hit's text is painted.
if wait_for 10 row_painted 0; then pass "the first row is painted ($(row_inked 0) pixels of text)"; else
  fail "the first row shows the bare fill ($(row_inked 0) pixels differ)"; fi
row_shown "$P/lstSearch" $((QUEEN - 1)) || fail "the last hit, row $((QUEEN - 1)), is not in view"
if [ "$(below_inked 1)" = 0 ]; then pass "the row after the last hit is bare"; else fail "the row after the last hit is not bare ($(below_inked 1))"; fi
xdotool type --delay 60 " africa"
if wait_for 20 hits_are 1; then pass "\"queen africa\" leaves one row"; else fail "\"queen africa\" leaves $(hits) rows"; fi
# A click on the "Dur" header section sorts the hits again and stores the sort: the sort arrow
# moves, so the header is painted again.
settle
HEADER_BEFORE=$(header_grab)
header_changed() { [ "$(header_grab)" != "$HEADER_BEFORE" ]; }
DUR=$(header_with "$P/lstSearch" Dur)
[ -n "$DUR" ] || fail "lstSearch has no \"Dur\" header section: $(grep -P "^\Q$P/lstSearch/header#" "$MAP" | cut -f1,7 | tr '\n' ' ')"
click_header "$P/lstSearch" "${DUR:-0}"
if wait_for 10 ini_has "Search sortKey=2"; then pass "the Dur header stores Search sortKey=2"; else fail "no \"Search sortKey=2\" in settings.ini"; fi
if wait_for 10 header_changed; then pass "the header shows the new sort arrow"; else fail "the header did not change after the sort"; fi
if wait_for 10 row_painted 0; then pass "the sorted hit is painted"; else fail "after the sort the first row shows the bare fill"; fi
xdotool key Escape
if wait_for 20 hits_are 0; then pass "Esc empties the list"; else fail "after Esc the list has $(hits) rows"; fi

click "$P/cmdOptions"
if wait_keyboard "Quintaro Studio 9 - Database Options" 30 && grep -qP '^frmSearchOptions\t' "$MAP"; then
  pass "Options... opens the database options"
else
  fail "no \"Quintaro Studio 9 - Database Options\" with the keyboard"
fi
# The help balloons of the options and their "More on the Web..." link.
n=0
for icon in iHelp:keep_disks_spinning Image1:local_search_terms; do
  ICON=$(grep -oP "^frmSearchOptions/([^\t]*/)?${icon%%:*}(?=\t)" "$MAP" | head -1)
  click "$ICON"
  if wait_for 10 shown frmHelp/lWeb; then
    settle 1
    click frmHelp/lWeb
    n=$((n + 1))
    if wait_for 20 opened_page $n "${icon#*:}"; then pass "${icon%%:*}'s \"More on the Web...\" opens $(sed -n "${n}p" "$OPENED")"
    else fail "${icon%%:*}'s \"More on the Web...\" opened \"$(sed -n "${n}p" "$OPENED" 2>/dev/null)\""; fi
    wait_for 20 bash -c "! grep -q '^frmHelp' '$MAP'" || fail "the balloon stays after its link"
  else
    fail "${icon%%:*} shows no balloon with a link ($ICON)"
  fi
  settle 1
done
# The balloon took the keyboard: it goes back to the options (no window manager gives it back).
xdotool windowfocus "$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name 'Database Options$' | head -1)"
wait_keyboard "Quintaro Studio 9 - Database Options" || say "note: the database options have no keyboard back"
xdotool key Escape
if wait_for 10 bash -c "! grep -q '^frmSearchOptions' '$MAP'"; then pass "Esc closes them"; else fail "Esc leaves the options open"; fi
wait_for 60 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\tDatabase: ' '$MAP'"
search_for queen
if wait_for 20 hits_are "$QUEEN"; then pass "\"queen\" still finds its songs"; else fail "after the options \"queen\" leaves $(hits) rows"; fi
# The run the options started has ended: no indexing notice stands over the rows below the hits.
settle
if [ "$(below_inked 7)" = 0 ]; then pass "no indexing notice over the results"; else fail "an indexing notice stands over the results ($(below_inked 7) pixels)"; fi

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
if wait_for 20 hits_are 1; then pass "with the video type \"queen\" shows one row"; else fail "with the video type \"queen\" leaves $(hits) rows"; fi
wait_for 10 value_is "$P/lStatus2" "Found 1 Results" || fail "the status line reads \"$(value_of "$P/lStatus2")\", not \"Found 1 Results\""
# A click on the row shows its file in the status line.
wait_for 10 row_shown "$P/lstSearch" 0 || fail "lstSearch#0 is not in view"
click_row "$P/lstSearch" 0
if wait_for 10 value_is "$P/lStatus2" "$SONGS/Queen - Radio Ga Ga.mp4"; then pass "the row is the video"; else
  fail "the selected row is \"$(value_of "$P/lStatus2")\", not the video"; fi
close_program

finish
