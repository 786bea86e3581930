#!/bin/bash
# Drives the "Saved Singers" tab of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, and checks what reaches the store's files: the panel opens on the tab,
# a click on a singer shows its songs, typing into the songs' filter narrows them and Esc gives
# them back, keypad + raises a song's key, F2 renames a singer in place (and keeps it selected),
# and renames that end in a box (a refused name, a taken name answered No, then Yes: a merge)
# leave the program running and the next start clean; then a fresh data folder imports those
# singers as an earlier version's at the start and says what came in.
#   tools/check-singers.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=singers
. "$(dirname "$0")/checklib.sh" "$@"
# Absolute: the singers' songs are added from inside their folder.
BIN=$(cd "$BIN" && pwd) || exit 1
SONGS=$WORK/songs
OUT=$WORK/OUT.wav

pass() { say "ok: $*"; }
hidden() { [ -z "$(line_of "$1")" ]; }
# The tab's clicks come a moment after the pointer's move.
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
P=frmMain/ctlSearch1
# The map gives a list's rows by number and text; a row's place is the list's top, its header's
# height when it has one, and the row height: those of the panel's lists at their default font
# (bold 12 points), as the screen shows them.
ROW_H=${ROW_H:-22}
HEADER_H=${HEADER_H:-23}
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of "$1")" = "$2" ]; }
list_path() { grep -oP "^[^\t#]*/$1(?=\t)" "$MAP" 2>/dev/null | head -1; }
# The row (from 0) of LIST whose cells hold TEXT.
row_with() { grep -P "^\Q$(list_path "$1")\E#\d+\t.*\Q$2\E" "$MAP" | head -1 | sed -n 's/^[^#]*#\([0-9]*\)\t.*/\1/p'; }
click_row() {  # click_row LIST ROW
  local path top
  path=$(list_path "$1")
  top=$(line_of "$path" | cut -f3)
  [ -n "$(grep -P "^\Q$path\E/header#0\t" "$MAP")" ] && top=$((top + HEADER_H))
  xdotool mousemove $(line_of "$path" | awk -F'\t' -v y=$((top + $2 * ROW_H + ROW_H / 2)) '{ printf "%d %d", $2 + 40, y }')
  sleep 0.1
  xdotool click 1
}
label_path() { grep -oP "^[^\t]*/lSingerLabel(?=\t)" "$MAP" 2>/dev/null | head -1; }

start_program() { start_program_showing "$1" "$P/txtSearch" "$P/pTabs_2"; }  # start_program N

# --- the data folder (the decks' check's), the songs and the singers ---
mkdir -p "$DATA" "$SONGS"
check_defaults
# A window tall enough for the panel, with the panel across its width.
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in s1 s2 s3; do lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$s.mp3"; done
cd "$SONGS" || exit 1
z singers add Ann
z singers add-song Ann s1.mp3
z singers add-song Ann s2.mp3
z singers add Bob
z singers add-song Bob s3.mp3
cd - >/dev/null || exit 1
z settings set Settings "Search Tab" 2

start_display

start_program 1
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "the panel opens on pTabs_2"; else fail "the panel is not on pTabs_2"; fi
if wait_for 10 rows_are lstSingers 2; then pass "lstSingers has 2 rows"; else fail "lstSingers has $(rows_of lstSingers) rows, not 2"; fi

ANN=$(row_with lstSingers Ann)
click_row lstSingers "${ANN:-0}"
if wait_for 10 rows_are lstSongs 2; then pass "after a click on Ann lstSongs has 2 rows"; else fail "after a click on Ann lstSongs has $(rows_of lstSongs) rows"; fi
if wait_for 5 value_is "$(label_path)" "Ann's Songs:"; then pass "lSingerLabel reads \"Ann's Songs:\""; else fail "lSingerLabel reads \"$(value_of "$(label_path)")\""; fi

click "$(grep -oP "^[^\t]*/txtSearchSaved(?=\t)" "$MAP" | head -1)"
sleep 0.3
xdotool type --delay 80 s1
if wait_for 10 rows_are lstSongs 1; then pass "\"s1\" leaves 1 row"; else fail "\"s1\" leaves $(rows_of lstSongs) rows"; fi
xdotool key Escape
if wait_for 10 rows_are lstSongs 2; then pass "Esc gives back 2 rows"; else fail "after Esc lstSongs has $(rows_of lstSongs) rows"; fi

# The map gives the song rows by their store numbers: a click on a row shows its file in the
# status line, which tells which row is s1.
status_path() { grep -oP "^[^\t]*/lStatusS(?=\t)" "$MAP" | head -1; }
S1=
for r in 0 1; do
  click_row lstSongs $r
  if wait_for 3 bash -c "grep -qP '^\Q$(status_path)\E\t.*/s1\.mp3$' '$MAP'"; then S1=$r; break; fi
done
[ -n "$S1" ] || fail "no row of lstSongs shows s1.mp3 in the status line"
sleep 0.3
xdotool key KP_Add
sleep 0.2
xdotool key KP_Add
if wait_for 5 bash -c "grep -P '^\Q$(list_path lstSongs)#${S1:-0}\E\t' '$MAP' | grep -q ' | 2 | '"; then
  pass "keypad + twice: the Key column of s1 reads 2"; else fail "the Key column of s1 does not read 2"; fi

BOB=$(row_with lstSingers Bob)
click_row lstSingers "${BOB:-1}"
if wait_for 5 value_is "$(label_path)" "Bob's Songs:"; then pass "a click on Bob's row shows \"Bob's Songs:\""; else
  fail "a click on Bob's row shows \"$(value_of "$(label_path)")\""; fi
sleep 0.3
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 80 Carl
xdotool key Return
if wait_for 10 bash -c "grep -qP '^\Q$(list_path lstSingers)\E#\d+\tCarl' '$MAP'"; then pass "F2, Carl and Enter rename Bob"; else fail "no Carl in lstSingers"; fi
if wait_for 5 value_is "$(label_path)" "Carl's Songs:"; then pass "the renamed singer stays selected"; else
  fail "after the rename the songs shown are \"$(value_of "$(label_path)")\""; fi

running() { kill -0 "$ZEL_PID" 2>/dev/null; }
rename_to() {  # rename_to NAME: F2 on the selected singer, NAME over the old name, Enter
  xdotool key F2
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 80 "$1"
  xdotool key Return
}
box_gone() { ! grep -qP "^[^\t/]+\t([^\t]*\t){5}\Q$1\E$" "$MAP"; }
answer_box() {  # answer_box TITLE KEY...: waits for the box, presses the keys, waits for it to go
  local title=$1
  shift
  if ! wait_for 10 window_titled "$title"; then fail "no \"$title\" box"; return 1; fi
  sleep 0.3
  xdotool key "$@"
  wait_for 10 box_gone "$title" || fail "the \"$title\" box stays open"
}
# After a pin and after a new empty singer (both from the singers' menu), a click on another
# singer shows that singer.
menu_item() {  # menu_item ITEM: right click on the selected singer's row, then the menu's item
  xdotool click 3
  if ! wait_for 5 shown "mnuSavedSingers/$1"; then fail "no $1 in the singers' menu"; return 1; fi
  sleep 0.2
  click "mnuSavedSingers/$1"
}
shows_singer() {  # shows_singer NAME: the songs' label and the status line name the singer
  wait_for 5 value_is "$(label_path)" "$1's Songs:" &&
    wait_for 5 bash -c "grep -qP '^\Q$(status_path)\E\t.*\t\Q$1\E \d+ Songs? - Singer First Added: ' '$MAP'"
}
click_singer() { click_row lstSingers "$(row_with lstSingers "$1")"; }  # click_singer NAME
# shown_after WHAT NAME: NAME was clicked after WHAT; the songs and the status line show NAME
shown_after() {
  if shows_singer "$2"; then pass "after $1 a click on $2 shows $2"; else
    fail "after $1 a click on $2 shows \"$(value_of "$(label_path)")\", status \"$(value_of "$(status_path)")\""; fi
}
click_singer Ann
shows_singer Ann || fail "a click on Ann does not show Ann"
menu_item mnuPinSinger
sleep 0.5
click_singer Carl
shown_after "the pin" Carl
click_singer Ann
shows_singer Ann || fail "a click on Ann does not show Ann"
menu_item mnuPinSinger  # Ann back among the others
sleep 0.5
menu_item mnuSSNewEmpty
if wait_for 10 shown "frmGetInput/txtInput"; then
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 80 Dana
  xdotool key Return
else
  fail "no \"Add New Singer\" prompt"
fi
wait_for 10 rows_are lstSingers 3 || fail "no third singer after \"New Empty Singer\""
click_singer Ann
shown_after "a new empty singer" Ann
click_singer Dana
menu_item mnuDeleteSinger
answer_box "Quintaro Studio: Confirm Singer Deletion" Return
wait_for 10 rows_are lstSingers 2 || fail "Dana is not deleted"

# Renames in place that end in a box: a refused name, then a taken one answered No, then Yes.
click_singer Carl
sleep 0.3
rename_to 'B!'
answer_box "Quintaro Studio: Invalid Singer Name" Return
sleep 1
if running && wait_for 5 rows_are lstSingers 2 && wait_for 5 value_is "$(label_path)" "Carl's Songs:"; then
  pass "\"B!\" is refused, the program runs on with Carl"; else fail "after \"B!\" the program ended or lost Carl"; fi
rename_to ann
answer_box "Quintaro Studio: Combine Singers into One" Escape
sleep 1
if running && wait_for 5 rows_are lstSingers 2; then pass "\"ann\" answered No keeps both singers, the program runs on"; else
  fail "after \"ann\" and No the program ended or the singers changed"; fi
rename_to ann
answer_box "Quintaro Studio: Combine Singers into One" Return
sleep 1
if running && wait_for 5 rows_are lstSingers 1 && wait_for 5 value_is "$(label_path)" "Ann's Songs:" && wait_for 5 rows_are lstSongs 3; then
  pass "\"ann\" answered Yes merges Carl into Ann, the program runs on"; else
  fail "after \"ann\" and Yes: running=$(running && echo yes || echo no), $(rows_of lstSingers) singers, \"$(value_of "$(label_path)")\""; fi
close_program

SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -P '/s1\.mp3\t' | grep -qP '\tkey 2\t'; then pass "zelcli shows key 2 for s1"; else
  fail "zelcli singers songs Ann: $SONGS_ANN"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tAnn\t' && ! echo "$LIST" | grep -qP '\t(Bob|Carl)\t'; then pass "zelcli lists Ann alone"; else
  fail "zelcli singers list: $LIST"; fi
if echo "$SONGS_ANN" | grep -qP '/s3\.mp3\t'; then pass "Ann holds Carl's (Bob's) song s3"; else fail "Ann's songs: $SONGS_ANN"; fi
# A clean end: the next start asks nothing about a crash.
start_program 2
if window_titled "Quintaro Studio - Crash Protection"; then fail "the next start shows the crash dialog"; else pass "the next start shows no crash dialog"; fi
close_program

# --- the singers above (Ann alone, with Carl's song merged in) imported into a fresh data folder as
# an earlier version's ---
PREV=$DATA
DATA=$WORK/data9
mkdir -p "$DATA"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
z settings set Settings "Search Tab" 2
z settings set Settings "Previous Version Folder" "$PREV"
launch_program 2
wait_for 30 test -s "$MAP"
if wait_for 60 window_titled "Quintaro Studio: Import Saved Singers"; then
  pass "the start offers the import"
  sleep 0.5
  xdotool key Return  # Yes
  BOX="widgets::DarkTaskDialog/lblText"
  if wait_for 30 window_titled "Quintaro Studio: Success!"; then
    TEXT=$(value_of "$BOX")
    case $TEXT in
      "Sucessfully imported 1 Saved Singers, with 3 Total Songs."*) pass "the box says what came in: ${TEXT%%\\n*}" ;;
      *) fail "the import box reads \"$TEXT\"" ;;
    esac
    sleep 0.3
    xdotool key Return
  else
    fail "no \"Success!\" box after the import"
  fi
  wait_started || fail "the start did not finish after the import"
  if wait_for 10 rows_are lstSingers 1; then pass "lstSingers has the imported singer"; else fail "lstSingers has $(rows_of lstSingers) rows after the import"; fi
  close_program
else
  fail "no import offered from $PREV"
  close_program
fi
if [ -e "$DATA/singers.dat" ] && [ -e "$DATA/Profiles/Ann.dat" ]; then pass "the singers' files were copied"; else fail "no singers.dat or Profiles/Ann.dat in $DATA"; fi

finish
